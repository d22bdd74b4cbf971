/*
 * A modal dialog for picking a relay type, writing a test memo and editing the output and input
 * labels, with a read-only table of the relay's channels. The caller chooses new-test or edit mode
 * before the dialog is shown. The first showEvent then fills the controls, either from the test or
 * from the database defaults for the selected relay. Duplicate labels are checked when the current
 * cell leaves a row, when focus leaves a label grid, on Enter, when the page is switched away from
 * the labels, and on OK; a duplicate keeps the user in place. The loading_ flag stops programmatic
 * filling from setting changed_, and changed_ decides whether Cancel asks first. GetConfiguration
 * reads the result after acceptance.
 */
#include "ui/relay/TConfigFRM.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>

#include "model/Messages.h"
#include "model/RTA_Test.h"
#include "model/Text.h"
#include "uut/RTA_UUT.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/FormPosition.h"
#include "ui/common/Prompt.h"
#include "ui/relay/TUutfrm.h"
#include "settings/SettingsStore.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/ValidatingGrid.h"
#include "ui/relay/RelayNameList.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {


constexpr int kHelpTopic = kHelpRelayConfiguration;
// The section doubles as the dialog's object name and as the key for its stored position and
// settings.
const QString kSection = settings::section::ConfigWindow;
using settings::config_window::kInOutLblsPage;
using settings::config_window::kRelayCfgPage;
// Only marked here; done translates it with tr, which uses the same kov::TConfigFRM context.
const char* const kCancelQuestion = QT_TRANSLATE_NOOP("kov::TConfigFRM", "Cancel all changes and close this form?");

// The exact scale factor behind a cell that shows it with two decimals.
constexpr int kScaleRole = Qt::UserRole + 1;

// Label grid columns: the row number, the label, and the empty column that holds the current cell
// while the grid is not in use.
constexpr int kLabelColumn = 1;
// FitGrids gives this column zero width, so a current cell parked there is invisible.
constexpr int kParkColumn = 2;

// Geometry: the memo column on the left, the page control to its right.
constexpr int kMargin = 8;
constexpr int kColumnWidth = 217;
// The page starts 15 pixels to the right of the memo column, which ends at 8 + 217 = 225.
constexpr int kPageLeft = 240;
constexpr int kPageWidth = 440;
constexpr int kPageHeight = 310;
// The bottom row of buttons starts at y 326 and is 26 high, so the form ends 10 pixels below it.
constexpr int kFormHeight = 362;

QLabel* BoldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

TConfigFRM::TConfigFRM(QWidget* parent) : QDialog(parent)
{
    setObjectName(kSection);
    setWindowTitle(tr("Relay Configuration"));
    BuildControls();

    const SettingsStore store;
    const QString page = store.Read(settings::config_window::ActivePage);
    {
        // Without the blocker, PageChanged would run now, before lastPage_ is set below and before
        // any labels are loaded.
        const QSignalBlocker blocker(PageControl1);
        // Any stored value other than kRelayCfgPage, an empty one included, opens the label page.
        PageControl1->setCurrentWidget(page == kRelayCfgPage ? RelayCfg : InOutLbls);
    }
    lastPage_ = PageControl1->currentIndex();
    SetDetails(store.Read(settings::config_window::WideForm));
    // Placed once its size is known, so that a window without a stored place is centred.
    RestoreFormPosition(*this, kSection);
    // Row heights and column widths depend on the grid sizes, so they are fitted only after every
    // control has its geometry.
    FitGrids();
    // The flags start cleared whatever the construction steps above may have triggered.
    changed_ = false;
    duplicateFound_ = false;
    suppressMessages_ = false;

    // Focus moves between this dialog's controls are watched application-wide; the destructor cuts
    // this connection before the controls are destroyed.
    connect(qApp, &QApplication::focusChanged, this, &TConfigFRM::OnFocusChanged);
}

