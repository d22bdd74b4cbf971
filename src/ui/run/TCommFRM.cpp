/*
 * A tool window that shows what the communication link reports: one of two panels, either the run
 * status (state number, test time, six input indicators and the raw result lines on tabs) or the
 * download progress. The window owns a virtual KTU and a CommLink, registers itself as an observer
 * of the link, and forwards every activity request (download, run, abort, close port) to it. The
 * link then calls back the observer methods below, which fill the widgets, switch panels and show
 * or hide the Stop button. Line settings are read once at construction and pushed to the link by
 * ApplySettings, which also decides whether the link drives the virtual KTU.
 */
#include "ui/run/TCommFRM.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/common/FormPosition.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/Prompt.h"
#include "ui/run/TParamsFRM.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

// The Window colour fills the background only because Led turns on autoFillBackground for each
// indicator.
void Paint(QLabel* label, const QColor& background, const QColor& text)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
}

// Builds the numbered indicator for one KTU input. SetLed gives it its colours later.
QLabel* Led(int number)
{
    auto* led = new QLabel(QString::number(number));
    led->setObjectName(QStringLiteral("led") + QString::number(number));
    led->setAlignment(Qt::AlignCenter);
    led->setFixedSize(28, 28);
    led->setFrameStyle(QFrame::Panel | QFrame::Raised);
    led->setAutoFillBackground(true);
    return led;
}

}  // namespace

// The virtual KTU and the link are created in the initializer list, before any widget, so
// ApplySettings at the end of the constructor can hand them to each other.
TCommFRM::TCommFRM(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      virtualKtu_(std::make_unique<VirtualKtu>()),
      link_(std::make_unique<CommLink>())
{
    setObjectName(settings::section::CommWindow);
    setWindowTitle(tr("Test"));

    // Run status panel: "Status" (state, time, inputs) and "KTU" (the raw result lines).
    pnlRunStatus = new QWidget;
    pnlRunStatus->setObjectName(QStringLiteral("pnlRunStatus"));
    auto* runLayout = new QVBoxLayout(pnlRunStatus);
    runLayout->setContentsMargins(6, 6, 6, 6);
    RunPages = new QTabWidget;
    RunPages->setObjectName(QStringLiteral("RunPages"));
    auto* statusPage = new QWidget;
    auto* statusLayout = new QGridLayout(statusPage);
    QFont big = font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    lblState = new QLabel;
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setFont(big);
    lblState->setMinimumWidth(120);
    lblTime = new QLabel;
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setFont(big);
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTime->setMinimumWidth(200);
    statusLayout->addWidget(new QLabel(tr("State No:")), 0, 0);
    statusLayout->addWidget(lblState, 0, 1);
    statusLayout->addWidget(new QLabel(tr("Test Time:")), 1, 0);
    statusLayout->addWidget(lblTime, 1, 1);
    auto* inputs = new QGroupBox(tr("KTU Inputs"));
    auto* inputsLayout = new QHBoxLayout(inputs);
    // led[0] to led[5] hold inputs 1 to 6. SetLed relies on this offset of one.
    for (int i = 0; i < 6; ++i) {
        led[static_cast<std::size_t>(i)] = Led(i + 1);
        inputsLayout->addWidget(led[static_cast<std::size_t>(i)]);
    }
    statusLayout->addWidget(inputs, 2, 0, 1, 2);
    auto* ktuPage = new QWidget;
    auto* ktuLayout = new QVBoxLayout(ktuPage);
    lstResultLines = new QListWidget;
    lstResultLines->setObjectName(QStringLiteral("ResultLines"));
    lstResultLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lstResultLines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lstResultLines->setSelectionMode(QAbstractItemView::NoSelection);
    lstResultLines->setUniformItemSizes(true);
    lstResultLines->setMinimumSize(340, 160);
    ktuLayout->addWidget(lstResultLines);
    RunPages->addTab(statusPage, tr("Status"));
    RunPages->addTab(ktuPage, tr("KTU"));
    // The window opens on the KTU tab (index 1), with the raw result lines.
    RunPages->setCurrentIndex(1);
    runLayout->addWidget(RunPages);

    // Download panel: step text, protocol name and progress.
    pnlDownload = new QWidget;
    pnlDownload->setObjectName(QStringLiteral("pnlDownload"));
    auto* downloadLayout = new QGridLayout(pnlDownload);
    lblDLStatus = new QLabel;
    lblDLStatus->setObjectName(QStringLiteral("lblDLStatus"));
    lblDLStatus->setMinimumWidth(230);
    lblProtocol = new QLabel;
    lblProtocol->setObjectName(QStringLiteral("lblProtocol"));
    QFont bold = font();
    bold.setBold(true);
    lblProtocol->setFont(bold);
    lblProtocol->setMinimumWidth(60);
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    downloadLayout->addWidget(lblDLStatus, 0, 0);
    downloadLayout->addWidget(lblProtocol, 0, 1);
    downloadLayout->addWidget(ProgressBar, 1, 0, 1, 2);

    // The window takes exactly the size of the panel on show.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a fixed size constraint the window takes the layout's size hint, so it shrinks or grows
    // whenever one panel is hidden and the other shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(pnlRunStatus);
    layout->addWidget(pnlDownload);
    btnStop = new QPushButton(tr("&Stop"));
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setToolTip(tr("Abort Test or Download"));
    auto* stopRow = new QHBoxLayout;
    stopRow->setContentsMargins(6, 0, 6, 6);
    stopRow->addStretch(1);
    stopRow->addWidget(btnStop);
    layout->addLayout(stopRow);
    // The Stop button stays hidden until UpdateStopButton finds an activity under way.
    btnStop->hide();
    connect(btnStop, &QPushButton::clicked, this, &TCommFRM::StopRequested);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(kHelpTestStatus, this); });

    // Creation: reset both panels, hide them, read the line settings, observe the link.
    RunDisplayReset();
    // Here DownloadPanelShown only clears the download widgets, because it shows the panel only
    // when the link reports an activity under way.
    DownloadPanelShown();
    pnlRunStatus->hide();
    pnlDownload->hide();
    hide();
    ReadCommSettings(SettingsStore(), settings_);
    // The stored transfer timeout is replaced by the value StartupTransferTimeoutTicks derives
    // from the configured baud rate.
    settings_.TransferTimeoutTicks = StartupTransferTimeoutTicks(settings_.BaudRate);
    virtualKtu_->SetProgram(ProgramDirectory() + QStringLiteral("ktu-sim"));
    // An empty list sets the simulator's base arguments: only the relay option, and only when the
    // relay file exists.
    SetVirtualKtuArguments({});
    connect(virtualKtu_.get(), &VirtualKtu::Failed, this, [](const QString& reason) {
        // The activity then reports COM ERR 01 like any port that cannot be opened.
        qWarning("%s", qPrintable(reason));
    });
    link_->AddObserver(this);
    // ApplySettings runs last, so the link receives the settings read above together with the
    // choice of real port or virtual KTU.
    ApplySettings();
}

