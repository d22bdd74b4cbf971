// The settings every part of the program reads: their names and defaults as they have always been
// stored (other installations' files must keep working), the records read and written together, and
// the check on the UUT database file name.

#include "settings/Settings.h"
#include "settings/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kov {
namespace {

// Each test gets its own temporary directory as the store's base directory, so stores start empty
// and write nothing outside it.
class SettingsSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        SettingsStore::SetBaseDirectory(dir_.path());
    }
    // Clears the base directory after each test, so no later test keeps pointing at a temporary
    // directory that is about to be removed.
    void TearDown() override { SettingsStore::SetBaseDirectory({}); }

    // Removed with its contents when the fixture is destroyed, which happens after TearDown has
    // reset the base directory.
    QTemporaryDir dir_;
};

// Section, name and default as the file spells them.
struct Spelled {
    const char* section;
    const char* name;
    // Held as text for every kind of setting: string settings pass their own default, boolean ones
    // the literal "true" or "false".
    const char* fallback;
};

// Takes section and name from the setting but the fallback from the caller, because a boolean
// setting's fallback is a bool, not text.
template <typename Setting>
Spelled SpellingOf(const Setting& setting, const char* fallbackText)
{
    return {setting.section.data(), setting.name.data(), fallbackText};
}

// Each row pairs what the schema holds with the spelling fixed in stored files. For booleans the
// check runs the other way: the literal is passed as the actual value and the expected one is
// derived from the real fallback, so LoadRun with fallback false gives "false" on both sides.
TEST(SettingsSchema, NamesAndDefaultsAreThoseOfEveryInstalledFile)
{
    using namespace settings;
    // Rows cover string settings whose fallback comes from the schema, string settings checked
    // against "", and boolean settings.
    const struct {
        Spelled actual;
        Spelled expected;
    } cases[] = {
        {SpellingOf(uut_info::FileName, uut_info::FileName.fallback.data()), {"UUTinfo", "FileName", "zaviriz5.uut"}},
        {SpellingOf(general::DefaultFile, general::DefaultFile.fallback.data()), {"General", "DefaultFile", ""}},
        {SpellingOf(general::DataDir, ""), {"General", "DataDir", ""}},
        {SpellingOf(state_window::ActivePage, state_window::ActivePage.fallback.data()), {"StateFRM", "ActivePage", "Standard"}},
        {SpellingOf(test_options::LoadRun, "false"), {"TestOptions", "LoadRun", test_options::LoadRun.fallback ? "true" : "false"}},
        {SpellingOf(test_options::ShowResults, "false"), {"TestOptions", "ShowResults", test_options::ShowResults.fallback ? "true" : "false"}},
        {SpellingOf(test_options::ShowRunStatus, "true"), {"TestOptions", "ShowRunStatus", test_options::ShowRunStatus.fallback ? "true" : "false"}},
        {SpellingOf(config_window::ActivePage, config_window::ActivePage.fallback.data()), {"ConfigFRM", "ActivePage", "InOutLbls"}},
        {SpellingOf(config_window::WideForm, "false"), {"ConfigFRM", "WideForm", config_window::WideForm.fallback ? "true" : "false"}},
        {SpellingOf(communications::PortName, ""), {"Communications", "PortName", ""}},
        {SpellingOf(comtrade_window::DefaultFile, ""), {"ComtradeFRM", "DefaultFile", ""}},
        {SpellingOf(comtrade_window::InitDir, ""), {"ComtradeFRM", "InitDir", ""}},
        {SpellingOf(front_panel::RelayType, ""), {"FrontPanel", "RType", ""}},
        {SpellingOf(front_panel::Frequency, front_panel::Frequency.fallback.data()), {"FrontPanel", "Freq", "60.0"}},
        {SpellingOf(front_panel::ChannelMagnitude(1), "0.0"), {"FrontPanel", "ChanMag1", front_panel::ChannelMagnitude(1).fallback.data()}},
        {SpellingOf(front_panel::ChannelMagnitude(12), "0.0"), {"FrontPanel", "ChanMag12", "0.0"}},
        {SpellingOf(front_panel::ChannelAngle(1), "0.0"), {"FrontPanel", "ChanAng1", front_panel::ChannelAngle(1).fallback.data()}},
        {SpellingOf(front_panel::ChannelAngle(10), "0.0"), {"FrontPanel", "ChanAng10", "0.0"}},
    };
    for (const auto& c : cases) {
        // Labels each failure with the setting's expected name, since the three checks alone don't
        // say which row failed.
        SCOPED_TRACE(c.expected.name);
        EXPECT_STREQ(c.actual.section, c.expected.section);
        EXPECT_STREQ(c.actual.name, c.expected.name);
        EXPECT_STREQ(c.actual.fallback, c.expected.fallback);
    }

    // Integer settings carry a fallback and an allowed range; the two window positions use the
    // whole int range with -1 as fallback.
    const struct {
        IntegerSetting setting;
        const char* section;
        const char* name;
        int fallback;
        int minimum;
        int maximum;
    } integers[] = {
        {test_options::RunTimes, "TestOptions", "RunTimes", 1, 1, 1000000},
        {communications::ComPort, "Communications", "ComPort", 1, 1, 32},
        {communications::BaudRate, "Communications", "BaudRate", 9600, 300, 38400},
        {communications::Parity, "Communications", "Parity", 0, 0, 4},
        {communications::DataBits, "Communications", "DataBits", 8, 5, 8},
        {communications::StopBits, "Communications", "StopBits", 2, 1, 2},
        {communications::Protocol, "Communications", "Protocol", 0, 0, 1},
        {WindowPosition(section::ResultWindow).Left, "ResultFRM", "Left", -1, INT_MIN, INT_MAX},
        {WindowPosition(section::UutWindow).Top, "Uutfrm", "Top", -1, INT_MIN, INT_MAX},
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.setting.section.data(), c.section);
        EXPECT_STREQ(c.setting.name.data(), c.name);
        EXPECT_EQ(c.setting.fallback, c.fallback);
        EXPECT_EQ(c.setting.minimum, c.minimum);
        EXPECT_EQ(c.setting.maximum, c.maximum);
    }
    EXPECT_STREQ(kRoot.data(), "Software\\KOV\\KOV-8130");
    // Out-of-range channel indexes give a setting with an empty name instead of failing: 0 for
    // magnitudes and 13 for angles are checked here.
    EXPECT_TRUE(front_panel::ChannelMagnitude(0).name.isEmpty());
    EXPECT_TRUE(front_panel::ChannelAngle(13).name.isEmpty());
    // The history section keeps the "HISTROY" spelling of stored files; entry names run H0 to H6
    // and index 7 gives an empty name.
    EXPECT_STREQ(section::History.data(), "HISTROY");
    EXPECT_STREQ(history::EntryName(0).data(), "H0");
    EXPECT_STREQ(history::EntryName(6).data(), "H6");
    EXPECT_TRUE(history::EntryName(7).isEmpty());
}

