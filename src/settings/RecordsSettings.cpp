#include "settings/RecordsSettings.h"

#include <QDir>
#include <QStandardPaths>

#include "settings/SettingsStore.h"

namespace kov {

RecordsSettings RecordsSettings::Read(const SettingsStore& store)
{
    RecordsSettings settings;
    settings.Database = store.ReadString(QString::fromLatin1(kSection), QString::fromLatin1(kDatabase)).trimmed();
    return settings;
}

bool RecordsSettings::Write(SettingsStore& store) const
{
    return store.WriteString(QString::fromLatin1(kSection), QString::fromLatin1(kDatabase), Database.trimmed());
}

QString UserDataDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("KOV_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/KOV/KOV-8130");
}

}  // namespace kov