TCommFRM::~TCommFRM()
{
    // Closing is emitted while the link still exists and the observer is still registered.
    emit Closing();
    link_->RemoveObserver(this);
    link_.reset();  // lets an ASCII worker run out and closes the port before the KTU goes
    virtualKtu_.reset();
}

// ---- Line settings ----

void TCommFRM::ApplySettings()
{
    // With the virtual KTU chosen the link starts it when an activity needs the port, and opens
    // its pseudo-terminal; a failed start makes the opening fail with COM ERR 01.
    if (UsesVirtualKtu(settings_)) {
        link_->UseVirtualKtu(virtualKtu_.get());
    } else {
        // A real port is chosen, so the link is detached from the simulator before it gets the new
        // settings.
        link_->UseVirtualKtu(nullptr);
        StopVirtualKtu();
    }
    link_->SetSettings(settings_);
}

void TCommFRM::EditSettings(QWidget* parent)
{
    // The dialog gets the window's settings and a callback that closes the link's port.
    TParamsFRM dialog(settings_, [this] { ClosePort(); }, parent);
    dialog.exec();
    // Cancel keeps the values read when the dialog opened; either way the link gets them.
    ApplySettings();
}

void TCommFRM::ClosePort()
{
    link_->ClosePort();
}

// ---- Virtual KTU ----

void TCommFRM::SetVirtualKtuArguments(const QStringList& arguments)
{
    // The caller's arguments are kept so that a later call can put the relay option in front of
    // them again. For example, {"-v"} with the relay file present gives "--relay <path> -v".
    simArguments_ = arguments;
    QStringList all;
    const QString relay = DataFileReadPath(QStringLiteral("ktu-sim-relay.txt"));
    if (QFileInfo::exists(relay))
        all << QStringLiteral("--relay") << relay;
    virtualKtu_->SetArguments(all << simArguments_);
}

// ---- Activities ----

bool TCommFRM::Download(const std::string& fileName, const std::string& caption, CompletionHandler handler,
                        bool showPanel)
{
    // Download, Run, Abort and ShowRunPanel only forward to the link. It reports progress back
    // through the observer methods further down.
    return link_->Download(fileName, caption, std::move(handler), showPanel);
}

bool TCommFRM::Run(const std::string& caption, bool showStatus, CompletionHandler handler)
{
    return link_->Run(caption, showStatus, std::move(handler));
}

int TCommFRM::Abort()
{
    return link_->Abort();
}

void TCommFRM::ShowRunPanel()
{
    link_->ShowRunPanel();
}

// ---- Window ----

void TCommFRM::ShowPanel(QWidget* panel)
{
    // The two panels exclude each other. Whichever is not passed is hidden first.
    QWidget* other = panel == pnlRunStatus ? pnlDownload : pnlRunStatus;
    other->hide();
    panel->show();
    // Only on the first show is the window sized to its contents and moved to the saved position.
    // Later shows keep wherever the user left it.
    if (!positionRestored_) {
        positionRestored_ = true;
        adjustSize();
        RestoreFormPosition(*this);
    }
    UpdateStopButton();
    show();
    raise();
}

