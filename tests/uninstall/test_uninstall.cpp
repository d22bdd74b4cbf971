// The uninstaller against recording stand-ins for the outside programs: what it starts, with
// which arguments, that it waits, how it edits the log and what it leaves to run at the next log-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

#include <unistd.h>

#include "uninstall/LogRemover.h"
#include "uninstall/TfrmUnInstall.h"
#include "uninstall/UnInstall.h"

namespace kov::uninstall {
namespace {

// Creates the one QApplication on first use and hands back whichever instance exists. Only the
// widget test calls it, so the other tests run without any GUI application.
QApplication& App()
{
    // Static, because QApplication keeps referring to argc and argv for as long as it lives;
    // locals would dangle once this function returned.
    static int argc = 1;
    static char name[] = "test_uninstall";
    static char* argv[] = {name, nullptr};
    // Left to the end of the process: destroying it among the statics would outlive its platform.
    if (!qApp)
        new QApplication(argc, argv);
    // Reads the instance back from QCoreApplication, so an application created before this
    // function ran is returned as well.
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// Writes text to path, replacing any earlier contents, and creates the missing parent folders
// first. With executable set, it adds only the owner's execute bit to the permissions the file
// already has.
void WriteFile(const QString& path, const QByteArray& text, bool executable = false)
{
    // Deep paths such as prefix/libexec/kov8130/kov8130-unwise need no setup beforehand.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT inside a void helper only leaves this helper. The calling test keeps running, but
    // the failure, tagged with the path, is still recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
    file.close();
    // The permission change comes after close, once the contents are on disk; it is made through
    // the file's path.
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Returns the file's lines without their newline characters; a file that cannot be opened yields
// an empty list.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only one trailing empty element is dropped, the one that a final newline leaves. For
    // example, "a\nb\n" gives [a, b], while "a\n\n" gives [a, ""].
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The value of a key of the run-once entry.
QString EntryValue(const QString& entry, const QString& key)
{
    // The first line starting with "key=" wins. An absent key and an empty value both come back as
    // an empty string.
    for (const QString& line : ReadLines(entry))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    return {};
}

// The arguments of an Exec line as a desktop session takes them apart (string unescaping first,
// then the quoting rules).
QStringList ExecWords(QString exec)
{
    // First pass: a backslash takes the next character literally, except that "\n" becomes a
    // newline. A lone backslash at the very end is kept as it is.
    QString unescaped;
    for (int i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            ++i;
            unescaped += exec[i] == 'n' ? QChar('\n') : exec[i];
        } else {
            unescaped += exec[i];
        }
    }
    // This runs over the whole unescaped text before any splitting, so "100%%" inside a quoted
    // word comes out as "100%".
    unescaped.replace("%%", "%");
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    // Second pass, for example: the text "a\\\\b" c becomes "a\\b" c after the first pass. Here
    // the quoted backslash escapes the next one, which gives the words a\b and c.
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // A backslash escapes only inside quotes; outside them it stays an ordinary character of
        // the word.
        if (quoted && c == '\\' && i + 1 < unescaped.size()) {
            word += unescaped[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && c == ' ') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The word still open at the end of the text is kept; an unterminated quote simply runs to the
    // end.
    if (inWord)
        words << word;
    return words;
}

// Gives each test its own temporary folder and points every machine path of the context into it.
// Messages are collected in messages_ instead of being shown. Three executables share one
// recording script and one record file, so whichever of them is started leaves its arguments in
// recorder_.
class UnInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later path is built from dir_, so the test stops here if the folder could not be
        // made.
        ASSERT_TRUE(dir_.isValid());
        // These paths are only named here; the fixture itself creates only program/ and the three
        // executables.
        context_.machine.systemStoreFile = Path("etc/KOV/Uninstall.ini");
        context_.machine.userStoreFile = Path("config/KOV/Uninstall.ini");
        context_.machine.autostartFolder = Path("config/autostart");
        context_.machine.removerCopyFolder = Path("cache/kov8130-uninstall");
        context_.machine.packageManager = Path("bin/package-manager");
        context_.programDirectory = Path("program");
        QDir().mkpath(context_.programDirectory);
        // The lambda captures this, so the context must not be used after the fixture is
        // destroyed.
        context_.showMessage = [this](const QString& text) { messages_ << text; };
        // A stand-in that records its arguments and what it saw of the logs, takes its time, and
        // notes when it is done.
        recorder_ = Path("record.txt");
        // Writes each argument as a line "arg:<value>", then sleeps 0.3 s, then appends "done".
        // Tests check for an elapsed time of at least 300 ms and for "done" as the last line,
        // which shows that the caller waited for the process to end.
        standIn_ = "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done >> '" + recorder_.toUtf8() + "'\n"
                                   "sleep 0.3\n"
                                   "echo done >> '" + recorder_.toUtf8() + "'\n";
        // The script is the same at all three paths; the recorded arguments tell apart which kind
        // of program was started.
        WriteFile(Path("program/Unwise"), standIn_, true);
        WriteFile(context_.machine.packageManager, standIn_, true);
        WriteFile(Remover(), standIn_, true);
    }
    // The remover as installed: <prefix>/libexec/kov8130/kov8130-unwise.
    QString Remover() const { return Path("prefix/libexec/kov8130/kov8130-unwise"); }
    // Only joins the name onto the temporary folder; nothing is created.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Derived from context_.machine, so it follows any path a test changes there before calling
    // it.
    QString RunOnceEntry() const { return RunOnceEntryPath(context_.machine); }

    // Removed together with everything under it when the fixture is destroyed, because autoRemove
    // is on by default.
    QTemporaryDir dir_;
    UnInstallContext context_;
    QStringList messages_;
    QString recorder_;
    // Kept so that WiseTest can place the same script at a real installation's remover and hash it
    // for the record.
    QByteArray standIn_;
};

// Without any .exe beside the uninstaller, the generic wording is used. RovantaDesigner.exe is
// split at the change of case. With both files present the result is "Rovanta", and a trailing
// slash on the folder changes nothing.
TEST_F(UnInstallTest, ProductNameFromTheProgramsBesideTheUninstaller)
{
    EXPECT_EQ(ProductName(context_.programDirectory), "this KOV product");
    WriteFile(Path("program/RovantaDesigner.exe"), "");
    EXPECT_EQ(ProductName(context_.programDirectory), "Rovanta Designer");
    WriteFile(Path("program/Rovanta.exe"), "");
    EXPECT_EQ(ProductName(context_.programDirectory + "/"), "Rovanta");
}

// Covers no arguments, a single argument, and a second argument that names no known mode. Each
// time exactly one message names the product, and nothing is started or registered.
TEST_F(UnInstallTest, WithoutItsArgumentsItOnlyPointsToTheControlPanel)
{
    WriteFile(Path("program/Rovanta.exe"), "");
    // messages_ is cleared each round, so the size check applies to this call alone.
    for (const QStringList& arguments : {QStringList{}, QStringList{"x"}, QStringList{"x", "MSI"}}) {
        messages_.clear();
        RunUnInstall(arguments, context_);
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_EQ(messages_[0], "Use the Add/Remove Programs option from the Control Panel to uninstall Rovanta.");
    }
    // No file in recorder_ means none of the three programs was started.
    EXPECT_FALSE(QFileInfo::exists(recorder_));
    EXPECT_FALSE(QFileInfo::exists(RunOnceEntry()));
}

// A worked table for InsertFileCopyLine. Logs of zero or one line get the copy line at the end.
// Logs of two to four lines get it just before their last line, and longer logs get it at index 3.
// For example, a..e becomes a, b, c, copy, d, e.
TEST(InstallLog, FileCopyLineGoesWhereTheLogLengthSays)
{
    const QString copy = "/c/Unwise";
    const QString line = "File Copy : /c/Unwise";
    struct Case {
        QStringList log, edited;
    } cases[] = {
        {{}, {line}},
        {{"a"}, {"a", line}},
        {{"a", "b"}, {"a", line, "b"}},
        {{"a", "b", "c"}, {"a", "b", line, "c"}},
        {{"a", "b", "c", "d"}, {"a", "b", "c", line, "d"}},
        {{"a", "b", "c", "d", "e"}, {"a", "b", "c", line, "d", "e"}},
    };
    // On failure, the input log is printed joined with commas.
    for (const Case& c : cases)
        EXPECT_EQ(InsertFileCopyLine(c.log, copy), c.edited) << c.log.join(',').toStdString();
}

// In these cases " SKIPREBOOT=YES /q" is appended, even to an empty command, and trailing blanks
// of the input are dropped. /I or /i directly after the msiexec program becomes /X, and so do the
// characters attached to it.
TEST(InstallerCommand, InstallSwitchBecomesRemovalAndTheQuietPropertiesFollow)
{
    // The trailing blank of the input is gone, so exactly one blank comes before SKIPREBOOT.
    EXPECT_EQ(WindowsUninstallCommand("MsiExec.exe /I{5A2B-77} "), "MsiExec.exe /X{5A2B-77} SKIPREBOOT=YES /q");
    EXPECT_EQ(WindowsUninstallCommand("msiexec /i kov8130"), "msiexec /X kov8130 SKIPREBOOT=YES /q");
    // A folder that happens to hold "/i" is no switch.
    EXPECT_EQ(WindowsUninstallCommand("/usr/lib/install/remove --all"), "/usr/lib/install/remove --all SKIPREBOOT=YES /q");
    // Nor a path argument, of the installer or of any other command.
    EXPECT_EQ(WindowsUninstallCommand("/opt/kov/remove /Install/x.sh /I"), "/opt/kov/remove /Install/x.sh /I SKIPREBOOT=YES /q");
    // Only the switch is rewritten; the path /Install/x.msi that follows it keeps its /I.
    EXPECT_EQ(WindowsUninstallCommand("msiexec /I /Install/x.msi"), "msiexec /X /Install/x.msi SKIPREBOOT=YES /q");
    // The empty command still gets the properties, which leaves a leading blank.
    EXPECT_EQ(WindowsUninstallCommand(""), " SKIPREBOOT=YES /q");

    // From here on, InstallerCommand turns a msiexec removal into the package manager with
    // --remove and the package name.
    Machine machine;
    machine.packageManager = "/usr/bin/dpkg";
    const Command removal = InstallerCommand(machine, "MSIEXEC.EXE /XKOV8130 SKIPREBOOT=YES /q");
    EXPECT_EQ(removal.program, "/usr/bin/dpkg");
    // The name is lower-cased: /XKOV8130 gives kov8130.
    EXPECT_EQ(removal.arguments, QStringList({"--remove", "kov8130"}));
    // A Windows path to msiexec.exe with backslashes is recognised the same way, and the name may
    // follow /X after a blank.
    EXPECT_EQ(InstallerCommand(machine, "C:\\Windows\\msiexec.exe /X kov8130").arguments,
              QStringList({"--remove", "kov8130"}));
    // What is no package name never reaches the package manager.
    for (const char* bad : {"msiexec /X{5A2B-77}", "msiexec /X-rf", "msiexec /Xa;b", "msiexec /q", "msiexec"})
        EXPECT_TRUE(InstallerCommand(machine, QString::fromLatin1(bad)).IsEmpty()) << bad;
    // A command that is not msiexec is split by its quotes: the quoted program keeps its blank,
    // and the rest become its arguments.
    const Command other = InstallerCommand(machine, "\"/opt/my tools/remove\" --quiet x");
    EXPECT_EQ(other.program, "/opt/my tools/remove");
    EXPECT_EQ(other.arguments, QStringList({"--quiet", "x"}));
}

// The first argument is "<remover>,<log>" and the second is the mode. The remover is started with
// /S /Z and the original log, and the uninstaller waits for it. Then it copies the remover, writes
// the edited log and registers a run-once entry that calls the copy with the edited log.
TEST_F(UnInstallTest, WiseRunsTheRemoverAndWaitsThenEditsTheLogCopyAndRegistersTheRunOnce)
{
    const QString log = Path("install/install.log");
    const QString one = Path("prefix/bin/one"), two = Path("prefix/bin/two"), three = Path("prefix/bin/three");
    WriteFile(log, (one + "\n" + two + "\n" + three + "\n").toUtf8());
    QElapsedTimer timer;
    timer.start();
    // Lower case is accepted like "WISE".
    RunUnInstall({Remover() + "," + log, "wise"}, context_);
    // 300 ms is the script's sleep, so a shorter time would mean RunUnInstall returned before the
    // remover ended.
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_TRUE(messages_.isEmpty());

    // The remover was given the original log, not the edited one, and "done" shows that it ran to
    // its end.
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:/S", "arg:/Z", "arg:" + log, "done"}));
    // The copy sits in removerCopyFolder under the fixed name Unwise and is executable.
    const QString copy = context_.machine.removerCopyFolder + "/Unwise";
    EXPECT_TRUE(QFileInfo(copy).isExecutable());
    // Beside the copy, the installation it belongs to.
    EXPECT_EQ(InstallationFolderOf(copy), QFileInfo(Path("prefix")).canonicalFilePath());
    // The edited log is Install.log beside the log, with the remover's copy as its third line.
    // Files the remover may not remove (here: no installation record) carry no identity.
    const QString edited = Path("install/Install.log");
    // Each listed file is prefixed with "-" and a tab. The copy's line goes at index 3 of the
    // lines after the header, as the InsertFileCopyLine table gives for three entries.
    EXPECT_EQ(ReadLines(edited), QStringList({kEditedLogHeader, "-\t" + one, "-\t" + two, "File Copy : " + copy,
                                              "-\t" + three}));
    // Here temp.log, beside the log, is expected not to remain afterwards.
    EXPECT_FALSE(QFileInfo::exists(Path("install/temp.log")));
    // This key holds the plain command line for the next log-in: the copy, /S /Z and the edited
    // log.
    EXPECT_EQ(EntryValue(RunOnceEntry(), "X-KOV8130-RunOnce"), copy + " /S /Z " + edited);
    // After its first three words, the Exec line passes the entry's own path and then the command.
    // This lets the entry delete itself, which the run-once test below checks.
    EXPECT_EQ(ExecWords(EntryValue(RunOnceEntry(), "Exec")).mid(3),
              QStringList({RunOnceEntry(), copy, "/S", "/Z", edited}));
}

// Splits "<remover>,<log>" where both paths contain commas (the folder "KOV, Inc" and
// install,1.log). The cut is found at the one comma where both sides are existing files.
TEST(RemoverAndLog, APairIsCutWhereBothSidesAreFilesOrByItsQuotes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("KOV, Inc");
    const QString remover = folder + "/libexec/kov8130/kov8130-unwise", log = folder + "/install,1.log";
    WriteFile(remover, "x", true);
    WriteFile(log, "x");
    // Both halves are absolute and both files exist, so there is exactly one comma where both
    // sides are files.
    const auto plain = SplitRemoverAndLog(remover + "," + log);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->remover, remover);
    EXPECT_EQ(plain->log, log);
    // Quoted form: a doubled quote inside quotes is one literal quote, and a comma inside quotes
    // is part of the name. So F/a""b and F/c,d become F/a"b and F/c,d. Neither file exists, so
    // quoted names are taken without checking for the files.
    const auto quoted = SplitRemoverAndLog("\"" + folder + "/a\"\"b\",\"" + folder + "/c,d\"");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->remover, folder + "/a\"b");
    EXPECT_EQ(quoted->log, folder + "/c,d");
    // No file on one side, two readings, a broken quote: nothing.
    EXPECT_FALSE(SplitRemoverAndLog(remover + "," + folder + "/absent.log"));
    WriteFile(dir.filePath("a"), "x");
    WriteFile(dir.filePath("a,b"), "x");
    WriteFile(dir.filePath("b,c"), "x");
    WriteFile(dir.filePath("c"), "x");
    // Both "a | b,c" and "a,b | c" name existing files on each side; with two readings, neither is
    // chosen.
    EXPECT_FALSE(SplitRemoverAndLog(dir.filePath("a,b,c")));
    // A quoted remover followed by an unquoted log is refused, even though both files exist.
    EXPECT_FALSE(SplitRemoverAndLog("\"" + remover + "\"," + log));
    // A quote that is never closed is refused as well.
    EXPECT_FALSE(SplitRemoverAndLog("\"" + remover));
}

