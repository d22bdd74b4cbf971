/*
 * Builds and runs the modeless window that lists test records, plots one input's operate time
 * across runs and exports the list. The constructor lays out the filters, the record grid, the
 * trend panel, a status label and the buttons, and wires the widgets so that filter changes call
 * RefreshList, a grid selection calls RecordChosen and state or input choices call PlotTrend.
 * RefreshList reads summaries through the recorder's store and picks a row; RecordChosen then
 * loads that row's full record into selected_ and fills the state and input lists; PlotTrend
 * queries the store for the matching operate times. The filling_ flag is set while the grid or the
 * state list is rebuilt, so handlers reached meanwhile return at once. InstallTestRecords adds the
 * menu entry and keeps at most one window alive through a QPointer.
 */
#include "ui/records/TRecordsFRM.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

#include "model/RTA_Test.h"
#include "model/Text.h"
#include "records/RecordsCsv.h"
#include "ui/common/FormPosition.h"
#include "ui/common/Prompt.h"
#include "ui/common/QtText.h"
#include "ui/editor/TStateFRM.h"
#include "ui/help/HelpViewer.h"
#include "ui/records/TrendPlot.h"
#include "ui/result/TResultFRM.h"

namespace kov {

namespace {

// The order matches the header labels set in the constructor, and ColumnCount sizes the table.
enum Column { ColRecord, ColDate, ColRelay, ColTest, ColRun, ColStatus, ColVerdict, ColumnCount };

// Converts to local time before formatting, so the grid and the viewer caption show the same
// wall-clock text.
QString Shown(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The flags leave out Qt::ItemIsEditable, so a cell stays read-only even apart from the grid's
// edit triggers; the table takes ownership of the item once it is set.
QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// A null recorder is replaced by a default-constructed RunRecorder, so recorder_ is never null
// afterwards; its Store() may still be null.
TRecordsFRM::TRecordsFRM(QWidget* parent, std::unique_ptr<RunRecorder> recorder)
    : QDialog(parent), recorder_(recorder ? std::move(recorder) : std::make_unique<RunRecorder>())
{
    setObjectName(QStringLiteral("RecordsFRM"));
    setWindowTitle(tr("Test Records"));
    // The window only reads the records: it never makes, upgrades or switches a database; writing
    // the kept records goes through a connection of its own.
    if (RecordStore* store = recorder_->Store())
        store->SetReadOnly(true);
    // Closing deletes the window, which resets the QPointer kept by InstallTestRecords, so the
    // next menu use builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);

    // Filters.
    auto* filters = new QHBoxLayout;
    RelayCmb = new QComboBox;
    RelayCmb->setObjectName(QStringLiteral("RelayCmb"));
    RelayCmb->setMinimumWidth(170);
    TestEdit = new QLineEdit;
    TestEdit->setObjectName(QStringLiteral("TestEdit"));
    TestEdit->setPlaceholderText(tr("part of the test file name"));
    FromCkbox = new QCheckBox(tr("From"));
    // The From date starts a year back and the To date today; both stay disabled until their check
    // box is ticked, and only then does Filter() use them.
    FromDate = new QDateEdit(QDate::currentDate().addMonths(-12));
    ToCkbox = new QCheckBox(tr("To"));
    ToDate = new QDateEdit(QDate::currentDate());
    for (QDateEdit* date : {FromDate, ToDate}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setEnabled(false);
    }
    VerdictCmb = new QComboBox;
    VerdictCmb->setObjectName(QStringLiteral("VerdictCmb"));
    // Each item's data is the filter value that Filter() reads: empty data means any verdict, and
    // kNoVerdict selects records without one.
    VerdictCmb->addItem(tr("Any verdict"), QString());
    VerdictCmb->addItem(QStringLiteral("PASS"), QStringLiteral("PASS"));
    VerdictCmb->addItem(QStringLiteral("FAIL"), QStringLiteral("FAIL"));
    VerdictCmb->addItem(tr("Not assessed"), QString::fromLatin1(RecordFilter::kNoVerdict));
    auto* refresh = new QPushButton(tr("&Refresh"));
    refresh->setObjectName(QStringLiteral("RefreshBtn"));
    filters->addWidget(new QLabel(tr("Relay:")));
    filters->addWidget(RelayCmb);
    filters->addWidget(new QLabel(tr("Test:")));
    filters->addWidget(TestEdit, 1);
    filters->addWidget(FromCkbox);
    filters->addWidget(FromDate);
    filters->addWidget(ToCkbox);
    filters->addWidget(ToDate);
    filters->addWidget(VerdictCmb);
    filters->addWidget(refresh);
    layout->addLayout(filters);

    auto* split = new QSplitter(Qt::Vertical);
    RecordGrid = new QTableWidget(0, ColumnCount);
    RecordGrid->setObjectName(QStringLiteral("RecordGrid"));
    RecordGrid->setHorizontalHeaderLabels(
        {tr("Record"), tr("Date and time"), tr("Relay"), tr("Test"), tr("Run"), tr("Status"), tr("Verdict")});
    RecordGrid->verticalHeader()->setVisible(false);
    RecordGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RecordGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RecordGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the Test column stretches with the window; the others keep the widths set below.
    RecordGrid->horizontalHeader()->setSectionResizeMode(ColTest, QHeaderView::Stretch);
    RecordGrid->setColumnWidth(ColRecord, 60);
    RecordGrid->setColumnWidth(ColDate, 140);
    RecordGrid->setColumnWidth(ColRelay, 150);
    RecordGrid->setColumnWidth(ColRun, 40);
    split->addWidget(RecordGrid);

    // The trend of one input.
    auto* trend = new QGroupBox(tr("Operate time across runs"));
    auto* trendLayout = new QHBoxLayout(trend);
    auto* choices = new QFormLayout;
    StateCmb = new QComboBox;
    StateCmb->setObjectName(QStringLiteral("StateCmb"));
    InputCmb = new QComboBox;
    InputCmb->setObjectName(QStringLiteral("InputCmb"));
    ExpectedEdit = new QLineEdit;
    ExpectedEdit->setObjectName(QStringLiteral("ExpectedEdit"));
    ExpectedEdit->setPlaceholderText(tr("from the verdicts"));
    // The tolerances start at 5% and 0; an empty Expected time lets PlotTrend take the band from
    // the newest assessed run.
    TolPercentEdit = new QLineEdit(QStringLiteral("5"));
    TolPercentEdit->setObjectName(QStringLiteral("TolPercentEdit"));
    TolAbsEdit = new QLineEdit(QStringLiteral("0"));
    TolAbsEdit->setObjectName(QStringLiteral("TolAbsEdit"));
    choices->addRow(tr("State:"), StateCmb);
    choices->addRow(tr("Input:"), InputCmb);
    choices->addRow(tr("Expected time:"), ExpectedEdit);
    choices->addRow(tr("Tolerance ±%:"), TolPercentEdit);
    choices->addRow(tr("Tolerance ± (time):"), TolAbsEdit);
    auto* choiceBox = new QWidget;
    choiceBox->setLayout(choices);
    choiceBox->setMaximumWidth(260);
    trendLayout->addWidget(choiceBox);
    Plot = new TrendPlot;
    trendLayout->addWidget(Plot, 1);
    split->addWidget(trend);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);

    auto* buttons = new QHBoxLayout;
    OpenBtn = new QPushButton(tr("&Open Results"));
    OpenBtn->setObjectName(QStringLiteral("OpenBtn"));
    ExportBtn = new QPushButton(tr("&Export CSV..."));
    ExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    WriteKeptBtn = new QPushButton(tr("&Write Kept Records"));
    WriteKeptBtn->setObjectName(QStringLiteral("WriteKeptBtn"));
    auto* close = new QPushButton(tr("&Close"));
    close->setObjectName(QStringLiteral("CloseBtn"));
    auto* help = new QPushButton(tr("&Help"));
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(OpenBtn);
    buttons->addWidget(ExportBtn);
    buttons->addWidget(WriteKeptBtn);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    // The Refresh button goes through RefreshClick, which re-arms the password question; filter
    // changes call RefreshList directly, so they never ask for a password again after one refusal.
    connect(refresh, &QPushButton::clicked, this, [this] { RefreshClick(); });
    // activated is emitted only on user choice, so the clear and refill of RelayCmb inside
    // RefreshList does not start another refresh.
    connect(RelayCmb, &QComboBox::activated, this, [this] { RefreshList(); });
    connect(VerdictCmb, &QComboBox::activated, this, [this] { RefreshList(); });
    connect(TestEdit, &QLineEdit::returnPressed, this, [this] { RefreshList(); });
    connect(FromCkbox, &QCheckBox::toggled, FromDate, &QWidget::setEnabled);
    connect(ToCkbox, &QCheckBox::toggled, ToDate, &QWidget::setEnabled);
    for (QCheckBox* box : {FromCkbox, ToCkbox})
        connect(box, &QCheckBox::toggled, this, [this] { RefreshList(); });
    for (QDateEdit* date : {FromDate, ToDate})
        connect(date, &QDateEdit::dateChanged, this, [this] { RefreshList(); });
    connect(RecordGrid, &QTableWidget::itemSelectionChanged, this, &TRecordsFRM::RecordChosen);
    connect(RecordGrid, &QTableWidget::cellDoubleClicked, this, [this] { OpenResultsClick(); });
    // The input list depends on the state, so it is refilled before the plot is drawn.
    connect(StateCmb, &QComboBox::activated, this, [this] {
        FillStateAndInputLists();
        PlotTrend();
    });
    connect(InputCmb, &QComboBox::activated, this, [this] { PlotTrend(); });
    // editingFinished fires on Enter or loss of focus, so the plot is not redrawn for every
    // keystroke.
    for (QLineEdit* edit : {ExpectedEdit, TolPercentEdit, TolAbsEdit})
        connect(edit, &QLineEdit::editingFinished, this, [this] { PlotTrend(); });
    connect(OpenBtn, &QPushButton::clicked, this, &TRecordsFRM::OpenResultsClick);
    connect(ExportBtn, &QPushButton::clicked, this, &TRecordsFRM::ExportClick);
    connect(WriteKeptBtn, &QPushButton::clicked, this, &TRecordsFRM::WriteKeptClick);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(kHelpTestRecords, this); });

