// Every edit of the open test lands in the state it was made in, as the user makes it: real clicks
// and keys on the shown window. A state-list command saves the same bytes as the core operation
// behind `kov8130-cli states`; Undo and Redo walk the edits back and forth, and the modified mark
// follows the saved point.

#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolButton>

#include "MainWindowTestSupport.h"
#include "model/ValueRules.h"
#include "ui/result/TResultFRM.h"

namespace kov::uitest {
namespace {

// The file's bytes as a string, so that a difference is shown line by line.
std::string ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// Answers as the scripted prompt does, but the way a message box does it: the question takes the
// activation and the focus while it is up, and the window gets them back after it closed.
class BoxPrompt : public ScriptedPrompt {
public:
    Answer Ask(QWidget* parent, const QString& text, Icon icon, Buttons buttons) override
    {
        QWidget box;
        auto* button = new QLineEdit(&box);
        box.show();
        QApplication::setActiveWindow(&box);
        button->setFocus(Qt::ActiveWindowFocusReason);
        QCoreApplication::processEvents();
        const Answer answer = ScriptedPrompt::Ask(parent, text, icon, buttons);
        box.hide();
        QCoreApplication::processEvents();
        reactivate = parent ? parent->window() : nullptr;
        return answer;
    }
    // The window the box was over: it is active again once the command returned.
    QPointer<QWidget> reactivate;
};

class EditCommands : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetPrompt(&prompt);
    }
    BoxPrompt prompt;
    // The COMTRADE records the samples play stay beside the copies.
    void CopyRecords()
    {
        const QDir samples(QString(KOV_PROGRAM_DIR) + "/samples");
        for (const QString& name : samples.entryList({"*.cfg", "*.dat"}, QDir::Files))
            if (!QFile::exists(TempPath(name)))
                QFile::copy(samples.filePath(name), TempPath(name));
    }
    TStateFRM& OpenCopy(const char* sample)
    {
        CopyRecords();
        const QString path = CopyOfSample(sample);
        TStateFRM& form = Open();
        form.OpenTestFile(path);
        QCoreApplication::processEvents();
        return form;
    }
    RTA_State& State(int n) { return *window->Test()->State(n); }
    QString NameOf(int n) { return QString::fromStdString(State(n).Name()); }
    QString TimeOf(int n) { return QString::fromStdString(State(n).MaxTimeText()); }

