#include "sim/RelayModel.h"

#include <algorithm>
#include <cmath>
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

struct Curve {
    const char* name;
    double k;
    double alpha;
};
constexpr Curve IecCurves[] = {{"SI", 0.14, 0.02}, {"VI", 13.5, 1.0}, {"EI", 80.0, 2.0}, {"LTI", 120.0, 1.0}};

std::int64_t MsToTicks(double ms)
{
    return static_cast<std::int64_t>(std::llround(ms * TicksPerSecond / 1000.0));
}

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// "1,2,3", "1-3" or a mix; channels 1 to 12.
bool ReadChannelList(std::string_view text, std::vector<int>& channels)
{
    std::vector<std::string> parts;
    SplitFields(text, ',', parts);
    channels.clear();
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
        for (int c = *first; c <= *last; ++c)
            if (std::find(channels.begin(), channels.end(), c) == channels.end())
                channels.push_back(c);
    }
    return !channels.empty();
}

std::string ChannelListText(const std::vector<int>& channels)
{
    std::string text;
    for (int c : channels)
        text += (text.empty() ? "" : ",") + std::to_string(c);
    return text;
}

const char* KindName(RelayElement::Kind kind)
{
    switch (kind) {
    case RelayElement::Kind::Over: return "over";
    case RelayElement::Kind::Under: return "under";
    case RelayElement::Kind::Iec: return "iec";
    case RelayElement::Kind::OverFrequency: return "overfreq";
    case RelayElement::Kind::UnderFrequency: return "underfreq";
    case RelayElement::Kind::Mho: return "mho";
    case RelayElement::Kind::Loopback: return "loopback";
    }
    return "";
}

double Largest(const RelayElement& e, const RelayQuantities& q)
{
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
    return e.channels.empty() ? 0 : value;
}

}  // namespace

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
    Parse(DefaultText, model, error);
    return model;
}

bool RelayModel::Parse(std::string_view text, RelayModel& model, std::string& error)
{
    RelayModel result;
    const std::vector<std::string> lines = SplitLines(text);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string line = lines[index];
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        line = Trim(line);
        if (line.empty())
            continue;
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
        auto unknownKeys = [&]() {
            if (!values.empty())
                return fail("unknown setting " + values.begin()->first);
            if (!plain.empty())
                return fail("unexpected word " + plain.front());
            return true;
        };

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
            for (int c : channels)
                result.scale_[static_cast<std::size_t>(c - 1)] = scale;
            continue;
        }
        if (keyword == "LATENCY" || keyword == "NOMINAL-FREQUENCY") {
            if (plain.size() != 1)
                return fail(words[0] + " needs one value");
            const auto value = ReadFloat(plain.front());
            if (!value || *value < 0 || !std::isfinite(*value))
                return fail("bad value " + plain.front());
            if (keyword == "LATENCY") {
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
        else return fail("unknown keyword " + words[0]);

        double input = 0;
        if (!number("INPUT", 0, true, input))
            return false;
        if (input != std::trunc(input) || input < 1 || input > InputCount)
            return fail("input must be 1 to 6");
        element.input = static_cast<int>(input);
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
        if (element.kind == RelayElement::Kind::Mho) {
            double voltage = 0, current = 0;
            if (!number("VOLTAGE", 0, true, voltage) || !number("CURRENT", 0, true, current) ||
                !number("REACH", 0, true, element.reach) || !number("DELAY", 0, false, delayMs) ||
                !number("MINIMUM", 0, false, element.minimumCurrent) || !number("DROPOUT", 1.05, false, element.dropout))
                return false;
            if (auto it = values.find("ANGLE"); it != values.end()) {
                const auto value = ReadFloat(it->second);
                if (!value || !std::isfinite(*value))
                    return fail("bad value for ANGLE: " + it->second);
                element.angle = *value;
                values.erase(it);
            }
            if (voltage != std::trunc(voltage) || voltage < 1 || voltage > ChannelCount || current != std::trunc(current) ||
                current < 1 || current > ChannelCount)
                return fail("voltage and current must be channels 1 to 12");
            if (element.reach <= 0)
                return fail("reach must be above 0");
            if (element.dropout < 1)
                return fail("dropout of a mho element must be 1 or more");
            element.voltageChannel = static_cast<int>(voltage);
            element.currentChannel = static_cast<int>(current);
            element.delayTicks = MsToTicks(delayMs);
            if (!unknownKeys())
                return false;
            result.Add(std::move(element));
            continue;
        }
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
            element.allChannels = mode == "ALL";
            values.erase(it);
        }
        if (!number("PICKUP", 0, true, element.pickup))
            return false;
        if (element.pickup <= 0)
            return fail("pickup must be above 0");
        const bool under = element.kind == RelayElement::Kind::Under || element.kind == RelayElement::Kind::UnderFrequency;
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
        if (element.kind != RelayElement::Kind::Over && element.kind != RelayElement::Kind::Iec)
            if (!number("BLOCK", 0, false, element.block))
                return false;
        if (!unknownKeys())
            return false;
        result.Add(std::move(element));
    }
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
        "  mho   input=N voltage=V current=I reach=OHM [angle=75] [delay=MS] [minimum=A] [dropout=1.05]\n"
        "        impedance circle through the origin with diameter OHM at the angle, Z = V / I of\n"
        "        channels V and I (phase angles as set); no operation below the current A\n"
        "  loopback input=N output=M [delay=MS]\n"
        "        the input closes MS after contact output M closes and opens when it opens\n"
        "An input is closed while any element driving it has its contact closed. The KTU reports an\n"
        "input operation latency + debounce after the contact moved; the host takes the latency off,\n"
        "so its times read element operate time + debounce.\n";
}

