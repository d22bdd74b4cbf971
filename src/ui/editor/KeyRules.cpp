/*
 * Implements the key rules as stateless functions. Each takes one upper-cased key character,
 * sometimes with the control's current text, and returns a KeyOutcome telling the caller to
 * refuse, pass, replace the text, discard or move on. Controls that cycle through fixed texts
 * answer with Replace and the next text, so the caller writes that text instead of typing the key.
 * KeyCharacter maps a Qt key code and its text to the single character these rules expect.
 */
#include "ui/editor/KeyRules.h"

#include <Qt>

namespace kov {

namespace {

bool IsDigit(QChar key)
{
    return key >= QLatin1Char('0') && key <= QLatin1Char('9');
}

// By default the outcome carries no replacement text and does not mark the value as pending.
KeyOutcome Outcome(KeyOutcome::Verdict verdict, const QString& text = {}, bool pending = false)
{
    return KeyOutcome{verdict, text, pending};
}

}  // namespace

KeyOutcome AnalogCellKey(QChar key)
{
    // Tab and Enter pass through without setting pending; only the editing keys below do.
    if (IsMoveKey(key))
        return Outcome(KeyOutcome::Type);
    if (key == QLatin1Char('\b') || key == QLatin1Char('+') || key == QLatin1Char('-') ||
        key == QLatin1Char('.') || IsDigit(key))
        return Outcome(KeyOutcome::Type, {}, true);
    return Outcome(KeyOutcome::Refuse);
}

KeyOutcome NumberEditKey(QChar key)
{
    // Unlike analog cells, '+' and '-' are refused here, and no key sets pending.
    if (IsMoveKey(key) || key == QLatin1Char('\b') || key == QLatin1Char('.') || IsDigit(key))
        return Outcome(KeyOutcome::Type);
    return Outcome(KeyOutcome::Refuse);
}

// Any text outside the cycle, the empty text included, steps to "CYC".
QString NextTimeUnit(const QString& current)
{
    if (current == QLatin1String("CYC"))
        return QStringLiteral("MIN");
    if (current == QLatin1String("MIN"))
        return QStringLiteral("MSEC");
    if (current == QLatin1String("MSEC"))
        return QStringLiteral("SEC");
    return QStringLiteral("CYC");
}

KeyOutcome UnitEditKey(QChar key, const QString& current)
{
    // Repeated M alternates between "MSEC" and "MIN", starting with "MSEC" from any other unit.
    if (key == QLatin1Char('M'))
        return Outcome(KeyOutcome::Replace,
                       current != QLatin1String("MSEC") ? QStringLiteral("MSEC") : QStringLiteral("MIN"));
    if (key == QLatin1Char('S'))
        return Outcome(KeyOutcome::Replace, QStringLiteral("SEC"));
    if (key == QLatin1Char('C'))
        return Outcome(KeyOutcome::Replace, QStringLiteral("CYC"));
    if (key == QLatin1Char(' '))
        return Outcome(KeyOutcome::Replace, NextTimeUnit(current));
    // Tab and Enter still move the focus as in every edit.
    if (IsMoveKey(key))
        return Outcome(KeyOutcome::Type);
    // Every other key, digits included, is dropped without a beep rather than refused.
    return Outcome(KeyOutcome::Discard);
}

KeyOutcome FunctionCellKey(QChar key, const QString& current)
{
    if (key == QLatin1Char('N'))
        return Outcome(KeyOutcome::Replace, QStringLiteral("NOOP"));
    if (key == QLatin1Char('C'))
        return Outcome(KeyOutcome::Replace, QStringLiteral("C -> O"));
    if (key == QLatin1Char('O'))
        return Outcome(KeyOutcome::Replace, QStringLiteral("O -> C"));
    if (IsMoveKey(key))
        return Outcome(KeyOutcome::MoveOn);
    // Space steps the cycle; a text outside it, such as the empty text, steps to "NOOP".
    if (key == QLatin1Char(' ')) {
        if (current == QLatin1String("NOOP"))
            return Outcome(KeyOutcome::Replace, QStringLiteral("C -> O"));
        if (current == QLatin1String("C -> O"))
            return Outcome(KeyOutcome::Replace, QStringLiteral("O -> C"));
        return Outcome(KeyOutcome::Replace, QStringLiteral("NOOP"));
    }
    return Outcome(KeyOutcome::Refuse);
}

KeyOutcome DigitCellKey(QChar key)
{
    if (IsMoveKey(key) || key == QLatin1Char('\b') || IsDigit(key))
        return Outcome(KeyOutcome::Type);
    return Outcome(KeyOutcome::Refuse);
}

KeyOutcome ResultUnitCellKey(QChar key, const QString& current, bool editing)
{
    // When the cell is not being edited, only Tab gets past this check, and it ends as MoveOn
    // below.
    if (!editing && key != QLatin1Char('\t'))
        return Outcome(KeyOutcome::Refuse);
    // The reverse of UnitEditKey: the first M gives "MIN", and M again gives "MSEC".
    if (key == QLatin1Char('M'))
        return Outcome(KeyOutcome::Replace,
                       current != QLatin1String("MIN") ? QStringLiteral("MIN") : QStringLiteral("MSEC"));
    if (key == QLatin1Char('S'))
        return Outcome(KeyOutcome::Replace, QStringLiteral("SEC"));
    if (key == QLatin1Char('C'))
        return Outcome(KeyOutcome::Replace, QStringLiteral("CYC"));
    if (key == QLatin1Char(' '))
        return Outcome(KeyOutcome::Replace, NextTimeUnit(current));
    // Backspace moves on here instead of deleting.
    if (key == QLatin1Char('\b') || IsMoveKey(key))
        return Outcome(KeyOutcome::MoveOn);
    return Outcome(KeyOutcome::Refuse);
}

KeyOutcome TerminateCellKey(QChar key, const QString& functionText, const QString& current)
{
    if (IsMoveKey(key))
        return Outcome(KeyOutcome::MoveOn);
    QString allowed;
    // The function decides which terminate letters are allowed: "O -> C" allows C and F, "C -> O"
    // allows F and O, and any other text allows all three.
    if (functionText == QLatin1String("O -> C"))
        allowed = QStringLiteral("CF");
    else if (functionText == QLatin1String("C -> O"))
        allowed = QStringLiteral("FO");
    else
        allowed = QStringLiteral("CFO");
    if (key == QLatin1Char(' ')) {
        // With a transition function, space toggles between F and that function's letter;
        // otherwise it cycles F to O to C to F, and any other text goes to F.
        if (functionText == QLatin1String("O -> C"))
            return Outcome(KeyOutcome::Replace, current == QLatin1String("F") ? QStringLiteral("C") : QStringLiteral("F"));
        if (functionText == QLatin1String("C -> O"))
            return Outcome(KeyOutcome::Replace, current == QLatin1String("F") ? QStringLiteral("O") : QStringLiteral("F"));
        if (current == QLatin1String("F"))
            return Outcome(KeyOutcome::Replace, QStringLiteral("O"));
        if (current == QLatin1String("O"))
            return Outcome(KeyOutcome::Replace, QStringLiteral("C"));
        return Outcome(KeyOutcome::Replace, QStringLiteral("F"));
    }
    // A letter outside the allowed set is refused; for example, C under "C -> O" beeps.
    if (allowed.contains(key))
        return Outcome(KeyOutcome::Replace, QString(key));
    return Outcome(KeyOutcome::Refuse);
}

KeyOutcome OutputToggleKey(QChar key, const QString& current, bool& toggles)
{
    // toggles is cleared first, so every return leaves it set.
    toggles = false;
    if (key == QLatin1Char('\b') || IsMoveKey(key))
        return Outcome(KeyOutcome::Type);
    if (key == QLatin1Char(' ')) {
        toggles = true;
        return Outcome(KeyOutcome::Discard);
    }
    if (key == QLatin1Char('C') || key == QLatin1Char('O')) {
        // C or O changes the output only when it differs from the current text: current "C" with
        // key C gives false, while space always toggles.
        toggles = current != QString(key);
        return Outcome(KeyOutcome::Discard);
    }
    return Outcome(KeyOutcome::Refuse);
}

QChar KeyCharacter(int qtKey, const QString& text)
{
    switch (qtKey) {
    case Qt::Key_Backspace: return QLatin1Char('\b');
    case Qt::Key_Tab:
    // Backtab maps to the same '\t' as Tab, so the rules cannot tell the two apart.
    case Qt::Key_Backtab: return QLatin1Char('\t');
    case Qt::Key_Return:
    case Qt::Key_Enter: return QLatin1Char('\r');
    default: break;
    }
    // The null character returned here is accepted by no rule: UnitEditKey discards it and every
    // other rule refuses it.
    if (text.isEmpty() || !text.at(0).isPrint())
        return QChar();
    // Upper-casing lets the rules test capitals only: 'm' arrives as 'M'.
    return text.at(0).toUpper();
}

}  // namespace kov
