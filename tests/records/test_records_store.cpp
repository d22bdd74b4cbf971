// The records store on both databases: what a run's record holds when read back, the filters, the
// statements keeping outside text as data, the schema upgrade of an older database, and two
// programs recording at once.

#include "RecordsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "records/RecordSchema.h"

namespace kov::test {
namespace {

// Before the run under test, two earlier runs are parsed so that state 1 carries a result. The
// record built from only the third run's lines must still list state 2 alone, which the
// single-state check below confirms.
TEST_P(RecordsTest, ARunsRecordReadsBackWithOnlyTheStatesItVisited)
{
    auto store = OpenStore();
    RTA_Test test = SampleTest();
    // A result of an earlier run on a state this run does not visit must not enter the record.
    ASSERT_EQ(test.ParseResults({"ET", "C01S00T00000100I00", "TC"}), 0);
    ASSERT_EQ(test.ParseResults({"ET", "C02S00T00000100I00", "TC"}), 0);
    // This guards the premise: if state 1 had no result, the later check that the record holds one
    // state would pass for the wrong reason.
    ASSERT_TRUE(test.State(1)->Result());
    const std::vector<std::string> lines = {"ET", "S02I1T00000BB8", "C02S00T00000BC2I01", "TC"};
    ASSERT_EQ(test.ParseResults(lines), 0);

    // The engineer expects the trip at 300 ms ±5 % ±10 ms; it came at 298.9 ms.
    InputExpectation trip;
    trip.Operation = ExpectedOperation::MustOperate;
    trip.ExpectedSeconds = 0.3;
    trip.TolerancePercent = 5.0;
    trip.ToleranceSeconds = 0.01;
    // The expectation is set after parsing and before MakeRunRecord, so the record built next can
    // carry the verdict for input 1 of state 2.
    test.State(2)->SetExpectation(1, trip);

    TestRecord record = MakeRunRecord(test, lines, QStringLiteral("series-1"), 2, RunStatus::Completed);
    ASSERT_EQ(record.States.size(), 1u);
    EXPECT_EQ(record.States[0].Number, 2);
    EXPECT_EQ(record.Verdict, QStringLiteral("PASS"));
    ASSERT_EQ(record.States[0].Verdicts.count(1), 1u);
    const RecordedVerdict& verdict = record.States[0].Verdicts.at(1);
    EXPECT_EQ(verdict.Verdict, QStringLiteral("PASS"));
    // Expected 0.3 s is 300 ms, and the absolute tolerance of 0.01 s is 10 ms. The deviation is
    // 298.9 − 300 = −1.1 ms, which lies inside both 10 ms and 5 % of 300 ms (15 ms), hence PASS.
    EXPECT_NEAR(verdict.ExpectedTime.value_or(0), 300.0, 1e-9);  // in the input's unit, MSEC
    EXPECT_NEAR(verdict.ToleranceAbsolute.value_or(0), 10.0, 1e-9);
    EXPECT_NEAR(verdict.Deviation.value_or(0), -1.1, 1e-9);

    qint64 id = 0;
    // Write hands the row id back through its pointer. Load must then return a record equal in
    // every field, so the expected copy differs from the written one only by that id.
    ASSERT_TRUE(store->Write(record, &id)) << store->LastError().toStdString();
    const auto loaded = store->Load(id);
    ASSERT_TRUE(loaded) << store->LastError().toStdString();
    TestRecord expected = record;
    expected.Id = id;
    EXPECT_EQ(*loaded, expected);
    // The stored hash must be that of the layout text the test holds now, so a record points at
    // the exact test content it ran.
    EXPECT_EQ(loaded->ContentHash, ContentHash(QString::fromStdString(test.CurrentLayoutText())));
    EXPECT_EQ(loaded->RelayName, QStringLiteral("KOV-F51 FEEDER OC"));

    // The stored test and the stored states rebuild the results the run gave.
    RTA_Test rebuilt;
    // LoadFromText returns 0 on success, as ParseResults does throughout. The stored state's input
    // 1 must then compare equal to what the live test parsed.
    ASSERT_EQ(rebuilt.LoadFromText(loaded->TestContent.toStdString()), 0);
    EXPECT_EQ(*loaded->State(2)->Result.Input(1), *test.State(2)->Result()->Input(1));
}

// The same record written twice must give back the same id and leave a single row, so a repeated
// write does not append a duplicate.
TEST_P(RecordsTest, WritingTheSameRecordTwiceStoresItOnce)
{
    auto store = OpenStore();
    const RTA_Test test = SampleTest();
    const TestRecord record = MakeRunRecord(test, RunLines(), {}, 1, RunStatus::Completed);
    qint64 first = 0, second = 0;
    ASSERT_TRUE(store->Write(record, &first));
    ASSERT_TRUE(store->Write(record, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(store->List({}).size(), 1u);
}

// Each row is told apart by its day offset from base. The expected lists hold those offsets newest
// first, so one comparison checks both which rows match and their order.
TEST_P(RecordsTest, FiltersSelectByRelayTestDateAndVerdictAndKeepOutsideTextAsData)
{
    auto store = OpenStore();
    const RTA_Test test = SampleTest();
    const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    struct Row {
        QString relay, file, verdict;
        int days;
        RunStatus status;
    };
    // Names that would change a statement if pasted into it, and LIKE's own wildcards.
    const std::vector<Row> rows = {
        {QStringLiteral("R1"), QStringLiteral("/t/feeder.rta"), QStringLiteral("PASS"), 0, RunStatus::Completed},
        {QStringLiteral("R1"), QStringLiteral("/t/feeder.rta"), QStringLiteral("FAIL"), 1, RunStatus::Completed},
        {QStringLiteral("R2'; DROP TABLE runs; --"), QStringLiteral("/t/100%_x.rta"), QString(), 2, RunStatus::Stopped},
        {QStringLiteral("R2"), QStringLiteral("/t/100ab_x.rta"), QString(), 3, RunStatus::Failed},
    };
    for (const Row& row : rows) {
        // All four rows share the test content, run lines and status text. Only the fields set
        // below differ between them.
        TestRecord record = MakeRunRecord(test, RunLines(), {}, 1, row.status, QStringLiteral("why"));
        record.RelayName = row.relay;
        record.TestFile = row.file;
        record.Verdict = row.verdict;
        record.RecordedAt = base.addDays(row.days);
        ASSERT_TRUE(store->Write(record)) << store->LastError().toStdString();
    }
    struct Case {
        const char* name;
        RecordFilter filter;
        std::vector<int> days;  // newest first
    };
    RecordFilter byRelay;
    byRelay.Relay = QStringLiteral("R1");
    RecordFilter injected;
    injected.Relay = rows[2].relay;
    RecordFilter wildcard;
    // As a LIKE pattern, "100%_" would also match "/t/100ab_x.rta" on day 3. Expecting only day 2
    // shows that % and _ are compared as plain characters.
    wildcard.Test = QStringLiteral("100%_");
    RecordFilter anyCase;
    // Upper-case "FEEDER" must still find "/t/feeder.rta", so this filter ignores case and matches
    // part of the path.
    anyCase.Test = QStringLiteral("FEEDER");
    RecordFilter dates;
    // Days 1 to 3 give {2, 1}, not {3, 2, 1}. The row at From is included and the row exactly at
    // To is left out.
    dates.From = base.addDays(1);
    dates.To = base.addDays(3);
    RecordFilter failed;
    // Lower-case "fail" finds the row stored as "FAIL", so the verdict filter ignores case too.
    failed.Verdict = QStringLiteral("fail");
    RecordFilter none;
    // kNoVerdict selects the rows whose verdict is empty: the stopped and failed runs on days 2
    // and 3.
    none.Verdict = QString::fromLatin1(RecordFilter::kNoVerdict);
    RecordFilter limited;
    // A limit of 2 keeps the two newest of the four rows, days 3 and 2, in the same newest-first
    // order.
    limited.Limit = 2;
    const std::vector<Case> cases = {
        {"relay", byRelay, {1, 0}},   {"injected relay", injected, {2}}, {"literal wildcards", wildcard, {2}},
        {"test any case", anyCase, {1, 0}}, {"dates", dates, {2, 1}},  {"verdict", failed, {1}},
        {"no verdict", none, {3, 2}}, {"limit", limited, {3, 2}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const auto found = store->List(c.filter, &ok);
        ASSERT_TRUE(ok) << c.name << ": " << store->LastError().toStdString();
        std::vector<int> days;
        for (const RecordSummary& summary : found)
            days.push_back(static_cast<int>(base.daysTo(summary.RecordedAt)));
        EXPECT_EQ(days, c.days) << c.name;
    }
    EXPECT_EQ(store->List({}).size(), 4u);
    // Three distinct relay names, because the two R1 rows count once and the injection text is a
    // name of its own.
    EXPECT_EQ(store->Relays().size(), 3);
}

TEST_P(RecordsTest, OperateTimesFollowOneInputAcrossRuns)
{
    auto store = OpenStore();
    RTA_Test test = SampleTest();
    const QString series = NewSeriesKey();
    for (int run = 1; run <= 3; ++run) {
        // Each run shifts the raw time by 100 ticks, so the three points of the trend differ and
        // their order can be checked.
        const auto lines = RunLines(0x0BB8 + 100u * unsigned(run));
        ASSERT_EQ(test.ParseResults(lines), 0);
        ASSERT_TRUE(store->Write(MakeRunRecord(test, lines, series, run, RunStatus::Completed)));
    }
    // A run of another test does not join the trend.
    TestRecord other = MakeRunRecord(test, RunLines(), {}, 1, RunStatus::Completed);
    other.TestFile = QStringLiteral("other.rta");
    ASSERT_TRUE(store->Write(other));

    // The points are asked for by the test's file name and state 2. They come back one per run of
    // that file, in run order.
    const auto points = store->OperateTimes(QString::fromStdString(test.FileName()), 2, 1, {});
    ASSERT_EQ(points.size(), 3u);
    // Run 1 expects 3000 + 100 − 11 = 3089 ticks, 308.9 ms. Run 3 expects 3289 ticks, 328.9 ms.
    for (int run = 1; run <= 3; ++run) {
        EXPECT_EQ(points[std::size_t(run - 1)].RunNumber, run);
        // (3000 + 100 run - 11) ticks of 100 us in milliseconds.
        EXPECT_NEAR(points[std::size_t(run - 1)].Time, (3000 + 100 * run - 11) / 10.0, 1e-9);
    }
}

// A separate named connection builds the tables only up to version 1 and stores one run without a
// verdict. It is closed and removed before OpenStore, so the store meets the old schema and must
// upgrade it.
TEST_P(RecordsTest, AnOlderDatabaseIsUpgradedInPlaceKeepingItsRecords)
{
    {
        // A database as the first version of the program left it, with one run in it.
        QSqlDatabase connection = QSqlDatabase::addDatabase(
            IsServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), QStringLiteral("old-program"));
        if (IsServer()) {
            connection.setHostName(database_.host);
            connection.setPort(database_.port);
            connection.setUserName(database_.userName);
            connection.setDatabaseName(database_.databaseName);
        } else {
            connection.setDatabaseName(database_.filePath);
        }
        ASSERT_TRUE(connection.open());
        const SqlDialect dialect = IsServer() ? SqlDialect::PostgreSql : SqlDialect::Sqlite;
        QString error;
        // UpgradeSchema with a target of 1 stops at version 1, leaving the database as the first
        // program left it.
        ASSERT_TRUE(UpgradeSchema(connection, dialect, 1, error)) << error.toStdString();
        ASSERT_TRUE(Execute(connection, QStringLiteral("INSERT INTO test_files VALUES ('h', 'text')"), error));
        ASSERT_TRUE(Execute(connection,
                            QStringLiteral("INSERT INTO runs (record_key, test_file, content_hash, relay_name, description,"
                                           " recorded_at, series_key, run_number, status, status_text, result_lines,"
                                           " station) VALUES ('k1', 'old.rta', 'h', 'OLD RELAY', '',"
                                           " '2025-01-02T03:04:05.000Z', 's', 1, 'completed', '', '', 'pc')"),
                            error))
            << error.toStdString();
        // This pins the starting version, so the check against kRecordsSchemaVersion below proves
        // that OpenStore itself did the upgrade.
        EXPECT_EQ(StoredSchemaVersion(connection, dialect, error), 1);
        connection.close();
    }
    // removeDatabase is called only after the inner block has released every handle to the
    // connection. Qt warns about a connection name that is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("old-program"));

    auto store = OpenStore();
    QString error;
    QSqlDatabase connection = store->Connection();
    EXPECT_EQ(StoredSchemaVersion(connection, store->Dialect(), error), kRecordsSchemaVersion);
    const auto before = store->List({});
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].RelayName, QStringLiteral("OLD RELAY"));
    // The old row had no verdict when written, and after the upgrade it reads back with an empty
    // one.
    EXPECT_TRUE(before[0].Verdict.isEmpty());
    TestRecord record = MakeRunRecord(SampleTest(), RunLines(), {}, 1, RunStatus::Completed);
    record.Verdict = QStringLiteral("FAIL");
    // The new FAIL run proves the upgraded table stores and filters verdicts. The old row, with an
    // empty verdict, stays outside the FAIL filter, so the count is 1.
    ASSERT_TRUE(store->Write(record)) << store->LastError().toStdString();
    RecordFilter failed;
    failed.Verdict = QStringLiteral("FAIL");
    EXPECT_EQ(store->List(failed).size(), 1u);
}

TEST_P(RecordsTest, ADatabaseOfANewerProgramIsRefusedAndLeftAlone)
{
    {
        auto store = OpenStore();
        QString error;
        QSqlDatabase connection = store->Connection();
        // The store in this block is destroyed before the next one opens, so the version set here
        // is what the fresh store reads.
        ASSERT_TRUE(Execute(connection,
                            QStringLiteral("UPDATE kov_schema SET value = '99' WHERE name = 'version'"), error));
    }
    RecordStore store(database_);
    // Open must fail on a stored version above its own, and its error must say that a newer
    // program made the database.
    EXPECT_FALSE(store.Open());
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("newer program"))) << store.LastError().toStdString();
}

