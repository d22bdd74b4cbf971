#pragma once
// The main window: edits the one open test in place, in two views of the same current state
// ("Standard": three states side by side; "Extended": every field of one state), and carries the
// menus and the tool bar of the whole program.
//
// The open test is a TestDocument; the two pages are views of it (StandardView, ExtendedView) that
// redraw themselves on its signals, as do the result viewer and the status panels. This class holds
// the editor's rules: what each control accepts, when an edit is committed, where the focus goes.
//
// The code is split by concern:
//   TStateFRM.cpp          construction, menus, tool bar, wiring of the views' controls, focus
//                          tracking, close
//   StateEditorViews.cpp   the current state and the panel selection, cursors, navigation
//   StateEditorCommits.cpp commit handlers of every editable control, refusals; each commit
//                          announces what it changed through the document
//   StateEditorInput.cpp   key rules, mouse (clicks, double clicks, popups) of the controls
//   StateListCommands.cpp  next/previous/go to/insert/append/delete/move/copy and the state popup
//   TestFileCommands.cpp   new/open/reload/save/results, recent files, title, start and shut-down
//   LaterCommands.cpp      commands whose dialogs are not built yet (present, disabled)
//   StatePlots.cpp         the phasor diagrams under the panels and on the Extended page

#include <QMainWindow>
#include <QHash>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "model/Messages.h"
#include "settings/Settings.h"
#include "ui/editor/RecentFiles.h"
#include "ui/editor/StandardView.h"
#include "ui/editor/RedrawGuard.h"
#include "ui/editor/TestDocument.h"
#include "ui/result/TResultFRM.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QFrame;

namespace kov {

class RTA_Test;
class RTA_State;
class TResultFRM;
class StatePopup;
class GridDelegate;
class PhasorWidget;
class ExtendedView;

class TStateFRM : public QMainWindow {
    Q_OBJECT
public:
    explicit TStateFRM(QWidget* parent = nullptr);
    ~TStateFRM() override;

    // ---- View state ----
    // The open test, its current state and modified mark; every view of it observes this.
    TestDocument& Document() { return document_; }
    const TestDocument& Document() const { return document_; }
    RTA_Test* Test() const { return document_.Test(); }
    RTA_State* CurrentState() const;
    int FirstShownState() const { return standard_->FirstShownState(); }
    int SelectedPanel() const { return standard_->SelectedPanel(); }
    int CurrentStateNumber() const { return document_.CurrentStateNumber(); }
    bool EditValid() const { return editValid_; }
    const QString& PopupChoice() const { return popupChoice_; }
    void SetPopupChoice(const QString& choice) { popupChoice_ = choice; }
    bool ExtendedPageShowing() const;
    // Commits first; false (and the page stays) when the pending edit is refused.
    bool ShowPage(bool extended);
    const RecentFiles& History() const { return history_; }
    // While the KTU downloads or runs, the open test may not be replaced or reconfigured: the run's
    // results are parsed into it when the run ends.
    void SetTestLockedByRun(bool locked);
    bool TestLockedByRun() const { return testLockedByRun_; }
    // Insert, Append, Delete, Move and Copy State: off while a download or run is under way.
    void SetStateListLocked(bool locked);
    std::array<QAction*, 5> StateListActions() const;
    // The results the test holds are not from the latest run: that run was stopped or failed and
    // left the earlier results in place. The result viewer says so.
    void SetResultsFromEarlierRun(bool earlier);
    bool ResultsFromEarlierRun() const { return document_.ResultsFromEarlierRun(); }
    TestOptions& Options() { return testOptions_; }
    TResultFRM* ResultViewer() const { return resultViewer_; }
    StatePopup* StateNumberPopup() const { return statePopup_; }

    // ---- Operations of the editor ----
    void CommitPendingEdit();
    // The whole test is shown again from state 1 (after it was changed other than through the
    // editor): announced through the document, which every view observes.
    void ShowTest();
    // Both pages redraw what they show from the test.
    void RefreshPanels();
    void ShowCurrentState();
    void ShowPanel(int panel);
    void ShowHeaders();
    void ShowLabels();
    void SelectPanel(int first, int panel, bool moveFocus);
    void HighlightSelectedPanel();
    void ResetGridCursors(QWidget* except);
    void GoToState(int number);
    void UpdateNavigation();
    void SetChannelCells(int channel, const QString& magnitudeText, const QString& rampText,
                         const QString& phaseText);
    int FindChannelByLabel(const QString& text) const;
    int StandardRowOfChannel(int channel) const;
    void FillStatePopup(bool full);
    // The go-to command as the result viewer starts it: commit, then GoToState(PopupChoice).
    void GoToStateFromViewer();

