#pragma once
// What the records tests share: an application object, the two databases behind one interface,
// a sample test with the lines of a run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "PgServer.h"
#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"
#include "records/RecordStore.h"
#include "records/RecordsDatabase.h"
#include "records/TestRecord.h"

namespace kov::test {

inline QCoreApplication& Application()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "records-test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
    return *QCoreApplication::instance();
}

// The server is stopped before the program ends, while Qt is still there to do it.
class PgEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (started())
            SharedPgServer().Stop();
    }
    static bool& started()
    {
        static bool value = false;
        return value;
    }
};

// A database of the kind the test is about, empty, in a place of its own.
struct Backend {
    std::string name;  // "sqlite" or "postgresql"
};

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param.name;
}

class RecordsTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        Application();
        ASSERT_TRUE(folder_.isValid());
        if (GetParam().name == "postgresql") {
            PgEnvironment::started() = true;
            PgServer& server = SharedPgServer();
            if (!server.Running())
                GTEST_SKIP() << "PostgreSQL could not be started for this test: " << server.Problem().toStdString();
            address_ = server.NewDatabaseAddress();
        } else {
            address_ = folder_.filePath(QStringLiteral("records.sqlite"));
        }
        QString error;
        ASSERT_TRUE(RecordsDatabase::Parse(address_, database_, error)) << error.toStdString();
    }

    std::unique_ptr<RecordStore> OpenStore()
    {
        auto store = std::make_unique<RecordStore>(database_);
        EXPECT_TRUE(store->Open()) << store->LastError().toStdString();
        return store;
    }

    bool IsServer() const { return GetParam().name == "postgresql"; }

    QTemporaryDir folder_;
    QString address_;
    RecordsDatabase database_;
};

// The delivered overcurrent sample (2 states; input 1 "TRIP" watched in state 2).
inline RTA_Test SampleTest()
{
    if (!CurrentUut)
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
    RTA_Test test;
    const Status status = test.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta");
    EXPECT_EQ(status, 0);
    return test;
}

// A run of the sample: state 1 for 1 s, state 2 trips input 1 after 300 ms. tripTicks sets when.
inline std::vector<std::string> RunLines(unsigned tripTicks = 0x0BB8)
{
    char trip[32];
    std::snprintf(trip, sizeof trip, "S02I1T%08X", 0x2710u + tripTicks);
    char end[32];
    std::snprintf(end, sizeof end, "C02S00T%08XI01", 0x2710u + tripTicks + 5u);
    return {"ET", "C01S02T00002710I00", trip, end, "TC"};
}

}  // namespace kov::test

// Every records test program can use the shared server.
static const auto* const kPgEnvironment = ::testing::AddGlobalTestEnvironment(new kov::test::PgEnvironment);
