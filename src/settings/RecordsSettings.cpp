#include "settings/RecordsSettings.h"

#include <QDir>
#include <QStandardPaths>

#include "settings/SettingsStore.h"

namespace kov {

RecordsSettings RecordsSettings::Read(const SettingsStore& store)
{
    RecordsSettings values;
    values.Database = store.Read(settings::records::Database).trimmed();
    return values;
}

bool RecordsSettings::Write(SettingsStore& store) const
{
    return store.Write(settings::records::Database, Database.trimmed());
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
