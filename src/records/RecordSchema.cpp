/*
 * Creates and upgrades the records database schema on SQLite or PostgreSQL, and provides the
 * statement and transaction helpers that the records store uses. UpgradeSchema first reads the
 * stored version. It then opens a write transaction, takes a PostgreSQL advisory lock and reads
 * the version again. Each missing step then runs in order: step 1 creates the tables, step 2 adds
 * verdict columns and tables, and step 3 re-encodes texts that are already stored. The new version
 * is written in the same transaction, so a failure rolls back the steps too, and the next open
 * starts again from the old version. Typed fills type placeholders so the same table text serves
 * both databases.
 */
#include "records/RecordSchema.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace kov {

namespace {

// What the records tell the user, in the user's language.
QString Tr(const char* text)
{
    return QCoreApplication::translate("Records", text);
}

// Any fixed number: the session lock that serialises schema changes on a shared server.
constexpr qint64 kSchemaLockKey = 81300018;

QString ErrorText(const QSqlError& error)
{
    // The driver's own message is preferred. Qt's combined text is used only when the driver gave
    // none.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return OneLine(text);
}

// The column types that differ between the two databases.
QString Typed(QString statement, SqlDialect dialect)
{
    // {REF} matches the integer width of {ID}, so columns that reference runs (id) hold the same
    // type, BIGINT for BIGSERIAL on PostgreSQL.
    const bool sqlite = dialect == SqlDialect::Sqlite;
    statement.replace(QLatin1String("{ID}"), sqlite ? QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT")
                                                    : QLatin1String("BIGSERIAL PRIMARY KEY"));
    statement.replace(QLatin1String("{REF}"), sqlite ? QLatin1String("INTEGER") : QLatin1String("BIGINT"));
    statement.replace(QLatin1String("{REAL}"), sqlite ? QLatin1String("REAL") : QLatin1String("DOUBLE PRECISION"));
    return statement;
}

// Version 1: runs with their states, channels and inputs, and the tests they ran.
const char* const kStep1[] = {
    "CREATE TABLE kov_schema (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE test_files (content_hash TEXT PRIMARY KEY, content TEXT NOT NULL)",
    "CREATE TABLE runs ("
    " id {ID},"
    " record_key TEXT NOT NULL UNIQUE,"
    " test_file TEXT NOT NULL,"
    " content_hash TEXT NOT NULL REFERENCES test_files (content_hash),"
    " relay_name TEXT NOT NULL,"
    " description TEXT NOT NULL,"
    " recorded_at TEXT NOT NULL,"
    " series_key TEXT NOT NULL,"
    " run_number INTEGER NOT NULL,"
    " status TEXT NOT NULL,"
    " status_text TEXT NOT NULL,"
    " result_lines TEXT NOT NULL,"
    " station TEXT NOT NULL)",
    "CREATE INDEX runs_by_relay ON runs (relay_name, recorded_at)",
    "CREATE TABLE state_results ("
    " run_id {REF} NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
    " state_number INTEGER NOT NULL,"
    " state_name TEXT NOT NULL,"
    " time {REAL} NOT NULL,"
    " time_unit TEXT NOT NULL,"
    " final_frequency {REAL} NOT NULL,"
    " previous_state INTEGER NOT NULL,"
    " next_state INTEGER NOT NULL,"
    " PRIMARY KEY (run_id, state_number))",
    "CREATE TABLE channel_results ("
    " run_id {REF} NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
    " state_number INTEGER NOT NULL,"
    " channel INTEGER NOT NULL,"
    " label TEXT NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value {REAL} NOT NULL,"
    " unit TEXT NOT NULL,"
    " PRIMARY KEY (run_id, state_number, channel))",
    "CREATE TABLE input_results ("
    " run_id {REF} NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
    " state_number INTEGER NOT NULL,"
    " input INTEGER NOT NULL,"
    " label TEXT NOT NULL,"
    " time {REAL} NOT NULL,"
    " time_text TEXT NOT NULL,"
    " unit TEXT NOT NULL,"
    " final_open INTEGER NOT NULL,"
    " PRIMARY KEY (run_id, state_number, input))",
};

// Version 2: the verdicts of expected operate times (empty until assessed), and the trend of one
// test found without reading every run.
const char* const kStep2[] = {
    "ALTER TABLE runs ADD COLUMN verdict TEXT",
    "CREATE TABLE input_verdicts ("
    " run_id {REF} NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
    " state_number INTEGER NOT NULL,"
    " input INTEGER NOT NULL,"
    " expected_time {REAL},"
    " tolerance_absolute {REAL},"
    " tolerance_percent {REAL},"
    " verdict TEXT,"
    " deviation {REAL},"
    " PRIMARY KEY (run_id, state_number, input))",
    "CREATE INDEX runs_by_test ON runs (test_file, recorded_at)",
};

// Version 3: the texts written before are brought to the stored form (backslash doubled, NUL as \\0).
const char* const kTextColumns[][2] = {
    {"test_files", "content"},      {"runs", "test_file"},         {"runs", "relay_name"},
    {"runs", "description"},        {"runs", "series_key"},        {"runs", "status_text"},
    {"runs", "result_lines"},       {"runs", "station"},           {"runs", "verdict"},
    {"state_results", "state_name"}, {"state_results", "time_unit"}, {"channel_results", "label"},
    {"channel_results", "unit"},    {"input_results", "label"},    {"input_results", "time_text"},
    {"input_results", "unit"},      {"input_verdicts", "verdict"},
};

bool EncodeStoredTexts(QSqlDatabase& database, SqlDialect dialect, QString& error)
{
    // The backslash by its code: a literal one depends on the server's string settings.
    const bool sqlite = dialect == SqlDialect::Sqlite;
    const QString backslash = sqlite ? QStringLiteral("char(92)") : QStringLiteral("chr(92)");
    for (const auto& [table, column] : kTextColumns) {
        const QString name = QString::fromLatin1(column);
        // Every backslash becomes two, so the three characters a\b become a\\b.
        QString value = QStringLiteral("REPLACE(%1, %2, %2 || %2)").arg(name, backslash);
        // Only rows that contain a backslash are updated. NULL values fail this test and stay
        // NULL. strpos is the PostgreSQL function and instr the SQLite one.
        QString where = QStringLiteral("strpos(%1, %2) > 0").arg(name, backslash);
        // Only SQLite can hold a NUL in a text already written.
        if (sqlite) {
            // The NUL replacement wraps the doubling, so the backslash it inserts is not doubled
            // again: a, NUL, b becomes a\0b.
            value = QStringLiteral("REPLACE(%1, char(0), %2 || '0')").arg(value, backslash);
            where = QStringLiteral("instr(%1, %2) > 0 OR instr(%1, char(0)) > 0").arg(name, backslash);
        }
        // Table and column names come from the fixed list and are placed in the text, because
        // identifiers cannot be bound as parameters.
        const QString statement =
            QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4").arg(QString::fromLatin1(table), name, value, where);
        // The first failing column stops the step. The caller then rolls back every column already
        // updated.
        if (!Execute(database, statement, error))
            return false;
    }
    return true;
}

// Runs the statements in array order and stops at the first failure, leaving its message in error.
// Rolling back is left to UpgradeSchema.
template <std::size_t N>
bool RunStep(QSqlDatabase& database, SqlDialect dialect, const char* const (&statements)[N], QString& error)
{
    for (const char* statement : statements)
        if (!Execute(database, Typed(QString::fromLatin1(statement), dialect), error))
            return false;
    return true;
}

// Looks in the catalog for the version table. to_regclass returns NULL when PostgreSQL cannot find
// the name on the search path. exists is set only when the query succeeds.
bool TableExists(QSqlDatabase& database, SqlDialect dialect, bool& exists, QString& error)
{
    QSqlQuery query(database);
    const bool ok = dialect == SqlDialect::Sqlite
                        ? query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kov_schema'"))
                        : query.exec(QStringLiteral("SELECT CASE WHEN to_regclass('kov_schema') IS NULL THEN 0 ELSE 1 END"));
    if (!ok || !query.next()) {
        error = ErrorText(query.lastError());
        return false;
    }
    exists = query.value(0).toInt() != 0;
    return true;
}

}  // namespace

