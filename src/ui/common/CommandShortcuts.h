#pragma once
// The window commands' shortcuts win over the focused control's own use of the key while the
// command is enabled: Ctrl+A stops the KTU even when a memo has the focus (where the key would
// select all), Ctrl+X downloads and runs (not cut), Ctrl+End goes to a state (not end of text).
// With the command disabled the control keeps its key.

#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QWidget;

namespace kov {

class CommandShortcuts : public QObject {
    Q_OBJECT
public:
    // Watches every key of the application on behalf of the actions of `window`; an action with
    // the context Qt::ApplicationShortcut wins in every window of the program (not behind a modal
    // dialog), the others only in `window` itself.
    explicit CommandShortcuts(QWidget& window);
    ~CommandShortcuts() override;

    // The enabled action of the window whose shortcut the key is, for a key in `focus`; or nullptr.
    QAction* CommandFor(const QKeyEvent& key, const QWidget* focus) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace kov