// The user store has group KOV8130 and key UninstallString. The command now runs through
// InstallerCommand as the package manager with --remove. The run-once entry keeps the Windows
// form, with /I turned into /X and the properties added.
TEST_F(UnInstallTest, WindowsRunsTheStoredCommandAsRemovalThenRegistersTheSameForTheNextLogIn)
{
    WriteFile(context_.machine.userStoreFile, "[KOV8130]\nUninstallString=MsiExec.exe /IKOV8130\n");
    RunUnInstall({"kov8130", "Windows"}, context_);
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:--remove", "arg:kov8130", "done"}));
    EXPECT_EQ(EntryValue(RunOnceEntry(), "X-KOV8130-RunOnce"), "MsiExec.exe /XKOV8130 SKIPREBOOT=YES /q");

    // The system store is asked first.
    QFile::remove(recorder_);
    // The user store still holds a command, yet kov-system is the one that runs. So the system
    // store wins, and its group and key are found despite their lower case.
    WriteFile(context_.machine.systemStoreFile, "[kov8130]\nuninstallstring=msiexec /Ikov-system\n");
    // The arguments in upper case still match the lower-case group.
    RunUnInstall({"KOV8130", "WINDOWS"}, context_);
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:--remove", "arg:kov-system", "done"}));

    // An unknown product starts nothing and fails silently.
    QFile::remove(recorder_);
    // No store has an OTHER group, so nothing is started and no message is shown.
    RunUnInstall({"OTHER", "WINDOWS"}, context_);
    EXPECT_FALSE(QFileInfo::exists(recorder_));
    EXPECT_TRUE(messages_.isEmpty());
}

