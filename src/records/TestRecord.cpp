/*
 * Turns one run of a test into a TestRecord, carries records through JSON, and rebuilds a test
 * from a record. MakeRunRecord parses the run's lines again into a cleared copy of the test, so it
 * keeps only the states this run visited, and it adds the verdicts JudgeRun gives for that copy.
 * ToJson and FromJson write and read a record field by field, and StateToJson and StateFromJson
 * handle each state. TestOfRecord loads the stored text into a new test and puts back the recorded
 * results and expected operations. Byte strings from the core cross into QString as Latin-1
 * through Q and Bytes, so texts make the round trip unchanged.
 */
#include "records/TestRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QSysInfo>
#include <QUuid>

#include "model/Expectation.h"
#include "model/RTA_Test.h"
#include "model/ValueRules.h"
#include "settings/QtText.h"

namespace kov {

namespace {

// The core keeps texts as the bytes of their file (0x80-0xFF in the code page that wrote them): each
// byte is kept as the Latin-1 character of the same number, so the record gives every byte back.
QString Q(const std::string& text)
{
    // The size is passed explicitly, so a zero byte inside the text is kept rather than ending it.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::string Bytes(const QString& text)
{
    // Undoes Q: every character from U+0000 to U+00FF becomes its byte again; Q never produces
    // characters above that range.
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QJsonValue Optional(const std::optional<double>& value)
{
    // An absent value is written as JSON null, so the key is always present in the object.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<double> OptionalFrom(const QJsonValue& value)
{
    // Anything but a number, including null or a missing key, reads back as absent, so a stored 0
    // stays distinct from no value.
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QJsonObject StateToJson(const RecordedState& state)
{
    QJsonObject object;
    object[QStringLiteral("number")] = state.Number;
    object[QStringLiteral("name")] = state.Name;
    object[QStringLiteral("timeUnit")] = state.TimeUnit;
    object[QStringLiteral("time")] = state.Result.Time;
    object[QStringLiteral("finalFrequency")] = state.Result.FinalFrequency;
    object[QStringLiteral("previousState")] = int(state.Result.PreviousState);
    object[QStringLiteral("nextState")] = int(state.Result.NextState);
    QJsonArray channels;
    // A channel with no result in this state is left out rather than written as an empty entry;
    // each entry carries its 1-based number so StateFromJson puts it back in the same slot.
    for (int i = 1; i <= kChannelCount; ++i) {
        const ResultChannel* channel = state.Result.Channel(i);
        if (!channel)
            continue;
        channels.append(QJsonObject{{QStringLiteral("channel"), i},
                                    {QStringLiteral("label"), state.ChannelLabels[std::size_t(i - 1)]},
                                    {QStringLiteral("kind"), channel->Kind},
                                    {QStringLiteral("value"), channel->Value},
                                    {QStringLiteral("unit"), Q(channel->Unit)}});
    }
    object[QStringLiteral("channels")] = channels;
    QJsonArray inputs;
    for (int i = 1; i <= kInputCount; ++i) {
        const ResultInput* input = state.Result.Input(i);
        if (!input)
            continue;
        inputs.append(QJsonObject{{QStringLiteral("input"), i},
                                  {QStringLiteral("label"), state.InputLabels[std::size_t(i - 1)]},
                                  {QStringLiteral("time"), input->Time},
                                  {QStringLiteral("timeText"), Q(input->TimeText)},
                                  {QStringLiteral("unit"), Q(input->Unit)},
                                  {QStringLiteral("finalOpen"), input->FinalOpen}});
    }
    object[QStringLiteral("inputs")] = inputs;
    QJsonArray verdicts;
    // The map is ordered by input number, so the verdicts array comes out in ascending input
    // order.
    for (const auto& [input, verdict] : state.Verdicts) {
        verdicts.append(QJsonObject{{QStringLiteral("input"), input},
                                    {QStringLiteral("expectedTime"), Optional(verdict.ExpectedTime)},
                                    {QStringLiteral("toleranceAbsolute"), Optional(verdict.ToleranceAbsolute)},
                                    {QStringLiteral("tolerancePercent"), Optional(verdict.TolerancePercent)},
                                    {QStringLiteral("verdict"), verdict.Verdict},
                                    {QStringLiteral("deviation"), Optional(verdict.Deviation)}});
    }
    object[QStringLiteral("verdicts")] = verdicts;
    return object;
}

// Returns false at the first state, channel, input or verdict number out of range; state may then
// hold values read so far, which FromJson throws away with the rest.
bool StateFromJson(const QJsonObject& object, RecordedState& state)
{
    state.Number = object.value(QStringLiteral("number")).toInt();
    // A missing or non-numeric number reads as 0 and fails this range check.
    if (state.Number < 1 || state.Number > kMaxStates)
        return false;
    state.Name = object.value(QStringLiteral("name")).toString();
    state.TimeUnit = object.value(QStringLiteral("timeUnit")).toString();
    // Starting from a fresh result means channels and inputs the object does not list keep their
    // default values.
    state.Result = RTA_Result();
    state.Result.Time = object.value(QStringLiteral("time")).toDouble();
    state.Result.FinalFrequency = object.value(QStringLiteral("finalFrequency")).toDouble();
    state.Result.PreviousState = static_cast<std::uint8_t>(object.value(QStringLiteral("previousState")).toInt());
    state.Result.NextState = static_cast<std::uint8_t>(object.value(QStringLiteral("nextState")).toInt());
    for (const QJsonValue& value : object.value(QStringLiteral("channels")).toArray()) {
        const QJsonObject entry = value.toObject();
        const int i = entry.value(QStringLiteral("channel")).toInt();
        if (i < 1 || i > kChannelCount)
            return false;
        ResultChannel channel;
        // A missing kind reads as 1.
        channel.Kind = entry.value(QStringLiteral("kind")).toInt(1);
        channel.Value = entry.value(QStringLiteral("value")).toDouble();
        channel.Unit = Bytes(entry.value(QStringLiteral("unit")).toString());
        state.Result.SetChannel(i, channel);
        state.ChannelLabels[std::size_t(i - 1)] = entry.value(QStringLiteral("label")).toString();
    }
    for (const QJsonValue& value : object.value(QStringLiteral("inputs")).toArray()) {
        const QJsonObject entry = value.toObject();
        const int i = entry.value(QStringLiteral("input")).toInt();
        if (i < 1 || i > kInputCount)
            return false;
        ResultInput input;
        input.Time = entry.value(QStringLiteral("time")).toDouble();
        input.TimeText = Bytes(entry.value(QStringLiteral("timeText")).toString());
        input.Unit = Bytes(entry.value(QStringLiteral("unit")).toString());
        input.FinalOpen = entry.value(QStringLiteral("finalOpen")).toBool();
        state.Result.SetInput(i, input);
        state.InputLabels[std::size_t(i - 1)] = entry.value(QStringLiteral("label")).toString();
    }
    for (const QJsonValue& value : object.value(QStringLiteral("verdicts")).toArray()) {
        const QJsonObject entry = value.toObject();
        const int i = entry.value(QStringLiteral("input")).toInt();
        if (i < 1 || i > kInputCount)
            return false;
        RecordedVerdict verdict;
        verdict.ExpectedTime = OptionalFrom(entry.value(QStringLiteral("expectedTime")));
        verdict.ToleranceAbsolute = OptionalFrom(entry.value(QStringLiteral("toleranceAbsolute")));
        verdict.TolerancePercent = OptionalFrom(entry.value(QStringLiteral("tolerancePercent")));
        verdict.Verdict = entry.value(QStringLiteral("verdict")).toString();
        verdict.Deviation = OptionalFrom(entry.value(QStringLiteral("deviation")));
        // When two entries name the same input, the later one replaces the earlier.
        state.Verdicts[i] = verdict;
    }
    return true;
}

}  // namespace

QString RunStatusText(RunStatus status)
{
    switch (status) {
    case RunStatus::Completed: return QStringLiteral("completed");
    case RunStatus::Stopped: return QStringLiteral("stopped");
    case RunStatus::Failed: return QStringLiteral("failed");
    }
    // Reached only for a value outside the three enumerators, which is then stored as failed.
    return QStringLiteral("failed");
}

std::optional<RunStatus> RunStatusFromText(const QString& text)
{
    // The comparison ignores case, so "Stopped" reads as Stopped; any other text gives nullopt,
    // and FromJson rejects that record.
    for (RunStatus status : {RunStatus::Completed, RunStatus::Stopped, RunStatus::Failed})
        if (text.compare(RunStatusText(status), Qt::CaseInsensitive) == 0)
            return status;
    return std::nullopt;
}

const RecordedState* TestRecord::State(int number) const
{
    // Linear search over the visited states only, so an unvisited state gives nullptr even if the
    // test has it.
    for (const RecordedState& state : States)
        if (state.Number == number)
            return &state;
    return nullptr;
}

QJsonObject TestRecord::ToJson() const
{
    QJsonObject object;
    // The format tag lets FromJson refuse JSON objects that were not written by ToJson.
    object[QStringLiteral("format")] = QStringLiteral("kov8130-test-record");
    object[QStringLiteral("recordKey")] = RecordKey;
    object[QStringLiteral("testFile")] = TestFile;
    object[QStringLiteral("contentHash")] = ContentHash;
    object[QStringLiteral("testContent")] = TestContent;
    object[QStringLiteral("relayName")] = RelayName;
    object[QStringLiteral("description")] = Description;
    // Converted to UTC first, so records made on computers in different time zones give comparable
    // strings.
    object[QStringLiteral("recordedAt")] = RecordedAt.toUTC().toString(Qt::ISODateWithMs);
    object[QStringLiteral("seriesKey")] = SeriesKey;
    object[QStringLiteral("runNumber")] = RunNumber;
    object[QStringLiteral("status")] = RunStatusText(Status);
    object[QStringLiteral("statusText")] = StatusText;
    object[QStringLiteral("resultLines")] = ResultLines;
    object[QStringLiteral("station")] = Station;
    object[QStringLiteral("verdict")] = Verdict;
    QJsonArray states;
    for (const RecordedState& state : States)
        states.append(StateToJson(state));
    object[QStringLiteral("states")] = states;
    return object;
}

bool TestRecord::FromJson(const QJsonObject& object, TestRecord& record)
{
    if (object.value(QStringLiteral("format")).toString() != QLatin1String("kov8130-test-record"))
        return false;
    // Built in a local copy and moved into record only after every check passes, so record stays
    // untouched whenever false is returned.
    TestRecord result;
    result.RecordKey = object.value(QStringLiteral("recordKey")).toString();
    result.TestFile = object.value(QStringLiteral("testFile")).toString();
    result.ContentHash = object.value(QStringLiteral("contentHash")).toString();
    result.TestContent = object.value(QStringLiteral("testContent")).toString();
    result.RelayName = object.value(QStringLiteral("relayName")).toString();
    result.Description = object.value(QStringLiteral("description")).toString();
    result.RecordedAt = QDateTime::fromString(object.value(QStringLiteral("recordedAt")).toString(), Qt::ISODateWithMs);
    result.SeriesKey = object.value(QStringLiteral("seriesKey")).toString();
    // A missing run number reads as 1, the first run of a series.
    result.RunNumber = object.value(QStringLiteral("runNumber")).toInt(1);
    const auto status = RunStatusFromText(object.value(QStringLiteral("status")).toString());
    result.StatusText = object.value(QStringLiteral("statusText")).toString();
    result.ResultLines = object.value(QStringLiteral("resultLines")).toString();
    result.Station = object.value(QStringLiteral("station")).toString();
    result.Verdict = object.value(QStringLiteral("verdict")).toString();
    // Only the key, a readable timestamp and a known status are required; every other missing
    // string reads as empty.
    if (result.RecordKey.isEmpty() || !result.RecordedAt.isValid() || !status)
        return false;
    result.Status = *status;
    for (const QJsonValue& value : object.value(QStringLiteral("states")).toArray()) {
        RecordedState state;
        // One unreadable state rejects the whole record.
        if (!StateFromJson(value.toObject(), state))
            return false;
        result.States.push_back(std::move(state));
    }
    record = std::move(result);
    return true;
}

std::unique_ptr<RTA_Test> TestOfRecord(const TestRecord& record, Status& status)
{
    // Set first, so nullptr together with 0 means the record holds no test text rather than an
    // unreadable one.
    status = 0;
    if (record.TestContent.isEmpty())
        return nullptr;
    auto test = std::make_unique<RTA_Test>();
    // The text goes back through Bytes, so the test reads the same bytes it was recorded from.
    status = test->LoadFromText(Bytes(record.TestContent));
    if (status != 0)
        return nullptr;
    test->SetFileName(PathFromQt(record.TestFile));
    // Results are cleared first, so only the states the record lists carry results afterwards.
    for (int n = 1; n <= test->StateCount(); ++n)
        test->State(n)->ClearResult();
    for (const RecordedState& state : record.States)
        if (RTA_State* target = test->State(state.Number)) {
            target->SetResult(state.Result);
            // The expected operations the run was judged by (kept beside the test, not in its
            // text) come back from the record's verdicts, so the results show the same verdicts.
            for (const auto& [input, verdict] : state.Verdicts) {
                // Entries without verdict text are skipped; MakeRunRecord writes text for every
                // entry it stores.
                if (verdict.Verdict.isEmpty())
                    continue;
                InputExpectation expectation;
                // A verdict without an expected time is read as must-not-operate, because
                // MakeRunRecord stores an expected time only for must-operate inputs.
                expectation.Operation = ExpectedOperation::MustNotOperate;
                if (verdict.ExpectedTime) {
                    const ResultInput* measured = state.Result.Input(input);
                    const std::string unit = measured ? measured->Unit : std::string("SEC");
                    // This is the input's unit value of 10000 ticks, the same count MakeRunRecord
                    // multiplies a second by, so dividing by it turns a stored time back into
                    // seconds. For example, when perSecond comes to 1000, a stored 100 becomes 0.1
                    // s and an absolute tolerance of 10 becomes 0.01 s.
                    const double perSecond = TicksToUnit(unit, 10000.0, target->InitialFrequency());
                    // The negated comparison also catches NaN; a verdict whose unit gives no
                    // positive factor is skipped, and no expectation is set for that input.
                    if (!(perSecond > 0.0))
                        continue;
                    expectation.Operation = ExpectedOperation::MustOperate;
                    expectation.ExpectedSeconds = *verdict.ExpectedTime / perSecond;
                    // The percentage is relative to the expected time, so it needs no unit
                    // conversion.
                    expectation.TolerancePercent = verdict.TolerancePercent.value_or(0.0);
                    expectation.ToleranceSeconds = verdict.ToleranceAbsolute.value_or(0.0) / perSecond;
                }
                target->SetExpectation(input, expectation);
            }
        }
    // Setting results and expectations above counts as changes to the test; this marks the rebuilt
    // test as unmodified.
    test->ClearModified();
    return test;
}

QString ContentHash(const QString& text)
{
    // The hash is taken over the Latin-1 bytes, which are the test file's own bytes, and toHex
    // gives 64 lowercase hexadecimal characters.
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Sha256).toHex());
}

QString NewSeriesKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TestRecord MakeRunRecord(const RTA_Test& test, const std::vector<std::string>& lines, const QString& seriesKey,
                         int runNumber, RunStatus status, const QString& statusText)
{
    TestRecord record;
    // Every call makes a fresh key, so two calls for the same run give two distinct records.
    record.RecordKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.TestFile = PathToQt(test.FileName());
    record.TestContent = Q(test.CurrentLayoutText());
    // The hash is computed from the exact text stored in TestContent, so the two always match.
    record.ContentHash = ContentHash(record.TestContent);
    record.RelayName = Q(test.RelayName());
    record.Description = Q(test.Description());
    record.RecordedAt = QDateTime::currentDateTimeUtc();
    // An empty series key starts a new series for this run.
    record.SeriesKey = seriesKey.isEmpty() ? NewSeriesKey() : seriesKey;
    record.RunNumber = runNumber;
    record.Status = status;
    record.StatusText = statusText;
    QStringList joined;
    for (const std::string& line : lines)
        joined << Q(line);
    // Lines are joined with LF and no trailing newline.
    record.ResultLines = joined.join(QLatin1Char('\n'));
    record.Station = QSysInfo::machineHostName();

    // Only the states this run visited: parse its lines into a copy without any earlier result.
    RTA_Test visited(test);
    for (int n = 1; n <= visited.StateCount(); ++n)
        visited.State(n)->ClearResult();
    // When parsing reports an error or throws, the record is returned with its run fields and
    // lines but with no states and no verdict, so a failed run is still kept.
    try {
        if (visited.ParseResults(lines) != 0)
            return record;
    } catch (const std::exception&) {
        return record;
    }
    for (int n = 1; n <= visited.StateCount(); ++n) {
        const RTA_State& state = *visited.State(n);
        if (!state.Result())
            continue;
        RecordedState recorded;
        recorded.Number = n;
        recorded.Name = Q(state.Name());
        recorded.TimeUnit = Q(state.MaxTime().Unit);
        recorded.Result = *state.Result();
        for (int i = 1; i <= kChannelCount; ++i)
            recorded.ChannelLabels[std::size_t(i - 1)] = Q(test.ChannelLabel(i));
        for (int i = 1; i <= kInputCount; ++i)
            recorded.InputLabels[std::size_t(i - 1)] = Q(test.InputLabel(i));
        record.States.push_back(std::move(recorded));
    }

    // The verdicts of the inputs the engineer assessed, in each input's own time unit.
    const RunVerdict verdicts = JudgeRun(visited);
    // NotAssessed leaves Verdict empty; every other overall outcome except Pass is stored as FAIL.
    if (verdicts.Overall() != VerdictKind::NotAssessed)
        record.Verdict = verdicts.Overall() == VerdictKind::Pass ? QStringLiteral("PASS") : QStringLiteral("FAIL");
    for (RecordedState& recorded : record.States) {
        const RTA_State& state = *visited.State(recorded.Number);
        for (int i = 1; i <= kInputCount; ++i) {
            const InputVerdict* verdict = verdicts.Find(recorded.Number, i);
            // Inputs that were not assessed get no entry, so Verdicts lists only judged inputs.
            if (!verdict || verdict->Kind == VerdictKind::NotAssessed)
                continue;
            const ResultInput* input = recorded.Result.Input(i);
            const std::string unit = input ? input->Unit : std::string("SEC");
            // Turns seconds into the input's unit as 10000 ticks per second at the state's initial
            // frequency; TestOfRecord divides by the same factor to get seconds back.
            const auto inUnit = [&](double seconds) {
                return TicksToUnit(unit, seconds * 10000.0, state.InitialFrequency());
            };
            RecordedVerdict entry;
            entry.Verdict = ToQt(verdict->KindText());
            // For must-not-operate only the verdict text is stored, and TestOfRecord uses that
            // missing expected time to tell the two cases apart.
            if (verdict->Expected.Operation == ExpectedOperation::MustOperate) {
                entry.ExpectedTime = inUnit(verdict->Expected.ExpectedSeconds);
                entry.TolerancePercent = verdict->Expected.TolerancePercent;
                entry.ToleranceAbsolute = inUnit(verdict->Expected.ToleranceSeconds);
                // Deviation is stored only when the run measured a time for the input.
                if (verdict->MeasuredSeconds)
                    entry.Deviation = inUnit(verdict->DeviationSeconds);
            }
            recorded.Verdicts[i] = entry;
        }
    }
    return record;
}

}  // namespace kov
