/*
 * Front panel dialog that drives the KTU by hand. It keeps its own one-state test in panelTest_,
 * built from the given test's configuration, and shows that state's twelve channels, frequency,
 * ten contact outputs and six sense inputs. Start writes a script from the state and downloads it,
 * DownloadFinished runs it, and ShowRunning records the values as applied once the link reports
 * Running. While a test runs, every field change is parsed into the state and sent as a live
 * command, and a refusal received in LineReceived rolls back the diagram's applied value. Closing
 * stops the outputs and saves the position and the values.
 */
#include "ui/frontpanel/TFPanelFRM.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

#include "model/Messages.h"
#include "settings/Settings.h"
#include "ui/common/FormPosition.h"
#include "ui/common/Prompt.h"
#include "ui/common/QtText.h"
#include "ui/frontpanel/PanelCodes.h"
#include "ui/frontpanel/PanelScriptFile.h"
#include "ui/frontpanel/PanelSettings.h"
#include "ui/help/HelpViewer.h"
#include "ui/relay/TConfigFRM.h"
#include "ui/run/TCommFRM.h"
#include "uut/RTA_UUT.h"

namespace kov {

namespace {

constexpr const char* kCaption = QT_TRANSLATE_NOOP("kov::TFPanelFRM", "Front Panel");

// The running mark's frames; the seventh is one character longer, as the KTU's panel always had it.
const char* const kMarkFrames[12] = {">     ", " >    ", "  >   ", "   >  ", "    > ", "     >",
                                     "      <", "     < ", "    <  ", "   <   ", "  <    ", " <     "};
// Kept outside the dialog, so the running mark continues from where it was when the panel is
// opened again. It stays within 1 to 12 because AdvanceAnimation wraps it with % 12 + 1.
int gMarkPosition = 1;  // 1..12, kept for the life of the program

const char* const kOverflowWarning = QT_TRANSLATE_NOOP(
    "kov::TFPanelFRM",
    "KTU ERR 05 - KTU Memory Overflow.  Hazardous voltages\r\nmay be present!  Active test is still running. "
    "To clear memory\r\noverflow and restart test press the start button.");

// Gives an unlit LED and the idle status panel the look of a plain button face.
const QString kButtonFace = QStringLiteral("background-color: palette(button); color: black;");

QDoubleSpinBox* SpinEdit(QWidget* parent, const QString& name, int decimals, double step, double low, double high)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setLocale(QLocale::c());  // "." as the decimal separator whatever the user's locale
    spin->setDecimals(decimals);
    spin->setSingleStep(step);
    spin->setRange(low, high);
    // A typed value goes out when it is confirmed (Enter, leaving the field, arrows), never half typed.
    spin->setKeyboardTracking(false);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

std::string FieldText(const QDoubleSpinBox* spin)
{
    // Writes two decimals in the C locale, so 12.5 becomes "12.50". Channel values reach the state
    // and the settings in this text form.
    return FromQt(QString::number(spin->value(), 'f', 2));
}

double ReadNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Text that is empty or cannot be read gives 0. For example, nothing stored yet sets
    // magnitudes to 0, and the frequency field then clamps 0 up to its lower limit.
    return ok ? value : 0.0;
}

bool SameRelay(const std::string& a, const std::string& b)
{
    // Relay names that differ only in letter case count as the same relay.
    return ToQt(a).compare(ToQt(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

int TFPanelFRM::RunningMarkPosition()
{
    return gMarkPosition;
}

TFPanelFRM::TFPanelFRM(TCommFRM& comm, const RTA_Test& test, QWidget* parent) : QDialog(parent), comm_(comm)
{
    // The wait cursor covers building the controls and filling them from the settings and the test
    // configuration.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setObjectName(QString(settings::section::FrontPanelWindow));  // also the section of its position
    setWindowTitle(tr(kCaption));
    panelTest_ = std::make_unique<RTA_Test>();
    // The dialog owns a new test that takes only the given test's configuration. Every change made
    // on the panel goes into this copy.
    panelTest_->ApplyConfiguration(test.Configuration());
    samplesPerCycle_ = panel::kInitialSamplesPerCycle;
    BuildControls();
    InitPanel();
    QApplication::restoreOverrideCursor();
    // RunFinished updates the controls only after Start or Stop has set this flag.
    runStarted_ = false;
    // Marking the panel open and registering as an observer lets the link call LineReceived,
    // InputIndicatorChanged and FrontPanelRunningMarkAdvanced here. The destructor undoes both.
    comm_.Link().SetFrontPanelOpen(true);
    comm_.Link().AddObserver(this);
    // Live commands go out only once the KTU runs the panel's test ("ET" sent).
    connect(&comm_.Link(), &CommLink::ActivityChanged, this, [this](LinkActivity activity) {
        // awaitingRun_ makes sure that only the run DownloadFinished started can switch the panel
        // to running. Other activity changes on the link are ignored.
        if (awaitingRun_ && activity == LinkActivity::Running)
            ShowRunning();
    });
}

TFPanelFRM::~TFPanelFRM()
{
    comm_.Link().RemoveObserver(this);
    comm_.Link().SetFrontPanelOpen(false);
}

void TFPanelFRM::BuildControls()
{
    auto* channels = new QGroupBox(tr("Analog Channel Status"), this);
    auto* grid = new QGridLayout(channels);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    const QString headings[] = {tr("Ch"), tr("Name"), tr("Magnitude"), tr("Sync."), tr("Angle"), tr("Sync.")};
    for (int column = 0; column < 6; ++column) {
        auto* heading = new QLabel(headings[column], channels);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        grid->addWidget(heading, 0, column, column == 1 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    for (int i = 1; i <= 12; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        grid->addWidget(new QLabel(QString::number(i), channels), i, 0, Qt::AlignRight);
        lblChan[k] = new QLabel(channels);
        lblChan[k]->setObjectName(QStringLiteral("lblChan%1").arg(i));
        lblChan[k]->setMinimumWidth(110);
        grid->addWidget(lblChan[k], i, 1);
        // The maximum of 1 is a placeholder. InitPanel and RestorePanelValues replace it with each
        // used channel's scale times kMagnitudeLimitFactor.
        mChan[k] = SpinEdit(channels, QStringLiteral("mChan%1").arg(i), 2, 0.1, 0, 1);
        mChan[k]->setMinimumWidth(90);
        grid->addWidget(mChan[k], i, 2);
        mSync[k] = new QCheckBox(channels);
        mSync[k]->setObjectName(QStringLiteral("mSync%1").arg(i));
        grid->addWidget(mSync[k], i, 3, Qt::AlignHCenter);
        aChan[k] = SpinEdit(channels, QStringLiteral("aChan%1").arg(i), 2, 0.1, -360, 360);
        aChan[k]->setSuffix(QStringLiteral("°"));
        aChan[k]->setMinimumWidth(90);
        grid->addWidget(aChan[k], i, 4);
        aSync[k] = new QCheckBox(channels);
        aSync[k]->setObjectName(QStringLiteral("aSync%1").arg(i));
        grid->addWidget(aSync[k], i, 5, Qt::AlignHCenter);
        // Capturing i by value makes each field report its own channel, numbered from 1, to the
        // shared handler.
        connect(mChan[k], &QDoubleSpinBox::valueChanged, this, [this, i] { MagnitudeOrAngleChanged(i); });
        connect(aChan[k], &QDoubleSpinBox::valueChanged, this, [this, i] { MagnitudeOrAngleChanged(i); });
    }

    auto* frequency = new QGroupBox(tr("Frequency"), this);
    auto* frequencyLayout = new QHBoxLayout(frequency);
    mFreq = SpinEdit(frequency, QStringLiteral("mFreq"), 1, 0.1, panel::kLowestFrequency, panel::kHighestFrequency);
    // 60 is the value only until InitPanel loads the stored frequency.
    mFreq->setValue(60.0);
    frequencyLayout->addWidget(mFreq);
    frequencyLayout->addWidget(new QLabel(tr("Hz"), frequency));
    connect(mFreq, &QDoubleSpinBox::valueChanged, this, [this] { FrequencyChanged(); });

    auto incrementGroup = [this](const QString& title, const QString& spinName, QDoubleSpinBox*& spin,
                                 const QString& upName, QPushButton*& up, const QString& downName,
                                 QPushButton*& down) {
        auto* group = new QGroupBox(title, this);
        auto* layout = new QHBoxLayout(group);
        layout->addWidget(new QLabel(tr("Increment"), group));
        // Both increment fields share the range 0.01 to 99.99 and start at the smallest step.
        spin = SpinEdit(group, spinName, 2, 0.01, 0.01, 99.99);
        spin->setValue(0.01);
        layout->addWidget(spin);
        up = new QPushButton(QStringLiteral("▲"), group);
        up->setObjectName(upName);
        up->setToolTip(tr("Add the increment to every channel marked Sync."));
        down = new QPushButton(QStringLiteral("▼"), group);
        down->setObjectName(downName);
        down->setToolTip(tr("Subtract the increment from every channel marked Sync."));
        for (QPushButton* button : {up, down}) {
            button->setAutoDefault(false);
            // With auto-repeat on, holding a button down sends repeated clicks, so the
            // synchronised fields keep stepping while it is held.
            button->setAutoRepeat(true);
            button->setFixedWidth(32);
            layout->addWidget(button);
        }
        return group;
    };
    QGroupBox* magnitudeSteps = incrementGroup(tr("Mag. Inc/Dec Sync."), QStringLiteral("mIncSpin"), mIncSpin,
                                               QStringLiteral("mUP"), mUP, QStringLiteral("mDN"), mDN);
    QGroupBox* angleSteps = incrementGroup(tr("Angle Inc/Dec Sync."), QStringLiteral("aIncSpin"), aIncSpin,
                                           QStringLiteral("aUP"), aUP, QStringLiteral("aDN"), aDN);
    connect(mUP, &QPushButton::clicked, this, [this] { MagUpClick(); });
    connect(mDN, &QPushButton::clicked, this, [this] { MagDownClick(); });
    connect(aUP, &QPushButton::clicked, this, [this] { AngleUpClick(); });
    connect(aDN, &QPushButton::clicked, this, [this] { AngleDownClick(); });

    auto* outputs = new QGroupBox(tr("Contact Output Status"), this);
    auto* outputGrid = new QGridLayout(outputs);
    outputGrid->setHorizontalSpacing(4);
    for (int n = 1; n <= 10; ++n) {
        const std::size_t k = static_cast<std::size_t>(n - 1);
        sOutput[k] = new QLineEdit(QStringLiteral("O"), outputs);
        sOutput[k]->setObjectName(QStringLiteral("sOutput%1").arg(n));
        sOutput[k]->setReadOnly(true);
        sOutput[k]->setMaxLength(1);
        sOutput[k]->setAlignment(Qt::AlignCenter);
        sOutput[k]->setFixedWidth(26);
        sOutput[k]->setToolTip(tr("Double-click, Space, C or O: close or open output %1").arg(n));
        // The filter is installed on both the field and its number label, so a double-click on
        // either one reaches eventFilter and toggles the output.
        sOutput[k]->installEventFilter(this);
        outputGrid->addWidget(sOutput[k], 0, n - 1, Qt::AlignHCenter);
        lblOutput[k] = new QLabel(QString::number(n), outputs);
        lblOutput[k]->setObjectName(QStringLiteral("lblOutput%1").arg(n));
        lblOutput[k]->setAlignment(Qt::AlignHCenter);
        lblOutput[k]->installEventFilter(this);
        outputGrid->addWidget(lblOutput[k], 1, n - 1, Qt::AlignHCenter);
        ShowOutput(n, false);
    }

    auto* inputs = new QGroupBox(tr("Sense Input Status"), this);
    auto* inputGrid = new QGridLayout(inputs);
    for (int i = 1; i <= 6; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        led[k] = new QLabel(inputs);
        led[k]->setObjectName(QStringLiteral("led%1").arg(i));
        led[k]->setFixedSize(22, 22);
        led[k]->setFrameShape(QFrame::Panel);
        led[k]->setFrameShadow(QFrame::Sunken);
        led[k]->setAlignment(Qt::AlignCenter);
        inputGrid->addWidget(led[k], 0, i - 1, Qt::AlignHCenter);
        lblInput[k] = new QLabel(QString::number(i), inputs);
        lblInput[k]->setObjectName(QStringLiteral("lblInput%1").arg(i));
        lblInput[k]->setAlignment(Qt::AlignHCenter);
        lblInput[k]->installEventFilter(this);
        inputGrid->addWidget(lblInput[k], 1, i - 1, Qt::AlignHCenter);
        // The input's number label is filtered too. In eventFilter, a double-click on it toggles
        // the output with the same number.
        SetIndicator(i, false);
    }

    auto* relay = new QGroupBox(tr("Relay"), this);
    auto* relayLayout = new QVBoxLayout(relay);
    lblRelay = new QLabel(relay);
    lblRelay->setObjectName(QStringLiteral("lblRelay"));
    lblRelay->setAlignment(Qt::AlignCenter);
    QFont relayFont = lblRelay->font();
    relayFont.setBold(true);
    relayFont.setPointSizeF(relayFont.pointSizeF() * 1.2);
    lblRelay->setFont(relayFont);
    lblRelay->setStyleSheet(QStringLiteral("color: blue;"));
    relayLayout->addWidget(lblRelay);
    btnNewRelay = new QPushButton(tr("New Relay..."), relay);
    btnNewRelay->setObjectName(QStringLiteral("btnNewRelay"));
    btnNewRelay->setAutoDefault(false);
    relayLayout->addWidget(btnNewRelay);
    connect(btnNewRelay, &QPushButton::clicked, this, [this] { NewRelayClick(); });

    grpOutStatus = new QGroupBox(tr("Outputs Disabled"), this);
    grpOutStatus->setObjectName(QStringLiteral("grpOutStatus"));
    auto* statusLayout = new QHBoxLayout(grpOutStatus);
    pnlOutStatus = new QLabel(grpOutStatus);
    pnlOutStatus->setObjectName(QStringLiteral("pnlOutStatus"));
    pnlOutStatus->setFrameShape(QFrame::Panel);
    pnlOutStatus->setFrameShadow(QFrame::Sunken);
    pnlOutStatus->setAlignment(Qt::AlignCenter);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setBold(true);
    pnlOutStatus->setFont(fixed);
    pnlOutStatus->setMinimumWidth(90);
    // An enabled pnlOutStatus is what Running() reports as a running test. Only ShowRunning
    // enables it, and ShowStopped and ShowStillRunning disable it again.
    pnlOutStatus->setEnabled(false);
    pnlOutStatus->setStyleSheet(kButtonFace);
    statusLayout->addWidget(pnlOutStatus, 1);
    btnStart = new QPushButton(tr("Start"), grpOutStatus);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStop = new QPushButton(tr("Stop"), grpOutStatus);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    for (QPushButton* button : {btnStart, btnStop}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(80);
        statusLayout->addWidget(button);
    }
    // Start and Stop take turns in the same place. Only ShowStillRunning shows both at once.
    btnStop->hide();
    connect(btnStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { StopClick(); });

    Diagram = new PhasorDiagram(this);

    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    btnHelp = new QPushButton(tr("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { HelpClick(); });

    // Channels on the left; the relay, the run status and the diagram on the right.
    auto* right = new QVBoxLayout;
    right->addWidget(relay);
    right->addWidget(grpOutStatus);
    right->addWidget(Diagram, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(channels);
    top->addLayout(right, 1);
    auto* steps = new QHBoxLayout;
    steps->addWidget(frequency);
    steps->addWidget(magnitudeSteps);
    steps->addWidget(angleSteps);
    steps->addStretch(1);
    auto* contacts = new QHBoxLayout;
    contacts->addWidget(outputs);
    contacts->addWidget(inputs);
    contacts->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(steps);
    layout->addLayout(contacts);
    layout->addLayout(buttons);
}

void TFPanelFRM::InitPanel()
{
    // Set while fields are filled by code. The change handlers return early, so loading the panel
    // neither reparses channels nor sends anything to the KTU.
    initializing_ = true;
    panelTest_->Reset();
    RTA_State& state = *panelTest_->State(1);
    // Every next-state entry points back to state 1, so the panel's single state follows itself.
    for (int entry = 1; entry <= kNextStateCount; ++entry)
        state.SetNextState(entry, 1);
    RestorePanelValues();
    lblRelay->setText(ToQt(panelTest_->RelayName()));
    mFreq->setValue(state.InitialFrequency());
    state.SetMaxTime(RunTime{200000000, "MSEC"});
    for (int i = 1; i <= 12; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const std::string label = panelTest_->ChannelLabel(i);
        const ChannelSetting* setting = state.Channel(i);
        // A row counts as used only if it has both a label and a channel setting. Unused rows are
        // zeroed and disabled, including their Sync boxes, so StepSynchronised skips them.
        const bool used = !label.empty() && setting;
        if (used) {
            // Only leading white space is removed from the label.
            lblChan[k]->setText(ToQt(label).remove(QRegularExpression(QStringLiteral("^\\s+"))));
            // The upper limit first, so a stored magnitude up to it is kept.
            mChan[k]->setMaximum(panelTest_->ChannelScale(i) * panel::kMagnitudeLimitFactor);
            mChan[k]->setValue(setting->Magnitude);
            aChan[k]->setValue(setting->Phase);
            mChan[k]->setSuffix(QLatin1Char(' ') + ToQt(panelTest_->ChannelUnit(i)).trimmed());
        } else {
            lblChan[k]->clear();
            mChan[k]->setSuffix(QString());
            mChan[k]->setValue(0);
            aChan[k]->setValue(0);
        }
        for (QWidget* field : std::initializer_list<QWidget*>{mChan[k], aChan[k], mSync[k], aSync[k]})
            field->setEnabled(used);
    }
    grpOutStatus->setTitle(tr("No Test Executing"));
    // The stopped limits apply until Start replaces them with limits around the chosen frequency.
    SetFrequencyLimits(false);
    // The contact outputs of the new state are all open.
    for (int n = 1; n <= 10; ++n)
        ShowOutput(n, false);
    // The state's outputs are synced to the freshly opened fields, so a later script starts with
    // every contact open.
    UpdateOutputsFromFields();
    initializing_ = false;
    // Runs after initializing_ is cleared, so the diagram shows all the values loaded above at
    // once.
    RefreshDiagram();
}

void TFPanelFRM::RestorePanelValues()
{
    const QString current = ToQt(panelTest_->RelayName());
    const panel::StoredPanel stored = panel::ReadStoredPanel(current);
    bool reset = false;
    // For example, values saved for relay X are reused for relay Y only if CurrentUut lists Y
    // among the relays sharing X. Without CurrentUut, or with no match, every channel starts at 0.
    if (stored.relayType.compare(current, Qt::CaseInsensitive) != 0) {
        // Values kept for another relay fit this one only when both use the same channel type.
        std::vector<std::string> sharing;
        if (CurrentUut)
            CurrentUut->RelaysSharing(FromQt(stored.relayType), sharing);
        const bool shares = std::any_of(sharing.begin(), sharing.end(), [&](const std::string& name) {
            return SameRelay(name, panelTest_->RelayName());
        });
        reset = !shares;
    }
    RTA_State& state = *panelTest_->State(1);
    for (int i = 1; i <= 12; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (panelTest_->ChannelLabel(i).empty())
            continue;
        // The maximum is set before the value, so a stored magnitude is clamped to this relay's
        // limit rather than an earlier one.
        mChan[k]->setMaximum(panelTest_->ChannelScale(i) * panel::kMagnitudeLimitFactor);
        mChan[k]->setValue(reset ? 0.0 : ReadNumber(stored.magnitude[k]));
        aChan[k]->setValue(reset ? 0.0 : ReadNumber(stored.angle[k]));
        // The fields are parsed back as text, so the state holds the values after the spin boxes
        // have clamped and rounded them, exactly as a later live edit would.
        state.ParseChannel(std::to_string(i), FieldText(mChan[k]), "0", FieldText(aChan[k]),
                           panelTest_->Configuration());
    }
    mFreq->setRange(panel::kLowestFrequency, panel::kHighestFrequency);
    // The range is widened to the full span first, so the stored value is clamped only by the
    // overall frequency limits. An unreadable value becomes 0, which clamps up to the lowest
    // frequency.
    mFreq->setValue(ReadNumber(stored.frequency));
    state.SetInitialFrequency(mFreq->value());
}

void TFPanelFRM::SavePanelValues()
{
    std::array<std::optional<std::pair<QString, QString>>, 12> channels;
    for (int i = 1; i <= 12; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (!panelTest_->ChannelLabel(i).empty())
            channels[k] = std::make_pair(ToQt(FieldText(mChan[k])),
                                         ToQt(FieldText(aChan[k])));
    }
    // The frequency is saved as the field's shown text, with one decimal in the C locale, which
    // ReadNumber reads back.
    panel::WriteStoredPanel(ToQt(panelTest_->RelayName()), mFreq->text(), channels);
}

void TFPanelFRM::SetFrequencyLimits(bool starting)
{
    if (starting) {
        // Starting also sets samplesPerCycle_ and sampleTicks_. The script and the frequency and
        // channel commands use both, so this has to happen before the script is written.
        const panel::FrequencyLimits limits = panel::StartingLimits(mFreq->value());
        samplesPerCycle_ = limits.samplesPerCycle;
        sampleTicks_ = limits.sampleTicks;
        mFreq->setRange(limits.lower, limits.upper);
    } else {
        const panel::FrequencyLimits limits = panel::StoppedLimits();
        mFreq->setRange(limits.lower, limits.upper);
    }
}

void TFPanelFRM::UpdateOutputsFromFields()
{
    RTA_State& state = *panelTest_->State(1);
    for (int n = 1; n <= 10; ++n)
        state.SetOutput(n, sOutput[static_cast<std::size_t>(n - 1)]->text() == QLatin1String("C") ? 0 : 1);
}

QString TFPanelFRM::ScriptPath() const
{
    return panel::PanelScriptPath();
}

bool TFPanelFRM::Running() const
{
    return pnlOutStatus->isEnabled();
}

// ---- Start, stop, close ----

void TFPanelFRM::StartClick()
{
    // Ignores calls while Start is not offered, for example when Start is hidden during a run.
    if (!btnStart->isVisible() || !btnStart->isEnabled())
        return;
    btnNewRelay->setEnabled(false);
    btnStart->hide();
    btnStop->show();
    // Stop stays disabled until the download has begun, so it cannot abort before there is
    // anything to stop.
    btnStop->setEnabled(false);
    runStarted_ = true;
    runFailed_ = false;
    // A test the KTU still runs is stopped by the download's status check.
    ktuStillRunning_ = false;
    // The script outputs what the frequency field shows.
    panelTest_->State(1)->SetInitialFrequency(mFreq->value());
    SetFrequencyLimits(true);
    // The script is written from the state, so the outputs shown on the panel are copied into the
    // state first.
    UpdateOutputsFromFields();
    const QString path = ScriptPath();
    QString error;
    if (!panel::WritePanelScript(path, panel::PanelScriptText(*panelTest_, samplesPerCycle_, sampleTicks_), &error)) {
        CurrentPrompt().Message(this, tr("%1 : %2.").arg(ToQt(LoadMessage(msg::Err28)), path));
        ShowStopped(false);
        return;
    }
    QPointer<TFPanelFRM> self(this);
    // The callback can arrive after the dialog has been destroyed. In that case the QPointer is
    // null and the call is dropped.
    const bool started = comm_.Download(PathFromQt(path), PathFromQt(tr(kCaption)), [self](QObject*, int code) {
        if (self)
            self->DownloadFinished(code);
    }, true);
    if (!started) {
        // Something else still works with the KTU (a stop that has not ended yet).
        ShowStopped(false);
        return;
    }
    if (btnStop->isVisible())
        btnStop->setEnabled(true);
}

void TFPanelFRM::DownloadFinished(int code)
{
    if (code != 0) {
        // Any error other than ComErr04 is shown to the user. Every failure code returns the
        // controls to stopped.
        if (code != msg::ComErr04)
            CurrentPrompt().Message(this, ToQt(LoadMessage(static_cast<MessageId>(code))));
        ShowStopped(false);
        return;
    }
    QPointer<TFPanelFRM> self(this);
    const bool started = comm_.Run(PathFromQt(tr(kCaption)), false, [self](QObject*, int runCode) {
        if (self)
            self->RunFinished(runCode);
    });
    if (!started) {
        ShowStopped(false);
        return;
    }
    // If the link is not yet running, the ActivityChanged handler set up in the constructor calls
    // ShowRunning when it is.
    awaitingRun_ = true;
    if (comm_.Link().Activity() == LinkActivity::Running)
        ShowRunning();
}

void TFPanelFRM::ShowRunning()
{
    awaitingRun_ = false;
    // Nothing is marked as running if the run has already failed, or if Stop was hidden because
    // the panel has gone back to stopped in the meantime.
    if (!runFailed_ && btnStop->isVisible()) {
        grpOutStatus->setTitle(tr("Test Running"));
        pnlOutStatus->setEnabled(true);
        pnlOutStatus->setStyleSheet(QStringLiteral("background-color: lime; color: black;"));
        // The KTU outputs the script's values.
        const RTA_State& state = *panelTest_->State(1);
        for (int i = 1; i <= 12; ++i) {
            const ChannelSetting* setting = state.Channel(i);
            // A snapshot of what the script outputs. Unlabelled channels get a default Applied,
            // which the diagram draws as not applied.
            applied_[static_cast<std::size_t>(i - 1)] =
                setting && !panelTest_->ChannelLabel(i).empty() ? Applied{true, setting->Magnitude, setting->Phase}
                                                                 : Applied{};
        }
        appliedFrequency_ = state.InitialFrequency();
        // A value of 0 means no live command is waiting for a possible refusal, so LineReceived
        // restores nothing.
        lastLiveChannel_ = 0;
        RefreshDiagram();
    }
}

void TFPanelFRM::RunFinished(int code)
{
    awaitingRun_ = false;
    if (code != 0) {
        runFailed_ = true;
        // A memory overflow (KtuErr05) beeps and warns, then leaves the panel in the still-running
        // state instead of stopped. ComErr05 ends the run without a message.
        if (code == msg::KtuErr05) {
            CurrentPrompt().Beep();
            CurrentPrompt().Ask(this, tr(kOverflowWarning), Prompt::Icon::Warning, Prompt::Buttons::Ok);
        } else if (code != msg::ComErr05) {
            CurrentPrompt().Message(this, ToQt(LoadMessage(static_cast<MessageId>(code))));
        }
    }
    // Runs only after Start or Stop has set runStarted_, so the panel's controls react only to a
    // run it started or stopped.
    if (runStarted_) {
        if (code == msg::KtuErr05)
            ShowStillRunning();
        else
            ShowStopped(false);
    }
}

void TFPanelFRM::ShowStillRunning()
{
    // The link's run has ended, the KTU's test has not: the values stay drawn as applied, the
    // group and the main window say the KTU still runs, and both Stop and Start are offered.
    ktuStillRunning_ = true;
    pnlOutStatus->setEnabled(false);
    pnlOutStatus->setStyleSheet(QStringLiteral("background-color: orange; color: black;"));
    pnlOutStatus->setText(tr("KTU running"));
    grpOutStatus->setTitle(tr("KTU Still Running"));
    for (int i = 1; i <= 6; ++i)
        SetIndicator(i, false);
    btnStart->show();
    btnStart->setEnabled(true);
    btnStop->show();
    btnStop->setEnabled(true);
    ShowMainIndicator(tr("KTU test still running"), QColor(255, 165, 0));
}

void TFPanelFRM::StopStillRunningTest()
{
    btnStop->setEnabled(false);
    btnStart->setEnabled(false);
    CommLink& link = comm_.Link();
    // The outputs are opened first. The status check that follows then ends the test itself.
    link.SendLiveCommand(panel::kOpenAllOutputs);
    QPointer<TFPanelFRM> self(this);
    // The status check's "AT" stops the KTU's test; its end is confirmed by the KTU's answer.
    const bool checking = link.CheckStatus([self](bool passed) {
        if (!self)
            return;
        // On failure both buttons are re-enabled and the link's last error is shown, so the user
        // can try again.
        if (!passed) {
            self->btnStop->setEnabled(true);
            self->btnStart->setEnabled(true);
            CurrentPrompt().Message(self, ToQt(LoadMessage(static_cast<MessageId>(self->comm_.Link().LastError()))));
            return;
        }
        self->ktuStillRunning_ = false;
        self->ShowStopped(false);
        self->ShowMainIndicator(tr("Ready"), QColor());
    });
    // If the check could not start, the buttons are re-enabled at once, because the callback will
    // not run.
    if (!checking) {
        btnStop->setEnabled(true);
        btnStart->setEnabled(true);
    }
}

void TFPanelFRM::ShowMainIndicator(const QString& text, const QColor& colour)
{
    // The indicator is looked up by object name in the parent's top-level window. If there is no
    // parent or no such label, nothing changes.
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    QLabel* indicator = main ? main->findChild<QLabel*>(QStringLiteral("pnlStatusIndicator")) : nullptr;
    if (!indicator)
        return;
    indicator->setText(text);
    QPalette palette = indicator->palette();
    // An invalid colour restores the button colour and turns auto-fill off, which returns the
    // indicator to its plain look.
    palette.setColor(QPalette::Window, colour.isValid() ? colour : palette.color(QPalette::Button));
    indicator->setAutoFillBackground(colour.isValid());
    indicator->setPalette(palette);
}

void TFPanelFRM::ShowStopped(bool ktuStillRunning)
{
    pnlOutStatus->setEnabled(false);
    pnlOutStatus->setStyleSheet(kButtonFace);
    pnlOutStatus->clear();
    grpOutStatus->setTitle(tr("No Test Executing"));
    for (int i = 1; i <= 6; ++i)
        SetIndicator(i, false);
    btnStop->hide();
    btnStart->show();
    btnStart->setEnabled(true);
    // Back to the stopped limits unless the KTU still outputs (its memory overflow: only Start
    // clears it), so the relay cannot be changed under a running test.
    if (!ktuStillRunning) {
        SetFrequencyLimits(false);
        btnNewRelay->setEnabled(true);
    }
    // Clearing the applied values leaves the diagram with only dashed panel vectors and the
    // frequency shown as off.
    ClearApplied();
}

void TFPanelFRM::StopClick()
{
    if (!btnStop->isVisible() || !btnStop->isEnabled())
        return;
    if (ktuStillRunning_) {
        StopStillRunningTest();
        return;
    }
    btnStop->setEnabled(false);
    // Set here so that the RunFinished caused by the abort still resets the controls through
    // ShowStopped.
    runStarted_ = true;
    StopOutputs();
    SetFrequencyLimits(false);
    btnNewRelay->setEnabled(true);
}

void TFPanelFRM::StopOutputs()
{
    // The command to open all outputs goes out only while a test runs, and the link's current
    // operation is then aborted.
    if (Running())
        comm_.Link().SendLiveCommand(panel::kOpenAllOutputs);
    comm_.Abort();
    // Closed while the KTU still runs after its memory overflow: its test is stopped too.
    if (ktuStillRunning_) {
        ktuStillRunning_ = false;
        comm_.Link().SendLiveCommand(panel::kOpenAllOutputs);
        // The status check's result is ignored here, because the panel is stopping or closing.
        comm_.Link().CheckStatus([](bool) {});
    }
}

void TFPanelFRM::done(int result)
{
    // closing_ makes the stop and the saves run only on the first call, even if done is reached
    // more than once.
    if (!closing_) {
        closing_ = true;
        StopOutputs();
        SaveFormPosition(*this);
        SavePanelValues();
    }
    QDialog::done(result);
}

void TFPanelFRM::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!positioned_) {
        positioned_ = true;
        // On the first show the dialog is fitted to its contents, and RestoreFormPosition then
        // applies the saved position. Later shows keep the current geometry.
        adjustSize();
        RestoreFormPosition(*this);
    }
}

void TFPanelFRM::HelpClick()
{
    ShowHelp(kHelpFrontPanel, this);
}

void TFPanelFRM::NewRelayClick()
{
    if (!btnNewRelay->isEnabled())
        return;
    RelayConfiguration configuration;
    // If the choice is cancelled, panelTest_ is kept, but InitPanel still runs and reloads the
    // stored values into the panel.
    if (ChooseNewTestConfiguration(this, configuration)) {
        panelTest_ = std::make_unique<RTA_Test>();
        panelTest_->SetDescription("");
        panelTest_->ApplyConfiguration(configuration);
        panelTest_->Reset();
    }
    InitPanel();
    adjustSize();
}

// ---- Live changes ----

bool TFPanelFRM::SendLive(const std::string& command)
{
    CommLink& link = comm_.Link();
    // A return value of 0 means the KTU link accepted the command.
    if (link.SendLiveCommand(command) == 0)
        return true;
    // The KTU did not take it: "ET" without its line end, then the command once more.
    link.SendLiveCommand("ET");
    return link.SendLiveCommand(command) == 0;
}

void TFPanelFRM::MagnitudeOrAngleChanged(int channel)
{
    if (initializing_)
        return;
    const std::size_t k = static_cast<std::size_t>(channel - 1);
    RTA_State& state = *panelTest_->State(1);
    const Status status = state.ParseChannel(std::to_string(channel), FieldText(mChan[k]), "0",
                                             FieldText(aChan[k]), panelTest_->Configuration());
    // The command is sent only when the fields parsed and a test runs. When stopped, the parsed
    // values simply go into the next script.
    if (status == 0 && Running()) {
        // The previous applied value is kept so that LineReceived can restore it if the KTU later
        // refuses this command.
        const Applied before = applied_[k];
        if (SendLive(panel::ChannelCommand(*panelTest_, channel, samplesPerCycle_))) {
            const ChannelSetting* setting = state.Channel(channel);
            // The applied value is taken from the state after parsing, so it matches exactly what
            // ChannelCommand sent.
            applied_[k] = Applied{true, setting->Magnitude, setting->Phase};
            beforeLastLive_ = before;
            lastLiveChannel_ = channel;
        }
    }
    RefreshDiagram();
}

void TFPanelFRM::FrequencyChanged()
{
    if (initializing_)
        return;
    const double value = mFreq->value();
    if (!Running()) {
        panelTest_->State(1)->SetInitialFrequency(value);
        RefreshDiagram();
        return;
    }
    // During a run the limits themselves are not sent: a value typed beyond them stops there.
    if (!(value > mFreq->minimum() && value < mFreq->maximum()))
        return;
    panelTest_->State(1)->SetInitialFrequency(value);
    if (SendLive(panel::FrequencyCommand(value, samplesPerCycle_))) {
        appliedFrequency_ = value;
        // A frequency command belongs to no channel, so a refusal of it restores no channel value.
        lastLiveChannel_ = 0;
    }
    RefreshDiagram();
}

void TFPanelFRM::ToggleOutput(int n)
{
    if (n < 1 || n > 10)
        return;
    // A field showing "O" becomes closed, and any other text becomes open.
    ShowOutput(n, sOutput[static_cast<std::size_t>(n - 1)]->text() == QLatin1String("O"));
    UpdateOutputsFromFields();
    // No channel is tracked for output commands, so a refusal leaves the diagram unchanged.
    if (Running() && SendLive(panel::OutputCommand(*panelTest_)))
        lastLiveChannel_ = 0;
}

void TFPanelFRM::ShowOutput(int n, bool closed)
{
    QLineEdit* field = sOutput[static_cast<std::size_t>(n - 1)];
    field->setText(closed ? QStringLiteral("C") : QStringLiteral("O"));
    field->setStyleSheet(closed ? QStringLiteral("background-color: lime; color: black; font-weight: bold;")
                                : QStringLiteral("background-color: white; color: black; font-weight: bold;"));
}

void TFPanelFRM::StepSynchronised(bool magnitude, int sign)
{
    const double step = (magnitude ? mIncSpin : aIncSpin)->value() * sign;
    for (std::size_t k = 0; k < 12; ++k) {
        QCheckBox* sync = magnitude ? mSync[k] : aSync[k];
        QDoubleSpinBox* field = magnitude ? mChan[k] : aChan[k];
        // The enabled check skips unused channels, whose Sync boxes InitPanel disabled even if
        // they are still checked.
        if (sync->isChecked() && sync->isEnabled())
            field->setValue(field->value() + step);  // limited by the field; its change handler sends it
    }
}

void TFPanelFRM::MagUpClick() { StepSynchronised(true, 1); }
void TFPanelFRM::MagDownClick() { StepSynchronised(true, -1); }
void TFPanelFRM::AngleUpClick() { StepSynchronised(false, 1); }
void TFPanelFRM::AngleDownClick() { StepSynchronised(false, -1); }

bool TFPanelFRM::eventFilter(QObject* watched, QEvent* event)
{
    // A value of 0 means the watched object is not one of the output fields or number labels.
    int output = 0;
    for (int n = 1; n <= 10; ++n)
        if (watched == sOutput[static_cast<std::size_t>(n - 1)] || watched == lblOutput[static_cast<std::size_t>(n - 1)])
            output = n;
    for (int n = 1; n <= 6; ++n)
        if (watched == lblInput[static_cast<std::size_t>(n - 1)])
            output = n;  // the input's number label toggles the output of the same number
    if (!output)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        ToggleOutput(output);
        return true;
    }
    // Key presses are handled only in the output field itself, not on the labels.
    if (event->type() == QEvent::KeyPress && watched == sOutput[static_cast<std::size_t>(output - 1)]) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text().toUpper();
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return QDialog::eventFilter(watched, event);  // moving on, not a character for the field
        const QString shown = sOutput[static_cast<std::size_t>(output - 1)]->text();
        // Space always toggles. "C" closes only an open output and "O" opens only a closed one, so
        // repeating a key does nothing. Any other character beeps, and every character is
        // consumed.
        if (text == QLatin1String(" ") || (text == QLatin1String("C") && shown == QLatin1String("O")) ||
            (text == QLatin1String("O") && shown == QLatin1String("C")))
            ToggleOutput(output);
        else if (text != QLatin1String("C") && text != QLatin1String("O"))
            CurrentPrompt().Beep();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- What the link reports ----

void TFPanelFRM::SetIndicator(int input, bool lit)
{
    if (input < 1 || input > 6)
        return;
    led[static_cast<std::size_t>(input - 1)]->setStyleSheet(
        lit ? QStringLiteral("background-color: red; color: white;") : kButtonFace);
    // The "lit" property records the LED's state alongside its style sheet.
    led[static_cast<std::size_t>(input - 1)]->setProperty("lit", lit);
}

void TFPanelFRM::InputIndicatorChanged(int input, bool lit)
{
    SetIndicator(input, lit);
}

void TFPanelFRM::FrontPanelRunningMarkAdvanced()
{
    AdvanceAnimation();
}

void TFPanelFRM::AdvanceAnimation()
{
    pnlOutStatus->setText(QString::fromLatin1(kMarkFrames[gMarkPosition - 1]));
    // Advances one frame and wraps around: position 12 becomes 1 and position 5 becomes 6.
    gMarkPosition = gMarkPosition % 12 + 1;
}

void TFPanelFRM::LineReceived(const std::string& line)
{
    // The KTU answers a live command only when it refuses it: an unknown command, a wrong field, or
    // no test running. The value last sent is then not what it outputs. ("ER0D" answers the bare
    // "ET" sent before a repeated command.)
    if (line != "ER01" && line != "ER02" && line != "ER08")
        return;
    // Only the channel of the most recent live command is restored, to the value it had before
    // that command.
    if (lastLiveChannel_ >= 1 && lastLiveChannel_ <= 12)
        applied_[static_cast<std::size_t>(lastLiveChannel_ - 1)] = beforeLastLive_;
    lastLiveChannel_ = 0;
    RefreshDiagram();
}

void TFPanelFRM::ClearApplied()
{
    // Every channel reverts to a default Applied, which the diagram draws as not applied.
    applied_.fill(Applied{});
    appliedFrequency_ = 0;
    lastLiveChannel_ = 0;
    RefreshDiagram();
}

void TFPanelFRM::RefreshDiagram()
{
    if (!Diagram)
        return;
    std::array<PhasorDiagram::Channel, 12> channels{};
    // Without a state, every channel is drawn as unused.
    const RTA_State* state = panelTest_->State(1);
    for (int i = 1; i <= 12; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        PhasorDiagram::Channel& c = channels[k];
        const ChannelSetting* setting = state ? state->Channel(i) : nullptr;
        // Mirrors InitPanel's rule: a channel is drawn only if it has both a setting and a label.
        c.used = setting && !panelTest_->ChannelLabel(i).empty();
        if (!c.used)
            continue;
        c.label = panelTest_->ChannelLabel(i);
        c.unit = panelTest_->ChannelUnit(i);
        c.magnitude = setting->Magnitude;
        c.angle = setting->Phase;
        c.applied = applied_[k].on;
        c.appliedMagnitude = applied_[k].magnitude;
        c.appliedAngle = applied_[k].angle;
    }
    Diagram->SetChannels(channels);
    Diagram->SetFrequency(appliedFrequency_);
}

void ShowFrontPanel(QWidget* parent, TCommFRM& comm, const RTA_Test& test)
{
    TFPanelFRM panel(comm, test, parent);
    // The dialog runs modally, and its destructor removes it from the link's observers when exec
    // returns.
    panel.exec();
}

}  // namespace kov
