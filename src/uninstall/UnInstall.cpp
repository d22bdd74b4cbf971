#include "uninstall/UnInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <exception>
#include <optional>

namespace kov::uninstall {

namespace {

QString FolderOf(const QString& path)
{
    const int separator = path.lastIndexOf(QLatin1Char('/'));
    return separator < 0 ? QString() : path.left(separator + 1);
}

// The log as lines, without their line ends; nothing when it cannot be read.
std::optional<QStringList> LoadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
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

void RunWise(const QString& pair, const Machine& machine)
{
    // The remover and its log; paths keep their form (there are no short path forms here).
    const QStringList parts = pair.split(QLatin1Char(','));
    if (parts.size() < 2)
        return;
    const QString remover = parts[0].trimmed();
    const QString log = parts[1].trimmed();
    if (remover.isEmpty() || log.isEmpty())
        return;

    // The remover's copy lies outside the program folder so that it outlives the removal; the
    // log's copy beside the log, which the remover deletes.
    const QString copy = machine.removerCopyFolder + QStringLiteral("/Unwise");
    const QString logCopy = FolderOf(log) + QStringLiteral("temp.log");
    QDir().mkpath(machine.removerCopyFolder);
    CopyOver(remover, copy);
    CopyOver(log, logCopy);

    RunAndWait(Command{remover, {QStringLiteral("/S"), QStringLiteral("/Z"), log}});

    QString edited = FolderOf(log) + QStringLiteral("Install.log");
    QFile::remove(edited);
    if (!QFile::rename(logCopy, edited))
        edited = logCopy;
    const std::optional<QStringList> lines = LoadLines(edited);
    if (!lines)
        return;
    if (!SaveLines(edited, InsertFileCopyLine(*lines, copy)))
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

QString WindowsUninstallCommand(const QString& uninstallString)
{
    // Only the switches change: a folder such as "/usr/lib/install" keeps its name.
    QStringList words = SplitCommandLine(uninstallString);
    for (int i = 1; i < words.size(); ++i)
        if (words[i].startsWith(QLatin1String("/I"), Qt::CaseInsensitive))
            words[i] = QStringLiteral("/X") + words[i].mid(2);
    for (QString& word : words)
        if (word.contains(QLatin1Char(' ')))
            word = QLatin1Char('"') + word + QLatin1Char('"');
    return words.join(QLatin1Char(' ')) + QStringLiteral(" SKIPREBOOT=YES /q");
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
