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
#include "ui/editor/StatePopup.h"
#include "ui/result/TResultFRM.h"
#include "ui/editor/ToolIcons.h"
#include "ui/plot/PhasorWidget.h"
#include "ui/plot/TimelineWindow.h"
#include "ui/verdicts/VerdictCommands.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

QLabel* Caption(const QString& text, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(text);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QLineEdit* SmallEdit(const QString& name, int width, bool readOnly = false)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    edit->setReadOnly(readOnly);
    return edit;
}

}  // namespace

TStateFRM::TStateFRM(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(settings::section::StateWindow);
    statePopup_ = new StatePopup(this);

    BuildActions();
    BuildMenus();
    InstallVerdictCommands(*this);
    InstallTimelineCommands(*this);
    BuildToolBar();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(4);
    layout->addWidget(BuildHeader());
    ui_.Pages = new QTabWidget;
    ui_.Pages->setObjectName(QStringLiteral("Pages"));
    ui_.StandardPage = BuildStandardPage();
    ui_.ExtendedPage = BuildExtendedPage();
    ui_.Pages->addTab(ui_.StandardPage, QStringLiteral("Standard"));
    ui_.Pages->addTab(ui_.ExtendedPage, QStringLiteral("Extended"));
    ui_.Pages->tabBar()->installEventFilter(this);
    ui_.Pages->installEventFilter(this);
    connect(ui_.Pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) {
            HighlightSelectedPanel();
            ui_.Panels[selectedPanel_ - 1].StdStateDescMemo->setFocus(Qt::OtherFocusReason);
        } else {
            ui_.StateDescMemo->setFocus(Qt::OtherFocusReason);
        }
    });
    layout->addWidget(ui_.Pages, 1);
    setCentralWidget(central);

    // Unit popup and COMTRADE popup of the grids.
    ui_.UnitPopup = new QMenu(this);
    ui_.UnitPopup->setObjectName(QStringLiteral("UnitPopup"));
    for (const char* unit : {"CYC", "MIN", "MSEC", "SEC"})
        ui_.UnitPopup->addAction(QString::fromLatin1(unit));
    ui_.ComtradePopup = new QMenu(this);
    ui_.ComtradePopup->setObjectName(QStringLiteral("ComtradePopup"));
    act_.ComtradePopupEntry = ui_.ComtradePopup->addAction(QStringLiteral("Comtrade"));
    act_.ComtradePopupEntry->setObjectName(QStringLiteral("Comtrade1"));

    connect(qApp, &QApplication::focusChanged, this, &TStateFRM::OnFocusChanged);

    // What observes the open test here: the editor's pages, the caption, the state count and the
    // run verdict panel (the result viewer connects itself when it is opened).
    connect(&document_, &TestDocument::TestChanged, this, [this] {
        if (document_.Test())
            ShowTest();
        ShowTotalStates();
        RefreshRunVerdict(*this);
        UpdateTitle();
    });
    connect(&document_, &TestDocument::FilePathChanged, this, &TStateFRM::UpdateTitle);
    connect(&document_, &TestDocument::StateListChanged, this, &TStateFRM::ShowTotalStates);
    connect(&document_, &TestDocument::ResultsChanged, this, [this] {
        RefreshRunVerdict(*this);
        ShowPlots();
    });

    // Creation: settings, position, stop commands, options; then the page on show.
    refillGuard_ = true;
    ShowHeaders();
    ReadStartupSettings();
    act_.StopTest->setEnabled(false);
    ui_.pnlKTUVersion->clear();
    resize(1280, 700);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // On a small screen (1366 x 768) take what there is; on larger ones keep a comfortable size.
        resize(qMin(1280, available.width() - 16), qMin(720, available.height() - 40));
    }
    RestoreFormPosition(*this, settings::section::StateWindow);
    ui_.Pages->setCurrentIndex(startPage_ == settings::state_window::kExtendedPage ? 1 : 0);
    refillGuard_ = false;
    UpdateTitle();
}