std::string RelayModel::Describe() const
{
    std::string text;
    text += "latency " + Number(latencyTicks_ / 10.0) + "\n";
    text += "nominal-frequency " + Number(nominalFrequency_) + "\n";
    for (int c = 1; c <= ChannelCount; ++c)
        text += "channel " + std::to_string(c) + " scale=" + Number(ChannelScale(c)) + "\n";
    for (const RelayElement& e : elements_) {
        std::string line = std::string(KindName(e.kind)) + " input=" + std::to_string(e.input);
        if (e.kind == RelayElement::Kind::Loopback) {
            line += " output=" + std::to_string(e.output) + " delay=" + Number(e.delayTicks / 10.0);
        } else if (e.kind == RelayElement::Kind::Mho) {
            line += " voltage=" + std::to_string(e.voltageChannel) + " current=" + std::to_string(e.currentChannel) +
                    " reach=" + Number(e.reach) + " angle=" + Number(e.angle) + " delay=" + Number(e.delayTicks / 10.0) +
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
    committed_.assign(elements_.size(), ElementState{});
    pending_ = committed_;
    committedTick_ = pendingTick_ = now - 1;
    contacts_ = pendingContacts_ = 0;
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
        const bool closed = (q.outputs >> (e.output - 1)) & 1u;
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
        active = value >= e.pickup * (s.picked ? e.dropout : 1.0) * (1 - Tolerance);
        break;
    case RelayElement::Kind::Under:
        value = e.allChannels ? Largest(e, q) : Smallest(e, q);
        active = Largest(e, q) >= e.block && value <= e.pickup * (s.picked ? e.dropout : 1.0) * (1 + Tolerance);
        break;
    case RelayElement::Kind::OverFrequency:
    case RelayElement::Kind::UnderFrequency: {
        value = q.frequency;
        const bool supervised = q.frequency > 0 && (e.channels.empty() || Largest(e, q) >= e.block);
        const double threshold = e.pickup * (s.picked ? e.dropout : 1.0);
        active = supervised && (e.kind == RelayElement::Kind::OverFrequency
                                    ? value >= threshold * (1 - FrequencyTolerance)
                                    : value <= threshold * (1 + FrequencyTolerance));
        break;
    }
    case RelayElement::Kind::Mho: {
        // Z = V / I as a phasor; the circle passes through the origin with its diameter `reach`
        // at `angle`: Z lies inside when |Z - reach/2 at angle| <= reach/2.
        const double v = q.magnitude[static_cast<std::size_t>(e.voltageChannel - 1)];
        const double i = q.magnitude[static_cast<std::size_t>(e.currentChannel - 1)];
        if (i <= 0 || i < e.minimumCurrent * (1 - Tolerance))
            break;
        constexpr double Radian = 3.14159265358979323846 / 180;
        const double zAngle = (q.phase[static_cast<std::size_t>(e.voltageChannel - 1)] -
                               q.phase[static_cast<std::size_t>(e.currentChannel - 1)]) * Radian;
        const double radius = e.reach * (s.picked ? e.dropout : 1.0) / 2;
        const double dx = v / i * std::cos(zAngle) - radius * std::cos(e.angle * Radian);
        const double dy = v / i * std::sin(zAngle) - radius * std::sin(e.angle * Radian);
        active = std::hypot(dx, dy) <= radius * (1 + Tolerance);
        break;
    }
    case RelayElement::Kind::Loopback:
        break;
    }
    if (!active)
        return ElementState{};
    if (e.kind == RelayElement::Kind::Iec) {
        const double ratio = value / e.pickup;
        const double seconds = ratio > 1 ? e.tms * e.curveK / (std::pow(ratio, e.curveAlpha) - 1) : 0;
        n.rate = seconds > 0 ? 1.0 / (seconds * TicksPerSecond) : 0;
        if (!s.picked) {
            n.picked = true;
            n.pickupTick = now;
            n.progress = 0;
        } else {
            n.progress = s.progress + static_cast<double>(elapsed) * n.rate;
        }
        n.operated = s.operated || n.progress >= 1 - 1e-9;
        return n;
    }
    if (!s.picked) {
        n.picked = true;
        n.pickupTick = now;
    }
    n.operated = now - n.pickupTick >= e.delayTicks;
    return n;
}

std::uint8_t RelayModel::Evaluate(std::int64_t now, const RelayQuantities& quantities)
{
    const std::int64_t elapsed = now - committedTick_;
    pending_.resize(elements_.size());
    std::uint8_t contacts = 0;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        pending_[i] = Step(elements_[i], committed_[i], now, elapsed, quantities);
        if (pending_[i].operated != elements_[i].normallyClosed)
            contacts |= static_cast<std::uint8_t>(1u << (elements_[i].input - 1));
    }
    pendingTick_ = now;
    pendingContacts_ = contacts;
    return contacts;
}

void RelayModel::Commit()
{
    committed_ = pending_;
    committedTick_ = pendingTick_;
    contacts_ = pendingContacts_;
}

std::int64_t RelayModel::NextEvent() const
{
    std::int64_t next = Never;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const RelayElement& e = elements_[i];
        const ElementState& s = committed_[i];
        if (s.operated)
            continue;
        if (e.kind == RelayElement::Kind::Loopback) {
            if (s.outputClosed)
                next = std::min(next, s.changeTick + e.delayTicks);
        } else if (e.kind == RelayElement::Kind::Iec) {
            if (s.picked && s.rate > 0) {
                const double ticks = std::ceil((1 - s.progress) / s.rate - 1e-9);
                next = std::min(next, committedTick_ + std::max<std::int64_t>(1, static_cast<std::int64_t>(ticks)));
            }
        } else if (s.picked) {
            next = std::min(next, s.pickupTick + e.delayTicks);
        }
    }
    return next;
}

}  // namespace kov::sim
