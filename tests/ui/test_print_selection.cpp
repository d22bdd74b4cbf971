// The print selection dialog driven as a user drives it, offscreen: its opening state, the list of
// states, the refusal without a selection, and Preview, Print and Export PDF through the printouts.

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "MainWindowTestSupport.h"
#include "ui/print/TPSlctFRM.h"

namespace kov::uitest {
namespace {

// Runs the step once the next modal window is up (the dialog's exec() blocks the test).
void WhenModal(std::function<void(QWidget*)> step)
{
    // Posting the step on a zero-delay timer lets it run inside the event loop that the dialog's
    // exec() starts. If no modal widget is up yet when the timer fires, the step posts itself
    // again and looks on the next pass.
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            WhenModal(step);
            return;
        }
        step(modal);
    });
}

QString PdfText(const QString& path)
{
    QProcess process;
    // pdftotext writes the page text to standard output ("-") with -layout, and the wait is capped
    // at 60 s.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    // simplified() collapses every run of whitespace to one space, so searches such as "State No:
    // 2" match however the page layout broke the lines.
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

class PrintSelection : public MainWindowTest {
protected:
    // The delivered two-state distance test with a run through both states.
    std::unique_ptr<RTA_Test> SampleWithResults(int extraStates = 0)
    {
        auto test = std::make_unique<RTA_Test>();
        EXPECT_EQ(test->LoadFromFile(CopyOfSample("distance_zone1_old.rta").toStdString()), 0);
        // Each AppendCopy adds a copy of state 1 after the sample's two states, so extraStates = 3
        // gives five states; that is why the tests can pick list items 1 and 4 as states 2 and 5.
        for (int i = 0; i < extraStates; ++i)
            test->AppendCopy(*test->State(1));
        // Only states 1 and 2 get results: state 1 leads on to state 2, and state 2 names state 1
        // as where it came from. A selection of 2 and 5 therefore has results for state 2 alone.
        RTA_Result first, second;
        first.Time = 60.0;
        first.FinalFrequency = 60.0;
        first.NextState = 2;
        second.Time = 31.5;
        second.FinalFrequency = 59.98;
        second.PreviousState = 1;
        test->State(1)->SetResult(first);
        test->State(2)->SetResult(second);
        return test;
    }
};

TEST_F(PrintSelection, MainWindowOpensTheDialogAsItIsWhenOpened)
{
    TStateFRM& main = Open();
    QAction* print = Find<QAction>("Print1");
    ASSERT_TRUE(print && print->isEnabled());
    bool seen = false;
    // The checks have to be armed before trigger(), because trigger() blocks in the dialog's
    // exec() until CancelBtn is clicked inside the step. An ASSERT in the lambda only leaves the
    // lambda, so `seen` confirms afterwards that the step ran.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TPSlctFRM*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Print Options"));
        EXPECT_TRUE(dialog->AllRadio->isChecked());
        EXPECT_FALSE(dialog->SNoListbox->isEnabled());
        EXPECT_EQ(dialog->SNoListbox->count(), main.Test()->StateCount());
        EXPECT_TRUE(dialog->DescriptionCheck->isChecked());
        EXPECT_FALSE(dialog->ResultsCheck->isChecked());
        EXPECT_FALSE(dialog->ResultsCheck->isEnabled()) << "a new test has no results";
        const QPageLayout page = dialog->Printer().pageLayout();
        EXPECT_EQ(page.pageSize().id(), QPageSize::Letter);
        EXPECT_EQ(page.orientation(), QPageLayout::Portrait);
        dialog->CancelBtn->click();
    });
    print->trigger();
    EXPECT_TRUE(seen);
    // Opening and cancelling the dialog must not raise any message.
    EXPECT_TRUE(prompt.shown.empty());
}

// Opened for the first time the dialog's frame stands in the centre of the screen (not its corner),
// and closing it stores that place, where it opens again.
TEST_F(PrintSelection, OpensCentredAndAgainWhereItWas)
{
    Open();
    SettingsStore store;
    // Storing -1 for Left and Top sets up the first-opening case, in which the frame is expected
    // at the screen centre.
    store.WriteInteger(settings::section::PrintSelectWindow, "Left", -1);
    store.WriteInteger(settings::section::PrintSelectWindow, "Top", -1);
    QAction* print = Find<QAction>("Print1");
    ASSERT_TRUE(print);
    QRect first, second;
    // The dialog is opened twice, and each pass arms its own WhenModal step before trigger(). The
    // step records the frame geometry and cancels, and it flags a frame smaller than 200×150.
    for (QRect* seen : {&first, &second}) {
        WhenModal([seen](QWidget* modal) {
            *seen = modal->frameGeometry();
            if (seen->width() < 200 || seen->height() < 150)
                ADD_FAILURE() << "opened at " << seen->width() << "x" << seen->height();
            qobject_cast<TPSlctFRM*>(modal)->CancelBtn->click();
        });
        print->trigger();
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A 1-pixel tolerance allows for rounding when an odd width or height is halved.
    EXPECT_LE(std::abs(first.center().x() - screen.center().x()), 1) << first.x() << "," << first.y();
    EXPECT_LE(std::abs(first.center().y() - screen.center().y()), 1) << first.x() << "," << first.y();
    EXPECT_EQ(second, first);
}

TEST_F(PrintSelection, SelectedWithoutStatesIsRefusedAndTheListFollowsTheRadios)
{
    // With results present, ResultsCheck is enabled, unlike the new test in the first case.
    auto test = SampleWithResults(3);
    TPSlctFRM dialog(*test);
    EXPECT_TRUE(dialog.ResultsCheck->isEnabled());
    dialog.SelectedRadio->click();
    EXPECT_TRUE(dialog.SNoListbox->isEnabled());
    dialog.show();
    // The same refusal is checked on Preview, Print and Export PDF in turn. Each one shows exactly
    // one message and leaves the dialog open.
    for (QPushButton* button : {dialog.PreviewBtn, dialog.PrintBtn, dialog.PdfBtn}) {
        prompt.Clear();
        button->click();
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].text, QStringLiteral("Please select states first. "));
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    }
    dialog.AllRadio->click();
    EXPECT_FALSE(dialog.SNoListbox->isEnabled());
    // Neither printout asked for: nothing happens.
    dialog.DescriptionCheck->setChecked(false);
    prompt.Clear();
    dialog.PrintBtn->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(prompt.shown.empty());
    dialog.DescriptionCheck->setChecked(true);

    // Picked in the order 5, 2: printed in list order.
    dialog.SelectedRadio->click();
    // List items are zero-based: item 4 is state 5 and item 1 is state 2. chosenStates comes back
    // in list order, not in the order they were picked.
    dialog.SNoListbox->item(4)->setSelected(true);
    dialog.SNoListbox->item(1)->setSelected(true);
    EXPECT_EQ(dialog.Selection().chosenStates, (std::vector<int>{2, 5}));
    // The screenshot is saved only when KOV_PRINT_SHOTS names a folder.
    if (const QString shots = qEnvironmentVariable("KOV_PRINT_SHOTS"); !shots.isEmpty()) {
        EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/print-options.png")));
    }
}