TStateFRM::~TStateFRM()
{
    disconnect(qApp, &QApplication::focusChanged, this, &TStateFRM::OnFocusChanged);
    if (resultViewer_)
        delete resultViewer_.data();
}

GridDelegate* TStateFRM::DelegateOf(const QTableWidget* grid)
{
    return static_cast<GridDelegate*>(grid->itemDelegate());
}

RTA_State* TStateFRM::CurrentState() const
{
    return document_.Test() ? document_.Test()->State(CurrentStateNumber()) : nullptr;
}

bool TStateFRM::ExtendedPageShowing() const
{
    return ui_.Pages->currentIndex() == 1;
}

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
    make(act_.New, "New1", "New...", "New test", static_cast<S>(&TStateFRM::New1Click));
    make(act_.Open, "Open1", "Open...", "Open test", static_cast<S>(&TStateFRM::Open1Click), QKeySequence(Qt::CTRL | Qt::Key_L));
    make(act_.Save, "Save1", "Save", "Save test", static_cast<S>(&TStateFRM::Save1Click), QKeySequence(Qt::CTRL | Qt::Key_S));
    make(act_.SaveAs, "SaveAs1", "Save As...", {}, static_cast<S>(&TStateFRM::SaveAs1Click));
    make(act_.SaveAsRtp, "SaveAsRTP1", "Save As RTP", {}, static_cast<S>(&TStateFRM::SaveAsRtp1Click));
    make(act_.SaveAsOldRta, "SaveAsOldRTA1", "Save As Old RTA...", {}, static_cast<S>(&TStateFRM::SaveAsOldRta1Click));
    make(act_.Print, "Print1", "Print...", {}, static_cast<S>(&TStateFRM::Print1Click));
    make(act_.Exit, "Exit1", "Exit", {}, static_cast<S>(&TStateFRM::Exit1Click));

    make(act_.NextState, "NextState1", "Next State", "Next State", static_cast<S>(&TStateFRM::NextStateClick), QKeySequence(Qt::CTRL | Qt::Key_N));
    make(act_.PrevState, "PrevState1", "Prev State", "Previous state", static_cast<S>(&TStateFRM::PrevStateClick), QKeySequence(Qt::CTRL | Qt::Key_P));
    make(act_.GoToState, "GoToState1", "GoTo A State...", "Goto the specified state", static_cast<S>(&TStateFRM::GoToStateClick), QKeySequence(Qt::CTRL | Qt::Key_End));
    make(act_.InsertState, "InsertState1", "&Insert State Before Current", "Insert State\nBefore Current", static_cast<S>(&TStateFRM::InsertStateClick));
    make(act_.AppendState, "AppendState1", "&Append State To End", "Append State", static_cast<S>(&TStateFRM::AppendStateClick));
    make(act_.CopyState, "CopyState1", "&Copy Current State To...", "Copy Current\nState To...", static_cast<S>(&TStateFRM::CopyStateClick));
    make(act_.MoveState, "MoveState1", "&Move Current State To...", "Move Current\nState To...", static_cast<S>(&TStateFRM::MoveStateClick));
    make(act_.DeleteState, "DeleteState1", "&Delete Current State", "Delete state", static_cast<S>(&TStateFRM::DeleteStateClick));

    // The run commands belong to the instrument link; they are wired up when it is built.
    make(act_.DownloadRun, "DownloadRun1", "Download Test and Run it", "Download & run this test", S{}, QKeySequence(Qt::CTRL | Qt::Key_X));
    make(act_.RunLoaded, "RunLoaded1", "Run Test Loaded in KTU", "Run test loaded in KTU", S{}, QKeySequence(Qt::CTRL | Qt::Key_R));
    make(act_.DownloadRtp, "DownloadRTP1", "Download an RTP File...", "Download test from a file", S{}, QKeySequence(Qt::CTRL | Qt::Key_D));
    make(act_.StopTest, "StopTest1", "Stop Test or Download", "Abort Test or Download", S{}, QKeySequence(Qt::CTRL | Qt::Key_A));
    make(act_.ViewStatus, "ViewTestStatus1", "View Test Status...", "Test Status", S{});
    make(act_.FrontPanel, "FrontPanel1", "Front Panel Mode...", "Front Panel", static_cast<S>(&TStateFRM::FrontPanel1Click));
    for (QAction* action : {act_.DownloadRun, act_.RunLoaded, act_.DownloadRtp, act_.StopTest, act_.ViewStatus})
        action->setEnabled(false);

    make(act_.LoadResult, "LoadResult1", "Load Result...", {}, static_cast<S>(&TStateFRM::LoadResult1Click));
    make(act_.SaveResult, "SaveResult1", "Save Result", {}, static_cast<S>(&TStateFRM::SaveResult1Click));
    make(act_.SaveResultAs, "SaveResultAs1", "Save Result As...", {}, static_cast<S>(&TStateFRM::SaveResultAs1Click));
    make(act_.ViewResult, "ViewResult1", "View Result...", "Test Results", static_cast<S>(&TStateFRM::ViewResult1Click));
    act_.ViewResult->setCheckable(true);

    make(act_.RelayConfiguration, "RelayConfiguration1", "Relay Configuration...", {}, static_cast<S>(&TStateFRM::RelayConfiguration1Click));
    make(act_.TestOptions, "TestOptions1", "Test Options...", {}, static_cast<S>(&TStateFRM::TestOptions1Click));
    make(act_.Communications, "Communications1", "Communications...", {}, static_cast<S>(&TStateFRM::Communications1Click));
    make(act_.UutDatabase, "UUTDatabase1", "UUT Database...", {}, static_cast<S>(&TStateFRM::UutDatabase1Click));

    make(act_.HelpTopics, "HelpTopics1", "Help Topics...", {}, static_cast<S>(&TStateFRM::HelpTopics1Click));
    make(act_.About, "About1", "About...", {}, static_cast<S>(&TStateFRM::About1Click));
    make(act_.Comtrade, "ComtradeBtn", "Comtrade", "Set channel using comtrade files", static_cast<S>(&TStateFRM::ComtradeClick));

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
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(act_.New);
    file->addAction(act_.Open);
    ui_.Reload = file->addMenu(QStringLiteral("Reload"));
    ui_.Reload->setObjectName(QStringLiteral("Reload1"));
    file->addAction(act_.Save);
    file->addAction(act_.SaveAs);
    file->addAction(act_.SaveAsRtp);
    file->addAction(act_.SaveAsOldRta);
    file->addSeparator();
    file->addAction(act_.Print);
    file->addSeparator();
    file->addAction(act_.Exit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    for (QAction* action : {act_.NextState, act_.PrevState, act_.GoToState})
        edit->addAction(action);
    edit->addSeparator();
    for (QAction* action : {act_.InsertState, act_.AppendState, act_.CopyState, act_.MoveState, act_.DeleteState})
        edit->addAction(action);

    QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
    run->setObjectName(QStringLiteral("Run1"));
    for (QAction* action : {act_.DownloadRun, act_.RunLoaded, act_.DownloadRtp, act_.StopTest, act_.ViewStatus})
        run->addAction(action);
    run->addSeparator();
    run->addAction(act_.FrontPanel);

    QMenu* result = menuBar()->addMenu(QStringLiteral("Res&ult"));
    result->setObjectName(QStringLiteral("Result1"));
    for (QAction* action : {act_.LoadResult, act_.SaveResult, act_.SaveResultAs, act_.ViewResult})
        result->addAction(action);

    QMenu* configuration = menuBar()->addMenu(QStringLiteral("C&onfiguration"));
    configuration->setObjectName(QStringLiteral("Configuration1"));
    for (QAction* action : {act_.RelayConfiguration, act_.TestOptions, act_.Communications, act_.UutDatabase})
        configuration->addAction(action);
    configuration->addSeparator();
    configuration->addAction(act_.Comtrade);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(act_.HelpTopics);
    help->addSeparator();
    help->addAction(act_.About);
}

