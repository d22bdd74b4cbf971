/*
 * Reads and writes test records in an SQLite file or a PostgreSQL server, each store through its
 * own named Qt SQL connection. Open checks that the database holds records (or is empty) and, when
 * writing is allowed, brings the schema up to date. Every public method opens the connection
 * itself when it is closed. Write stores one TestRecord in a single transaction across runs,
 * test_files and four per-state tables, while List, Load, OperateTimes, Relays and TestFiles read
 * records back. Texts are stored encoded and decoded on reading once storedVersion_ reaches
 * kEncodedTextsVersion, and failures leave their text in lastError_.
 */
#include "records/RecordStore.h"
#include "settings/QtText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <map>

namespace kov {

namespace {

// What the records tell the user, in the user's language.
QString Tr(const char* text)
{
    // Looked up under the context "Records"; a text with no translation comes back as given.
    return QCoreApplication::translate("Records", text);
}

// Rows per INSERT statement: far below either database's limit of bound values.
constexpr std::size_t kRowsPerStatement = 200;

// Each store gets a name of its own, so two stores never share one QSqlDatabase connection or
// remove each other's. The atomic counter keeps names distinct across threads: the first store is
// "kov-records-1", the next "kov-records-2".
QString NextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kov-records-%1").arg(++counter);
}

// Prefers the database's own message, then Qt's combined text, then the driver's text, and folds
// the result to one line. The result is empty when all three are empty, and Open supplies its own
// text for that case.
QString ErrorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return OneLine(text);
}

// The database refused the statement for what it holds (a value, a constraint), not because it is
// away, locked, full or read-only: sending the same record again will be refused again.
bool IsContentRefusal(const QSqlError& error, SqlDialect dialect)
{
    // For PostgreSQL this is the five-character SQLSTATE; for SQLite it is the result code as a
    // decimal number. An empty code counts as a database failure, so a flush stops instead of
    // setting the record aside.
    const QString code = error.nativeErrorCode();
    // By the database's own code: Qt's SQLite driver reports every failed step as a connection error.
    if (code.isEmpty())
        return false;
    // Example: a unique-key violation, SQLSTATE 23505, starts with "23" and is taken as a content
    // refusal.
    if (dialect == SqlDialect::PostgreSql) {
        // SQLSTATE classes: 22 data exception, 23 integrity constraint, 54 program limit exceeded;
        // 42601 a statement the driver cut short at a byte it cannot send.
        return code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")) ||
               code.startsWith(QLatin1String("54")) || code == QLatin1String("42601");
    }
    // A code that is not a number leaves ok false, and the whole test then gives false.
    bool ok = false;
    // An SQLite extended result code carries its primary code in the low byte. For example, 2067
    // (a unique constraint) & 0xFF gives 19.
    const int primary = code.toInt(&ok) & 0xFF;
    // SQLITE_TOOBIG, SQLITE_CONSTRAINT, SQLITE_MISMATCH, SQLITE_RANGE.
    return ok && (primary == 18 || primary == 19 || primary == 20 || primary == 25);
}

// An empty optional becomes a null QVariant typed double, so the column is bound as NULL and not
// as 0.
QVariant Nullable(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

// The inverse of Nullable: a NULL column reads as no value, anything else as a double.
std::optional<double> OptionalDouble(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

// A NULL column reads as a null QString, which Read then leaves as it is.
QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// PostgreSQL cannot hold a NUL in a text, and the Qt driver sends its values inside the statement
// text, so every text is stored with NUL as \0 and the backslash as \\ (from schema version 3).
QString Encoded(const QString& text)
{
    // Fast path: a text with neither a backslash nor a NUL is returned unchanged, which is the
    // usual case.
    if (!text.contains(QLatin1Char('\\')) && !text.contains(QChar(0)))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c.unicode() == 0)
            out += QLatin1String("\\0");
        else
            out += c;
    }
    return out;
}