QString OneLine(const QString& text)
{
    return text.simplified();
}

// error is left untouched when the statement succeeds.
bool Execute(QSqlDatabase& database, const QString& statement, QString& error)
{
    QSqlQuery query(database);
    if (query.exec(statement))
        return true;
    error = ErrorText(query.lastError());
    return false;
}

bool BeginWrite(QSqlDatabase& database, SqlDialect dialect, QString& error)
{
    return Execute(database, dialect == SqlDialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"),
                   error);
}

bool Commit(QSqlDatabase& database, QString& error)
{
    // When COMMIT fails, a rollback ends the transaction so the connection is not left inside it.
    // error keeps the COMMIT message.
    if (Execute(database, QStringLiteral("COMMIT"), error))
        return true;
    Rollback(database);
    return false;
}

void Rollback(QSqlDatabase& database)
{
    // Rollback errors are dropped so that the caller's error still holds the original cause.
    QString ignored;
    Execute(database, QStringLiteral("ROLLBACK"), ignored);
}

int StoredSchemaVersion(QSqlDatabase& database, SqlDialect dialect, QString& error)
{
    bool exists = false;
    if (!TableExists(database, dialect, exists, error))
        return -1;
    if (!exists)
        return 0;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT value FROM kov_schema WHERE name = ?"));
    query.addBindValue(QStringLiteral("version"));
    if (!query.exec()) {
        error = ErrorText(query.lastError());
        return -1;
    }
    // A version table without a version row also counts as 0.
    if (!query.next())
        return 0;
    bool ok = false;
    const int version = query.value(0).toString().toInt(&ok);
    // A non-numeric or negative value gives -1, which the caller treats like a read failure.
    if (!ok || version < 0) {
        error = Tr("the stored schema version is not a number");
        return -1;
    }
    return version;
}

