#pragma once
// Where test records are kept. "Records"/"Database" empty: the embedded file "records.sqlite" in the
// user's data folder. Otherwise a PostgreSQL server shared by a test department, written as a
// connection address ("postgresql://user@host:5432/kov?sslmode=require"). The address never holds
// the password: the server's password comes from the user's PostgreSQL password file (PGPASSFILE
// or ~/.pgpass) or from a service entry.

#include <QString>

#include "settings/Folders.h"

namespace kov {

class SettingsStore;

struct RecordsSettings {
    // settings::records::Database
    QString Database;

    static RecordsSettings Read(const SettingsStore& store);
    bool Write(SettingsStore& store) const;
};

// The folder where the program keeps what it writes for this user (records, the records spool) is
// UserDataDirectory() of settings/Folders.h.

}  // namespace kov
