#pragma once
// Every section and value the program keeps in the settings store, described once: its section,
// its name, its kind, its default and (for numbers) the values that make sense. Windows, dialogs and
// the command-line tool read and write through these descriptions; no other file spells a name.
//
// Adding a setting: add one constexpr line to the section's namespace below (a new concern gets a
// namespace of its own and its section name in `section`), read it with `store.Read(key)` and write it
// with `store.Write(key, value)`. A window's own section (position, page) is named in `section` too;
// its "Left" and "Top" come from `WindowPosition(section)`. tests/settings checks the table below
// against the names the program has always used.

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <climits>

namespace kov {

class SettingsStore;

// A text value.
struct TextSetting {
    QLatin1String section;
    QLatin1String name;
    QLatin1String fallback;
};

// A 32-bit integer value. A stored number outside [minimum, maximum] is kept as it is; callers that
// must not act on such a value ask `Contains`.
struct IntegerSetting {
    QLatin1String section;
    QLatin1String name;
    int fallback;
    int minimum = INT_MIN;
    int maximum = INT_MAX;

    constexpr bool Contains(int value) const { return value >= minimum && value <= maximum; }
};

// A boolean value.
struct BoolSetting {
    QLatin1String section;
    QLatin1String name;
    bool fallback;
};

// The test options (TestOptions section): read when the main window is created, changed by the
// test options dialog, used by the run commands.
struct TestOptions {
    int RunTimes = 1;
    bool ShowResults = false;
    bool ShowRunStatus = true;
    bool LoadRun = false;
};

namespace settings {

// The root of every section: "Software\KOV\KOV-8130". Windows once formed it from the application
// title ("Kov-8130"); names ignore case, so both always named the same place. This is the one spelling.
inline constexpr QLatin1String kRoot{"Software\\KOV\\KOV-8130"};

namespace section {
// Sections of a concern.
inline constexpr QLatin1String General{"General"};
inline constexpr QLatin1String History{"HISTROY"};  // spelled so since the first release
inline constexpr QLatin1String TestOptions{"TestOptions"};
inline constexpr QLatin1String Communications{"Communications"};
inline constexpr QLatin1String UutInfo{"UUTinfo"};
inline constexpr QLatin1String FrontPanel{"FrontPanel"};
inline constexpr QLatin1String Records{"Records"};
// A window's own section, named after the window (its object name): position and page.
inline constexpr QLatin1String StateWindow{"StateFRM"};
inline constexpr QLatin1String OptionsWindow{"OptionsFRM"};
inline constexpr QLatin1String CommWindow{"CommFRM"};
inline constexpr QLatin1String ParamsWindow{"ParamsFRM"};
inline constexpr QLatin1String ResultWindow{"ResultFRM"};
inline constexpr QLatin1String ConfigWindow{"ConfigFRM"};
inline constexpr QLatin1String UutWindow{"Uutfrm"};
inline constexpr QLatin1String ComtradeWindow{"ComtradeFRM"};
inline constexpr QLatin1String FrontPanelWindow{"FPanelFRM"};
inline constexpr QLatin1String PrintSelectWindow{"PSlctFRM"};
}  // namespace section

// "Left" and "Top" of a window's section: screen pixels, -1 when never stored.
struct PositionSettings {
    IntegerSetting Left;
    IntegerSetting Top;
};
// `section` must outlive the result (a constant above, or a QByteArray the caller keeps).
constexpr PositionSettings WindowPosition(QLatin1String windowSection)
{
    return {{windowSection, QLatin1String("Left"), -1}, {windowSection, QLatin1String("Top"), -1}};
}

namespace general {
// The open test at close (empty for an untitled test); opened again when the window is first shown.
inline constexpr TextSetting DefaultFile{section::General, QLatin1String("DefaultFile"), QLatin1String("")};
// Written at close for other programs: the program folder's "data/". Never read.
inline constexpr TextSetting DataDir{section::General, QLatin1String("DataDir"), QLatin1String("")};
}  // namespace general

namespace history {
// The recent-file list: "H0" (top) to "H6" are read, "H0" to "H5" written.
inline constexpr int kReadEntries = 7;
QLatin1String EntryName(int index);  // "H0" .. "H6"
}  // namespace history

namespace state_window {
inline constexpr TextSetting ActivePage{section::StateWindow, QLatin1String("ActivePage"), QLatin1String("Standard")};
inline constexpr QLatin1String kStandardPage{"Standard"};
inline constexpr QLatin1String kExtendedPage{"Extended"};  // compared exactly: "extended" opens Standard
}  // namespace state_window

namespace test_options {
inline constexpr IntegerSetting RunTimes{section::TestOptions, QLatin1String("RunTimes"), 1, 1, 1000000};
inline constexpr BoolSetting ShowResults{section::TestOptions, QLatin1String("ShowResults"), false};
inline constexpr BoolSetting ShowRunStatus{section::TestOptions, QLatin1String("ShowRunStatus"), true};
inline constexpr BoolSetting LoadRun{section::TestOptions, QLatin1String("LoadRun"), false};
}  // namespace test_options

namespace communications {
inline constexpr IntegerSetting ComPort{section::Communications, QLatin1String("ComPort"), 1, 1, 32};
inline constexpr IntegerSetting BaudRate{section::Communications, QLatin1String("BaudRate"), 9600, 300, 38400};
inline constexpr IntegerSetting Parity{section::Communications, QLatin1String("Parity"), 0, 0, 4};
inline constexpr IntegerSetting DataBits{section::Communications, QLatin1String("DataBits"), 8, 5, 8};
inline constexpr IntegerSetting StopBits{section::Communications, QLatin1String("StopBits"), 2, 1, 2};
inline constexpr IntegerSetting Protocol{section::Communications, QLatin1String("Protocol"), 0, 0, 1};
// 1: a real KTU's waits end as soon as it has answered (the fixed waits stay the upper bound);
// 0: the fixed waits. The virtual KTU always waits for its answers.
inline constexpr IntegerSetting AnswerWaits{section::Communications, QLatin1String("AnswerWaits"), 0, 0, 1};
// A device to open in place of COMn (a USB adapter, a pseudo-terminal) or "Virtual KTU". Without it
// and without "ComPort" (nothing ever configured) the program talks to the virtual KTU.
inline constexpr TextSetting PortName{section::Communications, QLatin1String("PortName"), QLatin1String("")};
inline constexpr QLatin1String kVirtualKtu{"Virtual KTU"};
// The baud rates the Communications dialog offers, fastest first.
inline constexpr int kBaudRates[] = {38400, 19200, 9600, 4800, 2400, 1200, 600, 300};
}  // namespace communications

namespace uut_info {
// The UUT database file of the program folder; written by the UUT database editor.
inline constexpr TextSetting FileName{section::UutInfo, QLatin1String("FileName"), QLatin1String("zaviriz5.uut")};
inline constexpr QLatin1String k5AmpFile{"zaviriz5.uut"};
inline constexpr QLatin1String k1AmpFile{"didarev1.uut"};
}  // namespace uut_info

namespace config_window {
inline constexpr TextSetting ActivePage{section::ConfigWindow, QLatin1String("ActivePage"), QLatin1String("InOutLbls")};
inline constexpr BoolSetting WideForm{section::ConfigWindow, QLatin1String("WideForm"), false};
inline constexpr QLatin1String kRelayCfgPage{"RelayCfg"};
inline constexpr QLatin1String kInOutLblsPage{"InOutLbls"};
}  // namespace config_window

namespace comtrade_window {
// The default record of the COMTRADE channel dialog, kept from one use to the next: a record path
// without extension; empty when none.
inline constexpr TextSetting DefaultFile{section::ComtradeWindow, QLatin1String("DefaultFile"), QLatin1String("")};
// The folder the dialog's open-file dialog starts in; empty: the program folder.
inline constexpr TextSetting InitDir{section::ComtradeWindow, QLatin1String("InitDir"), QLatin1String("")};
}  // namespace comtrade_window

namespace front_panel {
// The relay of the panel's test when the panel was closed. Read with the current relay as default.
inline constexpr TextSetting RelayType{section::FrontPanel, QLatin1String("RType"), QLatin1String("")};
// The text of the frequency field.
inline constexpr TextSetting Frequency{section::FrontPanel, QLatin1String("Freq"), QLatin1String("60.0")};
// "ChanMag1".."ChanMag12" and "ChanAng1".."ChanAng12": the texts of a labelled channel's magnitude
// and angle fields, default "0.0"; a channel outside 1..12 gives an empty name.
TextSetting ChannelMagnitude(int channel);
TextSetting ChannelAngle(int channel);
}  // namespace front_panel

namespace records {
// Where test records are kept: empty for the embedded database file in the user's data folder,
// else a PostgreSQL connection address without a password (see RecordsSettings.h).
inline constexpr TextSetting Database{section::Records, QLatin1String("Database"), QLatin1String("")};
}  // namespace records

// ---- Records read and written together ----

// All four values.
TestOptions ReadTestOptions(const SettingsStore& store);
// What the test options dialog edits: "RunTimes", "ShowResults", "ShowRunStatus" (not "LoadRun").
void WriteEditedTestOptions(SettingsStore& store, const TestOptions& options);

// The line settings as stored (the link's own record is filled from these).
struct CommunicationsValues {
    int ComPort = communications::ComPort.fallback;
    int BaudRate = communications::BaudRate.fallback;
    int Parity = communications::Parity.fallback;
    int DataBits = communications::DataBits.fallback;
    int StopBits = communications::StopBits.fallback;
    int Protocol = communications::Protocol.fallback;
    int AnswerWaits = communications::AnswerWaits.fallback;
    QString PortName;  // trimmed; "Virtual KTU" when nothing was ever configured
};
CommunicationsValues ReadCommunications(const SettingsStore& store);
// "ComPort", "BaudRate", "Parity", "DataBits", "StopBits", "Protocol", then "PortName" and "AnswerWaits".
void WriteCommunications(SettingsStore& store, const CommunicationsValues& values);

// The recent-file list as stored, "H0" first; empty entries included.
QStringList ReadHistory(const SettingsStore& store);
void WriteHistory(SettingsStore& store, const QStringList& entries);

// ---- The UUT database ----

// The stored file name as it may be used: a plain file name of the program folder. A value that is
// empty, holds a path separator or names a folder ("." or "..") could load a database from elsewhere;
// the delivered 5 A database is used instead. Start-up, the UUT database editor and the command-line
// tool all load what this returns.
QString UutDatabaseFileName(const SettingsStore& store);
// The same check on a text (the stored value).
QString CheckedUutFileName(const QString& stored);

}  // namespace settings
}  // namespace kov
