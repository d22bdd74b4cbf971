#include "uninstall/UnInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include "uninstall/LogRemover.h"

#include <exception>
#include <optional>

namespace kov::uninstall {

namespace {

QString FolderOf(const QString& path)
{
    const int separator = path.lastIndexOf(QLatin1Char('/'));
    return separator < 0 ? QString() : path.left(separator + 1);
}

bool SaveLines(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : lines)
        file.write((line + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

bool CopyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// A new file in folder named base + ext, or base-2 + ext, base-3 + ext...: created exclusively,
// so an existing file of that name (the user's own Install.log) is never written over.
QString WriteFreshFile(const QString& folder, const QString& base, const QString& ext, const QByteArray& text)
{
    for (int n = 1; n <= 100; ++n) {
        const QString path = folder + base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + ext;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
                continue;
            return QString();
        }
        const bool written = file.write(text) == text.size() && file.flush();
        file.close();
        if (written)
            return path;
        QFile::remove(path);
        return QString();
    }
    return QString();
}

// The log as the next log-in's pass reads it: every file the remover may remove now with its
// identity, every other one with "-" (that pass leaves it alone).
QStringList EditedLogLines(const InstallLog& log, const QString& installation, const std::optional<InstallRecord>& record)
{
    QStringList lines;
    for (const InstallLog::Entry& entry : log.files) {
        QString resolved, reason;
        std::optional<FileIdentity> identity;
        if (log.edited)
            identity = entry.identity;
        else if (record && MayRemove(entry.path, installation, *record, resolved, reason))
            identity = FileIdentity::Of(resolved);
        lines << (identity ? identity->ToText() : QStringLiteral("-")) + QLatin1Char('\t') + entry.path;
    }
    for (const QString& copy : log.copies)
        lines << QStringLiteral("File Copy : ") + copy;
    return lines;
}

void RunWise(const QString& pair, const Machine& machine)
{
    // The remover and its log; paths keep their form (there are no short path forms here). A
    // relative path is taken from the current folder once, here, and stored absolute.
    const std::optional<RemoverAndLog> parts = SplitRemoverAndLog(pair);
    if (!parts)
        return;
    const QString remover = QFileInfo(parts->remover).absoluteFilePath();
    const QString log = QFileInfo(parts->log).absoluteFilePath();
    const QString installation = InstallationFolderOf(remover);
    if (installation.isEmpty())
        return;

    // What the next log-in may remove is fixed now, before the first pass: exactly the files that
    // pass is about to remove, each as the very file it is now.
    QString error;
    const std::optional<InstallLog> logged = ReadInstallLog(log, error);
    std::optional<InstallRecord> record;
    if (logged && !logged->edited)
        record = ReadInstallRecord(RecordPathOf(installation), error);

    // The remover's copy lies outside the program folder so that it outlives the removal; beside
    // it, the installation folder it belongs to.
    const QString copy = machine.removerCopyFolder + QStringLiteral("/Unwise");
    QDir().mkpath(machine.removerCopyFolder);
    const bool copied = CopyOver(remover, copy) &&
                        SaveLines(InstallationNoteOf(copy), {installation});

    const QStringList entries = logged ? EditedLogLines(*logged, installation, record) : QStringList();

    RunAndWait(Command{remover, {QStringLiteral("/S"), QStringLiteral("/Z"), log}});

    if (!logged || !copied)
        return;
    QStringList lines = InsertFileCopyLine(entries, copy);
    lines.prepend(QLatin1String(kEditedLogHeader));
    QByteArray text;
    for (const QString& line : lines)
        text += (line + QLatin1Char('\n')).toUtf8();
    const QString edited = WriteFreshFile(FolderOf(log), QStringLiteral("Install"), QStringLiteral(".log"), text);
    if (edited.isEmpty())
        return;

    const Command again{copy, {QStringLiteral("/S"), QStringLiteral("/Z"), edited}};
    WriteRunOnce(machine, copy + QStringLiteral(" /S /Z ") + edited, again);
}

void RunWindows(const QString& productKey, const Machine& machine)
{
    const QString commandLine = WindowsUninstallCommand(ReadUninstallString(machine, productKey));
    const Command command = InstallerCommand(machine, commandLine);
    RunAndWait(command);
    WriteRunOnce(machine, commandLine, command);
}

}  // namespace

QString ProductName(const QString& programDirectory)
{
    QString directory = programDirectory;
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    const auto present = [&](const QString& name) {
        return QFileInfo(directory + name).isFile() || QFileInfo(directory + name + QStringLiteral(".exe")).isFile();
    };
    if (present(QStringLiteral("Rovanta")))
        return QStringLiteral("Rovanta");
    if (present(QStringLiteral("RovantaDesigner")))
        return QStringLiteral("Rovanta Designer");
    return QStringLiteral("this KOV product");
}

QString UseControlPanelText(const QString& productName)
{
    return QStringLiteral("Use the Add/Remove Programs option from the Control Panel to uninstall %1.").arg(productName);
}

QStringList InsertFileCopyLine(QStringList lines, const QString& copy)
{
    const QString line = QStringLiteral("File Copy : %1").arg(copy);
    if (lines.size() < 2)
        lines.append(line);
    else if (lines.size() == 2)
        lines.insert(1, line);
    else if (lines.size() == 3)
        lines.insert(2, line);
    else
        lines.insert(3, line);
    return lines;
}

bool IsWindowsInstaller(const QString& program)
{
    const QString name = QFileInfo(QString(program).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return name.compare(QLatin1String("msiexec"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("msiexec.exe"), Qt::CaseInsensitive) == 0;
}

QString WindowsUninstallCommand(const QString& uninstallString)
{
    // Only the Windows Installer's install switch changes ("/I" or "/I<product>", never a path such
    // as "/Install/x.sh"); any other command runs as stored.
    QStringList words = SplitCommandLine(uninstallString);
    const bool installer = !words.isEmpty() && IsWindowsInstaller(words.first());
    for (int i = 1; installer && i < words.size(); ++i)
        if (words[i].startsWith(QLatin1String("/I"), Qt::CaseInsensitive) && words[i].indexOf(QLatin1Char('/'), 1) < 0)
            words[i] = QStringLiteral("/X") + words[i].mid(2);
    for (QString& word : words)
        if (word.contains(QLatin1Char(' ')))
            word = QLatin1Char('"') + word + QLatin1Char('"');
    return words.join(QLatin1Char(' ')) + QStringLiteral(" SKIPREBOOT=YES /q");
}

std::optional<RemoverAndLog> SplitRemoverAndLog(const QString& pair)
{
    // The quoted form of a comma text: "<remover>","<log>" (a doubled quote stands for one).
    if (pair.startsWith(QLatin1Char('"'))) {
        QStringList items;
        QString item;
        int i = 0;
        while (i < pair.size()) {
            if (pair[i] != QLatin1Char('"'))
                return std::nullopt;
            item.clear();
            for (++i;; ++i) {
                if (i >= pair.size())
                    return std::nullopt;
                if (pair[i] == QLatin1Char('"')) {
                    if (i + 1 < pair.size() && pair[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += pair[i];
            }
            items << item;
            if (i < pair.size()) {
                if (pair[i] != QLatin1Char(','))
                    return std::nullopt;
                ++i;
            }
        }
        if (items.size() != 2 || items[0].isEmpty() || items[1].isEmpty())
            return std::nullopt;
        return RemoverAndLog{items[0], items[1]};
    }
    // Unquoted: the one comma at which both sides name existing files. A folder name holding a
    // comma ("KOV, Inc") thus still works; two possible readings are refused.
    std::optional<RemoverAndLog> found;
    for (int comma = pair.indexOf(QLatin1Char(',')); comma >= 0; comma = pair.indexOf(QLatin1Char(','), comma + 1)) {
        const QString remover = pair.left(comma).trimmed();
        const QString log = pair.mid(comma + 1).trimmed();
        if (remover.isEmpty() || log.isEmpty() || !QFileInfo(remover).isFile() || !QFileInfo(log).isFile())
            continue;
        if (found)
            return std::nullopt;
        found = RemoverAndLog{remover, log};
    }
    return found;
}

void RunUnInstall(const QStringList& arguments, const UnInstallContext& context)
{
    try {
        const QString productName = ProductName(context.programDirectory);
        const QString mode = arguments.size() >= 2 ? arguments[1].toUpper() : QString();
        if (mode == QLatin1String("WISE")) {
            RunWise(arguments[0], context.machine);
        } else if (mode == QLatin1String("WINDOWS")) {
            RunWindows(arguments[0], context.machine);
        } else if (context.showMessage) {
            context.showMessage(UseControlPanelText(productName));
        }
    } catch (...) {
        // Nothing is reported: the program simply ends.
    }
}

}  // namespace kov::uninstall