    resize(980, 640);
    RestoreFormPosition(*this, QStringLiteral("RecordsFRM"));
    // Run last, after every widget exists, because RefreshList touches the grid, the combos and
    // the plot; mayAskPassword_ starts true, so opening the window may ask for a password.
    RefreshList();
}

TRecordsFRM::~TRecordsFRM() = default;

// The result viewer is a child of this window and is closed with it.
void TRecordsFRM::closeEvent(QCloseEvent* event)
{
    SaveFormPosition(*this, QStringLiteral("RecordsFRM"));
    if (viewer_)
        viewer_->close();
    event->accept();
}

void TRecordsFRM::ShowStatus(const QString& text, bool problem)
{
    lblStatus->setText(text);
    // A problem is shown in red; otherwise the style sheet is cleared, so a previous red does not
    // linger.
    lblStatus->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
}

// Index 0 of RelayCmb is "All relays" and maps to an empty relay. The To bound is midnight of the
// day after the chosen date, so records from the whole of that day are included: a To date of day
// D gives D+1 at 00:00.
RecordFilter TRecordsFRM::Filter() const
{
    RecordFilter filter;
    filter.Relay = RelayCmb->currentIndex() > 0 ? RelayCmb->currentText() : QString();
    filter.Test = TestEdit->text().trimmed();
    if (FromCkbox->isChecked())
        filter.From = QDateTime(FromDate->date(), QTime(0, 0));
    if (ToCkbox->isChecked())
        filter.To = QDateTime(ToDate->date().addDays(1), QTime(0, 0));
    filter.Verdict = VerdictCmb->currentData().toString();
    return filter;
}