TConfigFRM::~TConfigFRM()
{
    // The controls go after this body has run; the focus leaving them is none of this form's business.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TConfigFRM::BuildControls()
{
    auto* lblType = BoldLabel(tr("Relay &Type"), this);
    lblType->setGeometry(kMargin, kMargin, kColumnWidth, 18);
    RelayTypeCmb = new QComboBox(this);
    RelayTypeCmb->setObjectName(QStringLiteral("RelayTypeCmb"));
    RelayTypeCmb->setGeometry(kMargin, 28, kColumnWidth, 24);
    lblType->setBuddy(RelayTypeCmb);
    // Changes made while loading_ is set are ignored by RelayTypeSelected.
    connect(RelayTypeCmb, &QComboBox::currentIndexChanged, this, [this] { RelayTypeSelected(); });

    auto* lblMemo = BoldLabel(tr("Test &Memo"), this);
    lblMemo->setGeometry(kMargin, 60, kColumnWidth, 18);
    TestDescMemo = new QPlainTextEdit(this);
    TestDescMemo->setObjectName(QStringLiteral("TestDescMemo"));
    TestDescMemo->setGeometry(kMargin, 80, kColumnWidth, 170);
    TestDescMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TestDescMemo->setTabChangesFocus(true);
    lblMemo->setBuddy(TestDescMemo);
    // Only user typing in edit mode counts as a change; filling the memo in showEvent runs with
    // loading_ set.
    connect(TestDescMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_ && mode_ == Mode::Edit)
            changed_ = true;
    });

    // With auto-default off, a focused button does not become the Enter target, so only OK, made
    // default below, is pressed by Enter.
    auto button = [this](QPushButton*& target, const char* name, const QString& text, QRect where) {
        target = new QPushButton(text, this);
        target->setObjectName(QLatin1String(name));
        target->setGeometry(where);
        target->setAutoDefault(false);
    };
    button(DetailBtn, "DetailBtn", tr("&Show Details >>"), QRect(kMargin, 260, kColumnWidth, 26));
    button(UutBtn, "UutBtn", tr("&New Relay"), QRect(kMargin, 292, kColumnWidth, 26));
    button(OKBtn, "OKBtn", tr("O&K"), QRect(kMargin, 326, 70, 26));
    button(CancelBtn, "CancelBtn", tr("C&ancel"), QRect(kMargin + 74, 326, 70, 26));
    button(HelpBtn, "HelpBtn", tr("&Help"), QRect(kMargin + 148, 326, kColumnWidth - 148, 26));
    button(RestoreBtn, "RestoreBtn", tr("Restore &Defaults"), QRect(kPageLeft, 326, 150, 26));
    OKBtn->setDefault(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(kPageLeft, kMargin, kPageWidth, kPageHeight);

    RelayCfg = new QWidget;
    RelayCfg->setObjectName(QStringLiteral("RelayCfg"));
    // Twelve rows, one per channel, with columns for the number, label, scale factor and unit.
    ChLblStrGrid = new QTableWidget(12, 4, RelayCfg);
    ChLblStrGrid->setObjectName(QStringLiteral("ChLblStrGrid"));
    ChLblStrGrid->setGeometry(4, 4, kPageWidth - 14, kPageHeight - 40);
    ChLblStrGrid->setHorizontalHeaderLabels(
        {QStringLiteral("#"), tr("Channel Labels"), tr("Scale Factors"), tr("Unit")});
    ChLblStrGrid->verticalHeader()->hide();
    ChLblStrGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Read-only: the current cell is only where the grid parks it, never a highlighted choice.
    ChLblStrGrid->setSelectionMode(QAbstractItemView::NoSelection);
    ChLblStrGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ChLblStrGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // eventFilter handles key presses only for the label grids, so key presses on this grid pass
    // through unchanged.
    ChLblStrGrid->installEventFilter(this);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            ChLblStrGrid->setItem(row, column, item);
        }
    PageControl1->addTab(RelayCfg, tr("Relay Configuration"));

    InOutLbls = new QWidget;
    InOutLbls->setObjectName(QStringLiteral("InOutLbls"));
    // The current cell leaves a row only when its label is no duplicate.
    auto labelGrid = [this](const char* name, int rows, QRect where, GridDelegate*& delegate) {
        auto* grid = new ValidatingGrid(rows, 3, InOutLbls);
        // The leave check runs CanMoveFrom, which tests the current row for a duplicate and
        // reports it.
        grid->SetStopColumns({kLabelColumn});
        grid->SetLeaveCheck([this, grid] { return CanMoveFrom(grid); });
        grid->setObjectName(QLatin1String(name));
        grid->setGeometry(where);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                              QAbstractItemView::EditKeyPressed);
        // Tab leaves the grid, as from any other control.
        grid->setTabKeyNavigation(false);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Typing is limited to kIoLabelCapacity characters, the same length GetConfiguration cuts
        // labels to.
        delegate = new GridDelegate(this, grid, [](QLineEdit& editor, const QModelIndex&) {
            editor.setMaxLength(static_cast<int>(kIoLabelCapacity));
        });
        grid->setItemDelegate(delegate);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 3; ++column) {
                auto* item = new QTableWidgetItem;
                Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                // Only the label column is editable; the number and park columns can be current
                // but never edited.
                if (column == kLabelColumn)
                    flags |= Qt::ItemIsEditable;
                item->setFlags(flags);
                grid->setItem(row, column, item);
            }
        // eventFilter maps key presses from this grid, or from a watched descendant such as its
        // editor, back to the grid through GridOf.
        grid->installEventFilter(this);
        // setText during loading also emits itemChanged, so loading_ keeps those calls from
        // counting as user changes.
        connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (!loading_ && mode_ == Mode::Edit && item->column() == kLabelColumn)
                changed_ = true;
        });
        return grid;
    };
    // Two grids side by side: (440 - 24) / 2 = 208 pixels each, with gaps between and around them.
    const int half = (kPageWidth - 24) / 2;
    auto* lblOutputs = BoldLabel(tr("&Output Labels"), InOutLbls);
    lblOutputs->setGeometry(4, 4, half, 18);
    OutputStrGrid = labelGrid("OutputStrGrid", kOutputCount, QRect(4, 24, half, kPageHeight - 60), outputDelegate_);
    lblOutputs->setBuddy(OutputStrGrid);
    auto* lblInputs = BoldLabel(tr("&Input Labels"), InOutLbls);
    lblInputs->setGeometry(half + 12, 4, half, 18);
    InputStrGrid = labelGrid("InputStrGrid", kInputCount, QRect(half + 12, 24, half, 6 * 24 + 4), inputDelegate_);
    lblInputs->setBuddy(InputStrGrid);
    PageControl1->addTab(InOutLbls, tr("Input/Output Labels"));

    // PageChanged can turn the page back when the labels being left hold a duplicate.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TConfigFRM::PageChanged);
    connect(DetailBtn, &QPushButton::clicked, this, &TConfigFRM::DetailBtnClick);
    connect(RestoreBtn, &QPushButton::clicked, this, &TConfigFRM::RestoreBtnClick);
    connect(UutBtn, &QPushButton::clicked, this, &TConfigFRM::UutBtnClick);
    // OK and Cancel go through accept and reject, and so through the overridden done, which tests
    // the labels or asks before closing.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TConfigFRM::HelpBtnClick);
}

