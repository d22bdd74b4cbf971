// kov8130-cli report: the printouts as a PDF, read back with poppler's pdftotext.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "CliTestSupport.h"
#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"

using namespace kov;
using namespace kov::cli_test;

namespace {

// Every test starts from dist.rta and its results dist.rtr, both written into the test's own
// folder. Execute runs the tool, and Text turns a written PDF back into searchable text.
class CliReport : public CliFolderTest {
protected:
    void SetUp() override {
        CliFolderTest::SetUp();
        // The delivered distance test and a run through both of its states.
        // The test's channel labels are checked against the delivered relay database.
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_PROGRAM_DIR) + "/zaviriz5.uut");
        RTA_Test test;
        const Status loaded = test.LoadFromFile(std::string(KOV_PROGRAM_DIR) + "/samples/distance_zone1_old.rta");
        // CurrentUut is needed only while the test loads, and it is reset before the assertion. A
        // failed ASSERT returns from SetUp, so a reset placed after it would be skipped and the
        // database would stay set for the next test.
        CurrentUut.reset();
        ASSERT_EQ(loaded, 0);
        // These values are what the first test looks for: state 1 prints "Total State Time: 60.00"
        // and "Next State: 2", and state 2 prints "Final Frequency: 59.98 HZ".
        RTA_Result first, second;
        first.Time = 60.0;
        first.FinalFrequency = 60.0;
        first.NextState = 2;
        second.Time = 31.5;
        second.FinalFrequency = 59.98;
        second.PreviousState = 1;
        test.State(1)->SetResult(first);
        test.State(2)->SetResult(second);
        ASSERT_TRUE(test.SaveToFile(File("dist.rta")));
        // The results go to the file with the test's name. The tests rename or remove dist.rtr to
        // get a report with no results.
        ASSERT_TRUE(test.SaveResults(File("dist.rtr")));
    }

    Outcome Execute(const std::vector<std::string>& arguments) const {
        // The command is prefixed with a KOV_SETTINGS_DIR assignment pointing into the test
        // folder, so the tool's settings stay inside that folder.
        return RunCli("KOV_SETTINGS_DIR=" + Quoted(File("settings")) + " ", arguments);
    }

    // The PDF's text with runs of blanks made one.
    std::string Text(const std::string& pdf) const {
        const std::string out = File("text.txt");
        // -layout keeps the page's columns. If pdftotext fails, the text is empty and every later
        // InOrder check fails with it. Collapsing runs of blanks lets "State No: 1" match however
        // much padding the layout used.
        if (std::system(("pdftotext -layout " + Quoted(pdf) + " " + Quoted(out)).c_str()) != 0) return {};
        return std::regex_replace(ReadAll(out), std::regex("[ \\t]+"), " ");
    }
};

// Positions of the needles in order; -1 for the first one missing after its predecessor.
bool InOrder(const std::string& text, const std::vector<std::string>& needles) {
    // at moves past each needle once it is found. A needle listed twice, such as "State No: 1" in
    // the test part and again in the results, must therefore occur twice in the text.
    std::size_t at = 0;
    for (const std::string& needle : needles) {
        const std::size_t found = text.find(needle, at);
        if (found == std::string::npos) {
            // The message names the broken needle. Returning false also fails the caller's
            // EXPECT_TRUE, which prints the whole text.
            ADD_FAILURE() << "\"" << needle << "\" missing or out of order";
            return false;
        }
        at = found + needle.size();
    }
    return true;
}

TEST_F(CliReport, PrintsTheTestAndItsOwnResults) {
    // The expected order is the header, both states of the test, then "Results of dist.rta" with
    // each state's result.
    const Outcome run = Execute({"report", File("dist.rta"), "-o", File("out.pdf")});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string text = Text(File("out.pdf"));
    EXPECT_TRUE(InOrder(text, {"KOV 8130:", "dist.rta", "Relay Type:", "*** Total Number of states in this print out: 2",
                               "State No: 1", "State No: 2", "Results of dist.rta", "State No: 1",
                               "Total State Time: 60.00", "Next State: 2", "State No: 2", "Final Frequency: 59.98 HZ"}))
        << text;
}

