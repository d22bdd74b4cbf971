// The shot view window: the side file read on every refresh, painted by the shot view painter.

#include "ui/plot/ShotViewWindow.h"

#include "ui/common/QtText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include "model/RTA_Test.h"
#include "model/TextFile.h"
#include "plotpaint/CharacteristicPainter.h"
#include "ui/editor/TStateFRM.h"

namespace kov {

// Reads the window's plan and the editor's test at paint time, so it shows whatever the last
// Refresh loaded.
class ShotViewCanvas : public QWidget {
public:
    explicit ShotViewCanvas(ShotViewWindow& window) : window_(window)
    {
        setObjectName(QStringLiteral("ShotViewCanvas"));
        setMinimumSize(320, 240);
    }
    QSize sizeHint() const override { return {640, 480}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // A failed or absent read leaves hasPlan_ false, so the canvas stays blank white.
        if (window_.hasPlan_)
            plotpaint::PaintShotView(painter, window_.plan_, window_.editor_.Test(), QRectF(rect()));
    }

private:
    ShotViewWindow& window_;
};

// The window is a separate top-level window, yet as a child of the editor it is destroyed with it;
// ShowShotViewWindow finds it by its object name.
ShotViewWindow::ShotViewWindow(TStateFRM& editor) : QWidget(&editor, Qt::Window), editor_(editor)
{
    setObjectName(QStringLiteral("ShotViewWindow"));
    setWindowTitle(tr("Shot View"));
    canvas_ = new ShotViewCanvas(*this);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("ShotViewSummary"));
    summary_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(canvas_, 1);
    layout->addWidget(summary_);
    // Results loaded or a run's results parsed, another test opened: the editor shows a state anew.
    connect(&editor, &TStateFRM::StateShown, this, [this] {
        // A hidden window skips refreshing; ShowShotViewWindow refreshes it each time it is shown.
        if (isVisible())
            Refresh();
    });
}

void ShotViewWindow::Refresh()
{
    // Resets the plan first, so every failing branch below leaves an empty plan and a blank
    // canvas.
    hasPlan_ = false;
    plan_ = ShotPlan{};
    const RTA_Test* test = editor_.Test();
    // Without a file name there is no path from which to derive the shot file.
    if (!test || test->FileName().empty()) {
        summary_->setText(tr("The test is not saved yet: its shot file lies beside it."));
    } else {
        const std::string path = ShotFileName(test->FileName());
        std::string text;
        std::vector<std::string> problems;
        // The limit passed is 1u << 24 = 16,777,216 bytes; any nonzero result is reported as no
        // shot file.
        if (ReadTextFile(path, 1u << 24, text) != 0) {
            summary_->setText(tr("No shot test beside this test (%1).").arg(PathToQt(path)));
        } else if (!ReadShotFileText(text, plan_, problems)) {
            // Discards whatever the failed parse filled in; only the first problem, if any, is
            // shown.
            plan_ = ShotPlan{};
            summary_->setText(tr("%1: %2").arg(PathToQt(path),
                                               ToQt(problems.empty() ? std::string() : problems.front())));
        } else {
            hasPlan_ = true;
            // %n selects the singular or plural form; for example, 3 shots gives "…: 3 shot(s)" in
            // its plural translation.
            summary_->setText(tr("%1: %n shot(s)", nullptr, static_cast<int>(plan_.Shots.size()))
                                  .arg(PathToQt(path)));
        }
    }
    canvas_->update();
}

QString ShotViewWindow::Summary() const
{
    return summary_->text();
}

ShotViewWindow* ShowShotViewWindow(TStateFRM& editor)
{
    // Reuses the editor's existing window, so each editor has at most one.
    auto* window = editor.findChild<ShotViewWindow*>(QStringLiteral("ShotViewWindow"));
    if (!window) {
        window = new ShotViewWindow(editor);
        window->resize(680, 560);
    }
    window->show();
    window->raise();
    window->Refresh();
    return window;
}

void InstallShotViewCommand(TStateFRM& editor)
{
    auto* action = new QAction(ShotViewWindow::tr("Shot View"), &editor);
    action->setObjectName(QStringLiteral("ShotView1"));
    action->setStatusTip(ShotViewWindow::tr("The characteristic of the shot test beside the test, with its verdicts"));
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &editor, [&editor] { ShowShotViewWindow(editor); });
    // Adds the command to the editor's existing "View1" menu when there is one, otherwise to a new
    // View menu on the menu bar.
    if (QMenu* view = editor.findChild<QMenu*>(QStringLiteral("View1")))
        view->addAction(action);
    else
        editor.menuBar()->addMenu(ShotViewWindow::tr("&View"))->addAction(action);
}

}  // namespace kov
