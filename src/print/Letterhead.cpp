/*
 * Builds the letterhead band of a printout. A square logo item 40 pt on a side sits at the top
 * left. 8 pt to its right, a heading and two small lines are stacked, each placed below the last
 * by the height AddText returns. The band ends at the taller of the text and the logo, plus 6 pt.
 */
#include <QCoreApplication>
#include <algorithm>

#include "print/Printouts.h"
#include "print/ReportContent.h"

#ifndef KOV_VERSION_TEXT
// Fallback version text, used when the build does not define KOV_VERSION_TEXT.
#define KOV_VERSION_TEXT "1.0.0"
#endif

namespace kov::print {

Band LetterheadBand(const LayoutContext& context, double width)
{
    Band band;
    const double side = context.Pt(40.0);
    Item logo;
    logo.kind = Item::Kind::Logo;
    logo.rect = QRectF(0.0, 0.0, side, side);
    band.items.push_back(logo);
    const double x = side + context.Pt(8.0);
    double y = 0.0;
    y += context.AddText(band, FontRole::Heading, QCoreApplication::translate("Printout", "KOV-8130 Relay Test Workstation"),
                         x, y, width - x);
    for (const QString& line : {QCoreApplication::translate("Printout", "Protection relay tests and their results"),
                                QCoreApplication::translate("Printout", "Printed with KOV-8130 version %1")
                                    .arg(QStringLiteral(KOV_VERSION_TEXT))})
        y += context.AddText(band, FontRole::Small, line, x, y, width - x);
    // The logo side is the minimum height, so short text never lets the next band overlap the
    // logo.
    band.height = std::max(band.height, side) + context.Pt(6.0);
    return band;
}

}  // namespace kov::print
