// The delivered sample tests, compiled by the program's compiler, run on the virtual KTU with its
// built-in relay model, and read back by the program's result parser: every sample trips, at the
// time the model gives.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/RTA_Test.h"
#include "sim/KtuDevice.h"
#include "uut/RTA_UUT.h"

using namespace kov;
using namespace kov::sim;

namespace {

class SimSamples : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // COMTRADE records are named relative to the program folder.
        ASSERT_EQ(chdir(KOV_PROGRAM_DIR), 0);
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_PROGRAM_DIR) + "/zaviriz5.uut");
    }
    static void TearDownTestSuite() { CurrentUut.reset(); }

    // Loads, compiles and runs one sample; returns the test with the results of the run.
    static RTA_Test RunSample(const std::string& name)
    {
        RTA_Test test;
        EXPECT_EQ(test.LoadFromFile(std::string(KOV_PROGRAM_DIR) + "/samples/" + name + ".rta"), 0) << name;
        std::ostringstream script;
        test.CompileTo(script);

        DeviceOptions options;
        options.speed = 1000;
        KtuDevice device(options, RelayModel::Default());
        double now = 0;
        device.Receive(script.str(), now);
        EXPECT_EQ(device.TakeOutput(), "") << name;  // an ASCII download is answered only on errors
        device.Receive(std::string("ET\r\n"), now);
        std::string received = device.TakeOutput();
        while (device.Running() && now < 60000) {
            now += 1;
            device.Tick(now);
            received += device.TakeOutput();
        }
        std::vector<std::string> lines;
        std::string line;
        for (char c : received) {
            if (c == '\r') {
                lines.push_back(line);
                line.clear();
            } else if (c != '\n') {
                line.push_back(c);
            }
        }
        EXPECT_EQ(test.ParseResults(lines), 0) << name << ": " << received;
        return test;
    }
};

const ResultInput* TripInput(const RTA_Test& test, int state)
{
    const RTA_State* s = test.State(state);
    if (!s || !s->Result())
        return nullptr;
    return s->Result()->Input(1);
}

}  // namespace

TEST_F(SimSamples, OvercurrentTripsAfterTheDefiniteTime)
{
    const RTA_Test test = RunSample("overcurrent");
    const ResultInput* trip = TripInput(test, 2);
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->TimeText, " 100.000");  // 51 element: 100 ms, in the input's unit MSEC
    EXPECT_FALSE(trip->FinalOpen);
    EXPECT_EQ(test.State(2)->Result()->NextState, 0);
    EXPECT_NEAR(test.State(1)->Result()->Time, 2.0, 1e-9);  // prefault: its full 2 s
}

TEST_F(SimSamples, UndervoltageTripsAfterItsDelay)
{
    const RTA_Test test = RunSample("undervoltage");
    const ResultInput* trip = TripInput(test, 2);
    ASSERT_NE(trip, nullptr);
    EXPECT_NEAR(trip->Time, 12.0, 1e-9);  // 200 ms in cycles of 60 Hz
}

TEST_F(SimSamples, FrequencyRampTripsBelowThePickup)
{
    const RTA_Test test = RunSample("frequency_ramp");
    const ResultInput* trip = TripInput(test, 2);
    ASSERT_NE(trip, nullptr);
    // 58.5 Hz is crossed about 0.75 s into the 2 Hz/s ramp (the KTU's ramp increment is a
    // whole number, so a little earlier); the element operates 100 ms later.
    EXPECT_GT(trip->Time, 0.8);
    EXPECT_LT(trip->Time, 0.86);
    EXPECT_EQ(test.State(2)->Result()->NextState, 0);
    EXPECT_EQ(test.State(3)->Result(), nullptr);
}

TEST_F(SimSamples, DistanceFaultTripsThroughTheOvercurrentElement)
{
    const RTA_Test test = RunSample("distance_zone1_old");
    const ResultInput* trip = TripInput(test, 2);
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->TimeText, " 100.000");
}

TEST_F(SimSamples, RecordedFaultTrips)
{
    const RTA_Test test = RunSample("comtrade_fault");
    const ResultInput* trip = TripInput(test, 2);
    ASSERT_NE(trip, nullptr);
    // The fault begins 100 ms into the record; the RMS of the last cycle passes 5 A within a cycle.
    EXPECT_GT(trip->Time, 200.0);
    EXPECT_LT(trip->Time, 220.0);
}
