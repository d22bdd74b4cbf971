/*
 * Routes every dialog through one Prompt chosen at each call: the one a test installed, else a
 * static WidgetPrompt. WidgetPrompt runs each Qt dialog modally, first raising it above any
 * visible stay-on-top window of the program. It turns the outcome into an Answer, an empty string
 * or nullptr. DialogFilter translates the program's pipe-separated filters into the name-filter
 * form both file dialogs take.
 */
#include "ui/common/Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

namespace kov {

namespace {

Prompt*& InstalledPrompt()
{
    // A function-local static starts null before any call, and SetPrompt and CurrentPrompt share
    // it.
    static Prompt* prompt = nullptr;
    return prompt;
}

}  // namespace

Prompt& CurrentPrompt()
{
    // Built on the first call and used whenever nothing is installed, including after
    // SetPrompt(nullptr).
    static WidgetPrompt real;
    Prompt* installed = InstalledPrompt();
    return installed ? *installed : real;
}

void SetPrompt(Prompt* prompt)
{
    InstalledPrompt() = prompt;
}

QString DialogFilter(const QString& programFilter)
{
    const QStringList parts = programFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Texts and patterns come in pairs, so a trailing text without a pattern is dropped: "A|*.a|B"
    // gives only A's entry.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        // The pattern list is what the dialog matches on; both cases of the extension are offered
        // because file names on this system are case-sensitive.
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            // "*.*" becomes "*", which also matches names without any dot.
            if (trimmed == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            patterns << trimmed.toLower();
            // "*.Rta" gives "*.rta *.RTA"; a pattern without letters is listed once.
            if (trimmed.toUpper() != trimmed.toLower())
                patterns << trimmed.toUpper();
        }
        // "*.rta;*.RTA" would otherwise list each case twice.
        patterns.removeDuplicates();
        // The text may already show a pattern in parentheses ("RTA file(*.rta)"); the dialog reads
        // the last parenthesised list, so ours goes at the end.
        filters << text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    // Example: "RTA file|*.rta|All|*.*" gives "RTA file (*.rta *.RTA);;All (*)".
    return filters.join(QStringLiteral(";;"));
}

void KeepAboveStayOnTopWindows(QWidget& window)
{
    const bool onTopShown = [&] {
        // Skips the window itself, so its own flag cannot keep it on top.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window && top->isVisible() && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                return true;
        return false;
    }();
    // Compares both ways, so the flag is also cleared when no other stay-on-top window is shown
    // any more.
    if (onTopShown != window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const bool visible = window.isVisible();
        window.setWindowFlag(Qt::WindowStaysOnTopHint, onTopShown);
        if (visible)
            window.show();  // changing the flags hides a window
    }
}

void WidgetPrompt::Beep()
{
    QApplication::beep();
}

Prompt::Answer WidgetPrompt::Ask(QWidget* parent, const QString& text, Icon icon, Buttons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(QApplication::applicationName());
    KeepAboveStayOnTopWindows(box);
    // The texts use CR LF line breaks; the box wants plain line feeds.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // Every case returns; the final Cancel is reached only for a value outside the four.
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return Answer::Ok;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        // Any result but Ok, including closing the box, counts as Cancel.
        return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    case Buttons::YesNoCancel: {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        const int pressed = box.exec();
        // Yes and No map directly, and any other result is Cancel.
        return pressed == QMessageBox::Yes ? Answer::Yes : pressed == QMessageBox::No ? Answer::No : Answer::Cancel;
    }
    }
    return Answer::Cancel;
}

QString WidgetPrompt::OpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                                   const QString& directory)
{
    QFileDialog dialog(parent, caption, directory, DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    KeepAboveStayOnTopWindows(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString WidgetPrompt::SaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                   const QString& defaultExtension, const QString& directory)
{
    QFileDialog dialog(parent, caption, directory, DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = defaultExtension;
    // Both ".rta" and "rta" give the suffix rta, which the dialog appends to a typed name that has
    // none.
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    KeepAboveStayOnTopWindows(dialog);
    // The overwrite question is asked by the dialog itself (it is on by default).
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QAction* WidgetPrompt::Popup(QMenu& menu, const QPoint& globalPosition)
{
    // A menu that lays out its entries itself (the state-number popup) names the entry chosen in
    // the property "chosenAction", since QMenu::exec only knows its own rows.
    menu.setProperty("chosenAction", QVariant());
    // exec returns nullptr for a choice outside its own rows. The property, cleared just before so
    // an earlier popup's choice cannot come back, supplies that choice.
    QAction* chosen = menu.exec(globalPosition);
    if (!chosen)
        chosen = qobject_cast<QAction*>(menu.property("chosenAction").value<QObject*>());
    return chosen;
}

QString WidgetPrompt::ChooseItem(QWidget* parent, const QString& caption, const QString& label,
                                 const QStringList& items)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    // Not editable, so only a listed item can come back.
    dialog.setComboBoxEditable(false);
    KeepAboveStayOnTopWindows(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QString WidgetPrompt::Password(QWidget* parent, const QString& caption, const QString& label)
{
    bool ok = false;
    // ok tells Cancel apart from an accepted empty text, though both return an empty string.
    const QString typed = QInputDialog::getText(parent, caption, label, QLineEdit::Password, QString(), &ok);
    return ok ? typed : QString();
}

}  // namespace kov