void TStateFRM::BuildToolBar()
{
    ui_.ToolBar = addToolBar(QStringLiteral("Tools"));
    ui_.ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    ui_.ToolBar->setMovable(false);
    ui_.ToolBar->setIconSize(QSize(24, 24));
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
        button.action->setIcon(ToolIcon(button.picture));
        ui_.ToolBar->addAction(button.action);
    }
    // The status panel sits at the right end of the tool bar.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui_.ToolBar->addWidget(spacer);
    ui_.pnlStatusIndicator = new QLabel(QStringLiteral("Ready"));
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
    auto* description = new QLabel(QStringLiteral("Description:"));
    description->setObjectName(QStringLiteral("lblDescription"));
    row->addWidget(description);
    row->addStretch(1);
    ui_.lblTotalStates = new QLabel(QStringLiteral("Total Test States: "));
    ui_.lblTotalStates->setObjectName(QStringLiteral("lblTotalStates"));
    ui_.pnlTestRunCnt = new QLabel;
    ui_.pnlTestRunCnt->setObjectName(QStringLiteral("pnlTestRunCnt"));
    ui_.pnlTestRunCnt->setMinimumWidth(140);
    ui_.pnlKTUVersion = new QLabel(QStringLiteral("KTU Firmware: R2011"));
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

