/*
 * Runs the virtual KTU. While a transfer is open, received bytes go to the XModem receiver;
 * otherwise they go to the CommandStream, whose events HandleEvent and HandleLine turn into script
 * edits, test runs, live changes and replies. Replies collect in output_ through SendLine,
 * SendError and SendRaw, which all drop their output once the device is muted, and TakeOutput
 * hands them over unless the host has paused with XOFF. Tick must get the current wall time:
 * Receive calls it first, and it advances the runner and sends its lines, the overflow report and
 * the status lines. A finished download is parsed again through a fresh CommandStream and
 * ScriptBuilder into the same test, and only its first error is answered.
 */
#include "sim/KtuDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/KtuErrors.h"

namespace kov::sim {

namespace {

constexpr std::uint8_t Padding = 0x1A;  // XModem fills the last block with SUB characters

// Two uppercase hex digits of the low byte only, so 0x13 gives "13" and 300 (0x12C) gives "2C".
std::string Hex2(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// Accepts one to eight hex digits in either case, so the result always fits 32 bits; "1F" gives
// 31.
bool ReadHex(std::string_view text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Strips only spaces and tabs at both ends; CommandStream never puts CR or LF into a line's text.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// builder_ and runner_ are bound to test_ and model_ here, so those two members must stay declared
// before them.
KtuDevice::KtuDevice(DeviceOptions options, RelayModel model)
    : options_(options),
      model_(std::move(model)),
      builder_(test_, options.memoryCapacity, options.memoryOverflow),
      runner_(test_, model_)
{
    // The KTU reports a change of its sense inputs at once, besides its status line every 500 ms.
    runner_.SetReportInputChanges(true);
    // A stopAfterLines of zero mutes the device from the start, just as silent does.
    mute_ = options_.silent || options_.stopAfterLines == 0;
}

// Raw bytes, such as XModem replies, are neither logged nor counted against stopAfterLines.
void KtuDevice::SendRaw(std::string_view bytes)
{
    if (!mute_)
        output_.append(bytes);
}

// Each line sent is logged and counted; with stopAfterLines 3, the third line still goes out, and
// everything after it is dropped.
void KtuDevice::SendLine(std::string_view line, bool lineEnd)
{
    if (mute_)
        return;
    output_.append(line);
    if (lineEnd)
        output_.append("\r\n");
    if (onLog)
        onLog('>', line);
    ++linesSent_;
    if (options_.stopAfterLines >= 0 && linesSent_ >= options_.stopAfterLines)
        mute_ = true;
}

void KtuDevice::SendError(int code, bool lineEnd)
{
    SendLine("ER" + Hex2(code), lineEnd);
}

// While paused, output stays queued in output_ rather than being lost; the swap hands over the
// buffer and leaves output_ empty.
std::string KtuDevice::TakeOutput()
{
    if (paused_)
        return {};
    std::string out;
    out.swap(output_);
    return out;
}

// Waits 1 ms while a test runs, 10 ms while an XModem transfer waits on its time-outs, and 50 ms
// when idle.
double KtuDevice::IdleWaitMs() const
{
    if (runner_.Running())
        return 1;
    if (xmodem_)
        return 10;
    return 50;
}

// Tick runs first, so a command acts at its arrival time; for example, ET takes runStartMs_ from
// nowMs_. Bytes reach the receiver one at a time, so a transfer can end mid-buffer, and the
// remaining bytes are read as commands again.
void KtuDevice::Receive(const std::uint8_t* data, std::size_t size, double wallMs)
{
    Tick(wallMs);
    for (std::size_t i = 0; i < size; ++i) {
        if (xmodem_) {
            // A CR that completes an abandoning command is consumed here; every other byte still
            // goes to the receiver.
            if (CommandEndsTransfer(data[i]))
                continue;
            std::string reply;
            xmodem_->Receive(data + i, 1, wallMs, reply);
            SendRaw(reply);
            if (xmodem_->State() != XModemReceiver::Outcome::Running)
                FinishXModem();
            continue;
        }
        if (stream_.Feed(data[i]))
            HandleEvent(stream_.Take());
    }
}

void KtuDevice::Tick(double wallMs)
{
    nowMs_ = wallMs;
    if (xmodem_) {
        std::string reply;
        xmodem_->Poll(wallMs, reply);
        SendRaw(reply);
        if (xmodem_->State() != XModemReceiver::Outcome::Running)
            FinishXModem();
    }
    if (runner_.Running()) {
        const double elapsed = std::max(0.0, wallMs - runStartMs_);
        // Test time in ticks is elapsed wall time times speed; 250 ms at speed 2 gives floor(250 *
        // 2 * 10000 / 1000) = 5000 ticks. The max with 0 keeps a clock that steps back from moving
        // before the start.
        runner_.AdvanceTo(static_cast<std::int64_t>(std::floor(elapsed * options_.speed * TicksPerSecond / 1000.0)));
        CollectRunLines();
        // The KTU's memory overflow while a test runs: reported once, the test goes on.
        if (runner_.Running() && runOverflowPending_ && wallMs - runStartMs_ >= options_.runOverflowAfterMs) {
            runOverflowPending_ = false;
            SendError(ktu_error::MemoryOverflow);
        }
        // Running() is checked again because the test may have ended in AdvanceTo. Each status
        // line is due statusIntervalMs after the tick that sent the previous one, so a late Tick
        // delays the ones after it.
        if (runner_.Running() && wallMs >= nextStatusMs_) {
            SendLine(runner_.StatusLine());
            nextStatusMs_ = wallMs + options_.statusIntervalMs;
        }
    }
}

void KtuDevice::CollectRunLines()
{
    for (const std::string& line : runner_.TakeLines())
        SendLine(line);
}

// XON and XOFF only toggle paused_, which holds back TakeOutput; CommandStream reports them only
// outside sample blocks.
void KtuDevice::HandleEvent(StreamEvent event)
{
    switch (event.kind) {
    case StreamEvent::Kind::XOn:
        paused_ = false;
        return;
    case StreamEvent::Kind::XOff:
        paused_ = true;
        return;
    case StreamEvent::Kind::Line:
        HandleLine(event.text, event.raw);
        return;
    case StreamEvent::Kind::Samples: {
        if (onLog)
            onLog('<', event.text + " (" + std::to_string(event.samples.size()) + " samples)");
        // A block is refused while a test runs. Otherwise its raw bytes continue the download
        // (begin false), and a nonzero ApplySamples result is the error code to answer.
        if (runner_.Running()) {
            SendError(ktu_error::NotWhileExecuting);
            return;
        }
        if (onDownload)
            onDownload(event.raw, false);
        if (const int error = builder_.ApplySamples(event.channel, event.samples))
            SendError(error);
        return;
    }
    case StreamEvent::Kind::BadSamples:
        if (onLog)
            onLog('<', event.text + " (broken sample block)");
        SendError(ktu_error::IllegalData);
        return;
    }
}

// raw is empty for a line split off after "ET" or left over from an abandoned transfer, so such
// lines never reach onDownload.
void KtuDevice::HandleLine(std::string_view rawLine, std::string_view raw)
{
    const std::string_view line = TrimBlanks(rawLine);
    if (line.empty())
        return;
    if (onLog)
        onLog('<', line);
    // "ET" sent without its line end runs into the command after it.
    if (line.size() > 2 && line.substr(0, 2) == "ET") {
        Execute();
        // The recursion handles the remainder, so "ETST" runs the test and then answers the
        // status; size > 2 leaves a plain "ET" to the branch below.
        HandleLine(line.substr(2), {});
        return;
    }
    if (line == "AT") {
        if (!runner_.Running()) {
            SendError(ktu_error::NoTestRunning);
            return;
        }
        runner_.Abort();
        // Lines the runner produced while aborting go out before "TA".
        CollectRunLines();
        SendLine("TA");
        return;
    }
    if (line == "ST") {
        SendLine("ST" + Hex2(options_.status));
        return;
    }
    if (line == "RV") {
        char text[32];
        // Firmware 102 gives "R102.0"; the modulo keeps the number to three digits.
        std::snprintf(text, sizeof text, "R%03d.0", options_.firmware % 1000);
        SendLine(text);
        return;
    }
    if (line == "ET") {
        Execute();
        return;
    }
    if (line == "NTX") {
        if (runner_.Running()) {
            SendError(ktu_error::NotWhileExecuting);
            return;
        }
        // StartXModem clears the test even before any block arrives.
        StartXModem();
        return;
    }
    // Live commands are recognised by their first four characters; what follows them is the
    // fields.
    if (line.substr(0, 4) == "AN01" || line.substr(0, 4) == "NR01" || line.substr(0, 4) == "NO01") {
        LiveCommand(line);
        return;
    }
    if (ScriptBuilder::IsScriptCommand(line)) {
        if (runner_.Running()) {
            SendError(ktu_error::NotWhileExecuting);
            return;
        }
        // begin is true only for an "NT" line, which marks the start of a new download.
        if (onDownload && !raw.empty())
            onDownload(raw, line == "NT");
        if (const int error = builder_.ApplyLine(line))
            SendError(error);
        return;
    }
    SendError(ktu_error::IllegalCommand);
}

// Returns the first problem found, checked in this order: overflow, no sets, a missing first set,
// a next-state number naming a missing set, then an empty first or next set. A next-state entry of
// 0 refers to no set, and 0 as the result means the test can run.
int KtuDevice::CheckTest() const
{
    if (test_.overflowed)
        return ktu_error::MemoryOverflow;
    if (test_.sets.empty())
        return ktu_error::NoTest;
    if (!test_.Find(test_.firstSet))
        return ktu_error::IllegalSetReference;
    for (const auto& [number, set] : test_.sets)
        for (std::uint8_t next : set.next)
            if (next != 0 && !test_.Find(next))
                return ktu_error::IllegalSetReference;
    // The lambda dereferences Find without a check; it is only asked about sets already found by
    // the loops above.
    auto empty = [&](int number) { return !test_.Find(number)->hasChannelData; };
    if (empty(test_.firstSet))
        return ktu_error::EmptySet;
    for (const auto& [number, set] : test_.sets)
        for (std::uint8_t next : set.next)
            if (next != 0 && empty(next))
                return ktu_error::EmptySet;
    return 0;
}

// The checks come before "ET" is echoed, so a refused test gets only its ER line. The one-time
// ER05 is armed only when runOverflowAfterMs is not negative.
void KtuDevice::Execute()
{
    if (runner_.Running()) {
        SendError(ktu_error::NotWhileExecuting);
        return;
    }
    if (const int error = CheckTest()) {
        SendError(error);
        return;
    }
    test_.executed = true;
    SendLine("ET");
    runStartMs_ = nowMs_;
    runOverflowPending_ = options_.runOverflowAfterMs >= 0;
    nextStatusMs_ = nowMs_ + options_.statusIntervalMs;
    runner_.Start();
    CollectRunLines();
}

void KtuDevice::LiveCommand(std::string_view line)
{
    const std::string_view command = line.substr(0, 4);
    const std::string_view fields = line.substr(4);
    // The running check comes before parsing, so even a malformed live command gets ER08 when no
    // test runs.
    if (!runner_.Running()) {
        SendError(ktu_error::NoTestRunning);
        return;
    }
    std::uint32_t value = 0;
    if (command == "AN01") {
        std::uint32_t channel = 0, amplitude = 0, phase = 0, perCycle = 0;
        // Fields are fixed-width hex without separators: channel 1 digit, amplitude 8, phase 4,
        // samples per cycle 2. For example, "AN01" "3" "7FFF0000" "0384" "20" sets channel 3 to
        // full scale at 90.0 degrees with 32 samples per cycle.
        if (fields.size() != 15 || !ReadHex(fields.substr(0, 1), channel) || !ReadHex(fields.substr(1, 8), amplitude) ||
            !ReadHex(fields.substr(9, 4), phase) || !ReadHex(fields.substr(13, 2), perCycle) || channel < 1 ||
            channel > ChannelCount || phase >= 3600 || perCycle == 0) {
            SendError(ktu_error::IllegalData);
            return;
        }
        runner_.SetChannel(static_cast<int>(channel), amplitude, static_cast<int>(phase), static_cast<int>(perCycle));
        char text[96];
        std::snprintf(text, sizeof text, "channel %u: amplitude code %08X, phase %.1f degrees", channel, amplitude,
                      phase / 10.0);
        LogLiveChange(text);
        return;
    }
    if (command == "NR01") {
        // Exactly four hex digits, not zero; "NR010100" sets 256 clock counts per sample.
        if (fields.size() != 4 || !ReadHex(fields, value) || value == 0) {
            SendError(ktu_error::IllegalData);
            return;
        }
        runner_.SetSamplePeriod(static_cast<std::uint16_t>(value));
        char text[96];
        std::snprintf(text, sizeof text, "sample period %u counts", value);
        LogLiveChange(text);
        return;
    }
    // Three hex digits below 1 << 10 = 0x400, one bit per output, so "NO013FF" closes all ten
    // outputs and "NO01400" is refused.
    if (fields.size() != 3 || !ReadHex(fields, value) || value >= (1u << OutputCount)) {
        SendError(ktu_error::IllegalData);
        return;
    }
    runner_.SetOutputs(static_cast<std::uint16_t>(value));
    char text[64];
    std::snprintf(text, sizeof text, "outputs %03X", value);
    LogLiveChange(text);
}

void KtuDevice::LogLiveChange(const std::string& change)
{
    // The wall time of the log line says when the command came; this says where in the test it acts.
    if (!onLog)
        return;
    char text[32];
    // A negative runner time is shown as 0, as eight hex digits.
    std::snprintf(text, sizeof text, "T%08X", static_cast<unsigned>(std::max<std::int64_t>(runner_.Now(), 0)));
    onLog('<', "(live change at test time " + std::string(text) + ": " + change + ")");
}

// Between blocks, collects up to eight uppercase letters; any other byte except LF resets them,
// and CR ends the candidate line. Only AT, ST, RV, NTX and ET abandon the transfer. The receiver
// is dropped before HandleLine, so NTX starts a fresh transfer.
bool KtuDevice::CommandEndsTransfer(std::uint8_t byte)
{
    // A host that gave up a transfer without cancelling it starts again with "AT" or "ST": between
    // blocks such a command ends the transfer (the test stays cleared) and is answered as usual.
    if (!xmodem_->BetweenBlocks()) {
        textDuringTransfer_.clear();
        return false;
    }
    if (byte == '\r') {
        const std::string line = textDuringTransfer_;
        textDuringTransfer_.clear();
        if (line != "AT" && line != "ST" && line != "RV" && line != "NTX" && line != "ET")
            return false;
        if (onLog)
            onLog('<', "(XModem transfer abandoned by the host)");
        xmodem_.reset();
        HandleLine(line, {});
        return true;
    }
    if (byte >= 'A' && byte <= 'Z' && textDuringTransfer_.size() < 8)
        textDuringTransfer_.push_back(static_cast<char>(byte));
    else if (byte != '\n')
        textDuringTransfer_.clear();
    return false;
}

// The test and the command stream are cleared before the first reply, so no half-received line or
// block from before carries into the download.
void KtuDevice::StartXModem()
{
    textDuringTransfer_.clear();
    test_.Clear();
    stream_.Reset();
    xmodem_ = std::make_unique<XModemReceiver>(options_.corruptBlock);
    std::string reply;
    xmodem_->Start(nowMs_, reply);
    SendRaw(reply);
}

void KtuDevice::FinishXModem()
{
    // State and data are taken before the receiver is reset. A cancelled transfer leaves the test
    // cleared and sends no reply.
    const XModemReceiver::Outcome outcome = xmodem_->State();
    std::vector<std::uint8_t> data = xmodem_->Data();
    if (onLog) {
        const char* how = outcome == XModemReceiver::Outcome::Finished    ? "finished"
                          : outcome == XModemReceiver::Outcome::Cancelled ? "cancelled by the sender"
                                                                          : "failed";
        onLog('<', "(XModem transfer " + std::string(how) + ": " + std::to_string(xmodem_->BlocksAccepted()) +
                       " blocks, " + std::to_string(xmodem_->NaksSent()) + " NAK)");
    }
    xmodem_.reset();
    if (outcome == XModemReceiver::Outcome::Cancelled)
        return;
    // Errors after a file transfer go out as "ER" and the code without a line end: the host looks
    // for them in the characters that follow the transfer.
    if (outcome == XModemReceiver::Outcome::Failed) {
        SendError(ktu_error::XModemTransfer, false);
        return;
    }
    // Trailing SUB bytes are stripped before parsing and before onDownload sees the file.
    while (!data.empty() && data.back() == Padding)
        data.pop_back();
    if (onDownload)
        onDownload(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), true);

    int firstError = 0;
    auto note = [&](int error) {
        if (error && !firstError)
            firstError = error;
    };
    // A fresh stream and builder, bound to the same test_, parse the file on their own.
    CommandStream file;
    ScriptBuilder builder(test_, options_.memoryCapacity, options_.memoryOverflow);
    auto handle = [&](StreamEvent event) {
        switch (event.kind) {
        case StreamEvent::Kind::Line: {
            const std::string_view line = TrimBlanks(event.text);
            if (line.empty())
                return;
            // ET in the file is recorded as ER12 rather than executed; parsing goes on after any
            // error.
            if (line == "ET")
                note(ktu_error::ExecuteInXModemFile);
            else if (ScriptBuilder::IsScriptCommand(line))
                note(builder.ApplyLine(line));
            else
                note(ktu_error::IllegalCommand);
            return;
        }
        case StreamEvent::Kind::Samples:
            note(builder.ApplySamples(event.channel, event.samples));
            return;
        case StreamEvent::Kind::BadSamples:
            note(ktu_error::IllegalData);
            return;
        case StreamEvent::Kind::XOn:
        case StreamEvent::Kind::XOff:
            return;
        }
    };
    for (std::uint8_t byte : data)
        if (file.Feed(byte))
            handle(file.Take());
    if (file.Feed('\n'))  // a last line without its LF still counts
        handle(file.Take());
    if (onLog)
        onLog('<', "(XModem file of " + std::to_string(data.size()) + " bytes, " + std::to_string(test_.sets.size()) +
                       " sets)");
    // Only the first error goes out, without a line end; a clean file gets no reply.
    if (firstError)
        SendError(firstError, false);
}

}  // namespace kov::sim