    // ---- Test files ----
    void UpdateTitle();
    // "Save changes?" with Yes, No and Cancel for a modified test; true when the caller may go on
    // (saved, not modified, or No), false on Cancel or when the save did not happen.
    bool AskSaveIfModified();
    // Save and Save As; true when the test and its results were written.
    bool SaveTest();
    bool SaveTestAs();
    void OpenTestFile(const QString& path);   // raises RTA_Exception on failure
    void LoadResultFile(const QString& path); // raises RTA_Exception on failure
    void AddToHistory(const QString& path);
    // Replaces the open test by a new one (New, and start-up without a last test).
    void StartNewTest(const QString& relayName);
    // What the window does when first shown: the last test, or a new test for "KOV-R10".
    void OpenLastTest();
    // A test (.rta) or result file (.rtr) named on the command line: opened when the window is first
    // shown, in place of the last test.
    void SetStartFile(const QString& path) { startFile_ = path; }
    bool OpenStartFile(const QString& path);
    // A test or result file a later start of the program named: the open test is committed and
    // offered for saving first, as on "Open". A relay database is not switched this way.
    void OpenFileOfLaterStart(const QString& path);

    // A hook the run commands install: stops the KTU at shut-down when the port is open.
    std::function<void()> stopActivityAtClose;

    // The result viewer, created when missing, then shown.
    TResultFRM* ShowResultViewer();

    // Redraws the phasor diagrams from the model and tells the plots of the whole test (signal
    // StateShown). Runs after every commit and whenever the current state is shown.
    void ShowPlots();
    // A vector of a phasor diagram was clicked (panel 1..3, 0 for the Extended page): the cursor
    // goes to the channel's row.
    void PhasorClicked(int panel, int channel);

signals:
    // The test or the state shown changed (an edit was committed, another state shown, a test or
    // results loaded).
    void StateShown();

public slots:
    // "&Edit" and the state tool buttons
    void NextStateClick();
    void PrevStateClick();
    void GoToStateClick();
    void InsertStateClick();
    void AppendStateClick();
    void DeleteStateClick();
    void MoveStateClick();
    void CopyStateClick();
    // Undo and Redo of the edits of the open test; the editor then shows the state concerned.
    void UndoClick();
    void RedoClick();
    // "&File"
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void ReloadClick(const QString& path);
    void Exit1Click();
    // "Res&ult"
    void LoadResult1Click();
    void SaveResult1Click();
    void SaveResultAs1Click();
    void ViewResult1Click();
    // "&Help"
    void HelpTopics1Click();
    void About1Click();
    // Built with their dialogs (LaterCommands.cpp): present and disabled until then.
    void SaveAsRtp1Click();
    void SaveAsOldRta1Click();
    void Print1Click();
    void RelayConfiguration1Click();
    void TestOptions1Click();
    void Communications1Click();
    void UutDatabase1Click();
    void FrontPanel1Click();
    void ComtradeClick();
    void FaultClick();