TEST_F(PrintSelection, ExportPdfAndPrintGoThroughThePrintouts)
{
    auto test = SampleWithResults(3);
    {
        TPSlctFRM dialog(*test);
        dialog.SelectedRadio->click();
        dialog.SNoListbox->item(4)->setSelected(true);
        dialog.SNoListbox->item(1)->setSelected(true);
        dialog.ResultsCheck->setChecked(true);
        const QString pdf = TempPath("selected.pdf");
        // The queued file name is what the scripted save prompt returns for the Export PDF
        // question.
        prompt.fileNames.push_back(pdf);
        dialog.PdfBtn->click();
        EXPECT_EQ(prompt.lastExtension, QStringLiteral(".pdf"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const QString text = PdfText(pdf);
        const qsizetype second = text.indexOf(QStringLiteral("State No: 2"));
        const qsizetype fifth = text.indexOf(QStringLiteral("State No: 5"));
        const qsizetype results = text.indexOf(QStringLiteral("Results of distance_zone1_old.rta"));
        // State 2's description must come before state 5's, and both before the results heading.
        EXPECT_TRUE(second >= 0 && second < fifth && fifth < results) << text.toStdString();
        // Among 2 and 5 only state 2 has a result.
        EXPECT_EQ(text.mid(results).count(QStringLiteral("State No:")), 1);
        EXPECT_TRUE(text.mid(results).contains(QStringLiteral("State No: 2")));
    }
    {
        // "Print" on a printer set up to write a file.
        TPSlctFRM dialog(*test);
        const QString printed = TempPath("printed.pdf");
        dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
        // A PDF-format printer with an output file lets Print be checked from the text it writes.
        dialog.Printer().setOutputFileName(printed);
        dialog.DescriptionCheck->setChecked(false);
        dialog.ResultsCheck->setChecked(true);
        dialog.PrintBtn->click();
        const QString text = PdfText(printed);
        EXPECT_TRUE(text.contains(QStringLiteral("Results of distance_zone1_old.rta"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("State No: 1")) && text.contains(QStringLiteral("State No: 2")));
        // With DescriptionCheck off, that phrase must be absent, so only the results part was
        // printed. The default AllRadio puts states 1 and 2 in it.
        EXPECT_FALSE(text.contains(QStringLiteral("Total Number of states")));
    }
    {
        // A printer that cannot print (here: a file printer without a file) is reported, not ignored.
        TPSlctFRM dialog(*test);
        dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
        // An empty output file name is the printer that cannot print here.
        dialog.Printer().setOutputFileName(QString());
        prompt.Clear();
        dialog.PrintBtn->click();
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_TRUE(prompt.shown[0].text.startsWith(QStringLiteral("The printer could not print.")));
    }
    {
        // Export cancelled in the file dialog: nothing written, the dialog stays.
        TPSlctFRM dialog(*test);
        dialog.show();
        // Nothing is queued in prompt.fileNames, so the scripted save prompt gives no name.
        dialog.PdfBtn->click();
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(PrintSelection, PreviewShowsThePagesInThePreviewWindow)
{
    auto test = SampleWithResults();
    TPSlctFRM dialog(*test);
    dialog.ResultsCheck->setChecked(true);
    bool previewed = false;
    WhenModal([&](QWidget* modal) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(modal);
        ASSERT_NE(preview, nullptr);
        previewed = true;
        // The preview step runs while the preview's own exec() blocks PreviewBtn's click.
        EXPECT_FALSE(dialog.isVisible()) << "the selection dialog hides behind the preview";
        const QString shots = qEnvironmentVariable("KOV_PRINT_SHOTS");
        if (!shots.isEmpty()) {
            preview->resize(1100, 760);
            QCoreApplication::processEvents();
            preview->grab().save(shots + QStringLiteral("/preview.png"));
        }
        preview->reject();
    });
    dialog.PreviewBtn->click();
    EXPECT_TRUE(previewed);
    // Rejecting the preview window still leaves the selection dialog's result at Accepted.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace kov::uitest
