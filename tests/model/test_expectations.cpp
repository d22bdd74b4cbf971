// Expected operations beside a test, the trip-curve calculator and the verdicts of a run.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/Expectation.h"
#include "model/RTA_Test.h"
#include "model/TripCurves.h"
#include "uut/RTA_UUT.h"

namespace fs = std::filesystem;
using namespace kov;

namespace {

// The samples name relays of the delivered 5 A database.
class WithRelayDatabase : public ::testing::Environment {
public:
    // Loads data/zaviriz5.uut into CurrentUut once for the whole program, since the sample tests
    // name relays from that database.
    void SetUp() override { CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut"); }
    void TearDown() override { CurrentUut.reset(); }
};
// gtest takes ownership of the environment; the pointer is kept only so that the registration runs
// during static initialisation.
const auto* const relayDatabase = ::testing::AddGlobalTestEnvironment(new WithRelayDatabase);

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of the test's own, removed at the end.
struct TempFolder {
    fs::path path;
    // The folder name uses the running test's name, so the object must be created inside a test
    // body, where current_test_info is not null.
    TempFolder() {
        path = fs::temp_directory_path() /
               ("kov_expect_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

InputExpectation MustOperate(double seconds, double percent, double absolute) {
    InputExpectation e;
    e.Operation = ExpectedOperation::MustOperate;
    e.ExpectedSeconds = seconds;
    e.TolerancePercent = percent;
    e.ToleranceSeconds = absolute;
    return e;
}

InputExpectation MustNotOperate() {
    InputExpectation e;
    e.Operation = ExpectedOperation::MustNotOperate;
    return e;
}

// Loads the overcurrent sample and appends states until there are three; EXPECT is used because
// the helper returns a value.
RTA_Test ThreeStateTest() {
    RTA_Test test;
    EXPECT_EQ(test.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta"), 0);
    while (test.StateCount() < 3) EXPECT_EQ(test.EditStateList(StateListAppend, 1, test.StateCount() + 1), 0);
    return test;
}

// A result in which input 1 operated after `time` of `unit` (negative: did not operate).
RTA_Result ResultWithInput(double time, const std::string& unit) {
    RTA_Result result;
    ResultInput input;
    input.Time = time;
    input.TimeText = ResultTimeText(time);
    input.Unit = unit;
    result.SetInput(1, input);
    return result;
}

}  // namespace

// t = TMS * (A / (M^p - 1) + B), with the constants as the standards publish them.
TEST(TripCurves, PublishedFormulasAtATableOfPoints) {
    struct Row {
        CurveKind kind;
        double A, p, B;
    };
    const Row rows[] = {
        {CurveKind::IecStandardInverse, 0.14, 0.02, 0.0},   {CurveKind::IecVeryInverse, 13.5, 1.0, 0.0},
        {CurveKind::IecExtremelyInverse, 80.0, 2.0, 0.0},   {CurveKind::IecLongTimeInverse, 120.0, 1.0, 0.0},
        {CurveKind::IeeeModeratelyInverse, 0.0515, 0.02, 0.114}, {CurveKind::IeeeVeryInverse, 19.61, 2.0, 0.491},
        {CurveKind::IeeeExtremelyInverse, 28.2, 2.0, 0.1217},
    };
    const double multiples[] = {1.05, 1.1, 1.5, 2.0, 5.0, 10.0, 20.0};
    // 7 curves × 3 time multipliers × 7 multiples give 147 points. The current passed in is m *
    // 2.5, so the multiple seen by the curve is m, and the tolerance is relative to the expected
    // time.
    for (const Row& row : rows)
        for (double tms : {0.05, 0.5, 1.0})
            for (double m : multiples) {
                CurveSetting s;
                s.Kind = row.kind;
                s.PickupCurrent = 2.5;
                s.TimeMultiplier = tms;
                const double expected = tms * (row.A / (std::pow(m, row.p) - 1.0) + row.B);
                const std::optional<double> t = OperateTimeSeconds(s, m * 2.5);
                ASSERT_TRUE(t.has_value()) << CurveDisplayName(row.kind) << " M=" << m;
                EXPECT_NEAR(*t, expected, expected * 1e-9) << CurveDisplayName(row.kind) << " M=" << m;
            }
    // Well-known figures: IEC SI at 2x and TMS 1 is about 10.03 s, IEC EI at 10x is 0.808 s.
    CurveSetting si;
    // A default CurveSetting is IEC SI with Is 1 and TMS 1: 0.14 / (2^0.02 - 1) = 0.14 / 0.01396 ≈
    // 10.03 s; for EI, 80 / (10^2 - 1) ≈ 0.808 s.
    EXPECT_NEAR(*OperateTimeSeconds(si, 2.0), 10.03, 0.005);
    CurveSetting ei;
    ei.Kind = CurveKind::IecExtremelyInverse;
    EXPECT_NEAR(*OperateTimeSeconds(ei, 10.0), 0.808, 0.001);
}

TEST(TripCurves, PickupFloorAndDefiniteParts) {
    CurveSetting s;  // IEC SI, Is 1, TMS 1, definite above 20x
    EXPECT_FALSE(OperateTimeSeconds(s, 1.0).has_value()) << "at pick-up the element does not operate";
    EXPECT_FALSE(OperateTimeSeconds(s, 0.5).has_value());
    const std::optional<double> steep = OperateTimeSeconds(s, 1.0001);
    ASSERT_TRUE(steep.has_value());
    // Just above 1, M^p - 1 is about 2e-6, so the time is near 70000 s and rounding error decides
    // the result; the tolerance is 0.1 % of it.
    EXPECT_NEAR(*steep, 0.14 / (std::pow(1.0001, 0.02) - 1.0), 1e-3 * *steep) << "no cancellation just above 1";
    EXPECT_DOUBLE_EQ(*OperateTimeSeconds(s, 40.0), *OperateTimeSeconds(s, 20.0)) << "definite above 20x";
    // A multiple of 0 turns the definite part off, so the curve keeps falling above 20x.
    s.DefiniteAboveMultiple = 0.0;
    EXPECT_LT(*OperateTimeSeconds(s, 40.0), *OperateTimeSeconds(s, 20.0));
    s.MinimumSeconds = 2.5;
    EXPECT_DOUBLE_EQ(*OperateTimeSeconds(s, 40.0), 2.5) << "the definite-time floor";
    EXPECT_GT(*OperateTimeSeconds(s, 1.5), 2.5);

    CurveSetting dt;
    dt.Kind = CurveKind::DefiniteTime;
    dt.DefiniteSeconds = 0.3;
    EXPECT_DOUBLE_EQ(*OperateTimeSeconds(dt, 1.01), 0.3);
    EXPECT_DOUBLE_EQ(*OperateTimeSeconds(dt, -5.0), 0.3) << "the magnitude counts, not its sign";
    EXPECT_FALSE(OperateTimeSeconds(dt, 0.99).has_value());

    // A zero pick-up current must be reported as a problem and give no time; a NaN multiplier must
    // give no time either.
    CurveSetting bad;
    bad.PickupCurrent = 0.0;
    EXPECT_FALSE(CurveSettingProblem(bad).empty());
    EXPECT_FALSE(OperateTimeSeconds(bad, 5.0).has_value());
    bad = CurveSetting{};
    bad.TimeMultiplier = std::nan("");
    EXPECT_FALSE(OperateTimeSeconds(bad, 5.0).has_value());
}

// 100 ms ±5 % ±10 ms allows the looser 10 ms; the band's edges pass.
TEST(Verdicts, EdgesOfTheToleranceBand) {
    struct Row {
        InputExpectation expected;
        double time;
        std::string unit;
        VerdictKind verdict;
    };
    const Row rows[] = {
        {MustOperate(0.100, 5, 0.010), 110.000, "MSEC", VerdictKind::Pass},
        {MustOperate(0.100, 5, 0.010), 90.000, "MSEC", VerdictKind::Pass},
        {MustOperate(0.100, 5, 0.010), 110.001, "MSEC", VerdictKind::Fail},
        {MustOperate(0.100, 5, 0.010), 89.999, "MSEC", VerdictKind::Fail},
        {MustOperate(1.000, 5, 0.010), 1.050, "SEC", VerdictKind::Pass},  // relative is looser here
        {MustOperate(1.000, 5, 0.010), 1.051, "SEC", VerdictKind::Fail},
        {MustOperate(0.100, 0, 0.0), 0.100, "SEC", VerdictKind::Pass},
        {MustOperate(0.100, 5, 0.010), 6.0, "CYC", VerdictKind::Pass},   // 6 cycles at 60 Hz = 100 ms
        {MustOperate(0.100, 5, 0.010), 7.0, "CYC", VerdictKind::Fail},
        {MustOperate(0.100, 5, 0.010), -1.0, "MSEC", VerdictKind::Fail},  // did not operate
        {MustOperate(0.100, 5, 0.010), 0.0, "MSEC", VerdictKind::Fail},   // operated before the state
        {MustNotOperate(), -1.0, "MSEC", VerdictKind::Pass},
        {MustNotOperate(), 250.0, "MSEC", VerdictKind::Fail},
        {MustNotOperate(), 0.0, "MSEC", VerdictKind::Fail},
        {InputExpectation{}, 250.0, "MSEC", VerdictKind::NotAssessed},
    };
    for (const Row& row : rows) {
        // The result unit "CYC" is converted through the state's frequency, so 60 Hz is set
        // explicitly: 6 cycles are 100 ms, 7 cycles about 116.7 ms.
        RTA_State state(RelayConfiguration{});
        state.SetInitialFrequency(60.0);
        state.SetExpectation(1, row.expected);
        state.SetResult(ResultWithInput(row.time, row.unit));
        const InputVerdict v = JudgeInput(state, 1);
        EXPECT_EQ(v.Kind, row.verdict) << row.expected.Text() << " vs " << row.time << " " << row.unit << ": " << v.Text();
        // Only a not-assessed verdict may have an empty text; every other verdict has to explain
        // itself.
        if (row.verdict != VerdictKind::NotAssessed) {
            EXPECT_FALSE(v.Text().empty());
        }
    }
}

// State 1 passes (no operation), state 2 input 1 passes at 104 ms, and state 2 input 2 fails
// because the result has no input 2: 2 passed, 1 failed. State 3 has no result and is not judged
// at all.
TEST(Verdicts, RunVerdictCoversOnlyExecutedStatesAndNeverPassesTheUnwatched) {
    RTA_Test test = ThreeStateTest();
    test.State(1)->SetExpectation(1, MustNotOperate());
    test.State(2)->SetExpectation(1, MustOperate(0.100, 5, 0.010));
    test.State(3)->SetExpectation(1, MustOperate(0.100, 5, 0.010));  // never entered in this run
    test.State(2)->SetExpectation(2, MustOperate(0.100, 5, 0.010));  // a result without input 2

    test.State(1)->SetResult(ResultWithInput(-1.0, "MSEC"));
    test.State(2)->SetResult(ResultWithInput(104.0, "MSEC"));
    const RunVerdict run = JudgeRun(test);
    EXPECT_EQ(run.Passed, 2);
    EXPECT_EQ(run.Failed, 1);
    EXPECT_EQ(run.Overall(), VerdictKind::Fail);
    ASSERT_NE(run.Find(2, 2), nullptr);
    EXPECT_EQ(run.Find(2, 2)->Kind, VerdictKind::Fail);
    EXPECT_EQ(run.Find(3, 1), nullptr) << "a state the run did not enter is not judged";

    // Clearing the failing expectation leaves only passes; clearing all of them leaves nothing to
    // judge, hence NotAssessed rather than Pass.
    test.State(2)->SetExpectation(2, InputExpectation{});
    EXPECT_EQ(JudgeRun(test).Overall(), VerdictKind::Pass);
    for (int s = 1; s <= 3; ++s)
        for (int i = 1; i <= 6; ++i) test.State(s)->SetExpectation(i, InputExpectation{});
    EXPECT_EQ(JudgeRun(test).Overall(), VerdictKind::NotAssessed);
}

TEST(ExpectationFile, TestWithoutExpectationsIsWrittenAsBeforeAndGetsNoSideFile) {
    TempFolder folder;
    RTA_Test test;
    ASSERT_EQ(test.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta"), 0);
    // The saved file has to match CurrentLayoutText byte for byte, and no .rtv may be created when
    // there are no expectations.
    const std::string before = test.CurrentLayoutText();
    ASSERT_TRUE(test.SaveToFile((folder.path / "oc.rta").string()));
    EXPECT_EQ(ReadAll(folder.path / "oc.rta"), before);
    EXPECT_FALSE(fs::exists(folder.path / "oc.rtv"));
    EXPECT_TRUE(test.ExpectationProblems().empty());
}

TEST(ExpectationFile, SurvivesSaveAsReloadAndEveryStateListEdit) {
    TempFolder folder;
    RTA_Test test = ThreeStateTest();
    const std::string rtaWithout = test.CurrentLayoutText();
    test.State(2)->SetExpectation(1, MustOperate(0.1, 5, 0.01));
    test.State(3)->SetExpectation(4, MustNotOperate());
    EXPECT_TRUE(test.IsModified());
    // Expectations mark the test modified but do not change the .rta text; they travel in a .rtv
    // beside each saved name.
    EXPECT_EQ(test.CurrentLayoutText(), rtaWithout) << "the test file keeps its bytes";

    ASSERT_TRUE(test.SaveToFile((folder.path / "a.rta").string()));
    ASSERT_TRUE(test.SaveToFile((folder.path / "b.rta").string()));  // Save As
    RTA_Test reloaded;
    ASSERT_EQ(reloaded.LoadFromFile((folder.path / "b.rta").string()), 0);
    EXPECT_FALSE(reloaded.IsModified());
    EXPECT_TRUE(reloaded.ExpectationProblems().empty());
    EXPECT_EQ(reloaded.State(2)->Expectation(1), MustOperate(0.1, 5, 0.01));
    EXPECT_EQ(reloaded.State(3)->Expectation(4), MustNotOperate());

    // Insert before state 2: the expectations move with their states.
    ASSERT_EQ(reloaded.EditStateList(StateListInsert, 1, 2), 0);
    EXPECT_EQ(reloaded.State(3)->Expectation(1), MustOperate(0.1, 5, 0.01));
    EXPECT_FALSE(reloaded.State(2)->Expectation(1).IsAssessed());
    // Copy to the end carries them; move and delete keep each with its state.
    ASSERT_EQ(reloaded.EditStateList(StateListCopy, 3, reloaded.StateCount() + 1), 0);
    EXPECT_EQ(reloaded.State(5)->Expectation(1), MustOperate(0.1, 5, 0.01));
    ASSERT_EQ(reloaded.EditStateList(StateListMove, 4, 1), 0);
    EXPECT_EQ(reloaded.State(1)->Expectation(4), MustNotOperate());
    ASSERT_EQ(reloaded.EditStateList(StateListDelete, 2, 0), 0);
    EXPECT_EQ(reloaded.State(3)->Expectation(1), MustOperate(0.1, 5, 0.01));

    // Clearing every expectation removes the side file at the next save.
    for (int s = 1; s <= reloaded.StateCount(); ++s)
        for (int i = 1; i <= 6; ++i) reloaded.State(s)->SetExpectation(i, InputExpectation{});
    ASSERT_TRUE(reloaded.SaveToFile((folder.path / "b.rta").string()));
    // Only b.rta was saved again, so only b.rtv is removed and a.rtv stays.
    EXPECT_FALSE(fs::exists(folder.path / "b.rtv"));
    EXPECT_TRUE(fs::exists(folder.path / "a.rtv"));
}

TEST(ExpectationFile, BadLinesAreReportedAndSoundOnesKept) {
    TempFolder folder;
    RTA_Test test = ThreeStateTest();
    ASSERT_TRUE(test.SaveToFile((folder.path / "t.rta").string()));
    {
        std::ofstream side(folder.path / "t.rtv", std::ios::binary);
        side << "KOV-8130 expected operation, version 1\r\n"
                "STATE,INPUT,OPERATION,EXPECTED S,TOLERANCE %,TOLERANCE S\r\n"
                "2,1,OPERATE,0.1,5,0.01\r\n"
                "9,1,OPERATE,0.1,5,0.01\r\n"     // no such state
                "2,7,NO OPERATE,,,\r\n"          // no such input
                "2,2,OPERATE,abc,5,0.01\r\n"     // not a number
                "2,3,OPERATE,-1,5,0.01\r\n"      // negative time
                "2,4,TRIP,,,\r\n"                // unknown operation
                "3,5,NO OPERATE\r\n";            // too few fields
    }
    RTA_Test reloaded;
    ASSERT_EQ(reloaded.LoadFromFile((folder.path / "t.rta").string()), 0) << "the test itself still loads";
    // Each of the six bad lines gives one problem while the sound first line is still applied, and
    // loading the side file does not mark the test modified.
    EXPECT_EQ(reloaded.ExpectationProblems().size(), 6u);
    EXPECT_EQ(reloaded.State(2)->Expectation(1), MustOperate(0.1, 5, 0.01));
    EXPECT_FALSE(reloaded.IsModified());

    // The temporary stream writes and closes at the end of this statement, before the reload reads
    // the file.
    std::ofstream(folder.path / "t.rtv", std::ios::binary) << "\x89PNG garbage";
    ASSERT_EQ(reloaded.LoadFromFile((folder.path / "t.rta").string()), 0);
    // A file that cannot be read as a side file is reported as a single problem, not one per line.
    EXPECT_EQ(reloaded.ExpectationProblems().size(), 1u);
}
