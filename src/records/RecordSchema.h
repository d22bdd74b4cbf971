#pragma once
// The tables of the records database and the steps that bring an older database up to date. The
// stored version (table kov_schema, name "version") says which steps a database has had; opening an
// older database runs the missing steps in place, in one transaction, under a lock so that two
// programs opening it at once upgrade it once.

#include <QSqlDatabase>
#include <QString>

namespace kov {

enum class SqlDialect { Sqlite, PostgreSql };

inline constexpr int kRecordsSchemaVersion = 3;
// From this version on every text is stored encoded (RecordStore): NUL as \\0, the backslash doubled.
inline constexpr int kEncodedTextsVersion = 3;

// The version stored in the database: 0 when it has no records tables yet, -1 when it cannot be read.
int StoredSchemaVersion(QSqlDatabase& database, SqlDialect dialect, QString& error);

// Brings the database to targetVersion (kRecordsSchemaVersion, or less to build an older database in
// tests). False with a reason when a step fails (nothing of the failed upgrade is kept) or when the
// database is newer than targetVersion.
bool UpgradeSchema(QSqlDatabase& database, SqlDialect dialect, int targetVersion, QString& error);

// Transactions as the records store needs them: SQLite takes its write lock at the start, so two
// writers queue on the busy timeout instead of failing when one upgrades its read lock.
bool BeginWrite(QSqlDatabase& database, SqlDialect dialect, QString& error);
bool Commit(QSqlDatabase& database, QString& error);
void Rollback(QSqlDatabase& database);

// A database's message on one line: its line breaks and tabs become single spaces.
QString OneLine(const QString& text);

// Runs one statement without parameters; false with the database's message.
bool Execute(QSqlDatabase& database, const QString& statement, QString& error);

}  // namespace kov
