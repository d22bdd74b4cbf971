// The "Test Records" window on a records file made here: filters, a record's results in the result
// viewer, the trend with its band, the CSV export, and a database that is not there.

#include "DialogTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "PgServer.h"
#include "model/RTA_Test.h"
#include "records/RunRecorder.h"
#include "ui/records/TRecordsFRM.h"
#include "model/Expectation.h"
#include "ui/records/TrendPlot.h"
#include "ui/result/TResultFRM.h"

namespace kov::testing {
namespace {

class RecordsWindowTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The relay description goes into CurrentUut before the sample test loads, and the records
        // file lives in the test's own folder.
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
        ASSERT_EQ(test_.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta"), 0);
        database_.filePath = PathOf(QStringLiteral("records.sqlite"));
        RunRecorder recorder(database_, PathOf(QStringLiteral("spool")));
        // All three runs share one series key and get run numbers 1 to 3.
        const QString series = NewSeriesKey();
        // Trip times 298.2, 308.6 and 328.6 ms; the last run is on another relay.
        const unsigned trips[] = {0x32C1, 0x3329, 0x33F1};
        for (int run = 1; run <= 3; ++run) {
            // The format gives "S02I1T" plus the value as eight upper-case hex digits: 15
            // characters with the terminator, well inside the 32-byte buffer.
            char trip[32];
            std::snprintf(trip, sizeof trip, "S02I1T%08X", trips[run - 1]);
            // Only the third line changes from run to run. ParseResults must accept the lines into
            // test_ before MakeRunRecord builds the record from them.
            const std::vector<std::string> lines = {"ET", "C01S02T00002710I00", trip, "C02S00T00004000I01", "TC"};
            ASSERT_EQ(test_.ParseResults(lines), 0);
            TestRecord record = MakeRunRecord(test_, lines, series, run, RunStatus::Completed);
            // The recorded times are one day apart and rise with the run number, so the grid's
            // newest-first order is run 3, 2, 1.
            record.RecordedAt = QDateTime(QDate(2026, 12, 1 + run), QTime(9, 0), Qt::UTC);
            // Run 3 alone carries FAIL, so the verdict filter below must leave exactly one row.
            if (run == 3)
                record.Verdict = QStringLiteral("FAIL");
            // Written, not Kept, confirms the records file was reachable, so the window sees all
            // three runs.
            ASSERT_EQ(recorder.Record(record).kind, RecordOutcome::Kind::Written);
        }
    }

    // Each window gets a new recorder on the same records file and spool folder as the one SetUp
    // wrote with.
    std::unique_ptr<TRecordsFRM> Window()
    {
        return std::make_unique<TRecordsFRM>(
            nullptr, std::make_unique<RunRecorder>(database_, PathOf(QStringLiteral("spool"))));
    }

