// The printouts as a reader gets them: the text of the PDF in reading order (pdftotext -layout),
// the boxes of its words (pdftotext -bbox) and its metadata (pdfinfo).

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "PrintTestSupport.h"
#include "uut/RTA_UUT.h"

namespace kov::print {
namespace {

using namespace print_test;

// Each needle found after the one before it; the failure names the first one out of order.
void ExpectInOrder(const QString& text, const QStringList& needles)
{
    // at holds the index just past the last match, so each needle is searched for only after the
    // end of the one before it; a needle that occurs only earlier fails even if present.
    qsizetype at = 0;
    for (const QString& needle : needles) {
        const qsizetype found = text.indexOf(needle, at);
        // ASSERT inside a void helper returns from the helper alone: later needles go unchecked,
        // but the calling test keeps running.
        ASSERT_GE(found, 0) << "\"" << needle.toStdString() << "\" missing or out of order in:\n" << text.toStdString();
        at = found + needle.size();
    }
}

// Each test gets its own temporary folder for the PDFs it writes; SetUp calls GuiApp before any
// report is drawn and stops the test if the folder could not be made.
class PrintoutPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiApp();
        ASSERT_TRUE(folder_.isValid());
    }
    // Writes the report into the fixture's folder, takes the layout text of the PDF and squeezes
    // it; every expected string in these tests is matched against this squeezed text, not the raw
    // pdftotext output.
    QString Text(const RTA_Test& test, const ReportSelection& selection)
    {
        return Squeezed(LayoutText(WriteReport(folder_, test, selection)));
    }
    QTemporaryDir folder_;
};

TEST_F(PrintoutPdf, TestPrintoutOfAllStatesHasEveryHeadingInOrder)
{
    auto test = SampleTest(3);
    // Judging by the assertions below, Selection's arguments are: all states, the listed states,
    // the test printout, the results printout.
    const QString text = Text(*test, Selection(true, {}, true, false));
    ExpectInOrder(text, {"KOV 8130:", "feeder relay.rta", "Relay Type: KOV-R10",
                         "Description: Overcurrent pickup and reset of the feeder relay", "Configuration:",
                         "Channel Labels Sacel Factors", "Output Labels", "Input labels", "IA 20.00 A",
                         "No. States in this test : 3", "*** Total Number of states in this print out: 3"});
    // ExpectInOrder starts again at 0 for each state, so this checks the headings in order after
    // the first "State No: n" for every n from 1 to 3.
    for (int n = 1; n <= 3; ++n)
        ExpectInOrder(text, {QStringLiteral("State No: %1").arg(n), QStringLiteral("Description: Step %1").arg(n),
                             "Test Time : 60.00 CYC", "Initial Frequency: 60.00 HZ", "Final Frequency: 60.00 HZ",
                             "Analog Output", "Input", "No. Label Mag. Phase (deg) Mag Ramp Rate",
                             "No. Label Func Sense Delay TOS", "Contact Output", "Next State Selection", "BREAKER O",
                             "Inputs at end of State:", "IN3 CLOSE TRIP Next State", "O O O", "C C C"});
    // Exactly three matches means no state heading is printed twice, which also rules out a
    // "(continued)" heading, since that starts with the same text.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("State No: \\d"))), 3);
    // Page 1's footer follows state 1 and comes before state 2, so states 2 and 3 share page 2.
    ExpectInOrder(text, {"State No: 1", "File Name: /data/tests/feeder relay.rta", "Date Time:", "Page 1",
                         "State No: 2", "State No: 3", "Page 2"});
    // State 1 drives IA with 1.5 A; its ramp and phase follow.
    ExpectInOrder(text, {"State No: 1", "1 IA 1.50 A -30.00 0.00 A /S"});
}