// Texts as the core keeps them: any byte 0x00-0xFF as the Latin-1 character of that number.
QString EveryByte()
{
    // This yields 256 characters, U+0000 through U+00FF, with NUL first.
    QString text;
    for (int b = 0; b <= 0xFF; ++b)
        text += QChar(b);
    return text;
}

TEST_P(RecordsTest, EveryByteOfEveryTextReadsBackAsItWas)
{
    auto store = OpenStore();
    const RTA_Test test = SampleTest();
    const QString bytes = EveryByte();
    // A NUL at the start, in the middle and at the end; escapes a driver or a LIKE might read.
    const QStringList texts = {bytes, QStringLiteral("a\\0b\\\\c") + QChar(0), QChar(0) + QStringLiteral("'\"%_\\")};
    for (const QString& text : texts) {
        TestRecord record = MakeRunRecord(test, RunLines(), {}, 1, RunStatus::Stopped);
        // Every text column gets the same text, so each one must carry NUL, quotes and backslashes
        // through both write and read.
        record.TestFile = QStringLiteral("/tests/") + text + QStringLiteral(".rta");
        record.TestContent = text;
        record.ContentHash = ContentHash(text);
        record.RelayName = text;
        record.Description = text;
        record.StatusText = text;
        record.ResultLines = text;
        record.Station = text;
        ASSERT_FALSE(record.States.empty());
        for (RecordedState& state : record.States) {
            state.Name = text;
            state.TimeUnit = text;
            state.ChannelLabels[0] = text;
            state.InputLabels[0] = text;
            // Only a state with a result on input 1 is changed. TimeText and Unit are std::string,
            // and since every character is at most 0xFF, toLatin1 keeps one byte per character.
            if (const ResultInput* existing = state.Result.Input(1)) {
                ResultInput input = *existing;
                input.TimeText = text.toLatin1().toStdString();
                input.Unit = text.toLatin1().toStdString();
                state.Result.SetInput(1, input);
            }
        }
        qint64 id = 0;
        ASSERT_TRUE(store->Write(record, &id)) << store->LastError().toStdString();
        const auto loaded = store->Load(id);
        ASSERT_TRUE(loaded) << store->LastError().toStdString();
        TestRecord expected = record;
        expected.Id = id;
        EXPECT_EQ(*loaded, expected);
        EXPECT_EQ(loaded->RelayName, text);
        // The filters find the text as it was given.
        RecordFilter byRelay;
        byRelay.Relay = text;
        const auto found = store->List(byRelay);
        // Earlier loop passes have already left their rows, but each pass uses a different text,
        // so the relay filter must match this pass's row alone.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Id, id);
        EXPECT_EQ(found[0].TestFile, record.TestFile);
        EXPECT_TRUE(store->Relays().contains(text));
        RecordFilter byTest;
        // The first six characters of a text that starts with NUL or a backslash must still find
        // the row through the test-file filter.
        byTest.Test = text.mid(0, 6);
        EXPECT_FALSE(store->List(byTest).empty());
        // Each pass writes a different test file, so exactly one point belongs to this file.
        EXPECT_EQ(store->OperateTimes(record.TestFile, record.States[0].Number, 1, {}).size(), 1u);
    }
}