    RTA_Test test_;
    RecordsDatabase database_;
};

TEST_F(RecordsWindowTest, ListsFiltersAndPlotsTheTrendWithItsBand)
{
    auto window = Window();
    // The window is owned by a unique_ptr. With delete-on-close left on, close() would delete it a
    // second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window->RecordGrid->rowCount(), 3);
    EXPECT_TRUE(window->lblStatus->text().contains(QStringLiteral("3 record(s)"))) << window->lblStatus->text().toStdString();
    // Newest first.
    EXPECT_EQ(window->RecordGrid->item(0, 4)->text(), QStringLiteral("3"));

    // RefreshList is called after each filter change so the grid is rebuilt with that filter.
    window->VerdictCmb->setCurrentIndex(window->VerdictCmb->findData(QStringLiteral("FAIL")));
    window->RefreshList();
    EXPECT_EQ(window->RecordGrid->rowCount(), 1);
    // Index 0 drops the verdict filter before the test-name filter is tried; the later count of 3
    // shows it no longer narrows.
    window->VerdictCmb->setCurrentIndex(0);
    window->TestEdit->setText(QStringLiteral("no such test"));
    window->RefreshList();
    EXPECT_EQ(window->RecordGrid->rowCount(), 0);
    window->TestEdit->setText(QStringLiteral("OVERCURRENT"));
    window->RefreshList();
    ASSERT_EQ(window->RecordGrid->rowCount(), 3);

    // The selected record's state 2, input 1 "TRIP": three runs, oldest first.
    ASSERT_TRUE(window->SelectedRecord());
    // With a record selected, the trend defaults to state 2 and input 1, and Times() holds one
    // point per run.
    EXPECT_EQ(window->StateCmb->currentData().toInt(), 2);
    EXPECT_EQ(window->InputCmb->currentData().toInt(), 1);
    const std::vector<double> expected = {298.2, 308.6, 328.6};
    ASSERT_EQ(window->Plot->Times().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(window->Plot->Times()[k], expected[k], 1e-9);
    // 300 ms ± 5 % (15 ms) beats ± 10 ms: the last run lies outside.
    window->ExpectedEdit->setText(QStringLiteral("300"));
    window->TolAbsEdit->setText(QStringLiteral("10"));
    window->PlotTrend();
    ASSERT_TRUE(window->Plot->Band());
    // 5 % of 300 ms is 15 ms, so Low = 300 − 15 = 285 and High = 300 + 15 = 315. 298.2 lies inside
    // the band, while 328.6 lies above it.
    EXPECT_DOUBLE_EQ(window->Plot->Band()->Low, 285.0);
    EXPECT_DOUBLE_EQ(window->Plot->Band()->High, 315.0);
    // The plot is sized, shown and given an event pass before its layout points are read.
    window->resize(1000, 640);
    window->show();
    QApplication::processEvents();
    const auto& points = window->Plot->Layout().Points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FALSE(points[0].OutsideBand);
    EXPECT_TRUE(points[2].OutsideBand);
    if (const QByteArray shot = qgetenv("KOV_RECORDS_SCREENSHOT"); !shot.isEmpty())
        window->grab().save(QString::fromLocal8Bit(shot));
    window->close();
}

TEST_F(RecordsWindowTest, OpensARecordsResultsAndExportsCsv)
{
    auto window = Window();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Row 2 is the oldest run because the grid lists the newest first.
    window->SelectRow(2);  // the oldest run
    window->OpenResultsClick();
    TResultFRM* viewer = window->RecordViewer();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->StateNoLbl->text(), QStringLiteral("State No.1"));
    EXPECT_TRUE(viewer->windowTitle().contains(QStringLiteral("run 1"))) << viewer->windowTitle().toStdString();
    ASSERT_TRUE(viewer->NStateSpdBtn->isEnabled());
    viewer->NextStateClick();
    EXPECT_EQ(viewer->StateNoLbl->text(), QStringLiteral("State No.2"));
    // Column 1 of the input grid shows the trip time in milliseconds with three decimals and a
    // leading space.
    EXPECT_EQ(viewer->InputStrGrid->item(0, 1)->text(), QStringLiteral(" 298.200"));
    EXPECT_EQ(viewer->InputStrGrid->item(0, 3)->text(), QStringLiteral("C"));
    viewer->PreviousStateClick();
    EXPECT_EQ(viewer->StateNoLbl->text(), QStringLiteral("State No.1"));
    if (const QByteArray shot = qgetenv("KOV_RECORDS_VIEWER_SCREENSHOT"); !shot.isEmpty())
        viewer->grab().save(QString::fromLocal8Bit(shot));

    const QString csv = PathOf(QStringLiteral("export.csv"));
    ASSERT_TRUE(window->ExportTo(csv));
    const std::string text = ReadFile(QStringLiteral("export.csv"));
    // rfind(..., 0) == 0 is a prefix test: the file must start with the header.
    EXPECT_EQ(text.rfind("record,recorded_at,test_file,", 0), 0u) << text;
    // Two states with six inputs each, three runs, and the header.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 37) << text;
    window->close();
}

// A run judged against an expected operation: its results opened from the records show the
// VERDICT column with the record's verdicts, and the trend's tolerance fields show the band drawn.
TEST_F(RecordsWindowTest, AJudgedRunShowsItsVerdictsAndTheBandItWasJudgedBy)
{
    InputExpectation expectation;
    expectation.Operation = ExpectedOperation::MustOperate;
    expectation.ExpectedSeconds = 0.3;
    // 10 % of 300 ms is 30 ms, which is wider than the 5 ms absolute tolerance, so the band is 270
    // to 330 ms.
    expectation.TolerancePercent = 10.0;
    expectation.ToleranceSeconds = 0.005;
    test_.State(2)->SetExpectation(1, expectation);
    // The trip line is the same one the first SetUp run used, 298.2 ms by the fixture's note. That
    // lies inside 270–330, hence PASS.
    const std::vector<std::string> lines = {"ET", "C01S02T00002710I00", "S02I1T000032C1", "C02S00T00004000I01", "TC"};
    ASSERT_EQ(test_.ParseResults(lines), 0);
    TestRecord record = MakeRunRecord(test_, lines, NewSeriesKey(), 1, RunStatus::Completed);
    // A time later than every SetUp run puts this record in row 0.
    record.RecordedAt = QDateTime(QDate(2026, 12, 9), QTime(9, 0), Qt::UTC);
    ASSERT_EQ(record.Verdict, QStringLiteral("PASS"));
    {
        // The recorder sits in its own scope and is gone before the window creates its own
        // recorder on the same file.
        RunRecorder recorder(database_, PathOf(QStringLiteral("spool")));
        ASSERT_EQ(recorder.Record(record).kind, RecordOutcome::Kind::Written);
    }
    auto window = Window();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(1000, 640);
    window->show();
    window->SelectRow(0);  // the judged run, the newest
    ASSERT_TRUE(window->SelectedRecord());
    // With Expected cleared, the band comes from the selected record's expectation. The tolerance
    // fields then show it in milliseconds: 0.005 s becomes 5.
    window->ExpectedEdit->clear();
    window->PlotTrend();
    ASSERT_TRUE(window->Plot->Band());
    EXPECT_DOUBLE_EQ(window->Plot->Band()->Low, 270.0);
    EXPECT_DOUBLE_EQ(window->Plot->Band()->High, 330.0);
    EXPECT_EQ(window->TolPercentEdit->text(), QStringLiteral("10"));
    EXPECT_EQ(window->TolAbsEdit->text(), QStringLiteral("5"));
    EXPECT_TRUE(window->ExpectedEdit->placeholderText().contains(QStringLiteral("300")))
        << window->ExpectedEdit->placeholderText().toStdString();

    window->OpenResultsClick();
    TResultFRM* viewer = window->RecordViewer();
    ASSERT_TRUE(viewer);
    viewer->NextStateClick();
    ASSERT_EQ(viewer->StateNoLbl->text(), QStringLiteral("State No.2"));
    ASSERT_GE(viewer->InputStrGrid->columnCount(), 5);
    // Column 4 (VERDICT) is shown only for a record that was judged, and row 0 is input 1's PASS.
    EXPECT_FALSE(viewer->InputStrGrid->isColumnHidden(4));
    EXPECT_EQ(viewer->InputStrGrid->item(0, 4)->text(), QStringLiteral("PASS"));
    window->close();
}

TEST_F(RecordsWindowTest, AStoppedNewestRunLeavesTheTrendOnTheNewestCompletedOne)
{
    {
        RunRecorder recorder(database_, PathOf(QStringLiteral("spool")));
        const std::vector<std::string> stopped = {"ET", "C01S01T00000100I00"};
        // The stopped run is recorded last, so it becomes the newest row. The window still picks
        // the newest completed run for the trend and for Open.
        ASSERT_EQ(recorder.RecordRun(test_, stopped, {}, 1, RunStatus::Stopped).kind, RecordOutcome::Kind::Written);
    }
    auto window = Window();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(window->RecordGrid->rowCount(), 4);
    EXPECT_EQ(window->RecordGrid->item(0, 5)->text(), QStringLiteral("stopped"));
    ASSERT_TRUE(window->SelectedRecord());
    EXPECT_EQ(window->SelectedRecord()->Status, RunStatus::Completed);
    EXPECT_EQ(window->StateCmb->currentData().toInt(), 2);
    EXPECT_TRUE(window->OpenBtn->isEnabled());
    window->close();
}

TEST_F(RecordsWindowTest, ADatabaseThatIsNotThereIsToldAndNothingBreaks)
{
    RecordsDatabase away;
    // The folder in this path is never created, so the records file cannot be opened.
    away.filePath = PathOf(QStringLiteral("unmounted/records.sqlite"));
    auto recorder = std::make_unique<RunRecorder>(away, PathOf(QStringLiteral("spool")));
    // A run kept while the database was away.
    ASSERT_EQ(recorder->RecordRun(test_, {"ET", "C01S00T00000100I00", "TC"}, {}, 1, RunStatus::Stopped).kind,
              RecordOutcome::Kind::Kept);
    TRecordsFRM window(nullptr, std::move(recorder));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window.RecordGrid->rowCount(), 0);
    EXPECT_TRUE(window.lblStatus->text().contains(QStringLiteral("is not available"))) << window.lblStatus->text().toStdString();
    EXPECT_TRUE(window.lblStatus->text().contains(QStringLiteral("1 record(s) kept"))) << window.lblStatus->text().toStdString();
    EXPECT_FALSE(window.WriteKeptBtn->isHidden());
    EXPECT_FALSE(window.ExportBtn->isEnabled());
    // With nothing listed, OpenResultsClick opens no viewer.
    window.OpenResultsClick();
    EXPECT_FALSE(window.RecordViewer());
}

