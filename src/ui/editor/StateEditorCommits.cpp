// Commit handlers: every value the user leaves goes into the model at once through its validating
// setter; a refused value beeps, shows the catalogue text, and keeps the focus (and the text) where
// it was, with EditValid false so that no command or page change runs until it is corrected. A
// value taken is announced through the test document, and both views show it from there.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <filesystem>
#include <optional>

#include "model/RTA_Test.h"
#include "model/ValueRules.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/Prompt.h"
#include "ui/editor/StateCells.h"
#include "ui/editor/TStateFRM.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

std::string Number(double value)
{
    return FromQt(QString::number(value, 'g', 17));
}

}  // namespace

void TStateFRM::CommitPendingEdit()
{
    if (!pendingEdit_) {
        editValid_ = true;
        return;
    }
    Commit(pendingEdit_);
}

void TStateFRM::Commit(QWidget* control)
{
    const ControlInfo* info = InfoOf(control);
    if (!info || !document_.Test() || !CurrentState()) {
        editValid_ = true;
        return;
    }
    const bool wasCommitting = committing_;
    committing_ = true;
    editValid_ = true;
    switch (info->kind) {
    case Kind::Memo: CommitMemo(static_cast<QPlainTextEdit*>(control)); break;
    case Kind::Time: CommitTime(static_cast<QLineEdit*>(control)); break;
    case Kind::Unit: CommitUnit(static_cast<QLineEdit*>(control)); break;
    case Kind::Frequency: CommitStandardFrequency(static_cast<QLineEdit*>(control)); break;
    case Kind::InitialFrequency:
    case Kind::FinalFrequency: CommitExtendedFrequency(static_cast<QLineEdit*>(control)); break;
    case Kind::AnalogGrid: {
        auto* grid = static_cast<QTableWidget*>(control);
        FlushGridEditor(grid);
        if (analogEditPending_ && grid->currentRow() >= 0)
            CommitAnalogRow(grid, info->panel, grid->currentRow());
        break;
    }
    case Kind::InputGrid: {
        auto* grid = static_cast<QTableWidget*>(control);
        FlushGridEditor(grid);
        if (inputEditPending_ && grid->currentRow() >= 0)
            CommitInputRow(grid, info->panel, grid->currentRow());
        break;
    }
    case Kind::NextStateGrid: {
        FlushGridEditor(ui_.SSelStrGrid);
        if (ui_.SSelStrGrid->currentRow() >= 0)
            CommitNextStateRow(ui_.SSelStrGrid->currentRow());
        editValid_ = true;
        break;
    }
    case Kind::Toggle: break;  // toggles write the model as they change
    }
    committing_ = wasCommitting;
    ShowPlots();
}

bool TStateFRM::Refuse(int status, QWidget* control, int row, int column)
{
    editValid_ = false;
    if (!reportingGuard_) {
        reportingGuard_ = true;
        CurrentPrompt().Refuse(this, ToQt(LoadMessage(static_cast<MessageId>(status))));
        reportingGuard_ = false;
    }
    if (auto* grid = qobject_cast<QTableWidget*>(control); grid && row >= 0) {
        RedrawGuard::Scope cursor(redraw_);
        grid->setCurrentCell(row, column >= 0 ? column : 1);
    }
    if (control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
    activeControl_ = control;
    pendingEdit_ = control;
    return false;
}

void TStateFRM::CommitMemo(QPlainTextEdit* memo)
{
    RTA_State* state = CurrentState();
    const QString text = memo->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char(' '));
    state->SetName(FromQt(text));
    editValid_ = true;
    document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::Name);
}

void TStateFRM::CommitTime(QLineEdit* edit)
{
    RTA_State* state = CurrentState();
    RunTime runTime;
    const Status status = ParseRunTime(FromQt(edit->text()), state->MaxTime().Unit, runTime);
    if (status != 0) {
        Refuse(status, edit);
        return;
    }
    state->SetMaxTime(runTime);
    document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::Time);
}

