/*
 * Edits what each of a state's six inputs is expected to do in a test, with a second dialog that
 * works out an expected operate time from a time characteristic. TExpectFRM keeps one row of
 * controls per input and fills it from the state's stored expectation. Times are shown in
 * milliseconds but kept in seconds. On OK, Apply writes back only the expectations that differ.
 * The Curve button offers the state's phasor current channels to TCurveFRM; an accepted time from
 * it goes into that row's expected time.
 */
#include "ui/verdicts/TExpectFRM.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/RTA_Test.h"
#include "ui/common/QtText.h"

namespace kov {
namespace {

// Labels and names keep the bytes of the test file: one byte, one character.
QString Bytes(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// Keyboard tracking is off, so valueChanged fires when an edit is finished rather than on each
// keystroke; the ranges start at 0, so no time or tolerance is negative.
QDoubleSpinBox* NumberBox(double maximum, int decimals, const QString& suffix) {
    auto* box = new QDoubleSpinBox;
    box->setLocale(QLocale::c());  // "." as the decimal separator, as everywhere in the program
    box->setRange(0.0, maximum);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    return box;
}

}  // namespace

TExpectFRM::TExpectFRM(RTA_Test& test, int stateNumber, QWidget* parent)
    : QDialog(parent), test_(test), stateNumber_(stateNumber) {
    setObjectName(QStringLiteral("ExpectFRM"));
    // The state may be missing; the rows then show default expectations and each is marked as not
    // watched.
    const RTA_State* state = test_.State(stateNumber_);
    setWindowTitle(tr("Expected Operation - State %1").arg(stateNumber_));

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("State %1: %2").arg(stateNumber_).arg(state ? Bytes(state->Name()).trimmed() : QString()));
    layout->addWidget(heading);
    auto* help = new QLabel(tr("A must-operate input passes when it operates within the looser of the two "
                               "tolerances around the expected time, counted from the start of the state."));
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* grid = new QGridLayout;
    const QStringList headers = {tr("Input"), tr("Operation"), tr("Expected time"), tr("Tolerance, relative"), tr("Tolerance, absolute"),
                                 QString(), QString()};
    for (int c = 0; c < headers.size(); ++c) grid->addWidget(new QLabel(headers[c]), 0, c);
    // Inputs are numbered 1..6 and stored at rows_[i-1]; grid row i is used because row 0 holds
    // the headers.
    for (int i = 1; i <= 6; ++i) {
        Row& row = rows_[static_cast<std::size_t>(i - 1)];
        const QString label = Bytes(test_.InputLabel(i)).trimmed();
        row.Label = new QLabel(label.isEmpty() ? tr("Input %1").arg(i) : tr("%1  %2").arg(i).arg(label));
        row.Operation = new QComboBox;
        // The item order stands for the ExpectedOperation values: the index is cast straight to
        // and from the enum.
        row.Operation->addItems({tr("Not assessed"), tr("Must operate"), tr("Must not operate")});
        row.ExpectedMs = NumberBox(3'600'000.0, 3, tr(" ms"));
        row.TolerancePercent = NumberBox(100.0, 2, tr(" %"));
        row.ToleranceMs = NumberBox(3'600'000.0, 3, tr(" ms"));
        row.Curve = new QPushButton(tr("Curve..."));
        row.Note = new QLabel;
        const InputExpectation e = state ? state->Expectation(i) : InputExpectation{};
        row.Operation->setCurrentIndex(static_cast<int>(e.Operation));
        // Seconds are shown as milliseconds, so 0.25 s appears as 250.000 ms.
        row.ExpectedMs->setValue(e.ExpectedSeconds * 1000.0);
        row.TolerancePercent->setValue(e.TolerancePercent);
        row.ToleranceMs->setValue(e.ToleranceSeconds * 1000.0);
        // The note is only informative: the row stays editable even when the input is missing or
        // set to InputNoop.
        if (!state || !state->Input(i) || state->Input(i)->Function == InputNoop)
            row.Note->setText(tr("not watched in this state"));
        const int r = i;
        grid->addWidget(row.Label, r, 0);
        grid->addWidget(row.Operation, r, 1);
        grid->addWidget(row.ExpectedMs, r, 2);
        grid->addWidget(row.TolerancePercent, r, 3);
        grid->addWidget(row.ToleranceMs, r, 4);
        grid->addWidget(row.Curve, r, 5);
        grid->addWidget(row.Note, r, 6);
        connect(row.Operation, &QComboBox::currentIndexChanged, this, [this, i] { UpdateRow(i); });
        connect(row.Curve, &QPushButton::clicked, this, [this, i] { ChooseFromCurve(i); });
        // Called once by hand, because setting the index above happened before the signal was
        // connected.
        UpdateRow(i);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TExpectFRM::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TExpectFRM::reject);
    layout->addWidget(buttons);
}

void TExpectFRM::UpdateRow(int input) {
    Row& row = rows_[static_cast<std::size_t>(input - 1)];
    // Only Must operate uses the time, the tolerances and the curve; for the other choices they
    // are greyed out.
    const bool timed = row.Operation->currentIndex() == static_cast<int>(ExpectedOperation::MustOperate);
    for (QWidget* w : {static_cast<QWidget*>(row.ExpectedMs), static_cast<QWidget*>(row.TolerancePercent),
                       static_cast<QWidget*>(row.ToleranceMs), static_cast<QWidget*>(row.Curve)})
        w->setEnabled(timed);
}

InputExpectation TExpectFRM::ExpectationOf(int input) const {
    const Row& row = rows_[static_cast<std::size_t>(input - 1)];
    InputExpectation e;
    e.Operation = static_cast<ExpectedOperation>(row.Operation->currentIndex());
    // For other operations the time fields keep the InputExpectation defaults, so values left in
    // greyed-out boxes are dropped; 1500 ms becomes 1.5 s.
    if (e.Operation == ExpectedOperation::MustOperate) {
        e.ExpectedSeconds = row.ExpectedMs->value() / 1000.0;
        e.TolerancePercent = row.TolerancePercent->value();
        e.ToleranceSeconds = row.ToleranceMs->value() / 1000.0;
    }
    return e;
}

bool TExpectFRM::Apply() {
    RTA_State* state = test_.State(stateNumber_);
    // Returns false when the state cannot be found; otherwise it returns true when at least one
    // input was changed.
    if (!state) return false;
    bool changed = false;
    for (int i = 1; i <= 6; ++i) {
        const InputExpectation e = ExpectationOf(i);
        if (!(state->Expectation(i) == e)) {
            state->SetExpectation(i, e);
            changed = true;
        }
    }
    return changed;
}

void TExpectFRM::accept() {
    // The result of Apply is not used here; the dialog is accepted either way.
    Apply();
    QDialog::accept();
}

void TExpectFRM::ChooseFromCurve(int input) {
    QStringList names;
    QList<double> magnitudes;
    if (const RTA_State* state = test_.State(stateNumber_)) {
        for (int c = 1; c <= kChannelCount; ++c) {
            const std::string unit = test_.ChannelUnit(c);
            const ChannelSetting* setting = state->Channel(c);
            // A channel is offered only when it has a label, has a setting in this state and is a
            // phasor; its unit must also be exactly "A" or "KA" (the match is case-sensitive).
            if (test_.ChannelLabel(c).empty() || !setting || setting->Kind != ChannelKind::Phasor) continue;
            if (unit != "A" && unit != "KA") continue;
            names << tr("%1 (%2)").arg(Bytes(test_.ChannelLabel(c)).trimmed(), Bytes(unit));
            // Names and magnitudes stay parallel, so channel entry k in the dialog matches
            // magnitude k-1.
            magnitudes << setting->Magnitude;
        }
    }
    TCurveFRM curve(names, magnitudes, this);
    if (curve.exec() != QDialog::Accepted) return;
    // When the dialog is cancelled or gives no time, the row's expected time is left as it was.
    if (const std::optional<double> seconds = curve.OperateSeconds())
        rows_[static_cast<std::size_t>(input - 1)].ExpectedMs->setValue(*seconds * 1000.0);
}

TCurveFRM::TCurveFRM(const QStringList& channelNames, const QList<double>& channelMagnitudes, QWidget* parent)
    : QDialog(parent), magnitudes_(channelMagnitudes) {
    setObjectName(QStringLiteral("CurveFRM"));
    setWindowTitle(tr("Expected Time from the Characteristic"));
    auto* form = new QFormLayout(this);
    CurveCmb = new QComboBox;
    // Each item holds its CurveKind as data, and Setting reads the kind from there rather than
    // from the position.
    for (const CurveName& name : CurveNames()) CurveCmb->addItem(tr(name.Name), static_cast<int>(name.Kind));
    CurveCmb->setCurrentIndex(1);
    PickupSpn = NumberBox(1'000'000.0, 3, QString());
    PickupSpn->setValue(1.0);
    MultiplierSpn = NumberBox(1000.0, 3, QString());
    MultiplierSpn->setValue(1.0);
    DefiniteSpn = NumberBox(100'000.0, 3, tr(" s"));
    DefiniteAboveSpn = NumberBox(1000.0, 1, tr(" x pick-up"));
    DefiniteAboveSpn->setValue(20.0);
    // The minimum value, 0, is shown as "never".
    DefiniteAboveSpn->setSpecialValueText(tr("never"));
    MinimumSpn = NumberBox(100'000.0, 3, tr(" s"));
    ChannelCmb = new QComboBox;
    ChannelCmb->addItem(tr("Typed current"));
    ChannelCmb->addItems(channelNames);
    CurrentSpn = NumberBox(1'000'000.0, 3, QString());
    ResultLbl = new QLabel;
    form->addRow(tr("Characteristic:"), CurveCmb);
    form->addRow(tr("Pick-up current:"), PickupSpn);
    form->addRow(tr("Time multiplier (TMS / TD):"), MultiplierSpn);
    form->addRow(tr("Definite time:"), DefiniteSpn);
    form->addRow(tr("Definite above:"), DefiniteAboveSpn);
    form->addRow(tr("Minimum operate time:"), MinimumSpn);
    form->addRow(tr("Current from:"), ChannelCmb);
    form->addRow(tr("Test current:"), CurrentSpn);
    form->addRow(tr("Operate time:"), ResultLbl);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    OkBtn = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // Entry 0 lets the user type a current; choosing a channel copies its magnitude and greys out
    // the box.
    connect(ChannelCmb, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 1 && index <= magnitudes_.size()) CurrentSpn->setValue(magnitudes_[index - 1]);
        CurrentSpn->setEnabled(index == 0);
    });
    for (QDoubleSpinBox* box : {PickupSpn, MultiplierSpn, DefiniteSpn, DefiniteAboveSpn, MinimumSpn, CurrentSpn})
        connect(box, &QDoubleSpinBox::valueChanged, this, &TCurveFRM::Update);
    connect(CurveCmb, &QComboBox::currentIndexChanged, this, &TCurveFRM::Update);
    // Connected first, so this selection copies the first channel's magnitude into the current
    // box, which in turn recalculates.
    if (!magnitudes_.isEmpty()) ChannelCmb->setCurrentIndex(1);
    // Called explicitly so the result and the OK button are set even when no value changed above,
    // for instance with no channels.
    Update();
}

CurveSetting TCurveFRM::Setting() const {
    CurveSetting s;
    s.Kind = static_cast<CurveKind>(CurveCmb->currentData().toInt());
    s.PickupCurrent = PickupSpn->value();
    s.TimeMultiplier = MultiplierSpn->value();
    s.DefiniteSeconds = DefiniteSpn->value();
    s.DefiniteAboveMultiple = DefiniteAboveSpn->value();
    s.MinimumSeconds = MinimumSpn->value();
    return s;
}

double TCurveFRM::Current() const { return CurrentSpn->value(); }

void TCurveFRM::Update() {
    // Only the definite-time kind uses the definite time; the multiplier and "definite above"
    // apply to the other kinds.
    const bool definite = Setting().Kind == CurveKind::DefiniteTime;
    DefiniteSpn->setEnabled(definite);
    MultiplierSpn->setEnabled(!definite);
    DefiniteAboveSpn->setEnabled(!definite);
    const std::string problem = CurveSettingProblem(Setting());
    const std::optional<double> seconds = OperateSeconds();
    // A settings problem is shown first; an empty time is then reported as not operating, and
    // otherwise the time is shown in ms with three decimals, e.g. 0.25 s as "250.000 ms".
    if (!problem.empty())
        ResultLbl->setText(ToQt(problem));
    else if (!seconds)
        ResultLbl->setText(tr("does not operate: the current is not above the pick-up"));
    else
        ResultLbl->setText(tr("%1 ms").arg(*seconds * 1000.0, 0, 'f', 3));
    // OK is enabled only while there is a time to hand back to the row.
    OkBtn->setEnabled(seconds.has_value());
}

}  // namespace kov
