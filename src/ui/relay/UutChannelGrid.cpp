// The UUT database editor's channel grid: the keys of its cells, the check of a cell as the cursor
// leaves it, and reading the twelve channels back.
#include "ui/relay/TUutfrm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "model/Messages.h"
#include "model/Text.h"
#include "model/ValueRules.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/Prompt.h"
#include "ui/relay/UutfrmShared.h"

namespace kov {

using namespace uutfrm;

// Maps a key typed into a unit cell to the cell's new text. The empty outcome returned at the end
// means the key has no use here, and GridKey beeps for it. Tab is accepted and leaves the text as
// it is. K, A and V each toggle between two texts; for example, K on "KA" gives "KV" and K on any
// other text gives "KA".
UnitKeyOutcome UutUnitKey(QChar key, const QString& current)
{
    if (key == QLatin1Char('\t'))
        return {true, current};
    if (key == QLatin1Char(' ')) {
        // Space steps through these five units in this order and wraps around. A current text that
        // is not in the list stays unchanged.
        static const QStringList cycle = {QStringLiteral("A"), QStringLiteral("KA"), QStringLiteral("V"),
                                          QStringLiteral("KV"), QStringLiteral("X")};
        const int at = cycle.indexOf(current);
        // Example: "V" is at index 2, so (2 + 1) % 5 = 3 gives "KV". "X" is at index 4, so (4 + 1)
        // % 5 = 0 gives "A".
        return {true, at < 0 ? current : cycle[(at + 1) % cycle.size()]};
    }
    if (key == QLatin1Char('K'))
        return {true, current == QLatin1String("KA") ? QStringLiteral("KV") : QStringLiteral("KA")};
    // A on "A" gives "KA". A on "KA", or on any other text, gives "A". V works the same way with
    // "V" and "KV".
    if (key == QLatin1Char('A'))
        return {true, current == QLatin1String("A") ? QStringLiteral("KA") : QStringLiteral("A")};
    if (key == QLatin1Char('V'))
        return {true, current == QLatin1String("V") ? QStringLiteral("KV") : QStringLiteral("V")};
    return {};
}

// ---- Grid keys and validation ----

QString TUutfrm::CurrentCellText() const
{
    // Returns what the user sees in the current cell. That is the open editor's uncommitted text
    // when the delegate's editor belongs to this very cell, and otherwise the stored item text. An
    // editor open on another index is ignored. The result is empty when no cell is current.
    const QModelIndex current = CfgStrGrid->currentIndex();
    if (!current.isValid())
        return QString();
    if (QLineEdit* editor = delegate_->OpenEditor(); editor && delegate_->EditedIndex() == current)
        return editor->text();
    return CfgStrGrid->item(current.row(), current.column())->text();
}

// reporting_ stays up while the refusal box is shown. ValidateCurrentCell and OnFocusChanged then
// return early, so the focus moves caused by the box do not validate again and stack a second box.
void TUutfrm::Refuse(const QString& text)
{
    reporting_ = true;
    CurrentPrompt().Refuse(this, text);
    reporting_ = false;
}

// A non-empty label must differ from the labels of the other eleven rows, ignoring case and
// surrounding blanks. Err79 names the 1-based row of the clash. The scale and unit columns are
// checked only on a labelled row.
bool TUutfrm::ValidateCell(int row, int column, const QString& text)
{
    // In the label column the candidate text is itself the label. In the other columns, the row's
    // stored label decides whether the row is in use.
    const QString label = column == LabelColumn ? text.trimmed() : CfgStrGrid->item(row, LabelColumn)->text().trimmed();
    if (column == LabelColumn) {
        if (label.isEmpty())
            return true;
        // Compares with the stored texts of rows 0 to 11 and skips this row. Example: typing
        // "pump" in row index 3 while row index 1 holds "PUMP " is refused with row number 2.
        for (int other = 0; other < 12; ++other) {
            if (other == row)
                continue;
            if (CfgStrGrid->item(other, LabelColumn)->text().trimmed().toUpper() == label.toUpper()) {
                Refuse(ToQt(FormatMessage(msg::Err79, {static_cast<long long>(other + 1)})));
                return false;
            }
        }
        return true;
    }
    // An unlabelled row is unused, so its scale and unit are not checked. ReadGrid gives such a
    // row fixed values.
    if (label.isEmpty())
        return true;
    if (column == ScaleColumn) {
        double value = 0;
        // The parsed value and unit are thrown away here; only pass or fail matters. ReadGrid
        // parses them again when it stores them.
        if (!ValidScaleFactor(FromQt(text), value)) {
            Refuse(ToQt(LoadMessage(msg::Err57)));
            return false;
        }
    } else if (column == UnitColumn) {
        std::string unit;
        if (!ValidUnitDesignator(FromQt(text), unit)) {
            Refuse(ToQt(LoadMessage(msg::Err58)));
            return false;
        }
    }
    return true;
}

// Returns true when the cursor may leave the cell. The check is skipped while the grid is not
// editable or a refusal is being shown. On failure, focus goes back to the grid so the user
// corrects the cell.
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

// Returns true when the key was consumed; eventFilter then stops it. Returns false to let the grid
// or editor handle the key as usual. Control and Alt combinations always pass through, so
// shortcuts keep working.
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
    // Escape and Shift+Tab are left unchanged to the grid or the editor.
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
    // Keys in the scale and unit columns are compared in upper case, so "k" counts as "K". Labels
    // keep their case.
    if (column != LabelColumn)
        ch = ch.toUpper();

