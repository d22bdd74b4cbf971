// kov8130-cli records list|show|export against a records file made here.

#include "CliTestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>

#include <filesystem>

#include "model/RTA_Test.h"
#include "records/RecordSpool.h"
#include "records/RecordStore.h"
#include "settings/RecordsSettings.h"
#include "settings/SettingsStore.h"
#include "uut/RTA_UUT.h"

namespace kov::cli_test {
namespace {

class CliRecordsTest : public CliFolderTest {
protected:
    void SetUp() override
    {
        CliFolderTest::SetUp();
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            static QCoreApplication application(argc, argv);
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
        RTA_Test test;
        ASSERT_EQ(test.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta"), 0);
        RecordsDatabase database;
        database.filePath = QString::fromStdString(File("records.sqlite"));
        RecordStore store(database);
        ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
        const QString series = NewSeriesKey();
        for (int run = 1; run <= 3; ++run) {
            const std::vector<std::string> lines = {"ET", "C01S02T00002710I00", "S02I1T000032C" + std::to_string(run),
                                                    "C02S00T00003A98I01", "TC"};
            ASSERT_EQ(test.ParseResults(lines), 0);
            TestRecord record = MakeRunRecord(test, lines, series, run, RunStatus::Completed);
            if (run == 3)
                record.RelayName = QStringLiteral("OTHER, \"RELAY\"");
            ASSERT_TRUE(store.Write(record)) << store.LastError().toStdString();
        }
    }
    void TearDown() override
    {
        CurrentUut.reset();
        CliFolderTest::TearDown();
    }
    // Settings and data of this test only.
    std::string Prefix() const { return "KOV_SETTINGS_DIR=" + Quoted(File("settings")) + " KOV_DATA_DIR=" + Quoted(File("data")) + " "; }
};

TEST_F(CliRecordsTest, ListShowAndExport)
{
    const std::string db = File("records.sqlite");
    Outcome list = RunCli(Prefix(), {"records", "list", "--db", db});
    ASSERT_EQ(list.exit, 0) << list.err;
    EXPECT_NE(list.out.find("KOV-F51 FEEDER OC"), std::string::npos) << list.out;
    EXPECT_NE(list.err.find("3 records"), std::string::npos) << list.err;

    list = RunCli(Prefix(), {"records", "list", "--db", db, "--relay", "KOV-F51 FEEDER OC"});
    ASSERT_EQ(list.exit, 0) << list.err;
    EXPECT_NE(list.err.find("2 records"), std::string::npos) << list.err;

    const Outcome show = RunCli(Prefix(), {"records", "show", "1", "--db", db});
    ASSERT_EQ(show.exit, 0) << show.err;
    EXPECT_NE(show.out.find("Relay: KOV-F51 FEEDER OC"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("Run: 1 of series"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("Input 1 TRIP: 298.200 MSEC, closed at the end"), std::string::npos) << show.out;

    const Outcome exported = RunCli(Prefix(), {"records", "export", "-o", File("out.csv"), "--db", db});
    ASSERT_EQ(exported.exit, 0) << exported.err;
    const std::string csv = ReadAll(File("out.csv"));
    EXPECT_EQ(csv.rfind("record,recorded_at,test_file,", 0), 0u) << csv;
    EXPECT_NE(csv.find("\"OTHER, \"\"RELAY\"\"\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n"), std::string::npos);
}

TEST_F(CliRecordsTest, FailuresAreToldPlainly)
{
    struct Case {
        std::vector<std::string> arguments;
        int exit;
        const char* text;
    };
    const std::string db = File("records.sqlite");
    WriteAll(File("notes.txt"), "the engineer's notes, not a database\n");
    const std::vector<Case> cases = {
        {{"records", "show", "99", "--db", db}, 1, "there is no record 99"},
        {{"records", "list", "--db", "postgresql://u:secret@host/db"}, 1, "password"},
        {{"records", "list", "--db", File("missing/records.sqlite")}, 1, "does not exist"},
        {{"records", "list", "--db", File("mistyped.sqlite")}, 1, "no records database at"},
        {{"records", "list", "--db", File("notes.txt")}, 1, "is not a records database"},
        {{"records", "list", "--db", db, "--verdict", "MAYBE"}, 2, "--verdict"},
        {{"records", "export", "--db", db}, 2, "-o OUT.csv missing"},
        {{"records", "frobnicate"}, 2, "unknown records command"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunCli(Prefix(), c.arguments);
        EXPECT_EQ(run.exit, c.exit) << c.arguments[1] << ": " << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
    }
    // Reading never made a database of a mistyped name.
    EXPECT_FALSE(std::filesystem::exists(File("mistyped.sqlite")));
    EXPECT_EQ(ReadAll(File("notes.txt")), "the engineer's notes, not a database\n");
}

// An export replaces only an earlier export; the database it reads and any other file stay as
// they were unless --force is given (the database even then).
TEST_F(CliRecordsTest, AnExportNeverReplacesWhatItDidNotWrite)
{
    const std::string db = File("records.sqlite");
    const std::string before = ReadAll(db);
    std::filesystem::create_symlink(db, File("link.sqlite"));
    WriteAll(File("report.txt"), "a report of somebody else\n");
    struct Case {
        std::string output;
        bool force;
        int exit;
        const char* text;
    };
    const Case cases[] = {
        {db, false, 1, "it is the records database being exported"},
        {db, true, 1, "it is the records database being exported"},
        {File("link.sqlite"), true, 1, "it is the records database being exported"},
        {File("report.txt"), false, 1, "is not a CSV export of test records; give --force"},
        {File("new.csv"), false, 0, "lines written"},
        {File("new.csv"), false, 0, "lines written"},  // its own earlier export
        {File("report.txt"), true, 0, "lines written"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"records", "export", "--db", db, "-o", c.output};
        if (c.force)
            arguments.push_back("--force");
        const Outcome run = RunCli(Prefix(), arguments);
        EXPECT_EQ(run.exit, c.exit) << c.output << ": " << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        if (&c == &cases[3]) {
            EXPECT_EQ(ReadAll(File("report.txt")), "a report of somebody else\n");
        }
    }
    EXPECT_EQ(ReadAll(db), before);
    EXPECT_EQ(ReadAll(File("report.txt")).rfind("record,recorded_at,", 0), 0u);
}

bool WriteSettings(const RecordsSettings& settings)
{
    SettingsStore store;
    return settings.Write(store);
}

// `run` on the virtual KTU keeps every run in the records database the settings name, and keeps
// them in the spool while that database cannot be reached.
TEST_F(CliRecordsTest, RunKeepsEveryRunAndSpoolsWhileTheDatabaseIsAway)
{
    const std::string prefix = Prefix() + "KOV_KTU_SIM_ARGS='--speed 10' ";
    const std::string sample = std::string(KOV_SOURCE_DIR) + "/data/samples/overcurrent.rta";
    const std::string blocked = File("shared");
    SettingsStore::SetBaseDirectory(QString::fromStdString(File("settings")));
    RecordsSettings settings;
    settings.Database = QString::fromStdString(File("data/records.sqlite"));
    ASSERT_TRUE(WriteSettings(settings));

    const Outcome series = RunCli(prefix, {"run", sample, "--virtual", "--times", "2", "-o", File("series.rtr")});
    ASSERT_EQ(series.exit, 0) << series.err;
    RecordsDatabase database;
    database.filePath = QString::fromStdString(File("data/records.sqlite"));
    {
        RecordStore store(database);
        ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
        const std::vector<RecordSummary> list = store.List(RecordFilter());
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].RunNumber, 2);  // newest first
        EXPECT_EQ(list[1].RunNumber, 1);
        EXPECT_EQ(list[0].SeriesKey, list[1].SeriesKey);
        EXPECT_EQ(list[0].Status, RunStatus::Completed);
    }

    // The database's folder cannot be made: the run still writes its result file and says where
    // its record waits.
    WriteAll(blocked, "not a folder");
    settings.Database = QString::fromStdString(blocked + "/records.sqlite");
    ASSERT_TRUE(WriteSettings(settings));
    std::filesystem::remove(File("away.rtr"));
    const Outcome away = RunCli(prefix, {"run", sample, "--virtual", "-o", File("away.rtr")});
    EXPECT_EQ(away.exit, 0) << away.err;
    EXPECT_TRUE(std::filesystem::exists(File("away.rtr")));
    EXPECT_NE(away.err.find("will be written when the database is available again"), std::string::npos) << away.err;
    EXPECT_EQ(RecordSpool(QString::fromStdString(File("data/records-spool"))).PendingCount(), 1);

    std::filesystem::remove(blocked);
    std::filesystem::create_directories(blocked);
    const Outcome back = RunCli(prefix, {"run", sample, "--virtual", "-o", File("back.rtr")});
    ASSERT_EQ(back.exit, 0) << back.err;
    EXPECT_NE(back.err.find("1 test record(s) kept"), std::string::npos) << back.err;
    EXPECT_EQ(RecordSpool(QString::fromStdString(File("data/records-spool"))).PendingCount(), 0);
    database.filePath = QString::fromStdString(blocked + "/records.sqlite");
    RecordStore store(database);
    ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
    const std::vector<RecordSummary> list = store.List(RecordFilter());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_LT(list[1].RecordedAt, list[0].RecordedAt);  // the kept one first
    EXPECT_NE(list[0].SeriesKey, list[1].SeriesKey);
    SettingsStore::SetBaseDirectory(QString());
}

// SIGINT, SIGTERM and SIGHUP during a run all stop the KTU with its abort command, keep the run as
// stopped in the records, end with 128 + the signal's number and leave no virtual KTU folder.
TEST_F(CliRecordsTest, ASignalDuringARunAbortsTheKtuAndKeepsTheRunAsStopped)
{
    const std::string sample = std::string(KOV_SOURCE_DIR) + "/data/samples/overcurrent.rta";
    SettingsStore::SetBaseDirectory(QString::fromStdString(File("settings")));
    RecordsSettings settings;
    settings.Database = QString::fromStdString(File("data/signals.sqlite"));
    ASSERT_TRUE(WriteSettings(settings));
    SettingsStore::SetBaseDirectory(QString());
    struct Case {
        int signal;
        int exit;
    };
    const Case cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal));
        ++runs;
        const std::string temporary = File("tmp-" + std::to_string(runs));
        const std::string log = File("ktu-" + std::to_string(runs) + ".log");
        std::filesystem::create_directories(temporary);
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KOV_SETTINGS_DIR"), QString::fromStdString(File("settings")));
        environment.insert(QStringLiteral("KOV_DATA_DIR"), QString::fromStdString(File("data")));
        environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(temporary));
        environment.insert(QStringLiteral("KOV_KTU_SIM_ARGS"), QString::fromStdString("--log " + log));
        cli.setProcessEnvironment(environment);
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(QString::fromStdString(kCli),
                  {QStringLiteral("run"), QString::fromStdString(sample), QStringLiteral("--virtual"), QStringLiteral("-o"),
                   QString::fromStdString(File("signal.rtr"))});
        ASSERT_TRUE(cli.waitForStarted(10000));
        // The test runs on the KTU (5 s of test time) when the signal comes.
        bool running = false;
        for (int wait = 0; wait < 400 && !running; ++wait) {
            running = ReadAll(log).find("< ET") != std::string::npos;
            if (!running)
                cli.waitForFinished(50);
        }
        ASSERT_TRUE(running) << cli.readAll().toStdString();
        cli.waitForFinished(300);
        ASSERT_EQ(::kill(pid_t(cli.processId()), c.signal), 0);
        ASSERT_TRUE(cli.waitForFinished(30000));
        const std::string said = cli.readAll().toStdString();
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(cli.exitCode(), c.exit) << said;
        const std::string commands = ReadAll(log);
        EXPECT_NE(commands.find("< AT", commands.find("< ET")), std::string::npos) << commands;
        // Nothing of the virtual KTU is left in the temporary folder.
        EXPECT_TRUE(std::filesystem::is_empty(temporary));

        RecordsDatabase database;
        database.filePath = QString::fromStdString(File("data/signals.sqlite"));
        RecordStore store(database);
        store.SetReadOnly(true);
        ASSERT_TRUE(store.Open()) << store.LastError().toStdString() << said;
        const std::vector<RecordSummary> list = store.List(RecordFilter());
        ASSERT_EQ(list.size(), std::size_t(runs)) << said;
        EXPECT_EQ(list[0].Status, RunStatus::Stopped);
    }
}

}  // namespace
}  // namespace kov::cli_test
