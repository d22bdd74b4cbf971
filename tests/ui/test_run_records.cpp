// The test records of the main window's runs against the virtual KTU: one record per run of a
// series, a stopped run kept as stopped, and a records database that is not there keeping the runs
// in the spool until it is back.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QStatusBar>
#include <QTimer>

#include "RunTestSupport.h"
#include "records/RecordSpool.h"
#include "records/RecordStore.h"
#include "settings/RecordsSettings.h"
#include "ui/app/StartUp.h"

#include <csignal>

namespace kov::test {
namespace {

constexpr double TripMilliseconds = 100.0;
constexpr double TripTolerance = 1.5;

// A bench whose records database and spool are in a folder of its own.
class RecordedBench : public RunBench {
public:
    explicit RecordedBench(const QStringList& simArguments = {QStringLiteral("--speed"), QStringLiteral("10")})
        : RunBench(simArguments), previousDataFolder(qgetenv("KOV_DATA_DIR"))
    {
        qputenv("KOV_DATA_DIR", data.path().toLocal8Bit());
        SetUserDataDirectory(data.path());
        databasePath = data.filePath(QStringLiteral("records.sqlite"));
        SetDatabaseSetting(databasePath);
    }
    ~RecordedBench() { qputenv("KOV_DATA_DIR", previousDataFolder); }

    void SetDatabaseSetting(const QString& path)
    {
        SettingsStore store;
        RecordsSettings records;
        records.Database = path;
        records.Write(store);
    }

    // Every record in the database, oldest first.
    std::vector<TestRecord> Records()
    {
        RecordsDatabase database;
        database.filePath = databasePath;
        RecordStore store(database);
        EXPECT_TRUE(store.Open()) << store.LastError().toStdString();
        std::vector<TestRecord> records;
        const std::vector<RecordSummary> list = store.List(RecordFilter());
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (std::optional<TestRecord> record = store.Load(it->Id))
                records.push_back(*record);
        return records;
    }

    int Spooled() const { return RecordSpool(data.filePath(QStringLiteral("records-spool"))).PendingCount(); }
    QString StatusLine() { return main->statusBar()->currentMessage(); }

    QTemporaryDir data;
    QByteArray previousDataFolder;
    QString databasePath;
};

double TripTimeOf(const TestRecord& record)
{
    const RecordedState* fault = record.State(2);
    if (!fault || !fault->Result.Input(1))
        return -1.0;
    return fault->Result.Input(1)->Time;
}

TEST(RunRecords, EveryRunOfASeriesLandsAsOneRecord)
{
    RecordedBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 2;
    bench.main->Options().ShowResults = false;
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(60000));
    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();

    const std::vector<TestRecord> records = bench.Records();
    ASSERT_EQ(records.size(), 2u);
    for (int run = 1; run <= 2; ++run) {
        const TestRecord& record = records[static_cast<std::size_t>(run - 1)];
        EXPECT_EQ(record.RunNumber, run);
        EXPECT_EQ(record.Status, RunStatus::Completed);
        EXPECT_EQ(record.SeriesKey, records[0].SeriesKey);
        EXPECT_TRUE(record.TestFile.endsWith(QStringLiteral("overcurrent.rta"))) << record.TestFile.toStdString();
        EXPECT_EQ(record.RelayName, QString::fromStdString(bench.main->Test()->RelayName()));
        EXPECT_NEAR(TripTimeOf(record), TripMilliseconds, TripTolerance);
        EXPECT_TRUE(record.ResultLines.contains(QStringLiteral("TC"))) << record.ResultLines.toStdString();
    }

    // The next series is a series of its own.
    bench.main->Options().RunTimes = 1;
    bench.main->Act().RunLoaded->trigger();
    ASSERT_TRUE(bench.WaitIdle(60000));
    const std::vector<TestRecord> after = bench.Records();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].RunNumber, 1);
    EXPECT_NE(after[2].SeriesKey, after[0].SeriesKey);
    EXPECT_EQ(bench.Spooled(), 0);
}

