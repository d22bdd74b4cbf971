/*
 * Builds a non-modal, always-on-top window that shows one state of a test. It shows the output
 * channel values, the input timings and final states, the total time, the final frequency and the
 * next state, plus verdicts when the test has expectations. The constructor fixes one of two
 * modes. Either the window follows the main window (main_ set): document signals call Refresh or
 * ShowState, and moves go through the main window. Or it shows a kept record: recordState_ is the
 * state on show and moves stay local. ShownTest and ShownStateNumber hide the difference; Refresh
 * fills test-wide parts, then ShowState, which ends in UpdateResultNavigation.
 */
#include "ui/result/TResultFRM.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

#include "model/RTA_Test.h"
#include "ui/common/FormPosition.h"
#include "settings/Settings.h"
#include "ui/help/HelpViewer.h"
#include "ui/editor/TStateFRM.h"
#include "ui/verdicts/VerdictView.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

// Formats with two decimals into a fixed buffer; for example, 3.14159 gives "3.14".
QString Fixed2(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return QString::fromLatin1(buffer);
}

// Creates a missing cell as an enabled item that cannot be selected or edited, then sets its text.
// An existing cell only has its text changed.
void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

// A sunken, right-aligned panel of at least 90 pixels that holds one value.
QLabel* ValuePanel(const QString& name)
{
    auto* panel = new QLabel;
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(90);
    panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->setMargin(2);
    return panel;
}

}  // namespace

TResultFRM::TResultFRM(TStateFRM* mainWindow) : QDialog(mainWindow), main_(mainWindow)
{
    setWindowTitle(tr("Result"));
    Build();
    // It follows the open test: a new test, a changed state list or new results fill it again;
    // another state, or an edit of the state on show, shows that state.
    const TestDocument& document = main_->Document();
    connect(&document, &TestDocument::TestChanged, this, &TResultFRM::Refresh);
    connect(&document, &TestDocument::StateListChanged, this, &TResultFRM::Refresh);
    connect(&document, &TestDocument::ResultsChanged, this, &TResultFRM::Refresh);
    connect(&document, &TestDocument::CurrentStateChanged, this, &TResultFRM::ShowState);
    // Only an edit of the state on show redraws the window. For example, editing state 5 while
    // state 3 is shown does nothing.
    connect(&document, &TestDocument::StateChanged, this, [this](int number) {
        if (number == ShownStateNumber())
            ShowState();
    });
}

TResultFRM::TResultFRM(std::shared_ptr<const RTA_Test> recordTest, const QString& caption, QWidget* parent)
    : QDialog(parent), recordTest_(std::move(recordTest))
{
    // The loop below scans from the last state down, so when several results have PreviousState 0
    // the lowest-numbered state wins. If none has one, recordState_ keeps its initial 1.
    setWindowTitle(tr("Result") + QStringLiteral(" - ") + caption);
    // The first state the run executed.
    if (recordTest_)
        for (int n = recordTest_->StateCount(); n >= 1; --n)
            if (const RTA_Result* result = recordTest_->State(n)->Result(); result && result->PreviousState == 0)
                recordState_ = n;
    Build();
}

const RTA_Test* TResultFRM::ShownTest() const
{
    // Main-window mode takes precedence: while main_ is set, recordTest_ is not used.
    return main_ ? main_->Test() : recordTest_.get();
}

int TResultFRM::ShownStateNumber() const
{
    return main_ ? main_->CurrentStateNumber() : recordState_;
}

// In record mode the number is stored and shown at once. In main-window mode the main window is
// asked to move, and the move is skipped when committing its pending edit leaves the edit invalid.
void TResultFRM::MoveTo(int number)
{
    if (main_) {
        // A pending edit of the main window is committed first, as every other way of moving does.
        main_->CommitPendingEdit();
        if (main_->EditValid())
            main_->GoToState(number);
    } else {
        recordState_ = number;
        ShowState();
    }
}

