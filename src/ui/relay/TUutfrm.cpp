/*
 * Implements the relay database editor dialog. In browse mode it shows the selected relay's 12
 * channels read-only; in New and Update modes the name box replaces the drop-down, the grid
 * becomes editable, and Save and Cancel replace Close. The button slots switch modes through
 * EnterBrowseMode and EnterEditMode, which set most controls' states together, and mode_ gates
 * each slot so a click in the wrong mode does nothing. ShowRelay puts channel data into the grid
 * from CurrentUut, falling back to defaults; on Save, ReadGrid reads it back into CurrentUut
 * through UpdateRelay, AddRelay or AddRelayLike. Closing saves the form position and may switch
 * the database file.
 */
#include "ui/relay/TUutfrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "model/Messages.h"
#include "model/Text.h"
#include "model/ValueRules.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/FormPosition.h"
#include "ui/common/Prompt.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/ValidatingGrid.h"
#include "ui/relay/RelayNameList.h"
#include "ui/relay/UutfrmShared.h"
#include "ui/common/QtText.h"

namespace kov {

using namespace uutfrm;

namespace {

// Asked by CloseForm when the marked file differs from the stored one; QT_TRANSLATE_NOOP only
// marks it under the class context, and tr() translates it at the point of use.
const char* const kApplyQuestion = QT_TRANSLATE_NOOP(
    "kov::TUutfrm", "The UUT file selection has changed without being applied.\r\nApply the selected UUT file?");

}  // namespace

// ---- Construction ----

TUutfrm::TUutfrm(QWidget* parent) : QDialog(parent)
{
    // kSection is the object name and also the key that RestoreFormPosition and SaveFormPosition
    // use, so both read and write the same stored entry.
    setObjectName(kSection);
    setWindowTitle(tr("UUT Database"));
    BuildControls();

    // Creation: browse mode with everything that belongs to new or update mode disabled.
    btnApply->setEnabled(false);
    RelayTypeCmb->setEnabled(false);
    ExistChk->setEnabled(false);
    StartChk->setEnabled(false);
    OptionsPanel->setEnabled(false);
    OKBtn->setEnabled(false);
    btnClose->show();
    btnCancel->hide();
    RelayNameEdit->hide();
    // This also closes any cell editor, parks the current cell in the hidden column and disables
    // the grid.
    SetGridEditable(false);

    // The dialog is sized to the finished layout before the stored position from kSection is
    // applied.
    adjustSize();
    RestoreFormPosition(*this, kSection);
    MarkStoredFile();

    // Every focus change in the application reaches OnFocusChanged until the destructor
    // disconnects it.
    connect(qApp, &QApplication::focusChanged, this, &TUutfrm::OnFocusChanged);
}

TUutfrm::~TUutfrm()
{
    // The controls go after this body has run; the focus leaving them is none of this form's business.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TUutfrm::BuildControls()
{
    // The lambda returns the label so that a new label can be made bold and added in one
    // expression.
    auto bold = [](QLabel* label) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };

    auto* top = new QVBoxLayout(this);

    // Relay name: the drop-down list while browsing, the name box in its place otherwise.
    auto* nameRow = new QHBoxLayout;
    auto* lblName = bold(new QLabel(tr("Relay Name:"), this));
    nameRow->addWidget(lblName);
    RelayNameCmb = new QComboBox(this);
    RelayNameCmb->setObjectName(QStringLiteral("RelayNameCmb"));
    RelayNameCmb->setMinimumWidth(220);
    RelayNameEdit = new QLineEdit(this);
    RelayNameEdit->setObjectName(QStringLiteral("RelayNameEdit"));
    // The limit is the database's name capacity; OKBtnClick still cuts the name with CutTo before
    // reselecting it.
    RelayNameEdit->setMaxLength(static_cast<int>(kRelayNameCapacity));
    // Only text matching the NoComma() pattern can be typed into the name.
    RelayNameEdit->setValidator(new QRegularExpressionValidator(NoComma(), RelayNameEdit));
    RelayNameEdit->setMinimumWidth(220);
    lblName->setBuddy(RelayNameCmb);
    nameRow->addWidget(RelayNameCmb, 1);
    nameRow->addWidget(RelayNameEdit, 1);
    top->addLayout(nameRow);
    // A selection change shows the relay only while browsing. FillRelayNames blocks this signal
    // and calls ShowRelay itself.
    connect(RelayNameCmb, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (mode_ == Mode::Browse)
            ShowRelay(name);
    });