// Allows one password question for this refresh only.
bool TRecordsFRM::RefreshClick()
{
    mayAskPassword_ = true;
    return RefreshList();
}

// Tries to open first. On failure it asks only when the server wants a password and asking is
// still allowed; std::exchange clears the flag, so one request asks at most once. An empty answer,
// such as a cancelled prompt, gives up. A password the server rejects is cleared from the session
// so it is not reused.
bool TRecordsFRM::OpenStore(RecordStore& store)
{
    if (store.Open())
        return true;
    if (!store.PasswordWanted() || !std::exchange(mayAskPassword_, false))
        return false;
    const RecordsDatabase& server = store.Where();
    const QString question =
        (server.userName.isEmpty()
             ? tr("The records server (%1) asks for a password.").arg(server.Describe())
             : tr("The records server (%1) asks for the password of %2.").arg(server.Describe(), server.userName)) +
        QLatin1Char('\n') + tr("It is kept in memory for this session only, never written.");
    const QString password = CurrentPrompt().Password(this, tr("Records Server Password"), question);
    if (password.isEmpty())
        return false;
    SetSessionPassword(server, password);
    if (store.Open())
        return true;
    // A password the server refused is not tried again with every run.
    SetSessionPassword(server, QString());
    return false;
}

// The filling_ check stops a nested refresh started by a signal emitted while the grid or combos
// are being rebuilt.
bool TRecordsFRM::RefreshList()
{
    if (filling_)
        return false;
    filling_ = true;
    // Kept records show the Write Kept Records button and add a sentence to every status text
    // below.
    const int pending = recorder_->Spool().PendingCount();
    WriteKeptBtn->setVisible(pending > 0);
    const QString kept = pending > 0 ? QLatin1Char(' ') + tr("%n record(s) kept while the database was not available "
                                                              "wait to be written.", nullptr, pending)
                                     : QString();
    RecordStore* store = recorder_->Store();
    bool ok = store && (store->IsOpen() || OpenStore(*store));
    std::vector<RecordSummary> records;
    if (ok) {
        // The relay list is rebuilt from the store while keeping the chosen relay; findText
        // returns -1 for a relay that has gone, and std::max turns that into index 0, "All
        // relays". Filter() runs after this, so the list query uses the restored choice.
        const QString relay = RelayCmb->currentIndex() > 0 ? RelayCmb->currentText() : QString();
        RelayCmb->clear();
        RelayCmb->addItem(tr("All relays"));
        RelayCmb->addItems(store->Relays());
        RelayCmb->setCurrentIndex(std::max(0, RelayCmb->findText(relay)));
        records = store->List(Filter(), &ok);
    }
    const QString where = recorder_->DatabaseDescription();
    // A missing database is not an error here: the status is red only when records are waiting in
    // the spool.
    if (!ok && store && store->Missing()) {
        // Nothing recorded yet: the database is made by the first run, not by looking at it.
        ShowStatus(tr("No test records yet: there is no records database at %1.").arg(where) + kept, pending > 0);
        // Closing the store makes the next refresh go through OpenStore again instead of taking
        // the IsOpen shortcut.
        store->Close();
    } else if (!ok) {
        if (store)
            ShowStatus(tr("The records database %1 is not available: %2.").arg(where, store->LastError()) + kept, true);
        else
            ShowStatus(tr("The records database setting cannot be used: %1.").arg(recorder_->SettingError()) + kept, true);
        if (store)
            store->Close();
    } else {
        ShowStatus(tr("%n record(s) in %1.", nullptr, int(records.size())).arg(where) + kept, pending > 0);
    }

    // 0 when nothing was selected; it is used to select the same record again if it is still
    // listed.
    const qint64 previous = selected_ ? selected_->Id : 0;
    shown_ = std::move(records);
    // Setting the count to 0 first drops all old items before the grid is resized for the new
    // list.
    RecordGrid->setRowCount(0);
    RecordGrid->setRowCount(int(shown_.size()));
    int again = -1;
    for (int row = 0; row < int(shown_.size()); ++row) {
        const RecordSummary& record = shown_[std::size_t(row)];
        RecordGrid->setItem(row, ColRecord, Cell(QString::number(record.Id)));
        RecordGrid->setItem(row, ColDate, Cell(Shown(record.RecordedAt)));
        RecordGrid->setItem(row, ColRelay, Cell(record.RelayName));
        RecordGrid->setItem(row, ColTest, Cell(QDir::toNativeSeparators(record.TestFile)));
        RecordGrid->setItem(row, ColRun, Cell(QString::number(record.RunNumber)));
        RecordGrid->setItem(row, ColStatus, Cell(RunStatusText(record.Status)));
        auto* verdict = Cell(record.Verdict.isEmpty() ? QStringLiteral("-") : record.Verdict);
        // The verdict is compared case-insensitively, so "fail" and "Fail" are also shown in red.
        if (record.Verdict.compare(QLatin1String("FAIL"), Qt::CaseInsensitive) == 0)
            verdict->setForeground(QColor(200, 0, 0));
        else if (record.Verdict.compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0)
            verdict->setForeground(QColor(0, 130, 0));
        RecordGrid->setItem(row, ColVerdict, verdict);
        if (record.Id == previous)
            again = row;
    }
    // Cleared before selecting a row, because RecordChosen returns early while filling_ is set.
    filling_ = false;
    // Disabled until RecordChosen has loaded a record with states.
    OpenBtn->setEnabled(false);
    ExportBtn->setEnabled(ok && !shown_.empty());
    // With no earlier selection to restore, the first Completed row in list order is chosen, and
    // row 0 when there is none.
    if (again < 0) {
        // The newest completed run first: a stopped or failed one seldom has results to plot.
        for (std::size_t row = 0; row < shown_.size() && again < 0; ++row)
            if (shown_[row].Status == RunStatus::Completed)
                again = int(row);
    }
    // An empty list still calls RecordChosen, which resets selected_ and shows the hint on the
    // plot.
    if (again >= 0 || !shown_.empty())
        SelectRow(again >= 0 ? again : 0);
    else
        RecordChosen();
    return ok;
}

