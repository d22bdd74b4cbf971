#pragma once
// Which records database to open: the embedded SQLite file or a PostgreSQL server, read from the
// "Records"/"Database" setting or from the command line's --db.
//
// Accepted texts:
//   empty                                   the embedded file records.sqlite in the user's data folder
//   a file path (records.sqlite, /x/y.db)   that SQLite file
//   postgresql://[user@]host[:port]/dbname[?key=value&...]
//   postgres://...                          the same
// The query keys are those of libpq (sslmode, service, passfile, connect_timeout, host for a Unix
// socket folder ...). A password in the address is refused: it would sit in the settings file in the
// clear. The server's password comes from the PostgreSQL password file (PGPASSFILE or ~/.pgpass) or a
// service entry (PGSERVICEFILE), which libpq reads itself, or is given for the session (below).

#include <QString>
#include <QStringList>

namespace kov {

struct RecordsDatabase {
    enum class Kind { Sqlite, PostgreSql };
    Kind kind = Kind::Sqlite;
    QString filePath;  // Sqlite
    QString host;      // PostgreSql: a name, an address or a Unix socket folder
    int port = 0;      // 0: libpq's default
    QString databaseName;
    QString userName;
    QStringList options;  // further libpq keywords, "key=value"

    // Parses the text; false with a reason in error. An empty text gives the default SQLite file.
    static bool Parse(const QString& text, RecordsDatabase& database, QString& error);
    // The default: UserDataDirectory() + "records.sqlite".
    static RecordsDatabase DefaultFile();

    // For messages: the file, or "PostgreSQL server HOST:PORT, database NAME". Never a password.
    QString Describe() const;
    bool IsServer() const { return kind == Kind::PostgreSql; }
};

// The password the user gave for a records server in this session (the Test Records window asks when
// the server wants one and no password file has it). Kept in this program's memory only, by server and
// login: never written to the settings, a file or a message. An empty password forgets it.
void SetSessionPassword(const RecordsDatabase& server, const QString& password);
QString SessionPassword(const RecordsDatabase& server);

}  // namespace kov