// The folder name holds a quote, a dollar sign, backticks, a percent sign and a backslash. These
// survive WriteRunOnce's escaping and come back intact through the parsing rules of ExecWords.
TEST_F(UnInstallTest, TheRunOnceEntryRemovesItselfAndRunsItsCommandWhateverThePathHolds)
{
    // A folder name with the characters that the Exec line reserves.
    const QString odd = Path("odd \"folder\" $HOME `x` 100% \\back");
    const QString program = odd + "/Unwise";
    // The program is copied into the odd folder so that its own path also has to survive the Exec
    // line.
    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(QFile::copy(Path("program/Unwise"), program));
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    ASSERT_TRUE(WriteRunOnce(context_.machine, "text", Command{program, {"/S", "/Z", odd + "/Install.log"}}));
    const QStringList words = ExecWords(EntryValue(RunOnceEntry(), "Exec"));
    ASSERT_GE(words.size(), 2);
    // QProcess::execute with a program and an argument list starts no shell. So only the Exec text
    // and the parsing of ExecWords decide the arguments, and a shell would not expand $HOME or the
    // backticks.
    EXPECT_EQ(QProcess::execute(words[0], words.mid(1)), 0);
    // Running the entry's command removed the entry itself.
    EXPECT_FALSE(QFileInfo::exists(RunOnceEntry()));
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:/S", "arg:/Z", "arg:" + odd + "/Install.log", "done"}));

    // An argument holding a newline cannot be put on one Exec line, and WriteRunOnce reports that
    // by returning false.
    EXPECT_FALSE(WriteRunOnce(context_.machine, "text", Command{program, {"line\nbreak"}}));
}

