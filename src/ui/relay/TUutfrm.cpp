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
#include "settings/SettingsStore.h"

namespace kov {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

constexpr int kHelpTopic = kHelpUutDatabase;
const QString kSection = QStringLiteral("Uutfrm");
const QString kInfoSection = QStringLiteral("UUTinfo");
const QString kFileNameValue = QStringLiteral("FileName");
const QString kSwitchFailed = QStringLiteral("Error changing to new UUT database.\r\nNo change was made.");
const QString kApplyQuestion =
    QStringLiteral("The UUT file selection has changed without being applied.\r\nApply the selected UUT file?");

QString& DirectoryOverride()
{
    static QString directory;
    return directory;
}

// The list order of the drop-down lists: by name without regard to case.
void SortNames(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int byText = QString::compare(a, b, Qt::CaseInsensitive);
        return byText != 0 ? byText < 0 : a < b;
    });
}

QString ScaleText(double value) { return QString::asprintf("%.2f", value); }

// A comma would split the database line that carries the text, and the file could no longer be
// read at the next start: names and labels of the database never hold one.
const QRegularExpression& NoComma()
{
    static const QRegularExpression pattern(QStringLiteral("[^,]*"));
    return pattern;
}

}  // namespace

QString UutDirectory()
{
    return DirectoryOverride().isEmpty() ? ProgramDirectory() : DirectoryOverride();
}

void SetUutDirectory(const QString& directory)
{
    QString folder = directory;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    DirectoryOverride() = folder;
}

UnitKeyOutcome UutUnitKey(QChar key, const QString& current)
{
    if (key == QLatin1Char('\t'))
        return {true, current};
    if (key == QLatin1Char(' ')) {
        static const QStringList cycle = {QStringLiteral("A"), QStringLiteral("KA"), QStringLiteral("V"),
                                          QStringLiteral("KV"), QStringLiteral("X")};
        const int at = cycle.indexOf(current);
        return {true, at < 0 ? current : cycle[(at + 1) % cycle.size()]};
    }
    if (key == QLatin1Char('K'))
        return {true, current == QLatin1String("KA") ? QStringLiteral("KV") : QStringLiteral("KA")};
    if (key == QLatin1Char('A'))
        return {true, current == QLatin1String("A") ? QStringLiteral("KA") : QStringLiteral("A")};
    if (key == QLatin1Char('V'))
        return {true, current == QLatin1String("V") ? QStringLiteral("KV") : QStringLiteral("V")};
    return {};
}

// ---- The channel grid: moving to another cell first validates the one being left ----

class UutGrid : public QTableWidget {
public:
    UutGrid(TUutfrm* form, QWidget* parent) : QTableWidget(12, 5, parent), form_(form) {}

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = currentIndex();
        QModelIndex next;
        if (action == MoveNext || action == MovePrevious) {
            // Tab walks the label, scale factor and unit cells; the number and the empty last
            // column are never stops. Past the last cell the focus leaves the grid.
            int row = current.isValid() ? current.row() : 0;
            int column = current.isValid() ? current.column() : TUutfrm::LabelColumn;
            if (action == MoveNext) {
                if (column < TUutfrm::LabelColumn || column >= TUutfrm::UnitColumn) {
                    if (column >= TUutfrm::UnitColumn)
                        ++row;
                    column = TUutfrm::LabelColumn;
                } else {
                    ++column;
                }
            } else {
                if (column <= TUutfrm::LabelColumn || column > TUutfrm::UnitColumn) {
                    if (column <= TUutfrm::LabelColumn)
                        --row;
                    column = TUutfrm::UnitColumn;
                } else {
                    --column;
                }
            }
            if (row < 0 || row >= rowCount())
                return QModelIndex();
            next = model()->index(row, column);
        } else {
            next = QTableWidget::moveCursor(action, modifiers);
            if (next.isValid() && next.column() == TUutfrm::NumberColumn)
                next = model()->index(next.row(), TUutfrm::LabelColumn);
            if (next.isValid() && next.column() == TUutfrm::ParkColumn)
                next = model()->index(next.row(), TUutfrm::UnitColumn);
        }
        if (next.isValid() && next != current && !form_->ValidateCurrentCell())
            return current;
        return next;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex target = indexAt(event->position().toPoint());
        if (target.isValid() && target != currentIndex()) {
            if (target.column() == TUutfrm::NumberColumn || target.column() == TUutfrm::ParkColumn)
                return;
            if (!form_->ValidateCurrentCell())
                return;
        }
        QTableWidget::mousePressEvent(event);
    }