QTableWidget* TStateFRM::MakeGrid(const QString& name, int rows, const QStringList& headers, bool showHeader)
{
    auto* grid = new QTableWidget(rows, headers.size());
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setVisible(showHeader);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    grid->setTabKeyNavigation(false);  // Tab and Enter move as the window's key rules say
    // Each grid has a delegate of its own: a delegate shared by several views sends the close of
    // one view's editor to all of them, and the others complain about an editor not theirs.
    grid->setItemDelegate(new GridDelegate(this, grid));
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    const QColor fixed = grid->palette().color(QPalette::Button);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < headers.size(); ++c) {
            auto* item = new QTableWidgetItem;
            if (c == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(fixed);
            }
            grid->setItem(r, c, item);
        }
    }
    int height = rows * 22 + 2 * grid->frameWidth();
    if (showHeader)
        height += grid->horizontalHeader()->sizeHint().height();
    grid->setFixedHeight(height);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this, grid](int row, int column, int previousRow, int previousColumn) {
                OnCurrentCellChanged(grid, row, column, previousRow, previousColumn);
            });
    return grid;
}

QLineEdit* TStateFRM::MakeToggle(const QString& name, int output, int panel)
{
    auto* toggle = new QLineEdit(QStringLiteral("O"));
    toggle->setObjectName(name);
    toggle->setReadOnly(true);
    toggle->setAlignment(Qt::AlignCenter);
    toggle->setFixedWidth(30);
    toggle->setProperty("output", output);
    QFont font = toggle->font();
    font.setBold(true);
    toggle->setFont(font);
    Register(toggle, Kind::Toggle, panel, output);
    return toggle;
}

void TStateFRM::Register(QWidget* control, Kind kind, int panel, int output)
{
    controls_.insert(control, ControlInfo{kind, panel, output});
    control->installEventFilter(this);
}

QWidget* TStateFRM::BuildStandardPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("StandardPage"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    for (int p = 1; p <= 3; ++p)
        row->addWidget(BuildStandardPanel(p), 1);
    return page;
}

