// "Fault..." on a state, as the user works it: the dialog opened from the Edit menu and from the
// channel grid's popup of the shown window, values typed, OK. The saved test equals what
// `kov8130-cli fault` writes for the same fault; Undo takes the fault back in one step; Cancel and a
// fault the KTU cannot drive change nothing.

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "MainWindowTestSupport.h"
#include "ui/fault/TFaultFRM.h"
#include "ui/plot/PhasorWidget.h"
#include "ui/plot/ShotViewWindow.h"
#include "plot/CharacteristicLayout.h"

namespace kov::uitest {
namespace {

std::string ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

class FaultDialog : public MainWindowTest {
protected:
    // The distance sample (IA IB IC IN, VA VB VC, VS) in the current file layout, and a pristine copy.
    QString DistanceTest(const QString& name)
    {
        RTA_Test test;
        EXPECT_EQ(test.LoadFromFile(Sample("distance_zone1_old.rta").toStdString()), 0);
        const QString path = TempPath(name);
        EXPECT_TRUE(test.SaveToFile(path.toStdString()));
        return path;
    }
    TStateFRM& OpenTest(const QString& path)
    {
        TStateFRM& form = Open();
        form.OpenTestFile(path);
        QCoreApplication::processEvents();
        return form;
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                        static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }
    // Runs `work` on the fault dialog once it is up (it runs modal); a dialog left open is cancelled
    // so that a failing step never hangs the test.
    void WhenDialogShows(std::function<void(TFaultFRM&)> work)
    {
        // Looks again until the dialog is up (the menu that opens it runs its own loop first).
        auto tries = std::make_shared<int>(0);
        auto look = std::make_shared<std::function<void()>>();
        *look = [work, tries, look] {
            auto* dialog = qobject_cast<TFaultFRM*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (++*tries < 200)
                    QTimer::singleShot(50, *look);
                else
                    ADD_FAILURE() << "the fault dialog is not shown";
                return;
            }
            work(*dialog);
            if (QApplication::activeModalWidget() == dialog) {
                ADD_FAILURE() << "the fault dialog stayed open";
                dialog->reject();
            }
            *look = nullptr;  // breaks the cycle of the shared function
        };
        QTimer::singleShot(0, *look);
    }
    void ChooseEditFault(TStateFRM& form)
    {
        auto* menu = window->findChild<QMenu*>(QStringLiteral("Edit1"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->actions().contains(form.Act().Fault));
        menu->popup(window->mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(form.Act().Fault).center());
        QCoreApplication::processEvents();
        // The window is active again once the dialog closed, as it is on the desktop.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
};

// Clicks into a field, clears it with the keyboard and types the text.
void TypeInto(TFaultFRM& dialog, const char* name, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    while (!edit->text().isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
// Moves a combo box to `entry` with the arrow keys.
void ChooseWithKeys(TFaultFRM& dialog, const char* name, const QString& entry)
{
    auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(name));
    ASSERT_NE(box, nullptr) << name;
    const int target = box->findText(entry);
    ASSERT_GE(target, 0) << entry.toStdString();
    box->setFocus(Qt::TabFocusReason);
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(box->currentText(), entry);
}
QPushButton* OkButton(TFaultFRM& dialog) { return dialog.findChild<QPushButton*>(QStringLiteral("FaultOk")); }
QString Message(TFaultFRM& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("FaultMessage"))->text(); }
// The preview's vectors, as (label, magnitude text) pairs of the laid-out diagram.
double PreviewMagnitude(TFaultFRM& dialog, const std::string& label)
{
    const auto& diagram = dialog.findChild<PhasorWidget*>(QStringLiteral("FaultPhasors"))->Diagram();
    for (const auto& vector : diagram.Vectors)
        if (vector.Label == label)
            return vector.Magnitude;
    return -1.0;
}

// What the command line writes for the same fault.
std::string CliFault(const QString& input, const QString& output, int state, const QStringList& options)
{
    QProcess cli;
    QStringList arguments{"fault", input, "-o", output, "--state", QString::number(state)};
    arguments << options << "--uut" << QString(KOV_PROGRAM_DIR) + "/zaviriz5.uut";
    cli.start(QString(KOV_PROGRAM_DIR) + "/kov8130-cli", arguments);
    EXPECT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return ReadAll(output);
}

// Edit > Fault..., a C-A-N fault typed as R + jX with k0 and a source by SIR; on the way a test current
// the KTU cannot drive disables OK and names the channel. OK, Ctrl+S: the file is the command line's.
// Ctrl+Z, Ctrl+S: the file is the test as loaded.
TEST_F(FaultDialog, OkWritesWhatTheCommandLineWritesAndUndoTakesItBack)
{
    const QString pristine = DistanceTest("pristine.rta");
    const QString path = DistanceTest("distance.rta");
    const std::string loaded = ReadAll(pristine);
    TStateFRM& form = OpenTest(path);
    const int number = form.CurrentStateNumber();
    ASSERT_GE(number, 1);

    bool sawRangeProblem = false;
    double previewIa = -1.0;
    WhenDialogShows([&](TFaultFRM& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QString("Fault on State %1").arg(number));
        TypeInto(dialog, "SourceValue", "500");
        sawRangeProblem = !OkButton(dialog)->isEnabled() && Message(dialog).contains("cannot drive") &&
                          Message(dialog).contains("IA");
        ChooseWithKeys(dialog, "FaultType", "C-A-N");
        ChooseWithKeys(dialog, "ImpedanceForm", "R + jX");
        TypeInto(dialog, "ZFirst", "0.65");
        TypeInto(dialog, "ZSecond", "2.41");
        TypeInto(dialog, "K0Magnitude", "0.8");
        TypeInto(dialog, "K0Angle", "-5");
        ChooseWithKeys(dialog, "SourceModel", "SIR");
        TypeInto(dialog, "SourceValue", "2");
        TypeInto(dialog, "NominalVoltage", "67");
        previewIa = PreviewMagnitude(dialog, "IA");
        EXPECT_TRUE(OkButton(dialog)->isEnabled()) << Message(dialog).toStdString();
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    });
    ChooseEditFault(form);
    EXPECT_TRUE(sawRangeProblem);
    EXPECT_TRUE(form.Document().IsModified());
    EXPECT_EQ(form.Act().Undo->text(), QString("Undo Fault on State %1").arg(number));

    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(form.Document().IsModified());
    const std::string expected = CliFault(pristine, TempPath("cli.rta"), number,
                                          {"--type", "C-A-N", "--z", "0.65+2.41j", "--k0", "0.8@-5", "--sir", "2",
                                           "--vn", "67"});
    EXPECT_EQ(ReadAll(path), expected);
    // The preview showed the current OK wrote.
    RTA_Test written;
    ASSERT_EQ(written.LoadFromFile(path.toStdString()), 0);
    ASSERT_NE(written.State(number)->Channel(1), nullptr);
    EXPECT_NEAR(previewIa, written.State(number)->Channel(1)->Magnitude, 0.006);  // the file keeps two decimals
    EXPECT_GT(previewIa, 0.5);

    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), loaded);
}

