#pragma once
// Windows remember where the user left them, in the settings section named after the window.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;
class QString;

namespace kov {

// Where a window whose frame has frameSize goes for a stored Left and Top, given the screens'
// available areas (the window's own screen first): the stored place when the corner and the 20
// pixels right of and below it are on one of them, else the centre of the first.
QPoint PlacedPosition(int left, int top, const QSize& frameSize, const QList<QRect>& areas);

// Writes the window's "Left" and "Top" (screen pixels) into its section (the window's object name
// unless a section is given).
void SaveFormPosition(const QWidget& form);
void SaveFormPosition(const QWidget& form, const QString& section);

// Places the window at its stored "Left", "Top"; centred on the screen when either is missing (-1)
// or when fewer than 20 pixels of the window would remain on the screen right of or below them.
void RestoreFormPosition(QWidget& form);
void RestoreFormPosition(QWidget& form, const QString& section);

}  // namespace kov
