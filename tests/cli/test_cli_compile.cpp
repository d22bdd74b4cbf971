// kov8130-cli compile, results and show: the bytes of the scripts and result files they write, the
// catalogue messages of their failures and their exit codes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliTestSupport.h"

using namespace kov::cli_test;

namespace {

const std::string kProgram = KOV_PROGRAM_DIR;
const std::string kFixtures = std::string(KOV_SOURCE_DIR) + "/tests/fixtures/compiler/";
const std::string kUut = std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut";

class CliCompile : public kov::cli_test::CliFolderTest {
protected:
    // Runs the program with the fixture database, from folder (the current folder when empty).
    Outcome Run(std::vector<std::string> arguments, const std::string& folder = {}) const {
        arguments.push_back("--uut");
        arguments.push_back(kUut);
        return RunCli(folder.empty() ? std::string() : "cd " + Quoted(folder) + " && ", arguments);
    }
};

}  // namespace

TEST_F(CliCompile, ScriptsByteForByte) {
    for (const char* name : {"example", "two_states"}) {
        const Outcome run = Run({"compile", kFixtures + name + ".rta", "-o", File("out.rtp")});
        ASSERT_EQ(run.exit, 0) << name << ": " << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadAll(File("out.rtp")), ReadAll(kFixtures + name + ".rtp")) << name;
    }
}

