/*
 * Lays a list of sections out on pages and paints them. Layout fixes one body height for the whole
 * document from the tallest footer and builds each section's blocks for that body. It passes their
 * band heights to FlowBlocks and records one page plan and one numbered footer per page, each
 * section starting on a new page. Paint computes that layout for the device it paints on. For each
 * page it draws the continuation line, the placed bands and the footer at the bottom.
 */
#include "print/ReportDocument.h"

#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace kov::print {

ReportDocument::ReportDocument(QDateTime printedAt) : printedAt_(std::move(printedAt)) {}
ReportDocument::~ReportDocument() = default;
ReportDocument::ReportDocument(ReportDocument&&) noexcept = default;
ReportDocument& ReportDocument::operator=(ReportDocument&&) noexcept = default;

void ReportDocument::AddSection(std::unique_ptr<ReportSection> section)
{
    // A null section is dropped, so every stored section can be built and asked for its footer.
    if (section)
        sections_.push_back(std::move(section));
}

Band ReportDocument::FooterBand(const LayoutContext& context, const FooterTexts& texts, int page, double width) const
{
    // File name on the left (it may be long and wrap), date and page number on the right.
    Band band;
    const double rule = context.Pt(0.5);
    Item line;
    line.kind = Item::Kind::Line;
    // The rule is drawn centred on half its width, so its full thickness stays inside the band.
    line.rect = QRectF(QPointF(0.0, rule / 2.0), QPointF(width, rule / 2.0));
    line.lineWidth = rule;
    band.items.push_back(line);
    const double top = rule + context.Pt(2.0);
    const QString date = printedAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString pageText = QString::number(page);
    // The right part is wide enough for the date and a five-digit page number, but never more than
    // 40% of the width. The file name gets what is left, less an 8-point gap.
    const double rightWidth = std::min(width * 0.4,
                                       context.TextWidth(FontRole::Bold, texts.dateLabel + QLatin1Char(' ')) +
                                           context.TextWidth(FontRole::Small, date) +
                                           context.TextWidth(FontRole::Bold, QStringLiteral("   ") + texts.pageLabel + QLatin1Char(' ')) +
                                           context.TextWidth(FontRole::Small, QStringLiteral("99999")) + context.Pt(4.0));
    const double leftWidth = width - rightWidth - context.Pt(8.0);
    double height = context.AddLabelled(band, texts.fileLabel + QLatin1Char(' '), texts.title, 0.0, top, leftWidth,
                                        FontRole::Small);
    Band right;
    const double dateHeight = context.AddLabelled(right, texts.dateLabel + QLatin1Char(' '), date, 0.0, 0.0, rightWidth,
                                                  FontRole::Small);
    Band pageBand;
    context.AddLabelled(pageBand, texts.pageLabel + QLatin1Char(' '), pageText, 0.0, 0.0, rightWidth, FontRole::Small);
    // The page number right-aligned under the date.
    double pageWidth = 0.0;
    // The widest item of the page number gives its width. The merge then shifts the number so it
    // ends at rightWidth, one date height below the top.
    for (const Item& item : pageBand.items)
        pageWidth = std::max(pageWidth, item.rect.right());
    right.Merge(pageBand, rightWidth - pageWidth, dateHeight);
    band.Merge(right, width - rightWidth, top);
    band.height = std::max(band.height, top + height);
    return band;
}

DocumentLayout ReportDocument::Layout(const LayoutContext& context, double width, double height) const
{
    DocumentLayout layout;
    layout.width = width;
    layout.height = height;
    // Every footer is as tall as the tallest one, so every page has the same body.
    double footerHeight = 0.0;
    // Measured with page 99999, the widest number the footer reserves room for, so no real page's
    // footer is taller than the height assumed here.
    for (const auto& section : sections_)
        footerHeight = std::max(footerHeight, FooterBand(context, section->Footer(), 99999, width).height);
    const double footerGap = context.Pt(6.0);
    // The body is never shorter than 72 points, even when the footer takes most of the page.
    layout.bodyHeight = std::max(context.Pt(72.0), height - footerHeight - footerGap);

    int pageNumber = 0;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        std::vector<Block> blocks = sections_[static_cast<std::size_t>(s)]->Build(context, width, layout.bodyHeight);
        std::vector<std::vector<double>> heights;
        for (const Block& block : blocks) {
            std::vector<double> bands;
            for (const Band& band : block.bands)
                bands.push_back(band.height);
            heights.push_back(std::move(bands));
        }
        // Room for the bold line that Paint draws at the top of a page whose block goes on from
        // the previous page.
        const double continuation = context.LineHeight(FontRole::Bold) + context.Pt(4.0);
        for (PagePlan& plan : FlowBlocks(heights, layout.bodyHeight, context.Gap() * 1.5, continuation)) {
            DocumentLayout::Page page;
            page.section = s;
            // Numbers run across sections, so the first page of a later section follows on from
            // the last page of the one before.
            page.number = ++pageNumber;
            page.plan = std::move(plan);
            // footers stay parallel to pages: Paint takes footers[p] as the footer of pages[p].
            Band footer = FooterBand(context, sections_[static_cast<std::size_t>(s)]->Footer(), page.number, width);
            layout.footers.push_back(std::move(footer));
            layout.pages.push_back(std::move(page));
        }
        layout.sections.push_back(std::move(blocks));
    }
    return layout;
}

bool ReportDocument::Paint(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const LayoutContext context(&device);
    // The layout is recomputed here from the device's own size and resolution, because every
    // measure depends on them.
    const double width = device.width();
    const double height = device.height();
    const DocumentLayout layout = Layout(context, width, height);
    for (std::size_t p = 0; p < layout.pages.size(); ++p) {
        // The first page exists once the painter begins; each later page needs newPage. On failure
        // the painter is ended before returning.
        if (p > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        const DocumentLayout::Page& page = layout.pages[p];
        const std::vector<Block>& blocks = layout.sections[static_cast<std::size_t>(page.section)];
        if (page.plan.continuedBlock >= 0) {
            Band line;
            context.AddText(line, FontRole::Bold, blocks[static_cast<std::size_t>(page.plan.continuedBlock)].continued,
                            0.0, 0.0, width);
            PaintBand(painter, context, line, QPointF(0.0, 0.0));
        }
        for (const PlacedBand& placed : page.plan.bands) {
            const Band& band = blocks[static_cast<std::size_t>(placed.block)].bands[static_cast<std::size_t>(placed.band)];
            PaintBand(painter, context, band, QPointF(0.0, placed.top));
        }
        const Band& footer = layout.footers[p];
        // The footer is anchored to the bottom of the page area, below the body that the plan
        // filled.
        PaintBand(painter, context, footer, QPointF(0.0, height - footer.height));
    }
    // The result of end is returned, so a device that fails while finishing counts as a failed
    // paint.
    return painter.end();
}

}  // namespace kov::print