void TRecordsFRM::SelectRow(int row)
{
    // Out-of-range rows, including -1, are ignored.
    if (row < 0 || row >= RecordGrid->rowCount())
        return;
    RecordGrid->selectRow(row);
    RecordChosen();
}

void TRecordsFRM::RecordChosen()
{
    if (filling_)
        return;
    const QList<QTableWidgetItem*> items = RecordGrid->selectedItems();
    // Single selection with whole rows selected, so the first selected item gives the row.
    const int row = items.isEmpty() ? -1 : items.first()->row();
    if (row < 0 || row >= int(shown_.size())) {
        selected_.reset();
        OpenBtn->setEnabled(false);
        Plot->Clear(tr("Select a record to plot its operate times."));
        return;
    }
    // The same record is not loaded again, which keeps the current state, input and plot when a
    // refresh reselects it.
    if (selected_ && selected_->Id == shown_[std::size_t(row)].Id)
        return;
    RecordStore* store = recorder_->Store();
    // The grid holds only summaries; the full record, with its states and results, is read from
    // the store here.
    selected_ = store ? store->Load(shown_[std::size_t(row)].Id) : std::nullopt;
    if (!selected_) {
        ShowStatus(tr("The record cannot be read: %1.").arg(store ? store->LastError() : recorder_->SettingError()), true);
        OpenBtn->setEnabled(false);
        Plot->Clear(QString());
        return;
    }
    OpenBtn->setEnabled(!selected_->States.empty());
    // Keep the state and input chosen before when the new record has them.
    const int state = StateCmb->currentData().toInt();
    const int input = InputCmb->currentData().toInt();
    filling_ = true;
    StateCmb->clear();
    int firstOperated = -1;  // the first state in which an input operated: the one worth plotting
    for (const RecordedState& recorded : selected_->States) {
        bool anyInput = false, operated = false;
        // A state is listed only when at least one of inputs 1 to kInputCount has a result; a Time
        // above 0 counts as operated.
        for (int i = 1; i <= kInputCount; ++i) {
            const ResultInput* result = recorded.Result.Input(i);
            anyInput = anyInput || result;
            operated = operated || (result && result->Time > 0.0);
        }
        if (!anyInput)
            continue;
        StateCmb->addItem(QString::number(recorded.Number) + QStringLiteral("  ") + recorded.Name.trimmed(),
                          recorded.Number);
        if (operated && firstOperated < 0)
            firstOperated = StateCmb->count() - 1;
    }
    const int again = StateCmb->findData(state);
    // The state chosen before wins if present; otherwise the first state with an operated input,
    // otherwise index 0. For example, with listed states 1, 2 and 4, an earlier state 3 and only
    // state 2 operated, index 1 is chosen.
    StateCmb->setCurrentIndex(again >= 0 ? again : std::max(0, firstOperated));
    filling_ = false;
    FillStateAndInputLists();
    // The earlier input is restored only when the new state also has it; otherwise
    // FillStateAndInputLists' own choice stands.
    if (InputCmb->findData(input) >= 0)
        InputCmb->setCurrentIndex(InputCmb->findData(input));
    PlotTrend();
}

