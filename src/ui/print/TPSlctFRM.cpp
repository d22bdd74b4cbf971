/*
 * Implements the print options dialog. The constructor builds a list with one item per state,
 * numbered from 1, plus the data check boxes, sets the opening choices and restores the saved
 * window position. Selection turns the controls into a print::ReportSelection. Preview, Print and
 * Export PDF all go through Run, which checks the selection, builds the report and sends it to a
 * preview, the printer or a PDF file. The dialog owns one QPrinter shared by Setup, Preview and
 * Print, so a printer chosen in Setup is used later in the same dialog. done saves the position on
 * every close.
 */
#include "ui/print/TPSlctFRM.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/RTA_Test.h"
#include "print/PdfExport.h"
#include "print/Printouts.h"
#include "settings/Settings.h"
#include "ui/common/FormPosition.h"
#include "ui/common/Prompt.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

// The number of list columns the fixed list width is sized for.
constexpr int kListColumns = 8;

}  // namespace

TPSlctFRM::TPSlctFRM(const RTA_Test& test, QWidget* parent)
    : QDialog(parent), test_(test), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(settings::section::PrintSelectWindow);
    setWindowTitle(tr("Print Options"));
    // The fixed-size hint goes together with the SetFixedSize layout below; the dialog cannot be
    // resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    printer_->setPageLayout(print::ReportPageLayout());
    // This name is for an empty selection; Run replaces it with the title of the real selection
    // before printing.
    printer_->setDocName(print::ReportTitle(test_, print::ReportSelection{}));
    printer_->setCreator(QStringLiteral("KOV-8130"));

    auto* states = new QGroupBox(tr(" States to Print "));
    states->setObjectName(QStringLiteral("StatesGroup"));
    AllRadio = new QRadioButton(tr("all"));
    AllRadio->setObjectName(QStringLiteral("AllRadio"));
    SelectedRadio = new QRadioButton(tr("Selected"));
    SelectedRadio->setObjectName(QStringLiteral("SelectedRadio"));
    SNoListbox = new QListWidget;
    SNoListbox->setObjectName(QStringLiteral("SNoListbox"));
    SNoListbox->setSelectionMode(QAbstractItemView::MultiSelection);
    // The state numbers in rows of eight.
    SNoListbox->setViewMode(QListView::ListMode);
    SNoListbox->setFlow(QListView::LeftToRight);
    SNoListbox->setWrapping(true);
    SNoListbox->setResizeMode(QListView::Adjust);
    SNoListbox->setUniformItemSizes(true);
    // Every cell is the width of a sample label plus 8 pixels, the same for all items, so the grid
    // is uniform.
    const int cell = fontMetrics().horizontalAdvance(QStringLiteral("2555")) + 8;
    SNoListbox->setGridSize(QSize(cell, fontMetrics().height() + 6));
    // The width holds the eight cells plus both frame edges, a scroll bar and 4 pixels, so eight
    // columns still fit when the vertical scroll bar shows. The minimum height holds six rows.
    SNoListbox->setFixedWidth(cell * kListColumns + SNoListbox->frameWidth() * 2 +
                              style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    SNoListbox->setMinimumHeight((fontMetrics().height() + 6) * 6);
    // Each item's text is the state number, and Selection reads it back with toInt, so the text
    // must stay a plain number.
    for (int n = 1; n <= test_.StateCount(); ++n) {
        auto* item = new QListWidgetItem(QString::number(n), SNoListbox);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(cell - 4, fontMetrics().height() + 4));
    }
    auto* statesLayout = new QVBoxLayout(states);
    auto* radios = new QHBoxLayout;
    radios->addWidget(AllRadio);
    radios->addWidget(SelectedRadio);
    radios->addStretch();
    statesLayout->addLayout(radios);
    statesLayout->addWidget(SNoListbox);

    auto* dataGroup = new QGroupBox(tr(" Data to Print "));
    dataGroup->setObjectName(QStringLiteral("DataGroup"));
    DescriptionCheck = new QCheckBox(tr("State description"));
    DescriptionCheck->setObjectName(QStringLiteral("DescriptionCheck"));
    ResultsCheck = new QCheckBox(tr("Results"));
    ResultsCheck->setObjectName(QStringLiteral("ResultsCheck"));
    TimelineCheck = new QCheckBox(tr("Sequence timeline"));
    TimelineCheck->setObjectName(QStringLiteral("TimelineCheck"));
    TimelineCheck->setToolTip(tr("The whole test along time, with the last run when there are results"));
    auto* dataLayout = new QVBoxLayout(dataGroup);
    dataLayout->addWidget(DescriptionCheck);
    dataLayout->addWidget(ResultsCheck);
    dataLayout->addWidget(TimelineCheck);
    dataLayout->addStretch();

    // With autoDefault off, a focused button does not take Enter; Enter goes to Preview, the one
    // default button.
    auto button = [this](const QString& text, const QString& name) {
        auto* pushButton = new QPushButton(text);
        pushButton->setObjectName(name);
        pushButton->setAutoDefault(false);
        return pushButton;
    };
    SetupBtn = button(tr("Setup..."), QStringLiteral("SetupBtn"));
    PreviewBtn = button(tr("Preview"), QStringLiteral("PreviewBtn"));
    PrintBtn = button(tr("Print"), QStringLiteral("PrintBtn"));
    PdfBtn = button(tr("Export PDF..."), QStringLiteral("PdfBtn"));
    CancelBtn = button(tr("Cancel"), QStringLiteral("CancelBtn"));
    PreviewBtn->setDefault(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* pushButton : {SetupBtn, PreviewBtn, PrintBtn, PdfBtn, CancelBtn})
        buttons->addWidget(pushButton);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(states);
    left->addWidget(dataGroup);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked fires only on user clicks, not on setChecked, so the constructor disables the list
    // itself below.
    connect(AllRadio, &QRadioButton::clicked, this, &TPSlctFRM::AllClick);
    connect(SelectedRadio, &QRadioButton::clicked, this, &TPSlctFRM::SelectedClick);
    connect(SetupBtn, &QPushButton::clicked, this, &TPSlctFRM::SetupClick);
    connect(PreviewBtn, &QPushButton::clicked, this, &TPSlctFRM::PreviewClick);
    connect(PrintBtn, &QPushButton::clicked, this, &TPSlctFRM::PrintClick);
    connect(PdfBtn, &QPushButton::clicked, this, &TPSlctFRM::ExportPdfClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: "all" with the list disabled, the test printout checked, results only when some
    // state has one.
    AllRadio->setChecked(true);
    SNoListbox->setEnabled(false);
    DescriptionCheck->setChecked(true);
    ResultsCheck->setChecked(false);
    // Results can be chosen only when some state has a result; the timeline box starts unchecked.
    ResultsCheck->setEnabled(print::AnyStateHasResult(test_));
    // The position is restored after the layout is complete, so the fixed size is already known.
    RestoreFormPosition(*this);
}