TEST_F(PrintoutPdf, SelectedStatesPrintInListOrderAndEmptyLabelsPrintNothing)
{
    auto test = SampleTest(6);
    // Channel 4 has no label: no scale factor in the title part, and no setting in any state.
    test->State(2)->RemoveChannel(3);
    // Only states 2 and 5 of the six are selected, and the total line must count only those two.
    const QString text = Text(*test, Selection(false, {2, 5}, true, false));
    ExpectInOrder(text, {"Total Number of states in this print out: 2", "State No: 2", "State No: 5"});
    for (const char* absent : {"State No: 1", "State No: 3", "State No: 4", "State No: 6"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
    // Three scale factors, not four: the unlabelled channel 4 prints none.
    EXPECT_EQ(text.count(QStringLiteral("20.00 A")), 3) << "IA, IB, IC carry a scale, channel 4 none";
    // Rows without a setting keep only their number; the input table's row sits beside them.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n ?3 3 IN3 NOOP"))))
        << "state 2 has no setting for IC:\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n ?4 4 IN4 NOOP"))));
    // A row numbered 12 stands alone on its line: no setting and no input row beside it.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n ?12\\n"))));
}

TEST_F(PrintoutPdf, ComtradeChannelPrintsTheRecordInPlaceOfMagnitudeAndPhase)
{
    // The unit under test is set only while the file loads, and it is reset before the ASSERT so a
    // failed load cannot leave it set for later tests.
    CurrentUut = std::make_unique<RTA_UUT>(KOV_PROGRAM_DIR "/zaviriz5.uut");
    RTA_Test test;
    const Status loaded = test.LoadFromFile(KOV_PROGRAM_DIR "/samples/comtrade_fault.rta");
    CurrentUut.reset();
    ASSERT_EQ(loaded, 0);
    // Precondition: the sample file's state 2 drives channel 1 from a COMTRADE record.
    ASSERT_EQ(test.State(2)->Channel(1)->Kind, ChannelKind::Comtrade);
    const QString text = Text(test, Selection(false, {2}, true, false));
    // The record's file name is escaped, because a name containing a dot or other regex sign would
    // otherwise match loosely; a digit must follow it.
    const QString record = QString::fromStdString(test.State(2)->Channel(1)->FileName);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("1 IA COMTRADE ") +
                                                 QRegularExpression::escape(record) + QStringLiteral(" \\d"))))
        << text.toStdString();
}

TEST_F(PrintoutPdf, ResultPrintoutFollowsTheRunAfterTheTestPrintout)
{
    auto test = SampleTest(4);
    // The run visits states 1, 3 and 2 in that order; state 4 is never entered.
    SetRun(*test, {1, 3, 2});
    const QString text = Text(*test, Selection(true, {}, true, true));
    // The results printout comes after the test printout ends at state 4 and lists states in run
    // order, 1 then 3 then 2; each shows the next state the run took, and 0 after the last.
    ExpectInOrder(text, {"Total Number of states in this print out: 4", "State No: 4", "KOV 8130:",
                         "Results of feeder relay.rta", "State No: 1", "Output levels on new state", "Input",
                         "IA 1.25 A", "Label Sense Time Final State", "TRIP 298.900 MSEC C", "CLOSE NOOP CYC O",
                         "Output Status", "1 BREAKER O", "Total State Time: 12.50 CYC", "Final Frequency: 60.00 HZ",
                         "Next State: 3", "State No: 3", "Next State: 2", "State No: 2", "Next State: 0",
                         "File Name: Results of /data/tests/feeder relay.rta", "DateTime:", "Page #:"});
    // Only the text from the results title on is searched, since the test printout above does
    // contain state 4.
    const QString results = text.mid(text.indexOf(QStringLiteral("Results of feeder relay.rta")));
    EXPECT_FALSE(results.contains(QStringLiteral("State No: 4"))) << "the run never entered state 4";
    // The value of the unlabelled channel 4 must not show up in the results.
    EXPECT_FALSE(results.contains(QStringLiteral("99 A"))) << "channel 4 has no label";

    auto three = SampleTest(3);
    SetRun(*three, {1, 3, 2});
    // Results only: the third argument false drops the test printout.
    const QString short_ = Text(*three, Selection(true, {}, false, true));
    ExpectInOrder(short_, {"State No: 1", "State No: 3"});
    // State 2 is listed in the run but is left out after state 3, the last state of this
    // three-state test.
    EXPECT_FALSE(short_.contains(QStringLiteral("State No: 2"))) << "the walk ends at the last state";
    EXPECT_FALSE(short_.contains(QStringLiteral("Total Number of states"))) << "no test printout asked for";
}

