/*
 * Measures text and tables for a paint device and turns them into bands of positioned items that
 * PaintBand later draws. A LayoutContext holds one font per role, made for its device, and line
 * height, ascent, width and wrapping are all measured with those fonts. AddText, AddLabelled and
 * AddRow place wrapped text in a band and grow its height. TableRowBands builds a table as one
 * band per row so page flow can split it. Merge, TableBand and SideBySide combine bands by offset.
 */
#include "print/ReportLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kov::print {

namespace {

QFont MakeFont(double points, bool bold, bool italic, QPaintDevice* device)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    // Kerning and hinting tuned for the screen would make measured and printed widths differ.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Any letter spacing turns ligatures off: "fi" stays two letters that a reader of the PDF can
    // search for and copy.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    // Binding the font to the device makes its metrics follow the device's resolution rather than
    // the screen's.
    return QFont(font, device);
}

}  // namespace

void Band::Merge(const Band& other, double dx, double dy)
{
    for (Item item : other.items) {
        item.rect.translate(dx, dy);
        items.push_back(std::move(item));
    }
    // Height only grows: a 30-tall band merged at dy 100 into a 50-tall band gives 130, while
    // merged at dy 0 it leaves 50.
    height = std::max(height, dy + other.height);
}

// A point is 1/72 inch, so at 1200 dpi this factor is about 16.67 pixels per point.
LayoutContext::LayoutContext(QPaintDevice* device)
    : device_(device), pixelsPerPoint_(device->logicalDpiY() / 72.0)
{
    // Each font sits at its role's enumerator value; the sizes are printed point sizes, whatever
    // the device.
    fonts_[static_cast<std::size_t>(FontRole::Body)] = MakeFont(7.5, false, false, device);
    fonts_[static_cast<std::size_t>(FontRole::Bold)] = MakeFont(7.5, true, false, device);
    fonts_[static_cast<std::size_t>(FontRole::Heading)] = MakeFont(9.0, true, false, device);
    fonts_[static_cast<std::size_t>(FontRole::Caption)] = MakeFont(16.0, true, true, device);
    fonts_[static_cast<std::size_t>(FontRole::StateNumber)] = MakeFont(13.0, true, true, device);
    fonts_[static_cast<std::size_t>(FontRole::Small)] = MakeFont(7.0, false, false, device);
}

double LayoutContext::LineHeight(FontRole role) const
{
    return QFontMetricsF(Font(role), device_).lineSpacing();
}

double LayoutContext::Ascent(FontRole role) const
{
    return QFontMetricsF(Font(role), device_).ascent();
}

double LayoutContext::TextWidth(FontRole role, const QString& text) const
{
    return QFontMetricsF(Font(role), device_).horizontalAdvance(text);
}

QStringList LayoutContext::Wrap(FontRole role, const QString& text, double width) const
{
    // Tabs and line ends inside a field would be drawn as boxes; the reader sees blanks.
    QString plain = text;
    for (QChar& c : plain)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    QStringList lines;
    // Text that fits, and empty text, comes back as a single line. An empty line still takes one
    // line height in AddText.
    if (plain.isEmpty() || TextWidth(role, plain) <= width) {
        lines << plain;
        return lines;
    }
    QTextLayout layout(plain, Font(role), device_);
    QTextOption option;
    // Breaks at blanks where it can, and inside a word only when that word alone is wider than the
    // line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString piece = plain.mid(line.textStart(), line.textLength());
        while (piece.endsWith(QLatin1Char(' ')))
            piece.chop(1);
        // A blank at the start of a continued line would only push it right.
        if (!lines.isEmpty())
            while (piece.startsWith(QLatin1Char(' ')))
                piece.remove(0, 1);
        // Pieces left empty by trimming are dropped, except the first, so the list is never empty.
        if (!piece.isEmpty() || lines.isEmpty())
            lines << piece;
    }
    layout.endLayout();
    // The layout measures with the same font; a last check keeps a line from passing the width by
    // rounding alone.
    QStringList fitted;
    for (const QString& line : lines) {
        QString rest = line;
        // A line still wider than width plus half a pixel is cut at its longest prefix that fits,
        // and the remainder is tested again. Each cut keeps at least one character, so the loop
        // always progresses, and a lone character is kept even if wider.
        while (rest.size() > 1 && TextWidth(role, rest) > width + 0.5) {
            qsizetype cut = rest.size() - 1;
            while (cut > 1 && TextWidth(role, rest.left(cut)) > width)
                --cut;
            fitted << rest.left(cut);
            rest = rest.mid(cut);
        }
        fitted << rest;
    }
    return fitted;
}

