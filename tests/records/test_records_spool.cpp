// A database that is missing, locked, full or unreachable never loses a run: the record waits in
// the spool, the user is told, and it is written in order once the database is back.

#include "RecordsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <thread>
#include <QSqlQuery>

#include "records/RecordSchema.h"
#include "records/RunRecorder.h"

namespace kov::test {
namespace {

class SpoolTest : public RecordsTest {
protected:
    QString SpoolFolder() const { return folder_.filePath(QStringLiteral("spool")); }

    // Runs 1..count of one series through a recorder; the outcome of each.
    std::vector<RecordOutcome> RecordSeries(RunRecorder& recorder, int first, int last, const QString& series)
    {
        RTA_Test test = SampleTest();
        std::vector<RecordOutcome> outcomes;
        for (int run = first; run <= last; ++run) {
            const auto lines = RunLines(0x0BB8 + unsigned(run));
            EXPECT_EQ(test.ParseResults(lines), 0);
            outcomes.push_back(recorder.RecordRun(test, lines, series, run, RunStatus::Completed));
        }
        return outcomes;
    }

    std::vector<int> StoredRunNumbers()
    {
        auto store = OpenStore();
        std::vector<int> runs;
        const auto summaries = store->List({});
        for (auto it = summaries.rbegin(); it != summaries.rend(); ++it)
            runs.push_back(it->RunNumber);
        return runs;
    }
};

TEST_P(SpoolTest, AnUnreachableDatabaseKeepsTheRecordAndWritesItWhenBack)
{
    RecordsDatabase unreachable = database_;
    if (IsServer())
        unreachable.databaseName = QStringLiteral("no_such_database");
    else
        unreachable.filePath = folder_.filePath(QStringLiteral("unmounted/records.sqlite"));
    RunRecorder away(unreachable, SpoolFolder());
    const auto outcomes = RecordSeries(away, 1, 2, QStringLiteral("s"));
    for (const RecordOutcome& outcome : outcomes) {
        EXPECT_EQ(outcome.kind, RecordOutcome::Kind::Kept);
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("could not be written"))) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("will be written"))) << outcome.message.toStdString();
    }
    EXPECT_EQ(away.Spool().PendingCount(), 2);

    // The database is back: the next run writes the kept ones first, in the order they were made.
    RunRecorder back(database_, SpoolFolder());
    const auto third = RecordSeries(back, 3, 3, QStringLiteral("s"));
    EXPECT_EQ(third[0].kind, RecordOutcome::Kind::Written);
    EXPECT_EQ(third[0].earlierWritten, 2);
    EXPECT_FALSE(third[0].message.isEmpty());
    EXPECT_EQ(back.Spool().PendingCount(), 0);
    EXPECT_EQ(StoredRunNumbers(), (std::vector<int>{1, 2, 3}));
}

TEST_P(SpoolTest, ALockedOrFullDatabaseKeepsTheRecord)
{
    if (IsServer())
        GTEST_SKIP() << "locking and filling are SQLite's cases; the server's is the stopped server";
    auto blocker = OpenStore();
    QSqlDatabase connection = blocker->Connection();
    QString error;
    // Another program holds the write lock for longer than this one waits.
    ASSERT_TRUE(BeginWrite(connection, SqlDialect::Sqlite, error)) << error.toStdString();
    {
        RunRecorder recorder(database_, SpoolFolder());
        recorder.Store()->SetBusyTimeout(200);
        EXPECT_EQ(RecordSeries(recorder, 1, 1, QStringLiteral("s"))[0].kind, RecordOutcome::Kind::Kept);
    }
    Rollback(connection);

    // Full: the file may not grow beyond what it has, and a long run does not fit in it.
    {
        RunRecorder recorder(database_, SpoolFolder());
        QString flushError;
        ASSERT_EQ(recorder.FlushSpool(flushError), 1) << flushError.toStdString();
        ASSERT_TRUE(recorder.Store()->Open());
        QSqlDatabase own = recorder.Store()->Connection();
        QSqlQuery pages(own);
        ASSERT_TRUE(pages.exec(QStringLiteral("PRAGMA page_count")) && pages.next());
        const int count = pages.value(0).toInt();
        pages.finish();
        ASSERT_TRUE(Execute(own, QStringLiteral("PRAGMA max_page_count = %1").arg(count), error));
        TestRecord record = MakeRunRecord(SampleTest(), RunLines(), QStringLiteral("s"), 2, RunStatus::Completed);
        record.ResultLines = QString(200000, QLatin1Char('C'));
        const auto outcome = recorder.Record(record);
        EXPECT_EQ(outcome.kind, RecordOutcome::Kind::Kept);
        EXPECT_EQ(recorder.Spool().PendingCount(), 1);
    }
    RunRecorder recorder(database_, SpoolFolder());
    QString flushError;
    EXPECT_EQ(recorder.FlushSpool(flushError), 1) << flushError.toStdString();
    EXPECT_EQ(StoredRunNumbers(), (std::vector<int>{1, 2}));
}

