// Speed of the test records on both databases:
//   - writing the record of a 255-state run (12 channels and 6 inputs in every state);
//   - listing the records of one relay out of 100,000 (20 relays, 5,000 records each).
// The PostgreSQL cases run on a throw-away server (as the records tests start it) and are skipped
// when it cannot be started.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include "PgServer.h"
#include "records/RecordStore.h"

using namespace kov;

namespace {

// Fill spreads the runs over the relays by k % kRelays, so each relay gets 100,000 / 20 = 5,000
// runs.
constexpr int kListedRecords = 100000;
constexpr int kRelays = 20;

// One application serves the whole process and is created on the first call; argc and argv are
// static because the application refers to them for its whole life.
QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "bench_records";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// A record shaped like a finished run: kMaxStates states, each with every channel and input result
// and their labels, the last state's next number set to 0, and a content hash taken from the
// stored test text.
TestRecord FullRun()
{
    TestRecord record;
    record.TestFile = QStringLiteral("/tests/full255.rta");
    record.TestContent = QString(60000, QLatin1Char('x'));
    record.ContentHash = ContentHash(record.TestContent);
    record.RelayName = QStringLiteral("KOV-R10");
    record.RecordedAt = QDateTime::currentDateTimeUtc();
    record.SeriesKey = NewSeriesKey();
    record.ResultLines = QString(255 * 40, QLatin1Char('C'));
    for (int n = 1; n <= kMaxStates; ++n) {
        RecordedState state;
        state.Number = n;
        state.Name = QStringLiteral("State %1").arg(n);
        state.TimeUnit = QStringLiteral("MSEC");
        state.Result.Time = 100.0 + n;
        state.Result.FinalFrequency = 60.007;
        state.Result.PreviousState = static_cast<std::uint8_t>(n - 1);
        state.Result.NextState = static_cast<std::uint8_t>(n == kMaxStates ? 0 : n + 1);
        for (int i = 1; i <= kChannelCount; ++i) {
            state.Result.SetChannel(i, ResultChannel{1, 1.5 * i, "A"});
            state.ChannelLabels[std::size_t(i - 1)] = QStringLiteral("CH%1").arg(i);
        }
        for (int i = 1; i <= kInputCount; ++i) {
            state.Result.SetInput(i, ResultInput{20.0 + i, " 21.000", "MSEC", false});
            state.InputLabels[std::size_t(i - 1)] = QStringLiteral("IN%1").arg(i);
        }
        record.States.push_back(std::move(state));
    }
    return record;
}

// The database of a case: a SQLite file in a temporary folder, or a fresh database on the server.
struct Database {
    // Owns the temporary folder of the SQLite file, so the file lives as long as this Database; it
    // stays empty in the server case.
    std::unique_ptr<QTemporaryDir> folder;
    RecordsDatabase where;
    // True only when Parse accepted the address; a case that finds it false skips, with problem as
    // its message.
    bool ok = false;
    std::string problem;
};

Database MakeDatabase(bool server)
{
    Application();
    Database database;
    QString address;
    if (server) {
        test::PgServer& pg = test::SharedPgServer();
        if (!pg.Running()) {
            database.problem = "PostgreSQL could not be started: " + pg.Problem().toStdString();
            return database;
        }
        address = pg.NewDatabaseAddress();
    } else {
        database.folder = std::make_unique<QTemporaryDir>();
        address = database.folder->filePath(QStringLiteral("records.sqlite"));
    }
    QString error;
    database.ok = RecordsDatabase::Parse(address, database.where, error);
    // problem takes Parse's error text even when Parse succeeds; only ok decides whether the case
    // runs.
    database.problem = error.toStdString();
    return database;
}

void WriteRecord(benchmark::State& state, bool server)
{
    Database database = MakeDatabase(server);
    if (!database.ok) {
        state.SkipWithError(database.problem.c_str());
        return;
    }
    RecordStore store(database.where);
    if (!store.Open()) {
        state.SkipWithError(store.LastError().toStdString().c_str());
        return;
    }
    TestRecord record = FullRun();
    for (auto _ : state) {
        // Each write gets a new key, so every iteration stores a separate record instead of
        // writing the same key again.
        record.RecordKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!store.Write(record)) {
            state.SkipWithError(store.LastError().toStdString().c_str());
            return;
        }
    }
    // A fixed count that is not read back from the store: 1 + 255 × (1 + 12 + 6) = 4,846,
    // following FullRun's states, channels and inputs.
    state.counters["rows"] = 1 + 255 * (1 + 12 + 6);
}

