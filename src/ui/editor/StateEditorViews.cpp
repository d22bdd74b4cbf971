// Display of the state editor: both views are rewritten from the model after every commit and
// every change of the current state; they hold no data of their own beyond the text being typed.

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "model/RTA_Test.h"
#include "ui/editor/StatePopup.h"
#include "ui/editor/TStateFRM.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = grid->item(row, column)) {
        if (item->text() != text)
            item->setText(text);
    }
}

QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// A COMTRADE record path as the grid shows it: the file name without its folder.
QString WithoutFolder(const std::string& path)
{
    const QString text = ToQt(path);
    const int slash = qMax(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? text : text.mid(slash + 1);
}

// "State No. 12" with the accelerator on the number's last digit.
QString StateCaption(int number)
{
    QString digits = QString::number(number);
    digits.insert(digits.size() - 1, QLatin1Char('&'));
    return QStringLiteral("State No. ") + digits;
}

}  // namespace

QString TStateFRM::MagnitudeCellText(const RTA_State& state, int channel) const
{
    if (document_.Test()->ChannelLabel(channel).empty())
        return {};
    if (const ChannelSetting* setting = state.Channel(channel)) {
        if (setting->Kind == ChannelKind::Comtrade)
            return QStringLiteral("COMTRADE");
        return ToQt(state.MagnitudeText(channel));
    }
    return document_.Test()->HasComtrade() ? QStringLiteral("COMTRADE") : QString();
}

QString TStateFRM::PhaseCellText(const RTA_State& state, int channel) const
{
    if (document_.Test()->ChannelLabel(channel).empty())
        return {};
    if (const ChannelSetting* setting = state.Channel(channel)) {
        if (setting->Kind == ChannelKind::Comtrade)
            return WithoutFolder(setting->FileName);
        return ToQt(state.PhaseText(channel));
    }
    return {};
}

QString TStateFRM::RampCellText(const RTA_State& state, int channel) const
{
    if (document_.Test()->ChannelLabel(channel).empty())
        return {};
    const ChannelSetting* setting = state.Channel(channel);
    if (setting && setting->Kind == ChannelKind::Phasor)
        return ToQt(state.RampText(channel));
    return {};
}

void TStateFRM::ShowAnalogRow(QTableWidget* grid, int row, const RTA_State& state, int channel, bool withRamp)
{
    SetCell(grid, row, 1, MagnitudeCellText(state, channel));
    SetCell(grid, row, 2, PhaseCellText(state, channel));
    if (withRamp)
        SetCell(grid, row, 3, RampCellText(state, channel));
    UpdateRowEditing(grid, row);
}

void TStateFRM::ShowExtendedInputRow(int input, const RTA_State& state)
{
    QTableWidget* grid = ui_.InputStrGrid;
    const int row = input - 1;
    const InputSetting* setting = state.Input(input);
    if (setting && !document_.Test()->InputLabel(input).empty()) {
        SetCell(grid, row, 1, ToQt(state.InputFunctionText(input)));
        SetCell(grid, row, 2, ToQt(state.InputDelayText(input)));
        SetCell(grid, row, 3, ToQt(setting->ResultUnit));
        SetCell(grid, row, 4, ToQt(state.InputTerminateText(input)));
    } else {
        for (int c = 1; c <= 4; ++c)
            SetCell(grid, row, c, QString());
    }
    UpdateRowEditing(grid, row);
}

void TStateFRM::ShowStandardInputRow(QTableWidget* grid, int input, const RTA_State& state)
{
    const int row = input - 1;
    if (state.Input(input) && !document_.Test()->InputLabel(input).empty()) {
        SetCell(grid, row, 1, ToQt(state.InputFunctionText(input)));
        SetCell(grid, row, 2, ToQt(state.InputDelayText(input)));
        SetCell(grid, row, 3, ToQt(state.InputTerminateText(input)));
    } else {
        for (int c = 1; c <= 3; ++c)
            SetCell(grid, row, c, QString());
    }
    UpdateRowEditing(grid, row);
}