void TResultFRM::Build()
{
    setObjectName(settings::section::ResultWindow);
    // Closing deletes the window, so a pointer kept elsewhere is good only until closed() is
    // emitted from closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    auto* layout = new QVBoxLayout(this);
    StateNoLbl = new QLabel;
    StateNoLbl->setObjectName(QStringLiteral("StateNoLbl"));
    QFont big = StateNoLbl->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    StateNoLbl->setFont(big);
    layout->addWidget(StateNoLbl);
    lblEarlierRun = new QLabel(tr("The last run was stopped or failed: these results are from an earlier run."));
    lblEarlierRun->setObjectName(QStringLiteral("lblEarlierRun"));
    lblEarlierRun->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
    lblEarlierRun->setWordWrap(true);
    QSizePolicy keepPlace = lblEarlierRun->sizePolicy();
    // Hiding the notice therefore leaves its space in place instead of reflowing a window whose
    // size is fixed.
    keepPlace.setRetainSizeWhenHidden(true);  // the window has a fixed size
    lblEarlierRun->setSizePolicy(keepPlace);
    layout->addWidget(lblEarlierRun);

    auto* grids = new QHBoxLayout;
    auto* outputs = new QVBoxLayout;
    outputs->addWidget(new QLabel(tr("Output Levels on new state:")));
    // Twelve output rows and six input rows match the channels 1 to 12 and inputs 1 to 6 that
    // Refresh and ShowState fill.
    OutputStrGrid = MakeGrid(QStringLiteral("OutputStrGrid"), 12, {tr("Label"), tr("Result")});
    OutputStrGrid->setColumnWidth(0, 130);
    outputs->addWidget(OutputStrGrid);
    outputs->addStretch(1);
    grids->addLayout(outputs);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Input:")));
    InputStrGrid = MakeGrid(QStringLiteral("InputStrGrid"), 6,
                            {QString(), tr("SENSE"), tr("TIME"), tr("FINAL STATE")});
    InputStrGrid->setColumnWidth(0, 100);
    right->addWidget(InputStrGrid);

    auto* values = new QGridLayout;
    STimePnl = ValuePanel(QStringLiteral("STimePnl"));
    RUnitStrLbl = new QLabel;
    RUnitStrLbl->setObjectName(QStringLiteral("RUnitStrLbl"));
    RUnitStrLbl->setMinimumWidth(40);
    FreqPnl = ValuePanel(QStringLiteral("FreqPnl"));
    NextStatePnl = ValuePanel(QStringLiteral("NextStatePnl"));
    values->addWidget(new QLabel(tr("Total State Time:")), 0, 0);
    values->addWidget(STimePnl, 0, 1);
    values->addWidget(RUnitStrLbl, 0, 2);
    values->addWidget(new QLabel(tr("Final Frequency:")), 1, 0);
    values->addWidget(FreqPnl, 1, 1);
    values->addWidget(new QLabel(tr("HZ")), 1, 2);
    values->addWidget(new QLabel(tr("Next State:")), 2, 0);
    values->addWidget(NextStatePnl, 2, 1);
    values->addWidget(new QLabel(tr("No.")), 2, 2);
    values->setColumnStretch(3, 1);
    right->addSpacing(8);
    right->addLayout(values);

    auto* navigation = new QHBoxLayout;
    PStateSpdBtn = new QToolButton;
    PStateSpdBtn->setObjectName(QStringLiteral("PStateSpdBtn"));
    PStateSpdBtn->setArrowType(Qt::LeftArrow);
    PStateSpdBtn->setToolTip(tr("Previous state"));
    NStateSpdBtn = new QToolButton;
    NStateSpdBtn->setObjectName(QStringLiteral("NStateSpdBtn"));
    NStateSpdBtn->setArrowType(Qt::RightArrow);
    NStateSpdBtn->setToolTip(tr("Next State"));
    for (QToolButton* button : {PStateSpdBtn, NStateSpdBtn}) {
        button->setFixedSize(40, 30);
        button->setFocusPolicy(Qt::TabFocus);
    }
    navigation->addWidget(PStateSpdBtn);
    navigation->addWidget(NStateSpdBtn);
    navigation->addSpacing(16);
    auto* goToPanel = new QFrame;
    goToPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* goToRow = new QHBoxLayout(goToPanel);
    goToRow->setContentsMargins(4, 2, 4, 2);
    goToRow->addWidget(new QLabel(tr(" GoTo")));
    GoToCmb = new QComboBox;
    GoToCmb->setObjectName(QStringLiteral("GoToCmb"));
    GoToCmb->setMinimumWidth(70);
    GoToCmb->setMaxVisibleItems(20);
    goToRow->addWidget(GoToCmb);
    navigation->addWidget(goToPanel);
    navigation->addStretch(1);
    right->addStretch(1);
    right->addLayout(navigation);
    grids->addLayout(right);
    layout->addLayout(grids);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(tr("&Close"));
    close->setObjectName(QStringLiteral("CloseBtn"));
    auto* help = new QPushButton(tr("&Help"));
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    connect(PStateSpdBtn, &QToolButton::clicked, this, &TResultFRM::PreviousStateClick);
    connect(NStateSpdBtn, &QToolButton::clicked, this, &TResultFRM::NextStateClick);
    connect(GoToCmb, &QComboBox::activated, this, [this](int index) { GoToChosen(GoToCmb->itemText(index)); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(kHelpResultViewer, this); });

    // The size is fixed from the finished layout before the saved position is restored. Refresh
    // runs last, when every widget it fills exists.
    adjustSize();
    setFixedSize(sizeHint());
    RestoreFormPosition(*this, settings::section::ResultWindow);
    Refresh();
}