double LayoutContext::AddText(Band& band, FontRole role, const QString& text, double x, double y, double width,
                              bool centered, QColor color) const
{
    const double lineHeight = LineHeight(role);
    const QStringList lines = Wrap(role, text, width);
    double top = y;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            const double advance = TextWidth(role, line);
            // Centred text wider than its cell starts at x instead of left of it.
            const double left = centered ? x + std::max(0.0, (width - advance) / 2.0) : x;
            Item item;
            item.kind = Item::Kind::Text;
            item.rect = QRectF(left, top, advance, lineHeight);
            item.text = line;
            item.font = role;
            item.color = color;
            band.items.push_back(std::move(item));
        }
        // Every line advances, empty or not, so the returned height is the number of lines times
        // the line height.
        top += lineHeight;
    }
    band.height = std::max(band.height, top);
    return top - y;
}

double LayoutContext::AddLabelled(Band& band, const QString& label, const QString& value, double x, double y,
                                  double width, FontRole valueFont) const
{
    const double labelWidth = std::min(TextWidth(FontRole::Bold, label), width);
    const double labelHeight = AddText(band, FontRole::Bold, label, x, y, width);
    // With no value only the label is placed, and the label's height is the result.
    if (value.isEmpty())
        return labelHeight;
    const double room = width - labelWidth - Pt(2.0);
    // A baseline shared with the label: a larger value font starts higher.
    const double shift = Ascent(FontRole::Bold) - Ascent(valueFont);
    // The value goes beside the label only when at least a third of the width is left and the
    // label fits on one line. Otherwise it goes below the label, indented 12 points.
    if (room >= width / 3.0 && labelHeight <= LineHeight(FontRole::Bold) + 0.5) {
        // shift is the bold ascent minus the value's. A smaller value font gives a positive shift,
        // and the value moves down by it. A larger one gives a negative shift, and the value
        // starts that far above y. Either way both baselines lie at y plus the bold ascent.
        const double top = y + std::min(0.0, shift);
        const double height = AddText(band, valueFont, value, x + labelWidth + Pt(2.0), top + std::max(0.0, shift), room);
        return std::max(labelHeight, height + std::max(0.0, shift));
    }
    return labelHeight + AddText(band, valueFont, value, x + Pt(12.0), y + labelHeight, width - Pt(12.0));
}

std::vector<double> LayoutContext::ColumnWidths(const Table& table, double width) const
{
    // Shares by weight, but never narrower than a column's heading when the table has room for all
    // headings; what a narrowed column needs is taken from the others in proportion.
    const std::size_t count = table.columns.size();
    std::vector<double> minimum(count, 0.0);
    double minimumTotal = 0.0;
    for (std::size_t c = 0; c < count; ++c) {
        // A minimum is the heading's width plus padding on both sides and one point; without
        // headings every minimum is 0.
        if (table.headings)
            minimum[c] = TextWidth(FontRole::Bold, table.columns[c].heading) + 2.0 * Padding() + Pt(1.0);
        minimumTotal += minimum[c];
    }
    // If even the headings do not fit, the minimums are dropped and the weights alone decide.
    if (minimumTotal > width)
        std::fill(minimum.begin(), minimum.end(), 0.0);
    std::vector<bool> fixed(count, false);
    std::vector<double> widths(count, 0.0);
    // Each pass shares what the fixed columns leave by the weights of the others. A column that
    // falls below its minimum is fixed at it and the pass repeats. Example: width 300, weights 1
    // and 9, minimums 50 and 10; pass one gives 30 and 270 and fixes the first at 50, and pass two
    // gives the second 250. Each repeat fixes at least one more column, so there are at most count
    // + 1 passes.
    for (bool changed = true; changed;) {
        changed = false;
        double rest = width, weights = 0.0;
        for (std::size_t c = 0; c < count; ++c) {
            if (fixed[c])
                rest -= minimum[c];
            else
                weights += table.columns[c].weight;
        }
        for (std::size_t c = 0; c < count; ++c) {
            if (fixed[c]) {
                widths[c] = minimum[c];
                continue;
            }
            // With no weight left to share, the free columns get 0.
            widths[c] = weights > 0.0 ? rest * table.columns[c].weight / weights : 0.0;
            if (widths[c] < minimum[c]) {
                fixed[c] = true;
                changed = true;
            }
        }
    }
    return widths;
}