TPSlctFRM::~TPSlctFRM() = default;

print::ReportSelection TPSlctFRM::Selection() const
{
    print::ReportSelection selection;
    selection.allStates = AllRadio->isChecked();
    selection.stateDescriptions = DescriptionCheck->isChecked();
    // A disabled Results box is never asked for, even if it is checked.
    selection.results = ResultsCheck->isEnabled() && ResultsCheck->isChecked();
    selection.timeline = TimelineCheck->isChecked();
    // chosenStates is filled only in "Selected" mode; it stays empty for "all".
    if (!selection.allStates) {
        // List order, whatever order the user picked them in.
        for (int row = 0; row < SNoListbox->count(); ++row)
            if (SNoListbox->item(row)->isSelected())
                selection.chosenStates.push_back(SNoListbox->item(row)->text().toInt());
    }
    return selection;
}

void TPSlctFRM::AllClick()
{
    SNoListbox->setEnabled(false);
}

void TPSlctFRM::SelectedClick()
{
    SNoListbox->setEnabled(true);
}

void TPSlctFRM::SetupClick()
{
    QPrintDialog dialog(printer_.get(), this);
    dialog.setWindowTitle(tr("Print Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.exec();
}

void TPSlctFRM::PreviewClick()
{
    Run(Output::Preview);
}

void TPSlctFRM::PrintClick()
{
    Run(Output::Print);
}

void TPSlctFRM::ExportPdfClick()
{
    Run(Output::Pdf);
}

void TPSlctFRM::Run(Output output)
{
    const print::ReportSelection selection = Selection();
    // The timeline is of the whole test; only the state printouts need chosen states.
    if (!selection.allStates && selection.chosenStates.empty() && (selection.stateDescriptions || selection.results)) {
        CurrentPrompt().Message(this, tr("Please select states first. "));
        return;
    }
    // No box checked: nothing runs and the dialog stays for another choice.
    const print::ReportDocument document = print::BuildReport(test_, selection);
    const QString title = print::ReportTitle(test_, selection);
    // An empty report returns quietly and leaves the dialog open.
    if (document.IsEmpty())
        return;

    if (output == Output::Pdf) {
        const QFileInfo testFile(PathToQt(test_.FileName()));
        // The suggested PDF sits beside the test with a .pdf extension; a test without a file name
        // suggests nothing.
        const QString suggested = testFile.fileName().isEmpty()
                                      ? QString()
                                      : testFile.absolutePath() + QLatin1Char('/') + testFile.completeBaseName() +
                                            QStringLiteral(".pdf");
        const QString path = CurrentPrompt().SaveFileName(this, tr("Export PDF"), tr("PDF files (*.pdf)|*.pdf|All files(*.*)|*.*"),
                                                           QStringLiteral(".pdf"), suggested);
        if (path.isEmpty())
            return;
        QString error;
        // On failure the error is shown and the dialog stays open for another try; only success
        // closes it.
        if (!print::WritePdf(document, print::ReportMetadata(title, PathToQt(test_.FileName())), path,
                             error)) {
            CurrentPrompt().Error(this, tr("The PDF file %1 could not be written: %2").arg(path, error));
            return;
        }
        accept();
        return;
    }

    printer_->setDocName(title);
    // The dialog is hidden, and the preview and any error are shown over its parent instead.
    hide();
    if (output == Output::Preview) {
        QPrintPreviewDialog preview(printer_.get(), parentWidget());
        preview.setObjectName(QStringLiteral("PrintPreview"));
        preview.setWindowTitle(tr("Print Preview - %1").arg(title));
        // The lambda holds the document by reference; exec returns before the document goes out of
        // scope.
        connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                [&document](QPrinter* printer) { document.Paint(*printer); });
        preview.exec();
    } else if (!document.Paint(*printer_)) {
        CurrentPrompt().Error(parentWidget(), tr("The printer could not print. Choose a printer with \"Setup...\" "
                                                 "or use \"Export PDF...\"."));
    }
    accept();
}

void TPSlctFRM::keyPressEvent(QKeyEvent* event)
{
    // F1 opens the help for this dialog; other keys, Escape included, go to QDialog.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(kHelpPrintSelection, this);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPSlctFRM::done(int result)
{
    // Accept, reject, Cancel and the close button all pass through done, so the position is saved
    // for each.
    SaveFormPosition(*this);
    QDialog::done(result);
}

void ShowPrintSelection(const RTA_Test& test, QWidget* parent)
{
    // The dialog lives on the stack: it is shown modally and destroyed when exec returns.
    TPSlctFRM dialog(test, parent);
    dialog.exec();
}

}  // namespace kov
