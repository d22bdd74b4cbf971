/*
 * Supplies the pieces both state editor views share. The text helpers turn a state's channel,
 * output and input settings into the strings the cells show. SetCell writes those strings only
 * where they differ from what is already there. UpdateRowEditing then sets which cells of a row
 * can be typed into, based on the row's label and its magnitude text. The Make functions build the
 * grids, small edits, toggles and captions with their fixed look, and column 0 of every grid is a
 * greyed, non-editable label column.
 */
#include "ui/editor/StateCells.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "model/RTA_Test.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

// A COMTRADE record path as the grid shows it: the file name without its folder.
QString WithoutFolder(const std::string& path)
{
    const QString text = ToQt(path);
    // Either separator counts, whichever comes last: "C:\rec\fault.cfg" gives "fault.cfg", and a
    // path with no separator is returned whole.
    const int slash = qMax(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? text : text.mid(slash + 1);
}

}  // namespace

QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    // A cell that has no item is left alone, and nothing is created for it.
    if (QTableWidgetItem* item = grid->item(row, column)) {
        if (item->text() != text)
            item->setText(text);
    }
}

QString MagnitudeCellText(const RTA_Test& test, const RTA_State& state, int channel)
{
    if (test.ChannelLabel(channel).empty())
        return {};
    // A state without a setting for the channel shows "COMTRADE" when the test plays any COMTRADE
    // record, and otherwise shows nothing.
    if (const ChannelSetting* setting = state.Channel(channel)) {
        if (setting->Kind == ChannelKind::Comtrade)
            return QStringLiteral("COMTRADE");
        return ToQt(state.MagnitudeText(channel));
    }
    return test.HasComtrade() ? QStringLiteral("COMTRADE") : QString();
}

QString PhaseCellText(const RTA_Test& test, const RTA_State& state, int channel)
{
    if (test.ChannelLabel(channel).empty())
        return {};
    if (const ChannelSetting* setting = state.Channel(channel)) {
        if (setting->Kind == ChannelKind::Comtrade)
            return WithoutFolder(setting->FileName);
        return ToQt(state.PhaseText(channel));
    }
    return {};
}

QString RampCellText(const RTA_Test& test, const RTA_State& state, int channel)
{
    if (test.ChannelLabel(channel).empty())
        return {};
    const ChannelSetting* setting = state.Channel(channel);
    // A ramp is shown only for a phasor channel; a COMTRADE channel or a channel without a setting
    // shows nothing.
    if (setting && setting->Kind == ChannelKind::Phasor)
        return ToQt(state.RampText(channel));
    return {};
}

QString OutputToggleText(const RTA_Test& test, const RTA_State& state, int output)
{
    // The state's text is trimmed and upper-cased, so " c" shows as "C".
    return test.OutputLabel(output).empty() ? QStringLiteral("O") : ToQt(state.OutputText(output)).trimmed().toUpper();
}

void ShowToggle(QLineEdit* toggle, const QString& text)
{
    toggle->setText(text);
    // Only the exact text "C" turns the toggle green; every other text is drawn on white.
    const bool closed = text == QLatin1String("C");
    toggle->setStyleSheet(closed ? QStringLiteral("QLineEdit { background: #00ff00; color: black; }")
                                 : QStringLiteral("QLineEdit { background: white; color: black; }"));
}

int ChannelOfLabel(const RTA_Test* test, const QString& label)
{
    if (!test || label.isEmpty())
        return -1;
    // With repeated labels, the lowest channel number wins.
    for (int i = 1; i <= 12; ++i) {
        if (ToQt(test->ChannelLabel(i)) == label)
            return i;
    }
    return -1;
}

void UpdateRowEditing(QTableWidget* grid, int row, GridKind kind)
{
    if (row < 0 || row >= grid->rowCount())
        return;
    // Column 0 is the label column and its flags are never changed here.
    const bool labelled = !CellText(grid, row, 0).isEmpty();
    for (int c = 1; c < grid->columnCount(); ++c) {
        QTableWidgetItem* item = grid->item(row, c);
        if (!item)
            continue;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        bool editable = labelled;
        switch (kind) {
        case GridKind::Analog:
            // A COMTRADE row locks the phase and any later column, but leaves the magnitude
            // editable.
            if (c >= 2 && CellText(grid, row, 1) == QLatin1String("COMTRADE"))
                editable = false;
            break;
        case GridKind::Input:
            editable = labelled && c == 2;
            break;
        case GridKind::NextState:
            // Columns before 3 of a next-state row are shown but cannot be selected or edited.
            // Columns from 3 on are always editable, whatever the label.
            if (c < 3) {
                item->setFlags(Qt::ItemIsEnabled);
                continue;
            }
            editable = true;
            break;
        }
        if (editable)
            flags |= Qt::ItemIsEditable;
        // Flags are written only when they change, so unchanged items are not touched.
        if (item->flags() != flags)
            item->setFlags(flags);
    }
}

QTableWidget* MakeStateGrid(const QString& name, int rows, const QStringList& headers)
{
    auto* grid = new QTableWidget(rows, headers.size());
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    grid->setTabKeyNavigation(false);  // Tab and Enter move as the editor's key rules say
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    // Label cells take the button colour and only the enabled flag, so they cannot be selected or
    // typed into.
    const QColor fixed = grid->palette().color(QPalette::Button);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < headers.size(); ++c) {
            auto* item = new QTableWidgetItem;
            if (c == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(fixed);
            }
            grid->setItem(r, c, item);
        }
    }
    // The height fits every row at the fixed 22 pixels plus the frame and the header, since both
    // scroll bars are off. Seven rows need 154 pixels of rows.
    grid->setFixedHeight(rows * 22 + 2 * grid->frameWidth() + grid->horizontalHeader()->sizeHint().height());
    return grid;
}

QLineEdit* MakeSmallEdit(const QString& name, int width, bool readOnly)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    edit->setReadOnly(readOnly);
    return edit;
}

QLineEdit* MakeToggle(const QString& name, int output)
{
    auto* toggle = new QLineEdit(QStringLiteral("O"));
    toggle->setObjectName(name);
    // The toggle is read-only, and its "output" property carries the output number (1..6) for
    // whoever handles its keys.
    toggle->setReadOnly(true);
    toggle->setAlignment(Qt::AlignCenter);
    toggle->setFixedWidth(30);
    toggle->setProperty("output", output);
    QFont font = toggle->font();
    font.setBold(true);
    toggle->setFont(font);
    return toggle;
}

QLabel* MakeCaption(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

}  // namespace kov