void TStateFRM::CommitUnit(QLineEdit* edit)
{
    RTA_State* state = CurrentState();
    RunTime runTime;
    const Status status = ParseRunTime(FromQt(ui_.MTTimeEdit->text()), FromQt(edit->text()), runTime);
    if (status != 0) {
        Refuse(status, edit);
        return;
    }
    state->SetMaxTime(runTime);
    document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::TimeUnit);
}

void TStateFRM::CommitExtendedFrequency(QLineEdit* edit)
{
    RTA_State* state = CurrentState();
    Status status = state->SetFrequencies(FromQt(ui_.IFreqEdit->text()), FromQt(ui_.FFreqEdit->text()));
    if (edit == ui_.IFreqEdit && status == msg::Err13) {
        // A new initial frequency that is too far from the final one takes the final one with it.
        ui_.FFreqEdit->setText(ui_.IFreqEdit->text());
        status = state->SetFrequencies(FromQt(ui_.IFreqEdit->text()), FromQt(ui_.IFreqEdit->text()));
    }
    if (status != 0) {
        Refuse(status, edit);
        return;
    }
    document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::Frequencies);
}

void TStateFRM::CommitStandardFrequency(QLineEdit* edit)
{
    RTA_State* state = CurrentState();
    const std::string text = FromQt(edit->text());
    Status status = state->SetFrequencies(text, state->FinalFrequencyText());
    if (status == msg::Err13)
        status = state->SetFrequencies(text, text);
    if (status != 0) {
        Refuse(status, edit);
        return;
    }
    document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::Frequencies);
}

bool TStateFRM::CommitAnalogRow(QTableWidget* grid, int panel, int row)
{
    FlushGridEditor(grid);
    RTA_State* state = CurrentState();
    const QString label = CellText(grid, row, 0);
    const QString magnitude = CellText(grid, row, 1);
    if (!state || label.isEmpty() || magnitude == QLatin1String("COMTRADE")) {
        analogEditPending_ = false;
        editValid_ = true;
        return true;
    }
    const int channel = panel == 0 ? row + 1 : FindChannelByLabel(label);
    if (channel < 1) {
        analogEditPending_ = false;
        editValid_ = true;
        return true;
    }
    const QString phase = CellText(grid, row, 2);
    const std::string ramp = panel == 0 ? FromQt(CellText(grid, row, 3)) : state->RampText(channel);

    // The model zeroes a channel before it checks the new values; a refused row must leave the
    // values the user had, so they are put back.
    std::optional<ChannelSetting> before;
    if (const ChannelSetting* setting = state->Channel(channel))
        before = *setting;
    // A COMTRADE record named relative to the test is looked for beside the test file as well.
    const std::string recordFolder = std::filesystem::path(document_.Test()->FileName()).parent_path().string();
    const Status status = state->ParseChannel(std::to_string(channel), FromQt(magnitude), ramp, FromQt(phase),
                                              document_.Test()->Configuration(), recordFolder);
    if (status != 0) {
        if (before && before->Kind == ChannelKind::Phasor)
            state->ParseChannel(std::to_string(channel), Number(before->Magnitude), Number(before->Ramp),
                                Number(before->Phase), document_.Test()->Configuration(), recordFolder);
        return Refuse(status, grid, row, grid->currentRow() == row ? grid->currentColumn() : 1);
    }
    analogEditPending_ = false;
    editValid_ = true;
    document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::Channel, channel);
    return true;
}

