// No lost edits and no false "modified": the save question before a test is replaced or the window
// closes, texts whose bytes come from other systems, and the edit that is pending when a command runs.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <functional>

#include "MainWindowTestSupport.h"
#include "model/Messages.h"
#include "model/RTA_State.h"
#include "ui/help/HelpViewer.h"
#include "ui/relay/TConfigFRM.h"

namespace kov::uitest {
namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EditorSafety : public MainWindowTest {
protected:
    // The dialog runner is cleared before the base teardown so the lambda set in the first test,
    // which holds a reference to a local counter, is not left installed after that counter is
    // gone.
    void TearDown() override
    {
        SetConfigDialogRunner({});
        MainWindowTest::TearDown();
    }
    // Gives the text of a message as a QString, so it can be compared with the texts the scripted
    // prompt recorded.
    QString Message(MessageId id) { return QString::fromStdString(LoadMessage(id)); }
};

// ---- "Save changes?" ----

// How the save that the question offers does not happen.
enum class NoSave { Cancel, SaveAsCancelled, SaveFailed };

// One way of leaving the open test: run gets the scripted prompt so it can queue file names, the
// window, and the path of a second test copy.
struct Command {
    const char* name;
    std::function<void(ScriptedPrompt&, TStateFRM&, const QString& other)> run;
};

TEST_F(EditorSafety, SaveThatDidNotHappenKeepsTheTestOpenAndModified)
{
    // Each command below must ask the save question before it leaves the edited test; the loops
    // run every command with every way the offered save can fail to happen, three times six
    // rounds.
    const std::vector<Command> commands = {
        {"close", [](ScriptedPrompt&, TStateFRM& w, const QString&) { EXPECT_FALSE(w.close()); }},
        {"New", [](ScriptedPrompt&, TStateFRM& w, const QString&) { w.New1Click(); }},
        {"Open", [](ScriptedPrompt& p, TStateFRM& w, const QString& other) {
             // The Open dialog is answered with the other test, but only if the command gets past
             // the question.
             p.fileNames.push_back(other);
             w.Open1Click();
         }},
        {"recent file", [](ScriptedPrompt&, TStateFRM& w, const QString& other) { w.ReloadClick(other); }},
        {"Reload of the open test",
         [](ScriptedPrompt&, TStateFRM& w, const QString&) {
             // A new test from StartNewTest has no file name, so in the Save As round nothing is
             // reloaded and only the checks that the test is unchanged apply.
             if (!w.Test()->FileName().empty())
                 w.ReloadClick(QString::fromStdString(w.Test()->FileName()));
         }},
        {"Load Result of another test", [](ScriptedPrompt& p, TStateFRM& w, const QString& other) {
             p.fileNames.push_back(QFileInfo(other).dir().filePath(QFileInfo(other).completeBaseName() + ".rtr"));
             w.LoadResult1Click();
         }},
    };
    int configDialogs = 0;
    SetConfigDialogRunner([&](TConfigFRM&) {
        ++configDialogs;
        return int(QDialog::Rejected);
    });
    TStateFRM& form = Open();
    const QString other = CopyOfSample("undervoltage.rta");
    QFile::copy(Sample("undervoltage.rta"), TempPath("undervoltage.rtr"));  // any file: only its name is used
    for (NoSave how : {NoSave::Cancel, NoSave::SaveAsCancelled, NoSave::SaveFailed}) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(command.name) + " / " +
                         (how == NoSave::Cancel ? "Cancel" : how == NoSave::SaveAsCancelled ? "Save As cancelled" : "save failed"));
            // The prompt's answers, file names and recorded texts are reset so nothing from the
            // previous round is answered or checked again.
            prompt.Clear();
            prompt.answers.clear();
            prompt.fileNames.clear();
            if (how == NoSave::SaveAsCancelled) {
                form.StartNewTest(QStringLiteral("KOV-R10"));
            } else {
                // A save fails when its temporary file beside the test cannot be made: a name of 249
                // characters leaves no room for the temporary file's suffix (even for root).
                const QString name = how == NoSave::SaveFailed ? QString(245, QLatin1Char('e')) + QStringLiteral(".rta")
                                                               : QStringLiteral("edited.rta");
                const QString path = CopyOfSample("overcurrent.rta", name);
                form.OpenTestFile(path);
            }
            // Lets queued events after the open run before the memo is edited.
            QCoreApplication::processEvents();
            // The test object and its file name are kept to prove afterwards that the command
            // neither replaced nor renamed the test.
            RTA_Test* before = form.Test();
            const std::string nameBefore = before->FileName();
            QPlainTextEdit* memo = form.Ui().Panels[0].StdStateDescMemo;
            // The memo is focused before its text is set, and CommitPendingEdit writes the text
            // into the name of state 1, so the test is really modified before the command runs.
            Focus(memo);
            memo->setPlainText(QStringLiteral("edited"));
            form.CommitPendingEdit();
            ASSERT_TRUE(before->IsModified());

