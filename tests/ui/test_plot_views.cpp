// The editor's phasor diagrams and the sequence timeline: what they paint is where the layout says,
// they follow the editor, and clicking them moves the editor.

#include <QImage>
#include <QXmlStreamReader>

#include "MainWindowTestSupport.h"
#include "plotpaint/PlotColors.h"
#include "print/Printouts.h"
#include "ui/plot/PhasorWidget.h"
#include "ui/plot/TimelineView.h"
#include "ui/plot/TimelineWindow.h"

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
    // Every drawn phase vector's shaft has its phase's colour where the frame puts it (residual and
    // other vectors are drawn underneath the phases and may be hidden by one).
    void ExpectVectorsPainted(PhasorWidget* widget)
    {
        const QImage image = widget->grab().toImage();
        const plotpaint::PhasorFrame frame = widget->Frame();
        int checked = 0;
        for (const plot::PhasorVector& v : widget->Diagram().Vectors) {
            if (v.Comtrade || v.Length < 0.25 || v.Phase == plot::PhaseClass::Residual || v.Phase == plot::PhaseClass::Other)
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
    // The click rebuilds the diagram: keep the channel, not a reference into it.
    const int lastChannel = extended->Diagram().Vectors.back().Channel;
    QTest::mouseClick(extended, Qt::LeftButton, {},
                      ext.LegendRow(static_cast<int>(extended->Diagram().Vectors.size()) - 1).center().toPoint());
    QCoreApplication::processEvents();
    QTableWidget* channels = Find<QTableWidget>("ChValStrGrid");
    EXPECT_EQ(QApplication::focusWidget(), channels);
    EXPECT_EQ(channels->currentRow(), lastChannel - 1);
    // Empty space is no target.
    EXPECT_EQ(plotpaint::HitTestPhasorFrame(extended->Diagram(), ext, ext.Area.bottomRight() - QPointF(2, 2)), 0);
}

class TimelineViews : public PlotViews {
protected:
    TimelineWindow& OpenTimeline(TStateFRM& form)
    {
        QAction* command = form.findChild<QAction*>(QStringLiteral("SequenceTimeline1"));
        EXPECT_NE(command, nullptr);
        if (command)
            command->trigger();
        auto* timeline = form.findChild<TimelineWindow*>();
        EXPECT_NE(timeline, nullptr);
        timeline->resize(1200, 600);
        QCoreApplication::processEvents();
        // The editor stays the active window, as when the user goes back to it.
        QApplication::setActiveWindow(&form);
        QCoreApplication::processEvents();
        return *timeline;
    }
    // The path of a run that went 1 -> 2 with input 1 ("TRIP") operating 0.35 s into state 2.
    void SetRun(TStateFRM& form)
    {
        RTA_Result first;
        first.Time = 2.0;
        first.PreviousState = 0;
        first.NextState = 2;
        form.Test()->State(1)->SetResult(first);
        RTA_Result second;
        second.Time = 0.35;
        second.PreviousState = 1;
        second.NextState = 0;
        second.SetInput(1, ResultInput{0.35, ResultTimeText(0.35), "SEC", false});
        form.Test()->State(2)->SetResult(second);
        form.ShowPlots();  // what the run commands do when the results are in
        QCoreApplication::processEvents();
    }
};

TEST_F(TimelineViews, StatesAndTracksArePaintedWhereTheGeometrySays)
{
    TStateFRM& form = OpenSample("overcurrent.rta");
    TimelineWindow& timeline = OpenTimeline(form);
    TimelineView* view = timeline.View();
    const plot::TimelineLayout& layout = view->Layout();
    const plotpaint::TimelineGeometry& g = view->Geometry();
    ASSERT_EQ(layout.States.size(), 2u);
    const QImage image = view->viewport()->grab().toImage();
    // The header of state 1 (the editor's current state) is tinted, state 2's is plain.
    const plot::TimelineState& one = layout.States[0];
    const plot::TimelineState& two = layout.States[1];
    EXPECT_TRUE(ColourNear(image, QPointF(view->ViewportX(one.X0) + 4, g.HeaderTop + 4), QColor(0xf0, 0xd8, 0x70)));
    EXPECT_TRUE(ColourNear(image, QPointF(view->ViewportX(two.X0) + 4, g.HeaderTop + 4), QColor(0xe8, 0xee, 0xf6)));
    // Each channel's level in each state, in its phase colour.
    int checked = 0;
    for (std::size_t index = 0; index < layout.Channels.size(); ++index) {
        const plot::ChannelTrack& track = layout.Channels[index];
        for (const plot::MagnitudeSegment& seg : track.Segments) {
            if (seg.Comtrade)
                continue;
            const double top = g.ChannelTop(index) + 4.0, base = g.ChannelTop(index) + g.TrackHeight - 3.0;
            const double x = (seg.X0 + seg.X1) / 2.0;
            const double y = base - (seg.Y0 + seg.Y1) / 2.0 * (base - top);
            EXPECT_TRUE(ColourNear(image, QPointF(view->ViewportX(x), y), plotpaint::PhaseColor(track.Phase)))
                << track.Label << " state " << seg.State;
            ++checked;
        }
    }
    EXPECT_GT(checked, 2);
}

TEST_F(TimelineViews, ClickingAStateGoesToItInTheEditorAndTheViewFollowsEdits)
{
    TStateFRM& form = OpenSample("overcurrent.rta");
    TimelineWindow& timeline = OpenTimeline(form);
    TimelineView* view = timeline.View();
    const plot::TimelineState two = view->Layout().States[1];
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(view->ViewportX((two.X0 + two.X1) / 2.0)), 60));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.CurrentStateNumber(), 2);
    // The label column is no state.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 60));
    EXPECT_EQ(form.CurrentStateNumber(), 2);

    // A committed maximum time widens the state at once.
    QLineEdit* time = Find<QLineEdit>("MTTimeEdit");
    ASSERT_TRUE(form.ShowPage(true));
    Focus(time);
    time->setText(QStringLiteral("4"));
    Focus(Find<QTableWidget>("ChValStrGrid"));
    ASSERT_TRUE(form.EditValid());
    EXPECT_NEAR(view->Layout().States[1].Seconds, 4.0, 1e-9);

    // After a run the path is drawn: the operation of TRIP at 0.35 s into state 2.
    SetRun(form);
    const plot::TimelineLayout& layout = view->Layout();
    ASSERT_EQ(layout.Path.size(), 2u);
    ASSERT_EQ(layout.Path[1].Operations.size(), 1u);
    const plot::InputOperation& trip = layout.Path[1].Operations[0];
    EXPECT_NEAR(trip.Seconds, 0.35, 1e-9);
    view->EnsureStateVisible(2);
    view->viewport()->repaint();
    const QImage image = view->viewport()->grab().toImage();
    const plotpaint::TimelineGeometry& g = view->Geometry();
    EXPECT_TRUE(ColourNear(image, QPointF(view->ViewportX(trip.X), g.PathTop + 9.0), QColor(0xd0, 0x00, 0x60)));
    EXPECT_TRUE(plotpaint::OperationText(trip).startsWith(QStringLiteral("TRIP 0.35")));
}