double LayoutContext::AddRow(Band& band, const Table& table, const QStringList& cells, const std::vector<double>& widths,
                             double y, FontRole role) const
{
    const double pad = Padding();
    double x = 0.0;
    double height = LineHeight(role);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // Missing cells are blank; cells beyond the last column are ignored.
        const QString text = static_cast<qsizetype>(c) < cells.size() ? cells[static_cast<qsizetype>(c)] : QString();
        // A cell keeps at least 4 points for text even when the padding eats its column.
        const double cellWidth = std::max(Pt(4.0), widths[c] - 2.0 * pad);
        // The row is as tall as its tallest wrapped cell, and at least one line of the role.
        height = std::max(height, AddText(band, role, text, x + pad, y, cellWidth, table.columns[c].centered));
        x += widths[c];
    }
    band.height = std::max(band.height, y + height);
    return height;
}

double LayoutContext::AddTitles(Band& band, const Table& table, double width, double y) const
{
    double top = y;
    // One point separates the title from what follows; the subtitle is indented by the cell
    // padding.
    if (!table.title.isEmpty())
        top += AddText(band, FontRole::Heading, table.title, 0.0, top, width) + Pt(1.0);
    if (!table.subtitle.isEmpty())
        top += AddText(band, FontRole::Bold, table.subtitle, Padding(), top, width - Padding());
    return top - y;
}

namespace {

void AddLine(Band& band, QPointF from, QPointF to, double lineWidth)
{
    Item item;
    item.kind = Item::Kind::Line;
    item.rect = QRectF(from, to);
    item.lineWidth = lineWidth;
    band.items.push_back(std::move(item));
}

}  // namespace

Band LayoutContext::TableBand(const Table& table, double width) const
{
    Band band;
    for (const Band& piece : TableRowBands(table, width))
        band.Merge(piece, 0.0, band.height);
    return band;
}

std::vector<Band> LayoutContext::TableRowBands(const Table& table, double width) const
{
    const std::vector<double> widths = ColumnWidths(table, width);
    const double rule = Pt(0.5);
    std::vector<Band> bands;
    Band first;
    // The first band holds the titles, the headings, their rule and the first row, so a page never
    // ends with headings that have no row under them.
    double y = AddTitles(first, table, width, 0.0);
    const double tableTop = y;
    if (table.headings) {
        QStringList headings;
        for (const TableColumn& column : table.columns)
            headings << column.heading;
        y += AddRow(first, table, headings, widths, y, FontRole::Bold);
        AddLine(first, QPointF(0.0, y + rule / 2.0), QPointF(width, y + rule / 2.0), rule);
        // Without headings, a small space stands where the heading row and its rule would be.
        y += rule + Pt(1.0);
    } else {
        y += rule + Pt(1.5);
    }
    first.height = y;
    // The frame starts below the titles, which stay outside it.
    const double frameTop = tableTop;
    // With no rows, the titles and headings come back as one band, returned before any frame line
    // is added.
    if (table.rows.empty()) {
        bands.push_back(first);
        return bands;
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        Band row;
        const double height = AddRow(row, table, table.rows[r], widths, 0.0, FontRole::Body);
        // The row band is exactly as tall as its row, with no space between rows.
        row.height = height;
        if (r == 0) {
            first.Merge(row, 0.0, first.height);
            bands.push_back(std::move(first));
        } else {
            bands.push_back(std::move(row));
        }
    }
    // The frame's sides: each band draws its own part, so a split table stays framed on both pages.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        Band& band = bands[i];
        // Only the first band's sides start at the frame top. The others start at 0 and meet the
        // band above.
        const double top = i == 0 ? frameTop : 0.0;
        AddLine(band, QPointF(rule / 2.0, top), QPointF(rule / 2.0, band.height), rule);
        AddLine(band, QPointF(width - rule / 2.0, top), QPointF(width - rule / 2.0, band.height), rule);
        if (i == 0)
            AddLine(band, QPointF(0.0, top + rule / 2.0), QPointF(width, top + rule / 2.0), rule);
    }
    Band& last = bands.back();
    // The last band gains 1.5 points below its last row, and the bottom rule lies in that space.
    last.height += Pt(1.5);
    AddLine(last, QPointF(0.0, last.height - rule / 2.0), QPointF(width, last.height - rule / 2.0), rule);
    // The sides of the last band were drawn to its old height. Its vertical lines, the ones with
    // equal left and right, are stretched to meet the bottom rule.
    for (Item& item : last.items)
        if (item.kind == Item::Kind::Line && item.rect.left() == item.rect.right())
            item.rect.setBottom(last.height);
    return bands;
}

