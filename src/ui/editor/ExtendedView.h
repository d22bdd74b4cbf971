#pragma once
// The Extended page of the main window: every field of the current state. It observes the test
// document and redraws itself when the test, the current state, that state or the state list
// changes; the editor's keys, commits and focus rules are the main window's.

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace kov {

class PhasorWidget;
class RedrawGuard;
class TestDocument;
enum class StatePart;

class ExtendedView : public QWidget {
    Q_OBJECT
public:
    ExtendedView(TestDocument& document, RedrawGuard& redraw, QWidget* parent = nullptr);

    // The controls, under the object names the rest of the program knows.
    QLabel* stateNolbl = nullptr;
    QPlainTextEdit* StateDescMemo = nullptr;
    QLineEdit* MTTimeEdit = nullptr;
    QLineEdit* MTUnitEdit = nullptr;
    QLineEdit* IFreqEdit = nullptr;
    QLineEdit* FFreqEdit = nullptr;
    std::array<QLineEdit*, 10> OcsEdit{};
    std::array<QLabel*, 10> OcsLbl{};
    QTableWidget* ChValStrGrid = nullptr;
    QTableWidget* InputStrGrid = nullptr;
    QTableWidget* SSelStrGrid = nullptr;
    PhasorWidget* ExtPhasors = nullptr;

    // Column headers, the input pattern columns and the labels of the test.
    void ShowHeaders();
    void ShowLabels();
    // Every field of the current state.
    void ShowCurrentState();
    void ShowAnalogRow(int channel);
    void ShowInputRow(int input);
    // What an edit of the current state changed; the rest (where the user may be typing) stays.
    void ShowStatePart(StatePart part, int index);

private:
    TestDocument& document_;
    RedrawGuard& redraw_;
};

}  // namespace kov