// 100,000 bare runs, 20 relays in turn, written in large statements.
bool Fill(RecordStore& store, std::string& problem)
{
    QSqlDatabase connection = store.Connection();
    QString error;
    // Every run row points at the single test_files row with hash 'h', which is inserted first;
    // all the run inserts then share one write transaction, rolled back on any failure.
    if (!Execute(connection, QStringLiteral("INSERT INTO test_files (content_hash, content) VALUES ('h', 't')"), error) ||
        !BeginWrite(connection, store.Dialect(), error)) {
        problem = error.toStdString();
        return false;
    }
    // Runs are 300 s apart, starting 400 days back, so 100,000 runs span about 347 days and all
    // lie in the past.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    constexpr int kRowsPerStatement = 500;
    for (int first = 0; first < kListedRecords; first += kRowsPerStatement) {
        QString statement = QStringLiteral(
            "INSERT INTO runs (record_key, test_file, content_hash, relay_name, description, recorded_at, series_key,"
            " run_number, status, status_text, result_lines, station) VALUES ");
        // There are 500 row groups of four placeholders each, so every statement binds 2,000
        // values in the order key, file, relay, time.
        for (int k = 0; k < kRowsPerStatement; ++k)
            statement += (k ? QStringLiteral(",") : QString()) + QStringLiteral("(?, ?, 'h', ?, '', ?, 's', 1, 'completed', '', '', 'pc')");
        QSqlQuery query(connection);
        query.prepare(statement);
        for (int k = first; k < first + kRowsPerStatement; ++k) {
            query.addBindValue(QStringLiteral("key-%1").arg(k));
            query.addBindValue(QStringLiteral("/tests/test%1.rta").arg(k % 37));
            query.addBindValue(QStringLiteral("RELAY %1").arg(k % kRelays));
            query.addBindValue(StoredTime(start.addSecs(k * 300)));
        }
        if (!query.exec()) {
            problem = query.lastError().text().toStdString();
            Rollback(connection);
            return false;
        }
    }
    if (!Commit(connection, error)) {
        problem = error.toStdString();
        return false;
    }
    // After the bulk load, PostgreSQL gathers fresh statistics on runs for its planner; the result
    // of this step is not checked.
    if (store.Dialect() == SqlDialect::PostgreSql)
        Execute(connection, QStringLiteral("ANALYZE runs"), error);
    return true;
}

void ListByRelay(benchmark::State& state, bool server)
{
    // Creating and filling the database happen outside the timed loop but inside this function, so
    // they are repeated each time the function runs, at least once per argument.
    Database database = MakeDatabase(server);
    if (!database.ok) {
        state.SkipWithError(database.problem.c_str());
        return;
    }
    RecordStore store(database.where);
    std::string problem;
    if (!store.Open() || !Fill(store, problem)) {
        state.SkipWithError((store.LastError().toStdString() + problem).c_str());
        return;
    }
    RecordFilter filter;
    // RELAY 7 holds the runs with k % 20 == 7, 5,000 in all.
    filter.Relay = QStringLiteral("RELAY 7");
    filter.Limit = static_cast<int>(state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        bool ok = false;
        found = store.List(filter, &ok).size();
        if (!ok) {
            state.SkipWithError(store.LastError().toStdString().c_str());
            return;
        }
    }
    state.counters["listed"] = double(found);
}

}  // namespace

// The captured flag picks the database: false for a SQLite file, true for the shared PostgreSQL
// server.
BENCHMARK_CAPTURE(WriteRecord, sqlite, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteRecord, postgresql, true)->Unit(benchmark::kMillisecond);
// Every record of the relay (5,000), and the newest 500 as the window shows them first.
BENCHMARK_CAPTURE(ListByRelay, sqlite, false)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListByRelay, postgresql, true)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    Application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stops the shared server once every case has run, including cases that skipped.
    test::SharedPgServer().Stop();
    return 0;
}