// Row heights and column widths fitted to the grids' sizes.
void TConfigFRM::FitGrids()
{
    const int header = ChLblStrGrid->horizontalHeader()->sizeHint().height();
    // The rows share the height below the header: a 270-pixel grid with a 24-pixel header gives
    // (270 - 24 - 4) / 12 = 20, never less than 16.
    const int channelRow = std::max(16, (ChLblStrGrid->height() - header - 4) / 12);
    for (int row = 0; row < 12; ++row)
        ChLblStrGrid->setRowHeight(row, channelRow);
    const int width = ChLblStrGrid->width() - 4;
    ChLblStrGrid->setColumnWidth(0, 30);
    ChLblStrGrid->setColumnWidth(1, (width - 30) * 45 / 100);
    ChLblStrGrid->setColumnWidth(2, (width - 30) * 35 / 100);
    // The unit column takes whatever the 45 % and 35 % shares leave, so the columns fill the width
    // exactly: 392 gives 176, 137 and 79.
    ChLblStrGrid->setColumnWidth(3, width - 30 - (width - 30) * 45 / 100 - (width - 30) * 35 / 100);
    for (QTableWidget* grid : {OutputStrGrid, InputStrGrid}) {
        const int rowHeight = std::max(16, (grid->height() - 4) / grid->rowCount());
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->setRowHeight(row, rowHeight);
        grid->setColumnWidth(0, 30);
        grid->setColumnWidth(kLabelColumn, grid->width() - 34);
        // A zero-width park column hides the current cell while the grid is not in use.
        grid->setColumnWidth(kParkColumn, 0);
    }
}