// Texts holding backslash sequences are written straight into a version 2 database. The store must
// read them back unchanged, both without upgrading and after the upgrade.
TEST_P(RecordsTest, TextsWrittenBeforeTheyWereEncodedReadBackAfterTheUpgrade)
{
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(
            IsServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), QStringLiteral("version-2"));
        if (IsServer()) {
            connection.setHostName(database_.host);
            connection.setPort(database_.port);
            connection.setUserName(database_.userName);
            connection.setDatabaseName(database_.databaseName);
        } else {
            connection.setDatabaseName(database_.filePath);
        }
        ASSERT_TRUE(connection.open());
        const SqlDialect dialect = IsServer() ? SqlDialect::PostgreSql : SqlDialect::Sqlite;
        QString error;
        // The tables are built only to version 2, before the store has any say in how texts are
        // written.
        ASSERT_TRUE(UpgradeSchema(connection, dialect, 2, error)) << error.toStdString();
        QSqlQuery insert(connection);
        // Bound values carry the backslashes into the database exactly as given, with no escaping
        // added by the statement.
        insert.prepare(QStringLiteral("INSERT INTO test_files VALUES ('h', ?)"));
        insert.addBindValue(QStringLiteral("C:\\tests\\0\\\\x"));
        ASSERT_TRUE(insert.exec());
        insert.prepare(QStringLiteral(
            "INSERT INTO runs (record_key, test_file, content_hash, relay_name, description, recorded_at, series_key,"
            " run_number, status, status_text, result_lines, station) VALUES ('k1', ?, 'h', ?, '',"
            " '2025-01-02T03:04:05.000Z', 's', 1, 'completed', '', '', 'pc')"));
        insert.addBindValue(QStringLiteral("C:\\tests\\ocf.rta"));
        insert.addBindValue(QStringLiteral("RELAY \\0 \\\\"));
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        connection.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("version-2"));
    // Read as it stands, without upgrading, and after the upgrade: the same texts.
    for (const bool readOnly : {true, false}) {
        // The read-only pass comes first, so it sees the version 2 tables untouched. The second
        // pass opens for writing and may upgrade them.
        RecordStore store(database_);
        store.SetReadOnly(readOnly);
        ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
        const auto runs = store.List({});
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].RelayName, QStringLiteral("RELAY \\0 \\\\"));
        const auto loaded = store.Load(runs[0].Id);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->TestFile, QStringLiteral("C:\\tests\\ocf.rta"));
        EXPECT_EQ(loaded->TestContent, QStringLiteral("C:\\tests\\0\\\\x"));
    }
}