void TCommFRM::UpdateStopButton()
{
    // link_ is null once the destructor has reset it, and the Stop button is then hidden.
    const bool underWay = link_ && link_->ActivityUnderWay();
    // isVisibleTo(this) reads the button's own visibility even while the window itself is hidden,
    // so setVisible is called only on a real change.
    if (btnStop->isVisibleTo(this) != underWay)
        btnStop->setVisible(underWay);
}

void TCommFRM::StatusIndicatorChanged(const std::string&, IndicatorColour)
{
    // Every step of a download or run changes the main window's indicator, the end too.
    UpdateStopButton();
}

void TCommFRM::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only hides made by the program emit Hidden. A hide the window system makes on its own, such
    // as minimising, is spontaneous and does not.
    if (!event->spontaneous())
        emit Hidden();
}

void TCommFRM::closeEvent(QCloseEvent* event)
{
    SaveFormPosition(*this);
    QWidget::closeEvent(event);
}

void TCommFRM::SetLed(int input, bool lit)
{
    // input must be 1 to 6. There is no check here. RunDisplayReset loops over exactly that range,
    // and InputIndicatorChanged checks it first.
    QLabel* indicator = led[static_cast<std::size_t>(input - 1)];
    // An unlit indicator goes back to the application's button colour with black text.
    const QColor face = QApplication::palette().color(QPalette::Button);
    if (lit)
        Paint(indicator, Qt::red, Qt::white);
    else
        Paint(indicator, face, Qt::black);
}

void TCommFRM::CaptionChanged(const std::string& caption)
{
    setWindowTitle(PathToQt(caption));
}

void TCommFRM::DownloadPanelShown()
{
    lblDLStatus->clear();
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    // The protocol name and the progress bar stay hidden until ProtocolShown reveals them for the
    // transfer.
    lblProtocol->hide();
    ProgressBar->hide();
    if (link_ && link_->ActivityUnderWay())
        ShowPanel(pnlDownload);
}

void TCommFRM::DownloadStepChanged(const std::string& text)
{
    lblDLStatus->setText(ToQt(text));
}

void TCommFRM::ProtocolShown(const std::string& name)
{
    lblProtocol->setText(ToQt(name));
    lblProtocol->show();
    ProgressBar->show();
}

void TCommFRM::ProgressChanged(int percent)
{
    // Out-of-range values are clamped: 130 shows as 100 and -5 as 0.
    ProgressBar->setValue(qBound(0, percent, 100));
}

void TCommFRM::RunDisplayReset()
{
    lblState->clear();
    lblTime->clear();
    lstResultLines->clear();
    for (int input = 1; input <= 6; ++input)
        SetLed(input, false);
}

void TCommFRM::RunPanelShown()
{
    ShowPanel(pnlRunStatus);
}

void TCommFRM::WindowHidden()
{
    hide();
}

void TCommFRM::StateShown(int stateNumber)
{
    // While the front panel is open, state and time updates are dropped here, so the labels keep
    // their last values.
    if (!link_->FrontPanelOpen())
        lblState->setText(QString::number(stateNumber));
}

void TCommFRM::TimeShown(const std::string& text)
{
    if (!link_->FrontPanelOpen())
        lblTime->setText(ToQt(text));
}

void TCommFRM::InputIndicatorChanged(int input, bool lit)
{
    // With the front panel open its own "Sense Input Status" indicators take the inputs.
    if (!link_->FrontPanelOpen() && input >= 1 && input <= 6)
        SetLed(input, lit);
}

void TCommFRM::ResultLineAdded(const std::string& line)
{
    lstResultLines->addItem(ToQt(line));
    // The list scrolls to the newest line only while it is visible, that is, while the KTU tab is
    // the current one.
    if (lstResultLines->isVisible())
        lstResultLines->scrollToBottom();
}

void TCommFRM::ResultLinesCleared()
{
    lstResultLines->clear();
}

void TCommFRM::TransferErrorShown(const std::string& text)
{
    CurrentPrompt().Message(this, ToQt(text));
}

void TCommFRM::HazardWarningShown(const std::string& text)
{
    CurrentPrompt().Beep();
    // The warning beeps and then asks with a single Ok button. It is parented to the main window
    // when there is one, otherwise to this window.
    CurrentPrompt().Ask(parentWidget() ? parentWidget() : this, ToQt(text), Prompt::Icon::Warning,
                        Prompt::Buttons::Ok);
}

void TCommFRM::PortCloseFailed(const std::string& text)
{
    // The failure text goes through PathToQt, the conversion the window title also uses.
    CurrentPrompt().Message(parentWidget() ? parentWidget() : this, PathToQt(text));
}

}  // namespace kov
