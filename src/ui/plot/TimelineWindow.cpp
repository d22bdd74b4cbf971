/*
 * Builds the timeline window, a separate top-level window owned by the editor, and the View menu
 * command that opens it. ShowTimelineWindow looks for the window by object name among the editor's
 * direct children, so each editor reuses one window. Refresh pulls the editor's test and current
 * state into the TimelineView and writes a summary from the resulting layout. The editor's
 * StateShown signal keeps the window in step, and a click on a state goes back to the editor
 * through GoToState. Save suggests a file name and directory, then hands the writing to the view.
 */
#include "ui/plot/TimelineWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "model/RTA_Test.h"
#include "settings/Folders.h"
#include "ui/common/Prompt.h"
#include "ui/common/QtText.h"
#include "ui/editor/TStateFRM.h"
#include "ui/plot/TimelineView.h"

namespace kov {

namespace {

// The same name is set in the constructor and searched for in ShowTimelineWindow; both must match.
const char* const kWindowName = "SequenceTimeline";

}  // namespace

// Parenting the window to the editor with Qt::Window makes it a separate window that is destroyed
// along with the editor.
TimelineWindow::TimelineWindow(TStateFRM& editor) : QWidget(&editor, Qt::Window), editor_(editor)
{
    setObjectName(QString::fromLatin1(kWindowName));
    setWindowTitle(tr("Sequence Timeline"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    auto* tools = new QToolBar;
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const char* name, const QString& text, const QString& tip, auto slot) {
        QAction* action = tools->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("SavePng", tr("Save as PNG..."), tr("Save the whole timeline as a PNG picture"), [this] { SavePngClick(); });
    add("SaveSvg", tr("Save as SVG..."), tr("Save the whole timeline as an SVG drawing"), [this] { SaveSvgClick(); });
    tools->addSeparator();
    // Each step doubles or halves the scale; the view clamps it to 5 to 5000 pixels per second.
    add("ZoomIn", tr("Wider"), tr("More pixels per second"), [this] { view_->SetPixelsPerSecond(view_->PixelsPerSecond() * 2.0); });
    add("ZoomOut", tr("Narrower"), tr("Fewer pixels per second"), [this] { view_->SetPixelsPerSecond(view_->PixelsPerSecond() / 2.0); });
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("TimelineSummary"));
    summary_->setContentsMargins(12, 0, 0, 0);
    tools->addWidget(summary_);
    layout->addWidget(tools);
    view_ = new TimelineView;
    connect(view_, &TimelineView::StateClicked, this, &TimelineWindow::GoToState);
    layout->addWidget(view_, 1);
    // With this as the context, the connection ends when the window is destroyed.
    connect(&editor, &TStateFRM::StateShown, this, [this] {
        // A hidden window lets go of the test (it may be replaced); showing it lays it out again.
        if (isVisible())
            Refresh();
        else if (view_->HasTest())
            view_->ShowTest(nullptr, 0);
    });
    resize(1000, 520);
}

void TimelineWindow::Refresh()
{
    const RTA_Test* test = editor_.Test();
    // With no test, 0 is passed as the current state, so no state is highlighted.
    view_->ShowTest(test, test ? editor_.CurrentStateNumber() : 0);
    const plot::TimelineLayout& layout = view_->Layout();
    double total = 0.0;
    int compressed = 0;
    for (const plot::TimelineState& s : layout.States) {
        total += s.Seconds;
        compressed += s.Compressed ? 1 : 0;
    }
    // The total adds every state's maximum time, shortened ones included. For example, states of
    // 1, 2 and 0.5 s give "3 state(s), at most 3.5 s".
    QString text = tr("%n state(s), at most %1 s", nullptr, static_cast<int>(layout.States.size())).arg(total, 0, 'g', 6);
    if (compressed > 0)
        text += tr("; %n long state(s) drawn shortened (hatched)", nullptr, compressed);
    // The last-run part is written only when the layout has a path. Repeated states count once per
    // pass, both in the count and in the time.
    if (!layout.Path.empty()) {
        double ran = 0.0;
        for (const plot::PathStep& step : layout.Path)
            ran += step.Seconds;
        text += tr("; last run: %n state(s), %1 s", nullptr, static_cast<int>(layout.Path.size())).arg(ran, 0, 'g', 6);
    }
    summary_->setText(text);
}

void TimelineWindow::GoToState(int state)
{
    // A pending edit is committed first; if it is not valid, the editor stays on its state and the
    // view does not scroll.
    editor_.CommitPendingEdit();
    if (!editor_.EditValid())
        return;
    editor_.GoToState(state);
    view_->EnsureStateVisible(state);
}

void TimelineWindow::SavePngClick()
{
    Save(false);
}

void TimelineWindow::SaveSvgClick()
{
    Save(true);
}

void TimelineWindow::Save(bool svg)
{
    const RTA_Test* test = editor_.Test();
    // The defaults are the user data folder and "timeline". A test at /tests/relay.rtc gives
    // relay-timeline beside it, but only when that folder is writable.
    QString directory = UserDataDirectory();
    QString base = QStringLiteral("timeline");
    if (test && !test->FileName().empty()) {
        const QFileInfo file(PathToQt(test->FileName()));
        base = file.completeBaseName() + QStringLiteral("-timeline");
        if (QFileInfo(file.absolutePath()).isWritable())
            directory = file.absolutePath();
    }
    const QString extension = svg ? QStringLiteral("svg") : QStringLiteral("png");
    const QString filter = svg ? tr("SVG drawing|*.svg") : tr("PNG picture|*.png");
    QString path = CurrentPrompt().SaveFileName(this, svg ? tr("Save Timeline as SVG") : tr("Save Timeline as PNG"), filter,
                                                extension, QDir(directory).filePath(base + QLatin1Char('.') + extension));
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    // An extension is added only when there is none; "plan.jpg" keeps its name even though PNG
    // data is written into it.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + extension;
    QString error;
    if (!(svg ? view_->SaveSvg(path, &error) : view_->SavePng(path, &error)))
        CurrentPrompt().Error(this, error);
}

TimelineWindow* ShowTimelineWindow(TStateFRM& editor)
{
    // Only direct children are searched, so a window of the same name deeper in the tree is not
    // picked up.
    auto* window = editor.findChild<TimelineWindow*>(QString::fromLatin1(kWindowName), Qt::FindDirectChildrenOnly);
    const bool created = !window;
    if (created)
        window = new TimelineWindow(editor);
    window->show();
    window->raise();
    // Refresh runs on every show, because a hidden window has dropped its test.
    window->Refresh();
    if (created) {
        // Activating the layout gives the viewport its real width before FitToWidth measures it.
        // Fitting happens only when the window is created, so later shows keep the user's zoom.
        window->layout()->activate();
        window->View()->FitToWidth();
    }
    // Scrolls to the editor's current state on every show.
    window->View()->EnsureStateVisible(editor.CurrentStateNumber());
    return window;
}

void InstallTimelineCommands(TStateFRM& editor)
{
    auto* action = new QAction(TimelineWindow::tr("Sequence Timeline"), &editor);
    action->setObjectName(QStringLiteral("SequenceTimeline1"));
    action->setStatusTip(TimelineWindow::tr("The whole test along time, with the path of the last run"));
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &editor, [&editor] { ShowTimelineWindow(editor); });
    auto* view = new QMenu(TimelineWindow::tr("&View"), &editor);
    view->setObjectName(QStringLiteral("View1"));
    view->addAction(action);
    QMenuBar* bar = editor.menuBar();
    QAction* before = nullptr;
    // The View menu goes before the Configuration menu when one is found anywhere under the
    // editor, otherwise at the end of the menu bar.
    if (QMenu* configuration = editor.findChild<QMenu*>(QStringLiteral("Configuration1")))
        before = configuration->menuAction();
    if (before)
        bar->insertMenu(before, view);
    else
        bar->addMenu(view);
}

}  // namespace kov
