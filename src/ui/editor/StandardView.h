#pragma once
// The Standard page of the main window: three states side by side, one of them selected (the
// current state). Which states the panels show is the editor's to set (Place); the page observes
// the test document and redraws its panels when the test, a state shown or the state list
// changes. The editor's keys, commits and focus rules are the main window's.

#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace kov {

class PhasorWidget;
class RedrawGuard;
class TestDocument;
enum class StatePart;

// One panel's controls, under the object names the rest of the program knows (suffix 1..3).
struct StandardPanel {
    QFrame* pnlState = nullptr;
    QLabel* lblState = nullptr;
    QPlainTextEdit* StdStateDescMemo = nullptr;
    QLabel* lblAnalog = nullptr;
    QTableWidget* StdAnalogGrid = nullptr;
    QLabel* lblTime = nullptr;
    QLineEdit* StdTimeEdit = nullptr;
    QLineEdit* StdMTUnitEdit = nullptr;
    QLabel* lblFreq = nullptr;
    QLineEdit* StdFreqEdit = nullptr;
    QLabel* lblOutputs = nullptr;
    std::array<QLineEdit*, 6> OcsEdit{};
    std::array<QLabel*, 6> OcsLbl{};
    QLabel* lblInputs = nullptr;
    QTableWidget* StdInputGrid = nullptr;
    PhasorWidget* Phasors = nullptr;
};

class StandardView : public QWidget {
    Q_OBJECT
public:
    StandardView(TestDocument& document, RedrawGuard& redraw, QWidget* parent = nullptr);

    std::array<StandardPanel, 3> Panels;

    int FirstShownState() const { return first_; }
    int SelectedPanel() const { return selected_; }
    // Panel `panel` shows state first + panel - 1 and is the selected one; highlights it and moves
    // the accelerators to it. Redraws nothing else.
    void Place(int first, int panel);
    // The panel placement that shows state `number` with the least scrolling from where it is.
    void PlacementOf(int number, int& first, int& panel) const;

    // Every panel: shown with its state, or hidden when the test has no state for it.
    void ShowPanels();
    void ShowPanel(int panel);
    void ShowLabels();
    void HighlightSelectedPanel();
    // The row of channel `channel` in a panel's analog grid (the first seven labelled channels
    // have one), or -1.
    int RowOfChannel(int channel) const;

private:
    QWidget* BuildPanel(int p);
    void SetPanelAccelerators(int panel, bool on);
    // What an edit of a shown state changed; the rest (where the user may be typing) stays.
    void ShowStatePart(int number, StatePart part, int index);
    void ShowAnalogRow(int panel, int row);
    void ShowInputRow(int panel, int input);

    TestDocument& document_;
    RedrawGuard& redraw_;
    int first_ = 1;
    int selected_ = 1;
};

}  // namespace kov
