/*
 * Builds the state editor's main window and routes what the user does in it into the open test.
 * The constructor creates the actions before the menus and tool bar that show them, then the
 * Standard and Extended views, which share document_ and redraw_. Each of their editable controls
 * is registered in controls_ with its kind, panel and output. Focus tracking makes the control the
 * user enters the pending edit and commits it when the focus leaves; when editValid_ is false
 * after a commit, the focus move or page change that asked for it stops. Signals of document_ then
 * redraw the plots, navigation, counts and title.
 */
#include "ui/editor/TStateFRM.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/RTA_Test.h"
#include "ui/common/CommandShortcuts.h"
#include "ui/common/FormPosition.h"
#include "ui/common/GridDelegate.h"
#include "ui/editor/ExtendedView.h"
#include "ui/editor/StatePopup.h"
#include "ui/result/TResultFRM.h"
#include "ui/editor/ToolIcons.h"
#include "ui/plot/PhasorWidget.h"
#include "ui/plot/TimelineWindow.h"
#include "ui/plot/ShotViewWindow.h"
#include "ui/verdicts/VerdictCommands.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"
#include "ui/common/QtText.h"

namespace kov {

// The order of these calls matters: the menus and tool bar use the act_ pointers that BuildActions
// fills, and ReadStartupSettings further down fills the Reload menu that BuildMenus creates.
TStateFRM::TStateFRM(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(settings::section::StateWindow);
    statePopup_ = new StatePopup(this);

    BuildActions();
    BuildMenus();
    InstallVerdictCommands(*this);
    InstallTimelineCommands(*this);
    InstallShotViewCommand(*this);
    BuildToolBar();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(4);
    layout->addWidget(BuildHeader());
    ui_.Pages = new QTabWidget;
    ui_.Pages->setObjectName(QStringLiteral("Pages"));
    // The editor's own answer to a new test comes before the views redraw for it.
    connect(&document_, &TestDocument::TestChanged, this, &TStateFRM::OnTestChanged);
    standard_ = new StandardView(document_, redraw_);
    extended_ = new ExtendedView(document_, redraw_);
    // Copies the views' widget pointers into ui_ and registers their controls; the page-change
    // handler below and OnFocusChanged rely on both.
    WireStandardView();
    WireExtendedView();
    ui_.StandardPage = standard_;
    ui_.ExtendedPage = extended_;
    ui_.Pages->addTab(ui_.StandardPage, tr("Standard"));
    ui_.Pages->addTab(ui_.ExtendedPage, tr("Extended"));
    // Both filters feed eventFilter: the tab bar's for clicks on a tab, the tab widget's for the
    // Ctrl page keys. That way a page change commits the pending edit first.
    ui_.Pages->tabBar()->installEventFilter(this);
    ui_.Pages->installEventFilter(this);
    // Index 0 is the Standard page. Entering it focuses the selected panel's description, and
    // entering Extended focuses the Extended description, so that control becomes the pending edit
    // through OnFocusChanged.
    connect(ui_.Pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) {
            HighlightSelectedPanel();
            ui_.Panels[SelectedPanel() - 1].StdStateDescMemo->setFocus(Qt::OtherFocusReason);
        } else {
            ui_.StateDescMemo->setFocus(Qt::OtherFocusReason);
        }
    });
    layout->addWidget(ui_.Pages, 1);
    setCentralWidget(central);

    // Unit popup and COMTRADE popup of the grids.
    ui_.UnitPopup = new QMenu(this);
    ui_.UnitPopup->setObjectName(QStringLiteral("UnitPopup"));
    // The four time units of the unit popup, made with fromLatin1 rather than tr, so they read the
    // same in every language.
    for (const char* unit : {"CYC", "MIN", "MSEC", "SEC"})
        ui_.UnitPopup->addAction(QString::fromLatin1(unit));
    ui_.ComtradePopup = new QMenu(this);
    ui_.ComtradePopup->setObjectName(QStringLiteral("ComtradePopup"));
    act_.ComtradePopupEntry = ui_.ComtradePopup->addAction(tr("Comtrade"));
    act_.ComtradePopupEntry->setObjectName(QStringLiteral("Comtrade1"));
    act_.FaultPopupEntry = ui_.ComtradePopup->addAction(tr("Fault..."));
    act_.FaultPopupEntry->setObjectName(QStringLiteral("FaultPopup1"));

    // focusChanged is application-wide; OnFocusChanged drops the changes that land in another
    // window.
    connect(qApp, &QApplication::focusChanged, this, &TStateFRM::OnFocusChanged);

    // What else observes the open test here (after the views): the phasor diagrams, the state
    // commands, the caption, the state count and the run verdict panel. The result viewer
    // connects itself when it is opened.
    connect(&document_, &TestDocument::TestChanged, this, [this] {
        ShowPlots();
        UpdateNavigation();
        ShowTotalStates();
        RefreshRunVerdict(*this);
        UpdateTitle();
    });
    connect(&document_, &TestDocument::FilePathChanged, this, &TStateFRM::UpdateTitle);
    connect(&document_, &TestDocument::HistoryChanged, this, &TStateFRM::UpdateHistoryActions);
    // FillStatePopup(false) adjusts the popup to the new count instead of rebuilding it.
    connect(&document_, &TestDocument::StateListChanged, this, [this] {
        FillStatePopup(false);
        ShowPlots();
        UpdateNavigation();
        ShowTotalStates();
    });
    connect(&document_, &TestDocument::CurrentStateChanged, this, [this] {
        ShowPlots();
        UpdateNavigation();
    });
    // A change inside one state only needs the diagrams redrawn; counts and navigation stay as
    // they are.
    connect(&document_, &TestDocument::StateChanged, this, &TStateFRM::ShowPlots);
    connect(&document_, &TestDocument::ResultsChanged, this, [this] {
        RefreshRunVerdict(*this);
        ShowPlots();
    });

    // Creation: settings, position, stop commands, options; then the page on show.
    RedrawGuard::Scope creating(redraw_);
    // Runs inside the creating scope, which lasts to the end of the constructor. While redraw_ is
    // active, text set by reading settings and choosing the page begins no edit, and focus moves
    // are only recorded.
    ReadStartupSettings();
    act_.StopTest->setEnabled(false);
    ui_.pnlKTUVersion->clear();
    // A default size comes first and is replaced when a primary screen is known. With an available
    // area of 1366 x 728, the window becomes min(1280, 1350) x min(720, 688) = 1280 x 688.
    resize(1280, 700);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // On a small screen (1366 x 768) take what there is; on larger ones keep a comfortable size.
        resize(qMin(1280, available.width() - 16), qMin(720, available.height() - 40));
    }
    // RestoreFormPosition runs after the size is chosen, so what it restores takes precedence over
    // that size.
    RestoreFormPosition(*this, settings::section::StateWindow);
    // startPage_ comes from ReadStartupSettings; any value other than the Extended page name opens
    // on Standard.
    ui_.Pages->setCurrentIndex(startPage_ == settings::state_window::kExtendedPage ? 1 : 0);
    UpdateTitle();
}

