// Shot tests: which points lie inside a characteristic, the shots as typed, the states and expected
// operations a shot list becomes, and the side file that keeps them.

#include <gtest/gtest.h>

#include <memory>

#include "model/RTA_Test.h"
#include "model/ShotTest.h"
#include "uut/RTA_UUT.h"

using namespace kov;

namespace {

class WithRelayDatabase : public ::testing::Environment {
public:
    void SetUp() override { CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut"); }
    void TearDown() override { CurrentUut.reset(); }
};
const auto* const relayDatabase = ::testing::AddGlobalTestEnvironment(new WithRelayDatabase);

Characteristic Mho(double reach, double angle, double offset = 0.0) {
    Characteristic c;
    c.Kind = CharacteristicKind::Mho;
    c.Reach = reach;
    c.Angle = angle;
    c.Offset = offset;
    c.OperateSeconds = 0.02;
    return c;
}

Characteristic Quad(double r, double x, double angle) {
    Characteristic c;
    c.Kind = CharacteristicKind::Quadrilateral;
    c.ResistiveReach = r;
    c.ReactiveReach = x;
    c.Angle = angle;
    return c;
}

TEST(ShotCharacteristic, InsideTheShapes) {
    const struct {
        const char* what;
        Characteristic c;
        PhasorValue z;
        bool inside;
    } rows[] = {
        {"mho on its reach", Mho(3, 75), Polar(3, 75), true},
        {"mho beyond its reach", Mho(3, 75), Polar(3.01, 75), false},
        {"mho at 30 degrees off the angle", Mho(3, 75), Polar(2.5, 45), true},  // 3 cos 30 = 2.6
        {"mho at 45 degrees off the angle", Mho(3, 75), Polar(2.2, 30), false}, // 3 cos 45 = 2.12
        {"mho behind the origin", Mho(3, 75), Polar(0.1, 255), false},
        {"offset mho behind the origin", Mho(3, 75, 0.5), Polar(0.45, 255), true},
        {"offset mho beyond the offset", Mho(3, 75, 0.5), Polar(0.55, 255), false},
        {"quad on the line", Quad(2, 3, 75), Polar(3, 75), true},
        {"quad above the X reach", Quad(2, 3, 75), PhasorValue{0.5, 3.01}, false},
        {"quad R reach parallel to the line", Quad(2, 3, 75), PhasorValue{2 + 2.5 / 3.7320508, 2.5}, true},
        {"quad beyond the R reach", Quad(2, 3, 75), PhasorValue{2.01 + 2.5 / 3.7320508, 2.5}, false},
        {"quad below the directional line", Quad(2, 3, 75), Polar(1, -16), false},
        {"quad above the directional line", Quad(2, 3, 75), Polar(1, -14), true},
        {"quad behind", Quad(2, 3, 75), Polar(0.5, 120), false},
    };
    for (const auto& row : rows) EXPECT_EQ(InsideCharacteristic(row.c, row.z), row.inside) << row.what;
}

TEST(ShotCharacteristic, ShotsAsTyped) {
    std::string problem;
    const Characteristic mho = Mho(3, 75);
    auto shot = ReadShot("A-N 80%", mho, problem);
    ASSERT_TRUE(shot) << problem;
    EXPECT_EQ(shot->Type, FaultType::AN);
    EXPECT_NEAR(std::abs(shot->Impedance - Polar(2.4, 75)), 0.0, 1e-12);
    shot = ReadShot("b-c 0.5+2j", mho, problem);
    ASSERT_TRUE(shot) << problem;
    EXPECT_EQ(shot->Type, FaultType::BC);
    EXPECT_EQ(shot->Impedance, (PhasorValue{0.5, 2}));
    // 100 % of a quadrilateral is its X reach on the line angle.
    shot = ReadShot("A-B-C 100%", Quad(2, 3, 75), problem);
    ASSERT_TRUE(shot);
    EXPECT_NEAR(shot->Impedance.imag(), 3.0, 1e-12);
    Characteristic curve;
    curve.Kind = CharacteristicKind::Curve;
    shot = ReadShot("2.5", curve, problem);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Type, FaultType::ABC);
    EXPECT_EQ(shot->Multiple, 2.5);
    shot = ReadShot("A-N 4x", curve, problem);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Multiple, 4.0);
    for (const char* bad : {"2.4@75", "X-N 1", "A-N", "A-N 1+jj", "A-N 80 %"}) {
        problem.clear();
        EXPECT_FALSE(ReadShot(bad, mho, problem)) << bad;
        EXPECT_NE(problem, "") << bad;
    }
    for (const char* bad : {"0", "-2", "A-N two"}) EXPECT_FALSE(ReadShot(bad, curve, problem)) << bad;
}

