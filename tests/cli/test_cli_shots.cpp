// kov8130-cli shots: the test, expectations and characteristic file it writes from a shot list, long
// lists split over several tests, and its usage errors. With the virtual KTU: a shot test of a mho
// zone trips inside the reach and stays quiet outside, judged by the run's verdicts.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "CliTestSupport.h"
#include "model/RTA_Test.h"
#include "model/ShotTest.h"
#include "uut/RTA_UUT.h"

using namespace kov::cli_test;

namespace {


class WithRelayDatabase : public ::testing::Environment {
public:
    // The database is loaded once for the whole program run, so every test that loads an .rta file
    // in-process has one. TearDown releases it after the last test.
    void SetUp() override { kov::CurrentUut = std::make_unique<kov::RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut"); }
    void TearDown() override { kov::CurrentUut.reset(); }
};
// gtest owns the registered environment. Keeping the result in a namespace-scope constant makes
// the registration happen at static initialisation, before any test runs.
const auto* const relayDatabase = ::testing::AddGlobalTestEnvironment(new WithRelayDatabase);

class CliShots : public CliFolderTest {
protected:
    // arguments is taken by value, so appending --uut does not change the caller's vector. Every
    // command, including run and report, gets the same database.
    Outcome Run(std::vector<std::string> arguments) const {
        arguments.push_back("--uut");
        arguments.push_back(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
        return RunCli({}, arguments);
    }
    std::vector<std::string> Zone(const std::string& shots) const {
        // This builds a zone of 3 ohm reach at 75 degrees with k0 0.8@-5, 5 A and a 20 ms expected
        // trip. Judging by the checks below, each shot takes three states: shot 1 faults in state
        // 2, shot 2 in state 5, shot 3 in state 8, making nine in all.
        return {"shots", "-o", File("zone.rta"), "--relay", "KOV-D21 DISTANCE", "--mho", "3", "--angle", "75", "--k0",
                "0.8@-5", "--current", "5", "--time", "0.02", "--shots", shots, "--prefault", "0.2", "--postfault", "0.1",
                "--fault-time", "0.3"};
    }
};

TEST_F(CliShots, WritesTheTestItsExpectationsAndTheCharacteristic) {
    // 80% of 3 ohm is 2.400 ohm, which trips after 20 ms. 120% is 3.600 ohm, which must not
    // operate. The third shot is given directly as the impedance 0.5+2j.
    const Outcome run = Run(Zone("A-N 80%;A-N 120%;B-C 0.5+2j"));
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("Shot 1 A-N 2.400@75.00 ohm: state 2, 20.000 ms"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Shot 2 A-N 3.600@75.00 ohm: state 5, must not operate"), std::string::npos) << run.out;
    kov::RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(File("zone.rta")), 0);
    ASSERT_EQ(test.StateCount(), 9);
    EXPECT_EQ(test.State(2)->Expectation(1).Operation, kov::ExpectedOperation::MustOperate);
    EXPECT_EQ(test.State(5)->Expectation(1).Operation, kov::ExpectedOperation::MustNotOperate);
    EXPECT_EQ(test.State(8)->Expectation(1).Operation, kov::ExpectedOperation::MustOperate);
    kov::ShotPlan plan;
    std::vector<std::string> problems;
    // zone.rtc is the characteristic file written beside zone.rta. Reading it back gives the reach
    // and, for the third shot, fault state 8 with type B-C.
    ASSERT_TRUE(kov::ReadShotFileText(ReadAll(File("zone.rtc")), plan, problems));
    EXPECT_EQ(plan.Element.Reach, 3.0);
    ASSERT_EQ(plan.Shots.size(), 3u);
    EXPECT_EQ(plan.Shots[2].FaultState, 8);
    EXPECT_EQ(plan.Shots[2].Type, kov::FaultType::BC);
}

TEST_F(CliShots, ALongListIsSplitOverTests) {
    std::string shots;
    // This builds 100 shots, alternating A-N and B-C at 50% to 149%, one per line. The file starts
    // with a comment line, and its path is passed as the --shots value.
    for (int k = 0; k < 100; ++k) shots += std::string(shots.empty() ? "" : "\n") + (k % 2 ? "B-C " : "A-N ") + std::to_string(50 + k) + "%";
    WriteAll(File("list.txt"), "# a hundred shots\n" + shots + "\n");
    const Outcome run = Run(Zone(File("list.txt")));
    ASSERT_EQ(run.exit, 0) << run.err;
    kov::RTA_Test first, second;
    ASSERT_EQ(first.LoadFromFile(File("zone-1.rta")), 0);
    ASSERT_EQ(second.LoadFromFile(File("zone-2.rta")), 0);
    // 100 shots of three states make 300 states. The first test holds 255 (85 shots) and the
    // second the remaining 45. The outputs get -1 and -2 suffixes, and no unsuffixed zone.rta is
    // written.
    EXPECT_EQ(first.StateCount(), 255);
    EXPECT_EQ(second.StateCount(), 45);
    EXPECT_TRUE(std::filesystem::exists(File("zone-2.rtc")));
    EXPECT_FALSE(std::filesystem::exists(File("zone.rta")));
}

TEST_F(CliShots, CurveShotsTakeTheirTimesFromTheCurve) {
    // The IEC standard inverse time is 0.14 x TMS / (M^0.02 - 1). At M = 2 that gives 0.014 /
    // 0.01396, about 1.0029 s, the 1002.9 ms shown. 0.8 x pick-up is below pick-up, so that shot
    // must not operate.
    const Outcome run = Run({"shots", "-o", File("oc.rta"), "--relay", "KOV-F51 FEEDER OC", "--curve", "iec-si", "--pickup",
                             "1", "--tms", "0.1", "--shots", "2;0.8"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("Shot 1 A-B-C 2.000 x pick-up: state 2, 1002.9"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Shot 2 A-B-C 0.800 x pick-up: state 5, must not operate"), std::string::npos) << run.out;
}

TEST_F(CliShots, UsageErrorsAndRefusals) {
    // Missing or conflicting options exit 2. A relay label unknown to the database, or a shot the
    // relay's channels cannot play, exits 1. In the last row the 30 ohm reach makes shot 1's VA
    // fault value unplayable on channel 5, and the message names the shot, its fault type and the
    // channel.
    const struct {
        std::vector<std::string> arguments;
        int exit;
        const char* message;
    } rows[] = {
        {{"shots", "--relay", "KOV-D21 DISTANCE", "--mho", "3", "--shots", "A-N 1", "--current", "5"}, 2, "-o OUT.rta missing"},
        {{"shots", "-o", "x.rta", "--mho", "3", "--shots", "A-N 1", "--current", "5"}, 2, "--relay NAME missing"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--mho", "3", "--current", "5"}, 2, "--shots missing"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--mho", "3", "--quad", "1,2", "--shots", "A-N 1", "--current", "5"}, 2,
         "exactly one characteristic"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--mho", "0", "--shots", "A-N 1", "--current", "5"}, 2, "reach must be above 0"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--quad", "2", "--shots", "A-N 1", "--current", "5"}, 2, "R,X"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--curve", "iec-xx", "--pickup", "1", "--shots", "2"}, 2, "--curve must be"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--curve", "iec-si", "--shots", "2"}, 2, "--curve needs --pickup"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--mho", "3", "--shots", "A-N 1"}, 2, "needs a source model"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--mho", "3", "--shots", "A-N 1", "--current", "5", "--input", "1e300"}, 2,
         "--input must be 1 to 6"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--mho", "3", "--shots", "Q-N 1", "--current", "5"}, 2, "not a fault type"},
        {{"shots", "-o", "x.rta", "--relay", "R", "--mho", "3", "--shots", ";", "--current", "5"}, 2, "shot list is empty"},
        {{"shots", "-o", "x.rta", "--relay", "NO SUCH RELAY", "--mho", "3", "--shots", "A-N 1", "--current", "5"}, 1,
         "ERR 01 - UUT label does not exist"},
        {{"shots", "-o", "x.rta", "--relay", "KOV-D21 DISTANCE", "--mho", "30", "--shots", "A-N 80%", "--current", "5"}, 1,
         "Shot 1 (A-N): fault: VA (channel 5)"},
    };
    for (const auto& row : rows) {
        const Outcome run = Run(row.arguments);
        EXPECT_EQ(run.exit, row.exit) << row.message << ": " << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
    // Every row names x.rta as its output, and no row may create it.
    EXPECT_FALSE(std::filesystem::exists(File("x.rta")));
}

#ifdef KOV_CLI_RUN
// The virtual relay: a distance relay measuring its loops with k0, zone 1 of 3 ohm at 75 degrees after
// 20 ms, scaled as the KOV-D21 relay's channels. ktu-sim reads it beside the tool (this test's own
// program folder).
TEST_F(CliShots, VirtualMhoZoneTripsInsideAndStaysQuietOutside) {
    // The model matches Zone: channels 1-4 at scale 20 and 5-8 at scale 30, the same reach, angle
    // and k0, and a 20 ms delay that meets the expected 20 ms.
    WriteAll(std::string(KOV_PROGRAM_DIR) + "/ktu-sim-relay.txt",
             "channel 1-4 scale=20\nchannel 5-8 scale=30\n"
             "mho input=1 voltage=5-7 current=1-3 reach=3 angle=75 k0=0.8@-5 delay=20 minimum=0.5\n");
    // Five shots have fault states 2, 5, 8, 11 and 14. The 80% shots must trip and the 120% shots
    // must stay quiet.
    ASSERT_EQ(Run(Zone("A-N 80%;A-N 120%;B-C 80%;B-C 120%;A-B-C 80%")).exit, 0);
    // The results written as zone.rtr beside the test are what the later report shows as verdicts.
    const Outcome run = Run({"run", File("zone.rta"), "--virtual", "-o", File("zone.rtr")});
    EXPECT_EQ(run.exit, 0) << run.out << run.err;
    for (const char* line : {"State 2 input 1 IN1: PASS  2", "State 5 input 1 IN1: PASS  did not operate, as expected",
                             "State 8 input 1 IN1: PASS  2", "State 11 input 1 IN1: PASS  did not operate, as expected",
                             "State 14 input 1 IN1: PASS  2", "Verdict: PASS (5 passed, 0 failed)"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // The printout's shot lines carry the run's verdicts (the results beside the test).
    const Outcome report = Run({"report", File("zone.rta"), "--shots", "--no-description", "-o", File("zone.pdf")});
    ASSERT_EQ(report.exit, 0) << report.err;
    ASSERT_EQ(std::system(("pdftotext " + Quoted(File("zone.pdf")) + " " + Quoted(File("zone.txt"))).c_str()), 0);
    const std::string text = ReadAll(File("zone.txt"));
    EXPECT_NE(text.find("Shot 1 A-N 2.400@75.00 ohm, state 2: PASS 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Shot 2 A-N 3.600@75.00 ohm, state 5: PASS did not operate, as expected"), std::string::npos) << text;
}

// A quadrilateral zone given to the virtual KTU with run --relay.
TEST_F(CliShots, VirtualQuadrilateralZoneByRelayModelFile) {
    // r=2, x=3 and a 30 ms delay match --quad 2,3 and --time 0.03 in the shot command below.
    WriteAll(File("quad.txt"), "channel 1-4 scale=20\nchannel 5-8 scale=30\n"
                               "quad input=1 voltage=5-7 current=1-3 r=2 x=3 angle=75 k0=0.8@-5 delay=30 minimum=0.5\n");
    ASSERT_EQ(Run({"shots", "-o", File("quad.rta"), "--relay", "KOV-D21 DISTANCE", "--quad", "2,3", "--angle", "75", "--k0",
                   "0.8@-5", "--current", "5", "--time", "0.03", "--shots", "C-N 80%;C-N 120%;A-B 1.5+1j;A-B 3+1j",
                   "--prefault", "0.1", "--postfault", "0.1", "--fault-time", "0.3"})
                  .exit,
              0);
    // --relay gives the model file directly, instead of the ktu-sim-relay.txt read beside the
    // tool.
    Outcome run = Run({"run", File("quad.rta"), "--virtual", "--relay", File("quad.txt"), "-o", File("quad.rtr")});
    EXPECT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Verdict: PASS (4 passed, 0 failed)"), std::string::npos) << run.out;
    // A relay model file with a real port is a usage error (exit 2), because it only works with
    // --virtual.
    run = Run({"run", File("quad.rta"), "--relay", File("quad.txt"), "--port", "/dev/null"});
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find("it needs --virtual"), std::string::npos) << run.err;
    run = Run({"run", File("quad.rta"), "--virtual", "--relay", File("missing.txt")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("missing.txt: no such relay model file"), std::string::npos) << run.err;
}

// The shot view as a picture and in the printout, with the verdicts of the results beside the test.
TEST_F(CliShots, ReportDrawsTheShotView) {
    ASSERT_EQ(Run(Zone("A-N 80%;A-N 120%")).exit, 0);
    // The output file's extension picks the format. The PNG is checked by its 8-byte signature,
    // the SVG by its root element and the PDF by its text.
    Outcome run = Run({"report", File("zone.rta"), "--shots", "-o", File("zone.png")});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(ReadAll(File("zone.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    run = Run({"report", File("zone.rta"), "--shots", "-o", File("zone.svg")});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(ReadAll(File("zone.svg")).find("<svg"), std::string::npos);
    run = Run({"report", File("zone.rta"), "--shots", "--no-description", "-o", File("zone.pdf")});
    ASSERT_EQ(run.exit, 0) << run.err;
    ASSERT_EQ(std::system(("pdftotext " + Quoted(File("zone.pdf")) + " " + Quoted(File("zone.txt"))).c_str()), 0);
    const std::string text = ReadAll(File("zone.txt"));
    EXPECT_NE(text.find("Shot Test"), std::string::npos);
    EXPECT_NE(text.find("Mho: reach 3 ohm at 75 deg"), std::string::npos) << text;
    // With no run results beside the test, the shot line shows the expectation rather than a
    // verdict.
    EXPECT_NE(text.find("Shot 2 A-N 3.600@75.00 ohm, state 5: must not operate"), std::string::npos) << text;

    // A picture output without --shots is a usage error.
    run = Run({"report", File("zone.rta"), "-o", File("other.png")});
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find("add --shots"), std::string::npos);
    // Without the characteristic file the shot view cannot be drawn. The error names zone.rtc and
    // no picture is written.
    std::filesystem::remove(File("zone.rtc"));
    run = Run({"report", File("zone.rta"), "--shots", "-o", File("other.png")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("zone.rtc"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(File("other.png")));
}
#endif

}  // namespace