            // One answer only: Cancel in the Cancel round, otherwise Yes so that a save is tried
            // and then cancelled or failed.
            prompt.answers = {how == NoSave::Cancel ? Prompt::Answer::Cancel : Prompt::Answer::Yes};
            if (how == NoSave::SaveAsCancelled)
                prompt.fileNames.push_back(QString());  // the Save As dialog is cancelled
            const int dialogsBefore = configDialogs;
            command.run(prompt, form, other);
            QCoreApplication::processEvents();

            // The same test must still be open under the same name, still modified and still
            // holding the edit; the window stays visible because close was refused.
            EXPECT_EQ(form.Test(), before);
            EXPECT_EQ(form.Test()->FileName(), nameBefore);
            EXPECT_TRUE(form.Test()->IsModified());
            EXPECT_EQ(form.Test()->State(1)->Name(), "edited");
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(configDialogs, dialogsBefore);
            if (how == NoSave::SaveFailed) {
                // A failed save must also be reported as Err28 with the test's file name; all
                // recorded texts are printed when it is not.
                EXPECT_TRUE(prompt.Texts().contains(Message(msg::Err28) + " : " + QString::fromStdString(nameBefore) + "."))
                    << prompt.Texts().join(" | ").toStdString();
            }
            // Removes whatever is left at the temporary path beside edited.rta, so a later round
            // does not find it.
            QDir(TempPath("edited.rta.~tmp")).removeRecursively();
        }
    }
    // The question offers all three answers.
    prompt.Clear();
    // Cancel keeps the window open; the last question shown must offer Yes, No and Cancel.
    prompt.answers = {Prompt::Answer::Cancel};
    form.close();
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().buttons, Prompt::Buttons::YesNoCancel);
    // The test is marked unmodified so a later close has nothing to ask about.
    form.Test()->ClearModified();
}

// Answering No loads the other test, and the edited file keeps exactly the bytes of the sample, so
// nothing was written.
TEST_F(EditorSafety, NoAfterTheQuestionGoesOnWithoutSaving)
{
    TStateFRM& form = Open();
    const QString path = CopyOfSample("overcurrent.rta");
    form.OpenTestFile(path);
    // The edit is made on the model directly, so the test is modified without going through a
    // widget.
    form.Test()->State(1)->SetName("edited");
    const QString other = CopyOfSample("undervoltage.rta");
    prompt.answers = {Prompt::Answer::No};
    form.ReloadClick(other);
    EXPECT_EQ(QString::fromStdString(form.Test()->FileName()), other);
    EXPECT_EQ(Bytes(path), Bytes(Sample("overcurrent.rta")));
}

// ---- Texts keep their bytes ----

