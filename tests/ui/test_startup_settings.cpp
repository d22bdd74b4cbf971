// Start-up and shut-down: the database messages, the settings the main window reads and writes,
// window positions, the recent-file list across a restart, and the single-instance mark.

#include <QScreen>
#include <QTabWidget>

#include "MainWindowTestSupport.h"

#include <QLocalServer>
#include <QSysInfo>
#include <QTemporaryDir>

#include "ui/common/FormPosition.h"
#include "ui/editor/RecentFiles.h"
#include "ui/app/SingleInstance.h"
#include "ui/app/StartUp.h"
#include "ui/run/TCommFRM.h"

namespace kov::uitest {
namespace {

TEST(StartUp, DatabaseMessagesNameTheFileAndTheFolder)
{
    // The third argument picks the message: true gives the corrupt-file text with folder and file
    // joined into one path, false gives the not-found text that names the file and the folder
    // apart. Both wrap their lines with CR LF.
    EXPECT_EQ(UutLoadFailureText("/opt/kov/", "zaviriz5.uut", true),
              "The UUT file \"/opt/kov/zaviriz5.uut\" is\r\ncorrupt and can not be loaded.  Correct the UUT\r\n"
              "file problem and retry the KOV-8130.");
    EXPECT_EQ(UutLoadFailureText("/opt/kov/", "didarev1.uut", false),
              "Unable to locate \"didarev1.uut\" in path\r\n\"/opt/kov/\".  Make sure the file is in the path\r\n"
              "and retry the KOV-8130.");
}

// An empty subclass, so these tests get their own group name while sharing the main-window set-up.
class LoadDatabase : public MainWindowTest {};

TEST_F(LoadDatabase, MissingAndCorruptDatabasesRefuseToStart)
{
    // The loaded database is dropped first, so the result depends only on this call. A failed load
    // must leave it null.
    CurrentUut.reset();
    SettingsStore().WriteString("UUTinfo", "FileName", "no-such-database.uut");
    EXPECT_FALSE(LoadCurrentUut());
    EXPECT_EQ(CurrentUut, nullptr);
    // The failure is reported exactly once, and the not-found text gives the program folder as the
    // path searched.
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_TRUE(prompt.Last().startsWith("Unable to locate \"no-such-database.uut\" in path\r\n\"" + ProgramDirectory() + "\""));

    // A file that exists but is not a database: the corrupt message with the full path.
    const QString corrupt = "corrupt-for-test-" + QString::number(QCoreApplication::applicationPid()) + ".uut";
    // The process id in the name keeps test processes running at the same time from sharing one
    // file in the program folder.
    QFile file(ProgramDirectory() + corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database\r\n");
    file.close();
    // The section and key are written here in lower case, yet the loader still finds the name, so
    // the store matches them without regard to case.
    SettingsStore().WriteString("uutinfo", "filename", corrupt);
    EXPECT_FALSE(LoadCurrentUut());
    QFile::remove(ProgramDirectory() + corrupt);
    EXPECT_TRUE(prompt.Last().startsWith("The UUT file \"" + ProgramDirectory() + corrupt + "\" is\r\ncorrupt"));
}

TEST_F(LoadDatabase, WithoutASettingTheDeliveredDatabaseIsLoaded)
{
    CurrentUut.reset();
    // With no stored file name, the loader falls back to the delivered database, which holds relay
    // KOV-R10, and raises no prompt.
    EXPECT_TRUE(LoadCurrentUut());
    ASSERT_NE(CurrentUut, nullptr);
    EXPECT_TRUE(CurrentUut->HasRelay("KOV-R10"));
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(LoadDatabase, AStoredNameLeadingOutOfTheProgramFolderLoadsTheDeliveredDatabase)
{
    // Each of these, joined to the program folder, names no database there; the window refuses to
    // follow them out of the folder as the command-line tool does, and loads the 5 A database.
    for (const char* stored : {"../zaviriz5.uut", "/tmp/zaviriz5.uut", "..", ".", "", "sub\\zaviriz5.uut"}) {
        SCOPED_TRACE(stored);
        CurrentUut.reset();
        // Prompts are cleared on every round, so the empty check below covers only the value being
        // tried.
        prompt.shown.clear();
        SettingsStore().WriteString("UUTinfo", "FileName", stored);
        // None of these makes the load fail: parent references, an absolute path, the folder
        // itself, an empty name and a backslash path all end in the delivered database.
        EXPECT_TRUE(LoadCurrentUut());
        ASSERT_NE(CurrentUut, nullptr);
        EXPECT_TRUE(CurrentUut->HasRelay("KOV-R10"));
        EXPECT_TRUE(prompt.shown.empty());
    }
}

class Settings : public MainWindowTest {};

TEST_F(Settings, DefaultsWhenNothingIsStored)
{
    TStateFRM& form = Open();
    EXPECT_FALSE(form.ExtendedPageShowing());
    EXPECT_EQ(form.Options().RunTimes, 1);
    EXPECT_FALSE(form.Options().ShowResults);
    EXPECT_TRUE(form.Options().ShowRunStatus);
    EXPECT_FALSE(form.Options().LoadRun);
    // The line settings (and the start-up time-out) are kept by the communication window.
    TCommFRM comm;
    EXPECT_EQ(comm.Settings().BaudRate, 9600);
    EXPECT_EQ(comm.Settings().StopBits, 2);
    EXPECT_EQ(comm.Settings().TransferTimeoutTicks, 180);
    EXPECT_TRUE(form.History().Entries().isEmpty());
    // No last test: a new test for the relay KOV-R10.
    ASSERT_NE(form.Test(), nullptr);
    EXPECT_EQ(form.Test()->RelayName(), "KOV-R10");
    // While no file is open, the caption shows Untitled and puts the relay name in parentheses.
    EXPECT_EQ(form.windowTitle(), "KOV 8130 --- Untitled   (KOV-R10)");
    // A new test starts with a single state.
    EXPECT_EQ(form.Test()->StateCount(), 1);
}

TEST_F(Settings, StoredValuesAreReadAtCreation)
{
    // The store is written before Open, so the values are in place when the window reads them at
    // creation.
    SettingsStore store;
    store.WriteString("StateFRM", "ActivePage", "Extended");
    store.WriteInteger("Communications", "BaudRate", 1200);
    store.WriteInteger("TestOptions", "RunTimes", 4);
    store.WriteBool("TestOptions", "LoadRun", true);
    TStateFRM& form = Open();
    EXPECT_TRUE(form.ExtendedPageShowing());
    // The baud rate is the only line setting written, yet the time-out read back is 343 rather
    // than the default 180, so the time-out follows the stored line settings.
    EXPECT_EQ(TCommFRM().Settings().TransferTimeoutTicks, 343);
    EXPECT_EQ(form.Options().RunTimes, 4);
    EXPECT_TRUE(form.Options().LoadRun);
}

TEST_F(Settings, ThePageNameIsComparedExactly)
{
    // The page value must match in case: lower-case extended leaves the standard page showing,
    // unlike section and key names.
    SettingsStore().WriteString("StateFRM", "ActivePage", "extended");
    EXPECT_FALSE(Open().ExtendedPageShowing());
}

TEST_F(Settings, CloseWritesTheSettingsAndARestartRestoresThem)
{
    const QString a = CopyOfSample("overcurrent.rta", "a.rta");
    const QString b = CopyOfSample("undervoltage.rta", "b.rta");
    const QString c = CopyOfSample("frequency_ramp.rta", "c.rta");
    {
        TStateFRM& form = Open();
        // Files are opened in the order a, b, c. The one still open, c, becomes the default file,
        // and the two earlier ones go to the history list.
        form.OpenTestFile(a);
        form.OpenTestFile(b);
        form.OpenTestFile(c);
        // ShowPage returns false when a refused edit blocks the page change, so the assertion also
        // proves nothing is pending.
        ASSERT_TRUE(form.ShowPage(true));
        form.Options().LoadRun = true;
        // Moving the window guarantees a stored Left, so the -1 default checked below cannot be
        // read back.
        form.move(40, 50);
        EXPECT_TRUE(form.close());
        // A close with nothing to ask shows no prompt; if one does appear, its text is streamed
        // into the failure.
        EXPECT_TRUE(prompt.shown.empty()) << prompt.Last().toStdString();
    }
    SettingsStore store;
    EXPECT_EQ(store.ReadString("General", "DefaultFile"), c);
    EXPECT_EQ(store.ReadString("General", "DataDir"), ScriptDirectory());
    // H0 holds the newer of the two earlier files and H1 the older. The open file c is not in the
    // list.
    EXPECT_EQ(store.ReadString("HISTROY", "H0"), b);
    EXPECT_EQ(store.ReadString("HISTROY", "H1"), a);
    EXPECT_EQ(store.ReadString("StateFRM", "ActivePage"), "Extended");
    EXPECT_TRUE(store.ReadBool("TestOptions", "LoadRun", false));
    EXPECT_NE(store.ReadInteger("StateFRM", "Left", -1), -1);

    // The restart opens the last test and shows the same list in the same order.
    window.reset();
    TStateFRM& again = Open();
    EXPECT_EQ(QString::fromStdString(again.Test()->FileName()), c);
    // The restored list keeps the order the store gave it.
    EXPECT_EQ(again.History().Entries(), QStringList({b, a}));
    EXPECT_TRUE(again.ExtendedPageShowing());
}

TEST_F(Settings, ALastTestThatCannotBeOpenedGivesANewTestSilently)
{
    const QString broken = TempPath("broken.rta");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$NEW\r\nTEST\r\n");
    file.close();
    SettingsStore().WriteString("General", "DefaultFile", broken);
    TStateFRM& form = Open();
    // The failed default file is dropped without any prompt, and the window starts a new, unnamed
    // test for the delivered relay instead.
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(form.Test()->RelayName(), "KOV-R10");
    EXPECT_TRUE(form.Test()->FileName().empty());
}

TEST_F(Settings, ClosingWithARefusedValueAsksBeforeQuitting)
{
    TStateFRM& form = Open();
    QLineEdit* time = Find<QLineEdit>("StdTimeEdit1");
    Focus(time);
    time->setText("0");
    // Answering No to the quit question keeps the window open and makes close return false.
    prompt.answers = {Prompt::Answer::No};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(prompt.Last(), "Cancel all changes and quit?");
    prompt.answers = {Prompt::Answer::Yes};
    EXPECT_TRUE(form.close());
}

TEST_F(Settings, ClosingAModifiedTestOffersToSaveIt)
{
    const QString a = CopyOfSample("overcurrent.rta", "a.rta");
    TStateFRM& form = Open();
    form.OpenTestFile(a);
    // Appending a state marks the test modified and takes the sample from two states to three.
    form.AppendStateClick();
    // Answering Yes to the save question writes the file before the window closes, which the
    // reload below confirms by its three states.
    prompt.answers = {Prompt::Answer::Yes};
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(prompt.Texts().contains("The test " + a + " has been modified. Save changes?"));
    RTA_Test reread;
    // LoadFromFile returns 0 when it succeeds.
    ASSERT_EQ(reread.LoadFromFile(a.toStdString()), 0);
    EXPECT_EQ(reread.StateCount(), 3);
}

class Positions : public MainWindowTest {};

TEST_F(Positions, AWindowNearTheRightEdgeIsCentred)
{
    QWidget form;
    // The object name is the section the position is read from.
    form.setObjectName("ResultFRM");
    form.resize(300, 200);
    const QRect screen = form.screen()->geometry();
    SettingsStore store;
    // When the stored Left is 10 pixels from the right edge, the window is centred instead. For
    // example, a 1920-wide screen at x 0 and a 302-wide frame give (1920 - 302) / 2 = 809.
    store.WriteInteger("ResultFRM", "Left", screen.width() - 10);
    store.WriteInteger("ResultFRM", "Top", 30);
    RestoreFormPosition(form);
    EXPECT_EQ(form.pos().x(), screen.x() + (screen.width() - form.frameGeometry().width()) / 2);

    store.WriteInteger("ResultFRM", "Left", screen.width() - 21);
    RestoreFormPosition(form);
    // At 21 pixels from the edge the stored place is kept, so the limit lies between 10 and 21
    // pixels.
    EXPECT_EQ(form.pos(), QPoint(screen.width() - 21, 30));

    store.WriteInteger("ResultFRM", "Top", -1);
    RestoreFormPosition(form);
    // A Top of -1 is not used as stored. The test asserts only that the window does not end up
    // there.
    EXPECT_NE(form.pos(), QPoint(screen.width() - 21, -1));
}

TEST(RecentFiles, NewestOnTopNoDuplicatesAtMostSix)
{
    RecentFiles files;
    files.Add("a");
    files.Add("b");
    files.Add("a");  // already there: nothing moves
    EXPECT_EQ(files.Entries(), QStringList({"b", "a"}));
    // These five adds take the list past six entries, and the oldest entry, a, falls off the end.
    for (const char* name : {"c", "d", "e", "f", "g"})
        files.Add(name);
    EXPECT_EQ(files.Entries(), QStringList({"g", "f", "e", "d", "c", "b"}));
    // Restore keeps the given order, skips empty strings and repeats, and stops at six entries.
    files.Restore({"x", "", "y", "x", "1", "2", "3", "4", "5"});
    EXPECT_EQ(files.Entries(), QStringList({"x", "y", "1", "2", "3", "4"}));
}

TEST(SingleInstance, ASecondStartAsksTheFirstToComeForward)
{
    App();
    // The process id makes the key, and so the lock and socket, unique to this run.
    const QString key = "kov8130-test-" + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(key);
    // The first instance finds nobody to activate, so it returns false and becomes the one that
    // listens.
    ASSERT_FALSE(first.ActivatePreviousInstance());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    {
        SingleInstance second(key);
        // True means the request reached the first instance. The signal itself is only delivered
        // later, through the event loop.
        EXPECT_TRUE(second.ActivatePreviousInstance());
    }
    // The test waits at most 50 rounds of 20 ms, about one second, and stops as soon as the signal
    // has arrived.
    for (int i = 0; i < 50 && activations == 0; ++i)
        QTest::qWait(20);
    EXPECT_EQ(activations, 1);
}

// The lock and the socket are the user's own: in a private runtime folder (never a name under /tmp
// that another account could take first), a lock nothing answers does not stop the start, and a
// socket someone else put at the old place never hears which file is opened.
TEST(SingleInstance, TheLockIsTheUsersOwnAndAStaleOneNeverStopsAStart)
{
    App();
    // The old value is kept so the environment can be put back at the end. isNull tells an unset
    // variable from one set to empty.
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The folder is made owner-only (0700), which RuntimeFolder accepts. The last step shows that
    // opening it to others makes it refused.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString key = "kov8130-test-own-" + QString::number(QCoreApplication::applicationPid());
    EXPECT_EQ(SingleInstance::RuntimeFolder(), runtime.path());

    // Another account's mark at the old, predictable place: a lock file and a listening socket.
    QLocalServer planted;
    // Any leftover socket with this key is removed, so listen can succeed.
    QLocalServer::removeServer(key);
    ASSERT_TRUE(planted.listen(key));
    QFile oldLock(QDir::temp().filePath(key + ".lock"));
    ASSERT_TRUE(oldLock.open(QIODevice::WriteOnly));
    oldLock.close();
    int heard = 0;
    // Any connection to the planted server is counted, and the count must stay at zero.
    QObject::connect(&planted, &QLocalServer::newConnection, [&] { ++heard; });
    {
        SingleInstance first(key);
        // The planted lock and socket are ignored. The first instance finds no predecessor and
        // makes its own lock and socket in the runtime folder.
        EXPECT_FALSE(first.ActivatePreviousInstance(QStringLiteral("/work/secret-test.rta")));
        EXPECT_TRUE(QFileInfo::exists(runtime.filePath(key + ".lock")));
        EXPECT_TRUE(QFileInfo::exists(runtime.filePath(key)));
        QString opened;
        QObject::connect(&first, &SingleInstance::openRequested, [&](const QString& file) { opened = file; });
        SingleInstance second(key);
        // The second instance reaches the first through the runtime folder and hands over the file
        // name, which arrives through openRequested.
        EXPECT_TRUE(second.ActivatePreviousInstance(QStringLiteral("/work/ocf.rta")));
        for (int i = 0; i < 50 && opened.isEmpty(); ++i)
            QTest::qWait(20);
        EXPECT_EQ(opened, QStringLiteral("/work/ocf.rta"));
    }
    // After both instances are destroyed, a short wait lets any stray connection to the planted
    // server arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(heard, 0);
    oldLock.remove();
    planted.close();

    // A lock held by a live process that does not answer (here the first process of the system).
    {
        // The QFile closes when this block ends, so the lock is flushed to disk before the next
        // instance reads it.
        QFile stale(runtime.filePath(key + ".lock"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("1\nkov8130\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    SingleInstance starting(key);
    // The start goes ahead: false means there is no earlier instance to hand over to.
    EXPECT_FALSE(starting.ActivatePreviousInstance());

    // A runtime folder open to others is not used.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::WriteOther |
                                                          QFileDevice::ExeOther | QFileDevice::ReadOther));
    // Once group and other permissions are added, RuntimeFolder no longer returns this folder.
    EXPECT_NE(SingleInstance::RuntimeFolder(), runtime.path());
    // The environment variable is put back as it was found.
    if (previous.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", previous);
}

}  // namespace
}  // namespace kov::uitest