// Read(setting) returns the setting's fallback both when the value is absent and when the stored
// text doesn't parse as the setting's kind.
TEST_F(SettingsSchemaTest, TypedReadsGiveTheDefaultForMissingOrUnreadableValues)
{
    SettingsStore store;
    EXPECT_EQ(store.Read(settings::uut_info::FileName), "zaviriz5.uut");
    EXPECT_EQ(store.Read(settings::communications::BaudRate), 9600);
    EXPECT_TRUE(store.Read(settings::test_options::ShowRunStatus));
    // Read returned the fallback without writing it, so the value still doesn't exist.
    EXPECT_FALSE(store.Exists(settings::test_options::ShowRunStatus));

    // Section and name are written in another letter case than the schema's, and "fast" and
    // "perhaps" don't parse, so the reads below still give 9600 and true.
    store.WriteString("communications", "baudrate", "fast");
    store.WriteString("TESTOPTIONS", "showrunstatus", "perhaps");
    EXPECT_EQ(store.Read(settings::communications::BaudRate), 9600);
    EXPECT_TRUE(store.Read(settings::test_options::ShowRunStatus));

    // Written through the schema, read back by name in any case (as another program would).
    EXPECT_TRUE(store.Write(settings::communications::BaudRate, 1200));
    EXPECT_TRUE(store.Write(settings::test_options::ShowRunStatus, false));
    // Plain reads with other letter case and another default get 1200 and false back, not their
    // defaults, so Write stored the values under the schema's names.
    EXPECT_EQ(store.ReadInteger("COMMUNICATIONS", "BAUDRATE", 0), 1200);
    EXPECT_FALSE(store.ReadBool("TestOptions", "ShowRunStatus", true));
    // A value outside the range is kept as stored; the reader decides.
    store.Write(settings::communications::StopBits, 3);
    EXPECT_EQ(store.Read(settings::communications::StopBits), 3);
    EXPECT_FALSE(settings::communications::StopBits.Contains(3));
}

