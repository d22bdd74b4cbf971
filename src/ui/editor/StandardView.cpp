/*
 * Builds the Standard page's three side-by-side state panels and keeps them in step with the test
 * document. Panel p shows state first_ + p - 1, and the selected panel carries the highlight and
 * the label accelerators. A change of test redraws the labels and then every panel, and a change
 * of current state or of the state list redraws every panel. An edit of one state redraws only the
 * part it changed, and only when that state is on screen. Each redraw runs inside a RedrawGuard
 * scope, so the cell and focus changes it causes are not treated as user edits.
 */
#include "ui/editor/StandardView.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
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

namespace {

// "State No. 12" with the accelerator on the number's last digit.
QString StateCaption(int number)
{
    // The '&' goes before the last digit: 12 gives "1&2" and 5 gives "&5". The label is the
    // description memo's buddy, so Alt plus that digit focuses the memo.
    QString digits = QString::number(number);
    digits.insert(digits.size() - 1, QLatin1Char('&'));
    return StandardView::tr("State No. ") + digits;
}

}  // namespace

StandardView::StandardView(TestDocument& document, RedrawGuard& redraw, QWidget* parent)
    : QWidget(parent), document_(document), redraw_(redraw)
{
    setObjectName(QStringLiteral("StandardPage"));
    // Each panel gets stretch 1, so the three share the page width equally.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    for (int p = 1; p <= 3; ++p)
        row->addWidget(BuildPanel(p), 1);

    // The labels come first because ShowPanel finds each analog row's channel from the label in
    // column 0.
    connect(&document_, &TestDocument::TestChanged, this, [this] {
        ShowLabels();
        ShowPanels();
    });
    connect(&document_, &TestDocument::CurrentStateChanged, this, &StandardView::ShowPanels);
    connect(&document_, &TestDocument::StateListChanged, this, &StandardView::ShowPanels);
    connect(&document_, &TestDocument::StateChanged, this, &StandardView::ShowStatePart);
}

// Every object name ends in the panel number, e.g. "StdAnalogGrid2" for panel 2. The analog grid
// has seven rows and the input grid four.
QWidget* StandardView::BuildPanel(int p)
{
    StandardPanel& panel = Panels[p - 1];
    const QString n = QString::number(p);
    panel.pnlState = new QFrame;
    panel.pnlState->setObjectName(QStringLiteral("pnlState") + n);
    panel.pnlState->setFrameStyle(QFrame::Panel | QFrame::Raised);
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
    box->addWidget(panel.lblState);

    panel.StdStateDescMemo = new QPlainTextEdit;
    panel.StdStateDescMemo->setObjectName(QStringLiteral("StdStateDescMemo") + n);
    panel.StdStateDescMemo->setTabChangesFocus(true);
    // Fixed at two lines of text plus some padding.
    panel.StdStateDescMemo->setFixedHeight(panel.StdStateDescMemo->fontMetrics().height() * 2 + 10);
    panel.lblState->setBuddy(panel.StdStateDescMemo);
    box->addWidget(panel.StdStateDescMemo);

    panel.StdAnalogGrid = MakeStateGrid(QStringLiteral("StdAnalogGrid") + n, 7, {QString(), tr("MAG"), tr("PHASE")});
    panel.StdAnalogGrid->setColumnWidth(0, 110);
    panel.lblAnalog = MakeCaption(tr("Analog"), panel.StdAnalogGrid);
    box->addWidget(panel.lblAnalog);
    box->addWidget(panel.StdAnalogGrid);

    auto* timeRow = new QHBoxLayout;
    panel.StdTimeEdit = MakeSmallEdit(QStringLiteral("StdTimeEdit") + n, 90);
    // The time unit box is read-only, so its text changes only through the state it shows.
    panel.StdMTUnitEdit = MakeSmallEdit(QStringLiteral("StdMTUnitEdit") + n, 56, true);
    panel.StdFreqEdit = MakeSmallEdit(QStringLiteral("StdFreqEdit") + n, 70);
    panel.lblTime = MakeCaption(tr("Time"), panel.StdTimeEdit);
    panel.lblTime->setObjectName(QStringLiteral("lblTime") + n);
    panel.lblFreq = MakeCaption(tr("Freq"), panel.StdFreqEdit);
    timeRow->addWidget(panel.lblTime);
    timeRow->addWidget(panel.StdTimeEdit);
    timeRow->addWidget(panel.StdMTUnitEdit);
    timeRow->addStretch(1);
    timeRow->addWidget(panel.lblFreq);
    timeRow->addWidget(panel.StdFreqEdit);
    timeRow->addWidget(new QLabel(tr("HZ")));
    box->addLayout(timeRow);

    panel.lblOutputs = new QLabel(tr("Contact Outputs:"));
    box->addWidget(panel.lblOutputs);
    auto* outputs = new QGridLayout;
    outputs->setHorizontalSpacing(4);
    outputs->setVerticalSpacing(1);
    for (int i = 1; i <= 6; ++i) {
        // The name is the output number followed by the panel number, so output 3 of panel 2 gets
        // "OcsEdit32" and "OcsLbl32".
        const QString name = QString::number(i) + n;
        QLineEdit* toggle = MakeToggle(QStringLiteral("OcsEdit") + name, i);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("OcsLbl") + name);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(40);
        panel.OcsEdit[i - 1] = toggle;
        panel.OcsLbl[i - 1] = label;
        outputs->addWidget(label, 0, i - 1, Qt::AlignHCenter);
        outputs->addWidget(toggle, 1, i - 1, Qt::AlignHCenter);
    }
    panel.lblOutputs->setBuddy(panel.OcsEdit[0]);
    box->addLayout(outputs);

    panel.StdInputGrid = MakeStateGrid(QStringLiteral("StdInputGrid") + n, 4,
                                       {QString(), tr("FUNC"), tr("DELAY"), tr("TOS")});
    panel.StdInputGrid->setColumnWidth(0, 90);
    panel.lblInputs = MakeCaption(tr("Sense Inputs:"), panel.StdInputGrid);
    box->addWidget(panel.lblInputs);
    box->addWidget(panel.StdInputGrid);
    panel.Phasors = new PhasorWidget;
    panel.Phasors->setObjectName(QStringLiteral("StdPhasors") + n);
    // The phasor widget takes whatever height the controls above leave over.
    box->addWidget(panel.Phasors, 1);
    return panel.pnlState;
}

