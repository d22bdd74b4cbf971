#pragma once
// The program's help: short HTML pages compiled into the program, addressed by topic number.

#include <QDialog>

class QTextBrowser;

namespace kov {

// Topic numbers. The dialogs built later add their pages under the numbers they carry.
inline constexpr int kHelpContents = 1;
inline constexpr int kHelpMainWindow = 100;
inline constexpr int kHelpStandardView = 101;
inline constexpr int kHelpExtendedView = 102;
inline constexpr int kHelpStateCommands = 103;
inline constexpr int kHelpTestFiles = 104;
inline constexpr int kHelpKeys = 105;
inline constexpr int kHelpResultViewer = 110;
inline constexpr int kHelpFrontPanel = 116;
inline constexpr int kHelpUutDatabase = 130;
inline constexpr int kHelpRelayConfiguration = 131;
inline constexpr int kHelpCommunications = 136;
inline constexpr int kHelpTestStatus = 137;
inline constexpr int kHelpTestOptions = 138;
inline constexpr int kHelpComtrade = 150;
inline constexpr int kHelpPrintSelection = 180;
inline constexpr int kHelpTestRecords = 190;

// Every page in src/ui/help is compiled in; a topic's page is named in HelpViewer.cpp.
// The page of a topic ("qrc:/help/....html"); the contents page for a topic without a page.
QString HelpPage(int topic);
// True when the topic has a page of its own.
bool HasHelpPage(int topic);

class THelpFRM : public QDialog {
    Q_OBJECT
public:
    explicit THelpFRM(QWidget* parent = nullptr);
    void ShowTopic(int topic);
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

// Opens (or brings forward) the one help window at the topic.
THelpFRM* ShowHelp(int topic, QWidget* parent = nullptr);
// Closes the help window, if open (at program end).
void CloseHelp();

}  // namespace kov