TEST_F(EditorSafety, TextsWithBytesFromOtherSystemsAreShownAndSavedByteForByte)
{
    // The relay of the test, named as the file names it, in a copy of the delivered database.
    QFile database(QStringLiteral(KOV_PROGRAM_DIR "/zaviriz5.uut"));
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    QByteArray relays = database.readAll();
    relays.replace("KOV-F51 FEEDER OC", "KOV-F51 ABZWEIG \xdcS");
    QFile copy(TempPath("accented.uut"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(relays);
    copy.close();
    // The form reads the relay names from the altered copy instead of the delivered database.
    CurrentUut = std::make_unique<RTA_UUT>(TempPath("accented.uut").toStdString());

    const QString fixture = QStringLiteral(KOV_SOURCE_DIR "/tests/fixtures/ui/accented_texts.rta");
    const QString path = TempPath("accented.rta");
    ASSERT_TRUE(QFile::copy(fixture, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TStateFRM& form = Open();
    form.OpenTestFile(path);
    QCoreApplication::processEvents();

    // Shown as the characters of the code page the files were written in.
    const auto& ui = form.Ui();
    EXPECT_EQ(ui.Panels[0].StdStateDescMemo->toPlainText(), QString::fromUtf8("Vorfehler \u0080 Last µ"));
    EXPECT_EQ(ui.Panels[1].StdStateDescMemo->toPlainText(), QString::fromUtf8("Fehler à été"));
    EXPECT_EQ(ui.Panels[0].StdAnalogGrid->item(0, 0)->text(), QString::fromUtf8("I°A"));
    EXPECT_EQ(ui.Panels[0].OcsLbl[0]->text(), QString::fromUtf8("AUSé1"));
    EXPECT_TRUE(form.windowTitle().contains(QString::fromUtf8("ABZWEIG ÜS")));

    // Every editable control of both views entered and left, on both states.
    for (int page : {0, 1}) {
        ASSERT_TRUE(form.ShowPage(page == 1));
        for (int state : {1, 2}) {
            form.GoToState(state);
            QCoreApplication::processEvents();
            std::vector<QWidget*> controls;
            if (page == 0) {
                for (const auto& panel : ui.Panels) {
                    // Hidden panels are skipped, so only the controls of the panels shown for this
                    // state are visited.
                    if (!panel.pnlState->isVisible())
                        continue;
                    controls.insert(controls.end(), {panel.StdStateDescMemo, panel.StdAnalogGrid, panel.StdTimeEdit,
                                                     panel.StdFreqEdit, panel.StdInputGrid});
                }
            } else {
                controls = {ui.StateDescMemo, ui.MTTimeEdit, ui.IFreqEdit, ui.FFreqEdit,
                            ui.ChValStrGrid, ui.InputStrGrid, ui.SSelStrGrid};
            }
            for (QWidget* control : controls)
                Focus(control);
            form.CommitPendingEdit();
            // Each commit must leave the edit valid; a refused value from decoded text would stop
            // the test here.
            ASSERT_TRUE(form.EditValid());
        }
    }
    // Only entering and leaving happened, so the test must still be unmodified and no message may
    // have been shown.
    EXPECT_FALSE(form.Test()->IsModified());
    EXPECT_TRUE(prompt.shown.empty()) << prompt.Texts().join(" | ").toStdString();

    // Saved, the file is the one that was read.
    Focus(ui.Panels[0].StdStateDescMemo);
    Focus(ui.Panels[1].StdStateDescMemo);
    form.Save1Click();
    const QByteArray saved = Bytes(path);
    EXPECT_TRUE(saved == Bytes(fixture)) << saved.toStdString();
}

TEST_F(EditorSafety, TypedCharactersOutsideTheCodePageBecomeQuestionMarks)
{
    TStateFRM& form = Open();
    QPlainTextEdit* memo = form.Ui().Panels[0].StdStateDescMemo;
    Focus(memo);
    memo->setPlainText(QString::fromUtf8("Fehler µ → Ω"));
    form.CommitPendingEdit();
    // µ exists in the code page as byte 0xB5, while the arrow and Ω do not, so each of them is
    // stored as a question mark.
    EXPECT_EQ(form.Test()->State(1)->Name(), "Fehler \xb5 ? ?");
}

// ---- No false "modified" ----

TEST_F(EditorSafety, ClickIntoAMemoThenOpenAnotherTestLeavesItUnmodified)
{
    // A memo to click into: a name for the trace and a function that finds it; the Extended memo
    // first switches to the second page.
    struct Memo {
        const char* name;
        std::function<QPlainTextEdit*(TStateFRM&)> of;
    };
    const std::vector<Memo> memos = {
        {"memo of the first panel", [](TStateFRM& w) { return w.Ui().Panels[0].StdStateDescMemo; }},
        {"memo of the second panel", [](TStateFRM& w) { return w.Ui().Panels[1].StdStateDescMemo; }},
        {"Extended memo", [](TStateFRM& w) {
             w.ShowPage(true);
             return w.Ui().StateDescMemo;
         }},
    };
    for (const Memo& memo : memos) {
        for (const char* other : {"undervoltage.rta", "frequency_ramp.rta"}) {
            SCOPED_TRACE(std::string(memo.name) + ", then " + other);
            prompt.Clear();
            TStateFRM& form = Open();
            form.OpenTestFile(CopyOfSample("overcurrent.rta"));
            QCoreApplication::processEvents();
            // The memo is only focused, not typed into, before Open loads another test; leaving
            // the memo must not write its old text into the new test.
            Focus(memo.of(form));
            prompt.fileNames = {CopyOfSample(other)};
            form.Open1Click();
            QCoreApplication::processEvents();
            EXPECT_TRUE(form.Test()->FileName().find(other) != std::string::npos);
            // A test read straight from the sample gives the names each state must have, so any
            // old memo text in a state name fails here.
            RTA_Test reference;
            ASSERT_EQ(reference.LoadFromFile(Sample(other).toStdString()), 0);
            for (int n = 1; n <= reference.StateCount(); ++n)
                EXPECT_EQ(form.Test()->State(n)->Name(), reference.State(n)->Name()) << n;
            // Close must succeed without any question, which shows the new test was not counted as
            // modified.
            EXPECT_TRUE(form.close());
            EXPECT_TRUE(prompt.shown.empty()) << prompt.Texts().join(" | ").toStdString();
            window.reset();
        }
    }
}

// View Result and Help Topics must commit the pending edit first and do nothing when the edit is
// refused.
TEST_F(EditorSafety, ViewResultAndHelpTopicsCommitFirstAndStopOnARefusal)
{
    TStateFRM& form = Open();
    form.OpenTestFile(CopyOfSample("overcurrent.rta"));
    QLineEdit* time = form.Ui().Panels[0].StdTimeEdit;
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"View Result", [&] { form.Act().ViewResult->trigger(); }},
        {"Help Topics", [&] { form.Act().HelpTopics->trigger(); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        prompt.Clear();
        Focus(time);
        // A time the edit refuses is typed while the edit still has focus, so it is pending when
        // the command runs.
        time->setText(QStringLiteral("99999999"));
        run();
        QCoreApplication::processEvents();
        // A refusal gives exactly one beep and one message, keeps the edit invalid, opens no
        // result viewer, leaves View Result unchecked and shows no help window.
        EXPECT_EQ(prompt.beeps, 1);
        EXPECT_EQ(prompt.shown.size(), 1u);
        EXPECT_FALSE(form.EditValid());
        EXPECT_EQ(form.ResultViewer(), nullptr);
        EXPECT_FALSE(form.Act().ViewResult->isChecked());
        bool helpShown = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            helpShown |= qobject_cast<THelpFRM*>(top) && top->isVisible();
        EXPECT_FALSE(helpShown);
        // A good value is committed so the next command starts from a valid edit.
        time->setText(QStringLiteral("2.00"));
        form.CommitPendingEdit();
        ASSERT_TRUE(form.EditValid());
    }
    // With a good value the commands do their work.
    form.Act().ViewResult->trigger();
    EXPECT_NE(form.ResultViewer(), nullptr);
    CloseHelp();
}

TEST_F(EditorSafety, DroppedNextStateShowsTheValueTheStateHolds)
{
    TStateFRM& form = Open();
    form.OpenTestFile(CopyOfSample("overcurrent.rta"));
    ASSERT_TRUE(form.ShowPage(true));
    QTableWidget* next = form.Ui().SSelStrGrid;
    const QString held = QString::fromStdString(form.Test()->State(1)->NextStateText(1));
    // Each typed text is one the next-state cell does not take, and leaving the grid for
    // MTTimeEdit commits it.
    for (const char* typed : {"300", "256", "-1", "x"}) {
        SCOPED_TRACE(typed);
        Focus(next);
        next->setCurrentCell(0, 3);
        next->item(0, 3)->setText(QString::fromLatin1(typed));
        Focus(form.Ui().MTTimeEdit);
        // The cell must again show the text the state holds, the state must be unchanged, and
        // after all four the test must still be unmodified.
        EXPECT_EQ(next->item(0, 3)->text(), held);
        EXPECT_EQ(QString::fromStdString(form.Test()->State(1)->NextStateText(1)), held);
    }
    EXPECT_FALSE(form.Test()->IsModified());
}

}  // namespace
}  // namespace kov::uitest