// The grid's popup opens the dialog too; Cancel after typing leaves the test and its history alone.
TEST_F(FaultDialog, CancelFromTheGridPopupChangesNothing)
{
    const QString path = DistanceTest("distance.rta");
    TStateFRM& form = OpenTest(path);
    auto* grid = Find<QTableWidget>("StdAnalogGrid1");
    ASSERT_NE(grid, nullptr);
    const QRect cell = grid->visualItemRect(grid->item(0, 1) ? grid->item(0, 1) : grid->item(0, 0));
    bool opened = false;
    WhenDialogShows([&](TFaultFRM& dialog) {
        opened = true;
        TypeInto(dialog, "ZFirst", "1.5");
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("FaultCancel")), Qt::LeftButton);
    });
    prompt.popupChoices = {QStringLiteral("Fault...")};
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->viewport(), &menuEvent);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.lastPopupCaptions.contains("Fault..."));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(form.Document().IsModified());
    EXPECT_FALSE(form.Act().Undo->isEnabled());
}

// View > Shot View over a shot test of a mho zone written by the command line: the window shows the
// zone and one marker per shot; a test without a shot file says so.
TEST_F(FaultDialog, ShotViewShowsTheShotFileBesideTheTest)
{
    const QString path = TempPath("mho.rta");
    QProcess cli;
    cli.start(QString(KOV_PROGRAM_DIR) + "/kov8130-cli",
              {"shots", "-o", path, "--relay", "KOV-D21 DISTANCE", "--mho", "3", "--angle", "75", "--shots",
               "A-N 80%;A-N 120%;B-C 50%", "--current", "5", "--uut", QString(KOV_PROGRAM_DIR) + "/zaviriz5.uut"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    TStateFRM& form = OpenTest(path);
    auto* view = window->findChild<QMenu*>(QStringLiteral("View1"));
    ASSERT_NE(view, nullptr);
    QAction* shotView = window->findChild<QAction*>(QStringLiteral("ShotView1"));
    ASSERT_NE(shotView, nullptr);
    ASSERT_TRUE(view->actions().contains(shotView));
    view->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(shotView).center());
    QCoreApplication::processEvents();
    auto* shots = window->findChild<ShotViewWindow*>(QStringLiteral("ShotViewWindow"));
    ASSERT_NE(shots, nullptr);
    EXPECT_TRUE(shots->isVisible());
    ASSERT_TRUE(shots->HasPlan()) << shots->Summary().toStdString();
    EXPECT_EQ(plot::LayoutImpedancePlane(shots->Plan(), form.Test()).Markers.size(), 3u);
    EXPECT_TRUE(shots->Summary().contains("3 shot")) << shots->Summary().toStdString();

    // Another test, without a shot file: the window follows and says so.
    form.OpenTestFile(DistanceTest("plain.rta"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shots->HasPlan());
    EXPECT_TRUE(shots->Summary().contains("No shot test")) << shots->Summary().toStdString();
}

}  // namespace
}  // namespace kov::uitest
