// Where the program reads its delivered files and writes its own: the user's data folder, never
// the program folder.
#include "settings/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kov {
namespace {

// Each test gets a fresh data home inside a temporary folder, with KOV_DATA_DIR cleared and no
// directory set. TearDown restores both variables as they were.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        savedXdg_ = qgetenv("XDG_DATA_HOME");
        savedKov_ = qgetenv("KOV_DATA_DIR");
        qunsetenv("KOV_DATA_DIR");
        qputenv("XDG_DATA_HOME", dir_.filePath("share").toUtf8());
        // Any directory left set by an earlier test is cleared, so each test starts from the data
        // home alone.
        SetUserDataDirectory({});
    }
    void TearDown() override
    {
        SetUserDataDirectory({});
        Restore("XDG_DATA_HOME", savedXdg_);
        Restore("KOV_DATA_DIR", savedKov_);
    }
    static void Restore(const char* name, const QByteArray& value)
    {
        // A null value means the variable was unset before, so it is unset again rather than set
        // empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    void WriteFile(const QString& path, const QByteArray& text)
    {
        // The parent folders are made first, because asking for the user folder creates nothing.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir_;
    QByteArray savedXdg_, savedKov_;
};

TEST_F(FoldersTest, UserDataFolderFollowsTheDataHomeThenTheOverrides)
{
    // Precedence is: the data home with a program subfolder, then KOV_DATA_DIR, then
    // SetUserDataDirectory. Each result ends in a slash.
    EXPECT_EQ(UserDataDirectory(), dir_.filePath("share") + "/KOV/KOV-8130/");
    qputenv("KOV_DATA_DIR", dir_.filePath("from-env").toUtf8());
    EXPECT_EQ(UserDataDirectory(), dir_.filePath("from-env") + "/");
    SetUserDataDirectory(dir_.filePath("set"));
    EXPECT_EQ(UserDataDirectory(), dir_.filePath("set") + "/");
    EXPECT_EQ(TestScriptPath(), dir_.filePath("set") + "/data/temp.rtp");
    EXPECT_EQ(FrontPanelScriptPath(), dir_.filePath("set") + "/data/fptemp.rtp");
    // Asking creates nothing.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("set")));
}

TEST_F(FoldersTest, BuildFolderKeepsTheDeliveredDataBesideTheProgram)
{
    // In the build folder, the delivered data lies in the program folder itself.
    EXPECT_EQ(DeliveredDataDirectory(), ProgramDirectory());
    EXPECT_TRUE(QFileInfo::exists(DeliveredDataDirectory() + "zaviriz5.uut"));
    EXPECT_TRUE(QFileInfo(SamplesDirectory()).isDir());
}

TEST_F(FoldersTest, TheUsersCopyOfADataFileIsReadFirstAndSavedThere)
{
    const QString delivered = DeliveredDataDirectory() + "zaviriz5.uut";
    // With no user copy, reading falls back to the delivered file, while saving always targets the
    // user folder.
    EXPECT_EQ(DataFileReadPath("zaviriz5.uut"), delivered);
    EXPECT_EQ(DataFileSavePath("zaviriz5.uut"), UserDataDirectory() + "zaviriz5.uut");

    WriteFile(UserDataDirectory() + "zaviriz5.uut", "copy");
    EXPECT_EQ(DataFileReadPath("zaviriz5.uut"), UserDataDirectory() + "zaviriz5.uut");
    // A folder of that name is no copy.
    QDir().mkpath(UserDataDirectory() + "didarev1.uut");
    EXPECT_EQ(DataFileReadPath("didarev1.uut"), DeliveredDataDirectory() + "didarev1.uut");
}

TEST_F(FoldersTest, NamesThatAreNotPlainFileNamesNeverReachTheUsersFolder)
{
    WriteFile(UserDataDirectory() + "x.uut", "copy");
    // Separators of either kind, dot names and the empty name are all refused. The save path is
    // empty, and reading never picks up the user's x.uut written above.
    for (const QString& name : {QString("../kov8130/x.uut"), QString("sub/x.uut"), QString("..\\x.uut"), QString(".."),
                               QString("."), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(IsPlainFileName(name));
        EXPECT_EQ(DataFileSavePath(name), QString());
        EXPECT_EQ(DataFileReadPath(name), DeliveredDataDirectory() + name);
    }
    EXPECT_TRUE(IsPlainFileName("zaviriz5.uut"));
}

}  // namespace
}  // namespace kov