TStateFRM::~TStateFRM()
{
    // qApp outlives this window, so its focus signal is cut first; focus moves while the window is
    // taken apart would otherwise reach OnFocusChanged.
    disconnect(qApp, &QApplication::focusChanged, this, &TStateFRM::OnFocusChanged);
    // The viewer is deleted only while the pointer still holds one.
    if (resultViewer_)
        delete resultViewer_.data();
    // The pages are taken down after the document and the guard they use: nothing they do then
    // (the tab widget changes its current page as its pages go, a grid its current cell) may
    // reach the editor.
    disconnect(ui_.Pages, nullptr, this, nullptr);
    disconnect(&document_, nullptr, this, nullptr);
    // The grids' currentCellChanged handlers are connected to this window as well and are cut the
    // same way.
    for (QTableWidget* grid : findChildren<QTableWidget*>())
        disconnect(grid, nullptr, this, nullptr);
}

// The cast holds only for grids passed through WireGrid, which installs a GridDelegate on each
// one.
GridDelegate* TStateFRM::DelegateOf(const QTableWidget* grid)
{
    return static_cast<GridDelegate*>(grid->itemDelegate());
}

// Null when no test is open; otherwise the state numbered CurrentStateNumber().
RTA_State* TStateFRM::CurrentState() const
{
    return document_.Test() ? document_.Test()->State(CurrentStateNumber()) : nullptr;
}

bool TStateFRM::ExtendedPageShowing() const
{
    return ui_.Pages->currentIndex() == 1;
}

// Returns true when the requested page is already showing or has been shown. Returns false when
// the pending edit was refused, and the page then stays as it is.
bool TStateFRM::ShowPage(bool extended)
{
    if (ExtendedPageShowing() == extended)
        return true;
    CommitPendingEdit();
    if (!editValid_)
        return false;
    ui_.Pages->setCurrentIndex(extended ? 1 : 0);
    return true;
}

// ---- Construction ----

