#pragma once
// The pieces a printout is built from, measured for one paint device: wrapped text lines, rules and
// tables collected into bands (strips that are never cut across pages) and blocks (the title part,
// one state, ...). Building places every item; painting only draws what was placed.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class QPaintDevice;
class QPainter;

namespace kov::print {

enum class FontRole {
    Body,        // table cells and values
    Bold,        // labels and column headings
    Heading,     // table titles and "KOV 8130:"
    Caption,     // test title beside "KOV 8130:" (large, bold italic)
    StateNumber, // "State No:  n" (large, bold italic)
    Small,       // contact lines and footer
    Count
};

struct Item {
    enum class Kind { Text, Line, Box, Logo, Picture };
    Kind kind = Kind::Text;
    QRectF rect;  // text: the line's box (top-left and advance); line: from topLeft to bottomRight
    QString text;
    FontRole font = FontRole::Body;
    double lineWidth = 0.0;
    QColor color = Qt::black;
    // A picture: paints itself into rect (the painter is saved and restored around it).
    std::function<void(QPainter&, const QRectF&)> paint;
};

struct Band {
    double height = 0.0;
    std::vector<Item> items;  // positions relative to the band's top-left corner

    // Adds the other band's items shifted by (dx, dy); grows the height to cover them.
    void Merge(const Band& other, double dx, double dy);
};

struct Block {
    std::vector<Band> bands;
    QString continued;  // the line over its bands on a further page ("State No:  7 (continued)")
};

// One column of a table: its heading, its share of the table's width and its alignment.
struct TableColumn {
    QString heading;
    double weight = 1.0;
    bool centered = false;
};

struct Table {
    QString title;      // drawn above the table; none when empty
    QString subtitle;   // a second line above the column headings; none when empty
    std::vector<TableColumn> columns;
    std::vector<QStringList> rows;
    bool headings = true;  // false: no heading row
};

// Fonts and measures of one paint device. Sizes are given in points and kept in device pixels.
class LayoutContext {
public:
    explicit LayoutContext(QPaintDevice* device);

    double Pt(double points) const { return points * pixelsPerPoint_; }
    const QFont& Font(FontRole role) const { return fonts_[static_cast<std::size_t>(role)]; }
    double LineHeight(FontRole role) const;
    double Ascent(FontRole role) const;
    double TextWidth(FontRole role, const QString& text) const;
    QPaintDevice* Device() const { return device_; }

    // The text broken into lines no wider than width: at blanks where possible, anywhere inside a
    // word that is too long by itself. An empty text is one empty line.
    QStringList Wrap(FontRole role, const QString& text, double width) const;

    // Adds the wrapped text at (x, y) to the band and returns the height it takes.
    double AddText(Band& band, FontRole role, const QString& text, double x, double y, double width,
                   bool centered = false, QColor color = Qt::black) const;
    // A label followed by its value on the same line; the value wraps in the room left beside the
    // label (below it when less than a third of the width is left). Returns the height taken.
    double AddLabelled(Band& band, const QString& label, const QString& value, double x, double y, double width,
                       FontRole valueFont = FontRole::Body) const;

    // The whole table as one band of the given width.
    Band TableBand(const Table& table, double width) const;
    // The table as bands that a page break may fall between: the titles and heading row with the
    // first row, then one band per further row.
    std::vector<Band> TableRowBands(const Table& table, double width) const;

    // Small gaps of the layout.
    double Padding() const { return Pt(3.0); }
    double Gap() const { return Pt(8.0); }

private:
    std::vector<double> ColumnWidths(const Table& table, double width) const;
    double AddRow(Band& band, const Table& table, const QStringList& cells, const std::vector<double>& widths,
                  double y, FontRole role) const;
    double AddTitles(Band& band, const Table& table, double width, double y) const;

    QPaintDevice* device_;
    double pixelsPerPoint_;
    std::array<QFont, static_cast<std::size_t>(FontRole::Count)> fonts_;
};

// Two columns of bands side by side as one band: left at x 0, right at x rightX.
Band SideBySide(const Band& left, const Band& right, double rightX);

// Draws the band's items with the band's top-left corner at origin.
void PaintBand(QPainter& painter, const LayoutContext& context, const Band& band, QPointF origin);

// The program's logo, drawn into a square of the given side.
void PaintLogo(QPainter& painter, const QRectF& square);

}  // namespace kov::print