// Lists the inputs with results in the current state, labelled from InputLabels at index i - 1,
// and chooses the earlier input, else the first operated one, else the first listed.
void TRecordsFRM::FillStateAndInputLists()
{
    const int input = InputCmb->currentData().toInt();
    InputCmb->clear();
    const RecordedState* state = selected_ ? selected_->State(StateCmb->currentData().toInt()) : nullptr;
    if (!state)
        return;
    int firstOperated = -1;
    for (int i = 1; i <= kInputCount; ++i) {
        const ResultInput* result = state->Result.Input(i);
        if (!result)
            continue;
        InputCmb->addItem(QString::number(i) + QStringLiteral("  ") + state->InputLabels[std::size_t(i - 1)], i);
        if (firstOperated < 0 && result->Time > 0.0)
            firstOperated = InputCmb->count() - 1;
    }
    const int again = InputCmb->findData(input);
    InputCmb->setCurrentIndex(again >= 0 ? again : std::max(0, firstOperated));
}

std::optional<double> TRecordsFRM::ReadNumber(QLineEdit* edit) const
{
    // Empty or blank text gives no value; anything else yields whatever ReadFloat returns.
    const std::string text = Trim(FromQt(edit->text()));
    if (text.empty())
        return std::nullopt;
    return ReadFloat(text);
}

