// What needs no database: the records address, the trend's geometry, CSV fields.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "model/Expectation.h"
#include "model/RTA_Test.h"
#include "records/RecordsCsv.h"
#include "records/RecordsDatabase.h"
#include "records/TestRecord.h"
#include "records/TrendGeometry.h"
#include "settings/KeptSaveFile.h"
#include "settings/SettingsStore.h"
#include "uut/RTA_UUT.h"

namespace kov {
namespace {

TEST(RecordsAddress, ReadsFilesAndServersAndRefusesPasswords)
{
    struct Case {
        const char* text;
        bool ok;
        RecordsDatabase::Kind kind;
        const char* host;
        int port;
        const char* database;
        const char* user;
    };
    const Case cases[] = {
        {"/data/records.sqlite", true, RecordsDatabase::Kind::Sqlite, "", 0, "", ""},
        {"postgresql://tester@db.lab:5433/kov", true, RecordsDatabase::Kind::PostgreSql, "db.lab", 5433, "kov", "tester"},
        {"postgres://db.lab/kov?sslmode=require", true, RecordsDatabase::Kind::PostgreSql, "db.lab", 0, "kov", ""},
        {"postgresql:///kov?host=/run/pg&user=u", true, RecordsDatabase::Kind::PostgreSql, "/run/pg", 0, "kov", "u"},
        {"postgresql://tester:secret@db.lab/kov", false, {}, "", 0, "", ""},
        {"postgresql://db.lab/kov?password=secret", false, {}, "", 0, "", ""},
        {"postgresql://db.lab/kov?sslmode=verify-full&SSLPassword=secret", false, {}, "", 0, "", ""},
        {"postgresql://db.lab/kov?options=a;b", false, {}, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        RecordsDatabase database;
        QString error;
        ASSERT_EQ(RecordsDatabase::Parse(QString::fromLatin1(c.text), database, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.contains(QStringLiteral("secret"))) << c.text;
            continue;
        }
        EXPECT_EQ(database.kind, c.kind) << c.text;
        EXPECT_EQ(database.host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(database.port, c.port) << c.text;
        EXPECT_EQ(database.databaseName, QString::fromLatin1(c.database)) << c.text;
        EXPECT_EQ(database.userName, QString::fromLatin1(c.user)) << c.text;
    }
    RecordsDatabase database;
    QString error;
    ASSERT_TRUE(RecordsDatabase::Parse(QStringLiteral("postgres://db.lab/kov?sslmode=require"), database, error));
    EXPECT_EQ(database.options, QStringList{QStringLiteral("sslmode=require")});
    ASSERT_TRUE(RecordsDatabase::Parse(QString(), database, error));
    EXPECT_TRUE(database.filePath.endsWith(QStringLiteral("/records.sqlite")));
}

// Texts of a test written on another system keep their bytes 0x80-0xFF through the record.
TEST(TestRecord, TheTestAsItRanComesBackByteForByte)
{
    if (!CurrentUut)
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta"), 0);
    test.SetDescription("Pr\xFC" "fung Abgang 7 \xB0");
    const TestRecord record = MakeRunRecord(test, {"ET", "TC"}, QStringLiteral("s"), 1, RunStatus::Completed);
    EXPECT_EQ(record.Description, QString::fromUtf8("Pr\u00FCfung Abgang 7 \u00B0"));
    Status status = 0;
    const std::unique_ptr<RTA_Test> back = TestOfRecord(record, status);
    ASSERT_TRUE(back) << status;
    EXPECT_EQ(back->Description(), test.Description());
    EXPECT_EQ(back->CurrentLayoutText(), test.CurrentLayoutText());
}

// A record's results opened again are judged as the run was: the expected operations come back
// from the record's verdicts.
TEST(TestRecord, TheTestOfARecordCarriesTheExpectationsItsVerdictsWereJudgedBy)
{
    if (!CurrentUut)
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta"), 0);
    const std::string text = test.CurrentLayoutText();
    TestRecord record;
    record.TestContent = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    RecordedState state;
    state.Number = 2;
    state.Result.SetInput(1, ResultInput{104.0, ResultTimeText(104.0), "MSEC", false});
    state.Result.SetInput(2, ResultInput{50.0, ResultTimeText(50.0), "MSEC", false});
    state.Verdicts[1] = RecordedVerdict{100.0, 10.0, 5.0, QStringLiteral("PASS"), 4.0};
    state.Verdicts[2] = RecordedVerdict{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("FAIL"), std::nullopt};
    record.States.push_back(state);
    record.Verdict = QStringLiteral("FAIL");
    Status status = 0;
    const std::unique_ptr<RTA_Test> back = TestOfRecord(record, status);
    ASSERT_TRUE(back) << status;
    EXPECT_TRUE(HasExpectations(*back));
    const InputExpectation& operate = back->State(2)->Expectation(1);
    EXPECT_EQ(operate.Operation, ExpectedOperation::MustOperate);
    EXPECT_NEAR(operate.ExpectedSeconds, 0.1, 1e-12);
    EXPECT_NEAR(operate.ToleranceSeconds, 0.01, 1e-12);
    EXPECT_DOUBLE_EQ(operate.TolerancePercent, 5.0);
    EXPECT_EQ(back->State(2)->Expectation(2).Operation, ExpectedOperation::MustNotOperate);
    EXPECT_FALSE(back->State(1)->Expectation(1).IsAssessed());
    EXPECT_FALSE(back->IsModified());
}

TEST(TrendGeometry, ToleranceBandIsTheLooserOfAbsoluteAndRelative)
{
    struct Case {
        double expected, percent, absolute, low, high;
    };
    const Case cases[] = {
        {100.0, 5.0, 10.0, 90.0, 110.0},   // 10 ms beats 5 ms
        {1000.0, 5.0, 10.0, 950.0, 1050.0},  // 50 ms beats 10 ms
        {100.0, 0.0, 0.0, 100.0, 100.0},
    };
    for (const Case& c : cases) {
        const auto band = BandOf(c.expected, c.percent, c.absolute);
        ASSERT_TRUE(band);
        EXPECT_DOUBLE_EQ(band->Low, c.low);
        EXPECT_DOUBLE_EQ(band->High, c.high);
    }
    EXPECT_FALSE(BandOf(std::nullopt, 5.0, 10.0));
}

TEST(TrendGeometry, ScalesHoldTheValuesOnRoundSteps)
{
    struct Case {
        double low, high, scaleLow, scaleHigh, step;
    };
    const Case cases[] = {
        {288.9, 318.9, 280.0, 320.0, 10.0},
        {0.0, 1.0, 0.0, 1.0, 0.2},
        {300.0, 300.0, 200.0, 400.0, 50.0},  // one value: a fifth either side, rounded out
        {0.0, 0.0, -1.0, 1.0, 0.5},
        {12.0, 3.0, 2.0, 12.0, 2.0},  // reversed bounds
    };
    for (const Case& c : cases) {
        const Scale scale = NiceScale(c.low, c.high);
        EXPECT_NEAR(scale.Low, c.scaleLow, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(scale.High, c.scaleHigh, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(scale.Step, c.step, 1e-9) << c.low << ".." << c.high;
        EXPECT_LE(scale.Low, std::min(c.low, c.high));
        EXPECT_GE(scale.High, std::max(c.low, c.high));
    }
}

TEST(TrendGeometry, PointsSpreadAcrossTheAreaAndOutliersAreMarked)
{
    const PlotArea area{10.0, 20.0, 200.0, 100.0};
    // 100 ms ± 10 ms; the third run is late, the fourth did not operate.
    const TrendLayout layout = LayoutTrend({95.0, 105.0, 130.0, -1.0}, BandOf(100.0, 0.0, 10.0), area);
    ASSERT_EQ(layout.Points.size(), 4u);
    EXPECT_DOUBLE_EQ(layout.Points[0].X, 10.0);
    EXPECT_DOUBLE_EQ(layout.Points[3].X, 210.0);
    EXPECT_FALSE(layout.Points[0].OutsideBand);
    EXPECT_FALSE(layout.Points[1].OutsideBand);
    EXPECT_TRUE(layout.Points[2].OutsideBand);
    EXPECT_FALSE(layout.Points[3].Operated);
    EXPECT_TRUE(layout.Points[3].OutsideBand);
    EXPECT_DOUBLE_EQ(layout.Points[3].Y, 120.0);  // on the bottom edge
    // Later times are higher on the screen; the band lies between its edges.
    EXPECT_LT(layout.Points[1].Y, layout.Points[0].Y);
    ASSERT_TRUE(layout.BandTop && layout.BandBottom);
    EXPECT_LT(*layout.BandTop, *layout.BandBottom);
    EXPECT_GE(*layout.BandTop, 20.0);
    EXPECT_LE(*layout.BandBottom, 120.0);
    EXPECT_LT(layout.Points[2].Y, *layout.BandTop);
    // One run stands in the middle.
    EXPECT_DOUBLE_EQ(LayoutTrend({5.0}, std::nullopt, area).Points[0].X, 110.0);
}

TEST(RecordsCsv, FieldsAreQuotedOnlyWhenNeededAndFormulasDefused)
{
    struct Case {
        const char* value;
        const char* field;
        const char* text;
    };
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"a,b", "\"a,b\"", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\"", "\"two\r\nlines\""},
        {" padded ", "\" padded \"", "\" padded \""},
        {"=cmd()", "=cmd()", "'=cmd()"},
        {"-1+2", "-1+2", "'-1+2"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvField(QString::fromLatin1(c.value)), QString::fromLatin1(c.field)) << c.value;
        EXPECT_EQ(CsvTextField(QString::fromLatin1(c.value)), QString::fromLatin1(c.text)) << c.value;
    }
}

// The program's own writers that go through Qt (CSV, PDF, pictures, panel scripts, settings)
// keep a file's mode and owner and write through a symbolic link to its target.
TEST(KeptSaveFile, KeepsModeOwnerAndLinks)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "records-plain";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
    namespace fs = std::filesystem;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    struct Writer {
        const char* name;
        std::function<bool(const QString& path)> save;
    };
    const Writer writers[] = {
        {"save file",
         [](const QString& path) {
             KeptSaveFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write("new content\n") == 12 && file.Commit();
         }},
        {"settings",
         [](const QString& path) {
             SettingsStore store = SettingsStore::FromFile(path);
             return store.WriteString(QStringLiteral("Section"), QStringLiteral("Name"), QStringLiteral("value"));
         }},
    };
    enum class Layout { File0600, LinkBeside, LinkToOtherFolder };
    int made = 0;
    for (const Writer& writer : writers) {
        for (const Layout layout : {Layout::File0600, Layout::LinkBeside, Layout::LinkToOtherFolder}) {
            SCOPED_TRACE(std::string(writer.name) + " layout " + std::to_string(int(layout)));
            const fs::path folder = root.filePath(QStringLiteral("a%1").arg(++made)).toStdString();
            const fs::path other = root.filePath(QStringLiteral("b%1").arg(made)).toStdString();
            fs::create_directories(folder);
            fs::create_directories(other);
            const fs::path named = folder / "file.ini";
            const fs::path target = layout == Layout::File0600      ? named
                                    : layout == Layout::LinkBeside ? folder / "real.ini"
                                                                    : other / "real.ini";
            {
                QFile old(QString::fromStdString(target.string()));
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("[Old]\nkept=1\n");
            }
            const mode_t mode = layout == Layout::File0600 ? 0600 : 0640;
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
            const bool asRoot = ::geteuid() == 0;
            if (asRoot) {
                ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
            }
            if (layout == Layout::LinkBeside)
                fs::create_symlink(target.filename(), named);
            else if (layout == Layout::LinkToOtherFolder)
                fs::create_symlink(target, named);
            struct stat before {};
            ASSERT_EQ(::stat(target.c_str(), &before), 0);

            ASSERT_TRUE(writer.save(QString::fromStdString(named.string())));

            if (layout != Layout::File0600) {
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(named))) << "the link was replaced by a file";
            }
            struct stat now {};
            ASSERT_EQ(::stat(target.c_str(), &now), 0);
            EXPECT_NE(now.st_ino, before.st_ino) << "the target was not replaced";
            EXPECT_EQ(now.st_mode & 07777, mode);
            if (asRoot) {
                EXPECT_EQ(now.st_uid, 65534u);
                EXPECT_EQ(now.st_gid, 65534u);
            }
            for (const fs::path& place : {folder, other})
                for (const auto& entry : fs::directory_iterator(place))
                    EXPECT_TRUE(entry.path() == named || entry.path() == target) << "left behind: " << entry.path();
        }
    }
}

}  // namespace
}  // namespace kov