TEST_F(PrintoutPdf, ResultPrintoutShowsVerdictsOnlyForATestWithExpectations)
{
    auto test = SampleTest(4);
    SetRun(*test, {1, 3, 2});
    // A test without expectations has no Verdict column.
    const QString plain = Text(*test, Selection(true, {}, false, true));
    EXPECT_FALSE(plain.contains(QStringLiteral("Verdict")));

    InputExpectation trip;
    trip.Operation = ExpectedOperation::MustOperate;
    // Expected 0.3 s with 5 ms tolerance: the measured 298.9 ms is 1.1 ms off, so it passes.
    trip.ExpectedSeconds = 0.3;
    trip.ToleranceSeconds = 0.005;
    test->State(1)->SetExpectation(1, trip);  // TRIP at 298.9 ms: within 5 ms
    InputExpectation tight = trip;
    // A tolerance of 0.5 ms is smaller than the 1.1 ms difference, so state 3 fails on the same
    // measured time.
    tight.ToleranceSeconds = 0.0005;
    test->State(3)->SetExpectation(1, tight);
    const QString judged = Text(*test, Selection(true, {}, false, true));
    ExpectInOrder(judged, {"State No: 1", "Label Sense Time Final State Verdict", "TRIP 298.900 MSEC C PASS",
                           "State No: 3", "TRIP 298.900 MSEC C FAIL"});
}

TEST_F(PrintoutPdf, SelectedResultsSkipStatesWithoutResultAndKeepTheFullSenseTime)
{
    auto test = SampleTest(5);
    SetRun(*test, {1, 2, 5});
    // State 5's result is copied, its input 1 is given a time of 1e11 with a 15-digit text, and
    // the copy is stored back.
    RTA_Result result = *test->State(5)->Result();
    result.SetInput(1, ResultInput{1e11, "123456789012.345", "MSEC", false});
    test->State(5)->SetResult(result);
    // State 3 is selected but the run 1, 2, 5 never entered it, so it has a result neither here
    // nor below.
    const QString text = Text(*test, Selection(false, {3, 5}, true, true));
    const QString results = text.mid(text.indexOf(QStringLiteral("Results of")));
    // The full "123456789012.345" must print, so the sense time is taken from its text as stored,
    // not shortened to fit the column.
    ExpectInOrder(text, {"State No: 3", "State No: 5", "Results of", "State No: 5", "TRIP 123456789012.345 MSEC C"});
    EXPECT_FALSE(results.contains(QStringLiteral("State No: 3")));
}

// Geometry that a reader sees: words inside the margins, none on top of another, blocks whole.
void ExpectReadablePages(const QString& pdf, double margin)
{
    std::vector<PageBox> pages;
    // Words also fills pages with each page's size; word.page counts from 1, hence the page - 1
    // index here.
    const std::vector<Word> words = Words(pdf, pages);
    ASSERT_FALSE(words.empty());
    // One slot more than there are pages, so word.page can index byPage directly; slot 0 stays
    // empty.
    std::vector<std::vector<const Word*>> byPage(pages.size() + 1);
    for (const Word& word : words) {
        const PageBox& page = pages[static_cast<std::size_t>(word.page - 1)];
        // Half a point of slack absorbs rounding in the boxes that pdftotext reports.
        EXPECT_GE(word.xMin, margin - 0.5) << word.text.toStdString() << " on page " << word.page;
        EXPECT_LE(word.xMax, page.width - margin + 0.5) << word.text.toStdString() << " on page " << word.page;
        EXPECT_GE(word.yMin, margin - 0.5) << word.text.toStdString() << " on page " << word.page;
        EXPECT_LE(word.yMax, page.height - margin + 0.5) << word.text.toStdString() << " on page " << word.page;
        byPage[static_cast<std::size_t>(word.page)].push_back(&word);
    }
    for (const auto& page : byPage) {
        for (std::size_t i = 0; i < page.size(); ++i)
            for (std::size_t j = i + 1; j < page.size(); ++j) {
                const Word& a = *page[i];
                const Word& b = *page[j];
                // Boxes of neighbouring lines may touch; overlap beyond a point means text on text.
                const double x = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
                const double y = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
                // Both overlaps must exceed one point to count: two lines whose boxes share 0.3
                // points vertically pass.
                EXPECT_FALSE(x > 1.0 && y > 1.0) << "\"" << a.text.toStdString() << "\" overlaps \""
                                                 << b.text.toStdString() << "\" on page " << a.page;
            }
    }
}