void TRecordsFRM::PlotTrend()
{
    if (filling_)
        return;
    RecordStore* store = recorder_->Store();
    const int stateNumber = StateCmb->currentData().toInt();
    const int input = InputCmb->currentData().toInt();
    // A state or input number below 1 means the list is empty, for example a run with no input
    // results.
    if (!selected_ || !store || stateNumber < 1 || input < 1) {
        Plot->Clear(selected_ ? tr("This run has no input results to plot.") : tr("Select a record to plot its operate times."));
        return;
    }
    RecordFilter filter = Filter();
    filter.Limit = 0;
    bool ok = false;
    // Points are matched by test file and content hash as well as state and input, and use the
    // same filters as the grid.
    const std::vector<OperatePoint> points = store->OperateTimes(selected_->TestFile, selected_->ContentHash, stateNumber, input, filter, &ok);
    if (!ok) {
        Plot->Clear(tr("The operate times cannot be read: %1.").arg(store->LastError()));
        return;
    }
    std::vector<double> times;
    QStringList labels;
    QString unit;
    std::optional<double> expected = ReadNumber(ExpectedEdit);
    // An empty tolerance field counts as 0.
    double percent = ReadNumber(TolPercentEdit).value_or(0.0);
    double absolute = ReadNumber(TolAbsEdit).value_or(0.0);
    for (const OperatePoint& point : points) {
        // "SENSE" (operated when the state began) is a time of 0.
        times.push_back(point.Time);
        labels << point.RecordedAt.toLocalTime().toString(QStringLiteral("MM-dd\nHH:mm"));
        if (unit.isEmpty())
            unit = point.Unit.trimmed();
    }
    // Runs of one series often share their minute: then the seconds tell them apart.
    if (QStringList(labels).removeDuplicates() > 0) {
        labels.clear();
        for (const OperatePoint& point : points)
            labels << point.RecordedAt.toLocalTime().toString(QStringLiteral("MM-dd\nHH:mm:ss"));
    }
    // Without a time of its own, the band of the newest assessed run; the fields then show that
    // band, so what they say is what is drawn.
    ExpectedEdit->setPlaceholderText(tr("from the verdicts"));
    // Searched from the last point backwards; the first one that has an expected time supplies the
    // time and both tolerances.
    if (!expected)
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            if (it->Verdict.ExpectedTime) {
                expected = it->Verdict.ExpectedTime;
                percent = it->Verdict.TolerancePercent.value_or(0.0);
                absolute = it->Verdict.ToleranceAbsolute.value_or(0.0);
                ExpectedEdit->setPlaceholderText(tr("from the verdicts: %1").arg(QString::number(*expected, 'g', 10)));
                TolPercentEdit->setText(QString::number(percent, 'g', 10));
                TolAbsEdit->setText(QString::number(absolute, 'g', 10));
                break;
            }
    const RecordedState* state = selected_->State(stateNumber);
    // InputLabels is indexed from 0, while input numbers start at 1.
    const QString label = state ? state->InputLabels[std::size_t(input - 1)].trimmed() : QString();
    const QString title = tr("%1, state %2, input %3 %4")
                              .arg(QFileInfo(selected_->TestFile).fileName(), QString::number(stateNumber),
                                   QString::number(input), label);
    Plot->SetTrend(times, labels, BandOf(expected, percent, absolute), unit, title);
}