    auto* middle = new QHBoxLayout;
    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(bold(new QLabel(tr("Channel configuration:  "), this)));
    // There are 12 rows, one per channel, and 5 columns, as in the Column enum.
    auto* grid = new ValidatingGrid(12, 5, this);
    // Tab walks the label, scale factor and unit cells; the number and the empty last column are
    // never stops. Past the last cell the focus leaves the grid.
    grid->SetStopColumns({LabelColumn, ScaleColumn, UnitColumn});
    grid->SetTabWalksStops(true);
    // Focus cannot leave the grid while ValidateCurrentCell fails on the current cell.
    grid->SetLeaveCheck([this] { return ValidateCurrentCell(); });
    CfgStrGrid = grid;
    CfgStrGrid->setObjectName(QStringLiteral("CfgStrGrid"));
    CfgStrGrid->verticalHeader()->hide();
    CfgStrGrid->setHorizontalHeaderLabels(
        {QStringLiteral("#"), tr("Label"), tr("ScaleFactor"), tr("Unit"), QString()});
    CfgStrGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CfgStrGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Editing starts on any typed key, a double click or the edit key, but only in cells that
    // carry the editable flag.
    CfgStrGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed);
    CfgStrGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CfgStrGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height fits 12 rows of 22 pixels plus 26 for the header, so all channels show without
    // scroll bars.
    CfgStrGrid->setFixedSize(360, 12 * 22 + 26);
    // The delegate sets up each cell editor. The label editor is limited to kChannelLabelCapacity
    // characters and the NoComma() pattern; the scale factor editor gets no limit here.
    delegate_ = new GridDelegate(this, CfgStrGrid, [](QLineEdit& editor, const QModelIndex& index) {
        editor.setObjectName(QStringLiteral("CfgCellEditor"));
        if (index.column() == LabelColumn) {
            editor.setMaxLength(static_cast<int>(kChannelLabelCapacity));
            editor.setValidator(new QRegularExpressionValidator(NoComma(), &editor));
        }
    });
    CfgStrGrid->setItemDelegate(delegate_);
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem;
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // The unit cell changes only through its keys; number and last column hold no text.
            if (column == LabelColumn || column == ScaleColumn)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            CfgStrGrid->setItem(row, column, item);
        }
        CfgStrGrid->setRowHeight(row, 22);
    }
    // Fitted to the grid: the unit column twice a narrow column, label and scale factor share the rest.
    const int numberWidth = 30, unitWidth = 2 * 32;
    // Worked example: 360 - 30 - 64 - 4 = 262, so the label column gets 262 - 131 = 131 and the
    // scale factor column 131. An odd rest gives the extra pixel to the label column.
    const int rest = CfgStrGrid->width() - numberWidth - unitWidth - 4;
    CfgStrGrid->setColumnWidth(NumberColumn, numberWidth);
    CfgStrGrid->setColumnWidth(LabelColumn, rest - rest / 2);
    CfgStrGrid->setColumnWidth(ScaleColumn, rest / 2);
    CfgStrGrid->setColumnWidth(UnitColumn, unitWidth);
    // The park column is zero wide, so ParkGrid can make it current and leave no visible cell
    // current while the grid is read-only.
    CfgStrGrid->setColumnWidth(ParkColumn, 0);
    CfgStrGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CfgStrGrid->installEventFilter(this);
    gridColumn->addWidget(CfgStrGrid);
    gridColumn->addStretch();
    middle->addLayout(gridColumn);

    auto* buttons = new QVBoxLayout;
    // The lambda creates each side button, stores it in the member passed by reference, and stacks
    // it in the button column.
    auto button = [this, buttons](QPushButton*& target, const char* name, const QString& text) {
        target = new QPushButton(text, this);
        target->setObjectName(QLatin1String(name));
        // Enter belongs to the grid and the name box; no button is pressed by it behind their back.
        target->setAutoDefault(false);
        buttons->addWidget(target);
    };
    button(NewBtn, "NewBtn", tr("&New"));
    button(UpdateBtn, "UpdateBtn", tr("&Update"));
    button(DeleteBtn, "DeleteBtn", tr("&Delete"));
    buttons->addSpacing(12);
    button(OKBtn, "OKBtn", tr("&Save"));
    // Cancel and Close share the column, and each mode shows only one of them.
    button(btnCancel, "btnCancel", tr("&Cancel"));
    button(btnClose, "btnClose", tr("Close"));
    button(HelpBtn, "HelpBtn", tr("&Help"));
    buttons->addStretch();
    middle->addLayout(buttons);
    top->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    FileGroup = new QGroupBox(tr("UUT File Selection"), this);
    FileGroup->setObjectName(QStringLiteral("FileGroup"));
    auto* fileLayout = new QVBoxLayout(FileGroup);
    rad5amp = new QRadioButton(tr("5 Amp relay file"), FileGroup);
    rad5amp->setObjectName(QStringLiteral("rad5amp"));
    rad1amp = new QRadioButton(tr("1 Amp relay file"), FileGroup);
    rad1amp->setObjectName(QStringLiteral("rad1amp"));
    btnApply = new QPushButton(tr("&Apply"), FileGroup);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setAutoDefault(false);
    fileLayout->addWidget(rad5amp);
    fileLayout->addWidget(rad1amp);
    fileLayout->addWidget(btnApply);
    bottom->addWidget(FileGroup);

    OptionsPanel = new QGroupBox(tr("New Relay Configuration Options"), this);
    OptionsPanel->setObjectName(QStringLiteral("OptionsPanel"));
    auto* optionsLayout = new QVBoxLayout(OptionsPanel);
    auto* typeRow = new QHBoxLayout;
    lblOptionsRelay = new QLabel(tr("Relay Name:"), OptionsPanel);
    RelayTypeCmb = new QComboBox(OptionsPanel);
    RelayTypeCmb->setObjectName(QStringLiteral("RelayTypeCmb"));
    RelayTypeCmb->setMinimumWidth(200);
    typeRow->addWidget(lblOptionsRelay);
    typeRow->addWidget(RelayTypeCmb, 1);
    optionsLayout->addLayout(typeRow);
    ExistChk = new QCheckBox(tr("Use existing relay's configuration "), OptionsPanel);
    ExistChk->setObjectName(QStringLiteral("ExistChk"));
    StartChk = new QCheckBox(tr("Use existing relay's configuration as starting point"), OptionsPanel);
    StartChk->setObjectName(QStringLiteral("StartChk"));
    optionsLayout->addWidget(ExistChk);
    optionsLayout->addWidget(StartChk);
    bottom->addWidget(OptionsPanel, 1);
    top->addLayout(bottom);

    connect(NewBtn, &QPushButton::clicked, this, &TUutfrm::NewBtnClick);
    connect(UpdateBtn, &QPushButton::clicked, this, &TUutfrm::UpdateBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TUutfrm::DeleteBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TUutfrm::OKBtnClick);
    connect(btnCancel, &QPushButton::clicked, this, &TUutfrm::btnCancelClick);
    // close() raises a close event, and QDialog answers it with reject(), which runs CloseForm.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(HelpBtn, &QPushButton::clicked, this, &TUutfrm::HelpBtnClick);
    connect(rad5amp, &QRadioButton::clicked, this, &TUutfrm::RadioClick);
    connect(rad1amp, &QRadioButton::clicked, this, &TUutfrm::RadioClick);
    connect(btnApply, &QPushButton::clicked, this, &TUutfrm::btnApplyClick);
    connect(ExistChk, &QCheckBox::clicked, this, &TUutfrm::ExistChkClick);
    connect(StartChk, &QCheckBox::clicked, this, &TUutfrm::StartChkClick);
    // A type chosen here shows its channels only while the combo is enabled and one of the two
    // options is checked. Clearing the combo elsewhere is done with this signal blocked.
    connect(RelayTypeCmb, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (RelayTypeCmb->isEnabled() && (ExistChk->isChecked() || StartChk->isChecked()))
            ShowRelay(name);
    });
}

