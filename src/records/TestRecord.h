#pragma once
// One run of a test as the records database keeps it: which test (file name and a hash of its
// content), which relay, when, which run of which series, how the run ended, what every visited
// state did, and the verdicts once an expected operation is assessed.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Messages.h"
#include "model/RTA_Result.h"

namespace kov {

class RTA_Test;

enum class RunStatus { Completed, Stopped, Failed };

// "completed", "stopped", "failed" as stored.
QString RunStatusText(RunStatus status);
std::optional<RunStatus> RunStatusFromText(const QString& text);

// The verdict of one assessed input as a record keeps it.
struct RecordedVerdict {
    std::optional<double> ExpectedTime;
    std::optional<double> ToleranceAbsolute;  // in the input's unit
    std::optional<double> TolerancePercent;   // of ExpectedTime
    QString Verdict;                          // "PASS", "FAIL"
    std::optional<double> Deviation;          // measured - expected, in the input's unit

    bool operator==(const RecordedVerdict&) const = default;
};

struct RecordedState {
    int Number = 0;
    QString Name;
    QString TimeUnit;  // the state's MaxTime unit, the unit of Result.Time
    RTA_Result Result;
    std::array<QString, kChannelCount> ChannelLabels;  // as configured when the run was made
    std::array<QString, kInputCount> InputLabels;
    std::map<int, RecordedVerdict> Verdicts;  // by input number

    bool operator==(const RecordedState&) const = default;
};

struct TestRecord {
    qint64 Id = 0;        // 0 until stored
    QString RecordKey;    // unique, made when the run ends: writing the record twice stores it once
    QString TestFile;     // the test's path as the program knew it (empty for a test never saved)
    QString ContentHash;  // SHA-256 of the test's text as it ran, hexadecimal
    QString TestContent;  // that text (the test file's current layout)
    QString RelayName;
    QString Description;
    QDateTime RecordedAt;  // UTC, milliseconds
    QString SeriesKey;     // the runs of one series share it
    int RunNumber = 1;     // 1-based within the series
    RunStatus Status = RunStatus::Completed;
    QString StatusText;    // why a run stopped or failed, as the program reported it
    QString ResultLines;   // the KTU's lines of the run, LF separated
    QString Station;       // the computer that made the run
    QString Verdict;       // the run's verdict; empty when none was assessed
    std::vector<RecordedState> States;  // the states the run visited, in state order

    bool operator==(const TestRecord&) const = default;

    // The state, or nullptr when the run did not visit it.
    const RecordedState* State(int number) const;

    QJsonObject ToJson() const;
    // False when the object is not a record this program wrote.
    static bool FromJson(const QJsonObject& object, TestRecord& record);
};

// The record of one run of the test. lines are the KTU's lines of the run; the states the run
// visited are found by parsing them again into a copy of the test, so states that only hold results
// of earlier runs are left out. For a stopped or failed run whatever the lines give is kept.
TestRecord MakeRunRecord(const RTA_Test& test, const std::vector<std::string>& lines, const QString& seriesKey,
                         int runNumber, RunStatus status, const QString& statusText = {});

// The test as it ran, rebuilt from the record's copy, with the record's results in its states.
// nullptr with status set when the copy does not read as a test (status 0 and nullptr: no copy).
std::unique_ptr<RTA_Test> TestOfRecord(const TestRecord& record, Status& status);

// A new series key (a UUID).
QString NewSeriesKey();

// SHA-256 of the text, hexadecimal.
QString ContentHash(const QString& text);

}  // namespace kov