// An installation as `cmake --install` leaves it in a prefix: the delivered files (one with a
// name holding blanks, quotes and a comma), the remover in libexec, and the record of what was
// installed, with the folders that were not there before.
struct Installation {
    // The installation prefix; every path of the installation is built under it.
    QString root;
    QStringList files;  // absolute, as the install log lists them
    QString Remover() const { return root + "/libexec/kov8130/kov8130-unwise"; }
    // Where the record lives is decided by RecordPathOf from the root alone.
    QString Record() const { return RecordPathOf(root); }
    // The record's path comes last, after the delivered files, and the text ends with a newline.
    QString Log() const { return (files + QStringList{Record()}).join('\n') + '\n'; }
};

// Writes six files into root, each holding "delivered <relative path>". It also writes a record:
// its header, then one line "file <sha256 hex> <byte size> <relative path>" per file, then one
// line "folder <path>" per folder this call created.
Installation Install(const QString& root, const QStringList& preExisting = {})
{
    Installation installation;
    installation.root = root;
    // Folders created here before anything else count as already there, so they get no folder
    // line.
    for (const QString& folder : preExisting)
        QDir().mkpath(root + "/" + folder);
    const QStringList relative = {"bin/kov8130", "libexec/kov8130/kov8130-unwise", "share/kov8130/zaviriz5.uut",
                                  "share/kov8130/samples/a.rta", "share/kov8130/samples/my \"lab\", notes.rta",
                                  "share/applications/kov8130.desktop"};
    // Parents come before their children, and the folder lines of the record keep this order.
    const QStringList folders = {"bin", "libexec", "libexec/kov8130", "share", "share/kov8130",
                                 "share/kov8130/samples", "share/applications"};
    QStringList created;
    // The check runs before any file is written, so a folder counts as created only if it was
    // absent at the start.
    for (const QString& folder : folders)
        if (!QFileInfo(root + "/" + folder).isDir())
            created << folder;
    QByteArray record = QByteArray(kRecordHeader) + "\n";
    for (const QString& file : relative) {
        const QByteArray text = "delivered " + file.toUtf8() + "\n";
        // Only files under bin/ and libexec/ are made executable.
        WriteFile(root + "/" + file, text, file.startsWith("bin/") || file.startsWith("libexec/"));
        // The hash and size are taken over the same bytes that were written, so the record matches
        // the file on disk.
        record += "file " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + " " +
                  QByteArray::number(text.size()) + " " + file.toUtf8() + "\n";
        installation.files << root + "/" + file;
    }
    for (const QString& folder : created)
        record += "folder " + folder.toUtf8() + "\n";
    WriteFile(installation.Record(), record);
    return installation;
}

