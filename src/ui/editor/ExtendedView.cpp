/*
 * Builds the Extended page. The left column holds the state number, description, time and
 * frequency edits, ten output toggles and a twelve-row analog grid; the right column holds a
 * six-row input grid, an eight-row next-state grid and a phasor widget. After the layout it fills
 * headers and labels, then follows the document. Test changes redraw the labels and the whole
 * state, current-state and list changes redraw the whole state, and single-state edits redraw only
 * the changed part, and only for the current state. The methods that write the test's or state's
 * values do so inside a RedrawGuard::Scope on the guard shared with the owner.
 */
#include "ui/editor/ExtendedView.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/RTA_Test.h"
#include "ui/common/QtText.h"
#include "ui/editor/StateCells.h"
#include "ui/editor/TestDocument.h"
#include "ui/plot/PhasorWidget.h"

namespace kov {

ExtendedView::ExtendedView(TestDocument& document, RedrawGuard& redraw, QWidget* parent)
    : QWidget(parent), document_(document), redraw_(redraw)
{
    setObjectName(QStringLiteral("ExtendedPage"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(12);

    // Left column: the state, its description, time, frequencies, outputs, analog channels.
    auto* left = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    stateNolbl = new QLabel;
    stateNolbl->setObjectName(QStringLiteral("stateNolbl"));
    QFont big = stateNolbl->font();
    big.setBold(true);
    // The state number is drawn bold, at 1.3 times the label's own point size.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    stateNolbl->setFont(big);
    stateNolbl->setMinimumWidth(40);
    StateDescMemo = new QPlainTextEdit;
    StateDescMemo->setObjectName(QStringLiteral("StateDescMemo"));
    StateDescMemo->setTabChangesFocus(true);
    StateDescMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The description is three text lines high plus 12 pixels, and its vertical scroll bar is
    // always shown.
    StateDescMemo->setFixedHeight(StateDescMemo->fontMetrics().height() * 3 + 12);
    top->addWidget(MakeCaption(tr("&State No."), StateDescMemo), 0, Qt::AlignTop);
    top->addWidget(stateNolbl, 0, Qt::AlignTop);
    top->addWidget(StateDescMemo, 1);
    left->addLayout(top);

    auto* times = new QGridLayout;
    MTTimeEdit = MakeSmallEdit(QStringLiteral("MTTimeEdit"), 110);
    MTUnitEdit = MakeSmallEdit(QStringLiteral("MTUnitEdit"), 60, true);
    IFreqEdit = MakeSmallEdit(QStringLiteral("IFreqEdit"), 90);
    FFreqEdit = MakeSmallEdit(QStringLiteral("FFreqEdit"), 90);
    times->addWidget(MakeCaption(tr("&Max State Time:"), MTTimeEdit), 0, 0);
    times->addWidget(MTTimeEdit, 0, 1);
    times->addWidget(MTUnitEdit, 0, 2);
    times->addWidget(MakeCaption(tr("Initial Frequen&cy:"), IFreqEdit), 0, 4);
    times->addWidget(IFreqEdit, 0, 5);
    times->addWidget(new QLabel(tr("HZ")), 0, 6);
    times->addWidget(MakeCaption(tr("Final Fre&quency:"), FFreqEdit), 1, 4);
    times->addWidget(FFreqEdit, 1, 5);
    times->addWidget(new QLabel(tr("HZ")), 1, 6);
    // Empty column 3 takes the spare width, pushing the frequency captions and edits to the right
    // of the time edits.
    times->setColumnStretch(3, 1);
    left->addLayout(times);

    auto* outputsBox = new QFrame;
    outputsBox->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* outputs = new QGridLayout(outputsBox);
    outputs->setContentsMargins(6, 4, 6, 4);
    outputs->setVerticalSpacing(1);
    outputs->addWidget(new QLabel(tr("Contact Outputs")), 0, 0, 1, 10);
    // i is the 1-based output number; the control arrays are indexed from 0.
    for (int i = 1; i <= 10; ++i) {
        QLineEdit* toggle = MakeToggle(QStringLiteral("OcsEdit") + QString::number(i), i);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("OcsLbl") + QString::number(i));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(44);
        // The fixed arrays hold exactly 10 pairs, one per output; ShowLabels and ShowStatePart
        // index them with the output number minus 1.
        OcsEdit[i - 1] = toggle;
        OcsLbl[i - 1] = label;
        outputs->addWidget(label, 1, i - 1, Qt::AlignHCenter);
        outputs->addWidget(toggle, 2, i - 1, Qt::AlignHCenter);
    }
    left->addWidget(outputsBox);

    // Twelve rows and four columns, one row per analog channel; the header texts start empty and
    // are set by ShowHeaders.
    ChValStrGrid = MakeStateGrid(QStringLiteral("ChValStrGrid"), 12, {QString(), QString(), QString(), QString()});
    ChValStrGrid->setColumnWidth(0, 150);
    left->addWidget(MakeCaption(tr("&Analog:"), ChValStrGrid));
    left->addWidget(ChValStrGrid);
    left->addStretch(1);
    outer->addLayout(left, 3);

    // Right column: sense inputs and the next-state selection.
    auto* right = new QVBoxLayout;
    InputStrGrid = MakeStateGrid(QStringLiteral("InputStrGrid"), 6, {QString(), QString(), QString(), QString(), QString()});
    InputStrGrid->setColumnWidth(0, 110);
    right->addWidget(MakeCaption(tr("&Inputs:"), InputStrGrid));
    right->addWidget(InputStrGrid);
    right->addSpacing(8);
    SSelStrGrid = MakeStateGrid(QStringLiteral("SSelStrGrid"), 8, {QString(), QString(), QString(), QString()});
    // Pattern columns 1 and 2 become enabled only, neither selectable nor editable, and take
    // column 0's background so the three pattern columns look alike; column 0 keeps the flags the
    // grid was made with.
    for (int r = 0; r < 8; ++r) {
        for (int c = 1; c < 3; ++c) {
            SSelStrGrid->item(r, c)->setFlags(Qt::ItemIsEnabled);
            SSelStrGrid->item(r, c)->setBackground(SSelStrGrid->item(r, 0)->background());
        }
        for (int c = 0; c < 3; ++c)
            SSelStrGrid->item(r, c)->setTextAlignment(Qt::AlignCenter);
    }
    // All four columns share the grid's width equally.
    SSelStrGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    right->addWidget(MakeCaption(tr("&Next State Selection:"), SSelStrGrid));
    right->addWidget(SSelStrGrid);
    right->addSpacing(8);
    ExtPhasors = new PhasorWidget;
    ExtPhasors->setObjectName(QStringLiteral("ExtPhasors"));
    right->addWidget(ExtPhasors, 1);
    outer->addLayout(right, 2);
    // Headers and labels are filled before the document is observed; ShowHeaders ends by calling
    // ShowLabels.
    ShowHeaders();

    connect(&document_, &TestDocument::TestChanged, this, [this] {
        // A new test can bring new channel, input and output labels, so labels are redrawn before
        // the state.
        ShowLabels();
        ShowCurrentState();
    });
    connect(&document_, &TestDocument::CurrentStateChanged, this, &ExtendedView::ShowCurrentState);
    connect(&document_, &TestDocument::StateListChanged, this, &ExtendedView::ShowCurrentState);
    connect(&document_, &TestDocument::StateChanged, this, [this](int number, StatePart part, int index) {
        // Edits of other states are ignored here; such a state is drawn in full when it becomes
        // current through CurrentStateChanged.
        if (number == document_.CurrentStateNumber())
            ShowStatePart(part, index);
    });
}

void ExtendedView::ShowHeaders()
{
    ChValStrGrid->setHorizontalHeaderLabels({tr("ANALOG"), tr("MAG"), tr("PHASE"), tr("MAG RAMP RATE/SEC")});
    InputStrGrid->setHorizontalHeaderLabels({tr("INPUTS"), tr("FUNC"), tr("DELAY (ms)"), tr("RSLT UNITS"), tr("TOS")});
    // The pattern columns: each row is one combination of inputs 3, 2 and 1 closed or open.
    for (int k = 1; k <= 8; ++k) {
        // Example: row k = 6 gives pattern 5, binary 101, so input 3 (bit 2) is "C" in column 0,
        // input 2 (bit 1) is "O" in column 1, and input 1 (bit 0) is "C" in column 2.
        const int pattern = k - 1;
        for (int input = 3; input >= 1; --input) {
            const bool closed = (pattern >> (input - 1)) & 1;
            // Column 3 - input puts input 3 first, matching the header order set in ShowLabels.
            SetCell(SSelStrGrid, k - 1, 3 - input, closed ? QStringLiteral("C") : QStringLiteral("O"));
        }
    }
    ShowLabels();
}

void ExtendedView::ShowLabels()
{
    const RTA_Test* test = document_.Test();
    if (!test) {
        // With no test, only the next-state header is reset; the other labels keep their texts.
        SSelStrGrid->setHorizontalHeaderLabels({QString(), QString(), QString(), tr("NEXT STATE")});
        return;
    }
    RedrawGuard::Scope scope(redraw_);
    for (int i = 1; i <= 12; ++i)
        SetCell(ChValStrGrid, i - 1, 0, ToQt(test->ChannelLabel(i)));
    for (int i = 1; i <= 6; ++i)
        SetCell(InputStrGrid, i - 1, 0, ToQt(test->InputLabel(i)));
    for (int i = 1; i <= 10; ++i) {
        const QString configured = ToQt(test->OutputLabel(i));
        const bool used = !configured.isEmpty();
        // An output without a configured label shows "OUT" and its number, for example "OUT7", and
        // both its label and its toggle are disabled.
        OcsLbl[i - 1]->setText(used ? configured : QStringLiteral("OUT") + QString::number(i));
        OcsLbl[i - 1]->setEnabled(used);
        OcsEdit[i - 1]->setEnabled(used);
    }
    SSelStrGrid->setHorizontalHeaderLabels({ToQt(test->InputLabel(3)), ToQt(test->InputLabel(2)),
                                            ToQt(test->InputLabel(1)), tr("NEXT STATE")});
}

void ExtendedView::ShowAnalogRow(int channel)
{
    const RTA_Test* test = document_.Test();
    const RTA_State* state = document_.CurrentState();
    // An out-of-range channel or a missing current state leaves the grid unchanged.
    if (!state || channel < 1 || channel > 12)
        return;
    RedrawGuard::Scope scope(redraw_);
    SetCell(ChValStrGrid, channel - 1, 1, MagnitudeCellText(*test, *state, channel));
    SetCell(ChValStrGrid, channel - 1, 2, PhaseCellText(*test, *state, channel));
    SetCell(ChValStrGrid, channel - 1, 3, RampCellText(*test, *state, channel));
    UpdateRowEditing(ChValStrGrid, channel - 1, GridKind::Analog);
}

void ExtendedView::ShowInputRow(int input)
{
    const RTA_Test* test = document_.Test();
    const RTA_State* state = document_.CurrentState();
    if (!state)
        return;
    RedrawGuard::Scope scope(redraw_);
    const int row = input - 1;
    const InputSetting* setting = state->Input(input);
    // The four value cells are filled only when the state has a setting for this input and the
    // test labels the input; otherwise columns 1 to 4 are blanked. The shown callers pass only
    // inputs 1 to 6.
    if (setting && !test->InputLabel(input).empty()) {
        SetCell(InputStrGrid, row, 1, ToQt(state->InputFunctionText(input)));
        SetCell(InputStrGrid, row, 2, ToQt(state->InputDelayText(input)));
        SetCell(InputStrGrid, row, 3, ToQt(setting->ResultUnit));
        SetCell(InputStrGrid, row, 4, ToQt(state->InputTerminateText(input)));
    } else {
        for (int c = 1; c <= 4; ++c)
            SetCell(InputStrGrid, row, c, QString());
    }
    UpdateRowEditing(InputStrGrid, row, GridKind::Input);
}

void ExtendedView::ShowStatePart(StatePart part, int index)
{
    const RTA_Test* test = document_.Test();
    const RTA_State* state = document_.CurrentState();
    if (!state)
        return;
    RedrawGuard::Scope scope(redraw_);
    switch (part) {
    // All redraws every field through ShowCurrentState.
    case StatePart::All: ShowCurrentState(); break;
    case StatePart::Name:
        // The description is replaced only when it differs, so the memo is not rewritten while its
        // text already matches the state.
        if (StateDescMemo->toPlainText() != ToQt(state->Name()))
            StateDescMemo->setPlainText(ToQt(state->Name()));
        break;
    case StatePart::Time: MTTimeEdit->setText(ToQt(state->MaxTimeText())); break;
    case StatePart::TimeUnit: MTUnitEdit->setText(ToQt(state->MaxTime().Unit)); break;
    case StatePart::Frequencies:
        IFreqEdit->setText(ToQt(state->InitialFrequencyText()));
        FFreqEdit->setText(ToQt(state->FinalFrequencyText()));
        break;
    // ShowAnalogRow checks the channel range itself; the input, output and next-state cases check
    // their ranges here.
    case StatePart::Channel: ShowAnalogRow(index); break;
    case StatePart::Input:
        if (index >= 1 && index <= 6)
            ShowInputRow(index);
        break;
    case StatePart::Output:
        if (index >= 1 && index <= 10)
            ShowToggle(OcsEdit[index - 1], OutputToggleText(*test, *state, index));
        break;
    case StatePart::NextState:
        if (index >= 1 && index <= 8)
            SetCell(SSelStrGrid, index - 1, 3, ToQt(state->NextStateText(index)));
        break;
    }
}

void ExtendedView::ShowCurrentState()
{
    const RTA_Test* test = document_.Test();
    const RTA_State* state = document_.CurrentState();
    if (!state)
        return;
    RedrawGuard::Scope scope(redraw_);
    // The number shown is the document's current state number, not a value stored in the state.
    stateNolbl->setText(QString::number(document_.CurrentStateNumber()));
    if (StateDescMemo->toPlainText() != ToQt(state->Name()))
        StateDescMemo->setPlainText(ToQt(state->Name()));
    MTTimeEdit->setText(ToQt(state->MaxTimeText()));
    MTUnitEdit->setText(ToQt(state->MaxTime().Unit));
    IFreqEdit->setText(ToQt(state->InitialFrequencyText()));
    FFreqEdit->setText(ToQt(state->FinalFrequencyText()));
    for (int i = 1; i <= 12; ++i)
        ShowAnalogRow(i);
    for (int i = 1; i <= 6; ++i)
        ShowInputRow(i);
    for (int i = 1; i <= 10; ++i)
        ShowToggle(OcsEdit[i - 1], OutputToggleText(*test, *state, i));
    // Only column 3 changes per state; the pattern columns stay as ShowHeaders wrote them.
    for (int k = 1; k <= 8; ++k)
        SetCell(SSelStrGrid, k - 1, 3, ToQt(state->NextStateText(k)));
}

}  // namespace kov