TEST_F(PrintoutPdf, A255StatePrintoutRunsOnWithinTheMarginsAndKeepsBlocksWhole)
{
    auto test = SampleTest(255);
    std::vector<int> run;
    for (int n = 1; n <= 255; ++n)
        run.push_back(n);
    SetRun(*test, run);
    const ReportSelection selection = Selection(true, {}, true, true);
    const QString pdf = WriteReport(folder_, *test, selection);
    const QString text = Squeezed(LayoutText(pdf));
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("State No: \\d+\\n"))), 0);
    // The page count is read from pdfinfo's "Pages:" line, up to the end of that line.
    const int pages = Poppler(QStringLiteral("pdfinfo"), {pdf}).section(QStringLiteral("Pages:"), 1).trimmed()
                          .section(QLatin1Char('\n'), 0, 0).toInt();
    // Over a hundred pages proves the printout runs on across many pages.
    ASSERT_GT(pages, 100);
    // Page numbers run on from 1 to the last page, each once, through both printouts.
    QStringList numbers;
    // The test printout's footer reads "Page n" and the results printout's "Page #: n"; together
    // they must count 1, 2, 3 … with no restart between the two.
    for (auto match = QRegularExpression(QStringLiteral("(?:Page|Page #:) (\\d+)\\n")).globalMatch(text); match.hasNext();)
        numbers << match.next().captured(1);
    ASSERT_EQ(numbers.size(), pages);
    for (int p = 1; p <= pages; ++p)
        EXPECT_EQ(numbers[p - 1].toInt(), p);
    // State 255 appears twice: once in the test printout and once in the results, since the run
    // visits every state.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("State No: 255\\b"))), 2);
    ExpectReadablePages(pdf, 36.0);

    // Where the blocks went: a block shorter than a page is on one page.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The same report is laid out again in memory, at the same resolution and page layout, to see
    // which page each block landed on.
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageLayout(ReportPageLayout());
    const LayoutContext context(&writer);
    const ReportDocument document = BuildReport(*test, selection);
    const DocumentLayout layout = document.Layout(context, writer.width(), writer.height());
    // The in-memory layout must paginate exactly like the written PDF, or the block check below
    // would describe another document.
    EXPECT_EQ(static_cast<int>(layout.pages.size()), pages);
    // Keyed by (section, block), each entry collects the page indices on which that block's bands
    // were placed.
    std::map<std::pair<int, int>, std::set<int>> pagesOfBlock;
    for (std::size_t p = 0; p < layout.pages.size(); ++p)
        for (const PlacedBand& band : layout.pages[p].plan.bands)
            pagesOfBlock[{layout.pages[p].section, band.block}].insert(static_cast<int>(p));
    // Two sections of 256 blocks each: one block per state plus one more in each section.
    EXPECT_EQ(pagesOfBlock.size(), 2u * 256u);
    for (const auto& [block, onPages] : pagesOfBlock)
        EXPECT_EQ(onPages.size(), 1u) << "section " << block.first << " block " << block.second;
}