void TConfigFRM::SetNewTestMode()
{
    mode_ = Mode::NewTest;
    test_ = nullptr;
}

void TConfigFRM::SetEditMode(const RTA_Test& test)
{
    mode_ = Mode::Edit;
    // Only a pointer is kept, so the test has to outlive the dialog; showEvent, FillRelayTypes and
    // GetConfiguration read it.
    test_ = &test;
}

// ---- Showing ----

void TConfigFRM::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show fills the controls, so showing the dialog again keeps the user's edits.
    if (shown_)
        return;
    shown_ = true;
    loading_ = true;
    ChLblStrGrid->setHorizontalHeaderLabels(
        {QStringLiteral("#"), tr("Channel Labels"), tr("Scale Factors"), tr("Unit")});
    for (int row = 0; row < 12; ++row)
        ChLblStrGrid->item(row, 0)->setText(QString::number(row + 1));
    for (QTableWidget* grid : {OutputStrGrid, InputStrGrid})
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->item(row, 0)->setText(QString::number(row + 1));
    // Every grid starts with its current cell in its last column: the park column for the label
    // grids and the unit column for the channel grid. Signals are blocked so that no leave check
    // runs.
    for (QTableWidget* grid : {ChLblStrGrid, OutputStrGrid, InputStrGrid}) {
        const QSignalBlocker blocker(grid);
        grid->setCurrentCell(0, grid->columnCount() - 1);
    }

    if (mode_ == Mode::Edit && test_) {
        FillRelayTypes(ToQt(test_->RelayName()));
        ShowTestConfiguration();
    } else {
        FillRelayTypes(QString());
        // A new test starts from the database defaults of the first relay type, which
        // FillRelayTypes has selected.
        RestoreBtnClick();
    }
    loading_ = false;
    // The texts set above emitted change signals, so the form is marked unchanged once filling
    // ends.
    changed_ = false;
}

void TConfigFRM::FillRelayTypes(const QString& select)
{
    QStringList list;
    if (CurrentUut) {
        std::vector<std::string> names;
        // In edit mode the list holds only the test's own relay and the relays RelaysSharing
        // returns. If the database does not know the relay, or RelaysSharing fails, the list stays
        // empty.
        if (mode_ == Mode::Edit && test_) {
            // The test keeps the name as its file spells it; the database's own spelling is the one
            // its exact lookups know.
            std::vector<std::string> all;
            CurrentUut->AllRelayNames(all);
            const auto known = std::find_if(all.begin(), all.end(),
                                            [&](const std::string& name) { return SameText(name, test_->RelayName()); });
            if (known != all.end() && CurrentUut->RelaysSharing(*known, names))
                names.push_back(*known);
            else
                names.clear();
        } else {
            CurrentUut->RelayNames(names);
        }
        list = SortedRelayNames(names);
    }
    const QSignalBlocker blocker(RelayTypeCmb);
    RelayTypeCmb->clear();
    RelayTypeCmb->addItems(list);
    int at = -1;
    // The first case-insensitive match is taken, and a later exact-case match replaces it: with
    // "relay" and "Relay" listed, selecting "Relay" picks index 1.
    for (int i = 0; i < list.size() && !select.isEmpty(); ++i)
        if (SameText(FromQt(list[i]), FromQt(select)) && (at < 0 || list[i] == select))
            at = i;
    // In edit mode a relay that is not found leaves the box with no selection (index -1); a new
    // test falls back to the first entry.
    if (at < 0 && mode_ == Mode::NewTest && !list.isEmpty())
        at = 0;
    RelayTypeCmb->setCurrentIndex(at);
}

