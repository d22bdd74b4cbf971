/*
 * Checks SettingsStore by plain section and value name: missing values read as the caller's
 * default and create no file, writes persist across new store objects, root, section and name
 * ignore letter case, values of the wrong kind fall back, and a store can be bound to a given
 * file. Fixture tests first point the base directory at their own temporary folder, so stores made
 * without a file share one file there.
 */
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kov {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        SettingsStore::SetBaseDirectory(dir_.path());
    }
    void TearDown() override { SettingsStore::SetBaseDirectory({}); }

    QTemporaryDir dir_;
};

// ValueExists tells an absent value from one that merely equals its default.
TEST_F(SettingsStoreTest, MissingValuesReadAsTheCallersDefault)
{
    SettingsStore store;
    EXPECT_EQ(store.ReadString("UUTinfo", "FileName", "zaviriz5.uut"), "zaviriz5.uut");
    EXPECT_EQ(store.ReadInteger("StateFRM", "Left", -1), -1);
    EXPECT_TRUE(store.ReadBool("TestOptions", "ShowRunStatus", true));
    EXPECT_FALSE(store.ValueExists("General", "DefaultFile"));
    // Reading creates nothing.
    EXPECT_FALSE(QFile::exists(store.FilePath()));
}

TEST_F(SettingsStoreTest, ValuesSurviveReopeningTheStore)
{
    // Each temporary store is destroyed before the next is made, so the reads below succeed only
    // if every write reached the file; the explicit kRoot and the default root share one file.
    SettingsStore(QString(settings::kRoot)).WriteString("General", "DefaultFile", "/t/a.rta");
    SettingsStore().WriteInteger("Communications", "BaudRate", 19200);
    SettingsStore().WriteBool("TestOptions", "LoadRun", true);

    SettingsStore store;
    EXPECT_EQ(store.ReadString("General", "DefaultFile"), "/t/a.rta");
    EXPECT_EQ(store.ReadInteger("Communications", "BaudRate", 9600), 19200);
    EXPECT_TRUE(store.ReadBool("TestOptions", "LoadRun", false));
}

TEST_F(SettingsStoreTest, RootSectionAndValueNamesIgnoreCase)
{
    SettingsStore(QStringLiteral("Software\\KOV\\KOV-8130")).WriteString("HISTROY", "H0", "x.rta");
    // Windows form the root from the application title "Kov-8130".
    SettingsStore windowStore(QStringLiteral("Software\\KOV\\Kov-8130"));
    // Roots differing only in letter case map to the same file path.
    EXPECT_EQ(windowStore.FilePath(), SettingsStore().FilePath());
    EXPECT_EQ(windowStore.ReadString("histroy", "h0"), "x.rta");

    // Overwriting through another spelling keeps one value, not two.
    windowStore.WriteString("Histroy", "h0", "y.rta");
    EXPECT_EQ(SettingsStore().ReadString("HISTROY", "H0"), "y.rta");
    QFile file(windowStore.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.count(QStringLiteral("y.rta")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("x.rta")));
}

TEST_F(SettingsStoreTest, ValuesOfTheWrongKindReadAsTheDefault)
{
    SettingsStore store;
    store.WriteString("StateFRM", "Left", "abc");
    store.WriteString("TestOptions", "ShowResults", "perhaps");
    // "abc" is no integer and "perhaps" no boolean, so both reads give the default; "1" does read
    // as true.
    EXPECT_EQ(store.ReadInteger("StateFRM", "Left", -1), -1);
    EXPECT_FALSE(store.ReadBool("TestOptions", "ShowResults", false));
    store.WriteString("TestOptions", "ShowResults", "1");
    EXPECT_TRUE(store.ReadBool("TestOptions", "ShowResults", false));
}

TEST_F(SettingsStoreTest, TheGeneralSectionIsAnOrdinarySection)
{
    // QSettings treats a group called General specially; the store must not lose it.
    SettingsStore store;
    store.WriteString("General", "DataDir", "/opt/kov/data/");
    EXPECT_EQ(store.ReadString("GENERAL", "datadir"), "/opt/kov/data/");
    EXPECT_EQ(store.ReadString("Other", "DataDir", "none"), "none");
}

TEST_F(SettingsStoreTest, AStoreCanBeKeptInAGivenFile)
{
    // The subdirectory doesn't exist yet; the write creates it with the file.
    const QString path = dir_.filePath("elsewhere/test.ini");
    SettingsStore store = SettingsStore::FromFile(path);
    EXPECT_TRUE(store.WriteInteger("ResultFRM", "Top", 40));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(SettingsStore::FromFile(path).ReadInteger("resultfrm", "top", -1), 40);
    // The default store doesn't see the value, so the given file is separate from the base
    // directory's file.
    EXPECT_EQ(SettingsStore().ReadInteger("ResultFRM", "Top", -1), -1);
}

TEST_F(SettingsStoreTest, DeletedValuesReadAsDefaultAgain)
{
    SettingsStore store;
    store.WriteString("General", "DefaultFile", "a");
    // DeleteValue ignores letter case too.
    store.DeleteValue("general", "defaultfile");
    EXPECT_EQ(store.ReadString("General", "DefaultFile", "none"), "none");
}

TEST(ProgramDirectory, EndsWithTheSeparatorOfTheProgramFolder)
{
    const QString directory = ProgramDirectory();
    ASSERT_FALSE(directory.isEmpty());
    // The trailing '/' lets callers append file names directly.
    EXPECT_TRUE(directory.endsWith('/'));
    EXPECT_TRUE(QDir(directory).exists());
}

TEST(ReadVersionValue, KnownValuesAndFallback)
{
    EXPECT_EQ(ReadVersionValue("ProductName", "x"), "KOV-8130");
    EXPECT_EQ(ReadVersionValue("NoSuchValue", "fallback"), "fallback");
}

}  // namespace
}  // namespace kov
