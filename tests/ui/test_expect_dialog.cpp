// The expected-operation dialog, the curve calculator and how verdicts are shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <memory>

#include "model/RTA_Test.h"
#include "ui/verdicts/TExpectFRM.h"
#include "ui/verdicts/VerdictView.h"
#include "uut/RTA_UUT.h"

using namespace kov;

namespace {

// The QApplication is made only once per process; argc and argv are static because QApplication
// keeps using them. Each test loads the relay database and the overcurrent sample, then marks the
// test unmodified.
class ExpectDialog : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kov8130-expect-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp) new QApplication(argc, argv);
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
        ASSERT_EQ(test_.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta"), 0);
        test_.ClearModified();
    }
    // The relay database is released so the next test loads its own.
    void TearDown() override { CurrentUut.reset(); }

    RTA_Test test_;
};

}  // namespace

// The first dialog lives in its own scope and is rejected, so nothing it was given reaches the
// state.
TEST_F(ExpectDialog, OkStoresTheRowsAndCancelLeavesTheState) {
    {
        TExpectFRM dialog(test_, 2);
        const TExpectFRM::Row& row = dialog.RowOf(1);
        EXPECT_FALSE(row.ExpectedMs->isEnabled()) << "times only for a must-operate input";
        row.Operation->setCurrentIndex(1);
        EXPECT_TRUE(row.ExpectedMs->isEnabled());
        row.ExpectedMs->setValue(100.0);
        row.TolerancePercent->setValue(5.0);
        row.ToleranceMs->setValue(10.0);
        dialog.RowOf(2).Operation->setCurrentIndex(2);
        dialog.reject();
    }
    EXPECT_FALSE(test_.IsModified());
    EXPECT_FALSE(test_.State(2)->Expectation(1).IsAssessed());

    TExpectFRM dialog(test_, 2);
    dialog.RowOf(1).Operation->setCurrentIndex(1);
    dialog.RowOf(1).ExpectedMs->setValue(100.0);
    dialog.RowOf(1).TolerancePercent->setValue(5.0);
    dialog.RowOf(1).ToleranceMs->setValue(10.0);
    dialog.RowOf(2).Operation->setCurrentIndex(2);
    dialog.accept();
    EXPECT_TRUE(test_.IsModified());
    const InputExpectation e = test_.State(2)->Expectation(1);
    EXPECT_EQ(e.Operation, ExpectedOperation::MustOperate);
    // The dialog takes milliseconds and the state stores seconds: 100 ms becomes 0.1 s and 10 ms
    // becomes 0.01 s, while the percent stays 5.
    EXPECT_DOUBLE_EQ(e.ExpectedSeconds, 0.1);
    EXPECT_DOUBLE_EQ(e.TolerancePercent, 5.0);
    EXPECT_DOUBLE_EQ(e.ToleranceSeconds, 0.01);
    EXPECT_EQ(test_.State(2)->Expectation(2).Operation, ExpectedOperation::MustNotOperate);

    // Reopened, the rows show what the state holds; OK without a change changes nothing.
    test_.ClearModified();
    TExpectFRM again(test_, 2);
    EXPECT_EQ(again.RowOf(1).Operation->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(again.RowOf(1).ExpectedMs->value(), 100.0);
    // Apply reports false when no row differs from the state, and the test stays unmodified.
    EXPECT_FALSE(again.Apply());
    EXPECT_FALSE(test_.IsModified());
}

TEST_F(ExpectDialog, CurveCalculatorFollowsTheCharacteristicAndTheChannel) {
    // One channel with 10 A; index 1 of the channel list is that current, which also fills the
    // current box.
    TCurveFRM curve({QStringLiteral("IA (A)")}, {10.0});
    EXPECT_EQ(curve.ChannelCmb->currentIndex(), 1) << "the state's current is offered first";
    EXPECT_DOUBLE_EQ(curve.CurrentSpn->value(), 10.0);
    curve.PickupSpn->setValue(2.0);
    curve.MultiplierSpn->setValue(0.1);
    ASSERT_TRUE(curve.OperateSeconds().has_value());
    // Pick-up 2 A at 10 A gives a multiple of 5, so 0.1 × 0.14 / (5^0.02 − 1) is about 0.43 s.
    EXPECT_NEAR(*curve.OperateSeconds(), 0.1 * 0.14 / (std::pow(5.0, 0.02) - 1.0), 1e-9);  // IEC SI
    EXPECT_TRUE(curve.OkBtn->isEnabled());

    curve.ChannelCmb->setCurrentIndex(0);
    // At 1.5 A, below the 2 A pick-up, there is no time, OK is disabled and the result label says
    // so.
    curve.CurrentSpn->setValue(1.5);  // below the pick-up
    EXPECT_FALSE(curve.OperateSeconds().has_value());
    EXPECT_FALSE(curve.OkBtn->isEnabled());
    EXPECT_TRUE(curve.ResultLbl->text().contains(QStringLiteral("does not operate")));

    // With definite time the answer is the set 0.25 s for a current above pick-up, here 2.5 A, and
    // the multiplier is disabled.
    curve.CurveCmb->setCurrentIndex(0);  // definite time
    curve.DefiniteSpn->setValue(0.25);
    curve.CurrentSpn->setValue(2.5);
    EXPECT_DOUBLE_EQ(*curve.OperateSeconds(), 0.25);
    EXPECT_FALSE(curve.MultiplierSpn->isEnabled());
}

// The expectation is 100 ms ± 10 ms for input 1 of state 2: a result of 150 ms fails and 105 ms
// passes.
TEST_F(ExpectDialog, VerdictCellsAndRunVerdict) {
    EXPECT_FALSE(HasExpectations(test_));
    EXPECT_TRUE(RunVerdictText(test_).isEmpty());
    InputExpectation e;
    e.Operation = ExpectedOperation::MustOperate;
    e.ExpectedSeconds = 0.1;
    e.ToleranceSeconds = 0.01;
    test_.State(2)->SetExpectation(1, e);
    EXPECT_TRUE(HasExpectations(test_));

    RTA_Result result;
    ResultInput input;
    input.Time = 150.0;
    input.TimeText = ResultTimeText(150.0);
    input.Unit = "MSEC";
    result.SetInput(1, input);
    test_.State(2)->SetResult(result);

    QTableWidget grid(6, 5);
    // Verdicts go into column 4 with one row per input; row 1 has no expectation, so its cell
    // stays empty.
    ShowInputVerdicts(&grid, 4, test_, 2);
    ASSERT_NE(grid.item(0, 4), nullptr);
    EXPECT_EQ(grid.item(0, 4)->text(), QStringLiteral("FAIL"));
    EXPECT_TRUE(grid.item(0, 4)->toolTip().contains(QStringLiteral("150.000 ms")));
    EXPECT_EQ(grid.item(1, 4)->text(), QString());
    EXPECT_EQ(RunVerdictText(test_), QStringLiteral("Verdict: FAIL (1 of 1 failed)"));

    input.Time = 105.0;
    result.SetInput(1, input);
    test_.State(2)->SetResult(result);
    ShowInputVerdicts(&grid, 4, test_, 2);
    EXPECT_EQ(grid.item(0, 4)->text(), QStringLiteral("PASS"));
    EXPECT_EQ(RunVerdictText(test_), QStringLiteral("Verdict: PASS (1 passed)"));
}

