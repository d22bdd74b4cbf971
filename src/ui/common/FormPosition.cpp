#include "ui/common/FormPosition.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "settings/SettingsStore.h"

namespace kov {

void SaveFormPosition(const QWidget& form)
{
    SaveFormPosition(form, form.objectName());
}

void SaveFormPosition(const QWidget& form, const QString& section)
{
    SettingsStore store;
    // The frame's top-left corner, as the window manager reports it.
    const QPoint position = form.frameGeometry().topLeft();
    store.WriteInteger(section, QStringLiteral("Left"), position.x());
    store.WriteInteger(section, QStringLiteral("Top"), position.y());
}

void RestoreFormPosition(QWidget& form)
{
    RestoreFormPosition(form, form.objectName());
}

void RestoreFormPosition(QWidget& form, const QString& section)
{
    SettingsStore store;
    const int left = store.ReadInteger(section, QStringLiteral("Left"), -1);
    const int top = store.ReadInteger(section, QStringLiteral("Top"), -1);
    QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    if (left == -1 || top == -1 || area.width() < left + 20 || area.height() < top + 20) {
        const QSize size = form.frameGeometry().size().expandedTo(form.size());
        form.move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
        return;
    }
    form.move(left, top);
}

}  // namespace kov
