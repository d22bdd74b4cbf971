/*
 * Builds the test options dialog around a caller's TestOptions. The constructor lays out a
 * run-count spin box and two check boxes, reloads the run count and the two show flags from the
 * settings store into the options, and shows them. RunTimesChanged keeps "Show results" cleared
 * and disabled while more than one run is chosen. accept copies the controls back into the options
 * and writes them to the store before closing. done saves the window position once, however the
 * dialog closes.
 */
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
#include "settings/Settings.h"
#include "settings/SettingsStore.h"

namespace kov {

namespace {

constexpr int OptionsHelpTopic = kHelpTestOptions;

}  // namespace

TOptionsFRM::TOptionsFRM(TestOptions& options, QWidget* parent) : QDialog(parent), options_(options)
{
    setObjectName(settings::section::OptionsWindow);
    setWindowTitle(tr("Test Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    spnRunTimes = new QDoubleSpinBox;
    spnRunTimes->setObjectName(QStringLiteral("spnRunTimes"));
    // With no decimals and a step of 1, the double spin box acts as a whole-number count; accept
    // still truncates its value.
    spnRunTimes->setDecimals(0);
    spnRunTimes->setSingleStep(1);
    spnRunTimes->setRange(settings::test_options::RunTimes.minimum, settings::test_options::RunTimes.maximum);
    auto* label = new QLabel(tr("Number of times to run test:"));
    label->setBuddy(spnRunTimes);
    row->addWidget(label);
    row->addWidget(spnRunTimes);
    layout->addLayout(row);
    ckboxShowResults = new QCheckBox(tr("Show results after test concludes"));
    ckboxShowResults->setObjectName(QStringLiteral("ckboxShowResults"));
    ckboxShowRunStatus = new QCheckBox(tr("Show test status while running a test"));
    ckboxShowRunStatus->setObjectName(QStringLiteral("ckboxShowRunStatus"));
    layout->addWidget(ckboxShowResults);
    layout->addWidget(ckboxShowRunStatus);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelp(OptionsHelpTopic, this); });
    // The size is fixed to the laid-out preferred size, which matches the fixed-size window hint.
    adjustSize();
    setFixedSize(sizeHint());

    RestoreFormPosition(*this);
    // "LoadRun" is not edited here: it keeps the value read at start-up.
    const TestOptions stored = settings::ReadTestOptions(SettingsStore());
    // The caller's options are overwritten from the store here, at construction, so they hold the
    // stored values even if the dialog is later cancelled.
    options_.RunTimes = stored.RunTimes;
    options_.ShowResults = stored.ShowResults;
    options_.ShowRunStatus = stored.ShowRunStatus;
    spnRunTimes->setValue(options_.RunTimes);
    ckboxShowResults->setChecked(options_.ShowResults);
    ckboxShowRunStatus->setChecked(options_.ShowRunStatus);
    // This runs once by hand before the connection exists, so the stored count applies the rule at
    // open: a stored RunTimes of 5 opens with Show results cleared and greyed.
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
        // This restores the stored or last accepted choice, not what was ticked before the count
        // went up: tick the box, raise the count to 2, lower it back to 1, and the box shows
        // options_.ShowResults again.
        ckboxShowResults->setChecked(options_.ShowResults);
    }
}

void TOptionsFRM::accept()
{
    // Truncation toward zero turns the spin box value into the whole run count, within the range
    // set from settings::test_options::RunTimes.
    options_.RunTimes = static_cast<int>(std::trunc(spnRunTimes->value()));
    options_.ShowResults = ckboxShowResults->isChecked();
    options_.ShowRunStatus = ckboxShowRunStatus->isChecked();
    SettingsStore store;
    // The edited values reach the store before QDialog::accept closes the dialog.
    settings::WriteEditedTestOptions(store, options_);
    QDialog::accept();
}

void TOptionsFRM::done(int result)
{
    // Both accept and reject end in done, and the flag keeps the position from being saved more
    // than once for this dialog.
    if (!positionSaved_) {
        positionSaved_ = true;
        SaveFormPosition(*this);
    }
    QDialog::done(result);
}

}  // namespace kov
