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
    const QByteArray name = section.toLatin1();
    const auto keys = settings::WindowPosition(QLatin1String(name));
    // The frame's top-left corner, as the window manager reports it.
    const QPoint position = form.frameGeometry().topLeft();
    store.Write(keys.Left, position.x());
    store.Write(keys.Top, position.y());
}

void RestoreFormPosition(QWidget& form)
{
    RestoreFormPosition(form, form.objectName());
}

void RestoreFormPosition(QWidget& form, const QString& section)
{
    const SettingsStore store;
    const QByteArray name = section.toLatin1();
    const auto keys = settings::WindowPosition(QLatin1String(name));
    const int left = store.Read(keys.Left);
    const int top = store.Read(keys.Top);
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
