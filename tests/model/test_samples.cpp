// The example tests delivered in data/samples are built here through the model's own setters. The
// test checks that each delivered file is exactly what the program writes for it and that it loads
// and passes the next-state check. Run with KOV_WRITE_SAMPLES=1 to (re)write the files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "model/RTA_Test.h"
#include "model/ValueRules.h"
#include "uut/RTA_UUT.h"

using namespace kov;

namespace {

// Also passed to ParseChannel as the record folder for the COMTRADE sample, so its record is named
// without a path.
const std::string kSamples = std::string(KOV_SOURCE_DIR) + "/data/samples/";

// Reads in binary so that CR LF line ends are compared exactly as written; a missing file yields
// an empty string, which then fails the comparison.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Builds states through the validating setters, so a sample can hold only what the editor accepts.
class SampleBuilder {
public:
    explicit SampleBuilder(RTA_Test& test) : test_(test) {}

    RTA_State& Add(const std::string& name, const char* time, const char* unit) {
        // Appends one state after the last, then takes the last state as the new one.
        EXPECT_EQ(test_.EditStateList(StateListAppend, 1, test_.StateCount() + 1), 0);
        RTA_State& state = *test_.State(test_.StateCount());
        state.SetName(name);
        RunTime runTime;
        // The time and unit go through the same parser the editor uses, so a bad pair fails here.
        EXPECT_EQ(ParseRunTime(time, unit, runTime), 0) << name;
        state.SetMaxTime(runTime);
        // All eight next-state entries start at 0; a sample that continues sets them with AllNext.
        for (int j = 1; j <= 8; ++j) state.SetNextState(j, 0);
        return state;
    }

    void Phasor(RTA_State& state, int channel, const char* magnitude, const char* phase, const char* ramp = "0") {
        // Phasor takes phase before ramp, while ParseChannel takes the ramp first; the arguments
        // are swapped here.
        EXPECT_EQ(state.ParseChannel(std::to_string(channel), magnitude, ramp, phase, test_.Configuration()), 0)
            << state.Name() << " channel " << channel;
    }

    // Sets three consecutive channels from first with equal magnitude at 0, -120 and 120 degrees.
    static void Balanced(SampleBuilder& b, RTA_State& state, int first, const char* magnitude) {
        b.Phasor(state, first, magnitude, "0");
        b.Phasor(state, first + 1, magnitude, "-120");
        b.Phasor(state, first + 2, magnitude, "120");
    }

    static void WatchTrip(RTA_State& state, const char* unit) {
        EXPECT_EQ(state.ParseInput("1", "1", "0", unit, "C"), 0);  // O->C, ends the state on close
    }

