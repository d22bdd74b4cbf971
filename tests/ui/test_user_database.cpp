// The relay database the user edits is saved as his own copy and read from there at the next
// start; the delivered database is never written.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "MainWindowTestSupport.h"
#include "settings/Folders.h"
#include "ui/app/StartUp.h"

namespace kov {
namespace {

using uitest::App;
using uitest::ScriptedPrompt;

QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

TEST(UserDatabase, EditsAreSavedAsTheUsersCopyAndReadFromThereFirst)
{
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SettingsStore::SetBaseDirectory(dir.filePath("settings"));
    SetUserDataDirectory(dir.filePath("user"));
    ScriptedPrompt prompt;
    SetPrompt(&prompt);

    const QString delivered = DeliveredDataDirectory() + "zaviriz5.uut";
    const QByteArray before = Digest(delivered);
    ASSERT_FALSE(before.isEmpty());

    ASSERT_TRUE(LoadCurrentUut());
    EXPECT_EQ(QString::fromStdString(CurrentUut->FilePath()), dir.filePath("user") + "/zaviriz5.uut");
    // Merely starting writes nothing.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("user")));
    ASSERT_TRUE(CurrentUut->AddRelayLike("USER RELAY", "KOV-R10"));
    EXPECT_EQ(CurrentUut->Close(), 0);
    CurrentUut.reset();

    EXPECT_TRUE(QFileInfo::exists(dir.filePath("user") + "/zaviriz5.uut"));
    EXPECT_EQ(Digest(delivered), before);

    ASSERT_TRUE(LoadCurrentUut());
    EXPECT_TRUE(CurrentUut->HasRelay("USER RELAY"));
    CurrentUut.reset();

    // A damaged copy of the user's is named in the start-up message, so he knows which file to mend.
    QFile damaged(dir.filePath("user") + "/zaviriz5.uut");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a database\r\n");
    damaged.close();
    EXPECT_FALSE(LoadCurrentUut());
    EXPECT_TRUE(prompt.Last().startsWith("The UUT file \"" + dir.filePath("user") + "/zaviriz5.uut\" is\r\ncorrupt"))
        << prompt.Last().toStdString();

    SetPrompt(nullptr);
    SetUserDataDirectory({});
    SettingsStore::SetBaseDirectory({});
}

}  // namespace
}  // namespace kov
