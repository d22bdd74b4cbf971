#pragma once
// The test options dialog: how many times a test runs in a series, and what is shown during and
// after a run. The run commands read the options it leaves in TestOptions.

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;

namespace kov {

struct TestOptions;

class TOptionsFRM : public QDialog {
    Q_OBJECT
public:
    // Reads "RunTimes", "ShowResults" and "ShowRunStatus" of the section "TestOptions" into
    // `options` and shows them; OK writes the edited values there and to the store.
    explicit TOptionsFRM(TestOptions& options, QWidget* parent = nullptr);

    QDoubleSpinBox* spnRunTimes = nullptr;
    QCheckBox* ckboxShowResults = nullptr;
    QCheckBox* ckboxShowRunStatus = nullptr;

    void accept() override;
    void done(int result) override;

private:
    void RunTimesChanged(double value);

    TestOptions& options_;
    bool positionSaved_ = false;
};

}  // namespace kov
