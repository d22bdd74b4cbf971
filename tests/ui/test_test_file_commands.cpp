// The test file commands: open, reload with the recent-file list, save and save as, result files,
// and the window title.

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "MainWindowTestSupport.h"
#include "model/Messages.h"

namespace kov::uitest {
namespace {

// Fixture with two helpers: one writes a result file for a test, the other asks whether the open
// test carries results.
class FileCommands : public MainWindowTest {
protected:
    // A result for every state of the open test, saved beside it as <base>.rtr.
    void WriteResultsFor(const QString& testPath, const QString& resultPath)
    {
        RTA_Test test;
        ASSERT_EQ(test.LoadFromFile(testPath.toStdString()), 0);
        // Each state n gets Time n, FinalFrequency 60, and links to n - 1 and n + 1, except that
        // the last state's next is 0. With 3 states, state 3 has previous 2 and next 0. The casts
        // to uint8_t hold state numbers up to 255.
        for (int n = 1; n <= test.StateCount(); ++n) {
            RTA_Result result;
            result.Time = n;
            result.FinalFrequency = 60;
            result.PreviousState = static_cast<std::uint8_t>(n - 1);
            result.NextState = static_cast<std::uint8_t>(n < test.StateCount() ? n + 1 : 0);
            test.State(n)->SetResult(result);
        }
        ASSERT_TRUE(test.SaveResults(resultPath.toStdString()));
    }
    bool HasResults() const
    {
        const RTA_Test* test = window->Test();
        // Only state 1 is checked, and a test with no states counts as having no results.
        return test->StateCount() > 0 && test->State(1)->Result() != nullptr;
    }
};

// Opening replaces the current test. The replaced file goes onto the Reload list, not the opened
// one, and an untitled test adds no entry.
TEST_F(FileCommands, OpenPutsTheReplacedTestOnTopOfReload)
{
    const QString a = CopyOfSample("overcurrent.rta", "a.rta");
    const QString b = CopyOfSample("undervoltage.rta", "b.rta");
    TStateFRM& form = Open();
    prompt.fileNames = {b};
    form.Open1Click();
    // A filter is a list of description and pattern pairs, all joined by |.
    EXPECT_EQ(prompt.lastFilter, "RTA file(*.rta)|*.RTA|All Files(*.*)|*.*");
    EXPECT_TRUE(form.History().Entries().isEmpty());  // the untitled test leaves no entry
    prompt.fileNames = {a};
    form.Open1Click();
    EXPECT_EQ(form.History().Entries(), QStringList({b}));
    // The title is the product name, then the path, then the relay name in parentheses.
    EXPECT_EQ(form.windowTitle(), "KOV 8130 --- " + a + "   (KOV-F51 FEEDER OC)");

    form.ReloadClick(b);  // a goes on top, b stays where it was
    EXPECT_EQ(QString::fromStdString(form.Test()->FileName()), b);
    EXPECT_EQ(form.History().Entries(), QStringList({a, b}));
    EXPECT_EQ(form.Ui().Reload->actions().size(), 2);
}

// The first open replaces the untitled test. The next seven replace t0 to t6, and only the six
// newest are kept: t6 first, t1 last, t0 dropped.
TEST_F(FileCommands, TheListHoldsSixEntriesAtMost)
{
    TStateFRM& form = Open();
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths << CopyOfSample("overcurrent.rta", QString("t%1.rta").arg(i));
    for (const QString& path : paths)
        form.OpenTestFile(path);
    EXPECT_EQ(form.History().Count(), 6);
    EXPECT_EQ(form.History().Entries().first(), paths[6]);
    EXPECT_EQ(form.History().Entries().last(), paths[1]);
}

// The missing file is reported, b stays the current test, and a keeps its entry in the list.
TEST_F(FileCommands, AGoneFileInReloadIsReportedAndStays)
{
    const QString a = CopyOfSample("overcurrent.rta", "a.rta");
    const QString b = CopyOfSample("overcurrent.rta", "b.rta");
    TStateFRM& form = Open();
    form.OpenTestFile(a);
    form.OpenTestFile(b);
    QFile::remove(a);
    form.ReloadClick(a);
    EXPECT_EQ(prompt.Last(), "File: " + a + " does not exist.");
    EXPECT_EQ(QString::fromStdString(form.Test()->FileName()), b);
    EXPECT_TRUE(form.History().Entries().contains(a));
}

// The message joins the Err28 text, " : ", the path and a full stop. The current test is never
// replaced, so the list stays empty.
TEST_F(FileCommands, AFailedOpenShowsTheErrorAndKeepsTheTest)
{
    const QString a = CopyOfSample("overcurrent.rta", "a.rta");
    TStateFRM& form = Open();
    form.OpenTestFile(a);
    const QString missing = TempPath("missing.rta");
    prompt.fileNames = {missing};
    form.Open1Click();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Last(), QString::fromStdString(LoadMessage(msg::Err28)) + " : " + missing + ".");
    EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
    EXPECT_EQ(QString::fromStdString(form.Test()->FileName()), a);
    EXPECT_TRUE(form.History().Entries().isEmpty());
}

// Results are loaded only from <base>.rtr beside a lower-case .rta. Y.RTA opens without its Y.rtr,
// while x.rta opens with x.rtr. Loading results does not mark the test modified.
TEST_F(FileCommands, ResultsComeAlongOnlyWithALowerCaseExtension)
{
    const QString lower = CopyOfSample("overcurrent.rta", "x.rta");
    WriteResultsFor(lower, TempPath("x.rtr"));
    const QString upper = CopyOfSample("overcurrent.rta", "Y.RTA");
    WriteResultsFor(upper, TempPath("Y.rtr"));
    TStateFRM& form = Open();
    form.OpenTestFile(upper);
    EXPECT_FALSE(HasResults());
    form.OpenTestFile(lower);
    EXPECT_TRUE(HasResults());
    EXPECT_EQ(QString::fromStdString(form.Test()->ResultFileName()), TempPath("x.rtr"));
    EXPECT_FALSE(form.Test()->IsModified());
}

// The first save has no scripted file name, so the dialog is cancelled and the test stays
// modified. A save under a name writes both the .rta and the matching .rtr, and puts the relay
// name in the title.
TEST_F(FileCommands, SaveOfAnUntitledTestAsksForANameAndCancelKeepsItModified)
{
    TStateFRM& form = Open();
    form.AppendStateClick();
    form.Save1Click();  // the dialog is cancelled
    // The save filter differs from Open's, and the default extension is .rta.
    EXPECT_EQ(prompt.lastFilter, "RTA files (*.RTA)|*.RTA|All files(*.*)|*.*");
    EXPECT_EQ(prompt.lastExtension, ".rta");
    EXPECT_TRUE(form.Test()->IsModified());

    const QString target = TempPath("new.rta");
    prompt.fileNames = {target};
    form.Save1Click();
    EXPECT_FALSE(form.Test()->IsModified());
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo::exists(TempPath("new.rtr")));
    EXPECT_EQ(form.windowTitle(), "KOV 8130 --- " + target + "   (KOV-R10)");