private:
    TUutfrm* form_;
};

// The cell editor: a line edit whose keys the form sees first.
class UutCellDelegate : public QStyledItemDelegate {
public:
    UutCellDelegate(TUutfrm* form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("CfgCellEditor"));
        editor->setFrame(false);
        if (index.column() == TUutfrm::LabelColumn) {
            editor->setMaxLength(static_cast<int>(kChannelLabelCapacity));
            editor->setValidator(new QRegularExpressionValidator(NoComma(), editor));
        }
        editor->installEventFilter(form_);
        editor_ = editor;
        editedIndex_ = index;
        (void)option;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor_ == editor) {
            editor_ = nullptr;
            editedIndex_ = QPersistentModelIndex();
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    QLineEdit* OpenEditor() const { return editor_; }
    QModelIndex EditedIndex() const { return editedIndex_; }

private:
    TUutfrm* form_;
    mutable QPointer<QLineEdit> editor_;
    mutable QPersistentModelIndex editedIndex_;
};

// ---- Construction ----

TUutfrm::TUutfrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("UUT Database"));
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
    SetGridEditable(false);

    adjustSize();
    RestoreFormPosition(*this, kSection);
    MarkStoredFile();

    connect(qApp, &QApplication::focusChanged, this, &TUutfrm::OnFocusChanged);
}

