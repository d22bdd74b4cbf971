// The test file commands: new, open, reload, save, the result files, the recent-file list, the
// window title, and what the window does when it is first shown and when it closes.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/Prompt.h"
#include "ui/result/TResultFRM.h"
#include "ui/editor/TStateFRM.h"
#include "ui/relay/TConfigFRM.h"
#include "ui/verdicts/VerdictCommands.h"
#include "ui/common/QtText.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"

namespace kov {

namespace {

// The tool buttons of New, Open and Save are shown pressed while their command runs.
class PressedWhileRunning {
public:
    explicit PressedWhileRunning(QAction* action) : action_(action)
    {
        action_->setCheckable(true);
        action_->setChecked(true);
    }
    ~PressedWhileRunning()
    {
        action_->setChecked(false);
        action_->setCheckable(false);
    }
    PressedWhileRunning(const PressedWhileRunning&) = delete;
    PressedWhileRunning& operator=(const PressedWhileRunning&) = delete;

private:
    QAction* action_;
};

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString WithSuffix(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + suffix);
}

bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

const char kOpenFilter[] = QT_TRANSLATE_NOOP("kov::TStateFRM", "RTA file(*.rta)|*.RTA|All Files(*.*)|*.*");
const char kSaveFilter[] = QT_TRANSLATE_NOOP("kov::TStateFRM", "RTA files (*.RTA)|*.RTA|All files(*.*)|*.*");
const char kResultOpenFilter[] = QT_TRANSLATE_NOOP("kov::TStateFRM", "RTR file(*.rtr)|*.RTR|All Files(*.*)|*.*");
const char kResultSaveFilter[] = QT_TRANSLATE_NOOP("kov::TStateFRM", "  RTR files (*.RTR)|*.RTR|All files(*.*)|*.*");

}  // namespace

void TStateFRM::Guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const RTA_Exception& error) {
        CurrentPrompt().Error(this, PathToQt(error.Show()));
    } catch (const std::exception& error) {
        CurrentPrompt().Error(this, QString::fromLocal8Bit(error.what()));
    }
}

void TStateFRM::UpdateTitle()
{
    QString name = document_.Test() ? PathToQt(document_.Test()->FileName()) : QString();
    if (name.isEmpty())
        name = tr("Untitled");
    const QString relay = document_.Test() ? ToQt(document_.Test()->RelayName()) : QString();
    setWindowTitle(tr("KOV 8130 --- %1   (%2)").arg(name, relay));
}

bool TStateFRM::AskSaveIfModified()
{
    if (!document_.Test() || (!document_.Test()->IsModified() && document_.UndoStack().isClean()))
        return true;
    QString name = PathToQt(document_.Test()->FileName());
    if (name.isEmpty())
        name = tr("Untitled");
    // Cancel, and a save that did not happen (Save As cancelled, a write that failed), keep the
    // test open and modified: the command that asked goes no further.
    switch (CurrentPrompt().Ask(this, tr("The test %1 has been modified. Save changes?").arg(name),
                                Prompt::Icon::Information, Prompt::Buttons::YesNoCancel)) {
    case Prompt::Answer::Yes:
        return SaveTest();
    case Prompt::Answer::No:
        return true;
    default:
        return false;
    }
}

void TStateFRM::OpenTestFile(const QString& path)
{
    auto loaded = std::make_unique<RTA_Test>();
    {
        BusyCursor busy;
        const Status status = loaded->LoadFromFile(PathFromQt(path));
        if (status != 0)
            throw RTA_Exception(static_cast<MessageId>(status), PathFromQt(path));
    }
    if (document_.Test() && !document_.Test()->FileName().empty())
        AddToHistory(PathToQt(document_.Test()->FileName()));
    ReplaceTest(std::move(loaded));
    const QFileInfo info(path);
    if (info.suffix() == QLatin1String("rta")) {
        const QString results = WithSuffix(path, QStringLiteral(".rtr"));
        if (QFileInfo::exists(results)) {
            try {
                LoadResultFile(results);
            } catch (...) {
                // The new test is open and shown; it is unmodified when the error reaches the user.
                document_.ClearModified();
                document_.ForgetHistory();
                throw;
            }
        }
    }
    // The results that came with the test are part of opening it, not an edit to undo.
    document_.ClearModified();
    document_.ForgetHistory();
    ReportExpectationProblems(*this);
}