TEST_P(SpoolTest, AServerStoppedInTheMiddleOfASeriesLosesNoRun)
{
    if (!IsServer())
        GTEST_SKIP() << "the server's case";
    PgServer& server = SharedPgServer();
    RunRecorder recorder(database_, SpoolFolder());
    EXPECT_EQ(RecordSeries(recorder, 1, 1, QStringLiteral("s"))[0].kind, RecordOutcome::Kind::Written);
    ASSERT_TRUE(server.Stop());
    const auto during = RecordSeries(recorder, 2, 3, QStringLiteral("s"));
    ASSERT_TRUE(server.Start()) << server.Problem().toStdString();
    for (const RecordOutcome& outcome : during)
        EXPECT_EQ(outcome.kind, RecordOutcome::Kind::Kept) << outcome.message.toStdString();
    const auto after = RecordSeries(recorder, 4, 4, QStringLiteral("s"));
    EXPECT_EQ(after[0].kind, RecordOutcome::Kind::Written) << after[0].message.toStdString();
    EXPECT_EQ(after[0].earlierWritten, 2);
    EXPECT_EQ(StoredRunNumbers(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_P(SpoolTest, AnUnreadableSpoolFileIsSetAsideNotDeleted)
{
    QDir().mkpath(SpoolFolder());
    QFile bad(SpoolFolder() + QStringLiteral("/20260101-000000000-x.record.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{ not a record");
    bad.close();
    RunRecorder recorder(database_, SpoolFolder());
    const auto outcome = RecordSeries(recorder, 1, 1, QStringLiteral("s"))[0];
    EXPECT_EQ(outcome.kind, RecordOutcome::Kind::Written);
    EXPECT_TRUE(QFile::exists(bad.fileName() + QStringLiteral(".bad")));
}

// A record the database refuses for what it holds (here a rule of the database; before texts were
// encoded, a NUL in a test's text) is set aside with a message, and the records after it are written.
TEST_P(SpoolTest, ARecordTheDatabaseRefusesIsSetAsideAndTheOthersAreWritten)
{
    {
        auto store = OpenStore();
        QSqlDatabase connection = store->Connection();
        QString error;
        ASSERT_TRUE(Execute(connection,
                            IsServer() ? QStringLiteral("ALTER TABLE runs ADD CONSTRAINT no_refused CHECK (relay_name <> 'REFUSED')")
                                       : QStringLiteral("CREATE TRIGGER no_refused BEFORE INSERT ON runs WHEN "
                                                        "NEW.relay_name = 'REFUSED' BEGIN SELECT RAISE(ABORT, "
                                                        "'refused'); END"),
                            error))
            << error.toStdString();
    }
    RTA_Test test = SampleTest();
    RunRecorder recorder(database_, SpoolFolder());
    RecordSpool& spool = recorder.Spool();
    QString error;
    for (int run = 1; run <= 3; ++run) {
        TestRecord record = MakeRunRecord(test, RunLines(), QStringLiteral("s"), run, RunStatus::Completed);
        record.RecordedAt = record.RecordedAt.addMSecs(run);
        record.Description = QStringLiteral("NUL") + QChar(0) + QStringLiteral("in the text");
        if (run == 2)
            record.RelayName = QStringLiteral("REFUSED");
        ASSERT_TRUE(spool.Add(record, error)) << error.toStdString();
    }
    // The run after them: the kept ones first, the refused one set aside, this one written too.
    TestRecord fourth = MakeRunRecord(test, RunLines(), QStringLiteral("s"), 4, RunStatus::Completed);
    fourth.RecordedAt = fourth.RecordedAt.addSecs(1);
    const RecordOutcome outcome = recorder.Record(fourth);
    EXPECT_EQ(outcome.kind, RecordOutcome::Kind::Written) << outcome.message.toStdString();
    EXPECT_EQ(outcome.earlierWritten, 2);
    ASSERT_EQ(outcome.rejected.size(), 1);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("refused the test record of run 2"))) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("set aside in"))) << outcome.message.toStdString();
    EXPECT_FALSE(outcome.message.contains(QLatin1Char('\n')));
    EXPECT_EQ(spool.PendingCount(), 0);
    EXPECT_EQ(QDir(spool.RejectedFolder()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(StoredRunNumbers(), (std::vector<int>{1, 3, 4}));

    // A run the database refuses itself is kept all the same and said to be refused, not "away".
    TestRecord refused = MakeRunRecord(test, RunLines(), QStringLiteral("s"), 5, RunStatus::Completed);
    refused.RelayName = QStringLiteral("REFUSED");
    const RecordOutcome fifth = recorder.Record(refused);
    EXPECT_EQ(fifth.kind, RecordOutcome::Kind::Kept);
    EXPECT_TRUE(fifth.message.contains(QStringLiteral("refused the test record of this run"))) << fifth.message.toStdString();
    EXPECT_FALSE(fifth.message.contains(QStringLiteral("available again"))) << fifth.message.toStdString();
    const RecordOutcome sixth = RecordSeries(recorder, 6, 6, QStringLiteral("s"))[0];
    EXPECT_EQ(sixth.kind, RecordOutcome::Kind::Written) << sixth.message.toStdString();
    EXPECT_EQ(QDir(spool.RejectedFolder()).entryList(QDir::Files).size(), 2);
}

// Two programs emptying one spool at once each say how many they wrote, and the two add up.
TEST_P(SpoolTest, TwoFlushesSideBySideCountEachRecordOnce)
{
    OpenStore();
    constexpr int kKept = 40;
    {
        RecordSpool spool(SpoolFolder());
        const RTA_Test test = SampleTest();
        QString error;
        for (int run = 1; run <= kKept; ++run) {
            TestRecord record = MakeRunRecord(test, RunLines(), QStringLiteral("s"), run, RunStatus::Completed);
            record.RecordedAt = record.RecordedAt.addMSecs(run);
            ASSERT_TRUE(spool.Add(record, error)) << error.toStdString();
        }
    }
    int written[2] = {0, 0};
    QString errors[2];
    std::vector<std::thread> flushes;
    for (int i = 0; i < 2; ++i)
        flushes.emplace_back([&, i] {
            RunRecorder recorder(database_, SpoolFolder());
            written[i] = recorder.FlushSpool(errors[i]);
        });
    for (std::thread& flush : flushes)
        flush.join();
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();
    EXPECT_EQ(written[0] + written[1], kKept);
    EXPECT_EQ(StoredRunNumbers().size(), std::size_t(kKept));
    EXPECT_EQ(RecordSpool(SpoolFolder()).PendingCount(), 0);
}

// The runs of one test file form one history however its path was typed: relative, through a
// link, or recorded before paths were made canonical (found by the test's text).
TEST_P(SpoolTest, OneTestFileKeepsOneHistoryHoweverItsPathWasTyped)
{
    const QString file = folder_.filePath(QStringLiteral("ocf.rta"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KOV_SOURCE_DIR "/data/samples/overcurrent.rta"), file));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("links")));
    ASSERT_TRUE(QFile::link(file, folder_.filePath(QStringLiteral("links/ocf.rta"))));
    const QString canonical = QFileInfo(file).canonicalFilePath();
    RTA_Test test = SampleTest();
    const auto lines = RunLines();
    ASSERT_EQ(test.ParseResults(lines), 0);

    // An old record: the path as it was typed on the command line.
    TestRecord old = MakeRunRecord(test, lines, QStringLiteral("old"), 1, RunStatus::Completed);
    old.TestFile = QStringLiteral("ocf.rta");
    old.RecordedAt = old.RecordedAt.addSecs(-60);
    ASSERT_TRUE(OpenStore()->Write(old));

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    RunRecorder recorder(database_, SpoolFolder());
    const std::string typed[] = {"ocf.rta", "./links/../ocf.rta", "links/ocf.rta", file.toStdString()};
    for (const std::string& path : typed) {
        test.SetFileName(path);
        EXPECT_EQ(recorder.RecordRun(test, lines, QStringLiteral("s"), 1, RunStatus::Completed).kind,
                  RecordOutcome::Kind::Written);
    }
    QDir::setCurrent(previous);

    auto store = OpenStore();
    RecordFilter newer;
    newer.From = old.RecordedAt.addSecs(1);
    const auto runs = store->List(newer);
    ASSERT_EQ(runs.size(), std::size(typed));
    for (const RecordSummary& run : runs)
        EXPECT_EQ(run.TestFile, canonical);
    EXPECT_EQ(store->TestFiles(), (QStringList{canonical, QStringLiteral("ocf.rta")}));
    EXPECT_EQ(store->OperateTimes(canonical, runs[0].ContentHash, 2, 1, {}).size(), std::size(typed) + 1);
}

INSTANTIATE_TEST_SUITE_P(Databases, SpoolTest, ::testing::Values(Backend{"sqlite"}, Backend{"postgresql"}),
                         BackendName);

}  // namespace
}  // namespace kov::test
