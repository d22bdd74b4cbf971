/*
 * Parses a text relay description into elements (over, under, inverse time, frequency, impedance
 * and loopback), prints it back in the same syntax, and simulates the elements tick by tick to
 * decide which sense inputs the relay's contacts close. Parse builds a whole model and replaces
 * the caller's model only on success, then Reset sizes the per-element state. Simulation runs in
 * two phases: Evaluate computes each element's next state from the committed state without
 * changing it, so a caller can try a tick and discard the result, and Commit adopts that result.
 * NextEvent reads only the committed state and gives the earliest tick at which a running timer
 * would expire if the quantities stayed the same.
 */
#include "sim/RelayModel.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <optional>

#include "model/Text.h"

namespace kov::sim {

namespace {

// Measured values are compared with the settings to 10 parts per million: the host corrects the
// output gain at the state's nominal frequency, which the KTU's sample clock meets only to about
// that accuracy, and a value set exactly at a setting must count as reaching it.
constexpr double Tolerance = 1e-5;
// Frequencies come straight from the sample clock and are compared exactly.
constexpr double FrequencyTolerance = 1e-12;

// IEC inverse-time constants: the operate time is tms x k / ((I/IS)^alpha - 1).
struct Curve {
    const char* name;
    double k;
    double alpha;
};
// Parse looks these up by the upper-cased curve name.
constexpr Curve IecCurves[] = {{"SI", 0.14, 0.02}, {"VI", 13.5, 1.0}, {"EI", 80.0, 2.0}, {"LTI", 120.0, 1.0}};

std::int64_t MsToTicks(double ms)
{
    // Rounds to the nearest tick.
    return static_cast<std::int64_t>(std::llround(ms * TicksPerSecond / 1000.0));
}

std::string Number(double value)
{
    char text[64];
    // Up to ten significant digits and no trailing zeros, so Describe's numbers read back as
    // written.
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// "1,2,3", "1-3" or a mix; channels 1 to 12.
bool ReadChannelList(std::string_view text, std::vector<int>& channels)
{
    std::vector<std::string> parts;
    SplitFields(text, ',', parts);
    channels.clear();
    // Each part is either one channel or an inclusive range. A reversed range such as "3-1", a
    // channel outside 1 to ChannelCount, or an unreadable number rejects the whole list.
    for (const std::string& part : parts) {
        const auto dash = part.find('-');
        std::optional<std::int32_t> first, last;
        if (dash == std::string::npos) {
            first = last = ReadInteger(part);
        } else {
            first = ReadInteger(std::string_view(part).substr(0, dash));
            last = ReadInteger(std::string_view(part).substr(dash + 1));
        }
        if (!first || !last || *first < 1 || *last > ChannelCount || *first > *last)
            return false;
        // Duplicates are dropped and each channel keeps the place of its first appearance:
        // "1-3,2,5" gives 1,2,3,5.
        for (int c = *first; c <= *last; ++c)
            if (std::find(channels.begin(), channels.end(), c) == channels.end())
                channels.push_back(c);
    }
    // A list that yields no channels counts as a failure.
    return !channels.empty();
}

std::string ChannelListText(const std::vector<int>& channels)
{
    std::string text;
    for (int c : channels)
        text += (text.empty() ? "" : ",") + std::to_string(c);
    return text;
}

// The keywords Parse accepts, in lower case, so that Describe's lines can be read back.
const char* KindName(RelayElement::Kind kind)
{
    switch (kind) {
    case RelayElement::Kind::Over: return "over";
    case RelayElement::Kind::Under: return "under";
    case RelayElement::Kind::Iec: return "iec";
    case RelayElement::Kind::OverFrequency: return "overfreq";
    case RelayElement::Kind::UnderFrequency: return "underfreq";
    case RelayElement::Kind::Mho: return "mho";
    case RelayElement::Kind::Quad: return "quad";
    case RelayElement::Kind::Loopback: return "loopback";
    }
    return "";
}

double Largest(const RelayElement& e, const RelayQuantities& q)
{
    // Channels are 1-based indices into the measured magnitudes; with no channels the result is 0.
    double value = 0;
    for (int c : e.channels)
        value = std::max(value, q.magnitude[static_cast<std::size_t>(c - 1)]);
    return value;
}

double Smallest(const RelayElement& e, const RelayQuantities& q)
{
    double value = std::numeric_limits<double>::infinity();
    for (int c : e.channels)
        value = std::min(value, q.magnitude[static_cast<std::size_t>(c - 1)]);
    // An empty list gives 0 rather than infinity, so an element without channels never reads as a
    // huge value.
    return e.channels.empty() ? 0 : value;
}


// Bit k of a loop mask stands for LoopNames[k]: bits 0 to 2 are the phase-earth loops and bits 3
// to 5 the phase-phase loops.
constexpr const char* LoopNames[6] = {"A-N", "B-N", "C-N", "A-B", "B-C", "C-A"};

// "all", "earth", "phase" or a list of loops "A-N,B-C"; 0 when a name is unknown.
unsigned ReadLoops(const std::string& text)
{
    const std::string upper = UpperCase(text);
    if (upper == "ALL") return 0x3F;
    if (upper == "EARTH") return 0x07;
    if (upper == "PHASE") return 0x38;
    unsigned loops = 0;
    std::vector<std::string> names;
    SplitFields(upper, ',', names);
    // A phase-phase loop may be named either way round, so "B-A" sets the A-B bit. One unknown
    // name makes the whole mask 0, and Parse reports that as an error.
    for (const std::string& name : names) {
        unsigned bit = 0;
        for (unsigned k = 0; k < 6; ++k)
            if (name == LoopNames[k] || (k >= 3 && name.size() == 3 && name[0] == LoopNames[k][2] && name[2] == LoopNames[k][0]))
                bit = 1u << k;
        if (bit == 0) return 0;
        loops |= bit;
    }
    return loops;
}

std::string LoopsText(unsigned loops)
{
    // Only the full mask is shortened; "earth" and "phase" come out as their separate loop names.
    if (loops == 0x3F) return "all";
    std::string text;
    for (unsigned k = 0; k < 6; ++k)
        if (loops & (1u << k)) text += (text.empty() ? "" : ",") + std::string(LoopNames[k]);
    return text;
}

using Complex = std::complex<double>;
// Phases are held in degrees; this converts them to radians.
constexpr double Radian = 3.14159265358979323846 / 180;

Complex PhasorOf(const RelayQuantities& q, int channel)
{
    const auto c = static_cast<std::size_t>(channel - 1);
    return std::polar(q.magnitude[c], q.phase[c] * Radian);
}

// Whether the impedance lies inside the element's characteristic; `factor` widens it (the drop-out
// of a picked-up element and the tolerance on settings).
bool InsideCharacteristic(const RelayElement& e, Complex z, double factor)
{
    // The circle's diameter runs from reach forward along the angle to offset behind the origin.
    // With reach 10 and offset 2, the centre lies 4 along the angle and the radius is 6, so the
    // circle spans -2 to 10 on the line.
    if (e.kind == RelayElement::Kind::Mho) {
        const Complex direction = std::polar(1.0, e.angle * Radian);
        const Complex centre = (e.reach - e.offset) / 2 * direction;
        return std::abs(z - centre) <= (e.reach + e.offset) / 2 * factor;
    }
    // Quadrilateral: below the reactance line, between the two resistive lines drawn parallel to the
    // line angle, and inside the directional lines at -15 and 115 degrees.
    const double r = z.real(), x = z.imag();
    const double tangent = std::tan(e.angle * Radian);
    // Horizontal distance from the line drawn through the origin at the line angle. At 75 degrees,
    // z = 2 + j7.464 lies on that line and gives 0. A zero tangent falls back to R itself.
    const double along = std::abs(tangent) > 1e-12 ? r - x / tangent : r;
    if (x > e.reactiveReach * factor || std::abs(along) > e.resistiveReach * factor)
        return false;
    // The origin lies on both directional lines, so it counts as inside.
    if (std::abs(z) < 1e-12)
        return true;
    const double degrees = std::arg(z) / Radian;
    return degrees >= -15 - 1e-9 && degrees <= 115 + 1e-9;
}

// The measured loops of an impedance element: true when any loop with enough current lies inside.
bool ImpedanceOperates(const RelayElement& e, const RelayQuantities& q, double factor, double minimumCurrent)
{
    // One voltage channel and one current channel form a single loop, Z = V / I.
    if (e.voltageChannel > 0) {
        const Complex v = PhasorOf(q, e.voltageChannel), i = PhasorOf(q, e.currentChannel);
        // A zero current, or one below the minimum, never operates.
        if (std::abs(i) <= 0 || std::abs(i) < minimumCurrent)
            return false;
        return InsideCharacteristic(e, v / i, factor);
    }
    std::array<Complex, 3> v, i;
    for (std::size_t k = 0; k < 3; ++k) {
        v[k] = PhasorOf(q, e.voltageChannels[k]);
        i[k] = PhasorOf(q, e.currentChannels[k]);
    }
    const Complex k0 = std::polar(e.k0Magnitude, e.k0Angle * Radian);
    // Residual current, used for the k0 compensation of the earth loops.
    const Complex residual = i[0] + i[1] + i[2];
    for (unsigned loop = 0; loop < 6; ++loop) {
        if (!(e.loops & (1u << loop)))
            continue;
        Complex voltage, current;
        if (loop < 3) {
            voltage = v[loop];
            current = i[loop] + k0 * residual;
        } else {
            // Loops 3, 4 and 5 pair the phases (0,1), (1,2) and (2,0), which are A-B, B-C and C-A.
            const std::size_t x = loop - 3, y = (loop - 2) % 3;
            voltage = v[x] - v[y];
            current = i[x] - i[y];
        }
        // A loop without enough current is skipped, but the remaining loops are still checked.
        if (std::abs(current) <= 0 || std::abs(current) < minimumCurrent)
            continue;
        if (InsideCharacteristic(e, voltage / current, factor))
            return true;
    }
    return false;
}
}  // namespace

// Default parses this text; a '#' comment after a statement is stripped before its words are read.
const char* const RelayModel::DefaultText =
    "# A multifunction relay for the delivered 5 A relay types: its trip contact is sense input 1.\n"
    "# Currents on channels 1-4 with the scale factor 20 A of the 5 A relays; voltages on channels\n"
    "# 5-8 with the 60 V of the voltage relays (tests written with 30 V see twice their voltage).\n"
    "channel 1-4 scale=20\n"
    "channel 5-8 scale=60\n"
    "channel 9-12 scale=1\n"
    "over      input=1 channels=1-3 pickup=5 delay=100                  # 51 definite time\n"
    "under     input=1 channels=5-7 pickup=48 delay=200 mode=all block=10  # 27 three-phase\n"
    "underfreq input=1 pickup=58.5 delay=100 channels=5-7 block=10       # 81U\n"
    "iec       input=5 channels=1-3 pickup=5 tms=0.1 curve=SI             # 51 inverse time\n"
    "loopback  input=4 output=1\n";

RelayModel RelayModel::Default()
{
    RelayModel model;
    std::string error;
    // This fixed text is expected to parse, so its error is not checked.
    Parse(DefaultText, model, error);
    return model;
}

bool RelayModel::Parse(std::string_view text, RelayModel& model, std::string& error)
{
    // Built separately, so the caller's model stays unchanged when any line fails.
    RelayModel result;
    const std::vector<std::string> lines = SplitLines(text);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string line = lines[index];
        // Everything from '#' to the end of the line is a comment.
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        line = Trim(line);
        if (line.empty())
            continue;
        // Records the 1-based line number with the message and returns false, so each check can
        // simply return fail(...).
        auto fail = [&](const std::string& message) {
            error = "line " + std::to_string(index + 1) + ": " + message;
            return false;
        };
        // Words separated by blanks; "key=value" pairs after the first word.
        std::vector<std::string> words;
        for (std::size_t at = 0; at < line.size();) {
            const auto start = line.find_first_not_of(" \t", at);
            if (start == std::string::npos)
                break;
            const auto end = line.find_first_of(" \t", start);
            words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
            at = end == std::string::npos ? line.size() : end;
        }
        // Keywords and keys are case-insensitive; values keep their case until a branch
        // upper-cases them.
        const std::string keyword = UpperCase(words[0]);
        std::map<std::string, std::string> values;
        std::vector<std::string> plain;
        for (std::size_t w = 1; w < words.size(); ++w) {
            const auto equals = words[w].find('=');
            if (equals == std::string::npos)
                plain.push_back(words[w]);
            else
                values[UpperCase(words[w].substr(0, equals))] = words[w].substr(equals + 1);
        }
        // Reads a finite, non-negative number and removes its key, so unknownKeys later sees only
        // the keys no branch consumed. An absent optional key yields the fallback.
        auto number = [&](const char* key, double fallback, bool required, double& out) -> bool {
            auto it = values.find(key);
            if (it == values.end()) {
                if (required)
                    return fail(std::string("missing ") + key);
                out = fallback;
                return true;
            }
            const auto value = ReadFloat(it->second);
            if (!value || !std::isfinite(*value) || *value < 0)
                return fail(std::string("bad value for ") + key + ": " + it->second);
            out = *value;
            values.erase(it);
            return true;
        };
        // Runs after a statement's keys have been read; any key left over, or any extra bare word,
        // fails the line.
        auto unknownKeys = [&]() {
            if (!values.empty())
                return fail("unknown setting " + values.begin()->first);
            if (!plain.empty())
                return fail("unexpected word " + plain.front());
            return true;
        };

        // The first bare word is the channel list; scale is required and must be above 0.
        if (keyword == "CHANNEL") {
            if (plain.empty())
                return fail("channel needs its number(s)");
            std::vector<int> channels;
            if (!ReadChannelList(plain.front(), channels))
                return fail("bad channel list " + plain.front());
            plain.erase(plain.begin());
            double scale = 0;
            if (!number("SCALE", 1, true, scale))
                return false;
            if (scale <= 0)
                return fail("scale must be above 0");
            if (!unknownKeys())
                return false;
            // A later channel statement overrides an earlier one for the same channel.
            for (int c : channels)
                result.scale_[static_cast<std::size_t>(c - 1)] = scale;
            continue;
        }
        // These take one bare value rather than a key=value pair.
        if (keyword == "LATENCY" || keyword == "NOMINAL-FREQUENCY") {
            if (plain.size() != 1)
                return fail(words[0] + " needs one value");
            const auto value = ReadFloat(plain.front());
            if (!value || *value < 0 || !std::isfinite(*value))
                return fail("bad value " + plain.front());
            if (keyword == "LATENCY") {
                // Milliseconds are converted to ticks, rounded to the nearest tick.
                result.latencyTicks_ = static_cast<int>(MsToTicks(*value));
            } else {
                if (*value < 10 || *value > 800)
                    return fail("nominal frequency must lie between 10 and 800 Hz");
                result.nominalFrequency_ = *value;
            }
            continue;
        }

        RelayElement element;
        if (keyword == "OVER") element.kind = RelayElement::Kind::Over;
        else if (keyword == "UNDER") element.kind = RelayElement::Kind::Under;
        else if (keyword == "IEC") element.kind = RelayElement::Kind::Iec;
        else if (keyword == "OVERFREQ") element.kind = RelayElement::Kind::OverFrequency;
        else if (keyword == "UNDERFREQ") element.kind = RelayElement::Kind::UnderFrequency;
        else if (keyword == "LOOPBACK") element.kind = RelayElement::Kind::Loopback;
        else if (keyword == "MHO") element.kind = RelayElement::Kind::Mho;
        else if (keyword == "QUAD") element.kind = RelayElement::Kind::Quad;
        else return fail("unknown keyword " + words[0]);

        // The input is read as a number and must be a whole number from 1 to InputCount.
        double input = 0;
        if (!number("INPUT", 0, true, input))
            return false;
        if (input != std::trunc(input) || input < 1 || input > InputCount)
            return fail("input must be 1 to 6");
        element.input = static_cast<int>(input);
        // contact=nc inverts the element: its contact is closed while the element has not
        // operated.
        if (auto it = values.find("CONTACT"); it != values.end()) {
            const std::string contact = UpperCase(it->second);
            if (contact != "NO" && contact != "NC")
                return fail("contact must be no or nc");
            element.normallyClosed = contact == "NC";
            values.erase(it);
        }
        double delayMs = 0;
        if (element.kind == RelayElement::Kind::Loopback) {
            double output = 0;
            // A loopback's delay is optional; its input follows output M after that many
            // milliseconds.
            if (!number("OUTPUT", 0, true, output) || !number("DELAY", 0, false, delayMs))
                return false;
            if (output != std::trunc(output) || output < 1 || output > OutputCount)
                return fail("output must be 1 to 10");
            element.output = static_cast<int>(output);
            element.delayTicks = MsToTicks(delayMs);
            if (!unknownKeys())
                return false;
            result.Add(std::move(element));
            continue;
        }
        if (element.kind == RelayElement::Kind::Mho || element.kind == RelayElement::Kind::Quad) {
            const bool mho = element.kind == RelayElement::Kind::Mho;
            std::vector<int> voltages, currents;
            // Voltage and current each name either one channel or three in A, B, C order, and the
            // two counts must agree.
            auto channelsOf = [&](const char* key, std::vector<int>& list) {
                auto it = values.find(key);
                if (it == values.end())
                    return fail(std::string("missing ") + key);
                if (!ReadChannelList(it->second, list))
                    return fail("voltage and current must be channels 1 to 12");
                if (list.size() != 1 && list.size() != 3)
                    return fail(std::string(key) + " must be one channel or three (A, B, C): " + it->second);
                values.erase(it);
                return true;
            };
            if (!channelsOf("VOLTAGE", voltages) || !channelsOf("CURRENT", currents))
                return false;
            if (voltages.size() != currents.size())
                return fail("voltage and current need as many channels");
            if (mho) {
                if (!number("REACH", 0, true, element.reach) || !number("OFFSET", 0, false, element.offset))
                    return false;
                if (element.reach <= 0)
                    return fail("reach must be above 0");
            } else {
                if (!number("R", 0, true, element.resistiveReach) || !number("X", 0, true, element.reactiveReach))
                    return false;
                if (element.resistiveReach <= 0 || element.reactiveReach <= 0)
                    return fail("r and x must be above 0");
            }
            if (!number("DELAY", 0, false, delayMs) || !number("MINIMUM", 0, false, element.minimumCurrent) ||
                !number("DROPOUT", 1.05, false, element.dropout))
                return false;
            // The line angle may be negative, so it is read here rather than through number, which
            // rejects values below 0.
            if (auto it = values.find("ANGLE"); it != values.end()) {
                const auto value = ReadFloat(it->second);
                if (!value || !std::isfinite(*value))
                    return fail("bad value for ANGLE: " + it->second);
                element.angle = *value;
                values.erase(it);
            }
            if (auto it = values.find("K0"); it != values.end()) {
                // "0.8" or "0.8@-5": magnitude at an angle in degrees.
                const auto at = it->second.find('@');
                const auto magnitude = ReadFloat(it->second.substr(0, at));
                // Without an '@' the angle is 0.
                const auto angle = at == std::string::npos ? std::optional<double>(0.0) : ReadFloat(it->second.substr(at + 1));
                if (!magnitude || !angle || !std::isfinite(*magnitude) || !std::isfinite(*angle) || *magnitude < 0)
                    return fail("bad value for K0: " + it->second);
                element.k0Magnitude = *magnitude;
                element.k0Angle = *angle;
                values.erase(it);
            }
            // All six loops are measured unless loops= narrows them; the mask is used only with
            // three-phase channels.
            element.loops = 0x3F;
            if (auto it = values.find("LOOPS"); it != values.end()) {
                element.loops = ReadLoops(it->second);
                if (element.loops == 0)
                    return fail("loops must be all, earth, phase or a list like A-N,B-C: " + it->second);
                values.erase(it);
            }
            // Once the element picks up, the dropout scales its characteristic, so a value below 1
            // would shrink it instead of widening it.
            if (element.dropout < 1)
                return fail("dropout of an impedance element must be 1 or more");
            // A single channel pair sets voltageChannel, which ImpedanceOperates checks first;
            // three pairs fill the per-phase arrays instead.
            if (voltages.size() == 1) {
                element.voltageChannel = voltages[0];
                element.currentChannel = currents[0];
            } else {
                for (std::size_t k = 0; k < 3; ++k) {
                    element.voltageChannels[k] = voltages[k];
                    element.currentChannels[k] = currents[k];
                }
            }
            element.delayTicks = MsToTicks(delayMs);
            if (!unknownKeys())
                return false;
            result.Add(std::move(element));
            continue;
        }
        // Frequency elements need no channels; when channels are given, the block level supervises
        // the element on them.
        const bool frequency = element.kind == RelayElement::Kind::OverFrequency ||
                               element.kind == RelayElement::Kind::UnderFrequency;
        if (auto it = values.find("CHANNELS"); it != values.end()) {
            if (!ReadChannelList(it->second, element.channels))
                return fail("bad channel list " + it->second);
            values.erase(it);
        } else if (!frequency) {
            return fail("missing CHANNELS");
        }
        if (auto it = values.find("MODE"); it != values.end()) {
            const std::string mode = UpperCase(it->second);
            if (mode != "ANY" && mode != "ALL")
                return fail("mode must be any or all");
            // With mode=all, over and iec act on the smallest magnitude, so every channel must
            // reach pickup. Under acts on the largest, so every channel must be at or below
            // pickup.
            element.allChannels = mode == "ALL";
            values.erase(it);
        }
        if (!number("PICKUP", 0, true, element.pickup))
            return false;
        if (element.pickup <= 0)
            return fail("pickup must be above 0");
        const bool under = element.kind == RelayElement::Kind::Under || element.kind == RelayElement::Kind::UnderFrequency;
        // The dropout defaults to 1 for frequency elements, 1.05 for under and underfreq, and 0.95
        // for over and iec. An under element's dropout must be at least 1 and any other's must lie
        // in (0, 1], so overfreq accepts at most 1.
        const double defaultDropout = frequency ? 1.0 : under ? 1.05 : 0.95;
        if (!number("DROPOUT", defaultDropout, false, element.dropout))
            return false;
        if (under ? element.dropout < 1 : (element.dropout > 1 || element.dropout <= 0))
            return fail(under ? "dropout of an under element must be 1 or more" : "dropout must lie in (0, 1]");
        if (element.kind == RelayElement::Kind::Iec) {
            if (!number("TMS", 1, false, element.tms))
                return false;
            if (element.tms <= 0)
                return fail("tms must be above 0");
            // Without curve=, the element's default curve name is looked up in the table.
            if (auto it = values.find("CURVE"); it != values.end()) {
                element.curve = UpperCase(it->second);
                values.erase(it);
            }
            const Curve* found = nullptr;
            for (const Curve& curve : IecCurves)
                if (element.curve == curve.name)
                    found = &curve;
            if (!found)
                return fail("curve must be SI, VI, EI or LTI");
            element.curveK = found->k;
            element.curveAlpha = found->alpha;
        } else {
            if (!number("DELAY", 0, true, delayMs))
                return false;
            element.delayTicks = MsToTicks(delayMs);
        }
        // Block applies to under, overfreq and underfreq; over and iec reject it as an unknown
        // setting.
        if (element.kind != RelayElement::Kind::Over && element.kind != RelayElement::Kind::Iec)
            if (!number("BLOCK", 0, false, element.block))
                return false;
        if (!unknownKeys())
            return false;
        result.Add(std::move(element));
    }
    // Sizes the element states to the parsed elements, starting at tick 0.
    result.Reset(0);
    model = std::move(result);
    return true;
}

std::string RelayModel::FormatHelp()
{
    return
        "Relay model file (--relay FILE): one statement a line, '#' starts a comment, settings are\n"
        "key=value, times in milliseconds, channels as lists like 1,2,3 or 1-3.\n"
        "  channel LIST scale=S        relay units per KTU output unit on these channels (the test's\n"
        "                              scale factor; default 1). An amplitude code of full scale is\n"
        "                              3.5355 x S RMS; the output path gain is applied at the\n"
        "                              frequency the KTU generates.\n"
        "  latency MS                  time from a contact's movement until the input sees it\n"
        "                              (default 1.1, the delay the host takes off every input time)\n"
        "  nominal-frequency HZ        cycle length for the RMS of played-back waveforms (default 60)\n"
        "  over  input=N channels=L pickup=X delay=MS [dropout=0.95] [mode=any|all] [contact=no|nc]\n"
        "        definite time: picks up when a magnitude (mode=all: every one) reaches X, operates\n"
        "        MS later, resets below dropout x X\n"
        "  under input=N channels=L pickup=X delay=MS [dropout=1.05] [mode=any|all] [block=B]\n"
        "        definite time on a magnitude (mode=all: every one) at or below X; blocked while\n"
        "        every channel is below B (a dead circuit)\n"
        "  iec   input=N channels=L pickup=IS tms=T [curve=SI|VI|EI|LTI] [dropout=0.95] [mode=any|all]\n"
        "        inverse time: t = T x k / ((I/IS)^a - 1), SI k=0.14 a=0.02, VI 13.5/1, EI 80/2,\n"
        "        LTI 120/1; integrated tick by tick while I changes, instant reset\n"
        "  overfreq / underfreq input=N pickup=HZ delay=MS [channels=L block=B] [dropout=1]\n"
        "        definite time on the generated frequency\n"
        "  mho   input=N voltage=V current=I reach=OHM [angle=75] [offset=OHM] [delay=MS] [minimum=A]\n"
        "        [dropout=1.05] [k0=M@DEG] [loops=all|earth|phase|A-N,B-C,...]\n"
        "        impedance circle from OHM forward at the angle to the offset behind the origin. One\n"
        "        voltage and one current channel: Z = V / I. Three of each (VA,VB,VC and IA,IB,IC):\n"
        "        the loops of the fault, phase-earth V / (I + k0 (IA + IB + IC)), phase-phase\n"
        "        (Vx - Vy) / (Ix - Iy); operates when any measured loop lies inside; no operation on\n"
        "        a loop current below A\n"
        "  quad  input=N voltage=V current=I r=OHM x=OHM [angle=75] [delay=MS] [minimum=A] [dropout=1.05]\n"
        "        [k0=M@DEG] [loops=...]\n"
        "        quadrilateral: X up to x, R within +-r measured parallel to the line angle, between\n"
        "        the directional lines at -15 and 115 degrees; loops as for mho\n"
        "  loopback input=N output=M [delay=MS]\n"
        "        the input closes MS after contact output M closes and opens when it opens\n"
        "An input is closed while any element driving it has its contact closed. The KTU reports an\n"
        "input operation latency + debounce after the contact moved; the host takes the latency off,\n"
        "so its times read element operate time + debounce.\n";
}

std::string RelayModel::Describe() const
{
    std::string text;
    // Tick counts are divided by 10 to give the millisecond values Parse reads.
    text += "latency " + Number(latencyTicks_ / 10.0) + "\n";
    text += "nominal-frequency " + Number(nominalFrequency_) + "\n";
    for (int c = 1; c <= ChannelCount; ++c)
        text += "channel " + std::to_string(c) + " scale=" + Number(ChannelScale(c)) + "\n";
    for (const RelayElement& e : elements_) {
        std::string line = std::string(KindName(e.kind)) + " input=" + std::to_string(e.input);
        if (e.kind == RelayElement::Kind::Loopback) {
            line += " output=" + std::to_string(e.output) + " delay=" + Number(e.delayTicks / 10.0);
        } else if (e.kind == RelayElement::Kind::Mho || e.kind == RelayElement::Kind::Quad) {
            // A single-channel impedance element prints no loops or k0, since those apply only to
            // three-phase channels.
            if (e.voltageChannel > 0) {
                line += " voltage=" + std::to_string(e.voltageChannel) + " current=" + std::to_string(e.currentChannel);
            } else {
                line += " voltage=" + ChannelListText({e.voltageChannels.begin(), e.voltageChannels.end()}) +
                        " current=" + ChannelListText({e.currentChannels.begin(), e.currentChannels.end()}) +
                        " loops=" + LoopsText(e.loops) + " k0=" + Number(e.k0Magnitude) + "@" + Number(e.k0Angle);
            }
            if (e.kind == RelayElement::Kind::Mho)
                line += " reach=" + Number(e.reach) + (e.offset > 0 ? " offset=" + Number(e.offset) : std::string());
            else
                line += " r=" + Number(e.resistiveReach) + " x=" + Number(e.reactiveReach);
            line += " angle=" + Number(e.angle) + " delay=" + Number(e.delayTicks / 10.0) +
                    " minimum=" + Number(e.minimumCurrent) + " dropout=" + Number(e.dropout);
        } else {
            if (!e.channels.empty())
                line += " channels=" + ChannelListText(e.channels);
            if (e.allChannels)
                line += " mode=all";
            line += " pickup=" + Number(e.pickup);
            if (e.kind == RelayElement::Kind::Iec)
                line += " tms=" + Number(e.tms) + " curve=" + e.curve;
            else
                line += " delay=" + Number(e.delayTicks / 10.0);
            line += " dropout=" + Number(e.dropout);
            // Block is printed only when it is set.
            if (e.block > 0)
                line += " block=" + Number(e.block);
        }
        if (e.normallyClosed)
            line += " contact=nc";
        text += line + "\n";
    }
    return text;
}

void RelayModel::Reset(std::int64_t now)
{
    // Every element starts unpicked and unoperated. Committed and pending states agree, so a
    // Commit before any Evaluate changes nothing.
    committed_.assign(elements_.size(), ElementState{});
    pending_ = committed_;
    // Set one tick before now, so an Evaluate at now sees an elapsed time of 1 tick.
    committedTick_ = pendingTick_ = now - 1;
    contacts_ = pendingContacts_ = 0;
    // A normally closed contact is closed at rest, so its input bit starts set.
    for (const RelayElement& e : elements_)
        if (e.normallyClosed)
            contacts_ |= static_cast<std::uint8_t>(1u << (e.input - 1));
    pendingContacts_ = contacts_;
}

RelayModel::ElementState RelayModel::Step(const RelayElement& e, const ElementState& s, std::int64_t now,
                                          std::int64_t elapsed, const RelayQuantities& q) const
{
    ElementState n = s;
    if (e.kind == RelayElement::Kind::Loopback) {
        // Bit M-1 of the measured outputs.
        const bool closed = (q.outputs >> (e.output - 1)) & 1u;
        // changeTick marks the last change of the output, so the delay restarts on every change;
        // the loopback operates only after the output has stayed closed for the whole delay.
        if (closed != s.outputClosed) {
            n.outputClosed = closed;
            n.changeTick = now;
        }
        n.operated = n.outputClosed && now - n.changeTick >= e.delayTicks;
        return n;
    }
    bool active = false;
    double value = 0;
    switch (e.kind) {
    case RelayElement::Kind::Over:
    case RelayElement::Kind::Iec:
        value = e.allChannels ? Smallest(e, q) : Largest(e, q);
        // Once picked up, the threshold drops to pickup x dropout, and Tolerance lets a value set
        // exactly at pickup count. With pickup 5 and dropout 0.95, the element picks up at 5 and
        // holds down to 4.75.
        active = value >= e.pickup * (s.picked ? e.dropout : 1.0) * (1 - Tolerance);
        break;
    case RelayElement::Kind::Under:
        value = e.allChannels ? Largest(e, q) : Smallest(e, q);
        // The element is blocked unless the largest magnitude reaches block; with block 0 it is
        // never blocked.
        active = Largest(e, q) >= e.block && value <= e.pickup * (s.picked ? e.dropout : 1.0) * (1 + Tolerance);
        break;
    case RelayElement::Kind::OverFrequency:
    case RelayElement::Kind::UnderFrequency: {
        value = q.frequency;
        // A frequency of 0 or less means none was measured, and then the element never operates.
        const bool supervised = q.frequency > 0 && (e.channels.empty() || Largest(e, q) >= e.block);
        const double threshold = e.pickup * (s.picked ? e.dropout : 1.0);
        active = supervised && (e.kind == RelayElement::Kind::OverFrequency
                                    ? value >= threshold * (1 - FrequencyTolerance)
                                    : value <= threshold * (1 + FrequencyTolerance));
        break;
    }
    case RelayElement::Kind::Mho:
    case RelayElement::Kind::Quad:
        // Once picked up, the characteristic widens by the dropout. Tolerance widens it a little
        // more and lowers the minimum current slightly.
        active = ImpedanceOperates(e, q, (s.picked ? e.dropout : 1.0) * (1 + Tolerance),
                                   e.minimumCurrent * (1 - Tolerance));
        break;
    case RelayElement::Kind::Loopback:
        break;
    }
    // Leaving the operating region resets the element at once, timers included.
    if (!active)
        return ElementState{};
    if (e.kind == RelayElement::Kind::Iec) {
        const double ratio = value / e.pickup;
        // The operate time at the present current, in seconds. At or below pickup it is 0 and so
        // is the rate, so progress stops. Example: SI curve, tms 0.1, current twice IS gives 0.1 x
        // 0.14 / (2^0.02 - 1), about 1.00 s.
        const double seconds = ratio > 1 ? e.tms * e.curveK / (std::pow(ratio, e.curveAlpha) - 1) : 0;
        n.rate = seconds > 0 ? 1.0 / (seconds * TicksPerSecond) : 0;
        if (!s.picked) {
            n.picked = true;
            n.pickupTick = now;
            n.progress = 0;
        } else {
            // Progress is the fraction of the operate time already spent, advanced at this step's
            // rate, so a changing current is integrated; the pickup tick itself adds nothing.
            n.progress = s.progress + static_cast<double>(elapsed) * n.rate;
        }
        // Once operated, the element stays operated for as long as it remains active.
        n.operated = s.operated || n.progress >= 1 - 1e-9;
        return n;
    }
    if (!s.picked) {
        n.picked = true;
        n.pickupTick = now;
    }
    // Definite time: the element operates once delayTicks have passed since pickup.
    n.operated = now - n.pickupTick >= e.delayTicks;
    return n;
}

std::uint8_t RelayModel::Evaluate(std::int64_t now, const RelayQuantities& quantities)
{
    // Measured from the committed tick rather than the previous Evaluate, so repeated Evaluates at
    // different ticks all start from the same state.
    const std::int64_t elapsed = now - committedTick_;
    pending_.resize(elements_.size());
    std::uint8_t contacts = 0;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        pending_[i] = Step(elements_[i], committed_[i], now, elapsed, quantities);
        // Bit input-1 is set while the contact is closed, which means an operated normally open
        // element or an unoperated normally closed one. Several elements on one input combine by
        // OR.
        if (pending_[i].operated != elements_[i].normallyClosed)
            contacts |= static_cast<std::uint8_t>(1u << (elements_[i].input - 1));
    }
    pendingTick_ = now;
    pendingContacts_ = contacts;
    return contacts;
}