TEST_F(CliCompile, CompileFailures) {
    // A ramp of 0.5 Hz in 10 s is too slow for the KTU.
    std::string text = ReadAll(kFixtures + "two_states.rta");
    const std::string ramp = "120.00\r\nCYC\r\n60.00\r\n61.00\r\n";
    ASSERT_NE(text.find(ramp), std::string::npos);
    text.replace(text.find(ramp), ramp.size(), "10.00\r\nSEC\r\n60.00\r\n60.50\r\n");
    WriteAll(File("slow.rta"), text);
    WriteAll(File("out.rtp"), "previous script");
    Outcome run = Run({"compile", File("slow.rta"), "-o", File("out.rtp")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "ERR 71 - Frequency ramp is too slow for the KTU to support..\n");
    EXPECT_EQ(ReadAll(File("out.rtp")), "previous script");

    run = Run({"compile", File("missing.rta"), "-o", File("out.rtp")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "ERR 28 - Unable to open file : " + File("missing.rta") + ".\n");

    run = Run({"compile", kFixtures + "example.rta", "-o", File("no-folder/out.rtp")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "ERR 28 - Unable to open file : " + File("no-folder/out.rtp") + ".\n");

    EXPECT_EQ(Run({"compile", kFixtures + "example.rta"}).exit, 2);  // no -o
}

TEST_F(CliCompile, ResultFilesByteForByte) {
    Outcome run = Run({"results", kFixtures + "two_states.rta", kFixtures + "two_states.lines", "-o", File("r.rtr")});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(ReadAll(File("r.rtr")), ReadAll(kFixtures + "two_states.rtr"));

    // The same lines with CR LF line ends give the same file.
    std::string lines = ReadAll(kFixtures + "two_states.lines");
    std::string crlf;
    for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteAll(File("crlf.txt"), crlf);
    run = Run({"results", kFixtures + "two_states.rta", File("crlf.txt"), "-o", File("r2.rtr")});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(ReadAll(File("r2.rtr")), ReadAll(kFixtures + "two_states.rtr"));
}

TEST_F(CliCompile, ResultLineFailuresShowTheCatalogueText) {
    struct Case { std::string lines; std::string message; };
    const std::vector<Case> cases = {
        {"C01S00T00002710I00\nTC\n", "ERR 65 - No ET or TC in primitive result"},
        {"ET\nT0123\nTC\n", "ERR 67 - Incorrect current state of execution"},
        {"ET\nSx1I1T00000BB8\nTC\n", "ERR 68 - Incorrect standard state of execution format"},
        {"ET\nC01S02X00002710I01\nTC\n", "ERR 69 - Incorrect format string indicating state change condition"},
        {"ET\nEROX\nTC\n", "ERR 70 - Incorrect format string indicating error message"},
    };
    for (const auto& c : cases) {
        WriteAll(File("lines.txt"), c.lines);
        const Outcome run = Run({"results", kFixtures + "two_states.rta", File("lines.txt"), "-o", File("r.rtr")});
        EXPECT_EQ(run.exit, 1) << c.lines;
        EXPECT_EQ(run.err, c.message + "\n") << c.lines;
        EXPECT_FALSE(std::filesystem::exists(File("r.rtr"))) << c.lines;
    }
    const Outcome run = Run({"results", kFixtures + "two_states.rta", File("none.txt"), "-o", File("r.rtr")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "ERR 28 - Unable to open file : " + File("none.txt") + ".\n");
}

TEST_F(CliCompile, ShowSummarisesTestAndResults) {
    Outcome run = Run({"show", kFixtures + "two_states.rta", "--results", kFixtures + "two_states.rtr"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string& out = run.out;
    EXPECT_NE(out.find("Relay: KOV-R10"), std::string::npos);
    EXPECT_NE(out.find("State 2: Reset"), std::string::npos);
    EXPECT_NE(out.find("Time: 1000.000 MSEC   Final frequency: 60.009 Hz   From state 0 to state 2"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Input 1 IN1:  298.900 MSEC, closed at the end"), std::string::npos) << out;
    EXPECT_NE(out.find("Input 1 IN1: SENSE, open at the end"), std::string::npos) << out;
    EXPECT_NE(out.find("Channel 1 IA: 12.000 A"), std::string::npos) << out;
    // State 1's results come before state 2's: the order of the run.
    EXPECT_LT(out.find("Final frequency: 60.009"), out.find("Final frequency: 60.747"));

    std::string bad = ReadAll(kFixtures + "two_states.rtr");
    bad.replace(bad.find("MSEC"), 4, "SEC");
    WriteAll(File("bad.rtr"), bad);
    run = Run({"show", kFixtures + "two_states.rta", "--results", File("bad.rtr")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "ERR 32 - Invalid result test time unit : " + File("bad.rtr") + ".\n");
}

TEST_F(CliCompile, DeliveredComtradeSampleCompiles) {
    // The sample names its record as it lies beside it, so it compiles from any working folder.
    const std::string sample = kProgram + "/samples/comtrade_fault.rta";
    const std::vector<std::vector<std::string>> runs = {
        {"samples/comtrade_fault.rta", kProgram},
        {sample, folder_.string()},
        {sample, "/"},
    };
    for (const auto& where : runs) {
        const Outcome run = Run({"compile", where[0], "-o", File("fault.rtp")}, where[1]);
        ASSERT_EQ(run.exit, 0) << where[1] << ": " << run.err;
        const std::string script = ReadAll(File("fault.rtp"));
        for (char c = '1'; c <= '7'; ++c)  // 400 samples of each of the seven channels, one block each
            EXPECT_NE(script.find(std::string("CH") + c + "190"), std::string::npos) << c;
        EXPECT_NE(script.find("SN02\nTT00000FA0\n"), std::string::npos);
        EXPECT_NE(script.find("RS1063\nRI0000\n"), std::string::npos);
        EXPECT_EQ(Run({"check", where[0]}, where[1]).exit, 0) << where[1];
    }
}

TEST_F(CliCompile, ShowJudgesTheResultsAgainstTheExpectedOperations) {
    std::filesystem::copy_file(kFixtures + "two_states.rta", File("t.rta"));
    // State 1's input 1 operated at 298.9 ms; state 2's had operated before the state began.
    WriteAll(File("t.rtv"),
             "KOV-8130 expected operation, version 1\r\n"
             "STATE,INPUT,OPERATION,EXPECTED S,TOLERANCE %,TOLERANCE S\r\n"
             "1,1,OPERATE,0.3,1,0\r\n"
             "2,1,NO OPERATE,,,\r\n");
    Outcome run = Run({"show", File("t.rta"), "--results", kFixtures + "two_states.rtr"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("State 1 input 1 IN1: PASS  298.900 ms (-1.100 ms, allowed \u00b13.000 ms)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("State 2 input 1 IN1: FAIL  operated at 0.000 ms, must not operate"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Verdict: FAIL (1 passed, 1 failed)"), std::string::npos) << run.out;

    // Without results, or without expectations, nothing is judged.
    EXPECT_EQ(Run({"show", File("t.rta")}).out.find("Verdict"), std::string::npos);
    EXPECT_EQ(Run({"show", kFixtures + "two_states.rta", "--results", kFixtures + "two_states.rtr"}).out.find("Verdict"),
              std::string::npos);

    // A damaged line is a warning; the test and the other expectations still count.
    WriteAll(File("t.rtv"),
             "KOV-8130 expected operation, version 1\r\n"
             "1,1,OPERATE,0.3,1,0\r\n"
             "2,9,NO OPERATE,,,\r\n");
    run = Run({"show", File("t.rta"), "--results", kFixtures + "two_states.rtr"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err, "Warning: " + File("t.rtv") + ", Line 3: there is no sense input 9.\n");
    EXPECT_NE(run.out.find("Verdict: PASS (1 passed, 0 failed)"), std::string::npos) << run.out;
}