void StandardView::Place(int first, int panel)
{
    // Switching the old panel off before switching the new one on keeps the accelerators when the
    // same panel is placed again.
    SetPanelAccelerators(selected_, false);
    SetPanelAccelerators(panel, true);
    first_ = first;
    selected_ = panel;
    HighlightSelectedPanel();
}

// Starts from the current placement and steps one state at a time. The selection moves inside the
// three panels first, and first scrolls only when the selection is at an edge. For example, with
// first_ 4 and selected_ 2 (state 5), number 8 gives panel 3 and then first 5 and 6, so first = 6
// and panel = 3. Number 3 gives panel 1 and then first 3.
void StandardView::PlacementOf(int number, int& first, int& panel) const
{
    first = first_;
    panel = selected_;
    while (first + panel - 1 != number) {
        if (first + panel - 1 < number) {
            if (panel == 3)
                ++first;
            else
                ++panel;
        } else if (panel == 1) {
            --first;
        } else {
            --panel;
        }
    }
}

void StandardView::SetPanelAccelerators(int p, bool on)
{
    StandardPanel& panel = Panels[p - 1];
    panel.lblAnalog->setText(on ? tr("&Analog") : tr("Analog"));
    panel.lblTime->setText(on ? tr("&Time") : tr("Time"));
    panel.lblFreq->setText(on ? tr("Fre&q") : tr("Freq"));
    panel.lblOutputs->setText(on ? tr("&Contact Outputs:") : tr("Contact Outputs:"));
    panel.lblInputs->setText(on ? tr("Sense &Inputs:") : tr("Sense Inputs:"));
}

