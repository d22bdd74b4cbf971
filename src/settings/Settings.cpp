/*
 * Builds the setting names that are numbered by position, and reads and writes the settings that
 * belong together as one record. Each reader takes every value from the store under that key's
 * default. Each writer stores the fields one at a time. The UUT file name check turns any stored
 * name that could reach outside the program folder into the delivered 5 A database name.
 */
#include "settings/Settings.h"

#include "settings/SettingsStore.h"

namespace kov::settings {

// Index 0 gives "H0" and 6 gives "H6". An index outside 0..6 gives an empty name instead of
// reading past kNames, whose seven entries match kReadEntries.
QLatin1String history::EntryName(int index)
{
    static constexpr const char* kNames[] = {"H0", "H1", "H2", "H3", "H4", "H5", "H6"};
    if (index < 0 || index >= kReadEntries)
        return QLatin1String();
    return QLatin1String(kNames[index]);
}

// Channel 3 gives "ChanMag3" (kNames[2]). Channel 0 or 13 keeps the section and the "0.0" default
// but gets an empty name.
TextSetting front_panel::ChannelMagnitude(int channel)
{
    static constexpr const char* kNames[] = {"ChanMag1", "ChanMag2", "ChanMag3", "ChanMag4",  "ChanMag5",  "ChanMag6",
                                             "ChanMag7", "ChanMag8", "ChanMag9", "ChanMag10", "ChanMag11", "ChanMag12"};
    const bool inRange = channel >= 1 && channel <= 12;
    return {section::FrontPanel, inRange ? QLatin1String(kNames[channel - 1]) : QLatin1String(), QLatin1String("0.0")};
}

// Numbered like ChannelMagnitude: channel 12 gives "ChanAng12", and a channel outside 1..12 gives
// an empty name.
TextSetting front_panel::ChannelAngle(int channel)
{
    static constexpr const char* kNames[] = {"ChanAng1", "ChanAng2", "ChanAng3", "ChanAng4",  "ChanAng5",  "ChanAng6",
                                             "ChanAng7", "ChanAng8", "ChanAng9", "ChanAng10", "ChanAng11", "ChanAng12"};
    const bool inRange = channel >= 1 && channel <= 12;
    return {section::FrontPanel, inRange ? QLatin1String(kNames[channel - 1]) : QLatin1String(), QLatin1String("0.0")};
}

TestOptions ReadTestOptions(const SettingsStore& store)
{
    TestOptions options;
    options.LoadRun = store.Read(test_options::LoadRun);
    options.RunTimes = store.Read(test_options::RunTimes);
    options.ShowResults = store.Read(test_options::ShowResults);
    options.ShowRunStatus = store.Read(test_options::ShowRunStatus);
    return options;
}

// LoadRun is left as it is stored.
void WriteEditedTestOptions(SettingsStore& store, const TestOptions& options)
{
    store.Write(test_options::RunTimes, options.RunTimes);
    store.Write(test_options::ShowResults, options.ShowResults);
    store.Write(test_options::ShowRunStatus, options.ShowRunStatus);
}

CommunicationsValues ReadCommunications(const SettingsStore& store)
{
    CommunicationsValues values;
    values.ComPort = store.Read(communications::ComPort);
    values.BaudRate = store.Read(communications::BaudRate);
    values.Parity = store.Read(communications::Parity);
    values.DataBits = store.Read(communications::DataBits);
    values.StopBits = store.Read(communications::StopBits);
    values.Protocol = store.Read(communications::Protocol);
    values.AnswerWaits = store.Read(communications::AnswerWaits);
    // If neither ComPort nor PortName was ever written, the virtual KTU is chosen. Once either
    // exists, a missing PortName reads as its empty default.
    const bool configured = store.Exists(communications::ComPort) || store.Exists(communications::PortName);
    const QString name = configured ? store.Read(communications::PortName) : QString(communications::kVirtualKtu);
    values.PortName = name.trimmed();
    return values;
}

void WriteCommunications(SettingsStore& store, const CommunicationsValues& values)
{
    store.Write(communications::ComPort, values.ComPort);
    store.Write(communications::BaudRate, values.BaudRate);
    store.Write(communications::Parity, values.Parity);
    store.Write(communications::DataBits, values.DataBits);
    store.Write(communications::StopBits, values.StopBits);
    store.Write(communications::Protocol, values.Protocol);
    store.Write(communications::PortName, values.PortName);
    store.Write(communications::AnswerWaits, values.AnswerWaits);
}

QStringList ReadHistory(const SettingsStore& store)
{
    QStringList entries;
    for (int i = 0; i < history::kReadEntries; ++i)
        entries << store.Read(TextSetting{section::History, history::EntryName(i), QLatin1String("")});
    return entries;
}

// Entries are written in list order from "H0". A list shorter than six leaves the later stored
// entries as they were, and entries past the sixth are not written.
void WriteHistory(SettingsStore& store, const QStringList& entries)
{
    // The list holds at most six entries; "H6" is only ever read.
    for (int i = 0; i < entries.size() && i < history::kReadEntries - 1; ++i)
        store.Write(TextSetting{section::History, history::EntryName(i), QLatin1String("")}, entries[i]);
}

// "", ".", "..", "sub/x.uut" and "C:\x.uut" all give "zaviriz5.uut", while "didarev1.uut" passes
// unchanged.
QString CheckedUutFileName(const QString& stored)
{
    if (stored.isEmpty() || stored == QLatin1String(".") || stored == QLatin1String("..") ||
        stored.contains(QLatin1Char('/')) || stored.contains(QLatin1Char('\\')))
        return QString(uut_info::FileName.fallback);
    return stored;
}

QString UutDatabaseFileName(const SettingsStore& store)
{
    return CheckedUutFileName(store.Read(uut_info::FileName));
}

}  // namespace kov::settings
