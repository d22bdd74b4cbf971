#pragma once
// The result viewer: what the KTU reported for the state selected in the main window, and buttons
// that walk the states in the order in which the KTU executed them. It only reads the test.

#include <QDialog>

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
    QTableWidget* MakeGrid(const QString& name, int rows, const QStringList& headers);

    TStateFRM* main_;
    bool filling_ = false;
};

}  // namespace kov