void TStateFRM::ShowToggle(QLineEdit* toggle, const QString& text)
{
    toggle->setText(text);
    const bool closed = text == QLatin1String("C");
    toggle->setStyleSheet(closed ? QStringLiteral("QLineEdit { background: #00ff00; color: black; }")
                                 : QStringLiteral("QLineEdit { background: white; color: black; }"));
}

// A row whose label is empty cannot be edited; in an analog row that plays a COMTRADE record only
// the magnitude cell can (typing there turns the channel back into a phasor); an Extended input row
// whose function is NOOP has no result unit to choose.
void TStateFRM::UpdateRowEditing(QTableWidget* grid, int row)
{
    if (row < 0 || row >= grid->rowCount())
        return;
    const ControlInfo* info = InfoOf(grid);
    if (!info)
        return;
    const bool labelled = !CellText(grid, row, 0).isEmpty();
    for (int c = 1; c < grid->columnCount(); ++c) {
        QTableWidgetItem* item = grid->item(row, c);
        if (!item)
            continue;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        bool editable = labelled;
        switch (info->kind) {
        case Kind::AnalogGrid:
            if (c >= 2 && CellText(grid, row, 1) == QLatin1String("COMTRADE"))
                editable = false;
            break;
        case Kind::InputGrid:
            // Function, unit and terminate cells change through their keys only; the delay is typed.
            editable = labelled && c == 2;
            break;
        case Kind::NextStateGrid:
            if (c < 3) {
                item->setFlags(Qt::ItemIsEnabled);
                continue;
            }
            editable = true;
            break;
        default: break;
        }
        if (editable)
            flags |= Qt::ItemIsEditable;
        if (item->flags() != flags)
            item->setFlags(flags);
    }
}

void TStateFRM::ShowHeaders()
{
    ui_.ChValStrGrid->setHorizontalHeaderLabels({QStringLiteral("ANALOG"), QStringLiteral("MAG"),
                                                 QStringLiteral("PHASE"), QStringLiteral("MAG RAMP RATE/SEC")});
    ui_.InputStrGrid->setHorizontalHeaderLabels({QStringLiteral("INPUTS"), QStringLiteral("FUNC"),
                                                 QStringLiteral("DELAY (ms)"), QStringLiteral("RSLT UNITS"),
                                                 QStringLiteral("TOS")});
    for (int k = 1; k <= 8; ++k) {
        const int pattern = k - 1;
        for (int input = 3; input >= 1; --input) {
            const bool closed = (pattern >> (input - 1)) & 1;
            SetCell(ui_.SSelStrGrid, k - 1, 3 - input, closed ? QStringLiteral("C") : QStringLiteral("O"));
        }
    }
    ShowLabels();
}

void TStateFRM::ShowLabels()
{
    if (!document_.Test()) {
        ui_.SSelStrGrid->setHorizontalHeaderLabels({QString(), QString(), QString(), QStringLiteral("NEXT STATE")});
        return;
    }
    for (int i = 1; i <= 12; ++i)
        SetCell(ui_.ChValStrGrid, i - 1, 0, ToQt(document_.Test()->ChannelLabel(i)));
    for (StandardPanel& panel : ui_.Panels) {
        for (int r = 0; r < 7; ++r)
            SetCell(panel.StdAnalogGrid, r, 0, QString());
        int row = 0;
        for (int i = 1; i <= 12 && row < 7; ++i) {
            const QString label = ToQt(document_.Test()->ChannelLabel(i));
            if (!label.isEmpty())
                SetCell(panel.StdAnalogGrid, row++, 0, label);
        }
        for (int i = 1; i <= 4; ++i)
            SetCell(panel.StdInputGrid, i - 1, 0, ToQt(document_.Test()->InputLabel(i)));
    }
    for (int i = 1; i <= 6; ++i)
        SetCell(ui_.InputStrGrid, i - 1, 0, ToQt(document_.Test()->InputLabel(i)));
    ShowOutputLabels();
    ui_.SSelStrGrid->setHorizontalHeaderLabels({ToQt(document_.Test()->InputLabel(3)), ToQt(document_.Test()->InputLabel(2)),
                                                ToQt(document_.Test()->InputLabel(1)), QStringLiteral("NEXT STATE")});
}