    form.AppendStateClick();
    form.Save1Click();  // has a name now: no dialog
    EXPECT_FALSE(form.Test()->IsModified());
    RTA_Test reread;
    ASSERT_EQ(reread.LoadFromFile(target.toStdString()), 0);
    // The test has three states: the new test's one plus two appends. The second append was
    // written by a save that asked for no name.
    EXPECT_EQ(reread.StateCount(), 3);
}

// A path inside a folder that does not exist makes the save fail. An error names the path and the
// test stays modified.
TEST_F(FileCommands, AFailedSaveIsReportedAndTheTestStaysModified)
{
    TStateFRM& form = Open();
    form.AppendStateClick();
    const QString target = TempPath("no-such-folder/new.rta");
    prompt.fileNames = {target};
    form.SaveAs1Click();
    EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
    EXPECT_TRUE(prompt.Last().contains(target));
    EXPECT_TRUE(form.Test()->IsModified());
}

// After the rename, the result file no longer sits beside t.rta under its base name, so the open
// leaves the test without results. Load Result then loads it into the open test, opens the result
// viewer and checks its action.
TEST_F(FileCommands, LoadResultIntoTheOpenTestOrOpenItsTest)
{
    const QString t = CopyOfSample("overcurrent.rta", "t.rta");
    WriteResultsFor(t, TempPath("t.rtr"));
    QFile::rename(TempPath("t.rtr"), TempPath("t-results.rtr"));  // not picked up by the open
    TStateFRM& form = Open();
    form.OpenTestFile(t);
    EXPECT_FALSE(HasResults());
    prompt.fileNames = {TempPath("t-results.rtr")};
    form.LoadResult1Click();
    EXPECT_EQ(prompt.lastFilter, "RTR file(*.rtr)|*.RTR|All Files(*.*)|*.*");
    EXPECT_TRUE(HasResults());
    EXPECT_NE(form.ResultViewer(), nullptr);
    EXPECT_TRUE(form.Act().ViewResult->isChecked());

    // With another test open, the result file's own test is opened with it.
    const QString other = CopyOfSample("undervoltage.rta", "other.rta");
    const QString u = CopyOfSample("overcurrent.rta", "u.rta");
    WriteResultsFor(u, TempPath("u.rtr"));
    form.OpenTestFile(other);
    prompt.fileNames = {TempPath("u.rtr")};
    // With other.rta open, loading u.rtr opens u.rta, the test the results were written for,
    // together with its results.
    form.LoadResult1Click();
    EXPECT_EQ(QString::fromStdString(form.Test()->FileName()), u);
    EXPECT_TRUE(HasResults());
}

