// A database that is missing, locked, full or unreachable never loses a run: the record waits in
// the spool, the user is told, and it is written in order once the database is back.

#include "RecordsTestSupport.h"

#include <QFile>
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

INSTANTIATE_TEST_SUITE_P(Databases, SpoolTest, ::testing::Values(Backend{"sqlite"}, Backend{"postgresql"}),
                         BackendName);

}  // namespace
}  // namespace kov::test