// The marker "(missing)" stands in for an unreadable file. It lets tests compare canaries before
// and after a run, and tell a deleted file apart from an emptied one.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Runs RunRemover with its error stream written into a string and returns that text; the exit code
// is passed back through code.
QString RunRemoverOn(const QString& log, const QString& self, int& code)
{
    QString errors;
    QTextStream stream(&errors);
    code = RunRemover(log, self, stream);
    // QTextStream buffers its output, so the flush moves everything written into errors before it
    // is returned.
    stream.flush();
    return errors;
}

// The log is cmake's list with the record last. The exit code is 0, the prefix is left empty but
// still exists, and the log stays.
TEST(LogRemover, RemovesTheInstalledFilesTheFoldersItCreatedButNotTheInstallationFolder)
{
    QTemporaryDir dir;
    const Installation installation = Install(dir.filePath("prefix"));
    const QString log = dir.filePath("install_manifest.txt");
    WriteFile(log, installation.Log().toUtf8());
    int code = -1;
    const QString errors = RunRemoverOn(log, installation.Remover(), code);
    EXPECT_EQ(code, 0) << errors.toStdString();
    // On failure, the message lists whatever is left in the prefix.
    EXPECT_TRUE(QDir(installation.root).isEmpty()) << QDir(installation.root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo(installation.root).isDir());
    // cmake's list is the administrator's: it stays.
    EXPECT_TRUE(QFileInfo::exists(log));
}

