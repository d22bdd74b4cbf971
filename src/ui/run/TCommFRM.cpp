#include "ui/run/TCommFRM.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/common/FormPosition.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/Prompt.h"
#include "ui/run/TParamsFRM.h"
#include "settings/SettingsStore.h"

namespace kov {

namespace {

// How long ktu-sim may take to put up its pseudo-terminal.
constexpr int SimStartMilliseconds = 5000;

void Paint(QLabel* label, const QColor& background, const QColor& text)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
}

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

TCommFRM::TCommFRM(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      link_(std::make_unique<CommLink>())
{
    setObjectName(QStringLiteral("CommFRM"));
    setWindowTitle(QStringLiteral("Test"));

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
    statusLayout->addWidget(new QLabel(QStringLiteral("State No:")), 0, 0);
    statusLayout->addWidget(lblState, 0, 1);
    statusLayout->addWidget(new QLabel(QStringLiteral("Test Time:")), 1, 0);
    statusLayout->addWidget(lblTime, 1, 1);
    auto* inputs = new QGroupBox(QStringLiteral("KTU Inputs"));
    auto* inputsLayout = new QHBoxLayout(inputs);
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
    RunPages->addTab(statusPage, QStringLiteral("Status"));
    RunPages->addTab(ktuPage, QStringLiteral("KTU"));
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
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(pnlRunStatus);
    layout->addWidget(pnlDownload);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(kHelpTestStatus, this); });

    // Creation: reset both panels, hide them, read the line settings, observe the link.
    RunDisplayReset();
    DownloadPanelShown();
    pnlRunStatus->hide();
    pnlDownload->hide();
    hide();
    ReadCommSettings(SettingsStore(), settings_);
    settings_.TransferTimeoutTicks = StartupTransferTimeoutTicks(settings_.BaudRate);
    link_->AddObserver(this);
    ApplySettings();
}

TCommFRM::~TCommFRM()
{
    emit Closing();
    link_->RemoveObserver(this);
    link_.reset();  // lets an ASCII worker run out and closes the port before the KTU goes
    StopVirtualKtu();
}

// ---- Line settings ----

void TCommFRM::ApplySettings()
{
    CommSettings effective = settings_;
    if (UsesVirtualKtu(settings_)) {
        // Until ktu-sim runs the device does not exist, and opening it fails with COM ERR 01.
        effective.PortName = simDevice_.isEmpty() ? std::string("/nonexistent/virtual-ktu") : simDevice_.toStdString();
    } else {
        StopVirtualKtu();
    }
    link_->SetSettings(effective);
}