// Results written for a test whose channel 1 label differs from the open test's are refused. The
// error ends in the path, and the open test stays as it was.
TEST_F(FileCommands, AResultFileOfAnotherConfigurationIsRefused)
{
    const QString t = CopyOfSample("overcurrent.rta", "t.rta");
    {
        // Results of a transformer relay test: its channel 1 is "IA1", the feeder relay's is "IA".
        RTA_Test other("KOV-T87 XFMR DIFF");
        ASSERT_EQ(other.ChannelLabel(1), "IA1");
        RTA_Result result;
        result.SetChannel(1, ResultChannel{1, 2.0, "A"});
        other.State(1)->SetResult(result);
        ASSERT_TRUE(other.SaveResults(TempPath("v-only.rtr").toStdString()));
    }
    TStateFRM& form = Open();
    form.OpenTestFile(t);
    prompt.fileNames = {TempPath("v-only.rtr")};
    form.LoadResult1Click();
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
    EXPECT_TRUE(prompt.Last().endsWith(" : " + TempPath("v-only.rtr") + "."));
    EXPECT_EQ(QString::fromStdString(form.Test()->FileName()), t);
}

// With no result file name yet, Save Result falls through to Save As. Its filter starts with two
// spaces, which are compared exactly, and the chosen name becomes the test's result file name.
TEST_F(FileCommands, SaveResultAsAsksForARtrFile)
{
    const QString t = CopyOfSample("overcurrent.rta", "t.rta");
    TStateFRM& form = Open();
    form.OpenTestFile(t);
    const QString target = TempPath("saved.rtr");
    prompt.fileNames = {target};
    form.SaveResult1Click();  // no result file name yet: Save Result As
    EXPECT_EQ(prompt.lastFilter, "  RTR files (*.RTR)|*.RTR|All files(*.*)|*.*");
    EXPECT_EQ(prompt.lastExtension, ".rtr");
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(QString::fromStdString(form.Test()->ResultFileName()), target);
}

}  // namespace
}  // namespace kov::uitest