TEST_P(RecordsTest, TwoProgramsRecordingAtOnceBothLand)
{
    OpenStore();  // the tables exist before the two start, as after any first run
    const QString writer = QStringLiteral(KOV_RECORDS_WRITER);
    constexpr int kEach = 25;
    QProcess first, second;
    for (QProcess* process : {&first, &second}) {
        // Each writer process gets the store's address, its own spool folder and the count of runs
        // to write.
        const QString spool = folder_.filePath(QStringLiteral("spool-%1").arg(process == &first ? 1 : 2));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(writer, {address_, spool, QString::number(kEach)});
    }
    for (QProcess* process : {&first, &second}) {
        // Each process has 120000 ms, two minutes, to finish. A timeout fails the test instead of
        // hanging it.
        ASSERT_TRUE(process->waitForFinished(120000));
        // Errors are already forwarded to this process, so only standard output is shown with a
        // non-zero exit code.
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardOutput().toStdString();
    }
    auto store = OpenStore();
    // Two writers of 25 runs each must leave 50 rows, none lost to the other process.
    EXPECT_EQ(store->List({}).size(), std::size_t(2 * kEach));
    // Two connections of one program as well.
    auto other = OpenStore();
    const RTA_Test test = SampleTest();
    // The two stores of this process take turns writing the same run numbers, and all ten writes
    // must land: 50 + 10 = 60.
    for (int run = 1; run <= 5; ++run) {
        ASSERT_TRUE(store->Write(MakeRunRecord(test, RunLines(), {}, run, RunStatus::Completed)));
        ASSERT_TRUE(other->Write(MakeRunRecord(test, RunLines(), {}, run, RunStatus::Completed)));
    }
    EXPECT_EQ(other->List({}).size(), std::size_t(2 * kEach + 10));
}