QWidget* TStateFRM::BuildStandardPanel(int p)
{
    StandardPanel& panel = ui_.Panels[p - 1];
    const QString n = QString::number(p);
    panel.pnlState = new QFrame;
    panel.pnlState->setObjectName(QStringLiteral("pnlState") + n);
    panel.pnlState->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel.pnlState->installEventFilter(this);
    auto* box = new QVBoxLayout(panel.pnlState);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(3);

    panel.lblState = new QLabel;
    panel.lblState->setObjectName(QStringLiteral("lblState") + n);
    panel.lblState->setAutoFillBackground(true);
    panel.lblState->setMargin(3);
    QFont captionFont = panel.lblState->font();
    captionFont.setBold(true);
    panel.lblState->setFont(captionFont);
    panel.lblState->installEventFilter(this);
    box->addWidget(panel.lblState);

    panel.StdStateDescMemo = new QPlainTextEdit;
    panel.StdStateDescMemo->setObjectName(QStringLiteral("StdStateDescMemo") + n);
    panel.StdStateDescMemo->setTabChangesFocus(true);
    panel.StdStateDescMemo->setFixedHeight(panel.StdStateDescMemo->fontMetrics().height() * 2 + 10);
    Register(panel.StdStateDescMemo, Kind::Memo, p);
    panel.lblState->setBuddy(panel.StdStateDescMemo);
    box->addWidget(panel.StdStateDescMemo);

    panel.StdAnalogGrid = MakeGrid(QStringLiteral("StdAnalogGrid") + n, 7,
                                   {QString(), QStringLiteral("MAG"), QStringLiteral("PHASE")}, true);
    panel.StdAnalogGrid->setColumnWidth(0, 110);
    Register(panel.StdAnalogGrid, Kind::AnalogGrid, p);
    panel.lblAnalog = Caption(QStringLiteral("Analog"), panel.StdAnalogGrid);
    box->addWidget(panel.lblAnalog);
    box->addWidget(panel.StdAnalogGrid);

    auto* timeRow = new QHBoxLayout;
    panel.StdTimeEdit = SmallEdit(QStringLiteral("StdTimeEdit") + n, 90);
    panel.StdMTUnitEdit = SmallEdit(QStringLiteral("StdMTUnitEdit") + n, 56, true);
    panel.StdFreqEdit = SmallEdit(QStringLiteral("StdFreqEdit") + n, 70);
    Register(panel.StdTimeEdit, Kind::Time, p);
    Register(panel.StdMTUnitEdit, Kind::Unit, p);
    Register(panel.StdFreqEdit, Kind::Frequency, p);
    panel.lblTime = Caption(QStringLiteral("Time"), panel.StdTimeEdit);
    panel.lblTime->setObjectName(QStringLiteral("lblTime") + n);
    panel.lblFreq = Caption(QStringLiteral("Freq"), panel.StdFreqEdit);
    timeRow->addWidget(panel.lblTime);
    timeRow->addWidget(panel.StdTimeEdit);
    timeRow->addWidget(panel.StdMTUnitEdit);
    timeRow->addStretch(1);
    timeRow->addWidget(panel.lblFreq);
    timeRow->addWidget(panel.StdFreqEdit);
    timeRow->addWidget(new QLabel(QStringLiteral("HZ")));
    box->addLayout(timeRow);

    panel.lblOutputs = new QLabel(QStringLiteral("Contact Outputs:"));
    box->addWidget(panel.lblOutputs);
    auto* outputs = new QGridLayout;
    outputs->setHorizontalSpacing(4);
    outputs->setVerticalSpacing(1);
    for (int i = 1; i <= 6; ++i) {
        const QString name = QString::number(i) + n;
        QLineEdit* toggle = MakeToggle(QStringLiteral("OcsEdit") + name, i, p);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("OcsLbl") + name);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(40);
        label->installEventFilter(this);
        panel.OcsEdit[i - 1] = toggle;
        panel.OcsLbl[i - 1] = label;
        outputs->addWidget(label, 0, i - 1, Qt::AlignHCenter);
        outputs->addWidget(toggle, 1, i - 1, Qt::AlignHCenter);
    }
    panel.lblOutputs->setBuddy(panel.OcsEdit[0]);
    box->addLayout(outputs);

    panel.StdInputGrid = MakeGrid(QStringLiteral("StdInputGrid") + n, 4,
                                  {QString(), QStringLiteral("FUNC"), QStringLiteral("DELAY"), QStringLiteral("TOS")}, true);
    panel.StdInputGrid->setColumnWidth(0, 90);
    Register(panel.StdInputGrid, Kind::InputGrid, p);
    panel.lblInputs = Caption(QStringLiteral("Sense Inputs:"), panel.StdInputGrid);
    box->addWidget(panel.lblInputs);
    box->addWidget(panel.StdInputGrid);
    panel.Phasors = new PhasorWidget;
    panel.Phasors->setObjectName(QStringLiteral("StdPhasors") + n);
    connect(panel.Phasors, &PhasorWidget::ChannelClicked, this, [this, p](int channel) { PhasorClicked(p, channel); });
    box->addWidget(panel.Phasors, 1);
    return panel.pnlState;
}