// The grid is read-only, takes no focus and has no scroll bars. Its height fits all rows exactly;
// for 12 rows it is 12 × 21 pixels plus the header height plus two frame widths. The minimum width
// is picked by object name: 280 for the output grid, 380 otherwise.
QTableWidget* TResultFRM::MakeGrid(const QString& name, int rows, const QStringList& headers)
{
    auto* grid = new QTableWidget(rows, headers.size());
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(21);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every cell gets an item up front, so later SetCell calls only change text.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < headers.size(); ++c)
            SetCell(grid, r, c, QString());
    grid->setFixedHeight(rows * 21 + grid->horizontalHeader()->sizeHint().height() + 2 * grid->frameWidth());
    grid->setMinimumWidth(name == QLatin1String("OutputStrGrid") ? 280 : 380);
    return grid;
}

void TResultFRM::Refresh()
{
    OutputStrGrid->setHorizontalHeaderLabels({tr("Label"), tr("Result")});
    InputStrGrid->setHorizontalHeaderLabels(
        {QString(), tr("SENSE"), tr("TIME"), tr("FINAL STATE")});
    // filling_ makes GoToChosen ignore any call made while the list is cleared and rebuilt.
    filling_ = true;
    GoToCmb->clear();
    const RTA_Test* test = ShownTest();
    // Without a test, the list stays empty and the grids keep what they showed.
    if (!test) {
        filling_ = false;
        return;
    }
    // Items are the texts "1" to StateCount. UpdateResultNavigation finds the shown state by this
    // text.
    for (int n = 1; n <= test->StateCount(); ++n)
        GoToCmb->addItem(QString::number(n));
    filling_ = false;
    // Channels and inputs are numbered from 1 in the test, while grid rows count from 0.
    for (int i = 1; i <= 12; ++i)
        SetCell(OutputStrGrid, i - 1, 0, ToQt(test->ChannelLabel(i)));
    for (int i = 1; i <= 6; ++i)
        SetCell(InputStrGrid, i - 1, 0, ToQt(test->InputLabel(i)));
    ShowState();
}

// Returns without change when there is no test or the shown number has no state.
void TResultFRM::ShowState()
{
    const RTA_Test* test = ShownTest();
    if (!test)
        return;
    const int number = ShownStateNumber();
    const RTA_State* state = test->State(number);
    if (!state)
        return;
    RUnitStrLbl->setText(ToQt(state->MaxTime().Unit));
    const RTA_Result* result = state->Result();
    // The earlier-run notice appears only in main-window mode; a record viewer never shows it.
    lblEarlierRun->setVisible(main_ && main_->ResultsFromEarlierRun());
    if (result) {
        StateNoLbl->setText(tr("State No.%1").arg(number));
        // A value is shown only for a labelled channel that has a result entry. For example, 12.5
        // with unit "V" reads "12.50  V".
        for (int i = 1; i <= 12; ++i) {
            const ResultChannel* channel = result->Channel(i);
            SetCell(OutputStrGrid, i - 1, 1,
                    !test->ChannelLabel(i).empty() && channel
                        ? Fixed2(channel->Value) + QStringLiteral("  ") + ToQt(channel->Unit)
                        : QString());
        }
        for (int i = 1; i <= 6; ++i) {
            const ResultInput* input = result->Input(i);
            // Inputs follow the same rule. The last column shows O when FinalOpen is set and C
            // otherwise.
            const bool shown = !test->InputLabel(i).empty() && input;
            SetCell(InputStrGrid, i - 1, 1, shown ? ToQt(input->TimeText) : QString());
            SetCell(InputStrGrid, i - 1, 2, shown ? ToQt(input->Unit) : QString());
            SetCell(InputStrGrid, i - 1, 3, shown ? (input->FinalOpen ? QStringLiteral("O") : QStringLiteral("C")) : QString());
        }
        STimePnl->setText(Fixed2(result->Time));
        FreqPnl->setText(Fixed2(result->FinalFrequency));
        NextStatePnl->setText(QString::number(result->NextState));
    } else {
        StateNoLbl->setText(tr("State No.%1: No Result").arg(number));
        for (int i = 0; i < 12; ++i)
            SetCell(OutputStrGrid, i, 1, QString());
        for (int i = 0; i < 6; ++i)
            for (int c = 1; c <= 3; ++c)
                SetCell(InputStrGrid, i, c, QString());
        STimePnl->clear();
        FreqPnl->clear();
        NextStatePnl->clear();
    }
    // Verdicts and navigation are updated whether or not the state has a result.
    ShowVerdicts(*test, number);
    UpdateResultNavigation();
}

