#include "ui/common/CommandShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kov {

CommandShortcuts::CommandShortcuts(QWidget& window) : QObject(&window), window_(&window)
{
    setObjectName(QStringLiteral("CommandShortcuts"));
    qApp->installEventFilter(this);
}

CommandShortcuts::~CommandShortcuts()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QAction* CommandShortcuts::CommandFor(const QKeyEvent& key, const QWidget* focus) const
{
    if (!window_ || !focus || key.key() == Qt::Key_unknown)
        return nullptr;
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Plain typing belongs to the control; only keys with Ctrl, Alt or Meta can be commands.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return nullptr;
    const QKeySequence pressed(QKeyCombination(modifiers, static_cast<Qt::Key>(key.key())));
    // While a modal dialog is up the window's commands cannot run; the dialog keeps its keys.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window_)
        return nullptr;
    const bool inWindow = focus->window() == window_;
    for (QAction* action : window_->findChildren<QAction*>()) {
        if (!action->isEnabled())
            continue;
        if (!inWindow && action->shortcutContext() != Qt::ApplicationShortcut)
            continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch)
                return action;
    }
    return nullptr;
}

bool CommandShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!CommandFor(*key, static_cast<QWidget*>(watched)))
        return false;
    // Not accepted: the control does not claim the key, so the shortcut map delivers it to the
    // command. Filtered: the control never sees the override request.
    key->ignore();
    return true;
}

}  // namespace kov
