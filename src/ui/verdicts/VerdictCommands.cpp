/*
 * Wires expected operations and run verdicts into the main window: InstallVerdictCommands adds a
 * Result-menu action and a hidden status-bar label, RefreshRunVerdict finds that label again by
 * object name and fills and colours it, ReportExpectationProblems shows problems through the
 * shared prompt, and ExpectedOperationClick runs TExpectFRM on a copy of the test.
 * InstallVerdictCommands must run before RefreshRunVerdict, or the refresh finds no label and does
 * nothing. Only an accepted dialog reaches the document, as a single replacement of its contents.
 */
#include "ui/verdicts/VerdictCommands.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "model/RTA_Test.h"
#include "ui/common/Prompt.h"
#include "ui/editor/TStateFRM.h"
#include "ui/result/TResultFRM.h"
#include "ui/verdicts/TExpectFRM.h"
#include "ui/verdicts/VerdictView.h"
#include "ui/common/QtText.h"

namespace kov {
namespace {

// Object name shared by InstallVerdictCommands, which creates the panel, and RefreshRunVerdict,
// which looks it up; if it changes in only one place, the panel stays blank.
const QString kVerdictPanel = QStringLiteral("VerdictPnl");

}  // namespace

void InstallVerdictCommands(TStateFRM& window) {
    auto* action = new QAction(TExpectFRM::tr("Expected Operation..."), &window);
    action->setObjectName(QStringLiteral("ExpectedOperation1"));
    action->setStatusTip(TExpectFRM::tr("What each sense input must do in the current state, and its tolerance"));
    action->setShortcutContext(Qt::WindowShortcut);
    // The window is also the connection's context, so the connection ends when the window is
    // destroyed.
    QObject::connect(action, &QAction::triggered, &window, [&window] { ExpectedOperationClick(window); });
    // Without a menu named Result1, the action still exists but no menu shows it.
    if (QMenu* results = window.findChild<QMenu*>(QStringLiteral("Result1"))) {
        results->addSeparator();
        results->addAction(action);
    }
    auto* panel = new QLabel(&window);
    panel->setObjectName(kVerdictPanel);
    panel->setMargin(2);
    panel->hide();
    window.statusBar()->addPermanentWidget(panel);
    // Both start hidden; RefreshRunVerdict shows them only when there is verdict text.
    window.statusBar()->hide();
}

void RefreshRunVerdict(TStateFRM& window) {
    auto* panel = window.findChild<QLabel*>(kVerdictPanel);
    if (!panel) return;
    const RTA_Test* test = window.Test();
    QString text = test ? RunVerdictText(*test) : QString();
    // The last run was stopped or failed: the results still shown are an earlier run's, and so is
    // their verdict; this run has none.
    const bool earlier = !text.isEmpty() && window.ResultsFromEarlierRun();
    // Only a non-empty verdict is replaced, so a test that judged nothing keeps the panel hidden
    // even after a stopped run.
    if (earlier)
        text = TExpectFRM::tr("Verdict: none (the last run did not complete)");
    panel->setText(text);
    // Grey for an earlier run's verdict, red when the text contains FAIL as written by
    // RunVerdictText, and green otherwise.
    panel->setStyleSheet(earlier ? QStringLiteral("background:#e0e0e0")
                         : text.contains(QStringLiteral("FAIL")) ? QStringLiteral("background:#f8c0c0; font-weight:bold")
                                                                 : QStringLiteral("background:#c8f0c8; font-weight:bold"));
    panel->setVisible(!text.isEmpty());
    window.statusBar()->setVisible(!text.isEmpty());
}

void ReportExpectationProblems(TStateFRM& window) {
    const RTA_Test* test = window.Test();
    if (!test || test->ExpectationProblems().empty()) return;
    QString text = TExpectFRM::tr("Some expected operations beside this test cannot be used and are left out:");
    for (const std::string& problem : test->ExpectationProblems()) text += QLatin1Char('\n') + ToQt(problem);
    CurrentPrompt().Ask(&window, text, Prompt::Icon::Warning, Prompt::Buttons::Ok);
}

void ExpectedOperationClick(TStateFRM& window) {
    window.CommitPendingEdit();
    RTA_Test* test = window.Test();
    // Nothing opens without a test, or while the committed edit is not valid.
    if (!test || !window.EditValid()) return;
    // The dialog edits a copy; its OK is one command on the test's edit history.
    RTA_Test edited(*test);
    const int number = window.CurrentStateNumber();
    TExpectFRM dialog(edited, number, &window);
    // window.Test() is checked again after the modal dialog returns, and a rejected dialog
    // discards the copy untouched.
    if (dialog.exec() != QDialog::Accepted || !window.Test()) return;
    window.Document().ReplaceContents(edited, TExpectFRM::tr("Expected Operation of State %1").arg(number));
}

}  // namespace kov