    void ResultViewerClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // ---- Controls (object names as the rest of the program knows them) ----
    // The views' controls, gathered for the editor's rules and for the tests.
    using StandardPanel = kov::StandardPanel;
    struct Controls {
        QTabWidget* Pages = nullptr;
        QWidget* StandardPage = nullptr;
        QWidget* ExtendedPage = nullptr;
        std::array<StandardPanel, 3> Panels;
        QLabel* stateNolbl = nullptr;
        QPlainTextEdit* StateDescMemo = nullptr;
        QLineEdit* MTTimeEdit = nullptr;
        QLineEdit* MTUnitEdit = nullptr;
        QLineEdit* IFreqEdit = nullptr;
        QLineEdit* FFreqEdit = nullptr;
        std::array<QLineEdit*, 10> OcsEdit{};
        std::array<QLabel*, 10> OcsLbl{};
        QTableWidget* ChValStrGrid = nullptr;
        QTableWidget* InputStrGrid = nullptr;
        QTableWidget* SSelStrGrid = nullptr;
        PhasorWidget* ExtPhasors = nullptr;
        QLabel* pnlStatusIndicator = nullptr;
        QLabel* pnlKTUVersion = nullptr;
        QLabel* lblTotalStates = nullptr;
        QLabel* pnlTestRunCnt = nullptr;
        QToolBar* ToolBar = nullptr;
        QMenu* Reload = nullptr;
        QMenu* UnitPopup = nullptr;
        QMenu* ComtradePopup = nullptr;
    };
    struct Actions {
        QAction *New = nullptr, *Open = nullptr, *Save = nullptr, *SaveAs = nullptr, *SaveAsRtp = nullptr,
                *SaveAsOldRta = nullptr, *Print = nullptr, *Exit = nullptr;
        QAction *NextState = nullptr, *PrevState = nullptr, *GoToState = nullptr, *InsertState = nullptr,
                *AppendState = nullptr, *CopyState = nullptr, *MoveState = nullptr, *DeleteState = nullptr;
        QAction *DownloadRun = nullptr, *RunLoaded = nullptr, *DownloadRtp = nullptr, *StopTest = nullptr,
                *ViewStatus = nullptr, *FrontPanel = nullptr;
        QAction *LoadResult = nullptr, *SaveResult = nullptr, *SaveResultAs = nullptr, *ViewResult = nullptr;
        QAction *RelayConfiguration = nullptr, *TestOptions = nullptr, *Communications = nullptr,
                *UutDatabase = nullptr;
        QAction *HelpTopics = nullptr, *About = nullptr;
        QAction* Comtrade = nullptr;  // tool button "Set channel using comtrade files"
        QAction* ComtradePopupEntry = nullptr;
        // "Fault...": the fault calculator on the current state (Edit menu and the grids' popup).
        QAction *Fault = nullptr, *FaultPopupEntry = nullptr;
        // "&Edit": the test's edit history ("Undo Time of State 3").
        QAction *Undo = nullptr, *Redo = nullptr;
    };
    const Controls& Ui() const { return ui_; }
    const Actions& Act() const { return act_; }

private:
    // What an editable control is: its kind, its panel (0 = Extended) and, for toggles, the output.
    enum class Kind { Memo, Time, Unit, Frequency, InitialFrequency, FinalFrequency, AnalogGrid, InputGrid,
                      NextStateGrid, Toggle };
    struct ControlInfo {
        Kind kind = Kind::Memo;
        int panel = 0;
        int output = 0;
    };

    // Construction (TStateFRM.cpp)
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildHeader();
    // The views' controls get the editor's keys, mouse, focus tracking and commits.
    void WireStandardView();
    void WireExtendedView();
    void WireGrid(QTableWidget* grid, Kind kind, int panel);
    void Register(QWidget* control, Kind kind, int panel, int output = 0);
    // What the editor itself does when the test is replaced or rewritten: back to state 1, no
    // pending row, no refusal standing.
    void OnTestChanged();
    void ReadStartupSettings();
    void WriteShutdownSettings();

    // Focus tracking (TStateFRM.cpp)
    void OnFocusChanged(QWidget* old, QWidget* now);
    const ControlInfo* InfoOf(QWidget* widget, QWidget** control = nullptr) const;
    void EnterControl(QWidget* control);

    // Display helpers (StateEditorViews.cpp)
    void UpdateRowEditing(QTableWidget* grid, int row);
    void ShowTotalStates();
    QTableWidget* SelectedAnalogGrid() const;
    QTableWidget* SelectedInputGrid() const;

    // Edits (StateEditorCommits.cpp). An edit begins when the text of a control first changes
    // after it was drawn or committed; it is bound then to the state the control shows, and its
    // commit goes into that state whatever is current by then, or is dropped when that state was
    // deleted meanwhile.
    int StateShownBy(QWidget* control) const;
    void BeginEdit(QWidget* control);
    // The state the edit open in `control` began in; 0 when none is open there or its state is gone.
    int EditedState(QWidget* control) const;
    void EndEdit();
    // Closes every open grid cell editor (its text kept in the cell) before the states are
    // renumbered or redrawn under it.
    void CloseGridEditors();
    // After an undo or redo: the editor shows the state the command concerned.
    void ShowAfterHistory();
    void UpdateHistoryActions();

