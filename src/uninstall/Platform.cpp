/*
 * Finds and runs the uninstaller's outside commands, laying its folders out by the XDG rules.
 * Machine::ForThisUser fixes the store, autostart and copy paths from the environment, and
 * ReadUninstallString looks a product up in the INI stores. InstallerCommand turns a stored
 * command line into a Command, mapping an MsiExec removal onto the package manager, and RunAndWait
 * starts it. WriteRunOnce leaves an autostart entry whose Exec line deletes that entry and then
 * runs the command again. The only shell involved is the fixed sh script of that Exec line, which
 * gets every path and argument as a positional parameter.
 */
#include "uninstall/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace kov::uninstall {

namespace {

QString ConfigHome()
{
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    return home.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : home;
}

QString FirstSystemConfigFolder()
{
    // Only the first listed folder is used: "/opt/xdg:/etc/xdg" gives "/opt/xdg". SkipEmptyParts
    // makes a value of just ":" fall back to "/etc/xdg".
    const QStringList folders = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders.isEmpty() ? QStringLiteral("/etc/xdg") : folders.first();
}

QString CacheHome()
{
    const QString home = qEnvironmentVariable("XDG_CACHE_HOME");
    return home.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : home;
}

// Returns the stored spelling, because QSettings needs the exact group or key name to read a
// value.
QString FindIgnoringCase(const QStringList& names, const QString& wanted)
{
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return QString();
}

QString ReadFromStore(const QString& file, const QString& productKey)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return QString();
    QSettings store(file, QSettings::IniFormat);
    // A missing file or a missing section yields an empty string, so the caller moves on to the
    // next store.
    const QString group = FindIgnoringCase(store.childGroups(), productKey);
    if (group.isEmpty())
        return QString();
    // childKeys lists only the current group, so the group has to be entered first.
    store.beginGroup(group);
    const QString key = FindIgnoringCase(store.childKeys(), QStringLiteral("UninstallString"));
    return key.isEmpty() ? QString() : store.value(key).toString();
}

// One argument of an Exec line: quoted, with the characters the quoting reserves escaped, "%"
// doubled, and then the backslashes of the string value doubled (the desktop entry rules).
QString ExecArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // A literal "%" would otherwise start a field code: "50%" becomes "50%%".
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Doubling happens after quoting, so both the quote escapes and the original backslashes
    // survive the string-value unescaping. For example, a"b becomes a\"b, then "a\"b", and is
    // stored as "a\\"b".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

}  // namespace

int RunAndWait(const Command& command)
{
    if (command.IsEmpty())
        return -1;
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // Both ends are the null device, so the child neither waits for input nor writes to any
    // console.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // What it reports (the remover lists what it kept) reaches the uninstaller's standard error.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    // -1 means no time limit; a program that cannot be started makes the result -1.
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    // A crash is reported as -1 instead of whatever exit code Qt holds for it.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QStringList SplitCommandLine(const QString& text)
{
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (const QChar c : text) {
        // Opening a quote marks a word even when it closes at once, so "" yields one empty word.
        // Quotes are dropped, and blanks inside them stay in the word.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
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

Machine Machine::ForThisUser()
{
    Machine machine;
    machine.systemStoreFile = FirstSystemConfigFolder() + QStringLiteral("/KOV/Uninstall.ini");
    machine.userStoreFile = ConfigHome() + QStringLiteral("/KOV/Uninstall.ini");
    machine.autostartFolder = ConfigHome() + QStringLiteral("/autostart");
    machine.removerCopyFolder = CacheHome() + QStringLiteral("/kov8130-uninstall");
    machine.packageManager = QStringLiteral("/usr/bin/dpkg");
    return machine;
}

QString ReadUninstallString(const Machine& machine, const QString& productKey)
{
    if (productKey.isEmpty())
        return QString();
    const QString system = ReadFromStore(machine.systemStoreFile, productKey);
    // A system entry with an empty value also falls through to the user store.
    return system.isEmpty() ? ReadFromStore(machine.userStoreFile, productKey) : system;
}

Command InstallerCommand(const Machine& machine, const QString& commandLine)
{
    const QStringList words = SplitCommandLine(commandLine);
    if (words.isEmpty())
        return {};
    // Backslashes become slashes so that QFileInfo strips a Windows folder, as in
    // "C:\Windows\MsiExec.exe", which becomes MsiExec.exe.
    const QString program = QFileInfo(QString(words.first()).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const bool windowsInstaller = program.compare(QLatin1String("msiexec"), Qt::CaseInsensitive) == 0 ||
                                  program.compare(QLatin1String("msiexec.exe"), Qt::CaseInsensitive) == 0;
    if (!windowsInstaller)
        return Command{words.first(), words.mid(1)};

    QString product;
    // Only the first "/X" switch counts; "/X foo" and "/Xfoo" both give foo.
    for (int i = 1; i < words.size(); ++i) {
        if (words[i].startsWith(QLatin1String("/X"), Qt::CaseInsensitive)) {
            product = words[i].mid(2);
            if (product.isEmpty() && i + 1 < words.size())
                product = words[i + 1];
            break;
        }
    }
    product = product.toLower();
    // The pattern needs at least two characters starting with a letter or digit. A braced product
    // code such as "{...}" never matches, so it gives an empty command.
    static const QRegularExpression packageName(QStringLiteral("^[a-z0-9][a-z0-9+.-]+$"));
    if (!packageName.match(product).hasMatch())
        return {};
    return Command{machine.packageManager, {QStringLiteral("--remove"), product}};
}

QString RunOnceEntryPath(const Machine& machine)
{
    return machine.autostartFolder + QStringLiteral("/kov8130-uninstall-runonce.desktop");
}

QString RunOnceExecLine(const QString& entryPath, const Command& command)
{
    // The script is fixed text; the entry and the command reach it only as its arguments.
    QStringList words{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("rm -f -- \"$0\"; exec \"$@\""),
                      entryPath, command.program};
    words << command.arguments;
    QStringList quoted;
    for (const QString& word : words)
        quoted << ExecArgument(word);
    return quoted.join(QLatin1Char(' '));
}

bool WriteRunOnce(const Machine& machine, const QString& text, const Command& command)
{
    // A line break or other control character would split the one-line key or the Exec value, so
    // such input is refused before anything is written.
    if (command.IsEmpty() || HasControlCharacter(text) || HasControlCharacter(command.program))
        return false;
    for (const QString& argument : command.arguments)
        if (HasControlCharacter(argument))
            return false;
    const QString path = RunOnceEntryPath(machine);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(machine.autostartFolder))
        return false;
    QString stored = text;
    // Desktop-entry string values treat a backslash as an escape, so each one is doubled to be
    // read back as written.
    stored.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Finish removing a KOV product\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n") +
                          QStringLiteral("X-KOV8130-RunOnce=") + stored + QLatin1Char('\n') + QStringLiteral("Exec=") +
                          RunOnceExecLine(path, command) + QLatin1Char('\n');
    file.write(entry.toUtf8());
    // QSaveFile writes into a temporary file and replaces the entry only on commit, so a failed
    // write never leaves half an entry behind.
    return file.commit();
}

}  // namespace kov::uninstall