// The program asked to end (SIGTERM at a logout) during a run stops the KTU as Stop does, keeps
// the run as stopped and ends with 143.
TEST(RunRecords, AnEndSignalDuringARunStopsItAndKeepsItAsStopped)
{
    RecordedBench bench({QStringLiteral("--speed"), QStringLiteral("1")});
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 1;
    bench.main->Options().ShowResults = false;
    QEventLoop program;
    const std::unique_ptr<QObject> endSignals = StopOnEndSignals(*bench.main, [&](int code) { program.exit(code); });
    int runningSeen = 0;
    bench.recorder.onIndicator = [&](const std::string& text) {
        if (text == "Test Running" && ++runningSeen == 1)
            QTimer::singleShot(200, bench.main.get(), [] { ::raise(SIGTERM); });
    };
    bench.main->Act().DownloadRun->trigger();
    QTimer::singleShot(60000, &program, [&] { program.exit(-1); });
    EXPECT_EQ(program.exec(), 128 + SIGTERM);
    ASSERT_TRUE(bench.WaitIdle(60000));
    const std::vector<TestRecord> records = bench.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Status, RunStatus::Stopped);
    EXPECT_EQ(TripTimeOf(records[0]), -1.0);
}

TEST(RunRecords, AStoppedRunIsRecordedAsStopped)
{
    RecordedBench bench({QStringLiteral("--speed"), QStringLiteral("1")});
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 3;
    bench.main->Options().ShowResults = false;
    int runningSeen = 0;
    bench.recorder.onIndicator = [&](const std::string& text) {
        // Stop the second run once it is under way (the load state lasts 2 s).
        if (text == "Test Running" && bench.commands->RunCount() == 1 && ++runningSeen == 1)
            QTimer::singleShot(200, bench.main.get(), [&] { bench.main->Act().StopTest->trigger(); });
    };
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(60000));
    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();

    const std::vector<TestRecord> records = bench.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Status, RunStatus::Completed);
    EXPECT_EQ(records[1].Status, RunStatus::Stopped);
    EXPECT_EQ(records[1].RunNumber, 2);
    EXPECT_EQ(records[1].StatusText, Message(msg::ComErr05));
    EXPECT_EQ(TripTimeOf(records[1]), -1.0);  // the fault state was never reached
}

TEST(RunRecords, UnreachableDatabaseKeepsTheRunsUntilItIsBack)
{
    RecordedBench bench;
    // The database's folder cannot be made: a file stands where it should be.
    const QString blocked = bench.data.filePath(QStringLiteral("shared"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    bench.databasePath = blocked + QStringLiteral("/records.sqlite");
    bench.SetDatabaseSetting(bench.databasePath);

    const QByteArray shot = qgetenv("KOV_RUN_RECORDS_SCREENSHOT");
    if (!shot.isEmpty())
        bench.main->show();
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 2;
    bench.main->Options().ShowResults = false;
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(60000));

    // Both runs kept; one message for the series, after it, not one per run.
    EXPECT_EQ(bench.Spooled(), 2);
    ASSERT_EQ(bench.prompt.shown.size(), 1u) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    const QString told = bench.prompt.shown[0].text;
    EXPECT_TRUE(told.contains(QStringLiteral("will be written when the database is available again"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("2 runs"))) << told.toStdString();
    EXPECT_TRUE(bench.StatusLine().startsWith(QStringLiteral("Run 2: the test record is kept")))
        << bench.StatusLine().toStdString();
    EXPECT_TRUE(bench.main->statusBar()->isVisibleTo(bench.main.get()));
    if (!shot.isEmpty())
        bench.main->grab().save(QString::fromLocal8Bit(shot));
    // The results themselves are in the test as always.
    ASSERT_NE(bench.main->Test()->State(2)->Result(), nullptr);

    // The database is back: the next run writes the kept ones first, in order, then its own.
    ASSERT_TRUE(QFile::remove(blocked));
    ASSERT_TRUE(QDir().mkpath(blocked));
    bench.prompt.shown.clear();
    bench.main->Options().RunTimes = 1;
    bench.main->Act().RunLoaded->trigger();
    ASSERT_TRUE(bench.WaitIdle(60000));
    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(bench.Spooled(), 0);
    EXPECT_TRUE(bench.StatusLine().contains(QStringLiteral("2 test record(s) kept"))) << bench.StatusLine().toStdString();

    const std::vector<TestRecord> records = bench.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].RunNumber, 1);
    EXPECT_EQ(records[1].RunNumber, 2);
    EXPECT_EQ(records[1].SeriesKey, records[0].SeriesKey);
    EXPECT_EQ(records[2].RunNumber, 1);
    EXPECT_NE(records[2].SeriesKey, records[0].SeriesKey);
    for (const TestRecord& record : records)
        EXPECT_NEAR(TripTimeOf(record), TripMilliseconds, TripTolerance);
}

}  // namespace
}  // namespace kov::test
