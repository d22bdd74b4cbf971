#include "settings/Folders.h"

#include "model/ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef KOV_INSTALLED_DATA_RELATIVE
#define KOV_INSTALLED_DATA_RELATIVE "../share/kov8130"
#endif

namespace kov {

namespace {

QString& UserDataOverride()
{
    static QString directory;
    return directory;
}

QString WithSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

}  // namespace

QString ProgramDirectory()
{
    return QFile::decodeName(ProgramFolder().c_str());
}

QString DeliveredDataDirectory()
{
    const QString program = ProgramDirectory();
    // Beside the program: the build folder, or a copy of the whole program folder.
    if (QFileInfo::exists(program + QStringLiteral("zaviriz5.uut")) || QFileInfo::exists(program + QStringLiteral("samples")))
        return program;
    const QString installed = QDir::cleanPath(program + QStringLiteral(KOV_INSTALLED_DATA_RELATIVE));
    if (QFileInfo(installed).isDir())
        return WithSeparator(installed);
    // Nothing delivered anywhere: the messages name the program folder, where it was once kept.
    return program;
}

QString SamplesDirectory()
{
    return DeliveredDataDirectory() + QStringLiteral("samples/");
}

QString UserDataDirectory()
{
    if (!UserDataOverride().isEmpty())
        return UserDataOverride();
    const QString fromEnvironment = qEnvironmentVariable("KOV_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return WithSeparator(fromEnvironment);
    // The application data location of organisation "KOV", application "KOV-8130". It is formed
    // from the generic location so that it does not move when start-up renames the application.
    QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    return WithSeparator(home) + QStringLiteral("KOV/KOV-8130/");
}

void SetUserDataDirectory(const QString& directory)
{
    UserDataOverride() = WithSeparator(directory);
}

QString ScriptDirectory()
{
    return UserDataDirectory() + QStringLiteral("data/");
}

QString TestScriptPath()
{
    return ScriptDirectory() + QStringLiteral("temp.rtp");
}

QString FrontPanelScriptPath()
{
    return ScriptDirectory() + QStringLiteral("fptemp.rtp");
}

bool IsPlainFileName(const QString& fileName)
{
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..") &&
           !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
}

QString DataFileReadPath(const QString& fileName)
{
    if (IsPlainFileName(fileName)) {
        const QString own = UserDataDirectory() + fileName;
        if (QFileInfo(own).isFile())
            return own;
    }
    return DeliveredDataDirectory() + fileName;
}

QString DataFileSavePath(const QString& fileName)
{
    if (!IsPlainFileName(fileName))
        return QString();
    return UserDataDirectory() + fileName;
}

}  // namespace kov
