#include "ui/dialogs/TOptionsFRM.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "ui/help/HelpViewer.h"
#include "ui/common/FormPosition.h"
#include "ui/editor/TStateFRM.h"
#include "settings/SettingsStore.h"

namespace kov {

namespace {

const QString Section = QStringLiteral("TestOptions");
constexpr int HelpTopic = kHelpTestOptions;

}  // namespace

TOptionsFRM::TOptionsFRM(TestOptions& options, QWidget* parent) : QDialog(parent), options_(options)
{
    setObjectName(QStringLiteral("OptionsFRM"));
    setWindowTitle(QStringLiteral("Test Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    spnRunTimes = new QDoubleSpinBox;
    spnRunTimes->setObjectName(QStringLiteral("spnRunTimes"));
    spnRunTimes->setDecimals(0);
    spnRunTimes->setSingleStep(1);
    spnRunTimes->setRange(1, 1000000);
    auto* label = new QLabel(QStringLiteral("Number of times to run test:"));
    label->setBuddy(spnRunTimes);
    row->addWidget(label);
    row->addWidget(spnRunTimes);
    layout->addLayout(row);
    ckboxShowResults = new QCheckBox(QStringLiteral("Show results after test concludes"));
    ckboxShowResults->setObjectName(QStringLiteral("ckboxShowResults"));
    ckboxShowRunStatus = new QCheckBox(QStringLiteral("Show test status while running a test"));
    ckboxShowRunStatus->setObjectName(QStringLiteral("ckboxShowRunStatus"));
    layout->addWidget(ckboxShowResults);
    layout->addWidget(ckboxShowRunStatus);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelp(HelpTopic, this); });
    adjustSize();
    setFixedSize(sizeHint());

    RestoreFormPosition(*this);
    SettingsStore store;
    options_.RunTimes = store.ReadInteger(Section, QStringLiteral("RunTimes"), 1);
    options_.ShowResults = store.ReadBool(Section, QStringLiteral("ShowResults"), false);
    options_.ShowRunStatus = store.ReadBool(Section, QStringLiteral("ShowRunStatus"), true);
    spnRunTimes->setValue(options_.RunTimes);
    ckboxShowResults->setChecked(options_.ShowResults);
    ckboxShowRunStatus->setChecked(options_.ShowRunStatus);
    RunTimesChanged(spnRunTimes->value());
    connect(spnRunTimes, &QDoubleSpinBox::valueChanged, this, &TOptionsFRM::RunTimesChanged);
}

void TOptionsFRM::RunTimesChanged(double value)
{
    // Results are not shown in the middle of a series.
    if (value > 1) {
        ckboxShowResults->setChecked(false);
        ckboxShowResults->setEnabled(false);
    } else {
        ckboxShowResults->setEnabled(true);
        ckboxShowResults->setChecked(options_.ShowResults);
    }
}

void TOptionsFRM::accept()
{
    options_.RunTimes = static_cast<int>(std::trunc(spnRunTimes->value()));
    options_.ShowResults = ckboxShowResults->isChecked();
    options_.ShowRunStatus = ckboxShowRunStatus->isChecked();
    SettingsStore store;
    store.WriteInteger(Section, QStringLiteral("RunTimes"), options_.RunTimes);
    store.WriteBool(Section, QStringLiteral("ShowResults"), options_.ShowResults);
    store.WriteBool(Section, QStringLiteral("ShowRunStatus"), options_.ShowRunStatus);
    QDialog::accept();
}

void TOptionsFRM::done(int result)
{
    if (!positionSaved_) {
        positionSaved_ = true;
        SaveFormPosition(*this);
    }
    QDialog::done(result);
}

}  // namespace kov