// The result is as tall as the taller band; rightX is where the right band's left edge lands.
Band SideBySide(const Band& left, const Band& right, double rightX)
{
    Band band;
    band.Merge(left, 0.0, 0.0);
    band.Merge(right, rightX, 0.0);
    return band;
}

void PaintBand(QPainter& painter, const LayoutContext& context, const Band& band, QPointF origin)
{
    for (const Item& item : band.items) {
        const QRectF rect = item.rect.translated(origin);
        switch (item.kind) {
        case Item::Kind::Text:
            painter.setFont(context.Font(item.font));
            painter.setPen(item.color);
            // drawText at a point takes the baseline, so the item's top is moved down by the
            // font's ascent.
            painter.drawText(QPointF(rect.left(), rect.top() + context.Ascent(item.font)), item.text);
            break;
        case Item::Kind::Line:
            // Flat caps end a line exactly at its points, so rules meet the frame without running
            // past it.
            painter.setPen(QPen(Qt::black, item.lineWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case Item::Kind::Box:
            painter.fillRect(rect, item.color);
            break;
        case Item::Kind::Logo:
            PaintLogo(painter, rect);
            break;
        case Item::Kind::Picture:
            if (item.paint) {
                // save and restore keep whatever the picture's callback changes, such as pen,
                // transform or clip, from reaching later items.
                painter.save();
                item.paint(painter, rect);
                painter.restore();
            }
            break;
        }
    }
}

void PaintLogo(QPainter& painter, const QRectF& square)
{
    // A rounded tile with one cycle of a sine wave crossed by a step: a signal and the moment a relay
    // trips. Drawn, so it is sharp at any printer resolution.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The tile is square, as wide as the shorter side of the given rect, and sits at its top-left
    // corner.
    const double side = std::min(square.width(), square.height());
    const QRectF tile(square.topLeft(), QSizeF(side, side));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x4e, 0x79));
    painter.drawRoundedRect(tile, side * 0.18, side * 0.18);

    QPainterPath wave;
    const double left = tile.left() + side * 0.14, right = tile.right() - side * 0.14;
    const double middle = tile.top() + side * 0.48, amplitude = side * 0.22;
    // 65 points trace one full sine cycle across the inner width, 14% of the side in from each
    // edge.
    for (int i = 0; i <= 64; ++i) {
        const double t = i / 64.0;
        const QPointF point(left + t * (right - left), middle - amplitude * std::sin(2.0 * M_PI * t));
        if (i == 0)
            wave.moveTo(point);
        else
            wave.lineTo(point);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, side * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(wave);

    QPainterPath step;
    step.moveTo(left, tile.bottom() - side * 0.14);
    // The step rises at 55% of the inner width, from 14% to 26% of the side above the bottom.
    step.lineTo(left + (right - left) * 0.55, tile.bottom() - side * 0.14);
    step.lineTo(left + (right - left) * 0.55, tile.bottom() - side * 0.26);
    step.lineTo(right, tile.bottom() - side * 0.26);
    painter.setPen(QPen(QColor(0xf2, 0xa9, 0x00), side * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(step);
    // Restoring undoes the antialiasing, pen and brush set for the logo.
    painter.restore();
}

}  // namespace kov::print
