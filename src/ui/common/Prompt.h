#pragma once
// Every message box, question, beep, file dialog and popup choice of the windows goes through this
// one interface, so that a test can answer questions and read messages without a person.

#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace kov {

class Prompt {
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompt() = default;

    virtual void Beep() = 0;
    // A modal box with the given icon and buttons; returns the button pressed (closing the box
    // counts as Cancel or No).
    virtual Answer Ask(QWidget* parent, const QString& text, Icon icon, Buttons buttons) = 0;

    // Open and save dialogs. filter uses the program's own form "Text|*.ext|Text|*.*"; an empty
    // result means the user cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& directory) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& defaultExtension, const QString& directory) = 0;

    // Shows the popup at a screen position and returns the entry chosen, or nullptr when dismissed.
    virtual QAction* Popup(QMenu& menu, const QPoint& globalPosition) = 0;

    // One name picked from a list; empty when cancelled.
    virtual QString ChooseItem(QWidget* parent, const QString& caption, const QString& label,
                               const QStringList& items) = 0;

    // A password typed without being shown; empty when cancelled (and where no one can type one).
    virtual QString Password(QWidget* /*parent*/, const QString& /*caption*/, const QString& /*label*/) { return {}; }

    // ---- Shorthands used by the windows ----
    // A plain box with OK (field validation failures, link errors).
    void Message(QWidget* parent, const QString& text) { Ask(parent, text, Icon::None, Buttons::Ok); }
    void Information(QWidget* parent, const QString& text) { Ask(parent, text, Icon::Information, Buttons::Ok); }
    void Error(QWidget* parent, const QString& text) { Ask(parent, text, Icon::Error, Buttons::Ok); }
    // Beep, then a plain box: how editors refuse a value.
    void Refuse(QWidget* parent, const QString& text)
    {
        Beep();
        Message(parent, text);
    }
};

// The prompt every window uses. Defaults to the real dialogs; tests install their own.
Prompt& CurrentPrompt();
// Installs prompt (not owned; nullptr restores the real dialogs).
void SetPrompt(Prompt* prompt);

// A window about to open while a stay-on-top window of the program (the result viewer) is up is
// kept above it too, so that no question or dialog opens hidden behind it.
void KeepAboveStayOnTopWindows(QWidget& window);

// Converts "Text|*.ext|Text|*.*" to the form the file dialogs take ("Text (*.ext);;Text (*)").
QString DialogFilter(const QString& programFilter);

// The real dialogs.
class WidgetPrompt : public Prompt {
public:
    void Beep() override;
    Answer Ask(QWidget* parent, const QString& text, Icon icon, Buttons buttons) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& directory) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& defaultExtension, const QString& directory) override;
    QAction* Popup(QMenu& menu, const QPoint& globalPosition) override;
    QString ChooseItem(QWidget* parent, const QString& caption, const QString& label,
                       const QStringList& items) override;
    QString Password(QWidget* parent, const QString& caption, const QString& label) override;
};

}  // namespace kov