void TConfigFRM::SetChannelRow(int row, const std::string& label, double scale, const std::string& unit)
{
    ChLblStrGrid->item(row, 1)->setText(ToQt(label));
    // A blank label empties the whole row, but the label text, spaces included, is put back as
    // given.
    if (Trim(label).empty()) {
        ClearChannelRow(row);
        ChLblStrGrid->item(row, 1)->setText(ToQt(label));
        return;
    }
    ChLblStrGrid->item(row, 2)->setText(QString::asprintf("%.2f", scale));
    // The cell shows two decimals, so the exact factor is kept alongside it: 1.2345 shows as
    // "1.23" but keeps 1.2345 in kScaleRole.
    ChLblStrGrid->item(row, 2)->setData(kScaleRole, scale);
    ChLblStrGrid->item(row, 3)->setText(ToQt(unit));
}

void TConfigFRM::ClearChannelRow(int row)
{
    for (int column = 1; column <= 3; ++column) {
        ChLblStrGrid->item(row, column)->setText(QString());
        ChLblStrGrid->item(row, column)->setData(kScaleRole, QVariant());
    }
}

void TConfigFRM::ShowTestConfiguration()
{
    const RelayConfiguration& config = test_->Configuration();
    QStringList lines;
    // The description comes first, then the memo lines. GetConfiguration returns every line of the
    // memo, the description included, in config.Memo.
    if (!test_->Description().empty())
        lines << ToQt(test_->Description());
    for (const std::string& line : config.Memo)
        lines << ToQt(line);
    TestDescMemo->setPlainText(lines.join(QLatin1Char('\n')));
    for (int row = 0; row < 12; ++row) {
        const ChannelConfig& channel = config.Channels[row];
        SetChannelRow(row, channel.Label, channel.ScaleFactor, channel.Unit);
    }
    for (int row = 0; row < kOutputCount; ++row)
        OutputStrGrid->item(row, kLabelColumn)->setText(ToQt(config.OutputLabels[row]));
    for (int row = 0; row < kInputCount; ++row)
        InputStrGrid->item(row, kLabelColumn)->setText(ToQt(config.InputLabels[row]));
}

void TConfigFRM::RelayTypeSelected()
{
    if (loading_)
        return;
    // For a new test, choosing another relay type reloads its defaults and replaces any labels
    // typed so far.
    if (mode_ == Mode::NewTest) {
        RestoreBtnClick();
        return;
    }
    // Every relay type offered in edit mode shares the channels shown.
    changed_ = true;
}

void TConfigFRM::RestoreBtnClick()
{
    // The previous loading_ value is restored at the end, so a call from showEvent still counts as
    // loading.
    const bool wasLoading = loading_;
    loading_ = true;
    // Any open label editor is closed before the labels below are overwritten.
    FinishEditing(OutputStrGrid);
    FinishEditing(InputStrGrid);
    RelayConfiguration config;
    config.RelayName = FromQt(RelayTypeCmb->currentText());
    // LookupChannels fills the configuration for the named relay. With no selection, no database
    // or a failed lookup, every channel row and label is blank.
    if (CurrentUut && RelayTypeCmb->currentIndex() >= 0 && CurrentUut->LookupChannels(config)) {
        for (int row = 0; row < 12; ++row) {
            const ChannelConfig& channel = config.Channels[row];
            SetChannelRow(row, channel.Label, channel.ScaleFactor, channel.Unit);
        }
        for (int row = 0; row < kOutputCount; ++row)
            OutputStrGrid->item(row, kLabelColumn)->setText(QStringLiteral("OUT%1").arg(row + 1));
        for (int row = 0; row < kInputCount; ++row)
            InputStrGrid->item(row, kLabelColumn)->setText(QStringLiteral("IN%1").arg(row + 1));
    } else {
        for (int row = 0; row < 12; ++row)
            ClearChannelRow(row);
        for (QTableWidget* grid : {OutputStrGrid, InputStrGrid})
            for (int row = 0; row < grid->rowCount(); ++row)
                grid->item(row, kLabelColumn)->setText(QString());
    }
    loading_ = wasLoading;
    // Restoring the defaults by hand counts as a change in edit mode.
    if (!loading_ && mode_ == Mode::Edit)
        changed_ = true;
}