void TStateFRM::LoadResultFile(const QString& path)
{
    // Read into a copy: a file that fails leaves the results as they were, and one that loads is
    // a command of the edit history.
    RTA_Test loaded(*document_.Test());
    const Status status = loaded.LoadResults(PathFromQt(path));
    if (status != 0)
        throw RTA_Exception(static_cast<MessageId>(status), PathFromQt(path));
    document_.ReplaceContents(loaded, tr("Load Result"));
    document_.Test()->SetResultFileName(loaded.ResultFileName());
    document_.SetResultsFromEarlierRun(false);
    document_.AnnounceResults();
}

void TStateFRM::ReplaceTest(std::unique_ptr<RTA_Test> test)
{
    // The pending edit stays with the focused control: ShowTest rewrites it from the new test, and
    // what the user types there next belongs to the new test.
    analogEditPending_ = false;
    inputEditPending_ = false;
    document_.ReplaceTest(std::move(test));
}

void TStateFRM::AddToHistory(const QString& path)
{
    history_.Add(path);
    RebuildReloadMenu();
}

void TStateFRM::RebuildReloadMenu()
{
    ui_.Reload->clear();
    for (const QString& path : history_.Entries()) {
        QAction* entry = ui_.Reload->addAction(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { ReloadClick(path); });
    }
    ui_.Reload->setEnabled(!history_.Entries().isEmpty() && !testLockedByRun_);
}

void TStateFRM::SetTestLockedByRun(bool locked)
{
    testLockedByRun_ = locked;
    // The run's results are parsed into the states: the edits before it cannot be undone over
    // them, and nothing is undone while the run holds the test.
    if (locked != document_.HistoryLocked())
        document_.ForgetHistory();
    document_.SetHistoryLocked(locked);
    for (QAction* action : {act_.New, act_.Open, act_.LoadResult, act_.RelayConfiguration, act_.UutDatabase,
                            act_.Communications})
        action->setEnabled(!locked);
    ui_.Reload->setEnabled(!history_.Entries().isEmpty() && !locked);
    SetStateListLocked(locked);
    // The COMTRADE dialog rewrites the current state's channels and may import a record beside
    // the test; neither belongs in the middle of a download or run of that test.
    for (QAction* action : {act_.Comtrade, act_.ComtradePopupEntry, act_.Fault, act_.FaultPopupEntry})
        action->setEnabled(!locked);
}

void TStateFRM::SetResultsFromEarlierRun(bool earlier)
{
    document_.SetResultsFromEarlierRun(earlier);
}

void TStateFRM::SetStateListLocked(bool locked)
{
    // The KTU reports its results by state number; a state inserted, deleted, moved or copied
    // while it runs would file them under another state.
    for (QAction* action : StateListActions())
        action->setEnabled(!locked);
}

std::array<QAction*, 5> TStateFRM::StateListActions() const
{
    return {act_.InsertState, act_.AppendState, act_.DeleteState, act_.MoveState, act_.CopyState};
}

void TStateFRM::ReloadClick(const QString& path)
{
    CommitPendingEdit();
    if (!editValid_)
        return;
    if (!QFileInfo::exists(path)) {
        CurrentPrompt().Information(this, tr("File: %1 does not exist.").arg(path));
        return;
    }
    if (!AskSaveIfModified())
        return;
    Guarded([&] { OpenTestFile(path); });
}

void TStateFRM::StartNewTest(const QString& relayName)
{
    ReplaceTest(std::make_unique<RTA_Test>(FromQt(relayName)));
    document_.ClearModified();
}

void TStateFRM::New1Click()
{
    PressedWhileRunning pressed(act_.New);
    CommitPendingEdit();
    if (!editValid_)
        return;
    if (!AskSaveIfModified())
        return;
    RelayConfiguration configuration;
    if (!ChooseNewTestConfiguration(this, configuration))
        return;
    auto test = std::make_unique<RTA_Test>();
    test->SetDescription("");
    test->ApplyConfiguration(configuration);
    test->Reset();
    ReplaceTest(std::move(test));
    document_.ClearModified();
}