void TStateFRM::BuildActions()
{
    using S = void (TStateFRM::*)();
    // Builds one named action owned by the window. An empty hint or shortcut is left unset, and a
    // null slot (S{}) leaves the action unconnected, as the run commands are.
    auto make = [this](QAction*& action, const QString& name, const QString& text, const QString& hint,
                       S slot, const QKeySequence& shortcut = {}) {
        action = new QAction(text, this);
        action->setObjectName(name);
        if (!hint.isEmpty())
            action->setToolTip(hint);
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        if (slot)
            connect(action, &QAction::triggered, this, slot);
    };
    make(act_.New, "New1", tr("New..."), tr("New test"), static_cast<S>(&TStateFRM::New1Click));
    make(act_.Open, "Open1", tr("Open..."), tr("Open test"), static_cast<S>(&TStateFRM::Open1Click), QKeySequence(Qt::CTRL | Qt::Key_L));
    make(act_.Save, "Save1", tr("Save"), tr("Save test"), static_cast<S>(&TStateFRM::Save1Click), QKeySequence(Qt::CTRL | Qt::Key_S));
    make(act_.SaveAs, "SaveAs1", tr("Save As..."), {}, static_cast<S>(&TStateFRM::SaveAs1Click));
    make(act_.SaveAsRtp, "SaveAsRTP1", tr("Save As RTP"), {}, static_cast<S>(&TStateFRM::SaveAsRtp1Click));
    make(act_.SaveAsOldRta, "SaveAsOldRTA1", tr("Save As Old RTA..."), {}, static_cast<S>(&TStateFRM::SaveAsOldRta1Click));
    make(act_.Print, "Print1", tr("Print..."), {}, static_cast<S>(&TStateFRM::Print1Click));
    make(act_.Exit, "Exit1", tr("Exit"), {}, static_cast<S>(&TStateFRM::Exit1Click));

    make(act_.NextState, "NextState1", tr("Next State"), tr("Next State"), static_cast<S>(&TStateFRM::NextStateClick), QKeySequence(Qt::CTRL | Qt::Key_N));
    make(act_.PrevState, "PrevState1", tr("Prev State"), tr("Previous state"), static_cast<S>(&TStateFRM::PrevStateClick), QKeySequence(Qt::CTRL | Qt::Key_P));
    make(act_.GoToState, "GoToState1", tr("GoTo A State..."), tr("Goto the specified state"), static_cast<S>(&TStateFRM::GoToStateClick), QKeySequence(Qt::CTRL | Qt::Key_End));
    make(act_.InsertState, "InsertState1", tr("&Insert State Before Current"), tr("Insert State\nBefore Current"), static_cast<S>(&TStateFRM::InsertStateClick));
    make(act_.AppendState, "AppendState1", tr("&Append State To End"), tr("Append State"), static_cast<S>(&TStateFRM::AppendStateClick));
    make(act_.CopyState, "CopyState1", tr("&Copy Current State To..."), tr("Copy Current\nState To..."), static_cast<S>(&TStateFRM::CopyStateClick));
    make(act_.MoveState, "MoveState1", tr("&Move Current State To..."), tr("Move Current\nState To..."), static_cast<S>(&TStateFRM::MoveStateClick));
    make(act_.DeleteState, "DeleteState1", tr("&Delete Current State"), tr("Delete state"), static_cast<S>(&TStateFRM::DeleteStateClick));
    // The edit history: every edit of the test can be undone and redone, the text says which.
    make(act_.Undo, "Undo1", tr("Undo"), tr("Undo the last edit"), static_cast<S>(&TStateFRM::UndoClick), QKeySequence(Qt::CTRL | Qt::Key_Z));
    make(act_.Redo, "Redo1", tr("Redo"), tr("Redo the edit undone last"), static_cast<S>(&TStateFRM::RedoClick), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Both stay disabled until a HistoryChanged signal reaches UpdateHistoryActions, which also
    // puts the command's text into their captions.
    act_.Undo->setEnabled(false);
    act_.Redo->setEnabled(false);

    // The run commands belong to the instrument link; they are wired up when it is built.
    make(act_.DownloadRun, "DownloadRun1", tr("Download Test and Run it"), tr("Download & run this test"), S{}, QKeySequence(Qt::CTRL | Qt::Key_X));
    make(act_.RunLoaded, "RunLoaded1", tr("Run Test Loaded in KTU"), tr("Run test loaded in KTU"), S{}, QKeySequence(Qt::CTRL | Qt::Key_R));
    make(act_.DownloadRtp, "DownloadRTP1", tr("Download an RTP File..."), tr("Download test from a file"), S{}, QKeySequence(Qt::CTRL | Qt::Key_D));
    make(act_.StopTest, "StopTest1", tr("Stop Test or Download"), tr("Abort Test or Download"), S{}, QKeySequence(Qt::CTRL | Qt::Key_A));
    make(act_.ViewStatus, "ViewTestStatus1", tr("View Test Status..."), tr("Test Status"), S{});
    make(act_.FrontPanel, "FrontPanel1", tr("Front Panel Mode..."), tr("Front Panel"), static_cast<S>(&TStateFRM::FrontPanel1Click));
    // The slotless run commands start disabled; Front Panel has its own slot and stays enabled.
    for (QAction* action : {act_.DownloadRun, act_.RunLoaded, act_.DownloadRtp, act_.StopTest, act_.ViewStatus})
        action->setEnabled(false);

    make(act_.LoadResult, "LoadResult1", tr("Load Result..."), {}, static_cast<S>(&TStateFRM::LoadResult1Click));
    make(act_.SaveResult, "SaveResult1", tr("Save Result"), {}, static_cast<S>(&TStateFRM::SaveResult1Click));
    make(act_.SaveResultAs, "SaveResultAs1", tr("Save Result As..."), {}, static_cast<S>(&TStateFRM::SaveResultAs1Click));
    make(act_.ViewResult, "ViewResult1", tr("View Result..."), tr("Test Results"), static_cast<S>(&TStateFRM::ViewResult1Click));
    act_.ViewResult->setCheckable(true);

    make(act_.RelayConfiguration, "RelayConfiguration1", tr("Relay Configuration..."), {}, static_cast<S>(&TStateFRM::RelayConfiguration1Click));
    make(act_.TestOptions, "TestOptions1", tr("Test Options..."), {}, static_cast<S>(&TStateFRM::TestOptions1Click));
    make(act_.Communications, "Communications1", tr("Communications..."), {}, static_cast<S>(&TStateFRM::Communications1Click));
    make(act_.UutDatabase, "UUTDatabase1", tr("UUT Database..."), {}, static_cast<S>(&TStateFRM::UutDatabase1Click));

    make(act_.HelpTopics, "HelpTopics1", tr("Help Topics..."), {}, static_cast<S>(&TStateFRM::HelpTopics1Click));
    make(act_.About, "About1", tr("About..."), {}, static_cast<S>(&TStateFRM::About1Click));
    // The same action serves the Comtrade menu entry and tool button; the Comtrade entry of the
    // grids' popup is a separate action.
    make(act_.Comtrade, "ComtradeBtn", tr("Comtrade"), tr("Set channel using comtrade files"), static_cast<S>(&TStateFRM::ComtradeClick));
    make(act_.Fault, "Fault1", tr("Fault..."), tr("Set the state's voltages and currents from a fault"), static_cast<S>(&TStateFRM::FaultClick));

    // Dialogs still to come: the commands stay visible but cannot be chosen yet.
    for (QAction* action : {act_.SaveAsRtp, act_.SaveAsOldRta,
                            act_.TestOptions, act_.Communications, act_.About})
        action->setEnabled(false);

    // Shortcuts work wherever the focus is in this window, also inside grids and edits.
    for (QAction* action : findChildren<QAction*>())
        action->setShortcutContext(Qt::WindowShortcut);
    // Stop is a safety command: it works from every window of the program (the result viewer,
    // the communication window), not only from this one.
    act_.StopTest->setShortcutContext(Qt::ApplicationShortcut);
    // An enabled command's key wins over the focused control's own use of it (select all, cut).
    new CommandShortcuts(*this);
}

void TStateFRM::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(act_.New);
    file->addAction(act_.Open);
    // An empty submenu here; RebuildReloadMenu fills it from history_ once ReadStartupSettings has
    // restored the history.
    ui_.Reload = file->addMenu(tr("Reload"));
    ui_.Reload->setObjectName(QStringLiteral("Reload1"));
    file->addAction(act_.Save);
    file->addAction(act_.SaveAs);
    file->addAction(act_.SaveAsRtp);
    file->addAction(act_.SaveAsOldRta);
    file->addSeparator();
    file->addAction(act_.Print);
    file->addSeparator();
    file->addAction(act_.Exit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    // The same Undo and Redo actions also sit on the tool bar, so enabling and captions apply to
    // both places at once.
    edit->addAction(act_.Undo);
    edit->addAction(act_.Redo);
    edit->addSeparator();
    for (QAction* action : {act_.NextState, act_.PrevState, act_.GoToState})
        edit->addAction(action);
    edit->addSeparator();
    for (QAction* action : {act_.InsertState, act_.AppendState, act_.CopyState, act_.MoveState, act_.DeleteState})
        edit->addAction(action);
    edit->addSeparator();
    edit->addAction(act_.Fault);

    QMenu* run = menuBar()->addMenu(tr("&Run"));
    run->setObjectName(QStringLiteral("Run1"));
    for (QAction* action : {act_.DownloadRun, act_.RunLoaded, act_.DownloadRtp, act_.StopTest, act_.ViewStatus})
        run->addAction(action);
    run->addSeparator();
    run->addAction(act_.FrontPanel);

    QMenu* result = menuBar()->addMenu(tr("Res&ult"));
    result->setObjectName(QStringLiteral("Result1"));
    for (QAction* action : {act_.LoadResult, act_.SaveResult, act_.SaveResultAs, act_.ViewResult})
        result->addAction(action);

    QMenu* configuration = menuBar()->addMenu(tr("C&onfiguration"));
    configuration->setObjectName(QStringLiteral("Configuration1"));
    for (QAction* action : {act_.RelayConfiguration, act_.TestOptions, act_.Communications, act_.UutDatabase})
        configuration->addAction(action);
    configuration->addSeparator();
    configuration->addAction(act_.Comtrade);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(act_.HelpTopics);
    help->addSeparator();
    help->addAction(act_.About);
}

void TStateFRM::BuildToolBar()
{
    ui_.ToolBar = addToolBar(tr("Tools"));
    ui_.ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    ui_.ToolBar->setMovable(false);
    ui_.ToolBar->setIconSize(QSize(24, 24));
    // One tool button per entry, in array order; gapBefore puts a separator in front of the
    // button.
    struct Button {
        QAction* action;
        ToolPicture picture;
        bool gapBefore;
    };
    const Button buttons[] = {
        {act_.New, ToolPicture::NewTest, false},         {act_.Open, ToolPicture::OpenTest, false},
        {act_.Save, ToolPicture::SaveTest, false},       {act_.PrevState, ToolPicture::PreviousState, true},
        {act_.NextState, ToolPicture::NextState, false}, {act_.GoToState, ToolPicture::GoToState, false},
        {act_.InsertState, ToolPicture::InsertState, true}, {act_.AppendState, ToolPicture::AppendState, false},
        {act_.DeleteState, ToolPicture::DeleteState, false}, {act_.MoveState, ToolPicture::MoveState, false},
        {act_.CopyState, ToolPicture::CopyState, false}, {act_.FrontPanel, ToolPicture::FrontPanel, true},
        {act_.DownloadRun, ToolPicture::DownloadRun, false}, {act_.RunLoaded, ToolPicture::RunLoaded, false},
        {act_.DownloadRtp, ToolPicture::DownloadFile, false}, {act_.StopTest, ToolPicture::Abort, false},
        {act_.ViewStatus, ToolPicture::TestStatus, false}, {act_.ViewResult, ToolPicture::TestResults, true},
        {act_.Comtrade, ToolPicture::Comtrade, false},
    };
    for (const Button& button : buttons) {
        if (button.gapBefore)
            ui_.ToolBar->addSeparator();
        // The icon is set on the action itself, so it also shows beside the action's menu entry.
        button.action->setIcon(ToolIcon(button.picture));
        ui_.ToolBar->addAction(button.action);
        // Undo and Redo follow Save after a separator of their own. The platform theme's icon is
        // used when it has one, and the style's arrow otherwise.
        if (button.action == act_.Save) {
            ui_.ToolBar->addSeparator();
            act_.Undo->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo"), style()->standardIcon(QStyle::SP_ArrowBack)));
            act_.Redo->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo"), style()->standardIcon(QStyle::SP_ArrowForward)));
            ui_.ToolBar->addAction(act_.Undo);
            ui_.ToolBar->addAction(act_.Redo);
        }
    }
    // The status panel sits at the right end of the tool bar.
    auto* spacer = new QWidget;
    // Expanding, so the spacer takes all free width and pushes the label after it to the end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui_.ToolBar->addWidget(spacer);
    ui_.pnlStatusIndicator = new QLabel(tr("Ready"));
    ui_.pnlStatusIndicator->setObjectName(QStringLiteral("pnlStatusIndicator"));
    ui_.pnlStatusIndicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ui_.pnlStatusIndicator->setMinimumWidth(180);
    ui_.pnlStatusIndicator->setAlignment(Qt::AlignCenter);
    ui_.ToolBar->addWidget(ui_.pnlStatusIndicator);
}

QWidget* TStateFRM::BuildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* description = new QLabel(tr("Description:"));
    description->setObjectName(QStringLiteral("lblDescription"));
    row->addWidget(description);
    row->addStretch(1);
    ui_.lblTotalStates = new QLabel(tr("Total Test States: "));
    ui_.lblTotalStates->setObjectName(QStringLiteral("lblTotalStates"));
    ui_.pnlTestRunCnt = new QLabel;
    ui_.pnlTestRunCnt->setObjectName(QStringLiteral("pnlTestRunCnt"));
    ui_.pnlTestRunCnt->setMinimumWidth(140);
    // The label starts with this text, but the constructor clears it after reading the settings.
    ui_.pnlKTUVersion = new QLabel(tr("KTU Firmware: R2011"));
    ui_.pnlKTUVersion->setObjectName(QStringLiteral("pnlKTUVersion"));
    ui_.pnlKTUVersion->setMinimumWidth(150);
    for (QLabel* panel : {ui_.pnlTestRunCnt, ui_.pnlKTUVersion})
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    row->addWidget(ui_.lblTotalStates);
    row->addSpacing(12);
    row->addWidget(ui_.pnlTestRunCnt);
    row->addWidget(ui_.pnlKTUVersion);
    return header;
}