// The setup runs on the first show only; a later show keeps the list, the selection and the mode
// as they were.
void TUutfrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    for (int row = 0; row < 12; ++row)
        CfgStrGrid->item(row, NumberColumn)->setText(QString::number(row + 1));
    // An empty selection text picks the first name.
    FillRelayNames(QString());
    RelayNameCmb->setFocus();
}

// ---- Showing relay types ----

void TUutfrm::FillRelayNames(const QString& select)
{
    const QStringList list = PickableRelayNames();
    // The blocker keeps clear and addItems from firing the browse-mode lambda; ShowRelay is called
    // once at the end instead.
    const QSignalBlocker blocker(RelayNameCmb);
    RelayNameCmb->clear();
    RelayNameCmb->addItems(list);
    // Worked example: a name that is not found, or an empty one, selects index 0. In an empty list
    // the index is -1, and ShowRelay returns early on the empty text.
    const int at = select.isEmpty() ? -1 : RelayNameCmb->findText(select, Qt::MatchExactly | Qt::MatchCaseSensitive);
    RelayNameCmb->setCurrentIndex(at >= 0 ? at : (list.isEmpty() ? -1 : 0));
    ShowRelay(RelayNameCmb->currentText());
    // In New or Update mode these buttons stay disabled, as EnterEditMode left them.
    if (mode_ == Mode::Browse) {
        UpdateBtn->setEnabled(RelayNameCmb->count() > 0);
        DeleteBtn->setEnabled(RelayNameCmb->count() > 0);
    }
}