void TStateFRM::ShowOutputLabels()
{
    auto show = [this](QLabel* label, QLineEdit* toggle, int output) {
        const QString configured = ToQt(document_.Test()->OutputLabel(output));
        const bool used = !configured.isEmpty();
        label->setText(used ? configured : QStringLiteral("OUT") + QString::number(output));
        label->setEnabled(used);
        toggle->setEnabled(used);
    };
    for (int i = 1; i <= 10; ++i)
        show(ui_.OcsLbl[i - 1], ui_.OcsEdit[i - 1], i);
    for (StandardPanel& panel : ui_.Panels) {
        for (int i = 1; i <= 6; ++i)
            show(panel.OcsLbl[i - 1], panel.OcsEdit[i - 1], i);
    }
}

void TStateFRM::ShowTest()
{
    const bool refill = refillGuard_;
    refillGuard_ = true;
    SelectPanel(1, 1, true);
    ShowHeaders();
    RefreshPanels();
    analogEditPending_ = false;
    inputEditPending_ = false;
    reportingGuard_ = false;
    FillStatePopup(true);
    editValid_ = true;
    refillGuard_ = refill;
}

void TStateFRM::RefreshPanels()
{
    if (!document_.Test())
        return;
    const bool refill = refillGuard_;
    refillGuard_ = true;
    const int count = document_.Test()->StateCount();
    for (int p = 1; p <= 3; ++p) {
        if (p <= count)
            ShowPanel(p);
        else
            ui_.Panels[p - 1].pnlState->setVisible(false);
    }
    HighlightSelectedPanel();
    ShowCurrentState();
    refillGuard_ = refill;
}

void TStateFRM::ShowPanel(int p)
{
    StandardPanel& panel = ui_.Panels[p - 1];
    const int number = firstShownState_ + p - 1;
    const RTA_State* state = document_.Test() ? document_.Test()->State(number) : nullptr;
    if (!state) {
        panel.pnlState->setVisible(false);
        return;
    }
    const bool refill = refillGuard_;
    refillGuard_ = true;
    panel.pnlState->setVisible(true);
    panel.lblState->setText(StateCaption(number));
    if (panel.StdStateDescMemo->toPlainText() != ToQt(state->Name()))
        panel.StdStateDescMemo->setPlainText(ToQt(state->Name()));
    for (int r = 0; r < 7; ++r) {
        const int channel = FindChannelByLabel(CellText(panel.StdAnalogGrid, r, 0));
        if (channel > 0) {
            ShowAnalogRow(panel.StdAnalogGrid, r, *state, channel, false);
        } else {
            SetCell(panel.StdAnalogGrid, r, 1, QString());
            SetCell(panel.StdAnalogGrid, r, 2, QString());
            UpdateRowEditing(panel.StdAnalogGrid, r);
        }
    }
    for (int i = 1; i <= 6; ++i)
        ShowToggle(panel.OcsEdit[i - 1], document_.Test()->OutputLabel(i).empty() ? QStringLiteral("O")
                                                                        : ToQt(state->OutputText(i)).trimmed().toUpper());
    for (int i = 1; i <= 4; ++i)
        ShowStandardInputRow(panel.StdInputGrid, i, *state);
    panel.StdTimeEdit->setText(ToQt(state->MaxTimeText()));
    panel.StdMTUnitEdit->setText(ToQt(state->MaxTime().Unit));
    panel.StdFreqEdit->setText(ToQt(state->InitialFrequencyText()));
    refillGuard_ = refill;
}

