/*
 * Keeps the program's settings in an INI file below a base folder. Folder, file, section and value
 * names are matched without regard to case, so a file written with another spelling is read and
 * updated in place. The file path is fixed when a store is built, so the base folder must be
 * chosen before that. Each read and write opens the file through a fresh QSettings, and each write
 * or delete puts back the file's previous owner and group.
 */
#include "settings/SettingsStore.h"

#include "model/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace kov {

namespace {

// This is set by SetBaseDirectory, and empty means no override.
QString& BaseDirectoryOverride()
{
    static QString directory;
    return directory;
}

// The entry of `names` equal to `wanted` without regard to case, if any.
std::optional<QString> FindIgnoringCase(const QStringList& names, const QString& wanted)
{
    // The first match in list order wins, so if both "Comport" and "COMPORT" are present, the
    // earlier listed one is used.
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return std::nullopt;
}

// A directory or file name below `parent` as it is already spelled on disk, else as given.
QString ExistingSpelling(const QDir& parent, const QString& name)
{
    // A missing parent gives back the name as it was passed in, so a first write creates the
    // folder with the caller's spelling.
    if (parent.exists()) {
        const QStringList entries = parent.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (auto found = FindIgnoringCase(entries, name))
            return *found;
    }
    return name;
}

// Section and value names as they are spelled in the file, or nothing when absent.
struct ResolvedName {
    QString section;
    QString name;
    bool exists = false;
};

// Example: with [communications] comport=3 on disk, asking for "Communications"/"ComPort" gives
// "communications"/"comport" with exists true. A missing section gives back the names as passed
// in. A missing key keeps the file's section spelling, so a write joins the existing section
// instead of adding a second one.
ResolvedName Resolve(QSettings& settings, const QString& section, const QString& name)
{
    ResolvedName resolved{section, name, false};
    auto group = FindIgnoringCase(settings.childGroups(), section);
    if (!group)
        return resolved;
    resolved.section = *group;
    // The group is closed again so the caller's keys stay as full "section/name" paths.
    settings.beginGroup(*group);
    if (auto key = FindIgnoringCase(settings.childKeys(), name)) {
        resolved.name = *key;
        resolved.exists = true;
    }
    settings.endGroup();
    return resolved;
}

std::optional<QString> ReadText(const QString& file, const QString& section, const QString& name)
{
    QSettings settings(file, QSettings::IniFormat);
    const ResolvedName resolved = Resolve(settings, section, name);
    if (!resolved.exists)
        return std::nullopt;
    const QVariant value = settings.value(resolved.section + QLatin1Char('/') + resolved.name);
    return value.toString();
}

// QSettings writes through QSaveFile, which keeps a file's mode and symbolic link but not its owner:
// a settings file written by root for its user (or with a group of the user's) gets them back.
class OwnerKept {
public:
    // Records the owner before QSettings replaces the file. had_ stays false for a file that does
    // not exist yet, so a newly created file is left as written.
    explicit OwnerKept(const QString& path) : path_(QFile::encodeName(path))
    {
        had_ = ::stat(path_.constData(), &before_) == 0;
    }
    // Declared before the QSettings in WriteText and DeleteValue, so this runs after that object
    // is gone. If the owner or group changed, a full chown is tried first; if that is refused,
    // only the group is restored, with uid -1 leaving the owner alone.
    ~OwnerKept()
    {
        struct stat after {};
        if (had_ && ::stat(path_.constData(), &after) == 0 &&
            (after.st_uid != before_.st_uid || after.st_gid != before_.st_gid) &&
            ::chown(path_.constData(), before_.st_uid, before_.st_gid) != 0)
            (void)!::chown(path_.constData(), static_cast<uid_t>(-1), before_.st_gid);
    }
    OwnerKept(const OwnerKept&) = delete;
    OwnerKept& operator=(const OwnerKept&) = delete;

private:
    QByteArray path_;
    struct stat before_ {};
    bool had_ = false;
};

}  // namespace

SettingsStore::SettingsStore() : SettingsStore(QString(settings::kRoot)) {}

// The path is resolved once here, so a later SetBaseDirectory or change to KOV_SETTINGS_DIR
// affects only stores built afterwards.
SettingsStore::SettingsStore(const QString& root) : filePath_(FileForRoot(root)) {}

QString SettingsStore::Read(const TextSetting& setting) const
{
    return ReadString(setting.section, setting.name, setting.fallback);
}

int SettingsStore::Read(const IntegerSetting& setting) const
{
    return ReadInteger(setting.section, setting.name, setting.fallback);
}

bool SettingsStore::Read(const BoolSetting& setting) const
{
    return ReadBool(setting.section, setting.name, setting.fallback);
}

bool SettingsStore::Write(const TextSetting& setting, const QString& value)
{
    return WriteString(setting.section, setting.name, value);
}

bool SettingsStore::Write(const IntegerSetting& setting, int value)
{
    return WriteInteger(setting.section, setting.name, value);
}

bool SettingsStore::Write(const BoolSetting& setting, bool value)
{
    return WriteBool(setting.section, setting.name, value);
}

SettingsStore SettingsStore::FromFile(const QString& iniPath)
{
    return SettingsStore(FileTag{}, iniPath);
}

void SettingsStore::SetBaseDirectory(const QString& directory)
{
    BaseDirectoryOverride() = directory;
}

