// The printouts' rules apart from any PDF: where blocks fall on pages, which states are printed in
// which order, and the texts of the result cells.

#include <gtest/gtest.h>

#include "PrintTestSupport.h"
#include "print/PageFlow.h"
#include "print/ReportContent.h"

namespace kov::print {
namespace {

using print_test::SampleTest;
using print_test::Selection;
using print_test::SetRun;

// Pages as lists of "block.band@top".
std::vector<std::vector<std::string>> Flow(const std::vector<std::vector<double>>& blocks, double body, double gap)
{
    std::vector<std::vector<std::string>> pages;
    // FlowBlocks takes each block as a list of band heights, then the body height and the gap
    // between blocks. In the strings, tops are truncated to whole units.
    for (const PagePlan& plan : FlowBlocks(blocks, body, gap)) {
        pages.emplace_back();
        for (const PlacedBand& band : plan.bands)
            pages.back().push_back(std::to_string(band.block) + "." + std::to_string(band.band) + "@" +
                                   std::to_string(static_cast<int>(band.top)));
    }
    return pages;
}

TEST(PageFlow, BlocksStayTogetherAndOnlyOversizedBlocksSplit)
{
    struct Case {
        const char* what;
        std::vector<std::vector<double>> blocks;
        std::vector<std::vector<std::string>> pages;
    };
    const Case cases[] = {
        {"nothing to print", {}, {}},
        {"two blocks share a page, the gap between them", {{30, 20}, {40}}, {{"0.0@0", "0.1@30", "1.0@60"}}},
        {"a block exactly filling the rest stays", {{50}, {40}}, {{"0.0@0", "1.0@60"}}},
        {"a block one unit too tall moves whole to the next page", {{50}, {41}}, {{"0.0@0"}, {"1.0@0"}}},
        {"no gap at the top of a page", {{90}, {60}, {30}}, {{"0.0@0"}, {"1.0@0", "2.0@70"}}},
        {"an oversized block begins where the page has room and breaks between bands",
         {{40}, {30, 30, 30, 30}},
         {{"0.0@0", "1.0@50"}, {"1.1@0", "1.2@30", "1.3@60"}}},
        {"an oversized block whose first band does not fit starts a new page",
         {{85}, {20, 50, 50}},
         {{"0.0@0"}, {"1.0@0", "1.1@20"}, {"1.2@0"}}},
        {"a band taller than the page gets a page of its own", {{10}, {150, 10}}, {{"0.0@0"}, {"1.0@0"}, {"1.1@0"}}},
        {"empty blocks are skipped", {{}, {10}}, {{"1.0@0"}}},
    };
    // With a body of 100 and a gap of 10, {50} then {40} needs 50 + 10 + 40 = 100 and fits, while
    // 41 would need 101 and moves. A block of 4 × 30 = 120 is taller than the body and may split
    // between bands. After {40} it fits only one band at 50, since 80 + 30 exceeds 100. An empty
    // block is skipped but keeps its index.
    for (const Case& c : cases)
        EXPECT_EQ(Flow(c.blocks, 100.0, 10.0), c.pages) << c.what;

    // A block going on from the previous page leaves room for its continuation line.
    const std::vector<PagePlan> pages = FlowBlocks({{40}, {30, 30, 30, 30}}, 100.0, 10.0, 10.0);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].continuedBlock, -1);
    EXPECT_EQ(pages[1].continuedBlock, 1);
    EXPECT_EQ(pages[1].bands.front().top, 10.0);
    EXPECT_EQ(pages[1].bands.back().top, 70.0);
    // With a taller line the last band no longer fits and goes on to a third page, again below one.
    const std::vector<PagePlan> three = FlowBlocks({{40}, {30, 30, 30, 30}}, 100.0, 10.0, 12.0);
    // With 12 the tops become 12 and 42, and a third band would end at 72 + 30 = 102, past the
    // body.
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].continuedBlock, 1);
    EXPECT_EQ(three[2].bands.front().top, 12.0);
}

TEST(PageFlow, EveryBandLandsOnceAndInsideTheBody)
{
    std::vector<std::vector<double>> blocks;
    // Each block's bands total at most 24 + 229 + 110 = 363, under the body of 700, so no block is
    // oversized and none may split.
    for (int i = 0; i < 255; ++i)
        blocks.push_back({18.0 + i % 7, 140.0 + (i * 37) % 90, 110.0});
    const double body = 700.0;
    const std::vector<PagePlan> pages = FlowBlocks(blocks, body, 12.0);
    std::size_t bands = 0;
    int lastBlock = -1, lastBand = -1;
    for (const PagePlan& page : pages) {
        for (const PlacedBand& band : page.bands) {
            const double height = blocks[static_cast<std::size_t>(band.block)][static_cast<std::size_t>(band.band)];
            EXPECT_LE(band.top + height, body + 1e-6);
            // Bands must come in order: a later block, or the next band of the same block.
            EXPECT_TRUE(band.block > lastBlock || (band.block == lastBlock && band.band == lastBand + 1));
            lastBlock = band.block;
            lastBand = band.band;
            ++bands;
        }
        // A block that fits on a page never continues on the next one.
        if (!page.bands.empty()) {
            EXPECT_EQ(page.bands.front().band, 0);
        }
    }
    // 255 blocks of three bands each make 765 bands, each placed once.
    EXPECT_EQ(bands, blocks.size() * 3);
}