// Records the control's kind, its panel (0 for the Extended page, 1 to 3 for a Standard panel) and
// its output, and sends its events to eventFilter. Toggles return before any change hook, so no
// text change of theirs begins an edit here. Line edits, memos and grids each connect their own
// change signal.
void TStateFRM::Register(QWidget* control, Kind kind, int panel, int output)
{
    controls_.insert(control, ControlInfo{kind, panel, output});
    control->installEventFilter(this);
    // The first change of a control's text that no view wrote begins an edit of the state the
    // control shows.
    auto changed = [this, control] {
        // committing_ keeps the text written back during a commit from starting a new edit.
        if (!redraw_.Active() && !committing_)
            BeginEdit(control);
    };
    if (kind == Kind::Toggle)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, changed);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        connect(memo, &QPlainTextEdit::textChanged, this, changed);
    else if (auto* grid = qobject_cast<QTableWidget*>(control))
        connect(grid, &QTableWidget::itemChanged, this, changed);
}

void TStateFRM::WireGrid(QTableWidget* grid, Kind kind, int panel)
{
    // Each grid has a delegate of its own: a delegate shared by several views sends the close of
    // one view's editor to all of them, and the others complain about an editor not theirs.
    grid->setItemDelegate(new GridDelegate(this, grid));
    Register(grid, kind, panel);
    // Mouse presses on a grid arrive at its viewport, not at the table itself, so the viewport is
    // filtered as well.
    grid->viewport()->installEventFilter(this);
    // The lambda adds the grid to the arguments, so one handler serves every grid.
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this, grid](int row, int column, int previousRow, int previousColumn) {
                OnCurrentCellChanged(grid, row, column, previousRow, previousColumn);
            });
}