TEST(ShotCharacteristic, ExpectedOperations) {
    const Characteristic mho = Mho(3, 75);
    Shot inside{FaultType::AN, Polar(2.4, 75)}, outside{FaultType::AN, Polar(3.6, 75)};
    EXPECT_EQ(ExpectedOperation(mho, inside).Operation, ExpectedOperation::MustOperate);
    EXPECT_EQ(ExpectedOperation(mho, inside).ExpectedSeconds, 0.02);
    EXPECT_EQ(ExpectedOperation(mho, outside).Operation, ExpectedOperation::MustNotOperate);
    Characteristic curve;
    curve.Kind = CharacteristicKind::Curve;
    curve.Curve.Kind = CurveKind::IecStandardInverse;
    curve.Curve.PickupCurrent = 1.0;
    curve.Curve.TimeMultiplier = 0.1;
    Shot twice{FaultType::ABC, {}, 2.0}, below{FaultType::ABC, {}, 0.9};
    // IEC standard inverse at twice the pick-up, TMS 0.1: 0.1 x 0.14 / (2^0.02 - 1) = 1.0029 s.
    EXPECT_NEAR(ExpectedOperation(curve, twice).ExpectedSeconds, 0.1 * 0.14 / (std::pow(2.0, 0.02) - 1.0), 1e-9);
    EXPECT_EQ(ExpectedOperation(curve, below).Operation, ExpectedOperation::MustNotOperate);
}

TEST(ShotTestBuild, ThreeStatesPerShotWithTheFaultsExpectation) {
    RTA_Test test("KOV-D21 DISTANCE");
    ShotPlan plan;
    plan.Element = Mho(3, 75);
    plan.Fault.K0 = Polar(0.8, -5);
    plan.Fault.TestCurrent = 5;
    plan.PrefaultSeconds = 0.2;
    plan.Fault.Load = Polar(1, -30);
    plan.Shots = {{FaultType::AN, Polar(2.4, 75)}, {FaultType::BC, Polar(3.6, 75)}};
    ASSERT_EQ(BuildShotTest(plan, test), "");
    ASSERT_EQ(test.StateCount(), 6);
    EXPECT_EQ(plan.Shots[0].FaultState, 2);
    EXPECT_EQ(plan.Shots[1].FaultState, 5);
    const RTA_State& prefault = *test.State(1);
    const RTA_State& fault = *test.State(2);
    EXPECT_EQ(prefault.NextStateOf(1), 2);
    EXPECT_EQ(fault.NextStateOf(8), 3);
    EXPECT_EQ(test.State(3)->NextStateOf(1), 4);
    EXPECT_EQ(test.State(6)->NextStateOf(1), 0);
    EXPECT_NEAR(prefault.Channel(1)->Magnitude, 1.0, 1e-9);  // the load
    EXPECT_NEAR(test.State(3)->Channel(1)->Magnitude, 0.0, 1e-9);
    EXPECT_NEAR(fault.Channel(1)->Magnitude, 5.0, 1e-9);
    EXPECT_EQ(fault.Input(1)->Function, InputOpenToClose);
    EXPECT_EQ(fault.Input(1)->Terminate, TerminateOnClose);
    EXPECT_EQ(fault.Expectation(1).Operation, ExpectedOperation::MustOperate);
    EXPECT_EQ(test.State(5)->Expectation(1).Operation, ExpectedOperation::MustNotOperate);
    EXPECT_FALSE(test.State(1)->Expectation(1).IsAssessed());
    EXPECT_EQ(prefault.MaxTime().Value, 0.2);

    // A shot the KTU cannot drive leaves the test as it was and names the shot and the channel.
    plan.Shots.push_back({FaultType::AN, Polar(40, 75)});
    const std::string problem = BuildShotTest(plan, test);
    EXPECT_NE(problem.find("Shot 3 (A-N): fault: VA (channel 5)"), std::string::npos) << problem;
    EXPECT_EQ(test.StateCount(), 6);
    plan.Shots.assign(kMaxShotsPerTest + 1, {FaultType::AN, Polar(1, 75)});
    EXPECT_NE(BuildShotTest(plan, test).find("At most 85 shots"), std::string::npos);
}

