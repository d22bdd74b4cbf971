#pragma once
// "Shot View" (View menu): the characteristic of the shot test beside the open test (TEST.rtc) on
// the impedance plane or the time-current plane, each shot a marker, green or red by the verdict of
// the results loaded. It follows the editor (results loaded, the test opened) and says when the test
// has no shot file or the file cannot be read.

#include <QWidget>

#include "model/ShotTest.h"

class QLabel;

namespace kov {

class TStateFRM;

class ShotViewWindow : public QWidget {
    Q_OBJECT
public:
    explicit ShotViewWindow(TStateFRM& editor);

    // Reads the shot file beside the editor's test again and repaints.
    void Refresh();
    bool HasPlan() const { return hasPlan_; }
    const ShotPlan& Plan() const { return plan_; }
    QString Summary() const;

private:
    friend class ShotViewCanvas;
    TStateFRM& editor_;
    ShotPlan plan_;
    bool hasPlan_ = false;
    QWidget* canvas_ = nullptr;
    QLabel* summary_ = nullptr;
};

// Adds "Shot View" to the editor's View menu.
void InstallShotViewCommand(TStateFRM& editor);
// The editor's shot view window, created and shown.
ShotViewWindow* ShowShotViewWindow(TStateFRM& editor);

}  // namespace kov
