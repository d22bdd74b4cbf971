// The sequence timeline as pages of the printout: the picture the timeline window shows, cut into
// strips as wide as the page body.

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "settings/QtText.h"
#include "model/RTA_Test.h"
#include "plot/TimelineLayout.h"
#include "plotpaint/TimelinePainter.h"
#include "print/Printouts.h"

namespace kov::print {

namespace {

class TimelinePrintout : public ReportSection {
    Q_DECLARE_TR_FUNCTIONS(Printout)

public:
    explicit TimelinePrintout(const RTA_Test& test) : test_(test) {}

    FooterTexts Footer() const override
    {
        return {tr("File Name:"), PathToQt(test_.FileName()), tr("Date Time:"), tr("Page")};
    }

    std::vector<Block> Build(const LayoutContext& context, double width, double height) const override
    {
        auto layout = std::make_shared<const plot::TimelineLayout>(plot::LayoutTimeline(test_));
        auto geometry = std::make_shared<const plotpaint::TimelineGeometry>(plotpaint::TimelineGeometryOf(*layout));
        Block block;
        Band title;
        double y = context.AddText(title, FontRole::Heading, tr("Sequence Timeline"), 0.0, 0.0, width);
        QString note = tr("Each state as wide as its maximum time; hatched states are drawn shortened.");
        if (!layout->Path.empty())
            note += tr(" Bars under the states: the last run, with each sense input's operation.");
        y += context.AddText(title, FontRole::Small, note, 0.0, y, width);
        title.height = y + context.Pt(4.0);
        block.bands.push_back(title);

        // One pixel of the timeline is 0.75 pt (as on a 96 dpi screen), smaller when a strip would
        // be taller than a page.
        double scale = context.Pt(0.75);
        const double room = height - title.height - context.Pt(8.0);
        if (geometry->Height * scale > room && geometry->Height > 0.0)
            scale = room / geometry->Height;
        const double stripWidth = std::max(40.0, width / scale - geometry->LabelWidth - geometry->RightPad);
        double from = 0.0;
        do {
            double to = std::min(layout->Width, from + stripWidth);
            if (to < layout->Width) {
                // End the strip at the last state boundary that fits, when there is one.
                double boundary = from;
                for (const plot::TimelineState& s : layout->States)
                    if (s.X1 <= to && s.X1 > from)
                        boundary = s.X1;
                if (boundary > from)
                    to = boundary;
            }
            Band strip;
            Item picture;
            picture.kind = Item::Kind::Picture;
            picture.rect = QRectF(0.0, 0.0, (geometry->LabelWidth + (to - from) + geometry->RightPad) * scale,
                                  geometry->Height * scale);
            picture.paint = [layout, geometry, from, to, scale](QPainter& painter, const QRectF& rect) {
                painter.translate(rect.topLeft());
                painter.scale(scale, scale);
                plotpaint::TimelinePaintOptions options;
                options.From = from;
                options.To = to;
                plotpaint::PaintTimeline(painter, *layout, *geometry, options);
            };
            strip.items.push_back(std::move(picture));
            strip.height = geometry->Height * scale + context.Pt(8.0);
            block.bands.push_back(std::move(strip));
            from = to;
        } while (from < layout->Width);
        block.continued = tr("Sequence Timeline (continued)");
        return {block};
    }

private:
    const RTA_Test& test_;
};

}  // namespace

std::unique_ptr<ReportSection> MakeTimelinePrintout(const RTA_Test& test)
{
    return std::make_unique<TimelinePrintout>(test);
}

}  // namespace kov::print