void TUutfrm::SetCell(int row, int column, const QString& text)
{
    // BuildControls creates an item for every one of the 12×5 cells, so item() is never null here.
    CfgStrGrid->item(row, column)->setText(text);
}

void TUutfrm::ShowChannels(const ChannelArray& channels)
{
    // Rows 0..11 take channels[0..11] in order.
    for (int row = 0; row < 12; ++row) {
        const ChannelConfig& channel = channels[row];
        SetCell(row, LabelColumn, ToQt(channel.Label));
        SetCell(row, ScaleColumn, ScaleText(channel.ScaleFactor));
        SetCell(row, UnitColumn, ToQt(channel.Unit));
    }
}

void TUutfrm::ShowRelay(const QString& name)
{
    // A blank name leaves the grid unchanged. An unknown name, or no database at all, resets the
    // grid to the defaults.
    if (name.trimmed().isEmpty())
        return;
    RelayConfiguration config;
    config.RelayName = FromQt(name);
    // LookupChannels finds the relay by config.RelayName and fills config.Channels.
    if (CurrentUut && CurrentUut->LookupChannels(config)) {
        ShowChannels(config.Channels);
        return;
    }
    ResetGridToDefaults();
}

void TUutfrm::ResetGridToDefaults()
{
    for (int row = 0; row < 12; ++row) {
        SetCell(row, LabelColumn, QString());
        SetCell(row, ScaleColumn, QStringLiteral("1.0"));
        SetCell(row, UnitColumn, QStringLiteral("A"));
    }
}

QString TUutfrm::CellText(int channel, int column) const
{
    // The channel number is 1-based. A row outside 1..12 has no item and yields an empty string.
    const QTableWidgetItem* item = CfgStrGrid->item(channel - 1, column);
    return item ? item->text() : QString();
}

// ---- Modes ----