void TRecordsFRM::OpenResultsClick()
{
    if (!selected_)
        return;
    // TestOfRecord fills status when it fails; a status of 0 with no test means the record carries
    // no copy of its test.
    Status status = 0;
    std::shared_ptr<const RTA_Test> test = TestOfRecord(*selected_, status);
    if (!test) {
        CurrentPrompt().Error(this, status != 0 ? ToQt(LoadMessage(static_cast<MessageId>(status)))
                                                : tr("The record holds no copy of its test."));
        return;
    }
    // Only one result viewer is kept: an earlier one is closed before the new one opens.
    if (viewer_)
        viewer_->close();
    const QString caption = tr("%1, run %2, %3")
                                .arg(QFileInfo(selected_->TestFile).fileName(), QString::number(selected_->RunNumber),
                                     Shown(selected_->RecordedAt));
    // Parented to this window, so closeEvent can close it, and viewer_ is reset automatically once
    // it is destroyed.
    viewer_ = new TResultFRM(test, caption, this);
    viewer_->show();
    viewer_->raise();
}

bool TRecordsFRM::ExportTo(const QString& path)
{
    RecordStore* store = recorder_->Store();
    // Without a store the setting error becomes the message shown when the export fails below.
    QString error = store ? QString() : recorder_->SettingError();
    if (store) {
        // Refuses to export onto the records database itself and asks before replacing a file that
        // is not an earlier export; a new file or an earlier export is written without asking.
        switch (ClassifyExportTarget(path, store->Where())) {
        case ExportTarget::TheDatabase:
            CurrentPrompt().Error(this, tr("The records cannot be exported to %1: it is the records database being "
                                           "exported.")
                                            .arg(QDir::toNativeSeparators(path)));
            return false;
        case ExportTarget::OtherFile:
            if (CurrentPrompt().Ask(this,
                                    tr("%1 is not a CSV export of test records. Replace it with the export?")
                                        .arg(QDir::toNativeSeparators(path)),
                                    Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
                return false;
            break;
        case ExportTarget::NewFile:
        case ExportTarget::EarlierExport:
            break;
        }
    }
    int rows = 0;
    // ExportCsv uses the current filters, fills error on failure and sets rows to the number of
    // lines written.
    if (!store || !ExportCsv(*store, Filter(), path, error, &rows)) {
        CurrentPrompt().Error(this, tr("The records could not be exported to %1: %2.").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    ShowStatus(tr("%n line(s) written to %1.", nullptr, rows).arg(QDir::toNativeSeparators(path)), false);
    return true;
}

void TRecordsFRM::ExportClick()
{
    const QString path = CurrentPrompt().SaveFileName(this, tr("Export Test Records"),
                                                      tr("CSV files (*.csv)|*.csv|All files(*.*)|*.*"),
                                                      QStringLiteral(".csv"), QStringLiteral("records.csv"));
    if (!path.isEmpty())
        ExportTo(path);
}

// FlushSpool returns how many kept records it wrote and lists the ones it rejected; the refresh
// then updates the pending count, the button and the grid.
void TRecordsFRM::WriteKeptClick()
{
    QString error;
    QStringList rejected;
    const int written = recorder_->FlushSpool(error, &rejected);
    RefreshList();
    QStringList said = rejected;
    // A message appears only when records were rejected, an error was reported or records are
    // still waiting.
    if (!error.isEmpty() || recorder_->Spool().PendingCount() > 0)
        said << tr("%n kept record(s) written; the others still wait: %1.", nullptr, written).arg(error);
    if (!said.isEmpty())
        CurrentPrompt().Message(this, said.join(QLatin1Char('\n')));
}

void InstallTestRecords(TStateFRM& mainWindow)
{
    // Needs the result menu named "Result1"; an existing "TestRecords1" action means this already
    // ran, so repeated calls add one entry only.
    QMenu* results = mainWindow.menuBar()->findChild<QMenu*>(QStringLiteral("Result1"));
    if (!results || mainWindow.findChild<QAction*>(QStringLiteral("TestRecords1")))
        return;
    results->addSeparator();
    QAction* action = results->addAction(TRecordsFRM::tr("Test &Records..."));
    action->setObjectName(QStringLiteral("TestRecords1"));
    // The pointer lives on the heap for as long as the action and is deleted when the action is
    // destroyed; it turns null when the window closes, because the window deletes itself on close.
    QPointer<TRecordsFRM>* window = new QPointer<TRecordsFRM>;
    QObject::connect(action, &QAction::destroyed, [window] { delete window; });
    // Makes the window on first use or after it was closed; otherwise it refreshes the open one
    // through RefreshClick, which may ask for a password again, and brings it to the front.
    QObject::connect(action, &QAction::triggered, &mainWindow, [window, &mainWindow] {
        if (!*window)
            *window = new TRecordsFRM(&mainWindow);
        else
            (*window)->RefreshClick();
        (*window)->show();
        (*window)->raise();
        (*window)->activateWindow();
    });
}

}  // namespace kov