// The inverse of Encoded. With no backslash there is nothing to decode.
QString Decoded(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char('\\') || next == QLatin1Char('0')) {
                out += next == QLatin1Char('0') ? QChar(0) : next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A LIKE pattern that matches the text anywhere, its own % _ and \ taken literally.
QString ContainsPattern(const QString& text)
{
    // Lowercases first, to match the LOWER() in the clause. The escape character here is the one
    // named by ESCAPE '\\' in FilterConditions. Example: "50%" gives "%50\%%".
    QString escaped;
    for (const QChar c : text.toLower()) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The WHERE conditions of a filter: fixed texts, with the values to bind in order.
struct Conditions {
    // One clause per filter field that is set, joined with AND by the callers.
    QStringList clauses;
    // The values in the order of the ? marks in clauses. The no-verdict clause binds nothing, so
    // the two lists need not have the same length.
    QVariantList values;
};

// prefix qualifies the columns, for example "r.", when runs is joined to tables that share column
// names. Texts are encoded here so they compare with stored texts. The filter's Test arrives as
// the pattern of an encoded text: "a\b" is encoded to a\\b, then escaped to a\\\\b, which LIKE
// matches against the stored a\\b.
Conditions FilterConditions(const RecordFilter& filter, const QString& prefix)
{
    Conditions c;
    if (!filter.Relay.isEmpty()) {
        c.clauses << prefix + QStringLiteral("relay_name = ?");
        c.values << Encoded(filter.Relay);
    }
    if (!filter.Test.isEmpty()) {
        c.clauses << QStringLiteral("LOWER(") + prefix + QStringLiteral("test_file) LIKE ? ESCAPE '\\'");
        c.values << ContainsPattern(Encoded(filter.Test));
    }
    // From is inclusive and To exclusive. Stored times are fixed-width UTC texts, so comparing
    // them as texts orders them in time.
    if (filter.From.isValid()) {
        c.clauses << prefix + QStringLiteral("recorded_at >= ?");
        c.values << StoredTime(filter.From);
    }
    if (filter.To.isValid()) {
        c.clauses << prefix + QStringLiteral("recorded_at < ?");
        c.values << StoredTime(filter.To);
    }
    // The no-verdict choice matches a NULL verdict, which Write stores for an empty one, and also
    // an empty text.
    if (filter.Verdict.compare(QLatin1String(RecordFilter::kNoVerdict), Qt::CaseInsensitive) == 0) {
        c.clauses << QStringLiteral("(") + prefix + QStringLiteral("verdict IS NULL OR ") + prefix +
                         QStringLiteral("verdict = '')");
    } else if (!filter.Verdict.isEmpty()) {
        // Any other verdict is matched without regard to case, by comparing uppercase with
        // uppercase.
        c.clauses << QStringLiteral("UPPER(") + prefix + QStringLiteral("verdict) = ?");
        c.values << filter.Verdict.toUpper();
    }
    return c;
}

// An empty text is stored as an empty text: Qt SQL would send a null QString as NULL. A value meant
// to be NULL is a null QVariant. Texts are stored encoded unless they already are (filter values).
void BindAll(QSqlQuery& query, const QVariantList& values, bool encode = true)
{
    // A QVariant holding a QString goes through the first branch: a null string is sent as "", and
    // the text is encoded unless encode is false. A QVariant made from a type alone, as Write uses
    // for an empty verdict, is a null variant, so it is bound as it is and becomes NULL.
    for (const QVariant& value : values) {
        if (!value.isNull() && value.typeId() == QMetaType::QString)
            query.addBindValue(value.toString().isNull() ? QString(QLatin1String(""))
                                                         : (encode ? Encoded(value.toString()) : value.toString()));
        else
            query.addBindValue(value);
    }
}

}  // namespace

QString StoredTime(const QDateTime& time)
{
    // Always UTC with milliseconds and a trailing Z, so every stored time has the same width and
    // the text order equals the time order.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime TimeFromStored(const QString& text)
{
    // Text that does not parse gives an invalid QDateTime, and toUTC keeps it invalid.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.toUTC();
}

// Only fixes the dialect and the connection name. Nothing connects until Open, which the other
// methods call on demand.
RecordStore::RecordStore(const RecordsDatabase& database)
    : where_(database),
      dialect_(database.IsServer() ? SqlDialect::PostgreSql : SqlDialect::Sqlite),
      connectionName_(NextConnectionName())
{
}

RecordStore::~RecordStore()
{
    // The QSqlDatabase handle made in Close has gone out of scope before removeDatabase, so no
    // handle to the connection is still alive when it is removed.
    Close();
    QSqlDatabase::removeDatabase(connectionName_);
}

// Returns false so callers can write return Fail(...).
bool RecordStore::Fail(const QString& text)
{
    lastError_ = text;
    return false;
}

bool RecordStore::IsOpen() const
{
    return Connection().isOpen();
}

void RecordStore::Close()
{
    // Before the first Open no connection is registered under the name, so there is nothing to
    // close.
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase database = Connection();
        database.close();
    }
}

bool RecordStore::FailQuery(const QSqlError& error)
{
    // Lets a caller such as the spool tell a record the database refuses from a database that is
    // failing. Write clears the flag at its start.
    refusedForContent_ = IsContentRefusal(error, dialect_);
    return Fail(ErrorText(error));
}

QString RecordStore::Read(const QVariant& value) const
{
    const QString text = Text(value);
    // Databases older than the encoded-texts version hold texts as written, where a backslash is
    // literal, so they are not decoded.
    return storedVersion_ >= kEncodedTextsVersion ? Decoded(text) : text;
}

namespace {

// The SQLite file as a URI that opens it read-only. In a folder this program cannot write, SQLite
// cannot make the shared-memory file a WAL database needs, so the file is read as it stands.
QString ReadOnlyUri(const QFileInfo& file)
{
    // mode=ro makes SQLite open the file read-only whatever the folder's permissions.
    QString uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
    const QFileInfo folder(file.absolutePath());
    // immutable=1 is used only when the folder cannot be written and no -shm file exists. An
    // existing -shm file suggests a writer may be working, so locking is kept.
    if (!folder.isWritable() && !QFileInfo::exists(file.absoluteFilePath() + QStringLiteral("-shm")))
        uri += QStringLiteral("&immutable=1");
    return uri;
}

}  // namespace

// An SQLite file must be a records database, or (opened to write) an empty one: another program's
// database never gets the records tables or a new journal mode.
bool RecordStore::CheckRecordsDatabase(QSqlDatabase& database)
{
    // A readable form of the file or server, used only in messages.
    const QString where = QDir::toNativeSeparators(where_.Describe());
    QSqlQuery query(database);
    if (dialect_ == SqlDialect::Sqlite) {
        // count(*) counts all tables, and the sum counts the table named kov_schema. On an empty
        // file the count is 0 and the sum is NULL, which reads as 0.
        if (!query.exec(QStringLiteral("SELECT count(*), sum(name = 'kov_schema') FROM sqlite_master WHERE type = 'table'")) ||
            !query.next())
            return Fail(Tr("%1 is not a records database (%2)").arg(where, ErrorText(query.lastError())));
        const int tables = query.value(0).toInt();
        const bool ours = query.value(1).toInt() > 0;
        // Releases the statement before StoredSchemaVersion runs more queries on the same
        // connection.
        query.finish();
        // Example: a file with three tables and no kov_schema table is refused, while a file with
        // no tables passes and later gets the records tables.
        if (tables > 0 && !ours)
            return Fail(Tr("%1 is another program's database, not a records database").arg(where));
    }
    QString error;
    storedVersion_ = StoredSchemaVersion(database, dialect_, error);
    // A negative version means the version could not be read, and error says why.
    if (storedVersion_ < 0)
        return Fail(error);
    // Opened to write, the version is not judged here. Open goes on to UpgradeSchema.
    if (!readOnly_)
        return true;
    // An empty database (a server's new database, an empty file) reads as one without records.
    if (storedVersion_ == 0)
        return true;
    // Opened to read, only versions 2 up to the current one are read. Read decides whether their
    // texts are decoded. Example: a stored version of 1 is refused below.
    if (storedVersion_ > kRecordsSchemaVersion)
        return Fail(Tr("the records database was made by a newer program (schema version %1; this program "
                       "knows version %2)")
                        .arg(storedVersion_)
                        .arg(kRecordsSchemaVersion));
    if (storedVersion_ < 2)
        return Fail(Tr("the records database %1 was made by an older program; record a run into it to bring it "
                       "up to date")
                        .arg(where));
    return true;
}

bool RecordStore::Open()
{
    // Closing first lets a second Open reuse the named connection with fresh settings. The flags
    // are reset so they describe only this attempt.
    Close();
    lastError_.clear();
    passwordWanted_ = false;
    missing_ = false;
    // Set as a default before the check; a read-only open keeps the version the check found.
    storedVersion_ = kRecordsSchemaVersion;
    const QString driver = dialect_ == SqlDialect::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return Fail(dialect_ == SqlDialect::Sqlite
                        ? Tr("the SQLite driver of Qt SQL is not installed (libqt6sql6-sqlite)")
                        : Tr("the PostgreSQL driver of Qt SQL is not installed (libqt6sql6-psql)"));
    // The connection is reused when it is already registered under this name, and opened only
    // below, after its settings are given.
    QSqlDatabase database = QSqlDatabase::contains(connectionName_) ? QSqlDatabase::database(connectionName_, false)
                                                                   : QSqlDatabase::addDatabase(driver, connectionName_);
    if (dialect_ == SqlDialect::Sqlite) {
        if (where_.filePath.isEmpty())
            return Fail(Tr("no records file named"));
        const QFileInfo file(where_.filePath);
        // Read-only opens never create a file. The cases are told apart so the caller can say what
        // is wrong.
        if (readOnly_) {
            // A folder that is not there is a database away (an unmounted share); a mistyped file
            // name is reported, never made into a new empty database.
            if (!file.exists() && !file.absoluteDir().exists())
                return Fail(Tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(file.absolutePath())));
            if (!file.exists()) {
                // missing_ tells callers that the folder exists but the file does not, as distinct
                // from other failures.
                missing_ = true;
                return Fail(Tr("no records database at %1").arg(QDir::toNativeSeparators(where_.filePath)));
            }
            // Catches a directory or other non-file given as the records file.
            if (!file.isFile())
                return Fail(Tr("%1 is not a records database").arg(QDir::toNativeSeparators(where_.filePath)));
            database.setDatabaseName(ReadOnlyUri(file));
            database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                           .arg(busyTimeoutMs_));
        } else {
            // The program's own folder for records is made on first use; a folder the user named must exist.
            if (where_.filePath == RecordsDatabase::DefaultFile().filePath)
                QDir().mkpath(file.absolutePath());
            if (!file.absoluteDir().exists())
                return Fail(Tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(file.absolutePath())));
            database.setDatabaseName(where_.filePath);
            // The busy timeout makes a writer wait for another writer's lock instead of failing at
            // once.
            database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs_));
        }
    } else {
        database.setHostName(where_.host);
        // With port 0 no port is set, and the driver uses its default.
        if (where_.port != 0)
            database.setPort(where_.port);
        database.setDatabaseName(where_.databaseName);
        database.setUserName(where_.userName);
        // A password given for this session; otherwise libpq's password file or service entry.
        database.setPassword(SessionPassword(where_));
        // Example: options ["sslmode=require"] become "sslmode=require;connect_timeout=5". A
        // timeout the user gave is kept as given.
        QStringList options = where_.options;
        bool hasTimeout = false;
        for (const QString& option : options)
            hasTimeout = hasTimeout || option.startsWith(QLatin1String("connect_timeout="));
        // An unreachable server must not hold a run's end for long.
        if (!hasTimeout)
            options << QStringLiteral("connect_timeout=5");
        database.setConnectOptions(options.join(QLatin1Char(';')));
    }
    if (!database.open()) {
        QString reason = ErrorText(database.lastError());
        database.close();
        if (reason.isEmpty())
            reason = Tr("the database cannot be opened");
        // The program never holds the password: the server's own client reads it from the user's file.
        passwordWanted_ =
            dialect_ == SqlDialect::PostgreSql && reason.contains(QLatin1String("password"), Qt::CaseInsensitive);
        if (passwordWanted_)
            reason += Tr(" (the server asks for a password: give it when the Test Records window asks for it, "
                         "or keep it in your PostgreSQL password file, ~/.pgpass or the file PGPASSFILE names, or "
                         "in a service entry; never in the program's settings)");
        return Fail(reason);
    }
    QString error;
    // A read-only session makes the server refuse any write made through this connection.
    if (readOnly_ && dialect_ == SqlDialect::PostgreSql &&
        !Execute(database, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"), error)) {
        database.close();
        return Fail(error);
    }
    // The connection is closed on refusal, so IsOpen stays false and the next call tries again.
    if (!CheckRecordsDatabase(database)) {
        database.close();
        return false;
    }
    if (readOnly_)
        return true;
    if (dialect_ == SqlDialect::Sqlite) {
        // Readers never wait for a writer, and a writer waits its turn instead of failing.
        QSqlQuery pragma(database);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.finish();
        Execute(database, QStringLiteral("PRAGMA foreign_keys=ON"), error);
        Execute(database, QStringLiteral("PRAGMA synchronous=NORMAL"), error);
    }
    // Creates the tables in an empty database or upgrades an older one, then marks the texts as
    // current so Read decodes them.
    if (!UpgradeSchema(database, dialect_, kRecordsSchemaVersion, error)) {
        database.close();
        return Fail(error);
    }
    storedVersion_ = kRecordsSchemaVersion;
    return true;
}