TEST_F(TimelineViews, AClosedTimelineShowsTheTestOpenedMeanwhileWhenOpenedAgain)
{
    TStateFRM& form = OpenSample("overcurrent.rta");
    TimelineWindow& timeline = OpenTimeline(form);
    timeline.close();
    form.OpenTestFile(Sample("frequency_ramp.rta"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(timeline.View()->HasTest());
    TimelineWindow& again = OpenTimeline(form);
    EXPECT_EQ(&again, &timeline);
    EXPECT_EQ(again.View()->Layout().States.size(), 3u);
}

TEST_F(TimelineViews, SavedAsPngAndSvgAndRefusedWhereItCannotBeWritten)
{
    TStateFRM& form = OpenSample("overcurrent.rta");
    TimelineWindow& timeline = OpenTimeline(form);
    const plotpaint::TimelineGeometry& g = timeline.View()->Geometry();

    prompt.fileNames = {TempPath("picture.png")};
    timeline.SavePngClick();
    QImage png(TempPath("picture.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), static_cast<int>(std::ceil(g.FullWidth())));
    EXPECT_EQ(png.height(), static_cast<int>(std::ceil(g.Height)));

    prompt.fileNames = {TempPath("drawing")};  // the extension is added
    timeline.SaveSvgClick();
    QFile svg(TempPath("drawing.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    bool root = false;
    int texts = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            root = root || xml.name() == QLatin1String("svg");
            texts += xml.name() == QLatin1String("text") ? 1 : 0;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(root);
    EXPECT_GT(texts, 5);

    prompt.Clear();
    prompt.fileNames = {TempPath("no such folder/picture.png")};
    timeline.SavePngClick();
    EXPECT_TRUE(prompt.Last().contains(QStringLiteral("could not be saved"))) << prompt.Last().toStdString();
}

TEST_F(TimelineViews, ThePrintoutHasATimelineSectionWhenAskedFor)
{
    TStateFRM& form = OpenSample("overcurrent.rta");
    print::ReportSelection selection;
    selection.stateDescriptions = false;
    EXPECT_TRUE(print::BuildReport(*form.Test(), selection).IsEmpty());
    selection.timeline = true;
    const print::ReportDocument document = print::BuildReport(*form.Test(), selection);
    EXPECT_EQ(document.SectionCount(), 1);
}

}  // namespace
}  // namespace kov::uitest