// bin/ and share/man/ exist before the install, so bin and share get no folder lines. bin/kov8130
// is rewritten with other contents, and bin/other-tool is named in the log but not in the record.
// The result is code 1 and both files kept, each with its reason.
TEST(LogRemover, KeepsAndListsAChangedFileAFileItDidNotInstallAndTheFoldersThatWereThere)
{
    QTemporaryDir dir;
    // A prefix like /usr/local: bin/ and share/ were there (empty) before, and hold another
    // program's file later.
    const Installation installation = Install(dir.filePath("prefix"), {"bin", "share/man"});
    WriteFile(installation.root + "/bin/kov8130", "changed by the administrator\n", true);
    WriteFile(installation.root + "/bin/other-tool", "another program\n", true);
    const QString log = dir.filePath("install.log");
    WriteFile(log, (installation.Log() + installation.root + "/bin/other-tool\n").toUtf8());
    int code = -1;
    const QString errors = RunRemoverOn(log, installation.Remover(), code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(errors.contains(installation.root + "/bin/kov8130: changed since it was installed")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(installation.root + "/bin/other-tool: not installed by this installation")) << errors.toStdString();
    EXPECT_EQ(Contents(installation.root + "/bin/other-tool"), "another program\n");
    EXPECT_TRUE(QFileInfo::exists(installation.root + "/bin/kov8130"));
    // share/man, which was there before, survives, while share/kov8130 and libexec, which the
    // installation created, are gone.
    EXPECT_TRUE(QFileInfo(installation.root + "/share/man").isDir());
    EXPECT_FALSE(QFileInfo::exists(installation.root + "/share/kov8130"));
    EXPECT_FALSE(QFileInfo::exists(installation.root + "/libexec"));
}

// Each case adds lines or links that point outside the prefix. In every case the canary keeps its
// contents and both the outside folder and the prefix remain. Code 1 means the rightful files
// went; code 2 means the whole log was refused.
TEST(LogRemover, AHostileLogRemovesNothingOutsideTheInstallation)
{
    struct Case {
        const char* name;
        // Prepares the hostile situation; returns the log's extra lines and the canary to keep.
        std::function<std::pair<QString, QString>(const Installation&, const QString& outside)> prepare;
        int code;
    };
    // Writes the canary and returns its path, so a case can build a log line from it.
    const auto canaryAt = [](const QString& path) {
        WriteFile(path, "canary\n");
        return path;
    };
    // All cases but the last expect code 1; only the relative line makes the remover refuse the
    // whole log, with code 2.
    const Case cases[] = {
        {"absolute path outside",
         [&](const Installation&, const QString& outside) {
             const QString canary = canaryAt(outside + "/sub/canary.txt");
             return std::pair{canary + "\n", canary};
         },
         1},
        {"dot-dot escape",
         [&](const Installation& installation, const QString& outside) {
             const QString canary = canaryAt(outside + "/sub/canary.txt");
             return std::pair{installation.root + "/../outside/sub/canary.txt\n" + installation.root +
                                  "/share/kov8130/../../../outside/sub/canary.txt\n",
                              canary};
         },
         1},
        {"linked folder pointing out",
         [&](const Installation& installation, const QString& outside) {
             // The lab folder holds a file of the delivered name and contents.
             const QString samples = installation.root + "/share/kov8130/samples";
             // The outside file has the delivered name and contents, so its hash and size match
             // the record. It still must not be removed through the link.
             const QString canary = outside + "/lab/a.rta";
             WriteFile(canary, Contents(samples + "/a.rta"));
             QDir(samples).removeRecursively();
             // On Unix, QFile::link makes a symbolic link, which stands where the samples folder
             // was.
             EXPECT_TRUE(QFile::link(outside + "/lab", samples));
             return std::pair{QString(), canary};
         },
         1},
        {"link to a file outside",
         [&](const Installation& installation, const QString& outside) {
             // Here the sample's own path becomes a link to the canary, so removing through the
             // link would reach the outside file.
             const QString canary = canaryAt(outside + "/canary.txt");
             const QString sample = installation.root + "/share/kov8130/samples/a.rta";
             QFile::remove(sample);
             EXPECT_TRUE(QFile::link(canary, sample));
             return std::pair{QString(), canary};
         },
         1},
        {"blanks, quotes and a comma",
         [&](const Installation&, const QString& outside) {
             // The canary's name has the same blanks, quotes and comma as a delivered file, but it
             // lies outside the prefix.
             const QString canary = canaryAt(outside + "/my \"lab\", notes.rta");
             return std::pair{canary + "\n", canary};
         },
         1},
        {"newline in an installed name",
         [&](const Installation& installation, const QString& outside) {
             // "samples/x<newline><outside path>" splits into two lines of the log.
             const QString canary = canaryAt(outside + "/canary.txt");
             // The first line names a file inside the prefix that the record does not list, and
             // the second line names the canary.
             return std::pair{installation.root + "/share/kov8130/samples/x\n" + canary + "\n", canary};
         },
         1},
        {"a copy line naming another file",
         [&](const Installation&, const QString& outside) {
             const QString canary = canaryAt(outside + "/canary.txt");
             // A copy line naming the canary must not cause its removal.
             return std::pair{"File Copy : " + canary + "\n", canary};
         },
         1},
        {"a relative line",
         [&](const Installation&, const QString& outside) {
             const QString canary = canaryAt(outside + "/canary.txt");
             // The relative line is what makes the remover refuse the whole log, which gives code
             // 2.
             return std::pair{canary + "\n../outside/canary.txt\n", canary};
         },
         2},
    };
    // The trace names the case in every failure message of this round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder and installation, so a removal in one case cannot hide a
        // problem in the next.
        QTemporaryDir dir;
        const Installation installation = Install(dir.filePath("prefix"));
        const auto [extra, canary] = c.prepare(installation, dir.filePath("outside"));
        const QByteArray before = Contents(canary);
        // The canary must exist before the run; otherwise the comparison afterwards would prove
        // nothing.
        ASSERT_NE(before, "(missing)");
        const QString log = dir.filePath("install.log");
        WriteFile(log, (installation.Log() + extra).toUtf8());
        int code = -1;
        const QString errors = RunRemoverOn(log, installation.Remover(), code);
        EXPECT_EQ(code, c.code) << errors.toStdString();
        EXPECT_EQ(Contents(canary), before) << errors.toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath("outside")).isDir());
        EXPECT_TRUE(QFileInfo(installation.root).isDir());
        // What the log rightly names still goes (unless the log was refused as a whole).
        EXPECT_EQ(QFileInfo::exists(installation.root + "/bin/kov8130"), c.code == 2);
    }
}

// Five inputs that are no install log are refused with code 2, an error containing "not", and
// nothing removed: a line of prose, an empty file, blank lines only, a NUL byte, and a byte that
// is invalid UTF-8.
TEST(LogRemover, RefusesAFileThatIsNoInstallLogAndAnInstallationWithoutRecord)
{
    QTemporaryDir dir;
    const Installation installation = Install(dir.filePath("prefix"));
    const QString notes = dir.filePath("notes.txt");
    int code = -1;
    // The explicit length 6 keeps the NUL byte, which a plain C string would end at.
    for (const QByteArray& text : {QByteArray("Meeting at 10\n" + installation.root.toUtf8() + "/bin/kov8130\n"),
                                   QByteArray(), QByteArray("\n\n"), QByteArray("/a\0/b\n", 6), QByteArray("/a\xff\n")}) {
        WriteFile(notes, text);
        const QString errors = RunRemoverOn(notes, installation.Remover(), code);
        EXPECT_EQ(code, 2) << text.toStdString();
        EXPECT_TRUE(errors.contains("not")) << errors.toStdString();
        EXPECT_TRUE(QFileInfo::exists(notes));
        EXPECT_TRUE(QFileInfo::exists(installation.root + "/bin/kov8130"));
    }
    // A list of paths in a folder whose installation has no record: nothing goes.
    WriteFile(notes, (installation.root + "/bin/kov8130\n").toUtf8());
    QFile::remove(installation.Record());
    const QString errors = RunRemoverOn(notes, installation.Remover(), code);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(errors.contains("cmake --install")) << errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(installation.root + "/bin/kov8130"));
    EXPECT_TRUE(QFileInfo::exists(notes));
}