// The key is encoded so it compares with the stored text. A failing query also gives nullopt, just
// like a key that is not found.
std::optional<qint64> RecordStore::FindRecordKey(const QString& key)
{
    QSqlQuery query(Connection());
    query.prepare(QStringLiteral("SELECT id FROM runs WHERE record_key = ?"));
    query.addBindValue(Encoded(key));
    if (query.exec() && query.next())
        return query.value(0).toLongLong();
    return std::nullopt;
}

// Inserts the rows in chunks, one multi-row INSERT per chunk. Each row list must hold one value
// per column. An empty rows vector writes nothing and gives true. The first failing chunk stops
// the loop, and the rows already inserted stay in the caller's transaction for it to roll back.
bool RecordStore::WriteRows(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows)
{
    QString placeholders = QStringLiteral("(?");
    for (qsizetype i = 1; i < columns.size(); ++i)
        placeholders += QStringLiteral(", ?");
    placeholders += QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                         QStringLiteral(") VALUES ");
    // Example: 450 rows become statements of 200, 200 and 50 rows.
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
        const std::size_t count = std::min(kRowsPerStatement, rows.size() - first);
        QStringList groups;
        for (std::size_t k = 0; k < count; ++k)
            groups << placeholders;
        QSqlQuery query(Connection());
        query.prepare(head + groups.join(QStringLiteral(", ")));
        for (std::size_t k = 0; k < count; ++k)
            BindAll(query, rows[first + k]);
        if (!query.exec())
            return FailQuery(query.lastError());
    }
    return true;
}