void TStateFRM::WireStandardView()
{
    for (int p = 1; p <= 3; ++p) {
        StandardPanel& panel = standard_->Panels[p - 1];
        // ui_.Panels gets a copy of the panel's widget pointers; both copies refer to the same
        // widgets.
        ui_.Panels[p - 1] = panel;
        // Clicks on a panel or its captions select the panel.
        panel.pnlState->installEventFilter(this);
        panel.lblState->installEventFilter(this);
        Register(panel.StdStateDescMemo, Kind::Memo, p);
        WireGrid(panel.StdAnalogGrid, Kind::AnalogGrid, p);
        Register(panel.StdTimeEdit, Kind::Time, p);
        Register(panel.StdMTUnitEdit, Kind::Unit, p);
        Register(panel.StdFreqEdit, Kind::Frequency, p);
        // Each Standard panel has six toggles, numbered 1 to 6 as their output; the Extended page
        // registers ten.
        for (int i = 1; i <= 6; ++i) {
            Register(panel.OcsEdit[i - 1], Kind::Toggle, p, i);
            panel.OcsLbl[i - 1]->installEventFilter(this);
        }
        WireGrid(panel.StdInputGrid, Kind::InputGrid, p);
        // The panel number travels with each click, so PhasorClicked can select that panel before
        // moving the cursor.
        connect(panel.Phasors, &PhasorWidget::ChannelClicked, this, [this, p](int channel) { PhasorClicked(p, channel); });
    }
}