QWidget* TStateFRM::BuildExtendedPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ExtendedPage"));
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(12);

    // Left column: the state, its description, time, frequencies, outputs, analog channels.
    auto* left = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    ui_.stateNolbl = new QLabel;
    ui_.stateNolbl->setObjectName(QStringLiteral("stateNolbl"));
    QFont big = ui_.stateNolbl->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    ui_.stateNolbl->setFont(big);
    ui_.stateNolbl->setMinimumWidth(40);
    ui_.StateDescMemo = new QPlainTextEdit;
    ui_.StateDescMemo->setObjectName(QStringLiteral("StateDescMemo"));
    ui_.StateDescMemo->setTabChangesFocus(true);
    ui_.StateDescMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_.StateDescMemo->setFixedHeight(ui_.StateDescMemo->fontMetrics().height() * 3 + 12);
    Register(ui_.StateDescMemo, Kind::Memo, 0);
    auto* stateCaption = Caption(QStringLiteral("&State No."), ui_.StateDescMemo);
    top->addWidget(stateCaption, 0, Qt::AlignTop);
    top->addWidget(ui_.stateNolbl, 0, Qt::AlignTop);
    top->addWidget(ui_.StateDescMemo, 1);
    left->addLayout(top);

    auto* times = new QGridLayout;
    ui_.MTTimeEdit = SmallEdit(QStringLiteral("MTTimeEdit"), 110);
    ui_.MTUnitEdit = SmallEdit(QStringLiteral("MTUnitEdit"), 60, true);
    ui_.IFreqEdit = SmallEdit(QStringLiteral("IFreqEdit"), 90);
    ui_.FFreqEdit = SmallEdit(QStringLiteral("FFreqEdit"), 90);
    Register(ui_.MTTimeEdit, Kind::Time, 0);
    Register(ui_.MTUnitEdit, Kind::Unit, 0);
    Register(ui_.IFreqEdit, Kind::InitialFrequency, 0);
    Register(ui_.FFreqEdit, Kind::FinalFrequency, 0);
    times->addWidget(Caption(QStringLiteral("&Max State Time:"), ui_.MTTimeEdit), 0, 0);
    times->addWidget(ui_.MTTimeEdit, 0, 1);
    times->addWidget(ui_.MTUnitEdit, 0, 2);
    times->addWidget(Caption(QStringLiteral("Initial Frequen&cy:"), ui_.IFreqEdit), 0, 4);
    times->addWidget(ui_.IFreqEdit, 0, 5);
    times->addWidget(new QLabel(QStringLiteral("HZ")), 0, 6);
    times->addWidget(Caption(QStringLiteral("Final Fre&quency:"), ui_.FFreqEdit), 1, 4);
    times->addWidget(ui_.FFreqEdit, 1, 5);
    times->addWidget(new QLabel(QStringLiteral("HZ")), 1, 6);
    times->setColumnStretch(3, 1);
    left->addLayout(times);

    auto* outputsBox = new QFrame;
    outputsBox->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* outputs = new QGridLayout(outputsBox);
    outputs->setContentsMargins(6, 4, 6, 4);
    outputs->setVerticalSpacing(1);
    outputs->addWidget(new QLabel(QStringLiteral("Contact Outputs")), 0, 0, 1, 10);
    for (int i = 1; i <= 10; ++i) {
        QLineEdit* toggle = MakeToggle(QStringLiteral("OcsEdit") + QString::number(i), i, 0);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("OcsLbl") + QString::number(i));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(44);
        label->installEventFilter(this);
        ui_.OcsEdit[i - 1] = toggle;
        ui_.OcsLbl[i - 1] = label;
        outputs->addWidget(label, 1, i - 1, Qt::AlignHCenter);
        outputs->addWidget(toggle, 2, i - 1, Qt::AlignHCenter);
    }
    left->addWidget(outputsBox);

    ui_.ChValStrGrid = MakeGrid(QStringLiteral("ChValStrGrid"), 12,
                                {QStringLiteral("ANALOG"), QStringLiteral("MAG"), QStringLiteral("PHASE"),
                                 QStringLiteral("MAG RAMP RATE/SEC")}, true);
    ui_.ChValStrGrid->setColumnWidth(0, 150);
    Register(ui_.ChValStrGrid, Kind::AnalogGrid, 0);
    left->addWidget(Caption(QStringLiteral("&Analog:"), ui_.ChValStrGrid));
    left->addWidget(ui_.ChValStrGrid);
    left->addStretch(1);
    outer->addLayout(left, 3);

    // Right column: sense inputs and the next-state selection.
    auto* right = new QVBoxLayout;
    ui_.InputStrGrid = MakeGrid(QStringLiteral("InputStrGrid"), 6,
                                {QStringLiteral("INPUTS"), QStringLiteral("FUNC"), QStringLiteral("DELAY (ms)"),
                                 QStringLiteral("RSLT UNITS"), QStringLiteral("TOS")}, true);
    ui_.InputStrGrid->setColumnWidth(0, 110);
    Register(ui_.InputStrGrid, Kind::InputGrid, 0);
    right->addWidget(Caption(QStringLiteral("&Inputs:"), ui_.InputStrGrid));
    right->addWidget(ui_.InputStrGrid);
    right->addSpacing(8);
    ui_.SSelStrGrid = MakeGrid(QStringLiteral("SSelStrGrid"), 8,
                               {QString(), QString(), QString(), QStringLiteral("NEXT STATE")}, true);
    for (int r = 0; r < 8; ++r) {
        for (int c = 1; c < 3; ++c) {
            ui_.SSelStrGrid->item(r, c)->setFlags(Qt::ItemIsEnabled);
            ui_.SSelStrGrid->item(r, c)->setBackground(ui_.SSelStrGrid->item(r, 0)->background());
        }
        for (int c = 0; c < 3; ++c)
            ui_.SSelStrGrid->item(r, c)->setTextAlignment(Qt::AlignCenter);
    }
    ui_.SSelStrGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Register(ui_.SSelStrGrid, Kind::NextStateGrid, 0);
    right->addWidget(Caption(QStringLiteral("&Next State Selection:"), ui_.SSelStrGrid));
    right->addWidget(ui_.SSelStrGrid);
    right->addSpacing(8);
    ui_.ExtPhasors = new PhasorWidget;
    ui_.ExtPhasors->setObjectName(QStringLiteral("ExtPhasors"));
    connect(ui_.ExtPhasors, &PhasorWidget::ChannelClicked, this, [this](int channel) { PhasorClicked(0, channel); });
    right->addWidget(ui_.ExtPhasors, 1);
    outer->addLayout(right, 2);
    return page;
}