void TCommFRM::EditSettings(QWidget* parent)
{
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

bool TCommFRM::VirtualKtuRunning() const
{
    return sim_ && sim_->state() == QProcess::Running && !simDevice_.isEmpty();
}

bool TCommFRM::EnsureVirtualKtu()
{
    if (!UsesVirtualKtu(settings_))
        return true;
    if (VirtualKtuRunning())
        return true;
    StopVirtualKtu();

    simDirectory_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kov8130-ktu-XXXXXX"));
    if (!simDirectory_->isValid())
        return false;
    const QString device = simDirectory_->filePath(QStringLiteral("ktu"));
    QStringList arguments{QStringLiteral("--link"), device};
    const QString relay = ProgramDirectory() + QStringLiteral("ktu-sim-relay.txt");
    if (QFileInfo::exists(relay))
        arguments << QStringLiteral("--relay") << relay;
    arguments << simArguments_;
    const QString extra = qEnvironmentVariable("KOV_KTU_SIM_ARGS");
    if (!extra.trimmed().isEmpty())
        arguments << QProcess::splitCommand(extra);

    sim_ = new QProcess(this);
    sim_->setProcessChannelMode(QProcess::SeparateChannels);
    sim_->setStandardErrorFile(QProcess::nullDevice());
    sim_->start(ProgramDirectory() + QStringLiteral("ktu-sim"), arguments);

    // Wait for "ktu-sim ready on PATH" with the event loop running.
    QEventLoop wait;
    QByteArray output;
    bool ready = false;
    connect(sim_, &QProcess::readyReadStandardOutput, &wait, [&] {
        output += sim_->readAllStandardOutput();
        if (output.contains("ktu-sim ready on")) {
            ready = true;
            wait.quit();
        }
    });
    connect(sim_, &QProcess::errorOccurred, &wait, [&] { wait.quit(); });
    connect(sim_, &QProcess::finished, &wait, [&] { wait.quit(); });
    QTimer::singleShot(SimStartMilliseconds, &wait, &QEventLoop::quit);
    if (sim_->state() != QProcess::NotRunning || sim_->error() != QProcess::FailedToStart)
        wait.exec();
    if (!ready) {
        // The link's opening then fails with COM ERR 01, which the run command reports.
        qWarning("The virtual KTU could not be started from %s: %s", qPrintable(sim_->program()),
                 qPrintable(sim_->errorString()));
        StopVirtualKtu();
        ApplySettings();
        return false;
    }
    // ktu-sim keeps writing nothing we need; drop its output so the pipe never fills.
    connect(sim_, &QProcess::readyReadStandardOutput, this, [this] { sim_->readAllStandardOutput(); });
    connect(sim_, &QProcess::finished, this, [this] { simDevice_.clear(); });
    simDevice_ = device;
    ApplySettings();
    return true;
}

void TCommFRM::StopVirtualKtu()
{
    if (!sim_)
        return;
    QProcess* sim = sim_;
    sim_ = nullptr;
    simDevice_.clear();
    sim->disconnect(this);
    if (sim->state() != QProcess::NotRunning) {
        sim->terminate();
        if (!sim->waitForFinished(2000)) {
            sim->kill();
            sim->waitForFinished(1000);
        }
    }
    delete sim;
    simDirectory_.reset();
}

// ---- Activities ----

bool TCommFRM::Prepare()
{
    // The virtual KTU is started before the link opens the port; if it cannot be started the
    // link's opening fails and the activity reports COM ERR 01.
    if (UsesVirtualKtu(settings_) && !VirtualKtuRunning()) {
        if (link_->PortOpen())
            link_->ClosePort();
        EnsureVirtualKtu();
    }
    return true;
}

bool TCommFRM::Download(const std::string& fileName, const std::string& caption, CompletionHandler handler,
                        bool showPanel)
{
    if (link_->ActivityUnderWay())
        return false;
    Prepare();
    return link_->Download(fileName, caption, std::move(handler), showPanel);
}

bool TCommFRM::Run(const std::string& caption, bool showStatus, CompletionHandler handler)
{
    if (link_->ActivityUnderWay())
        return false;
    Prepare();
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
    QWidget* other = panel == pnlRunStatus ? pnlDownload : pnlRunStatus;
    other->hide();
    panel->show();
    if (!positionRestored_) {
        positionRestored_ = true;
        adjustSize();
        RestoreFormPosition(*this);
    }
    show();
    raise();
}

void TCommFRM::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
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
    QLabel* indicator = led[static_cast<std::size_t>(input - 1)];
    const QColor face = QApplication::palette().color(QPalette::Button);
    if (lit)
        Paint(indicator, Qt::red, Qt::white);
    else
        Paint(indicator, face, Qt::black);
}

void TCommFRM::CaptionChanged(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void TCommFRM::DownloadPanelShown()
{
    lblDLStatus->clear();
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    lblProtocol->hide();
    ProgressBar->hide();
    if (link_ && link_->ActivityUnderWay())
        ShowPanel(pnlDownload);
}

void TCommFRM::DownloadStepChanged(const std::string& text)
{
    lblDLStatus->setText(QString::fromStdString(text));
}

void TCommFRM::ProtocolShown(const std::string& name)
{
    lblProtocol->setText(QString::fromStdString(name));
    lblProtocol->show();
    ProgressBar->show();
}

void TCommFRM::ProgressChanged(int percent)
{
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
    if (!link_->FrontPanelOpen())
        lblState->setText(QString::number(stateNumber));
}

void TCommFRM::TimeShown(const std::string& text)
{
    if (!link_->FrontPanelOpen())
        lblTime->setText(QString::fromStdString(text));
}

void TCommFRM::InputIndicatorChanged(int input, bool lit)
{
    // With the front panel open its own "Sense Input Status" indicators take the inputs.
    if (!link_->FrontPanelOpen() && input >= 1 && input <= 6)
        SetLed(input, lit);
}

void TCommFRM::ResultLineAdded(const std::string& line)
{
    lstResultLines->addItem(QString::fromStdString(line));
    if (lstResultLines->isVisible())
        lstResultLines->scrollToBottom();
}

void TCommFRM::ResultLinesCleared()
{
    lstResultLines->clear();
}

void TCommFRM::TransferErrorShown(const std::string& text)
{
    CurrentPrompt().Message(this, QString::fromStdString(text));
}

void TCommFRM::HazardWarningShown(const std::string& text)
{
    CurrentPrompt().Beep();
    CurrentPrompt().Ask(parentWidget() ? parentWidget() : this, QString::fromStdString(text), Prompt::Icon::Warning,
                        Prompt::Buttons::Ok);
}

void TCommFRM::PortCloseFailed(const std::string& text)
{
    CurrentPrompt().Message(parentWidget() ? parentWidget() : this, QString::fromStdString(text));
}

}  // namespace kov
