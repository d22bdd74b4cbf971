/*
 * Lays out the shot test as a single report block and writes the shot view alone to an image file.
 * The section builds three kinds of band: a title band with the characteristic summary, a picture
 * band whose item calls plotpaint::PaintShotView when the page is painted, and one band per shot
 * with its verdict. The section holds references to the test and the plan, and the picture item
 * captures pointers to them, so both are read at paint time as well as at build time.
 * SaveShotPicture paints the same view into an SVG generator or a white image, chosen by the
 * path's suffix, and commits the file only after the data is written.
 */
#include "print/ShotPrintout.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>

#include "model/RTA_Test.h"
#include "plotpaint/CharacteristicPainter.h"
#include "settings/KeptSaveFile.h"
#include "settings/QtText.h"

namespace kov::print {

namespace {

class ShotPrintout : public ReportSection {
    Q_DECLARE_TR_FUNCTIONS(Printout)

public:
    ShotPrintout(const RTA_Test& test, const ShotPlan& plan) : test_(test), plan_(plan) {}

    FooterTexts Footer() const override
    {
        return {tr("File Name:"), PathToQt(test_.FileName()), tr("Date Time:"), tr("Page")};
    }

    // Everything goes into one block whose bands may be split across pages. The picture's side is
    // the smaller of the width and 70 % of the height left under the title, and its height is 0.8
    // of that side. For example, width 700, height 1000 and a title 100 tall give a 630 × 504
    // picture in a band 504 px plus 8 pt tall.
    std::vector<Block> Build(const LayoutContext& context, double width, double height) const override
    {
        Block block;
        Band title;
        double y = context.AddText(title, FontRole::Heading, tr("Shot Test"), 0.0, 0.0, width);
        y += context.AddText(title, FontRole::Small, CharacteristicText(), 0.0, y, width);
        title.height = y + context.Pt(4.0);
        block.bands.push_back(title);

        Band picture;
        Item view;
        view.kind = Item::Kind::Picture;
        const double side = std::min(width, (height - title.height) * 0.7);
        view.rect = QRectF(0.0, 0.0, side, side * 0.8);
        const ShotPlan* plan = &plan_;
        const RTA_Test* test = &test_;
        // Pt(0.75) is the number of device pixels per 96-dpi screen pixel. The view is given a
        // rectangle divided by that scale, so after scaling it fills rect exactly. For example, a
        // rect 630 px wide at scale 3 is painted as a 210 px wide view.
        view.paint = [plan, test, scale = context.Pt(0.75)](QPainter& painter, const QRectF& rect) {
            // Painted at screen size and scaled, so texts and markers keep their proportions.
            painter.translate(rect.topLeft());
            painter.scale(scale, scale);
            plotpaint::PaintShotView(painter, *plan, test, QRectF(0, 0, rect.width() / scale, rect.height() / scale));
        };
        picture.items.push_back(std::move(view));
        picture.height = side * 0.8 + context.Pt(8.0);
        block.bands.push_back(std::move(picture));

        // Each shot is its own band, so a page break can fall between any two shot lines.
        for (std::size_t k = 0; k < plan_.Shots.size(); ++k) {
            Band line;
            line.height = context.AddText(line, FontRole::Body, ShotLine(k), 0.0, 0.0, width);
            block.bands.push_back(std::move(line));
        }
        block.continued = tr("Shot Test (continued)");
        return {block};
    }

private:
    // Formats the parameters of the plan's characteristic by its kind. A kind not handled by the
    // switch gives an empty text.
    QString CharacteristicText() const
    {
        const Characteristic& c = plan_.Element;
        switch (c.Kind) {
        case CharacteristicKind::Mho:
            return tr("Mho: reach %1 ohm at %2 deg, offset %3 ohm, operate time %4 s, trip input %5.")
                .arg(c.Reach).arg(c.Angle).arg(c.Offset).arg(c.OperateSeconds).arg(c.Input);
        case CharacteristicKind::Quadrilateral:
            return tr("Quadrilateral: R reach %1 ohm, X reach %2 ohm, line angle %3 deg, operate time %4 s, trip input %5.")
                .arg(c.ResistiveReach).arg(c.ReactiveReach).arg(c.Angle).arg(c.OperateSeconds).arg(c.Input);
        case CharacteristicKind::Curve:
            return tr("%1: pick-up %2 A, TMS %3, trip input %4.")
                .arg(ToQt(CurveDisplayName(c.Curve.Kind)))
                .arg(c.Curve.PickupCurrent).arg(c.Curve.TimeMultiplier).arg(c.Input);
        }
        return {};
    }

    // Shots are numbered from 1, so k 0 prints "Shot 1". Distance elements show the impedance of
    // the fault; other elements show the multiple of pick-up with three decimals.
    QString ShotLine(std::size_t k) const
    {
        const Shot& shot = plan_.Shots[k];
        const QString point = plan_.Element.IsDistance()
                                  ? tr("%1 ohm").arg(ToQt(PhasorText(shot.Impedance)))
                                  : tr("%1 x pick-up").arg(shot.Multiple, 0, 'f', 3);
        QString verdict = ToQt(ExpectedOperation(plan_.Element, shot).Text());
        // The expected operation is printed unless the shot's fault state exists and holds a
        // result. In that case the judged trip input replaces it.
        if (const RTA_State* state = test_.State(shot.FaultState); state && state->Result())
            verdict = ToQt(JudgeInput(*state, plan_.Element.Input).Text());
        return tr("Shot %1  %2  %3, state %4:  %5")
            .arg(k + 1)
            .arg(ToQt(FaultTypeName(shot.Type)), point)
            .arg(shot.FaultState)
            .arg(verdict);
    }

    const RTA_Test& test_;
    const ShotPlan& plan_;
};

}  // namespace

std::unique_ptr<ReportSection> MakeShotPrintout(const RTA_Test& test, const ShotPlan& plan)
{
    return std::make_unique<ShotPrintout>(test, plan);
}

bool SaveShotPicture(const ShotPlan& plan, const RTA_Test* test, const QString& path, QSize size, QString& error)
{
    KeptSaveFile file(path);
    // When the file cannot be opened, the function stops at once and reports the file's own error
    // text.
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QRectF area(QPointF(0, 0), QSizeF(size));
    bool written = true;
    // The suffix is compared case-insensitively, so "view.SVG" is written as SVG. Any other
    // suffix, or none, gives PNG.
    if (QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        QBuffer buffer;
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QCoreApplication::translate("Printout", "Shot Test"));
        {
            QPainter painter(&svg);
            plotpaint::PaintShotView(painter, plan, test, area);
        }
        written = file.write(buffer.data()) == buffer.data().size();
    } else {
        QImage image(size, QImage::Format_ARGB32);
        // Fills the image with white, so the PNG gets a white background rather than the unset
        // pixels of a new QImage.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            plotpaint::PaintShotView(painter, plan, test, area);
        }
        written = image.save(&file, "PNG");
    }
    // A failed write or a failed commit both return false, with the file's error text.
    if (!written || !file.Commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace kov::print
