#include "ui/common/FormPosition.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include "settings/SettingsStore.h"

namespace kov {

namespace {

// How much of a window must stay on the screen right of and below its stored corner.
constexpr int kVisibleMargin = 20;

}  // namespace

QPoint PlacedPosition(int left, int top, const QSize& frameSize, const QList<QRect>& areas)
{
    const QRect primary = areas.isEmpty() ? QRect(0, 0, 1024, 768) : areas.first();
    const QPoint centred(primary.x() + (primary.width() - frameSize.width()) / 2,
                         primary.y() + (primary.height() - frameSize.height()) / 2);
    if (left == -1 || top == -1)
        return centred;
    // The stored corner and the 20 pixels right of and below it lie on one screen: the window is
    // put back exactly there. Otherwise (a screen that is gone or smaller, a position written
    // while the window was dragged off screen) it is brought back to the centre.
    const QPoint corner(left, top);
    const QPoint inside(left + kVisibleMargin - 1, top + kVisibleMargin - 1);
    for (const QRect& area : areas)
        if (area.contains(corner) && area.contains(inside))
            return corner;
    return centred;
}

void SaveFormPosition(const QWidget& form)
{
    SaveFormPosition(form, form.objectName());
}

void SaveFormPosition(const QWidget& form, const QString& section)
{
    SettingsStore store;
    const QByteArray name = section.toLatin1();
    const auto keys = settings::WindowPosition(QLatin1String(name));
    // The top-left corner of the window's contents: that is what RestoreFormPosition places, so a
    // window reopened as often as the user likes stays where it was, whatever frame the window
    // manager draws around it (and whether it knows that frame yet when the window opens).
    const QPoint position = form.geometry().topLeft();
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
    QList<QRect> areas;
    QScreen* own = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    if (own)
        areas << own->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != own)
            areas << screen->availableGeometry();
    // A window placed before it is first shown has no size of its own yet: it takes the size its
    // layout asks for, which is the size it opens with.
    if (!form.isVisible() && !form.testAttribute(Qt::WA_Resized))
        form.adjustSize();
    // Before a window is shown its frame is not known; the frame of a window already on the screen
    // (the one that opens it) is the frame the window manager will draw, so the centre is the frame's.
    QMargins frame = form.frameGeometry().isValid() && form.isVisible()
                         ? QMargins(form.geometry().left() - form.frameGeometry().left(),
                                    form.geometry().top() - form.frameGeometry().top(),
                                    form.frameGeometry().right() - form.geometry().right(),
                                    form.frameGeometry().bottom() - form.geometry().bottom())
                         : QMargins();
    if (!form.isVisible())
        if (const QWidget* shown = form.parentWidget() ? form.parentWidget()->window() : QApplication::activeWindow();
            shown && shown->isVisible())
            frame = QMargins(shown->geometry().left() - shown->frameGeometry().left(),
                             shown->geometry().top() - shown->frameGeometry().top(),
                             shown->frameGeometry().right() - shown->geometry().right(),
                             shown->frameGeometry().bottom() - shown->geometry().bottom());
    const QSize size = form.size().grownBy(frame);
    QPoint placed = PlacedPosition(left, top, size, areas);
    // A centred window: PlacedPosition placed its frame; the contents start inside it. A stored
    // position is the contents' corner already.
    if (placed != QPoint(left, top))
        placed += QPoint(frame.left(), frame.top());
    // setGeometry places the contents (never the frame), as SaveFormPosition stored them.
    form.setGeometry(QRect(placed, form.size()));
}

}  // namespace kov