void StandardView::HighlightSelectedPanel()
{
    for (int p = 1; p <= 3; ++p) {
        QLabel* caption = Panels[p - 1].lblState;
        QPalette palette = caption->palette();
        const QPalette base = palette;
        // The selected caption takes the Active highlight colours, so it stays marked even when
        // the window is inactive.
        if (p == selected_) {
            palette.setColor(QPalette::Window, base.color(QPalette::Active, QPalette::Highlight));
            palette.setColor(QPalette::WindowText, base.color(QPalette::Active, QPalette::HighlightedText));
        } else {
            palette.setColor(QPalette::Window, QColor(0xbf, 0xcd, 0xdb));
            palette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
        }
        caption->setPalette(palette);
        // The selected panel is also drawn sunken with a thicker frame.
        Panels[p - 1].pnlState->setFrameStyle(QFrame::Panel | (p == selected_ ? QFrame::Sunken : QFrame::Raised));
        Panels[p - 1].pnlState->setLineWidth(p == selected_ ? 2 : 1);
    }
}

void StandardView::ShowLabels()
{
    const RTA_Test* test = document_.Test();
    if (!test)
        return;
    // The Scope ends at the closing brace, so every cell write below is covered by the guard.
    RedrawGuard::Scope scope(redraw_);
    for (StandardPanel& panel : Panels) {
        // Column 0 is cleared first so that no row keeps a label from the previous test.
        for (int r = 0; r < 7; ++r)
            SetCell(panel.StdAnalogGrid, r, 0, QString());
        int row = 0;
        // Rows go to the labelled channels in channel order, skipping unlabelled ones, up to
        // seven. If only channels 1, 2 and 5 have labels, they fill rows 0 to 2 and the other rows
        // stay blank.
        for (int i = 1; i <= 12 && row < 7; ++i) {
            const QString label = ToQt(test->ChannelLabel(i));
            if (!label.isEmpty())
                SetCell(panel.StdAnalogGrid, row++, 0, label);
        }
        for (int i = 1; i <= 4; ++i)
            SetCell(panel.StdInputGrid, i - 1, 0, ToQt(test->InputLabel(i)));
        // An output without a label shows "OUT" plus its number, and both its caption and its
        // toggle are disabled.
        for (int i = 1; i <= 6; ++i) {
            const QString configured = ToQt(test->OutputLabel(i));
            const bool used = !configured.isEmpty();
            panel.OcsLbl[i - 1]->setText(used ? configured : QStringLiteral("OUT") + QString::number(i));
            panel.OcsLbl[i - 1]->setEnabled(used);
            panel.OcsEdit[i - 1]->setEnabled(used);
        }
    }
}

void StandardView::ShowPanels()
{
    const RTA_Test* test = document_.Test();
    if (!test)
        return;
    // Guard scopes nest, so the scope each ShowPanel opens adds to this one.
    RedrawGuard::Scope scope(redraw_);
    for (int p = 1; p <= 3; ++p)
        ShowPanel(p);
    HighlightSelectedPanel();
}

void StandardView::ShowPanel(int p)
{
    StandardPanel& panel = Panels[p - 1];
    const int number = first_ + p - 1;
    const RTA_Test* test = document_.Test();
    const RTA_State* state = test ? test->State(number) : nullptr;
    RedrawGuard::Scope scope(redraw_);
    // When the test has no state at first_ + p - 1, for example near the end of the list, the
    // panel is hidden instead of emptied.
    if (!state) {
        panel.pnlState->setVisible(false);
        return;
    }
    panel.pnlState->setVisible(true);
    panel.lblState->setText(StateCaption(number));
    // The memo is rewritten only when its text differs, so an unchanged name does not disturb the
    // cursor of someone typing there.
    if (panel.StdStateDescMemo->toPlainText() != ToQt(state->Name()))
        panel.StdStateDescMemo->setPlainText(ToQt(state->Name()));
    for (int r = 0; r < 7; ++r)
        ShowAnalogRow(p, r);
    for (int i = 1; i <= 6; ++i)
        ShowToggle(panel.OcsEdit[i - 1], OutputToggleText(*test, *state, i));
    for (int i = 1; i <= 4; ++i)
        ShowInputRow(p, i);
    panel.StdTimeEdit->setText(ToQt(state->MaxTimeText()));
    panel.StdMTUnitEdit->setText(ToQt(state->MaxTime().Unit));
    panel.StdFreqEdit->setText(ToQt(state->InitialFrequencyText()));
}

