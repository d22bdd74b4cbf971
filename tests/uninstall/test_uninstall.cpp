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
#include <QTemporaryDir>

#include "uninstall/LogRemover.h"
#include "uninstall/TfrmUnInstall.h"
#include "uninstall/UnInstall.h"

namespace kov::uninstall {
namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_uninstall";
    static char* argv[] = {name, nullptr};
    // Left to the end of the process: destroying it among the statics would outlive its platform.
    if (!qApp)
        new QApplication(argc, argv);
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

void WriteFile(const QString& path, const QByteArray& text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The value of a key of the run-once entry.
QString EntryValue(const QString& entry, const QString& key)
{
    for (const QString& line : ReadLines(entry))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    return {};
}

// The arguments of an Exec line as a desktop session takes them apart (string unescaping first,
// then the quoting rules).
QStringList ExecWords(QString exec)
{
    QString unescaped;
    for (int i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            ++i;
            unescaped += exec[i] == 'n' ? QChar('\n') : exec[i];
        } else {
            unescaped += exec[i];
        }
    }
    unescaped.replace("%%", "%");
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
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
    if (inWord)
        words << word;
    return words;
}

class UnInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        context_.machine.systemStoreFile = Path("etc/KOV/Uninstall.ini");
        context_.machine.userStoreFile = Path("config/KOV/Uninstall.ini");
        context_.machine.autostartFolder = Path("config/autostart");
        context_.machine.removerCopyFolder = Path("cache/kov8130-uninstall");
        context_.machine.packageManager = Path("bin/package-manager");
        context_.programDirectory = Path("program");
        QDir().mkpath(context_.programDirectory);
        context_.showMessage = [this](const QString& text) { messages_ << text; };
        // A stand-in that records its arguments and what it saw of the logs, takes its time, and
        // notes when it is done.
        recorder_ = Path("record.txt");
        const QByteArray standIn = "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done >> '" + recorder_.toUtf8() + "'\n"
                                   "sleep 0.3\n"
                                   "echo done >> '" + recorder_.toUtf8() + "'\n";
        WriteFile(Path("program/Unwise"), standIn, true);
        WriteFile(context_.machine.packageManager, standIn, true);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString RunOnceEntry() const { return RunOnceEntryPath(context_.machine); }

    QTemporaryDir dir_;
    UnInstallContext context_;
    QStringList messages_;
    QString recorder_;
};

TEST_F(UnInstallTest, ProductNameFromTheProgramsBesideTheUninstaller)
{
    EXPECT_EQ(ProductName(context_.programDirectory), "this KOV product");
    WriteFile(Path("program/RovantaDesigner.exe"), "");
    EXPECT_EQ(ProductName(context_.programDirectory), "Rovanta Designer");
    WriteFile(Path("program/Rovanta.exe"), "");
    EXPECT_EQ(ProductName(context_.programDirectory + "/"), "Rovanta");
}

TEST_F(UnInstallTest, WithoutItsArgumentsItOnlyPointsToTheControlPanel)
{
    WriteFile(Path("program/Rovanta.exe"), "");
    for (const QStringList& arguments : {QStringList{}, QStringList{"x"}, QStringList{"x", "MSI"}}) {
        messages_.clear();
        RunUnInstall(arguments, context_);
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_EQ(messages_[0], "Use the Add/Remove Programs option from the Control Panel to uninstall Rovanta.");
    }
    EXPECT_FALSE(QFileInfo::exists(recorder_));
    EXPECT_FALSE(QFileInfo::exists(RunOnceEntry()));
}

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
    for (const Case& c : cases)
        EXPECT_EQ(InsertFileCopyLine(c.log, copy), c.edited) << c.log.join(',').toStdString();
}

TEST(InstallerCommand, InstallSwitchBecomesRemovalAndTheQuietPropertiesFollow)
{
    EXPECT_EQ(WindowsUninstallCommand("MsiExec.exe /I{5A2B-77} "), "MsiExec.exe /X{5A2B-77} SKIPREBOOT=YES /q");
    EXPECT_EQ(WindowsUninstallCommand("msiexec /i kov8130"), "msiexec /X kov8130 SKIPREBOOT=YES /q");
    // A folder that happens to hold "/i" is no switch.
    EXPECT_EQ(WindowsUninstallCommand("/usr/lib/install/remove --all"), "/usr/lib/install/remove --all SKIPREBOOT=YES /q");
    EXPECT_EQ(WindowsUninstallCommand(""), " SKIPREBOOT=YES /q");

    Machine machine;
    machine.packageManager = "/usr/bin/dpkg";
    const Command removal = InstallerCommand(machine, "MSIEXEC.EXE /XKOV8130 SKIPREBOOT=YES /q");
    EXPECT_EQ(removal.program, "/usr/bin/dpkg");
    EXPECT_EQ(removal.arguments, QStringList({"--remove", "kov8130"}));
    EXPECT_EQ(InstallerCommand(machine, "C:\\Windows\\msiexec.exe /X kov8130").arguments,
              QStringList({"--remove", "kov8130"}));
    // What is no package name never reaches the package manager.
    for (const char* bad : {"msiexec /X{5A2B-77}", "msiexec /X-rf", "msiexec /Xa;b", "msiexec /q", "msiexec"})
        EXPECT_TRUE(InstallerCommand(machine, QString::fromLatin1(bad)).IsEmpty()) << bad;
    const Command other = InstallerCommand(machine, "\"/opt/my tools/remove\" --quiet x");
    EXPECT_EQ(other.program, "/opt/my tools/remove");
    EXPECT_EQ(other.arguments, QStringList({"--quiet", "x"}));
}