TEST_F(SettingsSchemaTest, CommunicationsRecordAndTheVirtualKtuOfAFreshInstallation)
{
    SettingsStore store;
    // Nothing ever configured: the virtual KTU.
    EXPECT_EQ(settings::ReadCommunications(store).PortName, "Virtual KTU");

    settings::CommunicationsValues values;
    values.ComPort = 3;
    values.BaudRate = 2400;
    values.Protocol = 1;
    // The surrounding spaces don't survive the round trip: "  /dev/ttyUSB0 " reads back as
    // "/dev/ttyUSB0".
    values.PortName = QStringLiteral("  /dev/ttyUSB0 ");
    settings::WriteCommunications(store, values);
    const settings::CommunicationsValues read = settings::ReadCommunications(store);
    EXPECT_EQ(read.ComPort, 3);
    EXPECT_EQ(read.BaudRate, 2400);
    // Parity, DataBits and StopBits were not set here and read back as 0, 8 and 2, the schema's
    // fallbacks.
    EXPECT_EQ(read.Parity, 0);
    EXPECT_EQ(read.DataBits, 8);
    EXPECT_EQ(read.StopBits, 2);
    EXPECT_EQ(read.Protocol, 1);
    EXPECT_EQ(read.PortName, "/dev/ttyUSB0");

    // A serial port configured before "PortName" existed: COMn, not the virtual KTU.
    store.DeleteValue("Communications", "PortName");
    // With the other communication values present, a missing PortName reads as an empty string,
    // not as the virtual KTU.
    EXPECT_EQ(settings::ReadCommunications(store).PortName, "");
}

// LoadRun is not among the fields WriteEditedTestOptions writes, so the true stored beforehand
// survives although options.LoadRun is false.
TEST_F(SettingsSchemaTest, TestOptionsDialogWritesOnlyWhatItEdits)
{
    SettingsStore store;
    store.Write(settings::test_options::LoadRun, true);
    TestOptions options;
    options.RunTimes = 5;
    options.ShowResults = true;
    options.ShowRunStatus = false;
    options.LoadRun = false;
    settings::WriteEditedTestOptions(store, options);
    const TestOptions read = settings::ReadTestOptions(store);
    EXPECT_EQ(read.RunTimes, 5);
    EXPECT_TRUE(read.ShowResults);
    EXPECT_FALSE(read.ShowRunStatus);
    EXPECT_TRUE(read.LoadRun);
}

TEST_F(SettingsSchemaTest, HistoryKeepsItsOrderAndWritesAtMostSixEntries)
{
    SettingsStore store;
    const QStringList entries{"a.rta", "b.rta", "c.rta", "d.rta", "e.rta", "f.rta", "g.rta"};
    settings::WriteHistory(store, entries);
    const QStringList read = settings::ReadHistory(store);
    // Seven entries go in and seven slots come out, the last empty and H6 never written, so
    // WriteHistory stores only the first six, H0 to H5.
    ASSERT_EQ(read.size(), 7);
    EXPECT_EQ(read.mid(0, 6), entries.mid(0, 6));
    EXPECT_EQ(read[6], "");
    EXPECT_FALSE(store.ValueExists("HISTROY", "H6"));
}

// A stored name is kept only when it is a plain file name; empty, "." and "..", and names with a
// forward or backward slash or a drive path give "zaviriz5.uut". "..uut" is kept, so leading dots
// alone don't cause a refusal.
TEST(SettingsSchema, UutDatabaseNameStaysInTheProgramFolder)
{
    const struct {
        const char* stored;
        const char* used;
    } cases[] = {
        {"didarev1.uut", "didarev1.uut"},
        {"custom.uut", "custom.uut"},
        {"", "zaviriz5.uut"},
        {".", "zaviriz5.uut"},
        {"..", "zaviriz5.uut"},
        {"../didarev1.uut", "zaviriz5.uut"},
        {"/etc/passwd", "zaviriz5.uut"},
        {"sub\\didarev1.uut", "zaviriz5.uut"},
        {"C:\\kov\\didarev1.uut", "zaviriz5.uut"},
        {"..uut", "..uut"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::CheckedUutFileName(QString::fromLatin1(c.stored)), QString::fromLatin1(c.used)) << c.stored;
}

// UutDatabaseFileName reads uut_info::FileName and applies the same check, so "../didarev1.uut" in
// the store yields the default.
TEST_F(SettingsSchemaTest, UutDatabaseFileNameReadsAndChecksTheStoredValue)
{
    SettingsStore store;
    EXPECT_EQ(settings::UutDatabaseFileName(store), "zaviriz5.uut");
    store.Write(settings::uut_info::FileName, QStringLiteral("didarev1.uut"));
    EXPECT_EQ(settings::UutDatabaseFileName(store), "didarev1.uut");
    store.Write(settings::uut_info::FileName, QStringLiteral("../didarev1.uut"));
    EXPECT_EQ(settings::UutDatabaseFileName(store), "zaviriz5.uut");
}

}  // namespace
}  // namespace kov