    void Click(QWidget* widget)
    {
        QApplication::setActiveWindow(widget->window());
        QTest::mouseClick(widget, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // A click into a text box: the press lands on its viewport as it does under the mouse.
    void ClickInto(QPlainTextEdit* memo)
    {
        QApplication::setActiveWindow(memo->window());
        QTest::mouseClick(memo->viewport(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void Keys(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QCoreApplication::processEvents();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                        static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }
    // Chooses an entry of a menu of the menu bar the way the mouse does: the menu opens, the entry
    // is clicked.
    void ChooseMenu(const char* menuName, QAction* entry)
    {
        auto* menu = window->findChild<QMenu*>(QString::fromLatin1(menuName));
        ASSERT_NE(menu, nullptr) << menuName;
        ASSERT_TRUE(menu->actions().contains(entry)) << entry->text().toStdString();
        menu->popup(window->mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QRect place = menu->actionGeometry(entry);
        QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
        QCoreApplication::processEvents();
        if (prompt.reactivate) {
            QApplication::setActiveWindow(prompt.reactivate);
            prompt.reactivate = nullptr;
            QCoreApplication::processEvents();
        }
    }
    QLabel* Header(int panel) { return Find<QLabel>(("lblState" + std::to_string(panel)).c_str()); }
    // Shows state n in a panel (Go To through the keyboard) and clicks that panel's header.
    void ClickHeaderOfState(int n)
    {
        if (n > window->FirstShownState() + 2 || n < window->FirstShownState()) {
            prompt.popupChoices = {QString::number(n)};
            Key(Qt::Key_End, Qt::ControlModifier);
        }
        Click(Header(n - window->FirstShownState() + 1));
    }
    // What the core operation behind `kov8130-cli states` writes for the same edit of the file.
    std::string CoreResult(const QString& original, int operation, int from, int to)
    {
        RTA_Test test;
        EXPECT_EQ(test.LoadFromFile(original.toStdString()), 0);
        EXPECT_EQ(test.EditStateList(operation, from, to), 0);
        const QString out = TempPath("core-" + QString::number(operation) + "-" + QString::number(from) + ".rta");
        EXPECT_TRUE(test.SaveToFile(out.toStdString()));
        return ReadAll(out);
    }
    std::string CoreResaved(const QString& original)
    {
        RTA_Test test;
        EXPECT_EQ(test.LoadFromFile(original.toStdString()), 0);
        const QString out = TempPath("core-resaved.rta");
        EXPECT_TRUE(test.SaveToFile(out.toStdString()));
        return ReadAll(out);
    }
};

// Delete through the window: click the header of state N, Edit > Delete Current State, OK, Ctrl+S.
// The saved file equals what the core writes for `--delete N`, for every state of every sample.
TEST_F(EditCommands, DeletingAStateSavesWhatTheCoreWrites)
{
    const QStringList samples = QDir(QString(KOV_PROGRAM_DIR) + "/samples").entryList({"*.rta"}, QDir::Files);
    ASSERT_FALSE(samples.isEmpty());
    for (const QString& sample : samples) {
        RTA_Test probe;
        ASSERT_EQ(probe.LoadFromFile((QString(KOV_PROGRAM_DIR) + "/samples/" + sample).toStdString()), 0);
        for (int n = 1; n <= probe.StateCount() && probe.StateCount() > 1; ++n) {
            SCOPED_TRACE(sample.toStdString() + " delete " + std::to_string(n));
            const QString pristine = CopyOfSample(sample.toLatin1().constData(), "pristine-" + sample);
            TStateFRM& form = OpenCopy(sample.toLatin1().constData());
            ClickHeaderOfState(n);
            ASSERT_EQ(form.CurrentStateNumber(), n);
            prompt.answers = {Prompt::Answer::Ok};
            ChooseMenu("Edit1", form.Act().DeleteState);
            ASSERT_EQ(prompt.Last(), QString("Delete state %1?").arg(n));
            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(form.Document().IsModified());
            EXPECT_EQ(ReadAll(form.Document().FilePath()), CoreResult(pristine, StateListDelete, n, 0));
            window.reset();
            prompt.Clear();
        }
    }
}

// Insert State Before Current, then Delete, on the overcurrent sample: the test is as before.
TEST_F(EditCommands, InsertThenDeleteLeavesTheTestAsItWas)
{
    const QString pristine = CopyOfSample("overcurrent.rta", "pristine.rta");
    TStateFRM& form = OpenCopy("overcurrent.rta");
    ClickHeaderOfState(2);
    ChooseMenu("Edit1", form.Act().InsertState);
    ASSERT_EQ(form.Test()->StateCount(), 3);
    prompt.answers = {Prompt::Answer::Ok};
    ChooseMenu("Edit1", form.Act().DeleteState);
    ASSERT_EQ(form.Test()->StateCount(), 2);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(form.Document().FilePath()), CoreResaved(pristine));
}

// A value being typed into a cell of the state's grid when Delete is chosen: it goes into that
// state (and with it), never into the state that takes its place or its panel.
TEST_F(EditCommands, DeleteWithACellBeingTypedKeepsTheOtherStates)
{
    const QString pristine = CopyOfSample("frequency_ramp.rta", "pristine.rta");
    TStateFRM& form = OpenCopy("frequency_ramp.rta");
    auto* grid = Find<QTableWidget>("StdAnalogGrid2");
    QApplication::setActiveWindow(window.get());
    grid->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    grid->setCurrentCell(0, 1);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 1)).center());
    QCoreApplication::processEvents();
    Keys("12");
    ASSERT_EQ(form.CurrentStateNumber(), 2);
    prompt.answers = {Prompt::Answer::Ok};
    ChooseMenu("Edit1", form.Act().DeleteState);
    ASSERT_EQ(form.Test()->StateCount(), 2);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(form.Document().FilePath()), CoreResult(pristine, StateListDelete, 2, 0));
}

// Every state-list command through the Edit menu saves what the core writes for it; Undo saves the
// test as loaded (and unmodified), Redo the core's result again.
TEST_F(EditCommands, StateListCommandsUndoToTheFileAndRedoToTheCore)
{
    struct Case {
        const char* name;
        QAction* TStateFRM::Actions::*action;
        int state;       // the state whose header is clicked first
        QString choice;  // the popup's answer (Move, Copy)
        int operation, from, to;
    };
    const Case cases[] = {
        {"insert before 2", &TStateFRM::Actions::InsertState, 2, {}, StateListInsert, 1, 2},
        {"append", &TStateFRM::Actions::AppendState, 1, {}, StateListAppend, 1, 4},
        {"delete 3", &TStateFRM::Actions::DeleteState, 3, {}, StateListDelete, 3, 0},
        {"move 1 to 3", &TStateFRM::Actions::MoveState, 1, "3", StateListMove, 1, 3},
        {"copy 2 to end", &TStateFRM::Actions::CopyState, 2, "To End", StateListCopy, 2, 4},
        {"copy 3 to 1", &TStateFRM::Actions::CopyState, 3, "1", StateListCopy, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pristine = CopyOfSample("frequency_ramp.rta", "pristine.rta");
        TStateFRM& form = OpenCopy("frequency_ramp.rta");
        ClickHeaderOfState(c.state);
        prompt.answers = {Prompt::Answer::Ok};
        if (!c.choice.isEmpty())
            prompt.popupChoices = {c.choice};
        ChooseMenu("Edit1", form.Act().*c.action);
        const std::string core = CoreResult(pristine, c.operation, c.from, c.to);
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ReadAll(form.Document().FilePath()), core);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(form.Document().IsModified());  // the saved point is after the command
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ReadAll(form.Document().FilePath()), CoreResaved(pristine));
        Key(Qt::Key_Y, Qt::ControlModifier);
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ReadAll(form.Document().FilePath()), core);
        window.reset();
        prompt.Clear();
    }
}