// The precedence is: SetBaseDirectory, then KOV_SETTINGS_DIR, then the generic config location,
// then ~/.config when Qt gives none.
QString SettingsStore::BaseDirectory()
{
    if (!BaseDirectoryOverride().isEmpty())
        return BaseDirectoryOverride();
    const QString fromEnvironment = qEnvironmentVariable("KOV_SETTINGS_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config;
}

// "Software\KOV\KOV-8130" becomes <base>/KOV/KOV-8130.ini. Each part is matched against what is
// already on disk without regard to case, so "Software\KOV\Kov-8130" finds the same file.
QString SettingsStore::FileForRoot(const QString& root)
{
    // Forward slashes also count as separators. "Software" is dropped only as the first part, and
    // an empty root or a bare "Software" becomes KOV-8130. Example: "x:y/../z" gives the parts
    // "x_y", "_" and "z", so the path is <base>/x_y/_/z.ini.
    QStringList parts = QString(root).replace(QLatin1Char('/'), QLatin1Char('\\'))
                            .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        parts << QStringLiteral("KOV-8130");
    for (QString& part : parts) {
        // Keep every part a plain file name.
        part.replace(QLatin1Char(':'), QLatin1Char('_'));
        if (part == QLatin1String("..") || part == QLatin1String("."))
            part = QStringLiteral("_");
    }

    QDir directory(BaseDirectory());
    // Every part except the last is a folder, and each takes the spelling already on disk while
    // its parent exists.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString spelled = ExistingSpelling(directory, parts[i]);
        directory.setPath(directory.filePath(spelled));
    }
    // The file name is matched the same way, so an existing "kov-8130.INI" is reused.
    const QString fileName = ExistingSpelling(directory, parts.last() + QStringLiteral(".ini"));
    return directory.filePath(fileName);
}

QString SettingsStore::ReadString(const QString& section, const QString& name, const QString& fallback) const
{
    return ReadText(filePath_, section, name).value_or(fallback);
}

// " 42 " gives 42, while "4x" or an empty value gives the fallback. The value is not checked
// against the IntegerSetting limits.
int SettingsStore::ReadInteger(const QString& section, const QString& name, int fallback) const
{
    const auto text = ReadText(filePath_, section, name);
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// "TRUE" in any case is true, "0" is false, "2" is true, and "yes" gives the fallback.
bool SettingsStore::ReadBool(const QString& section, const QString& name, bool fallback) const
{
    const auto text = ReadText(filePath_, section, name);
    if (!text)
        return fallback;
    const QString value = text->trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number != 0 : fallback;
}

// The folders are created first so that a first write under a new base folder can succeed. Because
// the resolved spelling is reused, a value stored as "comport" is overwritten rather than
// duplicated as "ComPort". The result is the QSettings status after sync.
bool SettingsStore::WriteText(const QString& section, const QString& name, const QString& text)
{
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    const OwnerKept owner(filePath_);
    QSettings settings(filePath_, QSettings::IniFormat);
    const ResolvedName resolved = Resolve(settings, section, name);
    settings.setValue(resolved.section + QLatin1Char('/') + resolved.name, text);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool SettingsStore::WriteString(const QString& section, const QString& name, const QString& value)
{
    return WriteText(section, name, value);
}

bool SettingsStore::WriteInteger(const QString& section, const QString& name, int value)
{
    return WriteText(section, name, QString::number(value));
}

bool SettingsStore::WriteBool(const QString& section, const QString& name, bool value)
{
    return WriteText(section, name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

// True for a value present under any spelling of its names, even when the value is empty.
bool SettingsStore::ValueExists(const QString& section, const QString& name) const
{
    return ReadText(filePath_, section, name).has_value();
}

// Unlike WriteText, this creates no folder, and an absent value leaves the file as it is.
void SettingsStore::DeleteValue(const QString& section, const QString& name)
{
    const OwnerKept owner(filePath_);
    QSettings settings(filePath_, QSettings::IniFormat);
    const ResolvedName resolved = Resolve(settings, section, name);
    if (!resolved.exists)
        return;
    settings.remove(resolved.section + QLatin1Char('/') + resolved.name);
    settings.sync();
}

// Answers from a table compiled into the program, not from the settings file. An unknown name, or
// a value of 255 characters or more, gives the fallback.
QString ReadVersionValue(const QString& name, const QString& fallback)
{
    struct Entry {
        const char* name;
        const char* value;
    };
    static const Entry kVersionBlock[] = {
        {"FileVersion", KOV_VERSION_TEXT},
        {"ProductVersion", KOV_VERSION_TEXT},
        {"ProductName", "KOV-8130"},
        {"FileDescription", "KOV-8130 relay test workstation"},
        {"InternalName", "kov8130"},
        {"OriginalFilename", "kov8130"},
        {"CompanyName", "KOV"},
        {"LegalCopyright", "Copyright (C) KOV"},
        {"Comments", "Relay test workstation for the KTU test-signal source"},
    };
    for (const Entry& entry : kVersionBlock) {
        if (name == QLatin1String(entry.name)) {
            const QString value = QString::fromLatin1(entry.value);
            return value.size() < 255 ? value : fallback;
        }
    }
    return fallback;
}

}  // namespace kov