void RelayModel::Commit()
{
    // Adopts the result of the last Evaluate; without a Commit, the next Evaluate starts again
    // from the old state.
    committed_ = pending_;
    committedTick_ = pendingTick_;
    contacts_ = pendingContacts_;
}

std::int64_t RelayModel::NextEvent() const
{
    // Stays Never when no timer is running.
    std::int64_t next = Never;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const RelayElement& e = elements_[i];
        const ElementState& s = committed_[i];
        // An element that has already operated has no further event.
        if (s.operated)
            continue;
        if (e.kind == RelayElement::Kind::Loopback) {
            if (s.outputClosed)
                next = std::min(next, s.changeTick + e.delayTicks);
        } else if (e.kind == RelayElement::Kind::Iec) {
            if (s.picked && s.rate > 0) {
                // The ticks left at the committed rate, at least one tick after the committed
                // tick, so the result always lies ahead.
                const double ticks = std::ceil((1 - s.progress) / s.rate - 1e-9);
                next = std::min(next, committedTick_ + std::max<std::int64_t>(1, static_cast<std::int64_t>(ticks)));
            }
        } else if (s.picked) {
            // For loopback and definite-time elements, the event is the tick at which the delay
            // runs out.
            next = std::min(next, s.pickupTick + e.delayTicks);
        }
    }
    return next;
}

}  // namespace kov::sim