void TConfigFRM::UutBtnClick()
{
    ShowUutDatabaseEditor(this);
    // The editor may have added relay types, or put another database in place.
    const QString selected = RelayTypeCmb->currentText();
    const bool wasLoading = loading_;
    loading_ = true;
    FillRelayTypes(selected);
    loading_ = wasLoading;
    // In new-test mode, if the previous selection is gone and another entry is now current, that
    // entry's defaults are loaded.
    if (mode_ == Mode::NewTest && RelayTypeCmb->currentText() != selected)
        RestoreBtnClick();
}

void TConfigFRM::HelpBtnClick()
{
    ShowHelp(kHelpTopic, this);
}

// ---- Details ----

bool TConfigFRM::DetailsShown() const
{
    return !PageControl1->isHidden();
}

void TConfigFRM::SetDetails(bool shown)
{
    PageControl1->setVisible(shown);
    RestoreBtn->setVisible(shown);
    // The details shown make the form 240 + 440 + 10 = 690 pixels wide; hidden, it is 16 + 217 +
    // 10 = 243. The fixed size stops the user from resizing it.
    const int width = shown ? kPageLeft + kPageWidth + 10 : 2 * kMargin + kColumnWidth + 10;
    setFixedSize(width, kFormHeight);
    DetailBtn->setText(shown ? tr("<< &Hide Details") : tr("&Show Details >>"));
}

void TConfigFRM::DetailBtnClick()
{
    SetDetails(!DetailsShown());
}

// ---- Label duplicates ----

QString TConfigFRM::LabelText(QTableWidget* grid, int row) const
{
    // While the delegate has an editor open on this row, its text is used instead of the item
    // text, so uncommitted typing is already tested.
    const GridDelegate* delegate = grid == OutputStrGrid ? outputDelegate_ : inputDelegate_;
    if (QLineEdit* editor = delegate->OpenEditor(); editor && delegate->EditedIndex().row() == row)
        return editor->text();
    return grid->item(row, kLabelColumn)->text();
}

bool TConfigFRM::TestRow(QTableWidget* grid, int row)
{
    // A duplicate is found when the trimmed, upper-cased labels match, so "out1 " clashes with
    // "OUT1". A blank label never clashes.
    duplicateFound_ = false;
    const QString label = LabelText(grid, row).trimmed().toUpper();
    if (label.isEmpty())
        return false;
    for (int other = 0; other < grid->rowCount(); ++other) {
        if (other == row || LabelText(grid, other).trimmed().toUpper() != label)
            continue;
        duplicateFound_ = true;
        if (!suppressMessages_) {
            const std::string kind = FromQt(grid == OutputStrGrid ? tr("Output") : tr("Input"));
            const QString text = ToQt(FormatMessage(msg::Err80, {kind, static_cast<long long>(row + 1), kind,
                                                              static_cast<long long>(other + 1)}));
            // reporting_ makes OnFocusChanged ignore the focus passing to the message box and
            // back.
            reporting_ = true;
            CurrentPrompt().Refuse(this, text);
            reporting_ = false;
        }
        return true;
    }
    return false;
}

bool TConfigFRM::TestAllLabels()
{
    FinishEditing(OutputStrGrid);
    FinishEditing(InputStrGrid);
    for (QTableWidget* grid : {OutputStrGrid, InputStrGrid})
        for (int row = 1; row < grid->rowCount(); ++row)
            if (TestRow(grid, row))
                return true;
    duplicateFound_ = false;
    return false;
}

bool TConfigFRM::CanMoveFrom(QTableWidget* grid)
{
    const QModelIndex current = grid->currentIndex();
    // A grid with no current cell, or with the cell parked, can always be left.
    if (!current.isValid() || current.column() == kParkColumn)
        return true;
    // A move while Cancel has the focus is never blocked, so the user can always get to Cancel.
    if (QApplication::focusWidget() == CancelBtn)
        return true;
    return !TestRow(grid, current.row());
}

void TConfigFRM::FinishEditing(QTableWidget* grid)
{
    GridDelegate* delegate = grid == OutputStrGrid ? outputDelegate_ : inputDelegate_;
    delegate->CloseOpenEditor(true);
}