    // Commit handlers (StateEditorCommits.cpp)
    void Commit(QWidget* control);
    bool Refuse(int status, QWidget* control, int row = -1, int column = -1);
    void CommitMemo(QPlainTextEdit* memo, int number);
    void CommitTime(QLineEdit* edit, int number);
    void CommitUnit(QLineEdit* edit, int number);
    void CommitExtendedFrequency(QLineEdit* edit, int number);
    void CommitStandardFrequency(QLineEdit* edit, int number);
    bool CommitAnalogRow(QTableWidget* grid, int panel, int row);
    bool CommitInputRow(QTableWidget* grid, int panel, int row);
    void CommitNextStateRow(int row);
    // Runs a change of state `number` as a command; the refusal status or 0.
    Status EditState(int number, StatePart part, int index, const QString& what,
                     const std::function<Status(RTA_State&)>& change);
    void FlushGridEditor(QTableWidget* grid);
    void ToggleOutput(QLineEdit* toggle);
    void OnCurrentCellChanged(QTableWidget* grid, int row, int column, int previousRow, int previousColumn);
    int PanelOf(QTableWidget* grid) const;
    static GridDelegate* DelegateOf(const QTableWidget* grid);

    // Keys and mouse (StateEditorInput.cpp)
    bool HandleKey(QWidget* control, const ControlInfo& info, QKeyEvent* key, QObject* watched);
    bool HandleGridKey(QTableWidget* grid, const ControlInfo& info, QChar key, bool inEditor);
    bool HandleMouse(QObject* watched, QEvent* event);
    void MoveToNextCell(QTableWidget* grid, bool backward = false);
    void ShowUnitPopup(QWidget* control, const QPoint& globalPosition, int row = -1);
    void ShowComtradePopup(QTableWidget* grid, const QPoint& globalPosition);
    void TurnComtradeIntoPhasor(QTableWidget* grid, int panel, int row);
    void PanelClicked(int panel);

    // State list commands (StateListCommands.cpp)
    int ChooseFromStatePopup(bool withToEnd);
    QPoint StatePopupPosition(QAction* action) const;

    // Files (TestFileCommands.cpp)
    void RebuildReloadMenu();
    bool WriteTestFiles(const QString& path);
    void ReplaceTest(std::unique_ptr<RTA_Test> test);
    QString DialogDirectory() const;
    // Runs a command, showing an error that escapes it the way the process-wide handler would.
    void Guarded(const std::function<void()>& command);

    Controls ui_;
    Actions act_;
    StatePopup* statePopup_ = nullptr;
    QHash<QWidget*, ControlInfo> controls_;

    TestDocument document_;
    // Set while a view writes its controls from the test or the editor moves a cursor itself.
    RedrawGuard redraw_;
    StandardView* standard_ = nullptr;
    ExtendedView* extended_ = nullptr;
    QWidget* pendingEdit_ = nullptr;    // the control whose commit handler runs next
    QWidget* activeControl_ = nullptr;  // the editable control that last had the focus here
    QWidget* editControl_ = nullptr;    // the control an edit is open in
    quint64 editStateId_ = 0;           // the state that edit began in
    // False while a refused value waits to be corrected: no command or page change runs.
    bool editValid_ = true;
    bool testLockedByRun_ = false;
    // A row of an analog / input grid holds typed text not yet committed (rows commit as a whole
    // when the cursor leaves them).
    bool analogEditPending_ = false;
    bool inputEditPending_ = false;
    // A refusal is on screen: the focus moves its message box causes must not report again.
    bool reportingGuard_ = false;
    // A commit runs: the focus it moves (back to a refused control) is not a new entry.
    bool committing_ = false;
    // SelectPanel moves the focus to the same control of another panel; that move commits nothing.
    bool movingFocus_ = false;
    bool firstShown_ = false;
    QString startFile_;
    bool closing_ = false;
    QString popupChoice_;
    RecentFiles history_;
    TestOptions testOptions_;
    QString startPage_;
    QPointer<TResultFRM> resultViewer_;
};

}  // namespace kov
