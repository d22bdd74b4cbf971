#pragma once
// "Sequence Timeline" (View menu): the whole open test along time, with the path of the last run.
// It follows the editor (every commit, every state shown, results loaded) and a click on a state
// takes the editor there. The picture can be saved as PNG or SVG.

#include <QWidget>

class QAction;
class QLabel;

namespace kov {

class TStateFRM;
class TimelineView;

class TimelineWindow : public QWidget {
    Q_OBJECT
public:
    explicit TimelineWindow(TStateFRM& editor);

    TimelineView* View() const { return view_; }
    // Lays the editor's test out again.
    void Refresh();
    void SavePngClick();
    void SaveSvgClick();

private:
    void Save(bool svg);
    void GoToState(int state);

    TStateFRM& editor_;
    TimelineView* view_ = nullptr;
    QLabel* summary_ = nullptr;
};

// Adds "&View" with "Sequence Timeline" to the editor's menu bar.
void InstallTimelineCommands(TStateFRM& editor);
// The editor's timeline window, created and shown.
TimelineWindow* ShowTimelineWindow(TStateFRM& editor);

}  // namespace kov