void TStateFRM::WireExtendedView()
{
    ExtendedView& view = *extended_;
    ui_.stateNolbl = view.stateNolbl;
    ui_.StateDescMemo = view.StateDescMemo;
    ui_.MTTimeEdit = view.MTTimeEdit;
    ui_.MTUnitEdit = view.MTUnitEdit;
    ui_.IFreqEdit = view.IFreqEdit;
    ui_.FFreqEdit = view.FFreqEdit;
    ui_.OcsEdit = view.OcsEdit;
    ui_.OcsLbl = view.OcsLbl;
    ui_.ChValStrGrid = view.ChValStrGrid;
    ui_.InputStrGrid = view.InputStrGrid;
    ui_.SSelStrGrid = view.SSelStrGrid;
    ui_.ExtPhasors = view.ExtPhasors;
    // Panel 0 marks every Extended control, so entering one never changes the selected Standard
    // panel.
    Register(view.StateDescMemo, Kind::Memo, 0);
    Register(view.MTTimeEdit, Kind::Time, 0);
    Register(view.MTUnitEdit, Kind::Unit, 0);
    // The Extended page has separate kinds for initial and final frequency, where a Standard panel
    // has a single Frequency edit.
    Register(view.IFreqEdit, Kind::InitialFrequency, 0);
    Register(view.FFreqEdit, Kind::FinalFrequency, 0);
    for (int i = 1; i <= 10; ++i) {
        Register(view.OcsEdit[i - 1], Kind::Toggle, 0, i);
        view.OcsLbl[i - 1]->installEventFilter(this);
    }
    WireGrid(view.ChValStrGrid, Kind::AnalogGrid, 0);
    WireGrid(view.InputStrGrid, Kind::InputGrid, 0);
    // Only the Extended page has the next-state grid; EnterControl starts its cursor in column 3
    // and the other grids in column 1.
    WireGrid(view.SSelStrGrid, Kind::NextStateGrid, 0);
    connect(view.ExtPhasors, &PhasorWidget::ChannelClicked, this, [this](int channel) { PhasorClicked(0, channel); });
}