TEST_F(CliReport, ChosenStatesInListOrderAndResultsAlone) {
    // Although the list is given as 2,1, the check expects state 1's result before state 2's.
    // --no-description drops the test part, so its state count must not appear.
    Outcome run = Execute({"report", File("dist.rta"), "-o", File("two.pdf"), "--states", "2,1", "--no-description"});
    ASSERT_EQ(run.exit, 0) << run.err;
    std::string text = Text(File("two.pdf"));
    EXPECT_TRUE(InOrder(text, {"Results of dist.rta", "State No: 1", "State No: 2"})) << text;
    EXPECT_EQ(text.find("Total Number of states"), std::string::npos);

    // Without results (another result file given explicitly that has none of them is no option:
    // the test's own file is moved away) only the test printout.
    std::filesystem::rename(File("dist.rtr"), File("kept.rtr"));
    run = Execute({"report", File("dist.rta"), "-o", File("plain.pdf"), "--states", "2"});
    ASSERT_EQ(run.exit, 0) << run.err;
    text = Text(File("plain.pdf"));
    // The count is 1 because only one state was chosen.
    EXPECT_TRUE(InOrder(text, {"Total Number of states in this print out: 1", "State No: 2"})) << text;
    EXPECT_EQ(text.find("Results of"), std::string::npos);

    // kept.rtr is the former dist.rtr, so naming it brings the results section back.
    run = Execute({"report", File("dist.rta"), "-o", File("given.pdf"), "--results", File("kept.rtr")});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(Text(File("given.pdf")).find("Results of dist.rta"), std::string::npos);
}

TEST_F(CliReport, TheTimelineFollowsThePrintoutsOrStandsAlone) {
    // --timeline adds a "Sequence Timeline" page after the test and its results, and that page
    // shows "Last run".
    Outcome run = Execute({"report", File("dist.rta"), "-o", File("all.pdf"), "--timeline"});
    ASSERT_EQ(run.exit, 0) << run.err;
    std::string text = Text(File("all.pdf"));
    EXPECT_TRUE(InOrder(text, {"State No: 2", "Results of dist.rta", "Sequence Timeline", "Last run"})) << text;
    // With no results file and the description turned off, the timeline is all that is printed. It
    // says "no results" and shows no state printouts.
    std::filesystem::remove(File("dist.rtr"));
    run = Execute({"report", File("dist.rta"), "-o", File("alone.pdf"), "--timeline", "--no-description"});
    ASSERT_EQ(run.exit, 0) << run.err;
    text = Text(File("alone.pdf"));
    EXPECT_TRUE(InOrder(text, {"Sequence Timeline", "no results"})) << text;
    EXPECT_EQ(text.find("State No:"), std::string::npos);
}

// Usage errors exit 2: a missing -o, a state outside 1 to 2 (the test has two states), or a state
// that is not a number. Files that cannot be read or written exit 1, and the message names the
// file.
TEST_F(CliReport, RefusesWhatItCannotPrint) {
    struct Case {
        std::vector<std::string> arguments;
        int exit;
        std::string err;  // a part of the message
    };
    const Case cases[] = {
        {{"report", File("dist.rta")}, 2, "-o OUT.pdf missing"},
        {{"report", File("dist.rta"), "-o", File("x.pdf"), "--states", "3"}, 2, "\"3\" is not a state of the test (1 to 2)"},
        {{"report", File("dist.rta"), "-o", File("x.pdf"), "--states", "1,x"}, 2, "\"x\" is not a state"},
        {{"report", File("dist.rta"), "-o", File("x.pdf"), "--results", File("none.rtr")}, 1, "none.rtr."},
        {{"report", File("nothing.rta"), "-o", File("x.pdf")}, 1, "nothing.rta."},
        {{"report", File("dist.rta"), "-o", File("no folder/x.pdf")}, 1, "no folder/x.pdf: "},
    };
    for (const Case& c : cases) {
        const Outcome run = Execute(c.arguments);
        EXPECT_EQ(run.exit, c.exit) << c.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // Every case writes to x.pdf, so the file is checked after each one. A refused report must
        // leave no PDF behind.
        EXPECT_FALSE(std::filesystem::exists(File("x.pdf")));
    }
    // With no results and no description there is nothing left to print, which is a refusal with
    // exit 1.
    std::filesystem::remove(File("dist.rtr"));
    const Outcome run = Execute({"report", File("dist.rta"), "-o", File("x.pdf"), "--no-description"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("Nothing to print"), std::string::npos) << run.err;
}

}  // namespace