void TUutfrm::ParkGrid()
{
    // The blocker keeps the move to the park cell from emitting the grid's current-cell signals.
    const QSignalBlocker blocker(CfgStrGrid);
    CfgStrGrid->setCurrentCell(0, ParkColumn);
}

void TUutfrm::FinishEditing(bool keepText)
{
    // With keepText true the editor's text goes into the cell; with false it is dropped.
    if (delegate_)
        delegate_->CloseOpenEditor(keepText);
}

void TUutfrm::SetGridEditable(bool editable)
{
    // An open editor is closed and its text dropped before the grid is parked and disabled.
    if (!editable)
        FinishEditing(false);
    gridEditable_ = editable;
    if (editable) {
        CfgStrGrid->setEnabled(true);
        // The grid becomes editable with channel 1's label as the current cell.
        CfgStrGrid->setCurrentCell(0, LabelColumn);
    } else {
        ParkGrid();
        CfgStrGrid->setEnabled(false);
    }
}

void TUutfrm::EnterBrowseMode()
{
    mode_ = Mode::Browse;
    {
        // The combo is cleared with signals blocked, so its lambda does not call ShowRelay on the
        // empty text.
        const QSignalBlocker blocker(RelayTypeCmb);
        RelayTypeCmb->clear();
    }
    RelayTypeCmb->setEnabled(false);
    ExistChk->setChecked(false);
    StartChk->setChecked(false);
    RelayNameCmb->show();
    RelayNameEdit->hide();
    RelayNameEdit->clear();
    RelayNameEdit->setReadOnly(false);
    OKBtn->setEnabled(false);
    btnCancel->hide();
    btnClose->show();
    ExistChk->setEnabled(false);
    StartChk->setEnabled(false);
    OptionsPanel->setEnabled(false);
    SetGridEditable(false);
    // The grid returns to the drop-down's current relay, discarding whatever New or Update had put
    // in it.
    ShowRelay(RelayNameCmb->currentText());
    NewBtn->setEnabled(true);
    // Nothing to update or delete in an empty list.
    UpdateBtn->setEnabled(RelayNameCmb->count() > 0);
    DeleteBtn->setEnabled(RelayNameCmb->count() > 0);
    RelayNameCmb->setFocus();
}

void TUutfrm::EnterEditMode(Mode mode)
{
    mode_ = mode;
    RelayNameCmb->hide();
    RelayNameEdit->show();
    RelayNameEdit->clear();
    // In Update mode the name cannot be changed, because OKBtnClick updates the relay by that
    // name.
    RelayNameEdit->setReadOnly(mode == Mode::Update);
    OKBtn->setEnabled(true);
    btnCancel->show();
    btnClose->hide();
    NewBtn->setEnabled(false);
    UpdateBtn->setEnabled(false);
    DeleteBtn->setEnabled(false);
    // The options need New mode and a database that holds at least two relays; otherwise the panel
    // and both boxes stay disabled.
    const bool options = mode == Mode::New && CurrentUut && CurrentUut->RelayCount() >= 2;
    OptionsPanel->setEnabled(options);
    ExistChk->setEnabled(options);
    StartChk->setEnabled(options);
    if (mode == Mode::New)
        ResetGridToDefaults();
    // EnterBrowseMode unchecks both boxes, so coming from browse mode the grid is always editable
    // here.
    SetGridEditable(!ExistChk->isChecked());
    RelayNameEdit->setFocus();
}

void TUutfrm::NewBtnClick()
{
    if (mode_ != Mode::Browse)
        return;
    EnterEditMode(Mode::New);
}