    // Only digits, the point, Backspace and Tab reach a scale cell. A sign, a letter or a space
    // beeps and is swallowed.
    if (column == ScaleColumn) {
        if (ch.isDigit() || ch == QLatin1Char('.') || ch == QLatin1Char('\b') || ch == QLatin1Char('\t'))
            return false;
        CurrentPrompt().Beep();
        return true;
    }
    // The unit cell is not typed into. Each key replaces the stored item text with UutUnitKey's
    // result. Tab still passes through to move the cursor.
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
    // A comma in a label is refused as it is typed, following the NoComma rule of the shared
    // header.
    if (column == LabelColumn && ch == QLatin1Char(',')) {
        CurrentPrompt().Beep();
        return true;
    }
    return false;
}

// Keys come from two places: the grid itself (inEditor false) and the delegate's open line editor
// (inEditor true). Both are filtered only while the grid is editable.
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

// Validates the current cell when focus leaves the grid for another control of this dialog, so a
// wrong value cannot be left behind by clicking elsewhere. Nothing happens during a refusal, while
// closing, or while the dialog is hidden.
void TUutfrm::OnFocusChanged(QWidget* old, QWidget* now)
{
    if (!gridEditable_ || reporting_ || closing_ || !old || !now || !isVisible())
        return;
    // Only a move from the grid to another control of this window counts (a message box does not).
    if (now->window() != this)
        return;
    // isAncestorOf also covers a cell editor, which is a descendant of the grid.
    const bool fromGrid = old == CfgStrGrid || CfgStrGrid->isAncestorOf(old);
    const bool toGrid = now == CfgStrGrid || CfgStrGrid->isAncestorOf(now);
    // "&Save" validates the cell itself before it reads the grid; "&Cancel" drops it.
    if (!fromGrid || toGrid || now == btnCancel || now == OKBtn)
        return;
    // The result is not needed: on failure ValidateCurrentCell has already pulled focus back to
    // the grid.
    ValidateCurrentCell();
}

// Reads rows 1 to 12 into channel entries; a labelled row needs a valid scale factor and unit.
bool TUutfrm::ReadGrid(ChannelArray& channels)
{
    for (int row = 0; row < 12; ++row) {
        ChannelConfig& channel = channels[row];
        const QString label = CfgStrGrid->item(row, LabelColumn)->text().trimmed();
        // The stored label is cut to kChannelLabelCapacity characters. The duplicate check below
        // uses the full trimmed text.
        channel.Label = CutTo(FromQt(label), kChannelLabelCapacity);
        // An unlabelled row is stored with scale 0 and unit "X", whatever its cells hold.
        if (label.isEmpty()) {
            channel.ScaleFactor = 0.0;
            channel.Unit.assign(1, 'X');
            continue;
        }
        // Two channels of one relay under one label could not be told apart by a test.
        for (int before = 0; before < row; ++before) {
            if (CfgStrGrid->item(before, LabelColumn)->text().trimmed().toUpper() == label.toUpper()) {
                // Before each refusal the cursor is put on the offending cell. Entries already
                // written for earlier rows, and this row's label, stay in the array.
                CfgStrGrid->setCurrentCell(row, LabelColumn);
                Refuse(ToQt(FormatMessage(msg::Err79, {static_cast<long long>(before + 1)})));
                CfgStrGrid->setFocus();
                return false;
            }
        }
        double scale = 0.0;
        if (!ValidScaleFactor(FromQt(CfgStrGrid->item(row, ScaleColumn)->text()), scale)) {
            CfgStrGrid->setCurrentCell(row, ScaleColumn);
            Refuse(ToQt(LoadMessage(msg::Err57)));
            CfgStrGrid->setFocus();
            return false;
        }
        std::string unit;
        if (!ValidUnitDesignator(FromQt(CfgStrGrid->item(row, UnitColumn)->text()), unit)) {
            CfgStrGrid->setCurrentCell(row, UnitColumn);
            Refuse(ToQt(LoadMessage(msg::Err58)));
            CfgStrGrid->setFocus();
            return false;
        }
        // Scale and unit are stored only after both have passed.
        channel.ScaleFactor = scale;
        channel.Unit = unit;
    }
    return true;
}

}  // namespace kov
