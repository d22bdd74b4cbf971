#pragma once
// The print selection dialog: all states or a list of states, the test printout ("State
// description"), the result printout ("Results"), the whole test along time ("Sequence timeline"),
// then preview, print or PDF.

#include <QDialog>
#include <memory>
#include <vector>

#include "print/ReportContent.h"

class QCheckBox;
class QListWidget;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace kov {

class RTA_Test;

class TPSlctFRM : public QDialog {
    Q_OBJECT
public:
    // The test must outlive the dialog; it is only read.
    TPSlctFRM(const RTA_Test& test, QWidget* parent = nullptr);
    ~TPSlctFRM() override;

    // What the dialog's controls ask for; empty chosenStates when "Selected" has nothing selected.
    print::ReportSelection Selection() const;

    // The printer "Setup...", "Preview" and "Print" use: US Letter portrait until the user picks
    // another page in "Setup...".
    QPrinter& Printer() const { return *printer_; }

    void AllClick();
    void SelectedClick();
    void SetupClick();
    void PreviewClick();
    void PrintClick();
    void ExportPdfClick();

    QRadioButton* AllRadio = nullptr;
    QRadioButton* SelectedRadio = nullptr;
    QListWidget* SNoListbox = nullptr;
    QCheckBox* DescriptionCheck = nullptr;
    QCheckBox* ResultsCheck = nullptr;
    QCheckBox* TimelineCheck = nullptr;
    QPushButton* SetupBtn = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PdfBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    enum class Output { Preview, Print, Pdf };
    // The one handler of Preview, Print and Export PDF: checks the selection, then runs the printout.
    void Run(Output output);

    const RTA_Test& test_;
    std::unique_ptr<QPrinter> printer_;
};

// "Print..." of the main window: the dialog, shown modally and destroyed.
void ShowPrintSelection(const RTA_Test& test, QWidget* parent);

}  // namespace kov