TEST(ReportContent, ResultWalkFollowsTheRunAndEndsSoundly)
{
    struct Case {
        const char* what;
        int states;
        std::vector<int> run;            // the states the run visited, in order
        std::vector<std::pair<int, int>> nextOverride;  // (state, next) written over the run's links
        std::vector<int> printed;
    };
    const Case cases[] = {
        {"a four-state test run 1, 3, 2: the blocks of 1, 3, 2", 4, {1, 3, 2}, {}, {1, 3, 2}},
        {"three states, same path: the walk ends at state 3", 3, {1, 3, 2}, {}, {1, 3}},
        {"a run that loops 1, 2, 1 prints each state once", 4, {1, 2}, {{2, 1}}, {1, 2}},
        {"a state that points to itself", 4, {1, 2}, {{2, 2}}, {1, 2}},
        {"a next state beyond the test ends the walk", 4, {1, 2}, {{2, 9}}, {1, 2}},
        {"no result on state 1: nothing", 4, {2, 3}, {}, {}},
        {"a next state without a result ends the walk", 5, {1, 4}, {{4, 2}}, {1, 4}},
        {"no run at all", 3, {}, {}, {}},
    };
    // SetRun points each visited state's NextState at the following visited state, and at 0 after
    // the last; nextOverride then rewrites one link. The walk starts at state 1, so a run that
    // begins at state 2 prints nothing. It stops on a repeat, on a target beyond the test, or on a
    // target without a result.
    for (const Case& c : cases) {
        auto test = SampleTest(c.states);
        SetRun(*test, c.run);
        for (auto [state, next] : c.nextOverride) {
            // Result() is dereferenced, so an override may only name a state the run visited. The
            // copy is edited and written back through SetResult.
            RTA_Result result = *test->State(state)->Result();
            result.NextState = static_cast<std::uint8_t>(next);
            test->State(state)->SetResult(result);
        }
        EXPECT_EQ(ResultPrintoutStates(*test, Selection(true, {}, false, true)), c.printed) << c.what;
        EXPECT_EQ(AnyStateHasResult(*test), !c.run.empty()) << c.what;
    }
}

TEST(ReportContent, ChosenStatesKeepTheirOrderAndSkipStatesWithoutResults)
{
    auto test = SampleTest(6);
    SetRun(*test, {1, 5, 3});
    const ReportSelection chosen = Selection(false, {2, 3, 5}, true, true);
    // Run 1, 5, 3 leaves state 2 without a result. So only 3 and 5 of the chosen 2, 3, 5 get
    // result blocks, while the test printout keeps all three.
    EXPECT_EQ(ResultPrintoutStates(*test, chosen), (std::vector<int>{3, 5}));
    EXPECT_EQ(TestPrintoutStates(*test, chosen), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(TestPrintoutStates(*test, Selection(true, {}, true, false)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // ListOrder sorts, drops duplicates, and drops numbers outside 1..6 (here 0 and 7), so {5, 2,
    // 5, 0, 7, 3} gives 2, 3, 5.
    EXPECT_EQ(ListOrder({5, 2, 5, 0, 7, 3}, 6), (std::vector<int>{2, 3, 5}));
}

TEST(ReportContent, ResultCellTexts)
{
    // A sense time of the full 16 characters keeps two blanks and the whole unit.
    const QString sixteen = QStringLiteral("123456789012.345");
    ASSERT_EQ(sixteen.size(), 16);
    EXPECT_EQ(SenseTimeText(sixteen, QStringLiteral("MSEC.")), sixteen + QStringLiteral("  MSEC."));
    EXPECT_EQ(SenseTimeText(QStringLiteral(" 298.900"), QStringLiteral("MSEC")), QStringLiteral(" 298.900  MSEC"));
    EXPECT_EQ(SenseTimeText(QStringLiteral("NOOP"), QStringLiteral("CYC")), QStringLiteral("NOOP  CYC"));
    // Longer texts than the result file allows are cut at 18, then at 23 characters.
    EXPECT_EQ(SenseTimeText(QString(20, QLatin1Char('9')), QStringLiteral("SEC")), QString(18, QLatin1Char('9')) + "SEC");
    // 17 nines plus two blanks make 19 characters, cut at 18 to leave one blank; adding ABCDEFG
    // makes 25, cut at 23 to ABCDE. 20 nines lose both blanks at the cut to 18, and SEC then fits
    // within 23.
    EXPECT_EQ(SenseTimeText(QString(17, QLatin1Char('9')), QStringLiteral("ABCDEFG")),
              QString(17, QLatin1Char('9')) + " ABCDE");

    EXPECT_EQ(ResultChannelText(13.0, QStringLiteral("A")), QStringLiteral("13  A"));
    // The cases read like printf %g: no trailing zeros, 0.1 + 0.2 shown as 0.3, and small values
    // in exponent form. Each is followed by two blanks and the unit.
    EXPECT_EQ(ResultChannelText(0.1 + 0.2, QStringLiteral("V")), QStringLiteral("0.3  V"));
    EXPECT_EQ(ResultChannelText(66.6667, QStringLiteral("KV")), QStringLiteral("66.6667  KV"));
    EXPECT_EQ(ResultChannelText(1.5e-7, QStringLiteral("A")), QStringLiteral("1.5e-07  A"));
    // FixedTwo rounds to two decimals, so 59.999 carries to 60.00. FileNamePart strips folders
    // given with either backslashes or slashes.
    EXPECT_EQ(FixedTwo(59.999), QStringLiteral("60.00"));
    EXPECT_EQ(FileNamePart(QStringLiteral("C:\\tests\\relay.rta")), QStringLiteral("relay.rta"));
    EXPECT_EQ(FileNamePart(QStringLiteral("/data/relay.rta")), QStringLiteral("relay.rta"));
}

}  // namespace
}  // namespace kov::print