QString TStateFRM::DialogDirectory() const
{
    if (document_.Test() && !document_.Test()->FileName().empty())
        return QFileInfo(PathToQt(document_.Test()->FileName())).absolutePath();
    const QString samples = SamplesDirectory();
    return QFileInfo::exists(samples) ? samples : DeliveredDataDirectory();
}

void TStateFRM::Open1Click()
{
    PressedWhileRunning pressed(act_.Open);
    CommitPendingEdit();
    if (!editValid_)
        return;
    if (!AskSaveIfModified())
        return;
    const QString path = CurrentPrompt().OpenFileName(this, tr("Open"), tr(kOpenFilter),
                                                      DialogDirectory());
    if (path.isEmpty())
        return;
    Guarded([&] { OpenTestFile(path); });
}

void TStateFRM::Save1Click()
{
    SaveTest();
}

bool TStateFRM::SaveTest()
{
    PressedWhileRunning pressed(act_.Save);
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return false;
    if (document_.Test()->FileName().empty())
        return SaveTestAs();
    return WriteTestFiles(PathToQt(document_.Test()->FileName()));
}

void TStateFRM::SaveAs1Click()
{
    SaveTestAs();
}

bool TStateFRM::SaveTestAs()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return false;
    const QString path = CurrentPrompt().SaveFileName(this, tr("Save As"), tr(kSaveFilter),
                                                      QStringLiteral(".rta"), DialogDirectory());
    if (path.isEmpty())
        return false;
    return WriteTestFiles(path);
}

bool TStateFRM::WriteTestFiles(const QString& path)
{
    // A successful write of the test clears its modified mark and gives it the new name.
    if (!document_.Test()->SaveToFile(PathFromQt(path))) {
        CurrentPrompt().Error(this, PathToQt(RTA_Exception(msg::Err28, PathFromQt(path)).Show()));
        return false;
    }
    document_.AnnounceSaved();
    const QString results = WithSuffix(path, QStringLiteral(".rtr"));
    if (!document_.Test()->SaveResults(PathFromQt(results))) {
        CurrentPrompt().Error(this, PathToQt(RTA_Exception(msg::Err28, PathFromQt(results)).Show()));
        return false;
    }
    return true;
}

void TStateFRM::LoadResult1Click()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    const QString chosen = CurrentPrompt().OpenFileName(this, tr("Load Result"),
                                                        tr(kResultOpenFilter), DialogDirectory());
    if (chosen.isEmpty())
        return;
    QString testFile = WithSuffix(chosen, QStringLiteral(".rta"));
    if (!QFileInfo::exists(testFile) && QFileInfo::exists(WithSuffix(chosen, QStringLiteral(".RTA"))))
        testFile = WithSuffix(chosen, QStringLiteral(".RTA"));
    const bool replacesTest = QFileInfo::exists(testFile) && !SameFile(testFile, PathToQt(document_.Test()->FileName()));
    if (replacesTest && !AskSaveIfModified())
        return;
    Guarded([&] {
        if (replacesTest) {
            OpenTestFile(testFile);
            // The test brings its own result file along when the names match exactly; otherwise the
            // results chosen are loaded into it now.
            if (!SameFile(PathToQt(document_.Test()->ResultFileName()), chosen))
                LoadResultFile(chosen);
        } else {
            LoadResultFile(chosen);
        }
    });
    ShowResultViewer();
}

void TStateFRM::SaveResult1Click()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    if (document_.Test()->ResultFileName().empty()) {
        SaveResultAs1Click();
        return;
    }
    if (!document_.Test()->SaveResults(document_.Test()->ResultFileName()))
        CurrentPrompt().Error(this, PathToQt(RTA_Exception(msg::Err28, document_.Test()->ResultFileName()).Show()));
}

void TStateFRM::SaveResultAs1Click()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    const QString path = CurrentPrompt().SaveFileName(this, tr("Save Result As"),
                                                      tr(kResultSaveFilter), QStringLiteral(".rtr"),
                                                      DialogDirectory());
    if (path.isEmpty())
        return;
    if (!document_.Test()->SaveResults(PathFromQt(path)))
        CurrentPrompt().Error(this, PathToQt(RTA_Exception(msg::Err28, PathFromQt(path)).Show()));
}