TUutfrm::~TUutfrm()
{
    // The controls go after this body has run; the focus leaving them is none of this form's business.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TUutfrm::BuildControls()
{
    auto bold = [](QLabel* label) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };

    auto* top = new QVBoxLayout(this);

    // Relay name: the drop-down list while browsing, the name box in its place otherwise.
    auto* nameRow = new QHBoxLayout;
    auto* lblName = bold(new QLabel(QStringLiteral("Relay Name:"), this));
    nameRow->addWidget(lblName);
    RelayNameCmb = new QComboBox(this);
    RelayNameCmb->setObjectName(QStringLiteral("RelayNameCmb"));
    RelayNameCmb->setMinimumWidth(220);
    RelayNameEdit = new QLineEdit(this);
    RelayNameEdit->setObjectName(QStringLiteral("RelayNameEdit"));
    RelayNameEdit->setMaxLength(static_cast<int>(kRelayNameCapacity));
    RelayNameEdit->setValidator(new QRegularExpressionValidator(NoComma(), RelayNameEdit));
    RelayNameEdit->setMinimumWidth(220);
    lblName->setBuddy(RelayNameCmb);
    nameRow->addWidget(RelayNameCmb, 1);
    nameRow->addWidget(RelayNameEdit, 1);
    top->addLayout(nameRow);
    connect(RelayNameCmb, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (mode_ == Mode::Browse)
            ShowRelay(name);
    });

    auto* middle = new QHBoxLayout;
    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(bold(new QLabel(QStringLiteral("Channel configuration:  "), this)));
    grid_ = new UutGrid(this, this);
    CfgStrGrid = grid_;
    CfgStrGrid->setObjectName(QStringLiteral("CfgStrGrid"));
    CfgStrGrid->verticalHeader()->hide();
    CfgStrGrid->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("Label"), QStringLiteral("ScaleFactor"), QStringLiteral("Unit"), QString()});
    CfgStrGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CfgStrGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    CfgStrGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed);
    CfgStrGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CfgStrGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CfgStrGrid->setFixedSize(360, 12 * 22 + 26);
    delegate_ = new UutCellDelegate(this, CfgStrGrid);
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
    const int rest = CfgStrGrid->width() - numberWidth - unitWidth - 4;
    CfgStrGrid->setColumnWidth(NumberColumn, numberWidth);
    CfgStrGrid->setColumnWidth(LabelColumn, rest - rest / 2);
    CfgStrGrid->setColumnWidth(ScaleColumn, rest / 2);
    CfgStrGrid->setColumnWidth(UnitColumn, unitWidth);
    CfgStrGrid->setColumnWidth(ParkColumn, 0);
    CfgStrGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CfgStrGrid->installEventFilter(this);
    gridColumn->addWidget(CfgStrGrid);
    gridColumn->addStretch();
    middle->addLayout(gridColumn);

    auto* buttons = new QVBoxLayout;
    auto button = [this, buttons](QPushButton*& target, const char* name, const QString& text) {
        target = new QPushButton(text, this);
        target->setObjectName(QLatin1String(name));
        // Enter belongs to the grid and the name box; no button is pressed by it behind their back.
        target->setAutoDefault(false);
        buttons->addWidget(target);
    };
    button(NewBtn, "NewBtn", QStringLiteral("&New"));
    button(UpdateBtn, "UpdateBtn", QStringLiteral("&Update"));
    button(DeleteBtn, "DeleteBtn", QStringLiteral("&Delete"));
    buttons->addSpacing(12);
    button(OKBtn, "OKBtn", QStringLiteral("&Save"));
    button(btnCancel, "btnCancel", QStringLiteral("&Cancel"));
    button(btnClose, "btnClose", QStringLiteral("Close"));
    button(HelpBtn, "HelpBtn", QStringLiteral("&Help"));
    buttons->addStretch();
    middle->addLayout(buttons);
    top->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    FileGroup = new QGroupBox(QStringLiteral("UUT File Selection"), this);
    FileGroup->setObjectName(QStringLiteral("FileGroup"));
    auto* fileLayout = new QVBoxLayout(FileGroup);
    rad5amp = new QRadioButton(QStringLiteral("5 Amp relay file"), FileGroup);
    rad5amp->setObjectName(QStringLiteral("rad5amp"));
    rad1amp = new QRadioButton(QStringLiteral("1 Amp relay file"), FileGroup);
    rad1amp->setObjectName(QStringLiteral("rad1amp"));
    btnApply = new QPushButton(QStringLiteral("&Apply"), FileGroup);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setAutoDefault(false);
    fileLayout->addWidget(rad5amp);
    fileLayout->addWidget(rad1amp);
    fileLayout->addWidget(btnApply);
    bottom->addWidget(FileGroup);

    OptionsPanel = new QGroupBox(QStringLiteral("New Relay Configuration Options"), this);
    OptionsPanel->setObjectName(QStringLiteral("OptionsPanel"));
    auto* optionsLayout = new QVBoxLayout(OptionsPanel);
    auto* typeRow = new QHBoxLayout;
    lblOptionsRelay = new QLabel(QStringLiteral("Relay Name:"), OptionsPanel);
    RelayTypeCmb = new QComboBox(OptionsPanel);
    RelayTypeCmb->setObjectName(QStringLiteral("RelayTypeCmb"));
    RelayTypeCmb->setMinimumWidth(200);
    typeRow->addWidget(lblOptionsRelay);
    typeRow->addWidget(RelayTypeCmb, 1);
    optionsLayout->addLayout(typeRow);
    ExistChk = new QCheckBox(QStringLiteral("Use existing relay's configuration "), OptionsPanel);
    ExistChk->setObjectName(QStringLiteral("ExistChk"));
    StartChk = new QCheckBox(QStringLiteral("Use existing relay's configuration as starting point"), OptionsPanel);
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
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(HelpBtn, &QPushButton::clicked, this, &TUutfrm::HelpBtnClick);
    connect(rad5amp, &QRadioButton::clicked, this, &TUutfrm::RadioClick);
    connect(rad1amp, &QRadioButton::clicked, this, &TUutfrm::RadioClick);
    connect(btnApply, &QPushButton::clicked, this, &TUutfrm::btnApplyClick);
    connect(ExistChk, &QCheckBox::clicked, this, &TUutfrm::ExistChkClick);
    connect(StartChk, &QCheckBox::clicked, this, &TUutfrm::StartChkClick);
    connect(RelayTypeCmb, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (RelayTypeCmb->isEnabled() && (ExistChk->isChecked() || StartChk->isChecked()))
            ShowRelay(name);
    });
}

void TUutfrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    for (int row = 0; row < 12; ++row)
        CfgStrGrid->item(row, NumberColumn)->setText(QString::number(row + 1));
    FillRelayNames(QString());
    RelayNameCmb->setFocus();
}

// ---- Showing relay types ----

void TUutfrm::FillRelayNames(const QString& select)
{
    std::vector<std::string> names;
    if (CurrentUut)
        CurrentUut->RelayNames(names);
    QStringList list;
    for (const std::string& name : names)
        list << Q(name);
    SortNames(list);
    const QSignalBlocker blocker(RelayNameCmb);
    RelayNameCmb->clear();
    RelayNameCmb->addItems(list);
    const int at = select.isEmpty() ? -1 : RelayNameCmb->findText(select, Qt::MatchExactly | Qt::MatchCaseSensitive);
    RelayNameCmb->setCurrentIndex(at >= 0 ? at : (list.isEmpty() ? -1 : 0));
    ShowRelay(RelayNameCmb->currentText());
    if (mode_ == Mode::Browse) {
        UpdateBtn->setEnabled(RelayNameCmb->count() > 0);
        DeleteBtn->setEnabled(RelayNameCmb->count() > 0);
    }
}

void TUutfrm::SetCell(int row, int column, const QString& text)
{
    CfgStrGrid->item(row, column)->setText(text);
}

void TUutfrm::ShowChannels(const ChannelArray& channels)
{
    for (int row = 0; row < 12; ++row) {
        const ChannelConfig& channel = channels[row];
        SetCell(row, LabelColumn, Q(channel.Label));
        SetCell(row, ScaleColumn, ScaleText(channel.ScaleFactor));
        SetCell(row, UnitColumn, Q(channel.Unit));
    }
}

void TUutfrm::ShowRelay(const QString& name)
{
    if (name.trimmed().isEmpty())
        return;
    RelayConfiguration config;
    config.RelayName = S(name);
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
    const QTableWidgetItem* item = CfgStrGrid->item(channel - 1, column);
    return item ? item->text() : QString();
}

// ---- Modes ----

void TUutfrm::ParkGrid()
{
    const QSignalBlocker blocker(CfgStrGrid);
    CfgStrGrid->setCurrentCell(0, ParkColumn);
}

