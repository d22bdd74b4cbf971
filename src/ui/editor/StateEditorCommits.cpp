// Commit handlers: every value the user leaves goes into the model at once through its validating
// setter; a refused value beeps, shows the catalogue text, and keeps the focus (and the text) where
// it was, with EditValid false so that no command or page change runs until it is corrected. A
// value taken is announced through the test document, and both views show it from there.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <filesystem>
#include <functional>

#include "model/RTA_Test.h"
#include "model/ValueRules.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/Prompt.h"
#include "ui/editor/StateCells.h"
#include "ui/editor/TStateFRM.h"
#include "ui/common/QtText.h"

namespace kov {


void TStateFRM::CommitPendingEdit()
{
    if (!pendingEdit_) {
        editValid_ = true;
        return;
    }
    Commit(pendingEdit_);
}

int TStateFRM::StateShownBy(QWidget* control) const
{
    const ControlInfo* info = control ? InfoOf(control) : nullptr;
    if (!info)
        return 0;
    return info->panel > 0 ? FirstShownState() + info->panel - 1 : CurrentStateNumber();
}

void TStateFRM::BeginEdit(QWidget* control)
{
    if (!control || control == editControl_ || !document_.Test())
        return;
    editControl_ = control;
    editStateId_ = document_.StateId(StateShownBy(control));
}

int TStateFRM::EditedState(QWidget* control) const
{
    return control && control == editControl_ ? document_.NumberOfState(editStateId_) : 0;
}

void TStateFRM::EndEdit()
{
    editControl_ = nullptr;
    editStateId_ = 0;
}

Status TStateFRM::EditState(int number, StatePart part, int index, const QString& what,
                            const std::function<Status(RTA_State&)>& change)
{
    return document_.EditState(number, part, index, what, change);
}

void TStateFRM::Commit(QWidget* control)
{
    const ControlInfo* info = InfoOf(control);
    if (!info || !document_.Test()) {
        editValid_ = true;
        return;
    }
    const bool wasCommitting = committing_;
    committing_ = true;
    editValid_ = true;
    const bool editOpen = control == editControl_;
    // The state the edit began in; 0 when nothing was changed in the control since it was drawn
    // or committed, or when that state has been deleted since: then there is nothing to store.
    const int number = EditedState(control);
    if (editOpen && number == 0) {
        // The state of the edit is gone: what was typed for it goes with it.
        if (auto* grid = qobject_cast<QTableWidget*>(control))
            DelegateOf(grid)->CloseOpenEditor(false);
        analogEditPending_ = false;
        inputEditPending_ = false;
        EndEdit();
    } else if (!editOpen) {
        if (auto* grid = qobject_cast<QTableWidget*>(control))
            FlushGridEditor(grid);
    } else {
        switch (info->kind) {
        case Kind::Memo: CommitMemo(static_cast<QPlainTextEdit*>(control), number); break;
        case Kind::Time: CommitTime(static_cast<QLineEdit*>(control), number); break;
        case Kind::Unit: CommitUnit(static_cast<QLineEdit*>(control), number); break;
        case Kind::Frequency: CommitStandardFrequency(static_cast<QLineEdit*>(control), number); break;
        case Kind::InitialFrequency:
        case Kind::FinalFrequency: CommitExtendedFrequency(static_cast<QLineEdit*>(control), number); break;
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
        case Kind::Toggle: break;  // toggles are commands as they change
        }
        if (editValid_)
            EndEdit();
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

void TStateFRM::CommitMemo(QPlainTextEdit* memo, int number)
{
    const std::string text = FromQt(memo->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char(' ')));
    EditState(number, StatePart::Name, 0, tr("Name of State %1").arg(number), [&](RTA_State& state) {
        state.SetName(text);
        return Status{0};
    });
    editValid_ = true;
}

void TStateFRM::CommitTime(QLineEdit* edit, int number)
{
    const std::string text = FromQt(edit->text());
    const Status status = EditState(number, StatePart::Time, 0, tr("Time of State %1").arg(number), [&](RTA_State& state) {
        RunTime runTime;
        const Status parsed = ParseRunTime(text, state.MaxTime().Unit, runTime);
        if (parsed == 0)
            state.SetMaxTime(runTime);
        return parsed;
    });
    if (status != 0)
        Refuse(status, edit);
}

void TStateFRM::CommitUnit(QLineEdit* edit, int number)
{
    // The time is the one beside the unit, in the same panel or on the Extended page.
    const ControlInfo* info = InfoOf(edit);
    const QLineEdit* time = info && info->panel > 0 ? ui_.Panels[info->panel - 1].StdTimeEdit : ui_.MTTimeEdit;
    const std::string timeText = FromQt(time->text());
    const std::string unit = FromQt(edit->text());
    const Status status = EditState(number, StatePart::TimeUnit, 0, tr("Time Unit of State %1").arg(number),
                                    [&](RTA_State& state) {
                                        RunTime runTime;
                                        const Status parsed = ParseRunTime(timeText, unit, runTime);
                                        if (parsed == 0)
                                            state.SetMaxTime(runTime);
                                        return parsed;
                                    });
    if (status != 0)
        Refuse(status, edit);
}

void TStateFRM::CommitExtendedFrequency(QLineEdit* edit, int number)
{
    const std::string initial = FromQt(ui_.IFreqEdit->text());
    const std::string final = FromQt(ui_.FFreqEdit->text());
    const bool fromInitial = edit == ui_.IFreqEdit;
    bool finalFollowed = false;
    const Status status = EditState(number, StatePart::Frequencies, 0, tr("Frequencies of State %1").arg(number),
                                    [&](RTA_State& state) {
                                        Status result = state.SetFrequencies(initial, final);
                                        if (fromInitial && result == msg::Err13) {
                                            // A new initial frequency too far from the final one
                                            // takes the final one with it.
                                            finalFollowed = true;
                                            result = state.SetFrequencies(initial, initial);
                                        }
                                        return result;
                                    });
    if (finalFollowed)
        ui_.FFreqEdit->setText(ui_.IFreqEdit->text());
    if (status != 0)
        Refuse(status, edit);
}

void TStateFRM::CommitStandardFrequency(QLineEdit* edit, int number)
{
    const std::string text = FromQt(edit->text());
    const Status status = EditState(number, StatePart::Frequencies, 0, tr("Frequencies of State %1").arg(number),
                                    [&](RTA_State& state) {
                                        Status result = state.SetFrequencies(text, state.FinalFrequencyText());
                                        if (result == msg::Err13)
                                            result = state.SetFrequencies(text, text);
                                        return result;
                                    });
    if (status != 0)
        Refuse(status, edit);
}

bool TStateFRM::CommitAnalogRow(QTableWidget* grid, int panel, int row)
{
    FlushGridEditor(grid);
    const int number = EditedState(grid);
    const RTA_State* state = document_.Test() ? document_.Test()->State(number) : nullptr;
    const QString label = CellText(grid, row, 0);
    const QString magnitude = CellText(grid, row, 1);
    const int channel = panel == 0 ? row + 1 : FindChannelByLabel(label);
    if (!state || label.isEmpty() || magnitude == QLatin1String("COMTRADE") || channel < 1) {
        analogEditPending_ = false;
        editValid_ = true;
        return true;
    }
    const std::string phase = FromQt(CellText(grid, row, 2));
    const std::string ramp = panel == 0 ? FromQt(CellText(grid, row, 3)) : state->RampText(channel);
    // A COMTRADE record named relative to the test is looked for beside the test file as well.
    const std::string recordFolder = std::filesystem::path(document_.Test()->FileName()).parent_path().string();
    const RelayConfiguration& configuration = document_.Test()->Configuration();
    // The change is made on a copy of the state: a refused row leaves the state as it was.
    const Status status = EditState(number, StatePart::Channel, channel,
                                    tr("Channel %1 of State %2").arg(label).arg(number), [&](RTA_State& edited) {
                                        return edited.ParseChannel(std::to_string(channel), FromQt(magnitude), ramp,
                                                                   phase, configuration, recordFolder);
                                    });
    if (status != 0)
        return Refuse(status, grid, row, grid->currentRow() == row ? grid->currentColumn() : 1);
    analogEditPending_ = false;
    editValid_ = true;
    return true;
}

bool TStateFRM::CommitInputRow(QTableWidget* grid, int panel, int row)
{
    FlushGridEditor(grid);
    const int number = EditedState(grid);
    const RTA_State* state = document_.Test() ? document_.Test()->State(number) : nullptr;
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
    const std::string delay = FromQt(CellText(grid, row, 2));
    const Status status = EditState(number, StatePart::Input, input,
                                    tr("Input %1 of State %2").arg(CellText(grid, row, 0)).arg(number),
                                    [&](RTA_State& edited) {
                                        return edited.ParseInput(std::to_string(input), code, delay, unit,
                                                                 FromQt(terminate));
                                    });
    if (status != 0)
        return Refuse(status, grid, row, grid->currentRow() == row ? grid->currentColumn() : 1);
    inputEditPending_ = false;
    editValid_ = true;
    return true;
}

void TStateFRM::CommitNextStateRow(int row)
{
    const int number = EditedState(ui_.SSelStrGrid);
    const RTA_State* state = document_.Test() ? document_.Test()->State(number) : nullptr;
    if (!state)
        return;
    std::int32_t value = 0;
    // Text that is not a state number is dropped without a message, and the cell shows again the
    // entry the state holds (never a value that was not taken).
    if (ValidStateNumber(FromQt(CellText(ui_.SSelStrGrid, row, 3).trimmed()), value))
        EditState(number, StatePart::NextState, row + 1, tr("Next State %1 of State %2").arg(row + 1).arg(number),
                  [&](RTA_State& edited) {
                      edited.SetNextState(row + 1, value);
                      return Status{0};
                  });
    // The grid shows the state it was edited in only while that state is current.
    if (number != CurrentStateNumber())
        return;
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
    if (!info || !toggle->isEnabled() || !document_.Test())
        return;
    // A toggle is an edit begun and ended at once, in the state its view shows.
    const int number = StateShownBy(toggle);
    const bool open = toggle->text() != QLatin1String("O");
    EditState(number, StatePart::Output, info->output,
              tr("Output %1 of State %2").arg(info->output).arg(number), [&](RTA_State& state) {
                  state.SetOutput(info->output, open ? 1 : 0);
                  return Status{0};
              });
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