void StandardView::ShowStatePart(int number, StatePart part, int index)
{
    // Maps a state number to its panel: with first_ 4, state 6 is panel 3 and state 7 is off
    // screen, so nothing happens.
    const int p = number - first_ + 1;
    const RTA_Test* test = document_.Test();
    const RTA_State* state = test ? test->State(number) : nullptr;
    if (p < 1 || p > 3 || !state)
        return;
    StandardPanel& panel = Panels[p - 1];
    RedrawGuard::Scope scope(redraw_);
    switch (part) {
    case StatePart::All: ShowPanel(p); break;
    case StatePart::Name:
        if (panel.StdStateDescMemo->toPlainText() != ToQt(state->Name()))
            panel.StdStateDescMemo->setPlainText(ToQt(state->Name()));
        break;
    case StatePart::Time: panel.StdTimeEdit->setText(ToQt(state->MaxTimeText())); break;
    case StatePart::TimeUnit: panel.StdMTUnitEdit->setText(ToQt(state->MaxTime().Unit)); break;
    case StatePart::Frequencies: panel.StdFreqEdit->setText(ToQt(state->InitialFrequencyText())); break;
    case StatePart::Channel:
        // A channel with no row, because it is unlabelled or not among the first seven labelled
        // ones, needs no redraw here.
        if (const int row = RowOfChannel(index); row >= 0)
            ShowAnalogRow(p, row);
        break;
    case StatePart::Input:
        if (index >= 1 && index <= 4)
            ShowInputRow(p, index);
        break;
    case StatePart::Output:
        if (index >= 1 && index <= 6)
            ShowToggle(panel.OcsEdit[index - 1], OutputToggleText(*test, *state, index));
        break;
    case StatePart::NextState: break;  // not shown on this page
    }
}

void StandardView::ShowAnalogRow(int p, int row)
{
    StandardPanel& panel = Panels[p - 1];
    const RTA_Test* test = document_.Test();
    const RTA_State* state = test ? test->State(first_ + p - 1) : nullptr;
    if (!state)
        return;
    // The channel comes from the row's label cell, not the row index, so the rows must already
    // hold the labels that ShowLabels wrote. An empty label gives -1 and blank value cells.
    const int channel = ChannelOfLabel(test, CellText(panel.StdAnalogGrid, row, 0));
    SetCell(panel.StdAnalogGrid, row, 1, channel > 0 ? MagnitudeCellText(*test, *state, channel) : QString());
    SetCell(panel.StdAnalogGrid, row, 2, channel > 0 ? PhaseCellText(*test, *state, channel) : QString());
    // Runs after the cells are written, because whether a row can be edited depends on its label
    // and on a "COMTRADE" magnitude.
    UpdateRowEditing(panel.StdAnalogGrid, row, GridKind::Analog);
}

void StandardView::ShowInputRow(int p, int input)
{
    StandardPanel& panel = Panels[p - 1];
    const RTA_Test* test = document_.Test();
    const RTA_State* state = test ? test->State(first_ + p - 1) : nullptr;
    if (!state)
        return;
    const int row = input - 1;
    // The input's cells are filled only when the state has a setting for it and the test labels
    // it; otherwise all three value cells are cleared.
    if (state->Input(input) && !test->InputLabel(input).empty()) {
        SetCell(panel.StdInputGrid, row, 1, ToQt(state->InputFunctionText(input)));
        SetCell(panel.StdInputGrid, row, 2, ToQt(state->InputDelayText(input)));
        SetCell(panel.StdInputGrid, row, 3, ToQt(state->InputTerminateText(input)));
    } else {
        for (int c = 1; c <= 3; ++c)
            SetCell(panel.StdInputGrid, row, c, QString());
    }
    UpdateRowEditing(panel.StdInputGrid, row, GridKind::Input);
}

int StandardView::RowOfChannel(int channel) const
{
    const RTA_Test* test = document_.Test();
    if (!test)
        return -1;
    const QString label = ToQt(test->ChannelLabel(channel));
    if (label.isEmpty())
        return -1;
    // The first panel's grid is enough, because ShowLabels writes the same labels into all three
    // panels.
    const QTableWidget* grid = Panels[0].StdAnalogGrid;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (CellText(grid, r, 0) == label)
            return r;
    }
    return -1;
}

}  // namespace kov