void TUutfrm::FinishEditing(bool keepText)
{
    QLineEdit* editor = delegate_ ? delegate_->OpenEditor() : nullptr;
    if (!editor)
        return;
    if (keepText)
        emit delegate_->commitData(editor);
    emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TUutfrm::SetGridEditable(bool editable)
{
    if (!editable)
        FinishEditing(false);
    gridEditable_ = editable;
    if (editable) {
        CfgStrGrid->setEnabled(true);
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
    RelayNameEdit->setReadOnly(mode == Mode::Update);
    OKBtn->setEnabled(true);
    btnCancel->show();
    btnClose->hide();
    NewBtn->setEnabled(false);
    UpdateBtn->setEnabled(false);
    DeleteBtn->setEnabled(false);
    const bool options = mode == Mode::New && CurrentUut && CurrentUut->RelayCount() >= 2;
    OptionsPanel->setEnabled(options);
    ExistChk->setEnabled(options);
    StartChk->setEnabled(options);
    if (mode == Mode::New)
        ResetGridToDefaults();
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
    if (CurrentUut && CurrentUut->RelaysSharing(S(name), sharing) && !sharing.empty()) {
        // Three names to a line, each padded to 8 characters and separated by tabs.
        QString list = QStringLiteral("\r\n");
        for (std::size_t i = 0; i < sharing.size(); ++i) {
            if (i % 3 != 0)
                list += QLatin1Char('\t');
            list += Q(sharing[i]).leftJustified(8, QLatin1Char(' '));
            if (i % 3 == 2 || i + 1 == sharing.size())
                list += QStringLiteral("\r\n");
        }
        list += QStringLiteral("\r\n");
        const QString question = Q(FormatMessage(msg::AskSharedConfiguration, {S(list)}));
        if (CurrentPrompt().Ask(this, question, Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
            return;
    }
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
    const QString question = Q(FormatMessage(msg::AskDeleteRelay, {S(name)}));
    if (CurrentPrompt().Ask(this, question, Prompt::Icon::Question, Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return;
    if (!CurrentUut || !CurrentUut->DeleteRelay(S(name))) {
        CurrentPrompt().Message(this, Q(FormatMessage(msg::Err78, {S(name)})));
        return;
    }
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
    const QSignalBlocker blocker(RelayNameCmb);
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
    std::vector<std::string> names;
    if (CurrentUut)
        CurrentUut->RelayNames(names);
    QStringList list;
    for (const std::string& name : names)
        list << Q(name);
    SortNames(list);
    const QSignalBlocker blocker(RelayTypeCmb);
    RelayTypeCmb->clear();
    RelayTypeCmb->addItems(list);
    RelayTypeCmb->setCurrentIndex(list.isEmpty() ? -1 : 0);
}

void TUutfrm::OptionClicked(bool existClicked)
{
    if (mode_ != Mode::New)
        return;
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

// ---- Grid keys and validation ----

QString TUutfrm::CurrentCellText() const
{
    const QModelIndex current = CfgStrGrid->currentIndex();
    if (!current.isValid())
        return QString();
    if (QLineEdit* editor = delegate_->OpenEditor(); editor && delegate_->EditedIndex() == current)
        return editor->text();
    return CfgStrGrid->item(current.row(), current.column())->text();
}

void TUutfrm::Refuse(const QString& text)
{
    reporting_ = true;
    CurrentPrompt().Refuse(this, text);
    reporting_ = false;
}

bool TUutfrm::ValidateCell(int row, int column, const QString& text)
{
    const QString label = column == LabelColumn ? text.trimmed() : CfgStrGrid->item(row, LabelColumn)->text().trimmed();
    if (column == LabelColumn) {
        if (label.isEmpty())
            return true;
        for (int other = 0; other < 12; ++other) {
            if (other == row)
                continue;
            if (CfgStrGrid->item(other, LabelColumn)->text().trimmed().toUpper() == label.toUpper()) {
                Refuse(Q(FormatMessage(msg::Err79, {static_cast<long long>(other + 1)})));
                return false;
            }
        }
        return true;
    }
    if (label.isEmpty())
        return true;
    if (column == ScaleColumn) {
        double value = 0;
        if (!ValidScaleFactor(S(text), value)) {
            Refuse(Q(LoadMessage(msg::Err57)));
            return false;
        }
    } else if (column == UnitColumn) {
        std::string unit;
        if (!ValidUnitDesignator(S(text), unit)) {
            Refuse(Q(LoadMessage(msg::Err58)));
            return false;
        }
    }
    return true;
}

bool TUutfrm::ValidateCurrentCell()
{
    if (!gridEditable_ || reporting_)
        return true;
    const QModelIndex current = CfgStrGrid->currentIndex();
    if (!current.isValid())
        return true;
    if (ValidateCell(current.row(), current.column(), CurrentCellText()))
        return true;
    CfgStrGrid->setFocus();
    return false;
}

bool TUutfrm::GridKey(QKeyEvent* event, bool inEditor)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QModelIndex current = CfgStrGrid->currentIndex();
    if (!current.isValid())
        return false;
    const int column = current.column();
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter stores the text of an open editor once the cell is valid; it never reaches the
        // dialog's buttons.
        if (ValidateCurrentCell() && inEditor)
            FinishEditing(true);
        return true;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Backtab)
        return false;
    QString text = event->text();
    QChar ch;
    if (key == Qt::Key_Tab)
        ch = QLatin1Char('\t');
    else if (key == Qt::Key_Backspace)
        ch = QLatin1Char('\b');
    else if (text.size() == 1)
        ch = text[0];
    else
        return false;  // arrows, Delete, function keys move or edit without typing
    if (column != LabelColumn)
        ch = ch.toUpper();

    if (column == ScaleColumn) {
        if (ch.isDigit() || ch == QLatin1Char('.') || ch == QLatin1Char('\b') || ch == QLatin1Char('\t'))
            return false;
        CurrentPrompt().Beep();
        return true;
    }
    if (column == UnitColumn) {
        if (ch == QLatin1Char('\t'))
            return false;
        QTableWidgetItem* item = CfgStrGrid->item(current.row(), UnitColumn);
        const UnitKeyOutcome outcome = UutUnitKey(ch, item->text());
        if (!outcome.accepted) {
            CurrentPrompt().Beep();
            return true;
        }
        item->setText(outcome.text);
        return true;
    }
    if (column == LabelColumn && ch == QLatin1Char(',')) {
        CurrentPrompt().Beep();
        return true;
    }
    return false;
}

bool TUutfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && gridEditable_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == CfgStrGrid)
            return GridKey(key, false);
        if (delegate_ && watched == delegate_->OpenEditor())
            return GridKey(key, true);
    }
    return QDialog::eventFilter(watched, event);
}

void TUutfrm::OnFocusChanged(QWidget* old, QWidget* now)
{
    if (!gridEditable_ || reporting_ || closing_ || !old || !now || !isVisible())
        return;
    // Only a move from the grid to another control of this window counts (a message box does not).
    if (now->window() != this)
        return;
    const bool fromGrid = old == CfgStrGrid || CfgStrGrid->isAncestorOf(old);
    const bool toGrid = now == CfgStrGrid || CfgStrGrid->isAncestorOf(now);
    // "&Save" validates the cell itself before it reads the grid; "&Cancel" drops it.
    if (!fromGrid || toGrid || now == btnCancel || now == OKBtn)
        return;
    ValidateCurrentCell();
}

// Reads rows 1 to 12 into channel entries; a labelled row needs a valid scale factor and unit.
bool TUutfrm::ReadGrid(ChannelArray& channels)
{
    for (int row = 0; row < 12; ++row) {
        ChannelConfig& channel = channels[row];
        const QString label = CfgStrGrid->item(row, LabelColumn)->text().trimmed();
        channel.Label = CutTo(S(label), kChannelLabelCapacity);
        if (label.isEmpty()) {
            channel.ScaleFactor = 0.0;
            channel.Unit.assign(1, 'X');
            continue;
        }
        // Two channels of one relay under one label could not be told apart by a test.
        for (int before = 0; before < row; ++before) {
            if (CfgStrGrid->item(before, LabelColumn)->text().trimmed().toUpper() == label.toUpper()) {
                CfgStrGrid->setCurrentCell(row, LabelColumn);
                Refuse(Q(FormatMessage(msg::Err79, {static_cast<long long>(before + 1)})));
                CfgStrGrid->setFocus();
                return false;
            }
        }
        double scale = 0.0;
        if (!ValidScaleFactor(S(CfgStrGrid->item(row, ScaleColumn)->text()), scale)) {
            CfgStrGrid->setCurrentCell(row, ScaleColumn);
            Refuse(Q(LoadMessage(msg::Err57)));
            CfgStrGrid->setFocus();
            return false;
        }
        std::string unit;
        if (!ValidUnitDesignator(S(CfgStrGrid->item(row, UnitColumn)->text()), unit)) {
            CfgStrGrid->setCurrentCell(row, UnitColumn);
            Refuse(Q(LoadMessage(msg::Err58)));
            CfgStrGrid->setFocus();
            return false;
        }
        channel.ScaleFactor = scale;
        channel.Unit = unit;
    }
    return true;
}

void TUutfrm::OKBtnClick()
{
    if (mode_ == Mode::Browse || !CurrentUut)
        return;
    // An open cell editor hands its text to the grid first.
    if (gridEditable_) {
        if (!ValidateCurrentCell())
            return;
        FinishEditing(true);
    }

    if (mode_ == Mode::Update) {
        const QString name = RelayNameEdit->text();
        ChannelArray channels{};
        if (!ReadGrid(channels))
            return;
        if (!CurrentUut->UpdateRelay(S(name), channels)) {
            CurrentPrompt().Message(this, Q(FormatMessage(msg::Err77, {S(name)})));
            return;
        }
        EnterBrowseMode();
        return;
    }

    const QString name = RelayNameEdit->text().trimmed();
    if (name.isEmpty()) {
        CurrentPrompt().Message(this, Q(LoadMessage(msg::Err75)));
        RelayNameEdit->setFocus();
        return;
    }
    if (CurrentUut->HasRelay(S(name))) {
        CurrentPrompt().Message(this, Q(FormatMessage(msg::Err76, {S(name)})));
        RelayNameEdit->setFocus();
        return;
    }
    if (ExistChk->isChecked()) {
        const QString existing = RelayTypeCmb->currentText();
        if (!CurrentUut->AddRelayLike(S(name), S(existing))) {
            CurrentPrompt().Message(this, Q(FormatMessage(msg::Err74, {S(existing)})));
            return;
        }
    } else {
        ChannelArray channels{};
        if (!ReadGrid(channels))
            return;
        CurrentUut->AddRelay(S(name), channels);
    }
    // The name as the database keeps it (cut to its capacity).
    FillRelayNames(Q(CutTo(S(name), kRelayNameCapacity)));
    EnterBrowseMode();
}

// ---- Database file choice ----

QString TUutfrm::StoredFileName() const
{
    return SettingsStore().ReadString(kInfoSection, kFileNameValue, QLatin1String(kUut5AmpFile));
}

QString TUutfrm::MarkedFileName() const
{
    if (rad5amp->isChecked())
        return QLatin1String(kUut5AmpFile);
    if (rad1amp->isChecked())
        return QLatin1String(kUut1AmpFile);
    return QString();
}

void TUutfrm::MarkStoredFile()
{
    const QString stored = StoredFileName();
    // Neither button stays marked for a file name that is neither of the two.
    rad5amp->setAutoExclusive(false);
    rad1amp->setAutoExclusive(false);
    rad5amp->setChecked(stored == QLatin1String(kUut5AmpFile));
    rad1amp->setChecked(stored == QLatin1String(kUut1AmpFile));
    rad5amp->setAutoExclusive(true);
    rad1amp->setAutoExclusive(true);
}

void TUutfrm::RadioClick()
{
    const QString marked = MarkedFileName();
    btnApply->setEnabled(!marked.isEmpty() && marked != StoredFileName());
}

void TUutfrm::btnApplyClick()
{
    SwitchDatabase();
}

void TUutfrm::SwitchDatabase()
{
    const QString marked = MarkedFileName();
    if (!marked.isEmpty() && marked != StoredFileName()) {
        std::unique_ptr<RTA_UUT> replacement;
        try {
            replacement = std::make_unique<RTA_UUT>(S(UutDirectory() + marked));
        } catch (const std::exception&) {
            replacement.reset();
        }
        if (!replacement) {
            CurrentPrompt().Message(this, kSwitchFailed);
            MarkStoredFile();
        } else {
            // The database being left is written now; a failed write leaves its file as it was.
            if (CurrentUut && CurrentUut->Close() != 0)
                CurrentPrompt().Message(this, Q(LoadMessage(msg::Err73)));
            replacement->SetSaveFailureHandler(
                [](Status status) { CurrentPrompt().Message(nullptr, Q(LoadMessage(static_cast<MessageId>(status)))); });
            CurrentUut = std::move(replacement);
            SettingsStore().WriteString(kInfoSection, kFileNameValue, marked);
            // A relay being created or changed belonged to the other database.
            if (mode_ != Mode::Browse && !closing_)
                EnterBrowseMode();
            FillRelayNames(QString());
        }
    }
    btnApply->setEnabled(false);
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
    closing_ = true;
    SaveFormPosition(*this, kSection);
    const QString marked = MarkedFileName();
    if (!marked.isEmpty() && marked != StoredFileName()) {
        if (CurrentPrompt().Ask(this, kApplyQuestion, Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::No)
            SwitchDatabase();
    }
}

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
    TUutfrm form(parent);
    if (EditorRunner())
        EditorRunner()(form);
    else
        form.exec();
}

}  // namespace kov
