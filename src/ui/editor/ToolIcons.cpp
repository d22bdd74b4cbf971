/*
 * Draws each tool-bar picture at run time into a transparent, antialiased kSize-square pixmap and
 * wraps it in a QIcon. Four helpers draw the shared shapes: a filled triangle, an outlined page, a
 * bold centred label and a row of three state blocks. Each helper sets its own pen and brush
 * before drawing. ToolIcon picks one drawing per ToolPicture value, and later shapes paint over
 * earlier ones, so the order of calls within a case is what puts a label on top of its page or
 * blocks.
 */
#include "ui/editor/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace kov {

namespace {

constexpr int kSize = 24;

// Fills a triangle pointing right or left that spans y 5 to 19 around y 12; the pen is cleared, so
// the shape has no outline and the painter keeps no pen afterwards.
void Arrow(QPainter& p, bool right, QColor color)
{
    QPolygonF triangle;
    if (right)
        triangle << QPointF(8, 5) << QPointF(18, 12) << QPointF(8, 19);
    else
        triangle << QPointF(16, 5) << QPointF(6, 12) << QPointF(16, 19);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawPolygon(triangle);
}

// The half-pixel corner puts the 1-pixel grey pen on pixel centres, so the page edge stays sharp
// under antialiasing; the 13 by 17 page spans x 5.5 to 18.5 and y 3.5 to 20.5.
void Sheet(QPainter& p, QColor fill)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(fill);
    p.drawRect(QRectF(5.5, 3.5, 13, 17));
}

// Centres text in area, which defaults to the whole icon; it reuses the painter's font made bold
// at pixelSize, and leaves that font and pen set for whatever is drawn next.
void Label(QPainter& p, const QString& text, QColor color, int pixelSize, QRectF area = QRectF(0, 0, kSize, kSize))
{
    QFont font = p.font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    p.drawText(area, Qt::AlignCenter, text);
}

// Draws three 5 by 10 blocks at x 2.5, 9.5 and 16.5; only the block whose index equals highlighted
// gets mark, and a value outside 0 to 2 leaves all three light grey.
void StateBlocks(QPainter& p, int highlighted, QColor mark)
{
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(i == highlighted ? mark : QColor(235, 235, 235));
        p.drawRect(QRectF(2.5 + i * 7, 7.5, 5, 10));
    }
}

}  // namespace

QIcon ToolIcon(ToolPicture picture)
{
    // A new pixmap's contents are undefined, so it is filled transparent before anything is
    // painted.
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 90, 200), green(20, 150, 40), red(200, 40, 30), dark(50, 50, 50);
    switch (picture) {
    case ToolPicture::NewTest: Sheet(p, Qt::white); Label(p, "+", green, 14); break;
    case ToolPicture::OpenTest:
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(3.5, 8.5, 17, 11));
        p.drawRect(QRectF(3.5, 6.5, 7, 2));
        break;
    case ToolPicture::SaveTest:
        p.setPen(QPen(dark, 1));
        p.setBrush(blue);
        p.drawRect(QRectF(4.5, 4.5, 15, 15));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 4.5, 9, 6));
        break;
    case ToolPicture::PreviousState: Arrow(p, false, blue); break;
    case ToolPicture::NextState: Arrow(p, true, blue); break;
    case ToolPicture::GoToState: Label(p, "#", blue, 17); break;
    // The plus sign goes in the 8-pixel strip above the blocks, which start at y 7.5, centred over
    // the middle block.
    case ToolPicture::InsertState: StateBlocks(p, 1, green); Label(p, "+", green, 12, QRectF(0, 0, 24, 8)); break;
    // The strip from x 14 to 24 sits above the third block, at x 16.5, which is the one
    // highlighted.
    case ToolPicture::AppendState: StateBlocks(p, 2, green); Label(p, "+", green, 12, QRectF(14, 0, 10, 8)); break;
    case ToolPicture::DeleteState: StateBlocks(p, 1, red); Label(p, "x", red, 12, QRectF(0, 0, 24, 8)); break;
    // The arrow is centred in the strip from y 15 to 24, at the foot of the blocks.
    case ToolPicture::MoveState: StateBlocks(p, 0, QColor(250, 210, 80)); Label(p, "\u2192", dark, 12, QRectF(0, 15, 24, 9)); break;
    case ToolPicture::CopyState: StateBlocks(p, 0, QColor(120, 190, 250)); Label(p, "\u2192", dark, 12, QRectF(0, 15, 24, 9)); break;
    case ToolPicture::FrontPanel:
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(210, 210, 210));
        p.drawRect(QRectF(2.5, 5.5, 19, 13));
        p.setBrush(green);
        p.drawEllipse(QPointF(8, 12), 2.5, 2.5);
        p.setBrush(red);
        p.drawEllipse(QPointF(16, 12), 2.5, 2.5);
        break;
    // The down arrow fills the left half of the icon, then the green triangle is drawn across the
    // whole icon over it.
    case ToolPicture::DownloadRun: Label(p, "\u2193", blue, 16, QRectF(0, 0, 12, 24)); Arrow(p, true, green); break;
    case ToolPicture::RunLoaded: Arrow(p, true, green); break;
    case ToolPicture::DownloadFile: Sheet(p, Qt::white); Label(p, "\u2193", blue, 14); break;
    case ToolPicture::Abort:
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case ToolPicture::TestStatus: Label(p, "?", blue, 17); break;
    case ToolPicture::TestResults: Sheet(p, QColor(255, 255, 220)); Label(p, "R", dark, 12); break;
    case ToolPicture::Comtrade:
        // The braces give the QPainterPath its own scope, because a variable declared directly
        // under a case label could be jumped over by the switch.
        p.setPen(QPen(blue, 1.6));
        {
            QPainterPath wave;
            wave.moveTo(2, 12);
            wave.cubicTo(6, 2, 8, 2, 12, 12);
            wave.cubicTo(16, 22, 18, 22, 22, 12);
            p.drawPath(wave);
        }
        break;
    }
    // Painting is ended before the pixmap is turned into an icon, so the painter no longer holds
    // the pixmap when the QIcon is built from it.
    p.end();
    return QIcon(pixmap);
}

}  // namespace kov
