// ktu-sim itself on its pseudo-terminal: start-up and shut-down as agreed with the host's tests, and
// an XModem-1K download sent by lrzsz's sx (an implementation of the protocol that is not ours).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SimScript.h"

using namespace kov::sim::testing;

namespace {

// Path of the simulator binary, built from the directory that the KOV_PROGRAM_DIR macro supplies
// at compile time; Simulator, UsageErrorsExitWithTwo and every test here run this file.
const std::string Program = std::string(KOV_PROGRAM_DIR) + "/ktu-sim";

std::string TempPath(const std::string& name)
{
    // Adds the process id so that test runs going on at the same time each get their own link,
    // script, log and error files in the temporary directory.
    return (std::filesystem::temp_directory_path() / ("ktu-sim-test-" + std::to_string(getpid()) + "-" + name)).string();
}

// One running ktu-sim.
class Simulator {
public:
    // Forks and execs the simulator with its standard output on a pipe, and keeps the read end for
    // FirstLine. If pipe fails, pid_ stays -1, so no child is started and the destructor and
    // FirstLine have nothing to act on.
    explicit Simulator(std::vector<std::string> arguments)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child's standard output becomes the pipe's write end, so the ready line can be
            // read from stdout_.
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char*> argv{const_cast<char*>(Program.c_str())};
            for (std::string& a : arguments)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(Program.c_str(), argv.data());
            // Reached only if execv fails; 127 is the exit status that a shell gives for a command
            // it could not run.
            _exit(127);
        }
        close(out[1]);
        stdout_ = out[0];
    }
    ~Simulator()
    {
        // Stop sets pid_ to -1, so a simulator that was already stopped is not signalled or waited
        // for a second time.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            close(stdout_);
    }
    // The first line the simulator prints (within 10 s).
    std::string FirstLine()
    {
        std::string line;
        char c;
        pollfd fd{stdout_, POLLIN, 0};
        // Reads one byte at a time so that nothing after the newline is taken off the pipe. The
        // loop ends at the newline, on end of file or a read error, or after 10 s with no data,
        // and returns whatever part of the line has arrived.
        while (poll(&fd, 1, 10000) > 0 && read(stdout_, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }
    // Sends SIGTERM and returns the exit code.
    int Stop()
    {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A simulator killed by a signal rather than exiting gives -1, so it cannot pass a check
        // for exit code 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

int OpenLine(const std::string& path)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal. A
    // negative descriptor is returned unchanged, and the terminal settings are not touched.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        termios settings{};
        tcgetattr(fd, &settings);
        // Raw mode stops the terminal layer from echoing or translating CR and LF, so the bytes
        // the tests compare are exactly those the simulator wrote.
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
    return fd;
}

// Reads until `until` has arrived or `seconds` have passed.
std::string ReadUntil(int fd, const std::string& until, double seconds)
{
    std::string received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (received.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waits 20 ms at a time so that the deadline is checked often. The result can hold bytes
        // that arrived after `until` in the same read.
        if (poll(&p, 1, 20) > 0) {
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return received;
}

void Send(int fd, const std::string& text)
{
    // A fatal assertion here returns only from Send; the calling test carries on.
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

bool HaveSx()
{
    // std::system returns 0 only when the shell's command -v finds sx on the PATH.
    return std::system("command -v sx >/dev/null 2>&1") == 0;
}

// Runs `sx -k file` on the line; returns its exit code.
int SendWithSx(int fd, const std::string& file, std::string* messages)
{
    const std::string errors = TempPath("sx.err");
    const pid_t pid = fork();
    if (pid == 0) {
        // sx reads the receiver's answers from standard input and writes the protocol to standard
        // output, so both go to the simulator's line; its messages go to a file that is created
        // with mode 0600.
        dup2(fd, 0);
        dup2(fd, 1);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        // -k makes sx send 1024-byte blocks.
        execlp("sx", "sx", "-k", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // Blocks until sx has finished. Its messages are read back afterwards and the file is deleted,
    // whether or not the caller asked for them.
    waitpid(pid, &status, 0);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    if (messages)
        *messages = text.str();
    std::remove(errors.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A script of some kilobytes, with a sample block whose codes contain the flow-control bytes.
std::string LongScript()
{
    std::vector<SetSpec> sets;
    for (int n = 1; n <= 12; ++n) {
        SetSpec set;
        set.number = n;
        set.ticks = 100;
        // Twelve sets of 100 ticks each, with channel 1 at 1.0, each leading to the next one.
        set.Channel(1, 1.0).Next(n + 1);  // set 12 leads to the played-back set 13
        sets.push_back(set);
    }
    std::string script = ScriptText(sets);
    std::string block = "SN0D\nTT00000064\nCH2004";
    for (int code : {0x1113, 0x1311, -32767, 0x0A0D})
        for (int byte : {(code >> 8) & 0xFF, code & 0xFF}) {
            block.push_back(static_cast<char>(byte));
            // Each 0x11 or 0x13 byte is written twice. For 0x1113 this gives the four bytes 11 11
            // 13 13.
            if (byte == 0x11 || byte == 0x13)
                block.push_back(static_cast<char>(byte));
        }
    // The length argument is needed because the text holds a zero byte; without it the string
    // would stop before it.
    block += std::string("\x80\x00Q\n", 4);
    return script + block + "MC2\nRS0F42\nRI0000\nOC000\nNS0000000000000000\n";
}

}  // namespace

TEST(SimPty, StartsOnTheLinkAndRemovesItWhenStopped)
{
    const std::string link = TempPath("link");
    {
        Simulator sim({"--link", link});
        EXPECT_EQ(sim.FirstLine(), "ktu-sim ready on " + link);
        struct stat info {};
        // lstat looks at the link itself, not at the pseudo-terminal it points to.
        ASSERT_EQ(lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        const int fd = OpenLine(link);
        ASSERT_GE(fd, 0);
        Send(fd, "AT");
        // The pause makes "AT" arrive by itself, apart from the line ending that follows. The
        // expected reply starts with ER08 for that line, then gives the answers to ST and RV.
        usleep(50000);
        Send(fd, "\r\nST\r\nRV\r\n");
        EXPECT_EQ(ReadUntil(fd, "R102.0\r\n", 5), "ER08\r\nST00\r\nR102.0\r\n");
        close(fd);
        // The host may close and open the line again.
        const int again = OpenLine(link);
        Send(again, "ST\r\n");
        EXPECT_EQ(ReadUntil(again, "ST00\r\n", 5), "ST00\r\n");
        close(again);
        // After Stop, the simulator must have removed its link; the lstat after this block checks
        // that.
        EXPECT_EQ(sim.Stop(), 0);
    }
    struct stat info {};
    EXPECT_NE(lstat(link.c_str(), &info), 0);
}

TEST(SimPty, UsageErrorsExitWithTwo)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--link"}, {"--link", "x", "--speed", "0"}, {"--link", "x", "--bogus"},
          {"--link", "x", "--status", "1G"}, {"--link", "x", "--relay", "/nonexistent/model"}}) {
        std::string command = Program;
        for (const std::string& a : arguments)
            command += " '" + a + "'";
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        // std::system returns a wait status, so it is decoded the same way as waitpid's status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << command;
    }
}

TEST(SimPty, ReceivesAFileFromSxAndRunsIt)
{
    if (!HaveSx())
        GTEST_SKIP() << "lrzsz's sx is not installed";
    const std::string link = TempPath("xlink"), file = TempPath("script.rtp"), saved = TempPath("saved.rtp"),
                      log = TempPath("log.txt");
    const std::string script = LongScript();
    // More than 3000 bytes needs at least three 1024-byte blocks.
    ASSERT_GT(script.size(), 3000u);
    std::ofstream(file, std::ios::binary) << script;
    // The first pass downloads without faults. The second passes --corrupt-block 2 and expects
    // sx's messages to report a NAK.
    for (const char* corrupt : {"0", "2"}) {
        std::vector<std::string> arguments{"--link", link, "--speed", "20", "--save-download", saved, "--log", log};
        if (std::string(corrupt) != "0") {
            arguments.push_back("--corrupt-block");
            arguments.push_back(corrupt);
        }
        Simulator sim(arguments);
        ASSERT_EQ(sim.FirstLine(), "ktu-sim ready on " + link);
        const int fd = OpenLine(link);
        ASSERT_GE(fd, 0);
        // The simulator is put into receive mode before sx starts sending.
        Send(fd, "NTX\r\n");
        std::string messages;
        EXPECT_EQ(SendWithSx(fd, file, &messages), 0) << messages;
        if (std::string(corrupt) != "0") {
            EXPECT_NE(messages.find("NAK"), std::string::npos) << messages;
        }
        // The file the simulator saved must match the script byte for byte, including the doubled
        // flow-control bytes.
        EXPECT_EQ(ReadFile(saved), script);
        Send(fd, "ET\r\n");
        // The downloaded script is run and read until the test-complete line, allowing up to 20 s.
        const std::string run = ReadUntil(fd, "TC\r\n", 20);
        EXPECT_EQ(run.substr(0, 4), "ET\r\n");
        EXPECT_NE(run.find("C0CS0DT000004B0I00\r\n"), std::string::npos) << run;
        EXPECT_NE(run.find("C0DS00T00000514I00\r\nTC\r\n"), std::string::npos) << run;
        close(fd);
        EXPECT_EQ(sim.Stop(), 0);
        const std::string logged = ReadFile(log);
        // The log marks each line the simulator received with "<" and each line it sent with ">".
        EXPECT_NE(logged.find("< NTX"), std::string::npos);
        EXPECT_NE(logged.find("> TC"), std::string::npos);
    }
    for (const std::string& path : {file, saved, log})
        std::remove(path.c_str());
}

TEST(SimPty, SilentKtuAnswersNothing)
{
    const std::string link = TempPath("silent");
    Simulator sim({"--link", link, "--silent"});
    ASSERT_EQ(sim.FirstLine(), "ktu-sim ready on " + link);
    const int fd = OpenLine(link);
    Send(fd, "AT\r\nST\r\nRV\r\nNTX\r\n");
    // With --silent, not even a line ending comes back within 1 s.
    EXPECT_EQ(ReadUntil(fd, "\n", 1.0), "");
    close(fd);
}