// Reading never changes an SQLite file: no new file for a mistyped path, no tables in another
// program's database, no journal mode switched; a file that is not a records database is named so.
TEST(RecordsReadOnly, AFileIsReadAsItIsOrRefusedPlainly)
{
    Application();
    QTemporaryDir folder;
    // Each call builds a fresh store for a file in the temporary folder and returns Open's result,
    // passing its error out through the reference.
    auto open = [&](const QString& name, bool readOnly, QString& error) {
        RecordsDatabase database;
        database.filePath = folder.filePath(name);
        RecordStore store(database);
        store.SetReadOnly(readOnly);
        const bool ok = store.Open();
        error = store.LastError();
        return ok;
    };
    {
        // Another program's database, in its own journal mode.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(folder.filePath(QStringLiteral("other.db")));
        ASSERT_TRUE(other.open());
        QString error;
        ASSERT_TRUE(Execute(other, QStringLiteral("CREATE TABLE parts (name TEXT)"), error));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    {
        QFile text(folder.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a database at all, just some notes of the engineer\n");
    }
    // The file's bytes are taken before any open, so any change made by the refused opens will
    // show.
    const QByteArray otherBefore = [&] {
        QFile file(folder.filePath(QStringLiteral("other.db")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    struct Case {
        const char* file;
        bool readOnly;
        const char* message;
    };
    // Each file is tried read-only and, where the file exists, for writing. Both must fail with a
    // message naming the kind of file.
    const Case cases[] = {
        {"mistyped.sqlite", true, "no records database at "},
        {"other.db", true, "another program's database"},
        {"other.db", false, "another program's database"},
        {"notes.txt", true, "is not a records database"},
        {"notes.txt", false, "is not a records database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.readOnly ? " read-only" : " to write"));
        QString error;
        EXPECT_FALSE(open(QString::fromLatin1(c.file), c.readOnly, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
    // A refused read-only open of a missing path must not leave an empty database behind.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("mistyped.sqlite"))));
    QFile other(folder.filePath(QStringLiteral("other.db")));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), otherBefore);
    // A -wal file next to the database is what SQLite's WAL journal mode creates. Its absence
    // shows the journal mode was not switched.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("other.db-wal"))));

    // A records database kept in its rollback journal mode stays in it when only read.
    QString error;
    // Opening for writing creates the records tables, which the read-only store below needs in
    // order to open at all.
    ASSERT_TRUE(open(QStringLiteral("records.sqlite"), false, error)) << error.toStdString();
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
        connection.setDatabaseName(folder.filePath(QStringLiteral("records.sqlite")));
        ASSERT_TRUE(connection.open());
        // The file is switched to the rollback journal on a separate connection, closed before the
        // reader opens.
        ASSERT_TRUE(Execute(connection, QStringLiteral("PRAGMA journal_mode=DELETE"), error));
        connection.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("journal"));
    RecordsDatabase database;
    database.filePath = folder.filePath(QStringLiteral("records.sqlite"));
    RecordStore reader(database);
    reader.SetReadOnly(true);
    ASSERT_TRUE(reader.Open()) << reader.LastError().toStdString();
    EXPECT_TRUE(reader.List({}).empty());
    QSqlQuery mode(reader.Connection());
    ASSERT_TRUE(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
    // The reader must leave the mode as "delete", not switch it while only reading.
    EXPECT_EQ(mode.value(0).toString(), QStringLiteral("delete"));
    // finish releases the query before the store is used again.
    mode.finish();
    // The store was opened read-only, so Write must refuse.
    EXPECT_FALSE(reader.Write(MakeRunRecord(SampleTest(), RunLines(), {}, 1, RunStatus::Completed)));
}

// A department server that asks for a password: the address and the settings never hold it, the
// user's PostgreSQL password file does, and without it the failure says where it belongs.
TEST(RecordsServer, APasswordComesFromTheUsersPasswordFileOnly)
{
    Application();
    PgEnvironment::started() = true;
    PgServer& server = SharedPgServer();
    // The test is skipped, not failed, when no PostgreSQL server can be started on this machine.
    if (!server.Running())
        GTEST_SKIP() << "PostgreSQL could not be started for this test: " << server.Problem().toStdString();
    const QString secret = QStringLiteral("Kov-s3cret-8130");
    const QString address = server.NewPasswordDatabaseAddress(QStringLiteral("tester"), secret);
    ASSERT_FALSE(address.isEmpty());
    // The password exists only on the server and in this test. Neither the address nor the parsed
    // settings may contain it.
    ASSERT_FALSE(address.contains(secret));
    RecordsDatabase database;
    QString error;
    ASSERT_TRUE(RecordsDatabase::Parse(address, database, error)) << error.toStdString();

    QTemporaryDir folder;
    // The old value is kept so it can be put back at the end. The new value points libpq at a file
    // that does not exist yet, so the first Open has no password to find.
    const QByteArray previous = qgetenv("PGPASSFILE");
    const QString passwordFile = folder.filePath(QStringLiteral("pgpass"));
    qputenv("PGPASSFILE", passwordFile.toLocal8Bit());
    {
        RecordStore store(database);
        // Without a password the error must point the user at the password file, and
        // PasswordWanted must report why the open failed.
        EXPECT_FALSE(store.Open());
        EXPECT_TRUE(store.LastError().contains(QStringLiteral("~/.pgpass"))) << store.LastError().toStdString();
        EXPECT_TRUE(store.PasswordWanted());
        // Given for the session: held in memory, and only for that server and login.
        SetSessionPassword(database, secret);
        EXPECT_TRUE(store.Open()) << store.LastError().toStdString();
        RecordsDatabase otherLogin = database;
        otherLogin.userName = QStringLiteral("kov");
        // A login with another user name gets nothing from the session password set for "tester".
        EXPECT_TRUE(SessionPassword(otherLogin).isEmpty());
        SetSessionPassword(database, QString());
        // Clearing the session password makes Open fail again, so nothing else was holding the
        // password.
        EXPECT_FALSE(store.Open());
    }
    {
        // Readable by its owner alone, or the client ignores it.
        QFile file(passwordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The line follows the password file format host:port:database:user:password, with *
        // matching any host, port and database.
        file.write("*:*:*:tester:" + secret.toLatin1() + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    {
        // A new store with no session password now finds the password only through PGPASSFILE.
        RecordStore store(database);
        ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
        RTA_Test test = SampleTest();
        const auto lines = RunLines(0x0BB8);
        ASSERT_EQ(test.ParseResults(lines), 0);
        EXPECT_TRUE(store.Write(MakeRunRecord(test, lines, QStringLiteral("s"), 1, RunStatus::Completed)))
            << store.LastError().toStdString();
        EXPECT_EQ(store.List({}).size(), 1u);
    }
    // qgetenv returns a null array for an unset variable. That tells unsetting apart from
    // restoring a variable that was set but empty.
    if (previous.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", previous);
}

// Each TEST_P above runs once against SQLite and once against PostgreSQL, with each run named by
// BackendName.
INSTANTIATE_TEST_SUITE_P(Databases, RecordsTest, ::testing::Values(Backend{"sqlite"}, Backend{"postgresql"}),
                         BackendName);

}  // namespace
}  // namespace kov::test
