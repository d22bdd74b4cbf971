/*
 * Tests the editor's key rules, functions that take one key character (plus, for some controls,
 * the current text, the row's FUNC text or a flag) and return a KeyOutcome with a verdict,
 * replacement text and a pending flag. A table of KeyCase rows is sent through Apply by control
 * name, checking each verdict and, for Replace only, the new text. Further tests cover the
 * setsPending flag of analog cells, the toggles out-parameter of OutputToggleKey, and how
 * KeyCharacter turns Qt key events into upper-case characters.
 */
#include "ui/editor/KeyRules.h"

#include <gtest/gtest.h>

namespace kov {
namespace {

using V = KeyOutcome::Verdict;

struct KeyCase {
    const char* control;
    QChar key;
    QString current;   // the text of the control (or cell) before the key
    QString function;  // TOS cells: the row's FUNC text
    // Only read when verdict is Replace, so other rows leave it empty.
    V verdict;
    QString text;      // the text afterwards for Replace
};

// Both "rslt" and "rslt-idle" call ResultUnitCellKey and differ only in its last argument, true or
// false. A misspelt control name records a non-fatal failure and returns a default KeyOutcome.
KeyOutcome Apply(const KeyCase& c)
{
    const QString control = QString::fromLatin1(c.control);
    if (control == "analog") return AnalogCellKey(c.key);
    if (control == "number") return NumberEditKey(c.key);
    if (control == "unit") return UnitEditKey(c.key, c.current);
    if (control == "func") return FunctionCellKey(c.key, c.current);
    if (control == "digits") return DigitCellKey(c.key);
    if (control == "rslt") return ResultUnitCellKey(c.key, c.current, true);
    if (control == "rslt-idle") return ResultUnitCellKey(c.key, c.current, false);
    if (control == "tos") return TerminateCellKey(c.key, c.function, c.current);
    ADD_FAILURE() << "unknown control " << c.control;
    return {};
}

// Enter is '\r', the character KeyCharacter yields for Qt::Key_Return, and Tab is '\t', which it
// also yields for Key_Backtab.
const QChar Tab('\t'), Enter('\r'), Back('\b'), Space(' ');

TEST(KeyRules, EachControlTakesItsKeys)
{
    // Example of the TOS rows: with FUNC "O -> C" the letter C is taken and O refused, and Space
    // moves F to C and back to F; with FUNC "NOOP" Space cycles F, O, C, F and any of the three
    // letters is taken. Note that the same 'M' on "CYC" gives MSEC in a unit edit but MIN in a
    // RSLT UNITS cell.
    const KeyCase cases[] = {
        // analog cells: digits, sign, point, backspace change the value; Tab and Enter move
        {"analog", '7', {}, {}, V::Type, {}},
        {"analog", '-', {}, {}, V::Type, {}},
        {"analog", '+', {}, {}, V::Type, {}},
        {"analog", '.', {}, {}, V::Type, {}},
        {"analog", Back, {}, {}, V::Type, {}},
        {"analog", Tab, {}, {}, V::Type, {}},
        {"analog", 'E', {}, {}, V::Refuse, {}},
        {"analog", ',', {}, {}, V::Refuse, {}},
        {"analog", Space, {}, {}, V::Refuse, {}},
        // time and frequency edits: no sign
        {"number", '5', {}, {}, V::Type, {}},
        {"number", '.', {}, {}, V::Type, {}},
        {"number", '-', {}, {}, V::Refuse, {}},
        {"number", 'A', {}, {}, V::Refuse, {}},
        // unit edits: M toggles MSEC/MIN, S, C, space cycles CYC -> MIN -> MSEC -> SEC -> CYC
        {"unit", 'M', "CYC", {}, V::Replace, "MSEC"},
        {"unit", 'M', "MSEC", {}, V::Replace, "MIN"},
        {"unit", 'M', "MIN", {}, V::Replace, "MSEC"},
        {"unit", 'S', "CYC", {}, V::Replace, "SEC"},
        {"unit", 'C', "SEC", {}, V::Replace, "CYC"},
        {"unit", Space, "CYC", {}, V::Replace, "MIN"},
        {"unit", Space, "MIN", {}, V::Replace, "MSEC"},
        {"unit", Space, "MSEC", {}, V::Replace, "SEC"},
        {"unit", Space, "SEC", {}, V::Replace, "CYC"},
        {"unit", 'X', "SEC", {}, V::Discard, {}},  // discarded without a beep
        {"unit", '4', "SEC", {}, V::Discard, {}},
        // FUNC cells
        {"func", 'N', "O -> C", {}, V::Replace, "NOOP"},
        {"func", 'C', "NOOP", {}, V::Replace, "C -> O"},
        {"func", 'O', "NOOP", {}, V::Replace, "O -> C"},
        {"func", Space, "NOOP", {}, V::Replace, "C -> O"},
        {"func", Space, "C -> O", {}, V::Replace, "O -> C"},
        {"func", Space, "O -> C", {}, V::Replace, "NOOP"},
        {"func", Enter, "NOOP", {}, V::MoveOn, {}},
        {"func", '1', "NOOP", {}, V::Refuse, {}},
        // DELAY and NEXT STATE cells
        {"digits", '9', {}, {}, V::Type, {}},
        {"digits", Back, {}, {}, V::Type, {}},
        {"digits", '.', {}, {}, V::Refuse, {}},
        {"digits", '-', {}, {}, V::Refuse, {}},
        // RSLT UNITS cells: M toggles MIN/MSEC (the other way round from the unit edits)
        {"rslt", 'M', "CYC", {}, V::Replace, "MIN"},
        {"rslt", 'M', "MIN", {}, V::Replace, "MSEC"},
        {"rslt", 'S', "CYC", {}, V::Replace, "SEC"},
        {"rslt", Space, "SEC", {}, V::Replace, "CYC"},
        {"rslt", Back, "SEC", {}, V::MoveOn, {}},
        {"rslt", 'Q', "SEC", {}, V::Refuse, {}},
        {"rslt-idle", 'M', "CYC", {}, V::Refuse, {}},  // a NOOP row's unit is not chosen
        {"rslt-idle", Tab, "CYC", {}, V::MoveOn, {}},
        // TOS cells: the letters allowed follow the function
        {"tos", 'C', "F", "O -> C", V::Replace, "C"},
        {"tos", 'O', "F", "O -> C", V::Refuse, {}},
        {"tos", 'O', "F", "C -> O", V::Replace, "O"},
        {"tos", 'C', "F", "C -> O", V::Refuse, {}},
        {"tos", 'F', "O", "C -> O", V::Replace, "F"},
        {"tos", Space, "F", "O -> C", V::Replace, "C"},
        {"tos", Space, "C", "O -> C", V::Replace, "F"},
        {"tos", Space, "F", "C -> O", V::Replace, "O"},
        {"tos", Space, "F", "NOOP", V::Replace, "O"},
        {"tos", Space, "O", "NOOP", V::Replace, "C"},
        {"tos", Space, "C", "NOOP", V::Replace, "F"},
        {"tos", 'O', "F", "NOOP", V::Replace, "O"},
        {"tos", Tab, "F", "NOOP", V::MoveOn, {}},
        {"tos", 'X', "F", "NOOP", V::Refuse, {}},
    };
    for (const KeyCase& c : cases) {
        const KeyOutcome outcome = Apply(c);
        // The trace adds control, key and current text to any failure in this pass, since rows
        // share one loop and would otherwise be indistinguishable.
        SCOPED_TRACE(std::string(c.control) + " key '" + QString(c.key).toStdString() + "' on '" +
                     c.current.toStdString() + "'");
        EXPECT_EQ(outcome.verdict, c.verdict);
        if (c.verdict == V::Replace) {
            EXPECT_EQ(outcome.text, c.text);
        }
    }
}

// Tab and Enter get the Type verdict in the table yet leave setsPending false, so the verdict
// alone does not show whether the value changed.
TEST(KeyRules, OnlyValueKeysMarkAnAnalogEditPending)
{
    EXPECT_TRUE(AnalogCellKey('3').setsPending);
    EXPECT_TRUE(AnalogCellKey(Back).setsPending);
    EXPECT_FALSE(AnalogCellKey(Tab).setsPending);
    EXPECT_FALSE(AnalogCellKey(Enter).setsPending);
}

// Space always toggles; a letter toggles only when it differs from the current one, so 'C' on "O"
// toggles and 'C' on "C" does not, and all four give Discard. Tab passes through as Type without
// toggling and other keys are refused.
TEST(KeyRules, OutputTogglesChangeOnlyWhenTheLetterDiffers)
{
    struct Case {
        QChar key;
        const char* current;
        bool toggles;
        V verdict;
    } cases[] = {
        {Space, "O", true, V::Discard}, {Space, "C", true, V::Discard}, {'C', "O", true, V::Discard},
        {'C', "C", false, V::Discard},  {'O', "C", true, V::Discard},   {'O', "O", false, V::Discard},
        {Tab, "O", false, V::Type},     {'X', "O", false, V::Refuse},   {'1', "O", false, V::Refuse},
    };
    for (const Case& c : cases) {
        // Reset to false each pass so a call that never writes the out-parameter is read as no
        // toggle.
        bool toggles = false;
        const KeyOutcome outcome = OutputToggleKey(c.key, c.current, toggles);
        EXPECT_EQ(toggles, c.toggles) << QString(c.key).toStdString() << " on " << c.current;
        EXPECT_EQ(outcome.verdict, c.verdict) << QString(c.key).toStdString() << " on " << c.current;
    }
}

// Letters are upper-cased ('m' becomes 'M'), Backtab with empty text still yields '\t', and Left
// and Delete yield a null QChar even though Delete's event text is not empty.
TEST(KeyRules, KeyEventsBecomeUpperCaseCharacters)
{
    EXPECT_EQ(KeyCharacter(Qt::Key_M, "m"), QChar('M'));
    EXPECT_EQ(KeyCharacter(Qt::Key_Backspace, "\b"), QChar('\b'));
    EXPECT_EQ(KeyCharacter(Qt::Key_Return, "\r"), QChar('\r'));
    EXPECT_EQ(KeyCharacter(Qt::Key_Backtab, ""), QChar('\t'));
    EXPECT_TRUE(KeyCharacter(Qt::Key_Left, "").isNull());
    EXPECT_TRUE(KeyCharacter(Qt::Key_Delete, "\x7f").isNull());
}

}  // namespace
}  // namespace kov
