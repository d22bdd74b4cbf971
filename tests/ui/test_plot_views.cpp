// The editor's phasor diagrams: what they paint is where the layout says, they follow the editor,
// and clicking them moves the editor.

#include <QImage>

#include "MainWindowTestSupport.h"
#include "plotpaint/PlotColors.h"
#include "ui/plot/PhasorWidget.h"

namespace kov::uitest {
namespace {

// True when some pixel within two pixels of (x, y) has nearly the colour.
bool ColourNear(const QImage& image, QPointF point, const QColor& colour)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p(static_cast<int>(point.x()) + dx, static_cast<int>(point.y()) + dy);
            if (!image.rect().contains(p))
                continue;
            const QColor c = image.pixelColor(p);
            // Antialiased lines blend a little of the ground into their colour.
            if (std::abs(c.red() - colour.red()) < 64 && std::abs(c.green() - colour.green()) < 64 &&
                std::abs(c.blue() - colour.blue()) < 64)
                return true;
        }
    return false;
}

QPointF Between(QPointF from, QPointF to, double t)
{
    return from + (to - from) * t;
}

class PlotViews : public MainWindowTest {
protected:
    TStateFRM& OpenSample(const char* name)
    {
        TStateFRM& form = Open();
        form.OpenTestFile(Sample(name));
        QCoreApplication::processEvents();
        return form;
    }
    void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        Focus(grid);
        grid->setCurrentCell(row, column);
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCoreApplication::processEvents();
    }
    // Every drawn phase vector's shaft has its phase's colour where the frame puts it (residual
    // vectors are drawn underneath the phases and may be hidden by one).
    void ExpectVectorsPainted(PhasorWidget* widget)
    {
        const QImage image = widget->grab().toImage();
        const plotpaint::PhasorFrame frame = widget->Frame();
        int checked = 0;
        for (const plot::PhasorVector& v : widget->Diagram().Vectors) {
            if (v.Comtrade || v.Length < 0.25 || v.Phase == plot::PhaseClass::Residual)
                continue;
            const QPointF tip = plotpaint::PhasorTipAt(v, frame);
            EXPECT_TRUE(ColourNear(image, Between(frame.Centre, tip, 0.6), plotpaint::PhaseColor(v.Phase)))
                << widget->objectName().toStdString() << " " << v.Label;
            ++checked;
        }
        EXPECT_GT(checked, 0) << widget->objectName().toStdString();
    }
};

TEST_F(PlotViews, EachPanelAndTheExtendedPageDrawTheirStatesVectorsWhereTheLayoutSays)
{
    TStateFRM& form = OpenSample("overcurrent.rta");
    auto* first = Find<PhasorWidget>("StdPhasors1");
    auto* second = Find<PhasorWidget>("StdPhasors2");
    ASSERT_TRUE(first && second);
    EXPECT_GE(first->height(), 90);
    ExpectVectorsPainted(first);
    ExpectVectorsPainted(second);
    // Panel 2 shows state 2: its diagram is that state's layout.
    const plot::PhasorDiagram expected = plot::LayoutPhasors(*form.Test(), *form.Test()->State(2));
    ASSERT_EQ(second->Diagram().Vectors.size(), expected.Vectors.size());
    for (std::size_t n = 0; n < expected.Vectors.size(); ++n)
        EXPECT_DOUBLE_EQ(second->Diagram().Vectors[n].Length, expected.Vectors[n].Length);

    ASSERT_TRUE(form.ShowPage(true));
    QCoreApplication::processEvents();
    auto* extended = Find<PhasorWidget>("ExtPhasors");
    ASSERT_TRUE(extended);
    EXPECT_GE(extended->height(), 120);
    ExpectVectorsPainted(extended);
}

TEST_F(PlotViews, TheDiagramFollowsACommittedEditAtOnce)
{
    TStateFRM& form = OpenSample("overcurrent.rta");
    auto* first = Find<PhasorWidget>("StdPhasors1");
    const double before = first->Diagram().Vectors.at(0).Magnitude;
    TypeIntoCell(Find<QTableWidget>("StdAnalogGrid1"), 0, 1, "7.5");
    ASSERT_TRUE(form.EditValid());
    EXPECT_NE(before, 7.5);
    EXPECT_DOUBLE_EQ(first->Diagram().Vectors.at(0).Magnitude, 7.5);
    ExpectVectorsPainted(first);
    // The Extended page's diagram of the same state follows as well.
    EXPECT_DOUBLE_EQ(Find<PhasorWidget>("ExtPhasors")->Diagram().Vectors.at(0).Magnitude, 7.5);
    // Going to the next state redraws the panels.
    form.NextStateClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<PhasorWidget>("ExtPhasors")->Diagram().Vectors.size(),
              plot::LayoutPhasors(*form.Test(), *form.Test()->State(2)).Vectors.size());
}

TEST_F(PlotViews, ClickingAVectorPutsTheCursorOnItsChannelsRow)
{
    TStateFRM& form = OpenSample("overcurrent.rta");
    // IB of state 2 large enough to be clicked on its own.
    ASSERT_EQ(form.Test()->State(2)->ParseChannel("2", "8", "0", "-120", form.Test()->Configuration()), 0);
    form.ShowPlots();
    // Panel 2 (not the selected one): its panel becomes selected, the cursor goes on the row.
    auto* second = Find<PhasorWidget>("StdPhasors2");
    const plotpaint::PhasorFrame frame = second->Frame();
    const plot::PhasorVector* target = nullptr;
    for (const plot::PhasorVector& v : second->Diagram().Vectors)
        if (v.Label == "IB")
            target = &v;
    ASSERT_NE(target, nullptr);
    const int channel = target->Channel;
    const QPointF point = Between(frame.Centre, plotpaint::PhasorTipAt(*target, frame), 0.8);
    EXPECT_EQ(plotpaint::HitTestPhasorFrame(second->Diagram(), frame, point), channel);
    QTest::mouseClick(second, Qt::LeftButton, {}, point.toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(form.SelectedPanel(), 2);
    QTableWidget* grid = Find<QTableWidget>("StdAnalogGrid2");
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->currentRow(), form.StandardRowOfChannel(channel));
    EXPECT_EQ(grid->currentColumn(), 1);

    // On the Extended page the row is the channel's number; a legend row is a target too.
    ASSERT_TRUE(form.ShowPage(true));
    QCoreApplication::processEvents();
    auto* extended = Find<PhasorWidget>("ExtPhasors");
    const plotpaint::PhasorFrame ext = extended->Frame();
    const plot::PhasorVector& last = extended->Diagram().Vectors.back();
    QTest::mouseClick(extended, Qt::LeftButton, {},
                      ext.LegendRow(static_cast<int>(extended->Diagram().Vectors.size()) - 1).center().toPoint());
    QCoreApplication::processEvents();
    QTableWidget* channels = Find<QTableWidget>("ChValStrGrid");
    EXPECT_EQ(QApplication::focusWidget(), channels);
    EXPECT_EQ(channels->currentRow(), last.Channel - 1);
    // Empty space is no target.
    EXPECT_EQ(plotpaint::HitTestPhasorFrame(extended->Diagram(), ext, ext.Area.bottomRight() - QPointF(2, 2)), 0);
}

}  // namespace
}  // namespace kov::uitest