void TResultFRM::ShowVerdicts(const RTA_Test& test, int number)
{
    // The verdict column is there only for a test with expected operations.
    const bool judged = HasExpectations(test);
    // The fifth column is added only the first time a judged test is shown; afterwards it is only
    // hidden or shown. The minimum width grows by that column's width at that moment.
    if (judged && InputStrGrid->columnCount() < 5) {
        InputStrGrid->setColumnCount(5);
        InputStrGrid->setHorizontalHeaderItem(4, new QTableWidgetItem(tr("VERDICT")));
        InputStrGrid->setMinimumWidth(InputStrGrid->minimumWidth() + InputStrGrid->columnWidth(4));
    }
    if (InputStrGrid->columnCount() >= 5) {
        InputStrGrid->setColumnHidden(4, !judged);
        if (judged)
            ShowInputVerdicts(InputStrGrid, 4, test, number);
    }
}

// Each arrow is enabled only when the shown state's result links to a non-zero state, where 0
// means no link. The GoTo entry is selected under filling_ so the change is not taken as a choice.
void TResultFRM::UpdateResultNavigation()
{
    const RTA_Test* test = ShownTest();
    const RTA_State* state = test ? test->State(ShownStateNumber()) : nullptr;
    const RTA_Result* result = state ? state->Result() : nullptr;
    PStateSpdBtn->setEnabled(result && result->PreviousState != 0);
    NStateSpdBtn->setEnabled(result && result->NextState != 0);
    // When the number is not in the list (for example, an empty list), the selection stays as it
    // was.
    const int index = GoToCmb->findText(QString::number(ShownStateNumber()));
    if (index >= 0) {
        filling_ = true;
        GoToCmb->setCurrentIndex(index);
        filling_ = false;
    }
}

// Moves along the order the run recorded in the result, not to the next lower state number.
void TResultFRM::PreviousStateClick()
{
    const RTA_Test* test = ShownTest();
    const RTA_State* state = test ? test->State(ShownStateNumber()) : nullptr;
    if (state && state->Result() && state->Result()->PreviousState != 0)
        MoveTo(state->Result()->PreviousState);
    // Navigation is refreshed even when nothing moved.
    UpdateResultNavigation();
}

void TResultFRM::NextStateClick()
{
    const RTA_Test* test = ShownTest();
    const RTA_State* state = test ? test->State(ShownStateNumber()) : nullptr;
    if (state && state->Result() && state->Result()->NextState != 0)
        MoveTo(state->Result()->NextState);
    UpdateResultNavigation();
}

// Non-numeric text and the state already shown are ignored. In main-window mode the choice goes
// through the main window's own go-to path: SetPopupChoice, then GoToStateFromViewer.
void TResultFRM::GoToChosen(const QString& text)
{
    if (filling_)
        return;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok && number != ShownStateNumber()) {
        if (main_) {
            main_->SetPopupChoice(text);
            main_->GoToStateFromViewer();
        } else {
            MoveTo(number);
        }
    }
    UpdateResultNavigation();
}

// The position is saved on every close, so the next window opens where this one was.
void TResultFRM::closeEvent(QCloseEvent* event)
{
    SaveFormPosition(*this, settings::section::ResultWindow);
    emit closed();
    event->accept();
}

}  // namespace kov
