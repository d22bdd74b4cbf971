// Windows where the user can see them: questions and dialogs above the stay-on-top result viewer,
// window positions restored without drift and brought back onto the screen, clean logs.

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <functional>

#include "MainWindowTestSupport.h"
#include "ui/common/FormPosition.h"
#include "ui/help/HelpViewer.h"
#include "ui/result/TResultFRM.h"

namespace kov::uitest {
namespace {

class WindowPlacement : public MainWindowTest {};

// Runs command with the program's real dialogs; the first modal window that opens is noted and
// closed. Returns its window flags (no flags when none opened).
Qt::WindowFlags FlagsOfTheDialogOf(const std::function<void()>& command, QString* kind = nullptr)
{
    Qt::WindowFlags flags;
    bool seen = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen)
            return;
        seen = true;
        flags = modal->windowFlags();
        if (kind)
            *kind = QString::fromLatin1(modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    watch.start();
    command();
    QCoreApplication::processEvents();
    return flags;
}

TEST_F(WindowPlacement, QuestionsDialogsAndHelpOpenAboveTheResultViewer)
{
    TStateFRM& form = Open();
    form.OpenTestFile(CopyOfSample("overcurrent.rta"));
    TResultFRM* viewer = form.ShowResultViewer();
    QCoreApplication::processEvents();
    ASSERT_TRUE(viewer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    SetPrompt(nullptr);  // the real boxes and file dialogs

    // A bad time typed with the viewer up: the refusal is on top, not hidden behind the viewer.
    QString kind;
    QLineEdit* time = form.Ui().Panels[0].StdTimeEdit;
    QApplication::setActiveWindow(&form);
    Focus(time);
    time->setText(QStringLiteral("99999999"));
    Qt::WindowFlags flags = FlagsOfTheDialogOf([&] { form.CommitPendingEdit(); }, &kind);
    EXPECT_EQ(kind, QStringLiteral("QMessageBox"));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    time->setText(QStringLiteral("2.00"));
    form.CommitPendingEdit();
    ASSERT_TRUE(form.EditValid());

    flags = FlagsOfTheDialogOf([&] { form.Open1Click(); }, &kind);
    EXPECT_EQ(kind, QStringLiteral("QFileDialog"));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));

    form.HelpTopics1Click();
    THelpFRM* help = ShowHelp(kHelpContents);
    EXPECT_TRUE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    CloseHelp();

    // Without the viewer the boxes are ordinary windows.
    viewer->close();
    QCoreApplication::processEvents();
    Focus(time);
    time->setText(QStringLiteral("99999999"));
    flags = FlagsOfTheDialogOf([&] { form.CommitPendingEdit(); });
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    time->setText(QStringLiteral("2.00"));
    form.CommitPendingEdit();
    SetPrompt(&prompt);
}

TEST_F(WindowPlacement, ResultViewerReopenedTwentyTimesStaysWhereTheUserLeftIt)
{
    TStateFRM& form = Open();
    TResultFRM* viewer = form.ShowResultViewer();
    QCoreApplication::processEvents();
    viewer->move(200, 150);
    QCoreApplication::processEvents();
    const QPoint where = viewer->geometry().topLeft();
    for (int i = 0; i < 20; ++i) {
        viewer->close();
        QCoreApplication::processEvents();
        viewer = form.ShowResultViewer();
        QCoreApplication::processEvents();
        ASSERT_EQ(viewer->geometry().topLeft(), where) << "reopened " << i + 1 << " times";
    }
    viewer->close();
}

TEST_F(WindowPlacement, StoredPositionOffTheScreenIsBroughtBack)
{
    QWidget form;
    form.setObjectName("ResultFRM");
    form.resize(300, 200);
    const QRect screen = form.screen()->availableGeometry();
    const QPoint centre(screen.x() + (screen.width() - form.frameGeometry().width()) / 2,
                        screen.y() + (screen.height() - form.frameGeometry().height()) / 2);
    struct Case {
        int left, top;
        bool kept;
    };
    const Case cases[] = {
        {40, 30, true},
        {screen.right() - 19, 30, true},   // 20 pixels still on the screen
        {screen.right() - 18, 30, false},  // fewer
        {40, screen.bottom() - 19, true},
        {40, screen.bottom() - 18, false},
        {-300, 30, false},  // dragged off to the left
        {40, -25, false},   // the caption above the screen
        {-20000, -20000, false},
        {40000, 30, false},  // a screen that is no longer there
        {-1, 30, false},     // never stored
    };
    SettingsStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top);
        store.WriteInteger("ResultFRM", "Left", c.left);
        store.WriteInteger("ResultFRM", "Top", c.top);
        RestoreFormPosition(form);
        EXPECT_EQ(form.geometry().topLeft(), c.kept ? QPoint(c.left, c.top) : centre);
    }
}

TEST_F(WindowPlacement, GridEditsLogNothing)
{
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        logged << text;
    });
    TStateFRM& form = Open();
    form.OpenTestFile(CopyOfSample("overcurrent.rta"));
    QCoreApplication::processEvents();
    // A cell edited in each grid of the Standard page, one after the other.
    for (const auto& panel : form.Ui().Panels) {
        for (QTableWidget* grid : {panel.StdAnalogGrid, panel.StdInputGrid}) {
            if (!grid->isVisible())
                continue;
            Focus(grid);
            grid->setCurrentCell(0, 1);
            grid->editItem(grid->item(0, 1));
            QCoreApplication::processEvents();
            form.CommitPendingEdit();
            QCoreApplication::processEvents();
        }
    }
    Focus(form.Ui().Panels[0].StdTimeEdit);
    qInstallMessageHandler(previous);
    for (const QString& text : logged)
        EXPECT_FALSE(text.contains(QStringLiteral("does not belong to this view"))) << text.toStdString();
}

}  // namespace
}  // namespace kov::uitest
