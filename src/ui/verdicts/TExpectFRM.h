#pragma once
// The expected operation of each sense input in one state: must operate (with its time and
// tolerance), must not operate, or not assessed. OK stores what the rows show into the state; the
// curve button fills an expected time from the relay's characteristic.

#include <array>

#include <QDialog>

#include "model/Expectation.h"
#include "model/TripCurves.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace kov {

class RTA_Test;

class TExpectFRM : public QDialog {
    Q_OBJECT
public:
    TExpectFRM(RTA_Test& test, int stateNumber, QWidget* parent = nullptr);

    // One row per sense input.
    struct Row {
        QLabel* Label = nullptr;
        QComboBox* Operation = nullptr;     // "Not assessed", "Must operate", "Must not operate"
        QDoubleSpinBox* ExpectedMs = nullptr;
        QDoubleSpinBox* TolerancePercent = nullptr;
        QDoubleSpinBox* ToleranceMs = nullptr;
        QPushButton* Curve = nullptr;       // "Curve..."
        QLabel* Note = nullptr;
    };
    const Row& RowOf(int input) const { return rows_[static_cast<std::size_t>(input - 1)]; }

    // What row `input` (1..6) now says.
    InputExpectation ExpectationOf(int input) const;
    // Stores every row into the state; true when something changed.
    bool Apply();

public slots:
    void accept() override;

private:
    void UpdateRow(int input);
    void ChooseFromCurve(int input);

    RTA_Test& test_;
    int stateNumber_;
    std::array<Row, 6> rows_{};
};

// Works out an expected operate time from an overcurrent characteristic and a test current.
class TCurveFRM : public QDialog {
    Q_OBJECT
public:
    // currents: the labelled current channels of the state as "label (unit)" with their magnitude.
    TCurveFRM(const QStringList& channelNames, const QList<double>& channelMagnitudes, QWidget* parent = nullptr);

    CurveSetting Setting() const;
    double Current() const;
    // The operate time of the setting at the current, in seconds; none when it would not operate.
    std::optional<double> OperateSeconds() const { return OperateTimeSeconds(Setting(), Current()); }

    QComboBox* CurveCmb = nullptr;
    QDoubleSpinBox* PickupSpn = nullptr;
    QDoubleSpinBox* MultiplierSpn = nullptr;
    QDoubleSpinBox* DefiniteSpn = nullptr;
    QDoubleSpinBox* DefiniteAboveSpn = nullptr;
    QDoubleSpinBox* MinimumSpn = nullptr;
    QComboBox* ChannelCmb = nullptr;
    QDoubleSpinBox* CurrentSpn = nullptr;
    QLabel* ResultLbl = nullptr;
    QPushButton* OkBtn = nullptr;

private:
    void Update();

    QList<double> magnitudes_;
};

}  // namespace kov