void TUutfrm::UpdateBtnClick()
{
    if (mode_ != Mode::Browse || RelayNameCmb->count() == 0)
        return;
    const QString name = RelayNameCmb->currentText();
    std::vector<std::string> sharing;
    // If other relays share this configuration, the user must answer Yes to the question listing
    // their names before editing starts.
    if (CurrentUut && CurrentUut->RelaysSharing(FromQt(name), sharing) && !sharing.empty()) {
        // Three names to a line, each padded to 8 characters and separated by tabs.
        QString list = QStringLiteral("\r\n");
        for (std::size_t i = 0; i < sharing.size(); ++i) {
            if (i % 3 != 0)
                list += QLatin1Char('\t');
            list += ToQt(sharing[i]).leftJustified(8, QLatin1Char(' '));
            if (i % 3 == 2 || i + 1 == sharing.size())
                list += QStringLiteral("\r\n");
        }
        list += QStringLiteral("\r\n");
        const QString question = ToQt(FormatMessage(msg::AskSharedConfiguration, {FromQt(list)}));
        if (CurrentPrompt().Ask(this, question, Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
            return;
    }
    // EnterEditMode clears the name box, so the name is set afterwards and the grid is reloaded,
    // since Update mode does not reset it.
    EnterEditMode(Mode::Update);
    RelayNameEdit->setText(name);
    ShowRelay(name);
    CfgStrGrid->setFocus();
    CfgStrGrid->setCurrentCell(0, LabelColumn);
}

void TUutfrm::DeleteBtnClick()
{
    if (mode_ != Mode::Browse || RelayNameCmb->count() == 0)
        return;
    const QString name = RelayNameCmb->currentText();
    const QString question = ToQt(FormatMessage(msg::AskDeleteRelay, {FromQt(name)}));
    if (CurrentPrompt().Ask(this, question, Prompt::Icon::Question, Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return;
    // A missing database counts as a failed delete and gets the same Err78 message.
    if (!CurrentUut || !CurrentUut->DeleteRelay(FromQt(name))) {
        CurrentPrompt().Message(this, ToQt(FormatMessage(msg::Err78, {FromQt(name)})));
        return;
    }
    // The combo's entry is removed only after the database delete succeeds.
    const int at = RelayNameCmb->currentIndex();
    {
        const QSignalBlocker blocker(RelayNameCmb);
        RelayNameCmb->removeItem(at);
    }
    if (RelayNameCmb->count() == 0) {
        UpdateBtn->setEnabled(false);
        DeleteBtn->setEnabled(false);
        return;
    }
    // This blocker lasts until the function returns; ShowRelay is called explicitly instead.
    const QSignalBlocker blocker(RelayNameCmb);
    // Worked example: deleting index 2 of three names leaves two, and min(2, 1) selects index 1,
    // the new last entry.
    RelayNameCmb->setCurrentIndex(std::min(at, RelayNameCmb->count() - 1));
    ShowRelay(RelayNameCmb->currentText());
}

void TUutfrm::btnCancelClick()
{
    if (mode_ == Mode::Browse)
        return;
    EnterBrowseMode();
}

// ---- New-relay options ----

void TUutfrm::ExistChkClick() { OptionClicked(true); }
void TUutfrm::StartChkClick() { OptionClicked(false); }

void TUutfrm::FillRelayTypeList()
{
    // The first type is selected, or none when the list is empty.
    const QStringList list = PickableRelayNames();
    const QSignalBlocker blocker(RelayTypeCmb);
    RelayTypeCmb->clear();
    RelayTypeCmb->addItems(list);
    RelayTypeCmb->setCurrentIndex(list.isEmpty() ? -1 : 0);
}

void TUutfrm::OptionClicked(bool existClicked)
{
    if (mode_ != Mode::New)
        return;
    // The two boxes act as a pair that excludes each other: checking Existing unchecks Start, and
    // the other way round.
    if (existClicked && ExistChk->isChecked())
        StartChk->setChecked(false);
    if (!existClicked && StartChk->isChecked())
        ExistChk->setChecked(false);
    if (ExistChk->isChecked() || StartChk->isChecked()) {
        RelayTypeCmb->setEnabled(true);
        FillRelayTypeList();
        ShowRelay(RelayTypeCmb->currentText());
        // Sharing shows the other relay's channels as they are; a starting point may be edited.
        SetGridEditable(!existClicked);
        return;
    }
    {
        const QSignalBlocker blocker(RelayTypeCmb);
        RelayTypeCmb->clear();
    }
    RelayTypeCmb->setEnabled(false);
    ResetGridToDefaults();
    SetGridEditable(true);
}

void TUutfrm::OKBtnClick()
{
    if (mode_ == Mode::Browse || !CurrentUut)
        return;
    // An open cell editor hands its text to the grid first.
    if (gridEditable_) {
        // If validation fails, the save stops and the editor stays open on the failing cell.
        if (!ValidateCurrentCell())
            return;
        FinishEditing(true);
    }

    if (mode_ == Mode::Update) {
        // Update takes the name untrimmed from the read-only box. On failure it shows Err77 and
        // stays in Update mode.
        const QString name = RelayNameEdit->text();
        ChannelArray channels{};
        if (!ReadGrid(channels))
            return;
        if (!CurrentUut->UpdateRelay(FromQt(name), channels)) {
            CurrentPrompt().Message(this, ToQt(FormatMessage(msg::Err77, {FromQt(name)})));
            return;
        }
        EnterBrowseMode();
        return;
    }

    // A new name is trimmed, then refused when empty (Err75) or already in the database (Err76),
    // and focus goes back to the name box.
    const QString name = RelayNameEdit->text().trimmed();
    if (name.isEmpty()) {
        CurrentPrompt().Message(this, ToQt(LoadMessage(msg::Err75)));
        RelayNameEdit->setFocus();
        return;
    }
    if (CurrentUut->HasRelay(FromQt(name))) {
        CurrentPrompt().Message(this, ToQt(FormatMessage(msg::Err76, {FromQt(name)})));
        RelayNameEdit->setFocus();
        return;
    }
    // Sharing adds the relay by the chosen type through AddRelayLike and does not read the grid at
    // all.
    if (ExistChk->isChecked()) {
        const QString existing = RelayTypeCmb->currentText();
        if (!CurrentUut->AddRelayLike(FromQt(name), FromQt(existing))) {
            CurrentPrompt().Message(this, ToQt(FormatMessage(msg::Err74, {FromQt(existing)})));
            return;
        }
    } else {
        ChannelArray channels{};
        // ReadGrid returning false stops the save, and nothing is added.
        if (!ReadGrid(channels))
            return;
        CurrentUut->AddRelay(FromQt(name), channels);
    }
    // The name as the database keeps it (cut to its capacity).
    FillRelayNames(ToQt(CutTo(FromQt(name), kRelayNameCapacity)));
    EnterBrowseMode();
}

// ---- Closing ----

void TUutfrm::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves new or update mode as "&Cancel" does; in browse mode it closes the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && mode_ != Mode::Browse) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TUutfrm::CloseForm()
{
    // The position is saved before any question is asked.
    closing_ = true;
    SaveFormPosition(*this, kSection);
    const QString marked = MarkedFileName();
    if (!marked.isEmpty() && marked != StoredFileName()) {
        // Any answer other than No applies the marked file through SwitchDatabase.
        if (CurrentPrompt().Ask(this, tr(kApplyQuestion), Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::No)
            SwitchDatabase();
    }
}

// reject() runs for Close, the window's close button and Escape in browse mode, so each of them
// goes through CloseForm.
void TUutfrm::reject()
{
    CloseForm();
    QDialog::reject();
}

void TUutfrm::HelpBtnClick()
{
    ShowHelp(kHelpTopic, this);
}

namespace {

UutEditorRunner& EditorRunner()
{
    // A function-local static: it is created empty on first use and shared by both functions
    // below.
    static UutEditorRunner runner;
    return runner;
}

}  // namespace

void SetUutEditorRunner(UutEditorRunner runner)
{
    EditorRunner() = std::move(runner);
}

void ShowUutDatabaseEditor(QWidget* parent)
{
    // The form lives on the stack and is destroyed when this function returns. An installed runner
    // gets it by reference and must finish with it before returning.
    TUutfrm form(parent);
    if (EditorRunner())
        EditorRunner()(form);
    else
        form.exec();
}

}  // namespace kov