bool UpgradeSchema(QSqlDatabase& database, SqlDialect dialect, int targetVersion, QString& error)
{
    // This first read runs outside any transaction, so a database that is already current is
    // opened without taking the write lock.
    int version = StoredSchemaVersion(database, dialect, error);
    if (version < 0)
        return false;
    if (version == targetVersion)
        return true;
    if (!BeginWrite(database, dialect, error))
        return false;
    // SQLite needs no extra lock here, because BEGIN IMMEDIATE already serialises writers. The
    // PostgreSQL transaction lock is released by the COMMIT or ROLLBACK that ends this
    // transaction.
    if (dialect == SqlDialect::PostgreSql) {
        QSqlQuery lock(database);
        lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
        lock.addBindValue(kSchemaLockKey);
        if (!lock.exec()) {
            error = ErrorText(lock.lastError());
            Rollback(database);
            return false;
        }
    }
    // Another program may have upgraded it while this one waited for the lock.
    version = StoredSchemaVersion(database, dialect, error);
    bool ok = version >= 0;
    // A database at a higher version than this program knows is left untouched, and the rollback
    // below ends the transaction.
    if (ok && version > targetVersion) {
        error = Tr("the records database was made by a newer program (schema version %1; this program "
                               "knows version %2)")
                    .arg(version)
                    .arg(targetVersion);
        ok = false;
    }
    // Only the missing steps run. For example, version 1 with target 3 runs step 2, then step 3.
    for (int step = version + 1; ok && step <= targetVersion; ++step) {
        if (step == 1)
            ok = RunStep(database, dialect, kStep1, error);
        else if (step == 2)
            ok = RunStep(database, dialect, kStep2, error);
        else if (step == 3)
            ok = EncodeStoredTexts(database, dialect, error);
    }
    // Version 0 has no row yet, so it is inserted; a later version updates it. Both statements
    // list value before name, so one binding order serves either.
    if (ok && version < targetVersion) {
        QSqlQuery store(database);
        store.prepare(version == 0 ? QStringLiteral("INSERT INTO kov_schema (value, name) VALUES (?, ?)")
                                   : QStringLiteral("UPDATE kov_schema SET value = ? WHERE name = ?"));
        store.addBindValue(QString::number(targetVersion));
        store.addBindValue(QStringLiteral("version"));
        ok = store.exec();
        if (!ok)
            error = ErrorText(store.lastError());
    }
    // Rolling back also drops any tables and columns the failed steps created, leaving the
    // database at its old version.
    if (!ok) {
        Rollback(database);
        return false;
    }
    // If another program finished the upgrade while this one waited, no step runs, and the commit
    // only ends the transaction and releases the lock.
    return Commit(database, error);
}

}  // namespace kov
