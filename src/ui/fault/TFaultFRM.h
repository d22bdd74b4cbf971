#pragma once
// "Fault": the fault calculator on one state of the open test. The engineer names the fault (type,
// loop impedance, residual compensation, source model, nominal voltage); the dialog computes the
// voltages and currents the relay sees, shows them on the state's phasor diagram while the fields
// change, and says which channel the KTU cannot drive. It works on a copy of the test: OK hands back
// that copy with the fault written into the state's voltage, current and residual channels (the
// other channels keep what they hold), Cancel hands back nothing.

#include <QDialog>

#include "model/FaultCalculator.h"
#include "model/RTA_Test.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace kov {

class PhasorWidget;

class TFaultFRM : public QDialog {
    Q_OBJECT
public:
    TFaultFRM(const RTA_Test& test, int number, QWidget* parent = nullptr);

    // The test with the fault in the state, valid while Problem() is empty.
    const RTA_Test& Result() const { return edited_; }
    // Why the fields give no fault the KTU can drive; empty when OK may be pressed.
    QString Problem() const { return problem_; }

private:
    void Recalculate();
    void FormChanged();
    // The fields as the calculator's input; false with the field at fault named in `problem`.
    bool ReadSetup(FaultSetup& setup, QString& problem) const;

    const RTA_Test original_;
    RTA_Test edited_;
    const int number_;
    QString problem_;

    QComboBox* type_ = nullptr;
    QComboBox* impedanceForm_ = nullptr;
    QLabel* zFirstLabel_ = nullptr;
    QLabel* zSecondLabel_ = nullptr;
    QLineEdit* zFirst_ = nullptr;
    QLineEdit* zSecond_ = nullptr;
    QLineEdit* k0Magnitude_ = nullptr;
    QLineEdit* k0Angle_ = nullptr;
    QComboBox* source_ = nullptr;
    QLabel* sourceValueLabel_ = nullptr;
    QLineEdit* sourceValue_ = nullptr;
    QLabel* sourceAngleLabel_ = nullptr;
    QLineEdit* sourceAngle_ = nullptr;
    QLineEdit* nominal_ = nullptr;
    PhasorWidget* phasors_ = nullptr;
    QLabel* values_ = nullptr;
    QLabel* message_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

// Opens the dialog for state `number` of `test`; true with `edited` holding the test with the fault
// when the user pressed OK.
bool ShowFaultDialog(QWidget* parent, const RTA_Test& test, int number, RTA_Test& edited);

}  // namespace kov
