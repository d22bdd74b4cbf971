/*
 * Moves the records database address between the settings store and RecordsSettings, trimming
 * surrounding white space both when reading and when writing.
 */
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

}  // namespace kov