// The order is: begin a transaction, check the record key, insert the shared test content, insert
// the run, insert its child rows, commit. A record key already stored gives success with the
// existing id, so writing the same record twice stores it once.
bool RecordStore::Write(const TestRecord& record, qint64* id)
{
    refusedForContent_ = false;
    if (readOnly_)
        return Fail(Tr("the records database is open to read only"));
    if (!IsOpen() && !Open())
        return false;
    QSqlDatabase database = Connection();
    QString error;
    if (!BeginWrite(database, dialect_, error))
        return Fail(error);

    // Every failure after BeginWrite goes through here. It rolls back, then looks for the key
    // again; when it is found, the failure is dropped and the stored id is given.
    auto abandon = [&](const QString& reason) {
        Rollback(database);
        // Another program may have stored the same record (a spool emptied twice) meanwhile.
        if (const auto existing = FindRecordKey(record.RecordKey)) {
            if (id)
                *id = *existing;
            lastError_.clear();
            return true;
        }
        return Fail(reason);
    };

    // Checked inside the transaction; the rollback only ends the transaction, which has written
    // nothing yet.
    if (const auto existing = FindRecordKey(record.RecordKey)) {
        Rollback(database);
        if (id)
            *id = *existing;
        return true;
    }

    QSqlQuery content(database);
    // Runs that share one test file's content store it once, keyed by its hash.
    content.prepare(QStringLiteral(
        "INSERT INTO test_files (content_hash, content) VALUES (?, ?) ON CONFLICT (content_hash) DO NOTHING"));
    BindAll(content, {record.ContentHash, record.TestContent});
    if (!content.exec()) {
        // FailQuery fills lastError_ and refusedForContent_; abandon then reports the same text
        // unless the key turns up.
        FailQuery(content.lastError());
        return abandon(lastError_);
    }

    QSqlQuery run(database);
    run.prepare(QStringLiteral(
        "INSERT INTO runs (record_key, test_file, content_hash, relay_name, description, recorded_at, series_key,"
        " run_number, status, status_text, result_lines, station, verdict)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
    // The time is stored as StoredTime text and the status as its text. An empty verdict is bound
    // as NULL, which the no-verdict filter matches.
    BindAll(run, {record.RecordKey, record.TestFile, record.ContentHash, record.RelayName, record.Description,
                  StoredTime(record.RecordedAt), record.SeriesKey, record.RunNumber, RunStatusText(record.Status),
                  record.StatusText, record.ResultLines, record.Station,
                  record.Verdict.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(record.Verdict)});
    // next() is needed to reach the id that RETURNING gives back.
    if (!run.exec() || !run.next()) {
        FailQuery(run.lastError());
        return abandon(lastError_);
    }
    const qint64 runId = run.value(0).toLongLong();
    // Releases the run statement before the child inserts run on the same connection.
    run.finish();

    std::vector<QVariantList> states, channels, inputs, verdicts;
    for (const RecordedState& state : record.States) {
        const RTA_Result& result = state.Result;
        states.push_back({runId, state.Number, state.Name, result.Time, state.TimeUnit, result.FinalFrequency,
                          int(result.PreviousState), int(result.NextState)});
        // Only channels and inputs that hold a result get a row. Their labels are indexed from 0,
        // so channel i has label i - 1.
        for (int i = 1; i <= kChannelCount; ++i)
            if (const ResultChannel* channel = result.Channel(i))
                channels.push_back({runId, state.Number, i, state.ChannelLabels[std::size_t(i - 1)], channel->Kind,
                                    channel->Value, QString::fromLatin1(channel->Unit.data(), qsizetype(channel->Unit.size()))});
        for (int i = 1; i <= kInputCount; ++i)
            if (const ResultInput* input = result.Input(i))
                inputs.push_back({runId, state.Number, i, state.InputLabels[std::size_t(i - 1)], input->Time,
                                  QString::fromLatin1(input->TimeText.data(), qsizetype(input->TimeText.size())),
                                  QString::fromLatin1(input->Unit.data(), qsizetype(input->Unit.size())),
                                  input->FinalOpen ? 1 : 0});
        // A verdict's missing numbers become NULL through Nullable.
        for (const auto& [input, verdict] : state.Verdicts)
            verdicts.push_back({runId, state.Number, input, Nullable(verdict.ExpectedTime),
                                Nullable(verdict.ToleranceAbsolute), Nullable(verdict.TolerancePercent),
                                verdict.Verdict, Nullable(verdict.Deviation)});
    }
    // The && stops at the first table that fails, leaving lastError_ set by WriteRows.
    const bool rowsWritten =
        WriteRows(QStringLiteral("state_results"),
                  {QStringLiteral("run_id"), QStringLiteral("state_number"), QStringLiteral("state_name"),
                   QStringLiteral("time"), QStringLiteral("time_unit"), QStringLiteral("final_frequency"),
                   QStringLiteral("previous_state"), QStringLiteral("next_state")},
                  states) &&
        WriteRows(QStringLiteral("channel_results"),
                  {QStringLiteral("run_id"), QStringLiteral("state_number"), QStringLiteral("channel"),
                   QStringLiteral("label"), QStringLiteral("kind"), QStringLiteral("value"), QStringLiteral("unit")},
                  channels) &&
        WriteRows(QStringLiteral("input_results"),
                  {QStringLiteral("run_id"), QStringLiteral("state_number"), QStringLiteral("input"),
                   QStringLiteral("label"), QStringLiteral("time"), QStringLiteral("time_text"), QStringLiteral("unit"),
                   QStringLiteral("final_open")},
                  inputs) &&
        WriteRows(QStringLiteral("input_verdicts"),
                  {QStringLiteral("run_id"), QStringLiteral("state_number"), QStringLiteral("input"),
                   QStringLiteral("expected_time"), QStringLiteral("tolerance_absolute"),
                   QStringLiteral("tolerance_percent"), QStringLiteral("verdict"), QStringLiteral("deviation")},
                  verdicts);
    if (!rowsWritten)
        return abandon(lastError_);
    // A failed commit also goes through abandon, which reports the commit's own error.
    if (!Commit(database, error))
        return abandon(error);
    if (id)
        *id = runId;
    return true;
}

// ok is false until the query has succeeded, so an empty list with ok true means no record matches
// the filter.
std::vector<RecordSummary> RecordStore::List(const RecordFilter& filter, bool* ok)
{
    std::vector<RecordSummary> summaries;
    if (ok)
        *ok = false;
    if (!IsOpen() && !Open())
        return summaries;
    // Version 0 is an empty database opened to read, which has no tables to query, so it reads as
    // one without records.
    if (storedVersion_ == 0) {
        if (ok)
            *ok = true;
        return summaries;
    }
    const Conditions conditions = FilterConditions(filter, QString());
    QString statement = QStringLiteral(
        "SELECT id, test_file, content_hash, relay_name, recorded_at, series_key, run_number, status, status_text,"
        " verdict, station FROM runs");
    if (!conditions.clauses.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions.clauses.join(QStringLiteral(" AND "));
    // Newest first; id breaks ties between records with the same time.
    statement += QStringLiteral(" ORDER BY recorded_at DESC, id DESC");
    // A Limit of 0 or less means no limit. Its ? comes last in the statement, so it is bound after
    // the filter values.
    if (filter.Limit > 0)
        statement += QStringLiteral(" LIMIT ?");
    QSqlQuery query(Connection());
    query.setForwardOnly(true);
    query.prepare(statement);
    // The filter values are already encoded by FilterConditions, so they are bound as they are.
    BindAll(query, conditions.values, false);
    if (filter.Limit > 0)
        query.addBindValue(filter.Limit);
    if (!query.exec()) {
        Fail(ErrorText(query.lastError()));
        return summaries;
    }
    while (query.next()) {
        RecordSummary summary;
        summary.Id = query.value(0).toLongLong();
        summary.TestFile = Read(query.value(1));
        summary.ContentHash = Read(query.value(2));
        summary.RelayName = Read(query.value(3));
        summary.RecordedAt = TimeFromStored(Read(query.value(4)));
        summary.SeriesKey = Read(query.value(5));
        summary.RunNumber = query.value(6).toInt();
        // A status text this program does not know reads as Failed.
        summary.Status = RunStatusFromText(Read(query.value(7))).value_or(RunStatus::Failed);
        summary.StatusText = Read(query.value(8));
        summary.Verdict = Read(query.value(9));
        summary.Station = Read(query.value(10));
        summaries.push_back(std::move(summary));
    }
    if (ok)
        *ok = true;
    return summaries;
}

// Reads the run row, then its states, then attaches the channels, inputs and verdicts to those
// states. Any failing query gives nullopt with lastError_ set.
std::optional<TestRecord> RecordStore::Load(qint64 id)
{
    if (!IsOpen() && !Open())
        return std::nullopt;
    if (storedVersion_ == 0) {
        Fail(Tr("there is no record %1").arg(id));
        return std::nullopt;
    }
    QSqlDatabase database = Connection();
    QSqlQuery run(database);
    run.prepare(QStringLiteral(
        "SELECT r.record_key, r.test_file, r.content_hash, t.content, r.relay_name, r.description, r.recorded_at,"
        " r.series_key, r.run_number, r.status, r.status_text, r.result_lines, r.station, r.verdict"
        " FROM runs r LEFT JOIN test_files t ON t.content_hash = r.content_hash WHERE r.id = ?"));
    run.addBindValue(id);
    if (!run.exec()) {
        Fail(ErrorText(run.lastError()));
        return std::nullopt;
    }
    if (!run.next()) {
        Fail(Tr("there is no record %1").arg(id));
        return std::nullopt;
    }
    TestRecord record;
    record.Id = id;
    record.RecordKey = Read(run.value(0));
    record.TestFile = Read(run.value(1));
    record.ContentHash = Read(run.value(2));
    record.TestContent = Read(run.value(3));
    record.RelayName = Read(run.value(4));
    record.Description = Read(run.value(5));
    record.RecordedAt = TimeFromStored(Read(run.value(6)));
    record.SeriesKey = Read(run.value(7));
    record.RunNumber = run.value(8).toInt();
    record.Status = RunStatusFromText(Read(run.value(9))).value_or(RunStatus::Failed);
    record.StatusText = Read(run.value(10));
    record.ResultLines = Read(run.value(11));
    record.Station = Read(run.value(12));
    record.Verdict = Read(run.value(13));

    std::map<int, RecordedState> states;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT state_number, state_name, time, time_unit, final_frequency, previous_state, next_state"
        " FROM state_results WHERE run_id = ? ORDER BY state_number"));
    query.addBindValue(id);
    if (!query.exec()) {
        Fail(ErrorText(query.lastError()));
        return std::nullopt;
    }
    while (query.next()) {
        // States are keyed by number; a second row with the same number overwrites the first.
        RecordedState& state = states[query.value(0).toInt()];
        state.Number = query.value(0).toInt();
        state.Name = Read(query.value(1));
        state.Result.Time = query.value(2).toDouble();
        state.TimeUnit = Read(query.value(3));
        state.Result.FinalFrequency = query.value(4).toDouble();
        state.Result.PreviousState = static_cast<std::uint8_t>(query.value(5).toInt());
        state.Result.NextState = static_cast<std::uint8_t>(query.value(6).toInt());
    }
    query.prepare(QStringLiteral(
        "SELECT state_number, channel, label, kind, value, unit FROM channel_results WHERE run_id = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        Fail(ErrorText(query.lastError()));
        return std::nullopt;
    }
    while (query.next()) {
        auto found = states.find(query.value(0).toInt());
        const int i = query.value(1).toInt();
        // Rows for a state not read above are skipped, and so are channel numbers outside
        // 1..kChannelCount, because they would index outside ChannelLabels.
        if (found == states.end() || i < 1 || i > kChannelCount)
            continue;
        ResultChannel channel;
        channel.Kind = query.value(3).toInt();
        channel.Value = query.value(4).toDouble();
        channel.Unit = FromQt(Read(query.value(5)));
        found->second.Result.SetChannel(i, channel);
        found->second.ChannelLabels[std::size_t(i - 1)] = Read(query.value(2));
    }
    query.prepare(QStringLiteral(
        "SELECT state_number, input, label, time, time_text, unit, final_open FROM input_results WHERE run_id = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        Fail(ErrorText(query.lastError()));
        return std::nullopt;
    }
    while (query.next()) {
        auto found = states.find(query.value(0).toInt());
        const int i = query.value(1).toInt();
        // The same range check applies to inputs, for InputLabels.
        if (found == states.end() || i < 1 || i > kInputCount)
            continue;
        ResultInput input;
        input.Time = query.value(3).toDouble();
        input.TimeText = FromQt(Read(query.value(4)));
        input.Unit = FromQt(Read(query.value(5)));
        input.FinalOpen = query.value(6).toInt() != 0;
        found->second.Result.SetInput(i, input);
        found->second.InputLabels[std::size_t(i - 1)] = Read(query.value(2));
    }
    query.prepare(QStringLiteral(
        "SELECT state_number, input, expected_time, tolerance_absolute, tolerance_percent, verdict, deviation"
        " FROM input_verdicts WHERE run_id = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        Fail(ErrorText(query.lastError()));
        return std::nullopt;
    }
    while (query.next()) {
        auto found = states.find(query.value(0).toInt());
        if (found == states.end())
            continue;
        RecordedVerdict verdict;
        verdict.ExpectedTime = OptionalDouble(query.value(2));
        verdict.ToleranceAbsolute = OptionalDouble(query.value(3));
        verdict.TolerancePercent = OptionalDouble(query.value(4));
        verdict.Verdict = Read(query.value(5));
        verdict.Deviation = OptionalDouble(query.value(6));
        // Verdicts are kept per input number, with no range check.
        found->second.Verdicts[query.value(1).toInt()] = verdict;
    }
    // The map iterates in ascending order, so States come out in state-number order.
    for (auto& [number, state] : states)
        record.States.push_back(std::move(state));
    return record;
}

std::vector<OperatePoint> RecordStore::OperateTimes(const QString& testFile, int stateNumber, int input,
                                                    const RecordFilter& filter, bool* ok)
{
    // An empty hash binds as "-" in the other overload, so runs are matched by test file only.
    return OperateTimes(testFile, QString(), stateNumber, input, filter, ok);
}

std::vector<OperatePoint> RecordStore::OperateTimes(const QString& testFile, const QString& contentHash,
                                                    int stateNumber, int input, const RecordFilter& filter, bool* ok)
{
    // One point for each run that has a result for this state and input, matched by test file name
    // or by content hash and filtered further by filter. Points come oldest first. The verdict
    // fields are NULL when that input had no verdict, because of the LEFT JOIN.
    std::vector<OperatePoint> points;
    if (ok)
        *ok = false;
    if (!IsOpen() && !Open())
        return points;
    if (storedVersion_ == 0) {
        if (ok)
            *ok = true;
        return points;
    }
    // "r." is needed because runs and input_verdicts both have a verdict column.
    Conditions conditions = FilterConditions(filter, QStringLiteral("r."));
    QString statement = QStringLiteral(
        "SELECT r.id, r.recorded_at, r.run_number, r.status, i.time, i.time_text, i.unit, v.expected_time,"
        " v.tolerance_absolute, v.tolerance_percent, v.verdict, v.deviation"
        " FROM runs r JOIN input_results i ON i.run_id = r.id"
        " LEFT JOIN input_verdicts v ON v.run_id = i.run_id AND v.state_number = i.state_number AND v.input = i.input"
        " WHERE (r.test_file = ? OR r.content_hash = ?) AND i.state_number = ? AND i.input = ?");
    for (const QString& clause : conditions.clauses)
        statement += QStringLiteral(" AND ") + clause;
    statement += QStringLiteral(" ORDER BY r.recorded_at, r.id");
    QSqlQuery query(Connection());
    query.setForwardOnly(true);
    query.prepare(statement);
    query.addBindValue(Encoded(testFile));
    // A hash is hexadecimal: an empty one matches no run.
    query.addBindValue(contentHash.isEmpty() ? QStringLiteral("-") : Encoded(contentHash));
    query.addBindValue(stateNumber);
    query.addBindValue(input);
    // The filter's clauses follow the four fixed conditions, so their values are bound after the
    // four fixed ones.
    BindAll(query, conditions.values, false);
    if (!query.exec()) {
        Fail(ErrorText(query.lastError()));
        return points;
    }
    while (query.next()) {
        OperatePoint point;
        point.RecordId = query.value(0).toLongLong();
        point.RecordedAt = TimeFromStored(Read(query.value(1)));
        point.RunNumber = query.value(2).toInt();
        point.Status = RunStatusFromText(Read(query.value(3))).value_or(RunStatus::Failed);
        point.Time = query.value(4).toDouble();
        point.TimeText = Read(query.value(5));
        point.Unit = Read(query.value(6));
        point.Verdict.ExpectedTime = OptionalDouble(query.value(7));
        point.Verdict.ToleranceAbsolute = OptionalDouble(query.value(8));
        point.Verdict.TolerancePercent = OptionalDouble(query.value(9));
        point.Verdict.Verdict = Read(query.value(10));
        point.Verdict.Deviation = OptionalDouble(query.value(11));
        points.push_back(std::move(point));
    }
    if (ok)
        *ok = true;
    return points;
}

// Runs a fixed statement with no bound values, so it must be given trusted SQL text only. It does
// not open the connection itself, so callers open it first. A failing query gives an empty list.
QStringList RecordStore::DistinctColumn(const QString& statement)
{
    QStringList values;
    if (storedVersion_ == 0)
        return values;
    QSqlQuery query(Connection());
    query.setForwardOnly(true);
    if (query.exec(statement))
        while (query.next())
            values << Read(query.value(0));
    return values;
}

QStringList RecordStore::Relays()
{
    if (!IsOpen() && !Open())
        return {};
    // Sorted by the stored, encoded texts; the names are decoded on reading.
    return DistinctColumn(QStringLiteral("SELECT DISTINCT relay_name FROM runs ORDER BY relay_name"));
}

QStringList RecordStore::TestFiles()
{
    if (!IsOpen() && !Open())
        return {};
    return DistinctColumn(QStringLiteral("SELECT DISTINCT test_file FROM runs ORDER BY test_file"));
}

}  // namespace kov