TResultFRM* TStateFRM::ShowResultViewer()
{
    if (!resultViewer_) {
        resultViewer_ = new TResultFRM(this);
        connect(resultViewer_, &TResultFRM::closed, this, &TStateFRM::ResultViewerClosed);
    }
    resultViewer_->show();
    resultViewer_->raise();
    act_.ViewResult->setChecked(true);
    return resultViewer_;
}

void TStateFRM::ViewResult1Click()
{
    CommitPendingEdit();
    if (!editValid_) {
        // The refusal has been shown; the button shows the viewer as it is.
        act_.ViewResult->setChecked(resultViewer_ != nullptr);
        return;
    }
    ShowResultViewer();
}

void TStateFRM::ResultViewerClosed()
{
    resultViewer_ = nullptr;
    act_.ViewResult->setChecked(false);
}

void TStateFRM::HelpTopics1Click()
{
    CommitPendingEdit();
    if (!editValid_)
        return;
    ShowHelp(kHelpContents, this);
}

void TStateFRM::Exit1Click()
{
    if (close())
        QApplication::quit();
}

bool TStateFRM::OpenStartFile(const QString& path)
{
    bool opened = false;
    Guarded([&] {
        if (QFileInfo(path).suffix().compare(QLatin1String("rtr"), Qt::CaseInsensitive) != 0) {
            OpenTestFile(path);
            opened = true;
            return;
        }
        // Results are shown with their test, found as on "Load Result".
        QString testFile = WithSuffix(path, QStringLiteral(".rta"));
        if (!QFileInfo::exists(testFile) && QFileInfo::exists(WithSuffix(path, QStringLiteral(".RTA"))))
            testFile = WithSuffix(path, QStringLiteral(".RTA"));
        OpenTestFile(testFile);
        opened = true;
        if (!SameFile(PathToQt(document_.Test()->ResultFileName()), path))
            LoadResultFile(path);
        ShowResultViewer();
    });
    return opened;
}

void TStateFRM::OpenFileOfLaterStart(const QString& path)
{
    if (path.endsWith(QLatin1String(".uut"), Qt::CaseInsensitive) || testLockedByRun_)
        return;
    CommitPendingEdit();
    if (!editValid_ || !AskSaveIfModified())
        return;
    OpenStartFile(path);
}

void TStateFRM::OpenLastTest()
{
    bool opened = !startFile_.isEmpty() && OpenStartFile(startFile_);
    const QString last = SettingsStore().Read(settings::general::DefaultFile);
    if (!opened && !last.isEmpty() && QFileInfo(last).isFile()) {
        try {
            OpenTestFile(last);
            opened = true;
        } catch (...) {
            // A last test that cannot be opened is replaced by a new one without a word.
        }
    }
    if (!opened)
        StartNewTest(QStringLiteral("KOV-R10"));
    ResetGridCursors(nullptr);
    SelectPanel(FirstShownState(), 1, false);
    if (ExtendedPageShowing())
        ui_.StateDescMemo->setFocus(Qt::OtherFocusReason);
    else
        ui_.Panels[0].StdStateDescMemo->setFocus(Qt::OtherFocusReason);
}

void TStateFRM::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    CommitPendingEdit();
    if (editValid_) {
        if (!AskSaveIfModified()) {
            event->ignore();
            return;
        }
    } else if (CurrentPrompt().Ask(this, tr("Cancel all changes and quit?"), Prompt::Icon::Information,
                                   Prompt::Buttons::YesNo) == Prompt::Answer::No) {
        event->ignore();
        return;
    }
    closing_ = true;
    hide();
    if (stopActivityAtClose)
        stopActivityAtClose();
    WriteShutdownSettings();
    if (resultViewer_)
        resultViewer_->close();
    CloseHelp();
    pendingEdit_ = nullptr;
    activeControl_ = nullptr;
    document_.ReplaceTest(nullptr);
    history_.Clear();
    event->accept();
}

}  // namespace kov