// The uninstaller in "WISE" mode around a real installation (the stand-in remover removes nothing:
// the tests play its part).
class WiseTest : public UnInstallTest {
protected:
    // Installs into the fixture's prefix and puts the recording script at the installed remover.
    // It rewrites the remover's record line with the script's hash and size, then writes cmake's
    // list to admin/install_manifest.txt.
    void SetUp() override
    {
        UnInstallTest::SetUp();
        installation_ = Install(Path("prefix"));
        const QByteArray standIn = standIn_;
        WriteFile(installation_.Remover(), standIn, true);
        // The record follows the stand-in.
        QStringList record = QString::fromUtf8(Contents(installation_.Record())).split('\n');
        for (QString& line : record)
            if (line.endsWith(" libexec/kov8130/kov8130-unwise"))
                line = "file " + QCryptographicHash::hash(standIn, QCryptographicHash::Sha256).toHex() + " " +
                       QString::number(standIn.size()) + " libexec/kov8130/kov8130-unwise";
        WriteFile(installation_.Record(), record.join('\n').toUtf8());
        log_ = Path("admin/install_manifest.txt");
        WriteFile(log_, installation_.Log().toUtf8());
    }
    // The path where the uninstaller leaves its copy of the remover.
    QString Copy() const { return context_.machine.removerCopyFolder + "/Unwise"; }

    Installation installation_;
    QString log_;
};

// After the first pass, every file is deleted and installed again with the same names and
// contents, and the old modification times are put back. The run-once must still keep all of them,
// end with code 1, and delete its edited log, the copy and the copy folder.
TEST_F(WiseTest, AReinstallBeforeTheNextLogInSurvivesTheRunOnce)
{
    RunUnInstall({installation_.Remover() + "," + log_, "WISE"}, context_);
    const QString edited = Path("admin/Install.log");
    ASSERT_TRUE(QFileInfo::exists(edited));
    // The first pass; then the same installation again: same names, contents and times.
    QHash<QString, QDateTime> times;
    for (const QString& file : installation_.files) {
        times[file] = QFileInfo(file).lastModified();
        QFile::remove(file);
    }
    // The pause makes the new files get later times, before the old ones are put back by hand.
    usleep(20000);
    const Installation again = Install(Path("prefix"));
    for (const QString& file : again.files) {
        QFile f(file);
        // ReadWrite is opened because setFileTime needs an open file.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(times[file], QFileDevice::FileModificationTime);
    }
    int code = -1;
    const QString errors = RunRemoverOn(edited, Copy(), code);
    for (const QString& file : again.files)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString() << errors.toStdString();
    EXPECT_EQ(code, 1);
    // The run-once's own files go.
    EXPECT_FALSE(QFileInfo::exists(edited));
    EXPECT_FALSE(QFileInfo::exists(Copy()));
    // The copy folder goes too once the copy is gone.
    EXPECT_FALSE(QFileInfo::exists(context_.machine.removerCopyFolder));
}

// The log also names a canary outside. The run-once removes the installation's files but keeps the
// canary, and reports code 1 for what it refused.
TEST_F(WiseTest, TheRunOnceRemovesWhatTheFirstPassLeftAndNothingElse)
{
    const QString canary = Path("outside/canary.txt");
    WriteFile(canary, "canary\n");
    WriteFile(log_, (installation_.Log() + canary + "\n").toUtf8());
    RunUnInstall({installation_.Remover() + "," + log_, "WISE"}, context_);
    // The first pass left everything (files in use); the next log-in removes the installation's
    // files, not the canary the log also named.
    int code = -1;
    // Runs the remover as the next log-in would: the edited log beside cmake's list, and the copy
    // as its own path.
    const QString errors = RunRemoverOn(Path("admin/Install.log"), Copy(), code);
    for (const QString& file : installation_.files)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString() << errors.toStdString();
    EXPECT_EQ(Contents(canary), "canary\n");
    EXPECT_EQ(code, 1);
}