    static void AllNext(RTA_State& state, int next) {
        // Sets all eight next-state entries to the same state.
        for (int j = 1; j <= 8; ++j) state.SetNextState(j, next);
    }

private:
    RTA_Test& test_;
};

// A test for a relay of the delivered database with input 1 labelled TRIP and no states yet.
RTA_Test NewTest(const std::string& relay, const std::string& description, std::vector<std::string> memo) {
    // The configuration is copied, edited and then applied back to the test as a whole.
    RTA_Test test(relay);
    RelayConfiguration configuration = test.Configuration();
    configuration.InputLabels[0] = "TRIP";
    configuration.Memo = std::move(memo);
    test.ApplyConfiguration(configuration);
    test.SetDescription(description);
    // Removes the state the new test starts with, so the first Add makes state 1.
    EXPECT_EQ(test.DeleteState(1), 0);
    return test;
}

RTA_Test Overcurrent() {
    RTA_Test test = NewTest("KOV-F51 FEEDER OC", "51 pick-up and trip, phase A",
                            {"Feeder overcurrent relay, pick-up 5 A.", "Prefault: normal load, 1 A balanced.",
                             "Fault: 10 A on phase A; the trip contact on input 1 ends the test."});
    SampleBuilder b(test);
    RTA_State& prefault = b.Add("Prefault - normal load", "2", "SEC");
    SampleBuilder::Balanced(b, prefault, 1, "1");
    b.Phasor(prefault, 4, "0", "0");
    SampleBuilder::AllNext(prefault, 2);
    RTA_State& fault = b.Add("Fault - phase A above pick-up", "3", "SEC");
    b.Phasor(fault, 1, "10", "-60");
    b.Phasor(fault, 2, "1", "-120");
    b.Phasor(fault, 3, "1", "120");
    b.Phasor(fault, 4, "9", "-60");
    SampleBuilder::WatchTrip(fault, "MSEC");
    return test;
}

RTA_Test Undervoltage() {
    RTA_Test test = NewTest("KOV-V27 UNDERVOLTAGE", "27 three-phase under-voltage trip",
                            {"Under-voltage relay, pick-up 48 V phase to neutral.",
                             "Voltages fall from 67 V to 40 V on all three phases."});
    SampleBuilder b(test);
    RTA_State& normal = b.Add("Normal voltage", "2", "SEC");
    SampleBuilder::Balanced(b, normal, 5, "67");
    SampleBuilder::AllNext(normal, 2);
    RTA_State& sag = b.Add("Voltage below pick-up", "5", "SEC");
    SampleBuilder::Balanced(b, sag, 5, "40");
    SampleBuilder::WatchTrip(sag, "CYC");
    return test;
}

RTA_Test FrequencyRamp() {
    RTA_Test test = NewTest("KOV-F81 FREQUENCY", "81U under-frequency, ramp 60 to 57 Hz",
                            {"Under-frequency relay, pick-up 58.5 Hz.",
                             "The frequency falls at 2 Hz per second; the trip time is read from input 1."});
    SampleBuilder b(test);
    // 120 cycles is two seconds at 60 Hz.
    RTA_State& steady = b.Add("Nominal frequency", "120", "CYC");
    SampleBuilder::Balanced(b, steady, 5, "67");
    SampleBuilder::AllNext(steady, 2);
    RTA_State& ramp = b.Add("Frequency ramp 60 to 57 Hz", "1.5", "SEC");
    EXPECT_EQ(ramp.SetFrequencies("60", "57"), 0);
    SampleBuilder::Balanced(b, ramp, 5, "67");
    SampleBuilder::WatchTrip(ramp, "SEC");
    RTA_State& hold = b.Add("Held at 57 Hz", "1", "SEC");
    EXPECT_EQ(hold.SetFrequencies("57", "57"), 0);
    SampleBuilder::Balanced(b, hold, 5, "67");
    SampleBuilder::WatchTrip(hold, "SEC");
    // Input 1 still open at the end of the ramp: hold the low frequency; closed: tripped, the test ends.
    SampleBuilder::AllNext(ramp, 3);
    ramp.SetNextState(2, 0);
    return test;
}

RTA_Test DistanceOld() {
    RTA_Test test = NewTest("KOV-D21 DISTANCE", "21 zone 1, phase A to ground",
                            {"Distance relay, zone 1 reach 2 ohm secondary at 75 degrees.",
                             "Written in the older test file layout."});
    SampleBuilder b(test);
    RTA_State& prefault = b.Add("Prefault", "60", "CYC");
    SampleBuilder::Balanced(b, prefault, 1, "0.5");
    b.Phasor(prefault, 4, "0", "0");
    SampleBuilder::Balanced(b, prefault, 5, "67");
    b.Phasor(prefault, 8, "67", "0");
    SampleBuilder::AllNext(prefault, 2);
    RTA_State& fault = b.Add("AG fault inside zone 1", "500", "MSEC");
    b.Phasor(fault, 1, "10", "-75");
    b.Phasor(fault, 2, "0.5", "-120");
    b.Phasor(fault, 3, "0.5", "120");
    b.Phasor(fault, 4, "10", "-75");
    b.Phasor(fault, 5, "15", "0");
    b.Phasor(fault, 6, "67", "-120");
    b.Phasor(fault, 7, "67", "120");
    b.Phasor(fault, 8, "67", "0");
    fault.SetOutput(1, 0);  // breaker closed during the fault
    SampleBuilder::WatchTrip(fault, "MSEC");
    return test;
}

// Plays the delivered record fault1000, named as it lies beside the test, so the test opens and
// compiles from any working folder.
RTA_Test ComtradeFault() {
    RTA_Test test = NewTest("KOV-R10", "Fault record playback, 1000 samples/s",
                            {"Plays the delivered fault record fault1000 (fault1000.cfg and .dat beside this test):",
                             "100 ms of load, 150 ms of a three-phase fault, 150 ms after the breaker opened.",
                             "State 1 holds the load for one second; state 2 plays the record; the trip contact on "
                             "input 1 ends it."});
    SampleBuilder b(test);
    RTA_State& load = b.Add("Load before the fault", "1", "SEC");
    b.Phasor(load, 1, "2", "-30");
    b.Phasor(load, 2, "2", "-150");
    b.Phasor(load, 3, "2", "90");
    b.Phasor(load, 4, "0", "0");
    SampleBuilder::Balanced(b, load, 5, "67");
    EXPECT_EQ(load.ParseInput("1", "0", "0", "MSEC", "F"), 0);
    SampleBuilder::AllNext(load, 2);
    RTA_State& fault = b.Add("Fault record", "400", "MSEC");
    // Each of channels 1 to 7 plays the record channel with the same number; passing kSamples as
    // the folder lets the name stay "fault1000".
    for (int channel = 1; channel <= 7; ++channel) {
        const std::string description = std::to_string(channel) + ",1,1.0";
        EXPECT_EQ(fault.ParseChannel(std::to_string(channel), "-1", "fault1000", description, test.Configuration(),
                                     kSamples),
                  0)
            << "channel " << channel;
    }
    SampleBuilder::WatchTrip(fault, "MSEC");
    // Only the trip contact is watched.
    for (RTA_State* state : {&load, &fault})
        for (int input = 2; input <= 6; ++input) state->RemoveInput(input);
    return test;
}

// A delivered file name, the function that builds its test, and whether it is written in the older
// layout.
struct Sample {
    const char* file;
    std::function<RTA_Test()> build;
    bool oldLayout;
};

class DeliveredSamples : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test loads the UUT from the source tree into the shared CurrentUut, and TearDown
        // releases it.
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
    }
    void TearDown() override { CurrentUut.reset(); }
};

}  // namespace