// A records server that wants a password: the window asks for it (once, and again on Refresh), a
// refused one is forgotten, and the one it takes serves the runs recorded in this session, held in
// memory only.
TEST_F(RecordsWindowTest, AServerWantingAPasswordIsAskedAndKeptForTheSessionOnly)
{
    test::PgServer server;
    // The test needs a local PostgreSQL server started by PgServer and is skipped if none runs.
    if (!server.Running())
        GTEST_SKIP() << "PostgreSQL could not be started for this test: " << server.Problem().toStdString();
    const QString secret = QStringLiteral("Kov-w1ndow-8130");
    RecordsDatabase database;
    QString error;
    ASSERT_TRUE(RecordsDatabase::Parse(server.NewPasswordDatabaseAddress(QStringLiteral("clerk"), secret), database, error))
        << error.toStdString();
    const QByteArray previousPasswordFile = qgetenv("PGPASSFILE");
    // PGPASSFILE, which libpq reads, is pointed at a path nothing creates, so no stored password
    // can stand in for the prompt. The old value is restored at the end.
    qputenv("PGPASSFILE", PathOf(QStringLiteral("no-pgpass")).toLocal8Bit());

    // The prompt records every label it is asked with and answers with the scripted password.
    struct PasswordPrompt : ScriptedPrompt {
        QStringList asked;
        QString answer;
        QString Password(QWidget*, const QString&, const QString& label) override
        {
            asked << label;
            return answer;
        }
    } prompt;
    SetPrompt(&prompt);
    {
        prompt.answer = QStringLiteral("not-it");
        TRecordsFRM window(nullptr, std::make_unique<RunRecorder>(database, PathOf(QStringLiteral("spool"))));
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // The window asks once while it is being constructed. The label names the user, so the
        // person knows which login is meant.
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("clerk"))) << prompt.asked[0].toStdString();
        EXPECT_TRUE(window.lblStatus->text().contains(QStringLiteral("is not available"))) << window.lblStatus->text().toStdString();
        // A refused password is not kept as the session password.
        EXPECT_TRUE(SessionPassword(database).isEmpty());
        // A filter change does not ask again; Refresh does.
        window.RefreshList();
        EXPECT_EQ(prompt.asked.size(), 1);
        prompt.answer = secret;
        window.findChild<QPushButton*>(QStringLiteral("RefreshBtn"))->click();
        EXPECT_EQ(prompt.asked.size(), 2);
        // The right password connects to the new, empty server database, hence "0 record(s)". The
        // status line must never show the password.
        EXPECT_TRUE(window.lblStatus->text().contains(QStringLiteral("0 record(s)"))) << window.lblStatus->text().toStdString();
        EXPECT_FALSE(window.lblStatus->text().contains(secret));
    }
    {
        // The runs of this session reach the server with it.
        RunRecorder recorder(database, PathOf(QStringLiteral("spool")));
        // A recorder created later in the same session reaches the server with the kept password.
        EXPECT_EQ(recorder.RecordRun(test_, {"ET", "C01S00T00000100I00", "TC"}, {}, 1, RunStatus::Completed).kind,
                  RecordOutcome::Kind::Written);
    }
    // Once the session password is cleared, the same record is kept in the spool, and the message
    // says a password is needed.
    SetSessionPassword(database, QString());
    {
        RunRecorder recorder(database, PathOf(QStringLiteral("spool")));
        const RecordOutcome kept = recorder.RecordRun(test_, {"ET", "C01S00T00000100I00", "TC"}, {}, 1, RunStatus::Completed);
        EXPECT_EQ(kept.kind, RecordOutcome::Kind::Kept);
        EXPECT_TRUE(kept.message.contains(QStringLiteral("asks for a password"))) << kept.message.toStdString();
    }
    // Nothing this test's program wrote holds the password.
    QDirIterator files(PathOf(QStringLiteral(".")), QDir::Files, QDirIterator::Subdirectories);
    // Every file under the test folder, the spool included, is read in full to check that the
    // password's bytes appear nowhere.
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
    }
    // The fixture's own prompt goes back in place before PGPASSFILE is restored.
    SetPrompt(&prompt_);
    if (previousPasswordFile.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", previousPasswordFile);
}