// ---- Settings at creation and close ----

void TStateFRM::ReadStartupSettings()
{
    const SettingsStore store;
    startPage_ = store.Read(settings::state_window::ActivePage);
    history_.Restore(settings::ReadHistory(store));
    RebuildReloadMenu();
    // The line settings are read by the communication window, which keeps them for the link.
    testOptions_ = settings::ReadTestOptions(store);
}

void TStateFRM::WriteShutdownSettings()
{
    SettingsStore store;
    store.Write(settings::general::DataDir, ScriptDirectory());
    store.Write(settings::general::DefaultFile, document_.Test() ? PathToQt(document_.Test()->FileName()) : QString());
    settings::WriteHistory(store, history_.Entries());
    store.Write(settings::state_window::ActivePage, ExtendedPageShowing() ? QString(settings::state_window::kExtendedPage)
                                                                          : QString(settings::state_window::kStandardPage));
    SaveFormPosition(*this, settings::section::StateWindow);
    store.Write(settings::test_options::LoadRun, testOptions_.LoadRun);
}

// ---- Focus tracking: entering a control makes it the pending edit; leaving it commits it ----

const TStateFRM::ControlInfo* TStateFRM::InfoOf(QWidget* widget, QWidget** control) const
{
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
    if (!now || now->window() != this || closing_)
        return;
    QWidget* control = nullptr;
    InfoOf(now, &control);
    if (committing_ || refillGuard_ || movingFocus_) {
        if (control) {
            activeControl_ = control;
            pendingEdit_ = control;
        }
        return;
    }
    if (activeControl_ && control != activeControl_ && activeControl_ == pendingEdit_) {
        QWidget* leaving = activeControl_;
        Commit(leaving);
        if (!editValid_) {
            // The refusal has been shown; the focus goes back to the control that holds the bad text.
            return;
        }
    }
    if (control && control != activeControl_)
        EnterControl(control);
    else if (control)
        activeControl_ = control;
}