// ---- Settings at creation and close ----

void TStateFRM::ReadStartupSettings()
{
    const SettingsStore store;
    startPage_ = store.Read(settings::state_window::ActivePage);
    // history_ must be restored before RebuildReloadMenu builds the Reload entries from it.
    history_.Restore(settings::ReadHistory(store));
    RebuildReloadMenu();
    // The line settings are read by the communication window, which keeps them for the link.
    testOptions_ = settings::ReadTestOptions(store);
}

void TStateFRM::WriteShutdownSettings()
{
    SettingsStore store;
    store.Write(settings::general::DataDir, ScriptDirectory());
    // With no test open, an empty default file is written.
    store.Write(settings::general::DefaultFile, document_.Test() ? PathToQt(document_.Test()->FileName()) : QString());
    settings::WriteHistory(store, history_.Entries());
    // The page is stored by name, using the same constants the constructor compares startPage_
    // with.
    store.Write(settings::state_window::ActivePage, ExtendedPageShowing() ? QString(settings::state_window::kExtendedPage)
                                                                          : QString(settings::state_window::kStandardPage));
    SaveFormPosition(*this, settings::section::StateWindow);
    store.Write(settings::test_options::LoadRun, testOptions_.LoadRun);
}

// ---- Focus tracking: entering a control makes it the pending edit; leaving it commits it ----

const TStateFRM::ControlInfo* TStateFRM::InfoOf(QWidget* widget, QWidget** control) const
{
    // Walks from the widget up through its parents to the first registered control, so focus
    // inside a grid's cell editor counts as the grid itself. The walk stops at this window, and
    // null comes back when nothing on the way is registered; control, when given, receives the
    // registered widget.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        auto it = controls_.constFind(w);
        if (it != controls_.constEnd()) {
            if (control)
                *control = w;
            return &it.value();
        }
        if (w == this)
            break;
    }
    return nullptr;
}

void TStateFRM::OnFocusChanged(QWidget*, QWidget* now)
{
    // A change to another window or to no widget at all is ignored, as is any change while
    // closing_ is set.
    if (!now || now->window() != this || closing_)
        return;
    QWidget* control = nullptr;
    InfoOf(now, &control);
    // While committing, redrawing or moving the focus on purpose, the new control is only recorded
    // as active and pending. There is no commit and no EnterControl, so such moves cannot start a
    // commit inside another one.
    if (committing_ || redraw_.Active() || movingFocus_) {
        if (control) {
            activeControl_ = control;
            pendingEdit_ = control;
        }
        return;
    }
    // Leaving the pending control commits it. A move inside the same control, or away from a
    // control that is no longer pending, commits nothing.
    if (activeControl_ && control != activeControl_ && activeControl_ == pendingEdit_) {
        QWidget* leaving = activeControl_;
        Commit(leaving);
        if (!editValid_) {
            // The refusal has been shown; the focus goes back to the control that holds the bad text.
            return;
        }
    }
    // A different registered control is entered in full, and the same one is only kept as active.
    // Focus on an unregistered widget leaves activeControl_ as it was.
    if (control && control != activeControl_)
        EnterControl(control);
    else if (control)
        activeControl_ = control;
}