// The window only reads: a records file not made yet stays unmade. Its Export replaces an earlier
// export, asks before replacing any other file, and never writes over the database it reads.
TEST_F(RecordsWindowTest, ExportAsksBeforeReplacingAFileItDidNotWriteAndNeverTheDatabase)
{
    {
        RecordsDatabase notYet;
        notYet.filePath = PathOf(QStringLiteral("not-yet.sqlite"));
        TRecordsFRM window(nullptr, std::make_unique<RunRecorder>(notYet, PathOf(QStringLiteral("spool"))));
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_TRUE(window.lblStatus->text().contains(QStringLiteral("No test records yet"))) << window.lblStatus->text().toStdString();
        // Opening the window on a missing records file must not create it.
        EXPECT_FALSE(QFile::exists(notYet.filePath));
        if (const QByteArray shot = qgetenv("KOV_RECORDS_EMPTY_SCREENSHOT"); !shot.isEmpty()) {
            window.resize(980, 640);
            window.show();
            window.grab().save(QString::fromLocal8Bit(shot));
        }
    }
    // The save prompt returns whatever path exportTo sets just before each click.
    struct ExportPrompt : ScriptedPrompt {
        QString path;
        QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
        {
            return path;
        }
    } prompt;
    SetPrompt(&prompt);
    // The database's bytes are kept so the refused export can be checked to have left it
    // untouched.
    const std::string database = ReadFile(QStringLiteral("records.sqlite"));
    // notes.csv starts with text of its own, so the window has not written it.
    QFile notes(PathOf(QStringLiteral("notes.csv")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("the engineer's own list\n");
    notes.close();

    auto window = Window();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    ASSERT_TRUE(window->ExportBtn->isEnabled());
    // exportTo sets the answer path and clicks Export as a user would.
    auto exportTo = [&](const QString& name) {
        prompt.path = PathOf(name);
        QTest::mouseClick(window->ExportBtn, Qt::LeftButton);
    };

    exportTo(QStringLiteral("records.sqlite"));
    EXPECT_TRUE(prompt.Last().contains(QStringLiteral("it is the records database"))) << prompt.Last().toStdString();
    EXPECT_EQ(ReadFile(QStringLiteral("records.sqlite")), database);

    prompt.Clear();
    // Answering No to the single Yes/No question must leave the file's content as it was.
    prompt.answers = {Prompt::Answer::No};
    exportTo(QStringLiteral("notes.csv"));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].buttons, Prompt::Buttons::YesNo);
    EXPECT_TRUE(prompt.shown[0].text.contains(QStringLiteral("is not a CSV export of test records"))) << prompt.Last().toStdString();
    EXPECT_EQ(ReadFile(QStringLiteral("notes.csv")), "the engineer's own list\n");

    prompt.Clear();
    // Answering Yes replaces the file with an export that starts with the CSV header.
    prompt.answers = {Prompt::Answer::Yes};
    exportTo(QStringLiteral("notes.csv"));
    EXPECT_EQ(ReadFile(QStringLiteral("notes.csv")).rfind("record,recorded_at,", 0), 0u);

    // Its own earlier export is replaced without a question.
    prompt.Clear();
    exportTo(QStringLiteral("notes.csv"));
    EXPECT_TRUE(prompt.shown.empty()) << prompt.Last().toStdString();
    EXPECT_TRUE(window->lblStatus->text().contains(QStringLiteral("line(s) written"))) << window->lblStatus->text().toStdString();
    window->close();
}

}  // namespace
}  // namespace kov::testing