void TStateFRM::ShowCurrentState()
{
    const RTA_State* state = CurrentState();
    if (!state)
        return;
    const bool refill = refillGuard_;
    refillGuard_ = true;
    ui_.stateNolbl->setText(QString::number(CurrentStateNumber()));
    if (ui_.StateDescMemo->toPlainText() != ToQt(state->Name()))
        ui_.StateDescMemo->setPlainText(ToQt(state->Name()));
    ui_.MTTimeEdit->setText(ToQt(state->MaxTimeText()));
    ui_.MTUnitEdit->setText(ToQt(state->MaxTime().Unit));
    ui_.IFreqEdit->setText(ToQt(state->InitialFrequencyText()));
    ui_.FFreqEdit->setText(ToQt(state->FinalFrequencyText()));
    for (int i = 1; i <= 12; ++i)
        ShowAnalogRow(ui_.ChValStrGrid, i - 1, *state, i, true);
    for (int i = 1; i <= 6; ++i)
        ShowExtendedInputRow(i, *state);
    for (int i = 1; i <= 10; ++i)
        ShowToggle(ui_.OcsEdit[i - 1], document_.Test()->OutputLabel(i).empty() ? QStringLiteral("O")
                                                                     : ToQt(state->OutputText(i)).trimmed().toUpper());
    for (int k = 1; k <= 8; ++k)
        SetCell(ui_.SSelStrGrid, k - 1, 3, ToQt(state->NextStateText(k)));
    refillGuard_ = refill;
    ShowPlots();
}

void TStateFRM::ShowTotalStates()
{
    ui_.lblTotalStates->setText(QStringLiteral("Total Test States: ") +
                                QString::number(document_.Test() ? document_.Test()->StateCount() : 0));
}

void TStateFRM::HighlightSelectedPanel()
{
    for (int p = 1; p <= 3; ++p) {
        QLabel* caption = ui_.Panels[p - 1].lblState;
        QPalette palette = caption->palette();
        const QPalette base = palette;
        if (p == selectedPanel_) {
            palette.setColor(QPalette::Window, base.color(QPalette::Active, QPalette::Highlight));
            palette.setColor(QPalette::WindowText, base.color(QPalette::Active, QPalette::HighlightedText));
        } else {
            palette.setColor(QPalette::Window, QColor(0xbf, 0xcd, 0xdb));
            palette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
        }
        caption->setPalette(palette);
        ui_.Panels[p - 1].pnlState->setFrameStyle(QFrame::Panel | (p == selectedPanel_ ? QFrame::Sunken : QFrame::Raised));
        ui_.Panels[p - 1].pnlState->setLineWidth(p == selectedPanel_ ? 2 : 1);
    }
    UpdateNavigation();
}

void TStateFRM::SetPanelAccelerators(int p, bool on)
{
    StandardPanel& panel = ui_.Panels[p - 1];
    panel.lblAnalog->setText(on ? QStringLiteral("&Analog") : QStringLiteral("Analog"));
    panel.lblTime->setText(on ? QStringLiteral("&Time") : QStringLiteral("Time"));
    panel.lblFreq->setText(on ? QStringLiteral("Fre&q") : QStringLiteral("Freq"));
    panel.lblOutputs->setText(on ? QStringLiteral("&Contact Outputs:") : QStringLiteral("Contact Outputs:"));
    panel.lblInputs->setText(on ? QStringLiteral("Sense &Inputs:") : QStringLiteral("Sense Inputs:"));
}

void TStateFRM::SelectPanel(int first, int panel, bool moveFocus)
{
    const int oldPanel = selectedPanel_;
    SetPanelAccelerators(oldPanel, false);
    SetPanelAccelerators(panel, true);

    QWidget* target = nullptr;
    int row = -1, column = -1;
    if (moveFocus && !ExtendedPageShowing()) {
        const StandardPanel& from = ui_.Panels[oldPanel - 1];
        const StandardPanel& to = ui_.Panels[panel - 1];
        QWidget* focus = QApplication::focusWidget();
        QWidget* control = nullptr;
        const ControlInfo* info = focus ? InfoOf(focus, &control) : nullptr;
        if (info && info->panel == oldPanel) {
            if (control == from.StdStateDescMemo) target = to.StdStateDescMemo;
            else if (control == from.StdTimeEdit) target = to.StdTimeEdit;
            else if (control == from.StdMTUnitEdit) target = to.StdMTUnitEdit;
            else if (control == from.StdFreqEdit) target = to.StdFreqEdit;
            else if (control == from.StdAnalogGrid || control == from.StdInputGrid) {
                auto* grid = static_cast<QTableWidget*>(control);
                row = grid->currentRow();
                column = grid->currentColumn();
                target = control == from.StdAnalogGrid ? to.StdAnalogGrid : to.StdInputGrid;
            } else if (info->kind == Kind::Toggle) {
                target = to.OcsEdit[info->output - 1];
            }
        } else {
            target = to.StdStateDescMemo;
        }
    }

    firstShownState_ = first;
    selectedPanel_ = panel;
    document_.SetCurrentStateNumber(first + panel - 1);
    if (target && target->isVisible() && target->isEnabled() && target != QApplication::focusWidget()) {
        // The control was committed by the command that moves; the move itself commits nothing.
        const bool moving = movingFocus_;
        movingFocus_ = true;
        if (auto* grid = qobject_cast<QTableWidget*>(target); grid && row >= 0) {
            const bool refill = refillGuard_;
            refillGuard_ = true;
            grid->setCurrentCell(row, column);
            refillGuard_ = refill;
        }
        target->setFocus(Qt::OtherFocusReason);
        ResetGridCursors(target);
        movingFocus_ = moving;
    }
    HighlightSelectedPanel();
}

