#pragma once
// The result viewer: what the KTU reported for the state selected in the main window, and buttons
// that walk the states in the order in which the KTU executed them. It only reads the test.

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QTableWidget;
class QToolButton;
class QPushButton;

namespace kov {

class RTA_Test;
class TStateFRM;

class TResultFRM : public QDialog {
    Q_OBJECT
public:
    explicit TResultFRM(TStateFRM* mainWindow);
    // A viewer of a kept test record: shows the record's own copy of the test with its results; the
    // buttons and the GoTo list move within it and the main window is not touched.
    TResultFRM(std::shared_ptr<const RTA_Test> recordTest, const QString& caption, QWidget* parent);

    // Fills what depends on the whole test (GoTo list, labels), then ShowState().
    void Refresh();
    // Shows the state selected in the main window.
    void ShowState();
    // Enables the buttons and selects the GoTo entry for the selected state.
    void UpdateResultNavigation();

    void PreviousStateClick();
    void NextStateClick();
    // The GoTo list's choice, as the user makes it.
    void GoToChosen(const QString& text);

    QLabel* StateNoLbl = nullptr;
    // Shown when the last run was stopped or failed: the results are those of an earlier run.
    QLabel* lblEarlierRun = nullptr;
    QTableWidget* OutputStrGrid = nullptr;
    QTableWidget* InputStrGrid = nullptr;
    QLabel* STimePnl = nullptr;
    QLabel* RUnitStrLbl = nullptr;
    QLabel* FreqPnl = nullptr;
    QLabel* NextStatePnl = nullptr;
    QToolButton* PStateSpdBtn = nullptr;
    QToolButton* NStateSpdBtn = nullptr;
    QComboBox* GoToCmb = nullptr;

signals:
    void closed();

public slots:
    // Escape and the Close button close the window the same way as its close box.
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowVerdicts(const RTA_Test& test, int number);
    void Build();
    QTableWidget* MakeGrid(const QString& name, int rows, const QStringList& headers);
    // The test and state on show: the main window's, or the record's.
    const RTA_Test* ShownTest() const;
    int ShownStateNumber() const;
    void MoveTo(int number);

    TStateFRM* main_ = nullptr;
    std::shared_ptr<const RTA_Test> recordTest_;
    int recordState_ = 1;
    bool filling_ = false;
};

}  // namespace kov
