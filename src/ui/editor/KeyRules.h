#pragma once
// Which typed keys each control of the state editor accepts and what they do. Pure functions over
// the key and the control's text, so the rules can be checked as a table.
//
// A key is one character, already upper-cased: '\b' Backspace, '\t' Tab, '\r' Enter, ' ' space.

#include <QChar>
#include <QString>

namespace kov {

struct KeyOutcome {
    enum Verdict {
        Refuse,  // discarded with a beep
        Type,    // let through to the control (typed, or moves as the control moves)
        Replace, // the key itself is not typed; the text becomes `text` (no beep)
        Discard, // the key is not typed, nothing changes, no beep
        MoveOn,  // the key is not typed; the cursor moves to the next cell
    };
    Verdict verdict = Refuse;
    QString text;               // the new text for Replace
    bool setsPending = false;   // the key changes a value (analog grids: AnalogEditPending)

    bool operator==(const KeyOutcome&) const = default;
};

// Backspace, Tab, Enter, '+', '-', '.', digits; all but Tab and Enter change the value.
// Tab and Enter move on to the next control or cell.
inline bool IsMoveKey(QChar key)
{
    return key == QLatin1Char('\t') || key == QLatin1Char('\r');
}

KeyOutcome AnalogCellKey(QChar key);
// Time and frequency edits: Backspace, Tab, Enter, '.', digits.
KeyOutcome NumberEditKey(QChar key);
// Unit edits: M -> "MSEC" (or "MIN" from "MSEC"), S -> "SEC", C -> "CYC", space steps the cycle;
// every key is then discarded without a beep.
KeyOutcome UnitEditKey(QChar key, const QString& current);
// The next unit of the cycle CYC -> MIN -> MSEC -> SEC -> CYC (anything else -> CYC).
QString NextTimeUnit(const QString& current);
// Input FUNC cells: N, C, O set the function, space steps NOOP -> C -> O -> O -> C -> NOOP,
// Tab/Enter move on; any other key is refused.
KeyOutcome FunctionCellKey(QChar key, const QString& current);
// DELAY cells and NEXT STATE cells: Backspace, Tab, Enter, digits.
KeyOutcome DigitCellKey(QChar key);
// RSLT UNITS cells: M -> "MIN" (or "MSEC" from "MIN"), S, C, space steps the cycle; Backspace, Tab,
// Enter move on. Acts only while the cell is being edited or on Tab; other keys are refused.
KeyOutcome ResultUnitCellKey(QChar key, const QString& current, bool editing);
// TOS cells: the letters allowed by the row's FUNC text, space steps, Tab/Enter move on.
KeyOutcome TerminateCellKey(QChar key, const QString& functionText, const QString& current);
// Output toggles: Backspace, Tab, Enter, space, C, O; true in `toggles` when the output changes.
KeyOutcome OutputToggleKey(QChar key, const QString& current, bool& toggles);

// The key a key event stands for: Backspace, Tab, Enter and printable characters (upper-cased);
// a null character for keys that move or edit without typing (arrows, Delete, function keys).
QChar KeyCharacter(int qtKey, const QString& text);

}  // namespace kov
