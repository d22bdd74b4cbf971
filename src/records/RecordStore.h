#pragma once
// The records database: writes the record of a run, lists records by relay, test, date and
// verdict, reads one back, and gives one input's operate times across runs. Every statement binds
// its values; nothing the user or a file supplies becomes SQL text.
//
// One store is one connection (Qt SQL, drivers QSQLITE and QPSQL); it is used on one thread.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "records/RecordSchema.h"
#include "records/RecordsDatabase.h"
#include "records/TestRecord.h"

namespace kov {

struct RecordFilter {
    QString Relay;        // exact relay name; empty: any
    QString Test;         // part of the test file name, any case; empty: any
    QDateTime From;       // recorded at or after; invalid: open
    QDateTime To;         // recorded before; invalid: open
    QString Verdict;      // "PASS", "FAIL", kNoVerdict (runs not assessed); empty: any
    int Limit = 0;        // 0: every record

    static constexpr const char* kNoVerdict = "NONE";
};

struct RecordSummary {
    qint64 Id = 0;
    QString TestFile;
    QString ContentHash;
    QString RelayName;
    QDateTime RecordedAt;
    QString SeriesKey;
    int RunNumber = 0;
    RunStatus Status = RunStatus::Completed;
    QString StatusText;
    QString Verdict;
    QString Station;
};

// One input's operate time in one run (the trend of a test).
struct OperatePoint {
    qint64 RecordId = 0;
    QDateTime RecordedAt;
    int RunNumber = 0;
    RunStatus Status = RunStatus::Completed;
    double Time = -1.0;  // -1: did not operate; 0: operated when the state began
    QString TimeText;
    QString Unit;
    RecordedVerdict Verdict;  // empty when not assessed
};

class RecordStore {
public:
    explicit RecordStore(const RecordsDatabase& database);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // How long SQLite waits for another program's write to end before giving up (default 10 s).
    void SetBusyTimeout(int milliseconds) { busyTimeoutMs_ = milliseconds; }

    // A store that only reads: the file or server is opened read-only, nothing is created, upgraded
    // or switched (an SQLite file keeps its journal mode); set before Open.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool ReadOnly() const { return readOnly_; }

    // Connects and creates or upgrades the tables (read-only: checks them). False with LastError()
    // when the database is missing, unreachable, refuses the login, is not a records database or
    // was made by a newer program.
    bool Open();
    void Close();
    bool IsOpen() const;

    const RecordsDatabase& Where() const { return where_; }
    SqlDialect Dialect() const { return dialect_; }
    // The database's own words for the last failure.
    const QString& LastError() const { return lastError_; }
    // The last Open failed because the server wants a password it did not get (or a wrong one).
    bool PasswordWanted() const { return passwordWanted_; }
    // The last read-only Open found no file at the path.
    bool Missing() const { return missing_; }
    // The last Write failed because the database refused the record itself (a value or a rule of
    // the database), not because it is away: writing it again would fail again.
    bool RefusedForContent() const { return refusedForContent_; }

    // Writes the record in one transaction. A record whose key is already stored is not written
    // again (true, with its id). False with LastError(); then nothing of it is stored.
    bool Write(const TestRecord& record, qint64* id = nullptr);

    // Newest first. ok (when given) is false after a database failure.
    std::vector<RecordSummary> List(const RecordFilter& filter, bool* ok = nullptr);
    std::optional<TestRecord> Load(qint64 id);
    // The operate times of one input of one state in every run of the test file that the filter
    // lets through, oldest first.
    std::vector<OperatePoint> OperateTimes(const QString& testFile, int stateNumber, int input,
                                           const RecordFilter& filter, bool* ok = nullptr);
    // The same for the runs of the test file or of the same test text (contentHash; empty: by the
    // file alone), so runs recorded under another spelling of its path join its trend.
    std::vector<OperatePoint> OperateTimes(const QString& testFile, const QString& contentHash, int stateNumber,
                                           int input, const RecordFilter& filter, bool* ok = nullptr);
    // The relay names and test files that have records, sorted.
    QStringList Relays();
    QStringList TestFiles();

    // The connection itself, for the tools and tests that need a statement of their own.
    QSqlDatabase Connection() const { return QSqlDatabase::database(connectionName_, false); }

private:
    bool Fail(const QString& text);
    bool FailQuery(const QSqlError& error);
    bool CheckRecordsDatabase(QSqlDatabase& database);
    QString Read(const QVariant& value) const;
    QStringList DistinctColumn(const QString& statement);
    bool WriteRows(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows);
    std::optional<qint64> FindRecordKey(const QString& key);

    RecordsDatabase where_;
    SqlDialect dialect_;
    QString connectionName_;
    QString lastError_;
    int busyTimeoutMs_ = 10000;
    bool passwordWanted_ = false;
    bool readOnly_ = false;
    bool missing_ = false;
    bool refusedForContent_ = false;
    int storedVersion_ = kRecordsSchemaVersion;
};

// Timestamps as stored: ISO 8601 in UTC with milliseconds, so text order is time order.
QString StoredTime(const QDateTime& time);
QDateTime TimeFromStored(const QString& text);

}  // namespace kov