void TStateFRM::EnterControl(QWidget* control)
{
    const ControlInfo* info = InfoOf(control);
    // A panel shows state FirstShownState() + panel - 1. With first shown state 5, the third panel
    // shows state 7, which a six-state test does not have.
    if (info->panel > 0 && document_.Test() &&
        FirstShownState() + info->panel - 1 > document_.Test()->StateCount()) {
        // A panel that shows no state (the focus came back to the Standard page after an undo took
        // its state away) is never selected: the focus goes to the selected panel instead.
        activeControl_ = nullptr;
        pendingEdit_ = nullptr;
        ui_.Panels[SelectedPanel() - 1].StdStateDescMemo->setFocus(Qt::OtherFocusReason);
        return;
    }
    activeControl_ = control;
    pendingEdit_ = control;
    ResetGridCursors(control);
    if (info->panel > 0 && info->panel != SelectedPanel()) {
        // A control of another panel was entered: that panel becomes the selected one, so that
        // what is typed there goes into the state the panel shows.
        SelectPanel(FirstShownState(), info->panel, false);
    }
    if (auto* grid = qobject_cast<QTableWidget*>(control)) {
        // A grid with no current cell gets one: row 0, column 3 of the next-state grid or column 1
        // of the others. The move is made with reportingGuard_ set and redraw_ active, and
        // afterwards the earlier reportingGuard_ value is put back rather than cleared.
        if (grid->currentRow() < 0 || grid->currentColumn() < 0) {
            const bool guard = reportingGuard_;
            reportingGuard_ = true;
            {
                RedrawGuard::Scope moving(redraw_);
                grid->setCurrentCell(0, info->kind == Kind::NextStateGrid ? 3 : 1);
            }
            reportingGuard_ = guard;
        }
        UpdateRowEditing(grid, grid->currentRow());
    }
}

bool TStateFRM::eventFilter(QObject* watched, QEvent* event)
{
    // Page changes commit first and are refused while the pending edit is refused.
    if (event->type() == QEvent::MouseButtonPress && watched == ui_.Pages->tabBar()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int tab = ui_.Pages->tabBar()->tabAt(mouse->position().toPoint());
        // A press on another tab is consumed whether or not ShowPage succeeds, so a refused commit
        // leaves the current page showing. A press on the current tab or on no tab goes on to the
        // tab bar.
        if (tab >= 0 && tab != ui_.Pages->currentIndex()) {
            ShowPage(tab == 1);
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress && watched == ui_.Pages) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With only two pages, any of the four Ctrl keys switches to the other one, and the key is
        // consumed either way.
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageUp ||
             key->key() == Qt::Key_PageDown)) {
            ShowPage(!ExtendedPageShowing());
            return true;
        }
        return false;
    }
    // Other key presses count only on registered controls or their children, such as a grid's open
    // cell editor; InfoOf maps such a child to its control.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* control = nullptr;
        const ControlInfo* info = widget ? InfoOf(widget, &control) : nullptr;
        if (!info)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key typed into a grid's cell editor changes the cell only when the editor closes;
        // the edit begins with the key, in the state the grid shows now.
        if ((info->kind == Kind::AnalogGrid || info->kind == Kind::InputGrid || info->kind == Kind::NextStateGrid) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !committing_)
            BeginEdit(control);
        // HandleKey gets both the registered control and the widget the key reached, and its
        // return value decides whether the key is consumed.
        return HandleKey(control, *info, key, watched);
    }
    // Mouse presses, double-clicks and context-menu requests on any watched object go to
    // HandleMouse, whose answer decides whether they are consumed.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
        event->type() == QEvent::ContextMenu)
        return HandleMouse(watched, event);
    return QMainWindow::eventFilter(watched, event);
}

void TStateFRM::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // firstShown_ lets OpenLastTest run on the first show only; later show events of this window
    // open nothing.
    if (!firstShown_) {
        firstShown_ = true;
        OpenLastTest();
    }
}

}  // namespace kov