void TStateFRM::EnterControl(QWidget* control)
{
    const ControlInfo* info = InfoOf(control);
    activeControl_ = control;
    pendingEdit_ = control;
    ResetGridCursors(control);
    if (info->panel > 0 && info->panel != selectedPanel_ && !ExtendedPageShowing()) {
        // A control of another panel was entered: that panel becomes the selected one.
        SelectPanel(firstShownState_, info->panel, false);
        ShowCurrentState();
    }
    if (auto* grid = qobject_cast<QTableWidget*>(control)) {
        if (grid->currentRow() < 0 || grid->currentColumn() < 0) {
            const bool guard = reportingGuard_;
            reportingGuard_ = true;
            const bool refill = refillGuard_;
            refillGuard_ = true;
            grid->setCurrentCell(0, info->kind == Kind::NextStateGrid ? 3 : 1);
            refillGuard_ = refill;
            reportingGuard_ = guard;
        }
        UpdateRowEditing(grid, grid->currentRow());
    }
}

bool TStateFRM::eventFilter(QObject* watched, QEvent* event)
{
    // Page changes commit first and are refused while the pending edit is refused.
    if (watched == ui_.Pages->tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int tab = ui_.Pages->tabBar()->tabAt(mouse->position().toPoint());
        if (tab >= 0 && tab != ui_.Pages->currentIndex()) {
            ShowPage(tab == 1);
            return true;
        }
        return false;
    }
    if (watched == ui_.Pages && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageUp ||
             key->key() == Qt::Key_PageDown)) {
            ShowPage(!ExtendedPageShowing());
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* control = nullptr;
        const ControlInfo* info = widget ? InfoOf(widget, &control) : nullptr;
        if (info)
            return HandleKey(control, *info, static_cast<QKeyEvent*>(event), watched);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
        event->type() == QEvent::ContextMenu)
        return HandleMouse(watched, event);
    return QMainWindow::eventFilter(watched, event);
}

void TStateFRM::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!firstShown_) {
        firstShown_ = true;
        OpenLastTest();
    }
}

}  // namespace kov