TEST(ShotSideFile, ReadsBackWhatItWrote) {
    ShotPlan plan;
    plan.Element = Quad(2, 3, 80);
    plan.Element.OperateSeconds = 0.3;
    plan.Element.Input = 2;
    plan.Fault.K0 = PhasorValue{0.6, -0.1};
    plan.Shots = {{FaultType::CAN, PhasorValue{0.5, 1.25}, 0.0, 2}, {FaultType::ABC, Polar(3, 80), 0.0, 5}};
    ShotPlan read;
    std::vector<std::string> problems;
    ASSERT_TRUE(ReadShotFileText(ShotFileText(plan), read, problems)) << problems.front();
    EXPECT_EQ(ShotFileText(read), ShotFileText(plan));
    EXPECT_EQ(read.Shots.size(), 2u);
    EXPECT_EQ(read.Shots[0].FaultState, 2);
    EXPECT_EQ(read.Element.Input, 2);
    Characteristic curve;
    curve.Kind = CharacteristicKind::Curve;
    curve.Curve.Kind = CurveKind::IeeeVeryInverse;
    curve.Curve.TimeMultiplier = 2;
    plan.Element = curve;
    plan.Shots = {{FaultType::ABC, {}, 3.0, 2}};
    ASSERT_TRUE(ReadShotFileText(ShotFileText(plan), read, problems));
    EXPECT_EQ(read.Element.Curve.Kind, CurveKind::IeeeVeryInverse);
    EXPECT_EQ(read.Shots[0].Multiple, 3.0);
    EXPECT_EQ(ShotFileName("/t/zone.rta"), "/t/zone.rtc");

    const struct {
        const char* text;
        const char* problem;
    } rows[] = {
        {"", "the shot file is empty"},
        {"something else\r\n", "line 1: not a shot file"},
        {"KOV-8130 shots 1\r\nshot state=2 type=A-N z=1\r\n", "names no characteristic"},
        {"KOV-8130 shots 1\r\nmho reach=x\r\n", "line 2: bad value for reach: x"},
        {"KOV-8130 shots 1\r\nmho reach=0\r\n", "The mho reach must be above 0 ohm."},
        {"KOV-8130 shots 1\r\ncurve kind=iec-xx\r\n", "line 2: unknown curve iec-xx"},
        {"KOV-8130 shots 1\r\nmho reach=1\r\nshot state=2 type=Q z=1\r\n", "line 3: a shot needs its fault type"},
        {"KOV-8130 shots 1\r\nmho reach=1\r\nzone 2\r\n", "line 3: \"2\" is not a setting"},
        {"KOV-8130 shots 1\r\nmho reach=1\r\nshot state=1e300 type=A-N z=1\r\n", "line 3: a shot's fault state must be 1 to 255"},
        {"KOV-8130 shots 1\r\nmho reach=1\r\nshot state=0 type=A-N z=1\r\n", "line 3: a shot's fault state must be 1 to 255"},
        {"KOV-8130 shots 1\r\nmho reach=1\r\ntiming input=1e300\r\n", "line 3: the trip input must be 1 to 6"},
        {"KOV-8130 shots 1\r\nmho reach=1\r\ntiming input=1.5\r\n", "line 3: the trip input must be 1 to 6"},
    };
    for (const auto& row : rows) {
        problems.clear();
        EXPECT_FALSE(ReadShotFileText(row.text, read, problems)) << row.text;
        ASSERT_FALSE(problems.empty()) << row.text;
        EXPECT_NE(problems.front().find(row.problem), std::string::npos) << problems.front();
    }
}

}  // namespace