TEST_F(DeliveredSamples, AreWhatTheProgramWritesAndLoad) {
    const Sample samples[] = {
        {"overcurrent.rta", Overcurrent, false},
        {"undervoltage.rta", Undervoltage, false},
        {"frequency_ramp.rta", FrequencyRamp, false},
        {"distance_zone1_old.rta", DistanceOld, true},
        {"comtrade_fault.rta", ComtradeFault, false},
    };
    // When the variable is set, each file is first rewritten, so the comparison that follows
    // checks the bytes just written.
    const bool write = std::getenv("KOV_WRITE_SAMPLES") != nullptr;
    for (const Sample& sample : samples) {
        RTA_Test test = sample.build();
        const std::string path = kSamples + sample.file;
        if (write) {
            ASSERT_TRUE(sample.oldLayout ? test.SaveOldFormat(path) : test.SaveToFile(path));
        }
        // The expected bytes come from the same layout text the save functions write.
        const std::string text = sample.oldLayout ? test.OldLayoutText() : test.CurrentLayoutText();
        EXPECT_EQ(ReadAll(path), text) << sample.file;

        RTA_Test loaded;
        ASSERT_EQ(loaded.LoadFromFile(path), 0) << sample.file;
        int state = 0, entry = 0;
        // CheckNextStates reports, through these two outputs, the state and entry it finds at
        // fault.
        EXPECT_TRUE(loaded.CheckNextStates(state, entry)) << sample.file;
        EXPECT_GE(loaded.StateCount(), 2) << sample.file;
    }
}