bool TStateFRM::CommitInputRow(QTableWidget* grid, int panel, int row)
{
    FlushGridEditor(grid);
    RTA_State* state = CurrentState();
    if (!state || CellText(grid, row, 0).isEmpty()) {
        inputEditPending_ = false;
        editValid_ = true;
        return true;
    }
    const int input = row + 1;
    const QString function = CellText(grid, row, 1);
    const char* code = function == QLatin1String("NOOP") ? "0" : function == QLatin1String("O -> C") ? "1" : "2";
    std::string unit;
    QString terminate;
    if (panel == 0) {
        unit = FromQt(CellText(grid, row, 3));
        terminate = CellText(grid, row, 4);
    } else {
        const InputSetting* setting = state->Input(input);
        unit = setting ? setting->ResultUnit : std::string("CYC");
        terminate = CellText(grid, row, 3);
    }
    const Status status = state->ParseInput(std::to_string(input), code, FromQt(CellText(grid, row, 2)), unit, FromQt(terminate));
    if (status != 0)
        return Refuse(status, grid, row, grid->currentRow() == row ? grid->currentColumn() : 1);
    inputEditPending_ = false;
    editValid_ = true;
    document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::Input, input);
    return true;
}

void TStateFRM::CommitNextStateRow(int row)
{
    RTA_State* state = CurrentState();
    if (!state)
        return;
    std::int32_t value = 0;
    // Text that is not a state number is dropped without a message, and the cell shows again the
    // entry the state holds (never a value that was not taken).
    if (ValidStateNumber(FromQt(CellText(ui_.SSelStrGrid, row, 3).trimmed()), value)) {
        state->SetNextState(row + 1, value);
        document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::NextState, row + 1);
    }
    if (QTableWidgetItem* cell = ui_.SSelStrGrid->item(row, 3); cell && cell->text() != ToQt(state->NextStateText(row + 1))) {
        RedrawGuard::Scope redrawing(redraw_);
        cell->setText(ToQt(state->NextStateText(row + 1)));
    }
}

void TStateFRM::FlushGridEditor(QTableWidget* grid)
{
    QLineEdit* editor = DelegateOf(grid)->OpenEditor(grid);
    if (!editor)
        return;
    const QModelIndex index = DelegateOf(grid)->EditedIndex();
    if (index.isValid())
        grid->model()->setData(index, editor->text());
    emit DelegateOf(grid)->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TStateFRM::ToggleOutput(QLineEdit* toggle)
{
    const ControlInfo* info = InfoOf(toggle);
    RTA_State* state = CurrentState();
    if (!info || !state || !toggle->isEnabled())
        return;
    const bool open = toggle->text() != QLatin1String("O");
    state->SetOutput(info->output, open ? 1 : 0);
    document_.AnnounceStateEdited(CurrentStateNumber(), StatePart::Output, info->output);
}

int TStateFRM::PanelOf(QTableWidget* grid) const
{
    const ControlInfo* info = InfoOf(grid);
    return info ? info->panel : 0;
}

void TStateFRM::OnCurrentCellChanged(QTableWidget* grid, int row, int column, int previousRow, int previousColumn)
{
    if (redraw_.Active() || !document_.Test())
        return;
    const ControlInfo* info = InfoOf(grid);
    if (!info)
        return;
    // Moving to another cell first commits the row that was being edited; a refusal keeps the cursor.
    if (previousRow >= 0 && previousColumn >= 0 && (previousRow != row || previousColumn != column)) {
        bool accepted = true;
        if (info->kind == Kind::AnalogGrid && analogEditPending_)
            accepted = CommitAnalogRow(grid, info->panel, previousRow);
        else if (info->kind == Kind::InputGrid && inputEditPending_)
            accepted = CommitInputRow(grid, info->panel, previousRow);
        else if (info->kind == Kind::NextStateGrid)
            CommitNextStateRow(previousRow);
        if (!accepted) {
            RedrawGuard::Scope cursor(redraw_);
            grid->setCurrentCell(previousRow, previousColumn);
            return;
        }
        ShowPlots();
    }
    if (row < 0)
        return;
    // The label columns are never edited: the cursor goes to the row's first value cell.
    const int firstValue = info->kind == Kind::NextStateGrid ? 3 : 1;
    if (column < firstValue) {
        RedrawGuard::Scope cursor(redraw_);
        grid->setCurrentCell(row, firstValue);
    }
    UpdateRowEditing(grid, row);
}

}  // namespace kov