// The remover here deletes every path named in its third argument (the log after /S /Z). The
// edited log must already carry the installation's identities, taken before those deletions; the
// canary keeps its "-" line.
TEST_F(WiseTest, TheNextLogInsListIsTakenBeforeTheFirstPassRemovesAnything)
{
    // A remover that removes every file its log names, as the real one does.
    WriteFile(installation_.Remover(), "#!/bin/sh\nwhile IFS= read -r f; do rm -f \"$f\"; done < \"$3\"\n", true);
    const QString canary = Path("outside/canary.txt");
    WriteFile(canary, "canary\n");
    WriteFile(log_, (installation_.Log() + canary + "\n").toUtf8());
    RunUnInstall({installation_.Remover() + "," + log_, "WISE"}, context_);
    EXPECT_FALSE(QFileInfo::exists(installation_.root + "/bin/kov8130"));
    const QStringList lines = ReadLines(Path("admin/Install.log"));
    for (const QString& file : installation_.files) {
        if (file == installation_.Remover())
            continue;  // the stand-in is not what the record says
        // An entry is matched by a tab followed by the full path at the line's end, whatever comes
        // before the tab.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith("\t" + file); });
        ASSERT_NE(line, lines.end()) << file.toStdString();
        EXPECT_FALSE(line->startsWith("-")) << line->toStdString();
    }
    EXPECT_TRUE(lines.contains("-\t" + canary));
}

// An existing Install.log and temp.log beside the log are left byte for byte. The edited log then
// goes to Install-2.log, and the run-once entry names that file.
TEST_F(WiseTest, ExistingLogsBesideTheLogAreNeverWrittenOver)
{
    WriteFile(Path("admin/Install.log"), "the user's own\n");
    WriteFile(Path("admin/temp.log"), "another product's\n");
    RunUnInstall({installation_.Remover() + "," + log_, "WISE"}, context_);
    EXPECT_EQ(Contents(Path("admin/Install.log")), "the user's own\n");
    EXPECT_EQ(Contents(Path("admin/temp.log")), "another product's\n");
    const QString edited = Path("admin/Install-2.log");
    EXPECT_TRUE(Contents(edited).startsWith(kEditedLogHeader));
    EXPECT_EQ(EntryValue(RunOnceEntry(), "X-KOV8130-RunOnce"), Copy() + " /S /Z " + edited);
}

// A prefix under "KOV, Inc" and a log given relative to the current folder. The remover is handed
// the absolute path, the edited log is written beside that log, and the logs one folder up stay
// untouched.
TEST_F(WiseTest, AFolderNameWithACommaAndARelativeLogPath)
{
    // "KOV, Inc": the pair is cut where both sides are files; the parent folder's logs (another
    // product's) stay.
    const QString product = Path("KOV, Inc");
    const Installation installation = Install(product + "/prefix");
    WriteFile(installation.Remover(), standIn_, true);
    WriteFile(product + "/install.log", installation.Log().toUtf8());
    WriteFile(Path("Install.log"), "another product's\n");
    WriteFile(Path("temp.log"), "another product's\n");
    const QString previous = QDir::currentPath();
    // The ASSERT stops the test before the run if the folder cannot be entered, so the relative
    // path never refers to the wrong folder.
    ASSERT_TRUE(QDir::setCurrent(product));
    // The log relative to the current folder: stored absolute for the next log-in.
    RunUnInstall({installation.Remover() + ",install.log", "WISE"}, context_);
    // The previous folder is restored right after the run, and all checks that follow use absolute
    // paths.
    QDir::setCurrent(previous);
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:/S", "arg:/Z", "arg:" + product + "/install.log", "done"}));
    EXPECT_EQ(Contents(Path("Install.log")), "another product's\n");
    EXPECT_EQ(Contents(Path("temp.log")), "another product's\n");
    EXPECT_EQ(EntryValue(RunOnceEntry(), "X-KOV8130-RunOnce"), Copy() + " /S /Z " + product + "/Install.log");
    EXPECT_TRUE(QFileInfo::exists(product + "/Install.log"));
}

// The stored program is the package manager itself with /Install/x.sh, not msiexec. So it runs as
// stored, and the two properties arrive as separate arguments.
TEST_F(UnInstallTest, WindowsRunsAPathHoldingSlashIAsStored)
{
    WriteFile(context_.machine.userStoreFile,
              "[KOV8130]\nUninstallString=" + context_.machine.packageManager.toUtf8() + " /Install/x.sh\n");
    RunUnInstall({"kov8130", "WINDOWS"}, context_);
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:/Install/x.sh", "arg:SKIPREBOOT=YES", "arg:/q", "done"}));
}

// Without arguments, the dialog posts the single control-panel message while it is constructed. It
// carries one label, and once shown it finishes and hides within the 5 s allowed.
TEST_F(UnInstallTest, WindowIsTheMinimizedUpdatingDialogThatClosesWhenShown)
{
    // A widget needs the QApplication, so it is created before the dialog.
    App();
    TfrmUnInstall form({}, context_);
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_EQ(form.windowTitle(), "Updating...");
    const auto labels = form.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Updating...");
    // With KOV_SCREENSHOT_DIR set, a picture of the dialog is saved there; otherwise nothing is
    // written.
    const QString shots = qEnvironmentVariable("KOV_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        form.grab().save(shots + "/TfrmUnInstall.png");
    bool finished = false;
    // finished is set from the dialog's signal, which ends the wait loop below.
    QObject::connect(&form, &QDialog::finished, [&] { finished = true; });
    form.setWindowState(Qt::WindowMinimized);
    form.show();
    QElapsedTimer timer;
    timer.start();
    // WaitForMoreEvents could block with no events coming; the 10 ms timer makes sure an event
    // arrives, so the 5 s limit is checked.
    QTimer wake;  // sleep until the next event, waking to look at the time
    wake.start(10);
    while (!finished && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(finished);
    // After finishing, the dialog is no longer visible.
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace kov::uninstall