class ViewerNavigation : public EditCommands, public ::testing::WithParamInterface<bool> {};

// The focus is in state 1's time box (or description), the result viewer's Next button makes
// state 2 current, and the user clicks back into state 1's description: nothing of state 1 may
// reach state 2. A value typed before the move stays with state 1.
TEST_P(ViewerNavigation, AFocusOutAfterTheViewerMovedCommitsIntoTheStateOfTheEdit)
{
    const bool typed = GetParam();
    TStateFRM& form = OpenCopy("overcurrent.rta");
    RTA_Result first;
    first.NextState = 2;
    State(1).SetResult(first);
    RTA_Result second;
    second.PreviousState = 1;
    State(2).SetResult(second);
    form.Document().ClearModified();
    const QString name2 = NameOf(2);
    const QString time2 = TimeOf(2);

    auto* time1 = Find<QLineEdit>("StdTimeEdit1");
    Click(time1);
    if (typed) {
        time1->selectAll();
        Keys("7.5");
    }
    TResultFRM* viewer = form.ShowResultViewer();
    ASSERT_TRUE(viewer->NStateSpdBtn->isEnabled());
    Click(viewer->NStateSpdBtn);
    ASSERT_EQ(form.CurrentStateNumber(), 2);
    ClickInto(Find<QPlainTextEdit>("StdStateDescMemo1"));
    EXPECT_EQ(TimeOf(2), time2);
    EXPECT_EQ(NameOf(2), name2);
    EXPECT_EQ(TimeOf(1), typed ? "7.50" : "2.00");

    // Starting in state 1's description: its text does not overwrite state 2's.
    auto* memo1 = Find<QPlainTextEdit>("StdStateDescMemo1");
    if (typed)
        Keys(" X");
    const QString name1 = NameOf(1);
    Click(viewer->PStateSpdBtn);
    ASSERT_EQ(form.CurrentStateNumber(), 1);
    Click(viewer->NStateSpdBtn);
    ASSERT_EQ(form.CurrentStateNumber(), 2);
    Click(time1);
    EXPECT_EQ(NameOf(2), name2);
    EXPECT_EQ(NameOf(1), typed ? memo1->toPlainText() : name1);
    EXPECT_EQ(TimeOf(2), time2);
}

INSTANTIATE_TEST_SUITE_P(UntouchedOrTyped, ViewerNavigation, ::testing::Values(false, true));

