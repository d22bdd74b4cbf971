#pragma once
// The "Test Records" window: the records of every run, filtered by relay, test, date and verdict;
// a record's results in the result viewer; one input's operate time across runs with its tolerance
// band; the records shown exported as CSV. Modeless; one instance beside the main window.

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

#include "records/RecordStore.h"
#include "records/RunRecorder.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kov {

class TResultFRM;
class TrendPlot;

class TRecordsFRM : public QDialog {
    Q_OBJECT
public:
    // recorder: the database and spool to show; nullptr: those the settings name.
    explicit TRecordsFRM(QWidget* parent, std::unique_ptr<RunRecorder> recorder = nullptr);
    ~TRecordsFRM() override;

    // Reads the records again with the filters (and the relay list); false when the database failed.
    bool RefreshList();
    // The same at the user's request: a server that wants a password is asked for it again.
    bool RefreshClick();
    RecordFilter Filter() const;
    // The record of the selected row, read when it is selected.
    const std::optional<TestRecord>& SelectedRecord() const { return selected_; }
    void SelectRow(int row);

    // Opens the selected record's results in a result viewer of its own.
    void OpenResultsClick();
    // Asks for a file (through the prompt) and writes the records shown.
    void ExportClick();
    bool ExportTo(const QString& path);
    // Writes what the spool holds.
    void WriteKeptClick();
    // Plots the chosen state and input of the selected record's test.
    void PlotTrend();

    TResultFRM* RecordViewer() const { return viewer_; }

    QComboBox* RelayCmb = nullptr;
    QLineEdit* TestEdit = nullptr;
    QCheckBox* FromCkbox = nullptr;
    QDateEdit* FromDate = nullptr;
    QCheckBox* ToCkbox = nullptr;
    QDateEdit* ToDate = nullptr;
    QComboBox* VerdictCmb = nullptr;
    QTableWidget* RecordGrid = nullptr;
    QLabel* lblStatus = nullptr;
    QComboBox* StateCmb = nullptr;
    QComboBox* InputCmb = nullptr;
    QLineEdit* ExpectedEdit = nullptr;
    QLineEdit* TolPercentEdit = nullptr;
    QLineEdit* TolAbsEdit = nullptr;
    TrendPlot* Plot = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* WriteKeptBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowStatus(const QString& text, bool problem);
    // Opens the store; a server that wants a password has it asked for (once per request).
    bool OpenStore(RecordStore& store);
    void RecordChosen();
    void FillStateAndInputLists();
    std::optional<double> ReadNumber(QLineEdit* edit) const;

    std::unique_ptr<RunRecorder> recorder_;
    std::vector<RecordSummary> shown_;
    std::optional<TestRecord> selected_;
    QPointer<TResultFRM> viewer_;
    bool filling_ = false;
    bool mayAskPassword_ = true;  // on opening and on Refresh, not on every filter change
};

// Adds "Test Records..." to the main window's result menu; the window is made on first use.
class TStateFRM;
void InstallTestRecords(TStateFRM& mainWindow);

}  // namespace kov