void TStateFRM::ResetGridCursors(QWidget* except)
{
    const bool refill = refillGuard_;
    refillGuard_ = true;
    QList<QTableWidget*> grids;
    if (ExtendedPageShowing()) {
        grids = {ui_.ChValStrGrid, ui_.InputStrGrid, ui_.SSelStrGrid};
    } else {
        for (StandardPanel& panel : ui_.Panels)
            grids << panel.StdAnalogGrid << panel.StdInputGrid;
    }
    for (QTableWidget* grid : grids) {
        if (grid == except)
            continue;
        FlushGridEditor(grid);
        // A parked grid shows no selected cell.
        grid->setCurrentIndex(QModelIndex());
        grid->clearSelection();
    }
    refillGuard_ = refill;
}

void TStateFRM::UpdateNavigation()
{
    const int count = document_.Test() ? document_.Test()->StateCount() : 0;
    act_.NextState->setEnabled(CurrentStateNumber() < count);
    act_.PrevState->setEnabled(CurrentStateNumber() > 1);
    act_.MoveState->setEnabled(count > 1);
    act_.DeleteState->setEnabled(count > 1);
}

int TStateFRM::FindChannelByLabel(const QString& text) const
{
    if (!document_.Test())
        return -1;
    for (int i = 1; i <= 12; ++i) {
        if (ToQt(document_.Test()->ChannelLabel(i)) == text && !text.isEmpty())
            return i;
    }
    return -1;
}

int TStateFRM::StandardRowOfChannel(int channel) const
{
    if (!document_.Test())
        return -1;
    const QString label = ToQt(document_.Test()->ChannelLabel(channel));
    if (label.isEmpty())
        return -1;
    const QTableWidget* grid = ui_.Panels[0].StdAnalogGrid;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (CellText(grid, r, 0) == label)
            return r;
    }
    return -1;
}

void TStateFRM::SetChannelCells(int channel, const QString& magnitudeText, const QString& rampText,
                                const QString& phaseText)
{
    if (channel < 1 || channel > 12)
        return;
    const bool refill = refillGuard_;
    refillGuard_ = true;
    SetCell(ui_.ChValStrGrid, channel - 1, 1, magnitudeText);
    SetCell(ui_.ChValStrGrid, channel - 1, 2, phaseText);
    SetCell(ui_.ChValStrGrid, channel - 1, 3, rampText);
    UpdateRowEditing(ui_.ChValStrGrid, channel - 1);
    const int row = StandardRowOfChannel(channel);
    if (row >= 0) {
        QTableWidget* grid = SelectedAnalogGrid();
        SetCell(grid, row, 1, magnitudeText);
        SetCell(grid, row, 2, phaseText);
        UpdateRowEditing(grid, row);
    }
    refillGuard_ = refill;
}

QTableWidget* TStateFRM::SelectedAnalogGrid() const
{
    return ui_.Panels[selectedPanel_ - 1].StdAnalogGrid;
}

QTableWidget* TStateFRM::SelectedInputGrid() const
{
    return ui_.Panels[selectedPanel_ - 1].StdInputGrid;
}

}  // namespace kov