TEST_F(PrintoutPdf, LongTextsWrapInsideTheMarginsAndOversizedStatesSplitBetweenRows)
{
    // A COMTRADE record with a long name on every channel makes a state taller than a page.
    const QString longName = folder_.filePath(QString(150, QLatin1Char('r')) + QStringLiteral("_fault record"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KOV_PROGRAM_DIR "/samples/fault1000.cfg"), longName + ".cfg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KOV_PROGRAM_DIR "/samples/fault1000.dat"), longName + ".dat"));
    RelayConfiguration configuration = SampleConfiguration();
    for (int i = 0; i < kChannelCount; ++i) {
        configuration.Channels[static_cast<std::size_t>(i)].Label = "CHANNEL LABEL " + std::to_string(i + 1) + "XXXX";
        configuration.Channels[static_cast<std::size_t>(i)].ScaleFactor = 20.0;
        configuration.Channels[static_cast<std::size_t>(i)].Unit = "KA";
    }
    RTA_Test test;
    test.ApplyConfiguration(configuration);
    // A 600-letter word with no break: it can only stay inside the margins if it is wrapped inside
    // the word.
    test.SetDescription(std::string(40, 'D') + " " + std::string(600, 'd'));
    test.Reset();
    // State 2 is a copy of state 1, so the test has two states.
    test.AppendCopy(*test.State(1));
    test.State(1)->SetName(std::string(300, 'N'));
    for (int i = 1; i <= kChannelCount; ++i)
        ASSERT_EQ(test.State(2)->ParseChannel(std::to_string(i), "-1", longName.toStdString(), "1,1,1.0", configuration), 0);
    test.SetFileName(std::string(200, 'p') + "/long.rta");
    SetRun(test, {1, 2});
    const QString pdf = WriteReport(folder_, test, Selection(true, {}, true, true));
    ExpectReadablePages(pdf, 36.0);
    const QString text = Squeezed(LayoutText(pdf));
    // State 2 is too tall for a page, so it splits between rows: COMTRADE rows appear before and
    // after the "(continued)" heading, and the next-state table follows.
    ExpectInOrder(text, {"State No: 1", "State No: 2", "COMTRADE", "State No: 2 (continued)", "COMTRADE",
                         "Next State Selection"});
}

TEST_F(PrintoutPdf, MetadataNamesTheTestAndTheProgram)
{
    auto test = SampleTest(2);
    const QString info = Poppler(QStringLiteral("pdfinfo"), {WriteReport(folder_, *test, Selection(true, {}, true, false))});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +KOV 8130: feeder relay.rta\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author: +KOV-8130\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Subject: +feeder relay.rta\\n")))) << info.toStdString();
    // 612 x 792 points is US Letter.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size: +612 x 792 pts")))) << info.toStdString();

    SetRun(*test, {1});
    // The results-only report is written under its own name, r.pdf.
    const QString results =
        Poppler(QStringLiteral("pdfinfo"), {WriteReport(folder_, *test, Selection(true, {}, false, true), "r.pdf")});
    EXPECT_TRUE(results.contains(QRegularExpression(QStringLiteral("Title: +KOV 8130: Results of feeder relay.rta\\n"))));
}

TEST_F(PrintoutPdf, ExportIntoAMissingFolderFailsWithAReason)
{
    auto test = SampleTest(1);
    // The "missing folder" directory is never created, so the write must fail and say why.
    const QString path = folder_.filePath(QStringLiteral("missing folder/out.pdf"));
    QString error;
    EXPECT_FALSE(WritePdf(BuildReport(*test, Selection(true, {}, true, false)), ReportMetadata("t", "x.rta"), path, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PrintoutPdf, TheTimelinePagesCutTheTestIntoStripsAsWideAsThePage)
{
    auto test = SampleTest(255);
    // Every 50th state lasts 20 SEC and the rest 30 CYC, mixing units and lengths along the
    // timeline.
    for (int n = 1; n <= 255; ++n)
        test->State(n)->SetMaxTime({n % 50 == 0 ? 20.0 : 30.0, n % 50 == 0 ? "SEC" : "CYC"});
    SetRun(*test, {1, 2, 3});
    ReportSelection selection = Selection(true, {}, false, false);
    // The timeline alone, with neither table printout.
    selection.timeline = true;
    const QString pdf = WriteReport(folder_, *test, selection);
    const QString text = Squeezed(LayoutText(pdf));
    ExpectInOrder(text, {"Sequence Timeline", "Last run", "Sequence Timeline (continued)", "Page 2"});
    // The timeline prints the sense time with one decimal and "msec", unlike the tables' "298.900
    // MSEC".
    EXPECT_TRUE(text.contains(QStringLiteral("TRIP 298.9 msec"))) << text.left(3000).toStdString();

    // Every strip fits the page body.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageLayout(ReportPageLayout());
    const LayoutContext context(&writer);
    const DocumentLayout layout = BuildReport(*test, selection).Layout(context, writer.width(), writer.height());
    // The whole timeline is one section of one block, so its strips are the picture items of that
    // block's bands.
    ASSERT_EQ(layout.sections.size(), 1u);
    ASSERT_EQ(layout.sections[0].size(), 1u);
    int strips = 0;
    for (const Band& band : layout.sections[0][0].bands)
        for (const Item& item : band.items)
            if (item.kind == Item::Kind::Picture) {
                ++strips;
                // Each strip's right edge stays within the layout width, give or take half a unit.
                EXPECT_LE(item.rect.right(), layout.width + 0.5);
                EXPECT_LE(band.height, layout.bodyHeight);
            }
    // More than 8 strips and more than 2 pages show the test really was cut into strips.
    EXPECT_GT(strips, 8);
    EXPECT_GT(layout.pages.size(), 2u);
}

// A label holding a byte above 0x7F (as tests written on Windows hold them) prints as the same
// character in the tables and on the timeline pages.
TEST_F(PrintoutPdf, ALabelWithAWindowsByteReadsTheSameInTablesAndOnTheTimeline)
{
    auto test = SampleTest(3);
    RelayConfiguration configuration = SampleConfiguration();
    // Channel 1's label carries the single byte 0xC4 between two ASCII letters.
    configuration.Channels[0].Label = "I\xC4N";
    test->ApplyConfiguration(configuration);
    SetRun(*test, {1, 2, 3});
    ReportSelection selection = Selection(true, {}, true, true);
    selection.timeline = true;
    const QString pdf = WriteReport(folder_, *test, selection);
    // The form the label must take in the PDF text wherever it is printed.
    const QString labelText = QStringLiteral("I\u00C4N");
    int tablePages = 0, timelinePages = 0;
    std::vector<PageBox> pages;
    std::map<int, QStringList> words;
    // Words are grouped per page so that each page can be checked on its own.
    for (const Word& word : Words(pdf, pages)) words[word.page] << word.text;
    for (const auto& [page, list] : words) {
        const QString text = list.join(QLatin1Char(' '));
        SCOPED_TRACE("page " + std::to_string(page) + ": " + text.left(400).toStdString());
        // U+FFFD is the replacement character: it would mean some text on the page did not
        // convert.
        EXPECT_FALSE(text.contains(QChar(0xFFFD)));
        if (!text.contains(labelText))
            continue;
        (text.contains(QStringLiteral("Timeline")) ? timelinePages : tablePages) += 1;
    }
    EXPECT_GT(tablePages, 0);
    // The label must be found both on a page of the timeline and on a table page.
    EXPECT_GT(timelinePages, 0);
}

// Every strip of the timeline, on the first page and on each "(continued)" page after a bold
// heading, is drawn in the drawing's own font: its labels are whole on every page.
TEST_F(PrintoutPdf, EveryTimelinePageDrawsItsLabelsWhole)
{
    auto test = SampleTest(120);
    SetRun(*test, {1, 2, 3});
    ReportSelection selection = Selection(true, {}, false, false);
    selection.timeline = true;
    const QString pdf = WriteReport(folder_, *test, selection);
    // Per page: the strips (one "Last run" label each) and the words of the labels that a wrong
    // font cut short.
    std::vector<PageBox> pages;
    // For each page, how often each word occurs on it.
    std::map<int, std::map<QString, int>> counts;
    for (const Word& word : Words(pdf, pages)) ++counts[word.page][word.text];
    int timelinePages = 0;
    for (auto& [page, words] : counts) {
        // Pages without the word "Timeline" are skipped; operator[] adds a zero entry there, which
        // changes nothing.
        if (words[QStringLiteral("Timeline")] == 0) continue;
        SCOPED_TRACE("page " + std::to_string(page));
        ++timelinePages;
        // Each strip carries one "Last run" label, so the count of "Last" is the number of strips
        // on the page.
        const int strips = words[QStringLiteral("Last")];
        EXPECT_GT(strips, 0);
        // Each strip's "(s)" and "(Hz)" labels must print once per strip, whole.
        EXPECT_EQ(words[QStringLiteral("(s)")], strips);
        EXPECT_EQ(words[QStringLiteral("(Hz)")], strips);
        // U+2026 is the ellipsis: a word ending in it is a label that was shortened to fit.
        for (const auto& [word, count] : words) EXPECT_FALSE(word.contains(QChar(0x2026))) << word.toStdString();
    }
    EXPECT_GT(timelinePages, 2);
}

}  // namespace
}  // namespace kov::print