void TConfigFRM::ParkLabelGrid(QTableWidget* grid)
{
    suppressMessages_ = true;
    // The leave check still runs while parking, but with messages suppressed a duplicate is only
    // recorded, not reported.
    grid->setCurrentCell(0, kParkColumn);
    suppressMessages_ = false;
}

QTableWidget* TConfigFRM::GridOf(QObject* object) const
{
    for (QTableWidget* grid : {OutputStrGrid, InputStrGrid, ChLblStrGrid}) {
        auto* widget = qobject_cast<QWidget*>(object);
        // The grid itself, or any widget inside it such as an open editor or the viewport, maps to
        // that grid; any other object gives nullptr.
        if (object == grid || (widget && grid->isAncestorOf(widget)))
            return grid;
    }
    return nullptr;
}

void TConfigFRM::OnFocusChanged(QWidget* old, QWidget* now)
{
    // Moves while a message is shown, while the dialog is hidden, or with no widget on either side
    // are ignored.
    if (reporting_ || !isVisible() || !old || !now)
        return;
    // A message box taking or returning the focus is no move between this dialog's controls.
    if (old->window() != this || now->window() != this)
        return;
    QTableWidget* from = GridOf(old);
    QTableWidget* to = GridOf(now);
    if (from == to)
        return;
    if (from == ChLblStrGrid) {
        const QSignalBlocker blocker(ChLblStrGrid);
        // Leaving the channel grid puts its current cell back at its resting place, without
        // emitting signals.
        ChLblStrGrid->setCurrentCell(0, 3);
    } else if (from) {
        const QModelIndex current = from->currentIndex();
        // "O&K" tests every label itself; "C&ancel" needs none.
        if (now != CancelBtn && now != OKBtn && current.isValid() && current.column() != kParkColumn &&
            TestRow(from, current.row())) {
            from->setFocus();
            return;
        }
        if (now != CancelBtn)
            ParkLabelGrid(from);
    }
    // Entering a label grid puts the current cell on the first label. Messages are suppressed,
    // although leaving the park column never tests anyway.
    if (to && to != ChLblStrGrid) {
        suppressMessages_ = true;
        to->setCurrentCell(0, kLabelColumn);
        suppressMessages_ = false;
    }
}

bool TConfigFRM::LabelGridKey(QTableWidget* grid, QKeyEvent* event, bool inEditor)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QModelIndex current = grid->currentIndex();
        // Enter tests the current row and is always consumed, so a duplicate is reported at once.
        if (current.isValid() && current.column() == kLabelColumn)
            TestRow(grid, current.row());
        // An open editor stores its text and closes; Enter never presses a button from here.
        if (inEditor)
            FinishEditing(grid);
        return true;
    }
    // Tab and Backtab are left to normal focus handling, which OnFocusChanged watches.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    // Typing in an open editor reaches itemChanged only when the edit is committed, so printable
    // keys, Delete and Backspace mark a change at once.
    if (mode_ == Mode::Edit && (!event->text().isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Backspace))
        changed_ = true;
    return false;
}

bool TConfigFRM::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        QTableWidget* grid = GridOf(watched);
        if (grid == OutputStrGrid || grid == InputStrGrid)
            return LabelGridKey(grid, static_cast<QKeyEvent*>(event), watched != grid);
    }
    return QDialog::eventFilter(watched, event);
}

void TConfigFRM::PageChanged(int index)
{
    if (index == lastPage_)
        return;
    // Leaving the label page with a duplicate turns the tab back, after TestRow has reported it;
    // lastPage_ changes only when the move is allowed.
    if (PageControl1->widget(lastPage_) == InOutLbls && TestAllLabels()) {
        const QSignalBlocker blocker(PageControl1);
        PageControl1->setCurrentIndex(lastPage_);
        return;
    }
    lastPage_ = index;
}

// ---- Result and closing ----

