// The fault calculator on one state: the fields, the calculation on every change, the preview.

#include "ui/fault/TFaultFRM.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "model/RTA_State.h"
#include "ui/common/QtText.h"
#include "ui/plot/PhasorWidget.h"

namespace kov {

namespace {

// Indices of the impedance-form entries, in the order they are added to impedanceForm_.
enum ImpedanceForm { PolarForm, RectangularForm };
// Indices of the source-model entries, in the order they are added to source_; the switches take
// SirChoice through their default branch.
enum SourceChoice { TestCurrentChoice, TestVoltageChoice, SourceImpedanceChoice, SirChoice };

// A number field with an object name, so it can be found by name, and a width capped at 90 pixels.
QLineEdit* NumberEdit(const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(90);
    return edit;
}

// A field's number; false when it holds none.
bool FaultNumber(const QLineEdit* edit, double& value)
{
    // Surrounding blanks are trimmed; an empty or non-numeric text fails the conversion, and a
    // parsed infinity or NaN is refused by the isfinite check.
    bool ok = false;
    value = edit->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

}  // namespace

// original_ and edited_ both start as copies of the test, and every calculation rebuilds edited_
// from original_; number_ is the state number passed to RTA_Test::State.
TFaultFRM::TFaultFRM(const RTA_Test& test, int number, QWidget* parent)
    : QDialog(parent), original_(test), edited_(test), number_(number)
{
    setObjectName(QStringLiteral("FaultFRM"));
    setWindowTitle(tr("Fault on State %1").arg(number));

    type_ = new QComboBox;
    type_->setObjectName(QStringLiteral("FaultType"));
    // Each item carries the fault type's integer as its data, so ReadSetup reads the type from
    // that data rather than from the item's position.
    for (FaultType type : AllFaultTypes())
        type_->addItem(ToQt(FaultTypeName(type)), static_cast<int>(type));

    impedanceForm_ = new QComboBox;
    impedanceForm_->setObjectName(QStringLiteral("ImpedanceForm"));
    impedanceForm_->addItems({tr("|Z| at angle"), tr("R + jX")});
    zFirstLabel_ = new QLabel;
    zSecondLabel_ = new QLabel;
    // These start values are read at once by the FormChanged call at the end of the constructor,
    // so the dialog opens with a calculated fault or a message.
    zFirst_ = NumberEdit("ZFirst", QStringLiteral("2.5"));
    zSecond_ = NumberEdit("ZSecond", QStringLiteral("75"));
    k0Magnitude_ = NumberEdit("K0Magnitude", QStringLiteral("0"));
    k0Angle_ = NumberEdit("K0Angle", QStringLiteral("0"));

    source_ = new QComboBox;
    source_->setObjectName(QStringLiteral("SourceModel"));
    source_->addItems({tr("Test current"), tr("Test voltage"), tr("Source impedance"), tr("SIR")});
    sourceValueLabel_ = new QLabel;
    sourceValue_ = NumberEdit("SourceValue", QStringLiteral("5"));
    sourceAngleLabel_ = new QLabel(tr("Angle (deg)"));
    sourceAngle_ = NumberEdit("SourceAngle", QStringLiteral("85"));
    nominal_ = NumberEdit("NominalVoltage", QStringLiteral("67"));

    auto* fault = new QGroupBox(tr("Fault"));
    auto* faultForm = new QFormLayout(fault);
    faultForm->addRow(tr("Fault type"), type_);
    faultForm->addRow(tr("Impedance"), impedanceForm_);
    auto* zRow = new QHBoxLayout;
    zRow->addWidget(zFirst_);
    zRow->addWidget(zSecondLabel_);
    zRow->addWidget(zSecond_);
    faultForm->addRow(zFirstLabel_, zRow);
    auto* k0Row = new QHBoxLayout;
    k0Row->addWidget(k0Magnitude_);
    k0Row->addWidget(new QLabel(tr("Angle (deg)")));
    k0Row->addWidget(k0Angle_);
    faultForm->addRow(tr("|k0|"), k0Row);

    auto* network = new QGroupBox(tr("Source"));
    auto* networkForm = new QFormLayout(network);
    networkForm->addRow(tr("Source model"), source_);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(sourceValue_);
    sourceRow->addWidget(sourceAngleLabel_);
    sourceRow->addWidget(sourceAngle_);
    networkForm->addRow(sourceValueLabel_, sourceRow);
    networkForm->addRow(tr("Nominal voltage (V, phase-neutral)"), nominal_);

    phasors_ = new PhasorWidget;
    phasors_->setObjectName(QStringLiteral("FaultPhasors"));
    phasors_->setMinimumSize(360, 220);
    values_ = new QLabel;
    values_->setObjectName(QStringLiteral("FaultValues"));
    values_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    values_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("FaultMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->setObjectName(QStringLiteral("FaultButtons"));
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("FaultOk"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("FaultCancel"));
    // OK recalculates first and accepts only while problem_ stays empty; otherwise the dialog
    // stays open and shows the reason.
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        Recalculate();
        if (problem_.isEmpty())
            accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* fields = new QVBoxLayout;
    fields->addWidget(fault);
    fields->addWidget(network);
    fields->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(fields);
    auto* preview = new QVBoxLayout;
    preview->addWidget(phasors_, 1);
    preview->addWidget(values_);
    body->addLayout(preview, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(message_);
    layout->addWidget(buttons_);

    // A change of choice goes through FormChanged, which relabels the fields and then
    // recalculates; a text change only recalculates.
    for (QComboBox* box : {type_, impedanceForm_, source_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { FormChanged(); });
    for (QLineEdit* edit : {zFirst_, zSecond_, k0Magnitude_, k0Angle_, sourceValue_, sourceAngle_, nominal_})
        connect(edit, &QLineEdit::textChanged, this, [this] { Recalculate(); });
    // Sets the labels for the first choices and runs the first calculation, so problem_, the
    // preview and the OK button are settled before the dialog is shown.
    FormChanged();
}

void TFaultFRM::FormChanged()
{
    // The labels follow the impedance form and the source model, and the angle field shows only
    // for the source-impedance model; the other models ignore that field.
    const bool polar = impedanceForm_->currentIndex() == PolarForm;
    zFirstLabel_->setText(polar ? tr("|Z| (ohm)") : tr("R (ohm)"));
    zSecondLabel_->setText(polar ? tr("Angle (deg)") : tr("X (ohm)"));
    switch (source_->currentIndex()) {
    case TestCurrentChoice: sourceValueLabel_->setText(tr("Test current (A)")); break;
    case TestVoltageChoice: sourceValueLabel_->setText(tr("Test voltage (V)")); break;
    case SourceImpedanceChoice: sourceValueLabel_->setText(tr("|Zs| (ohm)")); break;
    default: sourceValueLabel_->setText(tr("SIR")); break;
    }
    const bool angle = source_->currentIndex() == SourceImpedanceChoice;
    sourceAngleLabel_->setVisible(angle);
    sourceAngle_->setVisible(angle);
    Recalculate();
}

bool TFaultFRM::ReadSetup(FaultSetup& setup, QString& problem) const
{
    // Reads one field into value; on failure it writes "<field> needs a number." into problem, and
    // the || chains below stop at the first field that fails.
    const auto need = [&problem](const QLineEdit* edit, const QString& field, double& value) {
        if (FaultNumber(edit, value))
            return true;
        problem = tr("%1 needs a number.").arg(field);
        return false;
    };
    setup.Type = static_cast<FaultType>(type_->currentData().toInt());
    double first = 0.0, second = 0.0;
    const bool polar = impedanceForm_->currentIndex() == PolarForm;
    // The polar form reads |Z| and its angle, the rectangular form R and X; the second field is
    // read only when the first holds a number.
    if (!need(zFirst_, polar ? tr("|Z|") : tr("R"), first) || !need(zSecond_, polar ? tr("The angle of Z") : tr("X"), second))
        return false;
    setup.Impedance = polar ? Polar(first, second) : PhasorValue(first, second);
    double k0 = 0.0, k0Angle = 0.0;
    if (!need(k0Magnitude_, tr("|k0|"), k0) || !need(k0Angle_, tr("The angle of k0"), k0Angle))
        return false;
    setup.K0 = Polar(k0, k0Angle);
    double value = 0.0;
    switch (source_->currentIndex()) {
    case TestCurrentChoice:
        setup.Source = SourceModel::ConstantCurrent;
        if (!need(sourceValue_, tr("The test current"), setup.TestCurrent))
            return false;
        break;
    case TestVoltageChoice:
        setup.Source = SourceModel::ConstantVoltage;
        if (!need(sourceValue_, tr("The test voltage"), setup.TestVoltage))
            return false;
        break;
    case SourceImpedanceChoice: {
        setup.Source = SourceModel::SourceImpedance;
        double angle = 0.0;
        if (!need(sourceValue_, tr("|Zs|"), value) || !need(sourceAngle_, tr("The angle of Zs"), angle))
            return false;
        setup.SourceZ = Polar(value, angle);
        break;
    }
    default:
        // SIR also uses the source-impedance model, with Zs derived from the ratio and
        // setup.Impedance, so the impedance must be read before this step; a ratio of zero is let
        // through and a negative one refused.
        setup.Source = SourceModel::SourceImpedance;
        if (!need(sourceValue_, tr("SIR"), value))
            return false;
        if (value < 0.0) {
            problem = tr("SIR must not be negative.");
            return false;
        }
        // The ratio is of the fault's own loop impedance, as the command line takes it.
        setup.SourceZ = SourceFromSir(value, setup.Impedance);
        break;
    }
    // The nominal voltage is read last, so its message appears only when every earlier field holds
    // a number.
    if (!need(nominal_, tr("The nominal voltage"), setup.NominalVoltage))
        return false;
    // The state keeps the frequency the user set.
    if (const RTA_State* state = original_.State(number_); state && state->InitialFrequency() > 0.0)
        setup.Frequency = state->InitialFrequency();
    return true;
}

void TFaultFRM::Recalculate()
{
    // Starting again from the untouched test each time keeps earlier edits from piling up in
    // edited_.
    edited_ = original_;
    problem_.clear();
    FaultSetup setup;
    FaultResult result;
    std::vector<ChannelPhasor> values;
    // The pointer is into edited_, so ApplyChannelPhasors below writes the fault into the copy
    // that Result returns.
    RTA_State* state = edited_.State(number_);
    const RelayConfiguration& relay = edited_.Configuration();
    if (!state) {
        problem_ = tr("The test has no state %1.").arg(number_);
    } else if (ReadSetup(setup, problem_)) {
        // The checks run in order, and the first failure sets problem_: a missing state, an
        // unreadable field, a calculator error, no matching channels, out-of-range values, then a
        // failed write.
        if (const std::string failure = CalculateFault(setup, result); !failure.empty()) {
            problem_ = ToQt(failure);
        } else {
            values = ChannelPhasors(result.Fault, FindFaultChannels(relay), relay);
            if (values.empty()) {
                problem_ = tr("The relay %1 has no voltage or current channel labelled VA, VB, VC, IA, IB, IC or IN "
                              "for the fault.")
                               .arg(ToQt(relay.RelayName));
            } else if (const auto problems = RangeProblems(values, relay); !problems.empty()) {
                QStringList lines{tr("The KTU cannot drive this fault (the diagram shows the state's own values "
                                     "on these channels):")};
                for (const std::string& line : problems)
                    lines << ToQt(line);
                problem_ = lines.join(QLatin1Char('\n'));
            } else if (const int status = ApplyChannelPhasors(values, setup.Frequency, *state, relay)) {
                problem_ = tr("The fault cannot be written into the state (status %1).").arg(status);
            }
        }
    }
    // The fault's values on the relay's channels, beside the diagram (its arrows carry no labels).
    QStringList rows;
    // One row per channel: a left-aligned label four wide, the magnitude nine wide with three
    // decimals, a left-aligned unit two wide, then the phase eight wide with two decimals and a
    // degree sign; values is empty when an earlier step failed, so no rows appear.
    for (const ChannelPhasor& value : values)
        rows << QStringLiteral("%1 %2 %3  %4\u00b0")
                    .arg(ToQt(value.Label), -4)
                    .arg(value.Magnitude, 9, 'f', 3)
                    .arg(ToQt(value.Unit), -2)
                    .arg(value.Phase, 8, 'f', 2);
    values_->setText(rows.join(QLatin1Char('\n')));
    // With no problem, the diagram shows the state as it stands in edited_ with the fault written
    // in.
    if (problem_.isEmpty()) {
        phasors_->ShowState(&edited_, edited_.State(number_));
    } else {
        // The preview still shows what could be written of a fault the KTU cannot drive (the values
        // within range), so that the engineer sees which phasor is too large.
        edited_ = original_;
        RTA_Test preview(original_);
        if (RTA_State* shown = preview.State(number_)) {
            for (const ChannelPhasor& value : values) {
                // Each phasor is written on its own after a snapshot of the state; a failed write
                // restores the snapshot, so only the failing channels keep the state's own values.
                const RTA_State before = *shown;
                if (ApplyChannelPhasors({value}, setup.Frequency, *shown, relay))
                    shown->Assign(before);  // beyond the channel's range: the state's own value stays
            }
            phasors_->ShowState(&preview, shown);
        } else {
            // Without the state there is nothing to draw, so the diagram is cleared.
            phasors_->ShowState(nullptr, nullptr);
        }
    }
    // setup.Type and result.SourceZ are formatted only when there is no problem, which means the
    // calculation filled them in.
    message_->setText(problem_.isEmpty()
                          ? tr("Fault %1, Z %2 ohm, source %3 ohm: OK writes it into state %4.")
                                .arg(ToQt(FaultTypeName(setup.Type)),
                                     ToQt(PhasorText(setup.Impedance)),
                                     ToQt(PhasorText(result.SourceZ)))
                                .arg(number_)
                          : problem_);
    message_->setStyleSheet(problem_.isEmpty() ? QString() : QStringLiteral("color: #b00000;"));
    // OK is enabled exactly when problem_ is empty, matching the check in the OK handler.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(problem_.isEmpty());
}

// Runs the dialog modally; on Cancel or a remaining problem it returns false and leaves edited
// untouched.
bool ShowFaultDialog(QWidget* parent, const RTA_Test& test, int number, RTA_Test& edited)
{
    TFaultFRM dialog(test, number, parent);
    if (dialog.exec() != QDialog::Accepted || !dialog.Problem().isEmpty())
        return false;
    edited = dialog.Result();
    return true;
}

}  // namespace kov