TEST_F(UnInstallTest, WiseRunsTheRemoverAndWaitsThenEditsTheLogCopyAndRegistersTheRunOnce)
{
    const QString log = Path("install/install.log");
    WriteFile(log, "one\ntwo\nthree\n");
    QElapsedTimer timer;
    timer.start();
    // Lower case is accepted like "WISE".
    RunUnInstall({Path("program/Unwise") + "," + log, "wise"}, context_);
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_TRUE(messages_.isEmpty());

    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:/S", "arg:/Z", "arg:" + log, "done"}));
    const QString copy = context_.machine.removerCopyFolder + "/Unwise";
    EXPECT_TRUE(QFileInfo(copy).isExecutable());
    // The copy of the log became Install.log, with the remover's copy as its third line.
    const QString edited = Path("install/Install.log");
    EXPECT_EQ(ReadLines(edited), QStringList({"one", "two", "File Copy : " + copy, "three"}));
    EXPECT_FALSE(QFileInfo::exists(Path("install/temp.log")));
    EXPECT_EQ(EntryValue(RunOnceEntry(), "X-KOV8130-RunOnce"), copy + " /S /Z " + edited);
    EXPECT_EQ(ExecWords(EntryValue(RunOnceEntry(), "Exec")).mid(3),
              QStringList({RunOnceEntry(), copy, "/S", "/Z", edited}));
}

TEST_F(UnInstallTest, WindowsRunsTheStoredCommandAsRemovalThenRegistersTheSameForTheNextLogIn)
{
    WriteFile(context_.machine.userStoreFile, "[KOV8130]\nUninstallString=MsiExec.exe /IKOV8130\n");
    RunUnInstall({"kov8130", "Windows"}, context_);
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:--remove", "arg:kov8130", "done"}));
    EXPECT_EQ(EntryValue(RunOnceEntry(), "X-KOV8130-RunOnce"), "MsiExec.exe /XKOV8130 SKIPREBOOT=YES /q");

    // The system store is asked first.
    QFile::remove(recorder_);
    WriteFile(context_.machine.systemStoreFile, "[kov8130]\nuninstallstring=msiexec /Ikov-system\n");
    RunUnInstall({"KOV8130", "WINDOWS"}, context_);
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:--remove", "arg:kov-system", "done"}));

    // An unknown product starts nothing and fails silently.
    QFile::remove(recorder_);
    RunUnInstall({"OTHER", "WINDOWS"}, context_);
    EXPECT_FALSE(QFileInfo::exists(recorder_));
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(UnInstallTest, TheRunOnceEntryRemovesItselfAndRunsItsCommandWhateverThePathHolds)
{
    // A folder name with the characters that the Exec line reserves.
    const QString odd = Path("odd \"folder\" $HOME `x` 100% \\back");
    const QString program = odd + "/Unwise";
    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(QFile::copy(Path("program/Unwise"), program));
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    ASSERT_TRUE(WriteRunOnce(context_.machine, "text", Command{program, {"/S", "/Z", odd + "/Install.log"}}));
    const QStringList words = ExecWords(EntryValue(RunOnceEntry(), "Exec"));
    ASSERT_GE(words.size(), 2);
    EXPECT_EQ(QProcess::execute(words[0], words.mid(1)), 0);
    EXPECT_FALSE(QFileInfo::exists(RunOnceEntry()));
    EXPECT_EQ(ReadLines(recorder_), QStringList({"arg:/S", "arg:/Z", "arg:" + odd + "/Install.log", "done"}));

    EXPECT_FALSE(WriteRunOnce(context_.machine, "text", Command{program, {"line\nbreak"}}));
}

TEST(LogRemover, RemovesTheLoggedFilesTheirEmptyFoldersAndTheLogButNotTheInstallationFolder)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath("prefix");
    const QString kept = prefix + "/share/kov8130/user-added.txt";
    WriteFile(prefix + "/bin/kov8130", "x", true);
    WriteFile(prefix + "/share/kov8130/samples/a.rta", "x");
    WriteFile(prefix + "/share/applications/kov8130.desktop", "x");
    WriteFile(kept, "x");
    WriteFile(dir.filePath("cache/Unwise"), "x", true);
    const QString log = dir.filePath("install.log");
    WriteFile(log, (prefix + "/bin/kov8130\n" + prefix + "/share/kov8130/samples/a.rta\n" +
                    "File Copy : " + dir.filePath("cache/Unwise") + "\n" + prefix +
                    "/share/applications/kov8130.desktop\n" + prefix + "/share/kov8130/gone.txt\n" +
                    "relative/path\n" + prefix + "/share\n")
                       .toUtf8());
    EXPECT_EQ(RunRemover(log), 0);
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cache")));
    // What the log does not name stays, and so does its folder.
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(prefix + "/bin"));
    EXPECT_FALSE(QFileInfo::exists(prefix + "/share/kov8130/samples"));
    EXPECT_FALSE(QFileInfo::exists(prefix + "/share/applications"));
    EXPECT_TRUE(QFileInfo(prefix).isDir());
    EXPECT_EQ(RunRemover(log), 2);
}

TEST_F(UnInstallTest, WindowIsTheMinimizedUpdatingDialogThatClosesWhenShown)
{
    App();
    TfrmUnInstall form({}, context_);
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_EQ(form.windowTitle(), "Updating...");
    const auto labels = form.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Updating...");
    const QString shots = qEnvironmentVariable("KOV_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        form.grab().save(shots + "/TfrmUnInstall.png");
    bool finished = false;
    QObject::connect(&form, &QDialog::finished, [&] { finished = true; });
    form.setWindowState(Qt::WindowMinimized);
    form.show();
    QElapsedTimer timer;
    timer.start();
    QTimer wake;  // sleep until the next event, waking to look at the time
    wake.start(10);
    while (!finished && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace kov::uninstall