// Undo and Redo through the keyboard and the Edit menu: texts name the edit and its state, the
// modified mark follows the saved point, the saved bytes follow the stack.
TEST_F(EditCommands, UndoAndRedoWalkEditsBackAndForth)
{
    const QString pristine = CopyOfSample("frequency_ramp.rta", "pristine.rta");
    TStateFRM& form = OpenCopy("frequency_ramp.rta");
    QAction* undo = form.Act().Undo;
    QAction* redo = form.Act().Redo;
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_FALSE(undo->isEnabled());
    const QString time3 = TimeOf(3);

    // Time of state 3, typed into the third panel and left with Tab.
    auto* time = Find<QLineEdit>("StdTimeEdit3");
    Click(time);
    time->selectAll();
    Keys("4.25");
    Key(Qt::Key_Tab);
    EXPECT_EQ(TimeOf(3), "4.25");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "Undo Time of State 3");
    EXPECT_TRUE(form.Document().IsModified());

    // Delete state 2 (the selected panel is the third: click the second header).
    ClickHeaderOfState(2);
    prompt.answers = {Prompt::Answer::Ok};
    ChooseMenu("Edit1", form.Act().DeleteState);
    ASSERT_EQ(form.Test()->StateCount(), 2);
    EXPECT_EQ(undo->text(), "Undo Delete State 2");
    EXPECT_EQ(TimeOf(2), "4.25");

    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(form.Test()->StateCount(), 3);
    EXPECT_EQ(NameOf(2), "Frequency ramp 60 to 57 Hz");
    EXPECT_EQ(redo->text(), "Redo Delete State 2");
    ChooseMenu("Edit1", undo);
    EXPECT_EQ(TimeOf(3), time3);
    EXPECT_FALSE(form.Document().IsModified());  // back at the test as loaded
    EXPECT_FALSE(undo->isEnabled());

    Key(Qt::Key_Y, Qt::ControlModifier);
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(form.Test()->StateCount(), 2);
    EXPECT_TRUE(form.Document().IsModified());
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(form.Document().IsModified());
    {
        RTA_Test expected;
        ASSERT_EQ(expected.LoadFromFile(pristine.toStdString()), 0);
        RunTime runTime;
        ASSERT_EQ(ParseRunTime("4.25", expected.State(3)->MaxTime().Unit, runTime), 0);
        expected.State(3)->SetMaxTime(runTime);
        ASSERT_EQ(expected.EditStateList(StateListDelete, 2, 0), 0);
        ASSERT_TRUE(expected.SaveToFile(TempPath("expected.rta").toStdString()));
        EXPECT_EQ(ReadAll(form.Document().FilePath()), ReadAll(TempPath("expected.rta")));
    }
    // Undo after the save: modified again; redo back to the saved point: not modified.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(form.Document().IsModified());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(form.Document().IsModified());

    // A run holds the test: nothing is undoable, and the history is gone afterwards.
    Key(Qt::Key_Z, Qt::ControlModifier);
    form.SetTestLockedByRun(true);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.Test()->StateCount(), 3);
    form.SetTestLockedByRun(false);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_TRUE(form.Document().IsModified());
}

// Opening a test forgets the history of the one before.
TEST_F(EditCommands, OpeningATestClearsTheHistory)
{
    TStateFRM& form = OpenCopy("overcurrent.rta");
    auto* memo = Find<QPlainTextEdit>("StdStateDescMemo1");
    ClickInto(memo);
    Keys("x");
    Key(Qt::Key_Tab);
    ASSERT_TRUE(form.Act().Undo->isEnabled());
    EXPECT_EQ(form.Act().Undo->text(), "Undo Name of State 1");
    form.OpenTestFile(CopyOfSample("undervoltage.rta"));
    EXPECT_FALSE(form.Act().Undo->isEnabled());
    EXPECT_FALSE(form.Document().IsModified());
}

// The commands' own keys keep their meaning next to Undo and Redo.
TEST_F(EditCommands, ShortcutsKeepTheirMeaning)
{
    TStateFRM& form = OpenCopy("overcurrent.rta");
    const std::pair<QAction*, QKeySequence> expected[] = {
        {form.Act().StopTest, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {form.Act().DownloadRun, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {form.Act().DownloadRtp, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {form.Act().NextState, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {form.Act().PrevState, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {form.Act().GoToState, QKeySequence(Qt::CTRL | Qt::Key_End)},
        {form.Act().Open, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {form.Act().Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {form.Act().Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {form.Act().Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)},
    };
    QHash<QString, QString> owner;
    for (QAction* action : form.findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts()) {
            EXPECT_FALSE(owner.contains(key.toString())) << key.toString().toStdString() << " twice: "
                                                        << owner.value(key.toString()).toStdString() << ", "
                                                        << action->objectName().toStdString();
            owner.insert(key.toString(), action->objectName());
        }
    for (const auto& [action, key] : expected)
        EXPECT_EQ(owner.value(key.toString()), action->objectName()) << key.toString().toStdString();
}

}  // namespace
}  // namespace kov::uitest