void TConfigFRM::GetConfiguration(RelayConfiguration& config) const
{
    QStringList lines = TestDescMemo->toPlainText().split(QLatin1Char('\n'));
    // A memo ending in a line break holds no empty last line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    config.Memo.clear();
    for (const QString& line : lines)
        config.Memo.push_back(FromQt(line));

    QString relay = RelayTypeCmb->currentText();
    // A test whose relay the database does not know keeps its relay name.
    if (RelayTypeCmb->count() == 0 && mode_ == Mode::Edit && test_)
        relay = ToQt(test_->RelayName());
    config.RelayName = CutTo(FromQt(relay), kRelayNameCapacity);

    for (int row = 0; row < 12; ++row) {
        ChannelConfig& channel = config.Channels[row];
        const QString label = ChLblStrGrid->item(row, 1)->text().trimmed();
        if (label.isEmpty()) {
            // A channel without a label is stored with no label, a scale factor of 0 and the unit
            // "X".
            channel = ChannelConfig{std::string(), 0.0, "X"};
            continue;
        }
        channel.Label = CutTo(FromQt(label), kChannelLabelCapacity);
        const QTableWidgetItem* scaleItem = ChLblStrGrid->item(row, 2);
        const QVariant exact = scaleItem->data(kScaleRole);
        // The exact factor is used only while the cell still shows its two-decimal form; otherwise
        // the text is parsed, and 0 is used when it cannot be read.
        if (exact.isValid() && QString::asprintf("%.2f", exact.toDouble()) == scaleItem->text())
            channel.ScaleFactor = exact.toDouble();
        else
            channel.ScaleFactor = ReadFloat(FromQt(scaleItem->text())).value_or(0.0);
        channel.Unit = CutTo(FromQt(ChLblStrGrid->item(row, 3)->text().trimmed()), kUnitCapacity);
    }
    for (int row = 0; row < kInputCount; ++row)
        config.InputLabels[row] = CutTo(Trim(FromQt(InputStrGrid->item(row, kLabelColumn)->text())), kIoLabelCapacity);
    for (int row = 0; row < kOutputCount; ++row)
        config.OutputLabels[row] = CutTo(Trim(FromQt(OutputStrGrid->item(row, kLabelColumn)->text())), kIoLabelCapacity);
}

void TConfigFRM::done(int result)
{
    if (result == QDialog::Accepted) {
        // OK with a duplicate label leaves the dialog open.
        if (TestAllLabels())
            return;
    } else if (changed_) {
        // Cancel, Escape or closing the window after a change asks first; any answer but Yes keeps
        // the dialog open.
        if (CurrentPrompt().Ask(this, tr(kCancelQuestion), Prompt::Icon::Question, Prompt::Buttons::YesNo) !=
            Prompt::Answer::Yes)
            return;
    }
    // The position, page and width are stored only when the dialog really closes.
    SaveFormPosition(*this, kSection);
    SettingsStore store;
    store.Write(settings::config_window::ActivePage,
                PageControl1->currentWidget() == RelayCfg ? QString(kRelayCfgPage) : QString(kInOutLblsPage));
    store.Write(settings::config_window::WideForm, DetailsShown());
    QDialog::done(result);
}

// ---- Running the dialog for the main window ----

namespace {

ConfigDialogRunner& Runner()
{
    // Function-local static: it starts empty, so exec runs the form until SetConfigDialogRunner
    // supplies another way.
    static ConfigDialogRunner runner;
    return runner;
}

int Run(TConfigFRM& form)
{
    // When a runner is set, it runs the form in place of exec and returns the dialog result.
    return Runner() ? Runner()(form) : form.exec();
}

}  // namespace

void SetConfigDialogRunner(ConfigDialogRunner runner)
{
    Runner() = std::move(runner);
}

bool ChooseNewTestConfiguration(QWidget* parent, RelayConfiguration& config)
{
    TConfigFRM form(parent);
    form.SetNewTestMode();
    // When the dialog is not accepted, config is left untouched.
    if (Run(form) != QDialog::Accepted)
        return false;
    form.GetConfiguration(config);
    return true;
}

bool EditTestConfiguration(QWidget* parent, const RTA_Test& test, RelayConfiguration& config)
{
    TConfigFRM form(parent);
    form.SetEditMode(test);
    // Besides acceptance, duplicateFound_ must be clear as the last label test left it.
    if (Run(form) != QDialog::Accepted || form.DuplicateFound())
        return false;
    form.GetConfiguration(config);
    return true;
}

}  // namespace kov
