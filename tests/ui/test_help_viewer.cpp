// The help viewer: every topic of the main window has its page; unknown topics show the contents.

#include <QTextBrowser>

#include "MainWindowTestSupport.h"
#include "ui/help/HelpViewer.h"

namespace kov::uitest {
namespace {

// For each of the ten topics: HasHelpPage must agree, the browser's source after ShowHelp must
// equal HelpPage's URL, and the plain text must exceed 200 characters, so a blank or stub page
// fails.
TEST(HelpViewer, TopicsOpenTheirPages)
{
    App();
    for (int topic : {kHelpContents, kHelpMainWindow, kHelpStandardView, kHelpExtendedView, kHelpStateCommands,
                      kHelpTestFiles, kHelpKeys, kHelpResultViewer, kHelpPrintSelection, kHelpTestRecords}) {
        EXPECT_TRUE(HasHelpPage(topic)) << topic;
        THelpFRM* help = ShowHelp(topic);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->Browser()->source().toString(), HelpPage(topic));
        EXPECT_GT(help->Browser()->toPlainText().size(), 200) << topic;
    }
    // Topic 999 matches no constant, so HasHelpPage is false and HelpPage falls back to the
    // contents URL.
    EXPECT_FALSE(HasHelpPage(999));
    EXPECT_EQ(HelpPage(999), "qrc:/help/index.html");
    // One window serves every request.
    EXPECT_EQ(ShowHelp(kHelpKeys), ShowHelp(kHelpContents));
    // Each test ends with CloseHelp and processEvents, so events queued by the close run before
    // the next test.
    CloseHelp();
    QCoreApplication::processEvents();
}

TEST(HelpViewer, ContentsLinksReachEveryPage)
{
    App();
    THelpFRM* help = ShowHelp(kHelpContents);
    // Each page counts as reachable if its file name appears in the contents HTML, where the links
    // name it.
    const QString html = help->Browser()->toHtml();
    for (const char* page : {"main-window.html", "standard-view.html", "extended-view.html", "keys.html",
                             "state-commands.html", "test-files.html", "result-viewer.html", "test-records.html"})
        EXPECT_TRUE(html.contains(page)) << page;
    CloseHelp();
    QCoreApplication::processEvents();
}

class HelpMenu : public MainWindowTest {};

TEST_F(HelpMenu, HelpTopicsOpensTheContents)
{
    TStateFRM& form = Open();
    form.HelpTopics1Click();
    THelpFRM* help = nullptr;
    // HelpTopics1Click returns nothing, so the window is found among visible top-level widgets
    // named HelpFRM; if several match, the last wins.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "HelpFRM" && widget->isVisible())
            help = qobject_cast<THelpFRM*>(widget);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Browser()->source().toString(), "qrc:/help/index.html");
    CloseHelp();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace kov::uitest
