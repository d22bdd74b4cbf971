// The run commands of the main window and their completion handlers.

#include "ui/run/RunCommands.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>

#include "model/Messages.h"
#include "model/RTA_State.h"
#include "model/RTA_Test.h"
#include "ui/common/Prompt.h"
#include "ui/dialogs/TAboutFRM.h"
#include "ui/run/TCommFRM.h"
#include "ui/dialogs/TOptionsFRM.h"
#include "ui/records/RunRecording.h"
#include "ui/result/TResultFRM.h"
#include "ui/editor/TStateFRM.h"
#include "ui/verdicts/VerdictCommands.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"

namespace kov {

namespace {

// These filter texts are only marked for translation here; they are translated by tr() where they
// are used.
const char* const RtaFilter = QT_TRANSLATE_NOOP("kov::RunCommands", "RTA files (*.RTA)|*.RTA|All files(*.*)|*.*");
const char* const RtpFilter = QT_TRANSLATE_NOOP("kov::RunCommands", "RTP files (*.RTP)|*.RTP|All files(*.*)|*.*");
const char* const RtpFileError = QT_TRANSLATE_NOOP("kov::RunCommands", "File error while trying to saving RTP file.");

QString FileNamePart(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The path with its extension replaced (or added).
QString WithExtension(const QString& path, const QString& extension)
{
    // Only the text after the last dot of the file name is replaced. A dot in the folder, or a
    // leading dot, does not count. For example, "C:/t/a.b.rtp" with ".rta" gives "C:/t/a.b.rta",
    // and ".cfg" gives ".cfg.rta".
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = path.left(path.size() - name.size());
    return folder + base + extension;
}

// The matching test file of a script: same name with ".rta", or ".RTA" when only that one exists.
QString MatchingTestFile(const QString& rtpPath)
{
    // When neither spelling exists, the lower-case path is returned, so a caller must still test
    // whether it exists, as DownloadRtp1Click does.
    const QString lower = WithExtension(rtpPath, QStringLiteral(".rta"));
    if (QFileInfo::exists(lower))
        return lower;
    const QString upper = WithExtension(rtpPath, QStringLiteral(".RTA"));
    return QFileInfo::exists(upper) ? upper : lower;
}

qint64 ModificationTime(const QString& path)
{
    const QFileInfo info(path);
    // A missing file gives 0. Otherwise the time is in milliseconds since the epoch, so two files
    // can be compared directly.
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

QString ScriptPath()
{
    return TestScriptPath();
}

QColor IndicatorBackground(IndicatorColour colour)
{
    // ButtonFace, and any value not listed, falls through to the application's button colour.
    switch (colour) {
    case IndicatorColour::Yellow: return QColor(255, 255, 0);
    case IndicatorColour::Aqua: return QColor(0, 255, 255);
    case IndicatorColour::Fuchsia: return QColor(255, 0, 255);
    case IndicatorColour::Lime: return QColor(0, 255, 0);
    case IndicatorColour::Red: return QColor(255, 0, 0);
    case IndicatorColour::ButtonFace: break;
    }
    return QApplication::palette().color(QPalette::Button);
}

}  // namespace

RunCommands::RunCommands(TStateFRM& mainWindow, TCommFRM& comm) : QObject(&mainWindow), main_(mainWindow), comm_(&comm)
{
    setObjectName(QStringLiteral("RunCommands"));
    comm.Link().AddObserver(this);
    series_ = new RunSeries(comm.Link(), this);
    // The run index is ignored; only whether this run downloads matters.
    series_->BeforeNextRun = [this](int, bool download) { return BeforeNextRun(download); };
    connect(series_, &RunSeries::RunFinished, this, &RunCommands::RunFinished);
    connect(series_, &RunSeries::SeriesEnded, this, &RunCommands::SeriesEnded);
    // Every run, also each of a repeat series and a stopped or failed one, goes into the test records.
    RecordRunsOf(*series_, main_);
    // When the communication window hides, the View Status action is shown released again.
    connect(&comm, &TCommFRM::Hidden, this, [this] { TestStatusButtonPressed(false); });
    // The communication window's Stop button is this command.
    connect(&comm, &TCommFRM::StopRequested, this, &RunCommands::StopTest1Click);
    // The main window is being torn down when the communication window goes; what the link still
    // reports while it ends (an ASCII transfer running out) must not reach the main window.
    connect(&comm, &TCommFRM::Closing, this, [this] {
        // After this, comm_ and series_ are null, which StopAtClose, StartSeries and
        // StopTest1Click check for.
        if (comm_)
            comm_->Link().RemoveObserver(this);
        comm_ = nullptr;
        delete series_;
        series_ = nullptr;
    });
}

RunCommands::~RunCommands()
{
    // The observer is removed only when the Closing handler has not already done it.
    if (comm_)
        comm_->Link().RemoveObserver(this);
}

RunCommands* RunCommands::Of(const TStateFRM& mainWindow)
{
    // Found by object name among direct children only. InstallRunCommands relies on this to
    // install once per main window.
    return mainWindow.findChild<RunCommands*>(QStringLiteral("RunCommands"), Qt::FindDirectChildrenOnly);
}

bool RunCommands::Commit()
{
    // Each command first commits the main window's pending cell edit. A false result means the
    // edit was refused, and the command is dropped.
    main_.CommitPendingEdit();
    return main_.EditValid();
}

// True as soon as any state holds a result.
bool RunCommands::TestHasResults() const
{
    const RTA_Test* test = main_.Test();
    if (!test)
        return false;
    for (int n = 1; n <= test->StateCount(); ++n)
        if (test->State(n) && test->State(n)->Result())
            return true;
    return false;
}

QString RunCommands::TestCaption() const
{
    const RTA_Test* test = main_.Test();
    // The file name without its folder; empty for a test that was never saved.
    return test && !test->FileName().empty() ? FileNamePart(PathToQt(test->FileName())) : QString();
}

void RunCommands::ShowMessage(int code)
{
    CurrentPrompt().Message(&main_, ToQt(LoadMessage(static_cast<MessageId>(code))));
}

// ---- Controls ----

void RunCommands::SetRunControlsBusy()
{
    const auto& act = main_.Act();
    // The front panel's state is recorded only on the change from idle to busy. A second busy call
    // would otherwise record it as disabled.
    if (!busy_)
        frontPanelWasEnabled_ = act.FrontPanel->isEnabled();
    busy_ = true;
    for (QAction* action : {act.FrontPanel, act.DownloadRun, act.DownloadRtp, act.RunLoaded})
        action->setEnabled(false);
    main_.SetTestLockedByRun(true);
    // Stop is the one run action left enabled while busy.
    act.StopTest->setEnabled(true);
}

void RunCommands::SetRunControlsIdle()
{
    const auto& act = main_.Act();
    // The front panel entry comes back as it was (it stays off while its window is not built).
    if (busy_)
        act.FrontPanel->setEnabled(frontPanelWasEnabled_);
    busy_ = false;
    for (QAction* action : {act.DownloadRun, act.DownloadRtp, act.RunLoaded})
        action->setEnabled(true);
    main_.SetTestLockedByRun(false);
    act.StopTest->setEnabled(false);
    for (QAction* action : {act.FrontPanel, act.DownloadRun, act.DownloadRtp, act.RunLoaded, act.StopTest})
        if (action->isCheckable())
            action->setChecked(false);
    RefreshCountPanels();
}

bool RunCommands::CheckNextStateLinks()
{
    RTA_Test* test = main_.Test();
    if (!test)
        return false;
    int stateNumber = 0;
    int entry = 0;
    // On a broken link, stateNumber and entry name the place. The state is selected, the cursor is
    // put on that 1-based entry in column 3 of the selection grid, and the user gets a refusal.
    if (test->CheckNextStates(stateNumber, entry))
        return true;
    main_.GoToState(stateNumber);
    QTableWidget* grid = main_.Ui().SSelStrGrid;
    // The grid gets focus only when its page is showing.
    if (main_.ExtendedPageShowing())
        grid->setFocus(Qt::OtherFocusReason);
    if (entry >= 1 && entry <= grid->rowCount())
        grid->setCurrentCell(entry - 1, 3);
    CurrentPrompt().Refuse(&main_, ToQt(LoadMessage(msg::Err23NextStateMissing)));
    return false;
}

void RunCommands::StopAtClose()
{
    // With the port closed there is nothing to stop.
    if (!comm_ || !comm_->PortOpen())
        return;
    if (series_ && series_->Active())
        series_->Stop();
    else
        comm_->Abort();
    // The program ends: the stop (its status check, and the warning when the KTU cannot be seen
    // to stop) must be over before the link goes. The window is already hidden; no user input is
    // taken while waiting.
    CommLink& link = comm_->Link();
    if (!link.ActivityUnderWay())
        return;
    // The wait ends at ActivityFinished or after twice the transfer timeout plus 5 s. For example,
    // a timeout worth 1000 ms gives at most 7000 ms.
    QEventLoop wait;
    connect(&link, &CommLink::ActivityFinished, &wait, &QEventLoop::quit);
    QTimer::singleShot(static_cast<int>(2 * TicksToMilliseconds(link.Settings().TransferTimeoutTicks) + 5000), &wait,
                       &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

// ---- Series ----

void RunCommands::EndSeries()
{
    runCount_ = 0;
    SetRunControlsIdle();
}

void RunCommands::RefreshCountPanels()
{
    const auto& ui = main_.Ui();
    // The panel shows runCount_ + 1, the number of the run under way, and stays blank until a run
    // has counted. After two counted runs it reads "Test Run Count: 3". EndSeries sets it back to
    // 0, which blanks it.
    if (ui.pnlTestRunCnt)
        ui.pnlTestRunCnt->setText(runCount_ != 0 ? tr("Test Run Count: %1").arg(runCount_ + 1)
                                                 : QString());
}

void RunCommands::IdleMoment()
{
    RefreshCountPanels();
}

// ---- Download and run ----

bool RunCommands::CompileTest()
{
    // The script's folder is created first. A compile error is shown, and false is returned.
    QDir().mkpath(QFileInfo(ScriptPath()).absolutePath());
    try {
        main_.Test()->Compile(PathFromQt(ScriptPath()));
        return true;
    } catch (const RTA_Exception& error) {
        CurrentPrompt().Error(&main_, PathToQt(error.Show()));
    } catch (const std::exception& error) {
        CurrentPrompt().Error(&main_, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void RunCommands::StartSeries(bool download)
{
    // The test options are read into the series options once, when the series starts.
    const TestOptions& options = main_.Options();
    RunSeriesOptions series;
    series.Times = options.RunTimes;
    series.DownloadFirst = download;
    series.DownloadEveryRun = options.LoadRun;
    series.ShowRunStatus = options.ShowRunStatus;
    series.ScriptPath = PathFromQt(ScriptPath());
    series.Caption = PathFromQt(TestCaption());
    runCount_ = 0;
    pendingMessage_ = nullptr;
    // With no link, no series, no test, or a start that fails, the controls go back to idle at
    // once.
    if (!comm_ || !series_ || !main_.Test() || !series_->Start(*main_.Test(), series))
        EndSeries();
}

void RunCommands::DownloadRun1Click()
{
    // A second start is ignored while a series is under way.
    if (series_ && series_->Active())
        return;
    if (!Commit() || !main_.Test() || !CheckNextStateLinks())
        return;
    SetRunControlsBusy();
    StartSeries(true);
}

void RunCommands::RunLoaded1Click()
{
    if (series_ && series_->Active())
        return;
    // No link check here, because nothing is compiled or downloaded first.
    if (!Commit())
        return;
    SetRunControlsBusy();
    StartSeries(false);
}

bool RunCommands::BeforeNextRun(bool download)
{
    // Each run of a series is a fresh "Download Test and Run it" or "Run Test Loaded in KTU".
    if (!Commit())
        return false;
    // False when the edit is refused or, for a run that downloads, the next-state links are
    // broken.
    return !download || (main_.Test() && CheckNextStateLinks());
}

void RunCommands::RunFinished(const RunOutcome& outcome)
{
    // Results are replaced only by a run that completed; otherwise the earlier ones stay, marked.
    main_.SetResultsFromEarlierRun(outcome.Stage != RunStage::Done || outcome.Stopped || outcome.Code != 0
                                       ? TestHasResults()
                                       : false);
    switch (outcome.Stage) {
    // Failed compiles and downloads do not count as runs. Their message is held in pendingMessage_
    // and shown by SeriesEnded once the controls are idle.
    case RunStage::Compile: {
        const QString text = PathToQt(outcome.Text);
        pendingMessage_ = [this, text] { CurrentPrompt().Error(&main_, text); };
        return;
    }
    case RunStage::Download: {
        const int code = outcome.Code;
        pendingMessage_ = [this, code] { ShowMessage(code); };
        return;
    }
    case RunStage::Run:
    case RunStage::Parse:
    case RunStage::Done:
        break;
    }
    // Run, Parse and Done stages count as a run.
    ++runCount_;
    if (outcome.Stopped) {
        // Stopped by the user, or the KTU answered "TA": not reported.
    } else if (outcome.Code != 0) {
        const int code = outcome.Code;
        pendingMessage_ = [this, code] { ShowMessage(code); };
    } else {
        main_.Document().AnnounceResults();
        // The viewer opens as "View Result..." opens it, without committing an edit the user
        // may be in the middle of (a refusal box at the end of a run would only puzzle).
        if (main_.Options().ShowResults)
            main_.ShowResultViewer();
    }
    RefreshCountPanels();
}

void RunCommands::SeriesEnded()
{
    EndSeries();
    if (pendingMessage_) {
        // The message is moved out and cleared before it is shown. A call made while its box is up
        // finds nothing, so the message cannot be shown twice.
        const auto show = std::move(pendingMessage_);
        pendingMessage_ = nullptr;
        show();
    }
}

// ---- Download an RTP File ----

void RunCommands::DownloadRtp1Click()
{
    if (!Commit() || !main_.Test())
        return;
    Prompt& prompt = CurrentPrompt();
    const QString chosen = prompt.OpenFileName(&main_, tr("Open"), tr(RtpFilter),
                                               QDir::current().absoluteFilePath(QStringLiteral("data")));
    if (chosen.isEmpty())
        return;
    const QString rtaPath = MatchingTestFile(chosen);

    // Yes saves the open test under a chosen name, with its results in an ".rtr" file beside it,
    // then opens the matching test. No opens the matching test without saving.
    if (QFileInfo::exists(rtaPath)) {
        const QString question = tr("Save file \"%1\" before loading new file?").arg(TestCaption());
        const Prompt::Answer answer =
            prompt.Ask(&main_, question, Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
        if (answer == Prompt::Answer::Cancel)
            return;
        try {
            if (answer == Prompt::Answer::Yes) {
                RTA_Test* test = main_.Test();
                const QString target = prompt.SaveFileName(&main_, tr("Save As"), tr(RtaFilter),
                                                           QStringLiteral(".rta"), PathToQt(test->FileName()));
                if (target.isEmpty())
                    return;
                // A failed save becomes an RTA_Exception with Err28, which is reported below and
                // ends the command.
                if (!test->SaveToFile(PathFromQt(target)))
                    throw RTA_Exception(msg::Err28, PathFromQt(target));
                const QString results = WithExtension(target, QStringLiteral(".rtr"));
                if (!test->SaveResults(PathFromQt(results)))
                    throw RTA_Exception(msg::Err28, PathFromQt(results));
                main_.Document().AnnounceSaved();
                main_.OpenTestFile(rtaPath);
            } else {
                main_.OpenTestFile(rtaPath);
                const qint64 testTime = ModificationTime(rtaPath);
                const qint64 scriptTime = ModificationTime(chosen);
                // Only a test file strictly newer than the chosen script triggers the question.
                if ((testTime != 0 || scriptTime != 0) && testTime > scriptTime) {
                    const QString newer =
                        tr("Test file \"%1\" is newer than primitive file \"%2\".\r\nClick YES to compile the test file to a "
                           "new primitive file and\r\ndownload it, or NO to just download the primitive file selected.")
                            .arg(FileNamePart(rtaPath), FileNamePart(chosen));
                    // The chosen script is removed first; the freshly compiled one is then renamed
                    // into its place under the same name.
                    if (prompt.Ask(&main_, newer, Prompt::Icon::Question, Prompt::Buttons::YesNo) == Prompt::Answer::Yes &&
                        QFile::remove(chosen)) {
                        // The fresh script replaces the chosen one under the same name.
                        if (!CompileTest())
                            return;
                        if (!QFile::rename(ScriptPath(), chosen))
                            prompt.Message(&main_, tr(RtpFileError));
                    }
                }
            }
        } catch (const RTA_Exception& error) {
            prompt.Error(&main_, PathToQt(error.Show()));
            return;
        }
    } else {
        const QString question = tr("Can not find a matching RTA file for \"%1\".  Results\r\ngenerated from this test "
                                    "will will be incomplete.\r\nDownload the test anyway?")
                                     .arg(FileNamePart(chosen));
        // Without a matching test, the script is downloaded only when the user answers Yes.
        if (prompt.Ask(&main_, question, Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
            return;
    }

    // The window shows the name of the matching test when it is the open one; otherwise the
    // caption rule shows the script's own name.
    const RTA_Test* open = main_.Test();
    // Compared as QFileInfo rather than as strings, so different spellings of the same path can
    // match.
    const bool matchingOpen = open && QFileInfo(PathToQt(open->FileName())) == QFileInfo(rtaPath);
    const QString caption = matchingOpen ? TestCaption() : QString();
    SetRunControlsBusy();
    // The completion callback may come after this object is gone. The QPointer is then null and
    // the call is skipped.
    QPointer<RunCommands> self(this);
    const bool started = comm_->Download(PathFromQt(chosen), PathFromQt(caption), [self](QObject*, int code) {
        if (self)
            self->DownloadOnlyFinished(code);
    }, true);
    // When the download does not start, the controls are released at once.
    if (!started)
        SetRunControlsIdle();
}

void RunCommands::DownloadOnlyFinished(int code)
{
    SetRunControlsIdle();
    // Code 0 means success; any other code is shown as its message.
    if (code != 0)
        ShowMessage(code);
}

// ---- Stop and status ----

void RunCommands::StopTest1Click()
{
    // No commit: the stop must work whatever the editor holds. The outcome reaches the handler
    // of the activity that was stopped.
    if (series_ && series_->Active())
        series_->Stop();
    else if (comm_)
        comm_->Abort();
}

void RunCommands::ViewTestStatus1Click()
{
    if (!Commit())
        return;
    // The status button stays pressed until the communication window emits Hidden.
    TestStatusButtonPressed(true);
    comm_->ShowRunPanel();
}

// ---- Files ----

void RunCommands::SaveAsRtp1Click()
{
    if (!Commit() || !main_.Test() || !CheckNextStateLinks())
        return;
    if (!CompileTest())
        return;
    const RTA_Test& test = *main_.Test();
    // An unsaved test is written as "Untitled.rtp" in the current folder. Otherwise the test's own
    // name is used with ".rtp".
    const QString base = test.FileName().empty() ? QDir::current().absoluteFilePath(QStringLiteral("Untitled"))
                                                 : PathToQt(test.FileName());
    const QString target = WithExtension(base, QStringLiteral(".rtp"));
    bool renamed = true;
    if (QFileInfo::exists(target)) {
        const QString question = tr("Overwrite existing file \"%1\" ?").arg(FileNamePart(target));
        if (CurrentPrompt().Ask(&main_, question, Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
            return;
        // The existing file is removed first because QFile::rename does not overwrite a target
        // that exists.
        if (QFile::remove(target))
            renamed = QFile::rename(ScriptPath(), target);
        else
            renamed = false;
    } else {
        renamed = QFile::rename(ScriptPath(), target);
    }
    if (!renamed)
        CurrentPrompt().Message(&main_, tr(RtpFileError));
}

void RunCommands::SaveAsOldRta1Click()
{
    if (!Commit() || !main_.Test())
        return;
    RTA_Test& test = *main_.Test();
    // The dialog starts in the test's own folder, or in the current folder for an unsaved test.
    const QString directory = test.FileName().empty() ? QDir::currentPath() : QFileInfo(PathToQt(test.FileName())).absolutePath();
    const QString path = CurrentPrompt().SaveFileName(&main_, tr("Save As Old RTA"), tr(RtaFilter),
                                                      QStringLiteral(".rta"), directory);
    if (path.isEmpty())
        return;
    if (!test.SaveOldFormat(PathFromQt(path))) {
        CurrentPrompt().Error(&main_, PathToQt(RTA_Exception(msg::Err28, PathFromQt(path)).Show()));
        return;
    }
    // Only a successful save clears the modified mark.
    main_.Document().ClearModified();
}

// ---- Dialogs ----

void RunCommands::TestOptions1Click()
{
    if (!Commit())
        return;
    TOptionsFRM dialog(main_.Options(), &main_);
    dialog.exec();
}

void RunCommands::Communications1Click()
{
    if (!Commit())
        return;
    // The communication settings are edited through the communication window.
    comm_->EditSettings(&main_);
}

void RunCommands::About1Click()
{
    if (!Commit())
        return;
    TAboutFRM dialog(&main_);
    dialog.exec();
}

// ---- What the link shows on the main window ----

void RunCommands::StatusIndicatorChanged(const std::string& text, IndicatorColour colour)
{
    // A missing panel is skipped. The text is always black on the indicator's colour, and
    // auto-fill makes the background visible.
    QLabel* panel = main_.Ui().pnlStatusIndicator;
    if (!panel)
        return;
    panel->setText(ToQt(text));
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, IndicatorBackground(colour));
    palette.setColor(QPalette::WindowText, Qt::black);
    panel->setAutoFillBackground(true);
    panel->setPalette(palette);
}

void RunCommands::FirmwareShown(const std::string& text)
{
    if (QLabel* panel = main_.Ui().pnlKTUVersion)
        panel->setText(ToQt(text));
}

void RunCommands::TestStatusButtonPressed(bool pressed)
{
    QAction* status = main_.Act().ViewStatus;
    // The action is made checkable on each call before its state is set.
    status->setCheckable(true);
    status->setChecked(pressed);
}

// ---- Installation ----

TCommFRM* InstallRunCommands(TStateFRM& mainWindow)
{
    // A second install returns the existing communication window instead of building another.
    if (RunCommands* existing = RunCommands::Of(mainWindow))
        return existing->Comm();
    auto* comm = new TCommFRM(&mainWindow);
    auto* commands = new RunCommands(mainWindow, *comm);
    const auto& act = mainWindow.Act();
    QObject::connect(act.DownloadRun, &QAction::triggered, commands, &RunCommands::DownloadRun1Click);
    QObject::connect(act.RunLoaded, &QAction::triggered, commands, &RunCommands::RunLoaded1Click);
    QObject::connect(act.DownloadRtp, &QAction::triggered, commands, &RunCommands::DownloadRtp1Click);
    QObject::connect(act.StopTest, &QAction::triggered, commands, &RunCommands::StopTest1Click);
    QObject::connect(act.ViewStatus, &QAction::triggered, commands, &RunCommands::ViewTestStatus1Click);
    // These commands are enabled only once the run commands exist.
    for (QAction* action : {act.ViewStatus, act.SaveAsRtp, act.SaveAsOldRta, act.TestOptions, act.Communications, act.About})
        action->setEnabled(true);
    act.ViewStatus->setCheckable(true);  // shown pressed while the status window is up
    // Starting idle enables the run commands and leaves Stop disabled.
    commands->SetRunControlsIdle();
    // Lets the main window's close stop an activity that is still under way.
    mainWindow.stopActivityAtClose = [commands] { commands->StopAtClose(); };
    return comm;
}

// The main window's own entries of these commands.

void TStateFRM::SaveAsRtp1Click()
{
    // Each of these main-window entries does nothing until InstallRunCommands has run.
    if (RunCommands* commands = RunCommands::Of(*this))
        commands->SaveAsRtp1Click();
}

void TStateFRM::SaveAsOldRta1Click()
{
    if (RunCommands* commands = RunCommands::Of(*this))
        commands->SaveAsOldRta1Click();
}

void TStateFRM::TestOptions1Click()
{
    if (RunCommands* commands = RunCommands::Of(*this))
        commands->TestOptions1Click();
}

void TStateFRM::Communications1Click()
{
    if (RunCommands* commands = RunCommands::Of(*this))
        commands->Communications1Click();
}

void TStateFRM::About1Click()
{
    if (RunCommands* commands = RunCommands::Of(*this))
        commands->About1Click();
}

}  // namespace kov
