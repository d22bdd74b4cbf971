// RTA_Test::Compile: the test as the KTU's primitive script. Every command is one line ending in a
// single LF with upper-case hexadecimal fields; COMTRADE playbacks insert their binary sample blocks
// where the channel's line would stand.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "model/TextFile.h"
#include <memory>
#include <system_error>
#include <vector>

#include "comtrade/ComtradeReader.h"
#include "model/ProgramFolder.h"
#include "model/FrequencyCorrectionTable.h"
#include "model/PlanSamples.h"
#include "model/RTA_Test.h"
#include "model/ScriptText.h"
#include "model/TextFile.h"

namespace kov {
namespace {

// The script's terminate codes: F 0, O 1, C 2 (the model counts F 0, C 1, O 2).
int TerminateCode(std::uint8_t terminate) {
    switch (terminate) {
        case TerminateOnClose: return 2;
        case TerminateOnOpen: return 1;
        default: return 0;
    }
}

void Line(std::string& out, std::string_view command) {
    out.append(command);
    out.push_back('\n');
}

// Phase code in tenths of a degree, reduced into 0 <= E < 3600.
std::int64_t PhaseCode(double phase, double correction) {
    std::int64_t e = TruncToInt64(phase * 10.0 - correction);
    e %= 3600;
    if (e < 0) e += 3600;
    return e;
}

void WritePhasor(std::string& out, int c, const ChannelSetting& setting, double scale,
                 const FrequencyCorrection& fc, double fi, std::int64_t n) {
    const std::int64_t a =
        TruncToInt64(setting.Magnitude / fc.Gain / scale / kFullScaleRms * kFullScaleCode + 0.5);
    const std::int64_t d = TruncToInt64(setting.Ramp / fc.Gain * 256.0 / fi / scale / kFullScaleRms *
                                            kFullScaleCode + 0.5);
    const std::int64_t e = PhaseCode(setting.Phase, fc.Phase);
    const std::string tail = HexText(static_cast<std::uint64_t>(e), 4) + HexText(static_cast<std::uint64_t>(n), 2);
    Line(out, "AS" + HexText(static_cast<std::uint64_t>(c), 1) + Hex32(a) + tail);
    if (d != 0) Line(out, "AI" + HexText(static_cast<std::uint64_t>(c), 1) + Hex32(d) + tail);
}

void Flush(std::string& text, std::ostream& output) {
    output.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
}

void WriteSet(const RTA_Test& test, int number, const RTA_State& state, ComtradeDataCache& records,
              const std::string& recordFolder, std::ostream& output) {
    const SamplePlan plan = PlanSamples(state);
    const double fi = state.InitialFrequency();
    const FrequencyCorrection fc = FrequencyCorrectionTable::At(fi);
    const std::int64_t n = plan.SamplesPerCycle < 0 ? 0 : plan.SamplesPerCycle;

    std::string out;
    out.reserve(1024);
    Line(out, "SN" + HexText(static_cast<std::uint64_t>(number), 2));
    Line(out, "TT" + (plan.Ticks >= 0 ? HexText(static_cast<std::uint64_t>(plan.Ticks), 8) : Hex32(plan.Ticks)));

    for (int c = 1; c <= kChannelCount; ++c) {
        const ChannelSetting* setting = state.Channel(c);
        const double scale = test.Configuration().Channels[static_cast<std::size_t>(c - 1)].ScaleFactor;
        if (!setting) {
            Line(out, "AS" + HexText(static_cast<std::uint64_t>(c), 1) + "00000000" "0000" "04");
        } else if (setting->Kind == ChannelKind::Comtrade) {
            // A record whose .dat file cannot be read contributes nothing to its set. The record is
            // read once for all the state's channels that play it.
            std::vector<int> played;
            for (int k = c; k <= kChannelCount; ++k) {
                const ChannelSetting* other = state.Channel(k);
                if (other && other->Kind == ChannelKind::Comtrade && other->FileName == setting->FileName)
                    played.push_back(other->ComtradeChannel);
            }
            const ComtradeColumns* columns = nullptr;
            if (records.Load(*setting, played, columns, recordFolder) != 0 || !columns) continue;
            Flush(out, output);
            std::size_t failedLine = 0;
            const Status status = WriteSampleBlocks(*setting, *columns, c, scale, output, &failedLine);
            if (status != 0) {
                std::string detail = FindRecordFile(setting->FileName, "DAT", recordFolder);
                if (failedLine != 0) detail += ", line " + std::to_string(failedLine);
                throw RTA_Exception(status, detail);
            }
        } else {
            WritePhasor(out, c, *setting, scale, fc, fi, n);
        }
    }

    Line(out, "MC" + HexText(static_cast<std::uint64_t>(plan.LowestChannel), 1));
    Line(out, "RS" + (plan.SamplePeriod >= 0 ? HexText(static_cast<std::uint64_t>(plan.SamplePeriod), 4)
                                             : Hex16(plan.SamplePeriod)));
    Line(out, "RI" + Hex16(plan.RampIncrement));

    unsigned mask = 0;
    for (int i = 1; i <= kOutputCount; ++i)
        if (state.Output(i) == 0) mask |= 1u << (i - 1);
    Line(out, "OC" + HexText(mask, 3));

    for (int i = 1; i <= kInputCount; ++i) {
        const InputSetting* input = state.Input(i);
        const std::string digit(1, static_cast<char>('0' + i));
        if (!input) {
            Line(out, "FI" + digit + "00");
            Line(out, "IT" + digit + "00");
            continue;
        }
        Line(out, "FI" + digit + std::to_string(input->Function) + std::to_string(TerminateCode(input->Terminate)));
        Line(out, "IT" + digit + HexText(static_cast<std::uint32_t>(input->Delay), 2));
    }

    std::string ns = "NS";
    for (int k = 1; k <= kNextStateCount; ++k) ns += HexText(static_cast<std::uint64_t>(state.NextStateOf(k)), 2);
    Line(out, ns);
    Flush(out, output);
}

}  // namespace

void RTA_Test::CompileTo(std::ostream& output) const {
    std::string head;
    Line(head, "NT");
    Line(head, "FS" + HexText(firstSet_, 2));
    Flush(head, output);
    // One record's .dat file is loaded once for all channels and states that play it.
    ComtradeDataCache records;
    // Relative record paths not found from the current folder are taken from the test's own folder.
    const std::string recordFolder = std::filesystem::path(fileName_).parent_path().string();
    for (int n = 1; n <= StateCount(); ++n) WriteSet(*this, n, *State(n), records, recordFolder, output);
}

std::string RTA_Test::DefaultScriptPath() {
    return ProgramFolder() + "data/temp.rtp";
}

void RTA_Test::Compile(const std::string& path) const {
    const std::string target = path.empty() ? DefaultScriptPath() : path;
    if (path.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
    }
    // The script is built beside the target and renamed over it only when complete, so a failed
    // compile never leaves a script that the download or "Save As RTP" would take for a whole one.
    FileReplacement replacement(target);
    if (!replacement.Ok()) throw RTA_Exception(msg::Err28, target);
    {
        // The buffer outlives the stream, which flushes into it when an exception unwinds it.
        auto buffer = std::make_unique<char[]>(1 << 20);
        std::ofstream file;
        file.rdbuf()->pubsetbuf(buffer.get(), 1 << 20);
        file.open(replacement.TemporaryPath(), std::ios::binary | std::ios::trunc);
        if (!file) throw RTA_Exception(msg::Err28, target);
        CompileTo(file);
        file.flush();
        if (!file) throw RTA_Exception(msg::Err28, target);
        file.close();
        if (file.fail()) throw RTA_Exception(msg::Err28, target);
    }
    if (!replacement.Commit()) throw RTA_Exception(msg::Err28, target);
}

}  // namespace kov
