// Geometry of the playback preview of the channel dialog.

#include "comtrade/PlaybackPreview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/Text.h"

namespace kov {

// An empty value range would divide by zero, so every value then maps to the middle of the pixel
// range; otherwise low lands on pixelLow and high on pixelHigh, whichever way the pixels run.
double PreviewAxis::ToPixel(double value) const {
    if (high == low) return 0.5 * (pixelLow + pixelHigh);
    return pixelLow + (value - low) / (high - low) * (pixelHigh - pixelLow);
}

// Inverse of ToPixel; a zero-width pixel range cannot be inverted and gives low.
double PreviewAxis::ToValue(double pixel) const {
    if (pixelHigh == pixelLow) return low;
    return low + (pixel - pixelLow) / (pixelHigh - pixelLow) * (high - low);
}

std::vector<double> PreviewTicks(double low, double high, int maxCount) {
    std::vector<double> ticks;
    if (!(high > low) || maxCount < 2 || !std::isfinite(low) || !std::isfinite(high)) return ticks;
    // The step is at least the range split into maxCount - 1 gaps, which keeps the count near
    // maxCount. Example: low 0, high 7, maxCount 5 gives rough 1.75 and power 1; the first factor
    // reaching 1.75 is 2, so step 2 and ticks 0, 2, 4, 6.
    const double rough = (high - low) / (maxCount - 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    // Each tick from its own index, so that no error adds up along the axis.
    for (long long k = static_cast<long long>(std::ceil(low / step - 1e-9)); k * step <= high + step * 1e-9; ++k)
        ticks.push_back(static_cast<double>(k) * step);
    return ticks;
}

PreviewGeometry ComputePreview(const std::vector<double>& values, const PreviewRequest& request) {
    PreviewGeometry g;
    const std::size_t count = values.size();
    // An empty record or a rate that is not positive (or NaN) leaves every field at its default.
    if (count == 0 || !(request.rate > 0.0)) return g;
    g.recordSeconds = static_cast<double>(count - 1) / request.rate;
    // startSample is 1-based; clamping keeps a start beyond the record on the last sample, so
    // available becomes 0 and startAtEnd is set.
    const std::size_t first =
        static_cast<std::size_t>(std::clamp<long long>(request.startSample - 1, 0, static_cast<long long>(count - 1)));
    g.startSeconds = static_cast<double>(first) / request.rate;
    const double available = g.recordSeconds - g.startSeconds;
    // The KTU plays the samples from the start sample to the last, one per sample period, and
    // begins again at the start sample while the state lasts.
    g.startAtEnd = !(available > 0.0);
    if (request.stateSeconds > 0.0) {
        // Example: 1001 samples at 1000 per second give recordSeconds 1.0; start sample 501 gives
        // startSeconds 0.5 and available 0.5; a 2 s state then gives loops 4 and playEndSeconds
        // min(1.0, 2.5) = 1.0.
        g.loops = available > 0.0 ? request.stateSeconds / available : 0.0;
        g.playEndSeconds = std::min(g.recordSeconds, g.startSeconds + request.stateSeconds);
    } else {
        g.playEndSeconds = g.recordSeconds;
    }
    // The small tolerance keeps an end that falls exactly on a sample time from rounding up to the
    // following sample.
    const std::size_t last = std::min(count - 1, static_cast<std::size_t>(std::ceil(g.playEndSeconds * request.rate - 1e-9)));
    // The axis spans every sample of the record, while peak and clipped below look only at the
    // played span first..last.
    double low = values[0], high = values[0];
    for (double v : values) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    for (std::size_t s = first; s <= last; ++s) {
        g.peak = std::max(g.peak, std::fabs(values[s]));
        if (request.limit > 0.0 && std::fabs(values[s]) > request.limit) g.clipped = true;
    }
    if (request.limit > 0.0) {
        low = std::min(low, -request.limit);
        high = std::max(high, request.limit);
    }
    // A flat trace gets a range of 2 around its value, so the axis never has zero height.
    if (high == low) {
        high += 1.0;
        low -= 1.0;
    }
    const double margin = 0.05 * (high - low);
    g.valueLow = low - margin;
    g.valueHigh = high + margin;
    return g;
}

std::vector<std::pair<double, double>> PreviewEnvelope(const std::vector<double>& values, double rate, int columns) {
    std::vector<std::pair<double, double>> envelope;
    if (values.empty() || columns < 1 || !(rate > 0.0)) return envelope;
    envelope.resize(static_cast<std::size_t>(columns));
    const double seconds = static_cast<double>(values.size() - 1) / rate;
    std::vector<bool> filled(static_cast<std::size_t>(columns), false);
    for (std::size_t s = 0; s < values.size(); ++s) {
        const double t = static_cast<double>(s) / rate;
        // The last sample has t equal to seconds and would fall in column `columns`, so it is held
        // to the last column; a one-sample record puts everything in column 0.
        const int column = seconds > 0.0 ? std::min(columns - 1, static_cast<int>(t / seconds * columns)) : 0;
        auto& cell = envelope[static_cast<std::size_t>(column)];
        if (!filled[static_cast<std::size_t>(column)]) {
            cell = {values[s], values[s]};
            filled[static_cast<std::size_t>(column)] = true;
        } else {
            cell.first = std::min(cell.first, values[s]);
            cell.second = std::max(cell.second, values[s]);
        }
    }
    // Each column reaches back to where the one before ended, so the trace is drawn without gaps when
    // a column holds one sample or none.
    std::vector<double> lastOf(envelope.size());
    // previous carries the value of the last sample in the columns already handled.
    double previous = values.front();
    std::size_t s = 0;
    for (std::size_t c = 0; c < envelope.size(); ++c) {
        const double from = previous;
        if (!filled[c]) {
            envelope[c] = {previous, previous};
            continue;
        }
        // Uses the column formula of the first pass to step s past the samples of columns up to c,
        // so previous ends as column c's last sample for the next column.
        while (s < values.size() &&
               (seconds > 0.0 ? std::min(columns - 1, static_cast<int>(static_cast<double>(s) / rate / seconds * columns)) : 0) <=
                   static_cast<int>(c))
            previous = values[s++];
        // Widening by the previous column's last value joins this column's stroke to the one
        // before.
        envelope[c].first = std::min(envelope[c].first, from);
        envelope[c].second = std::max(envelope[c].second, from);
    }
    return envelope;
}

std::vector<double> ChannelValues(const ComtradeLines& lines, int channel, double a, double b) {
    std::vector<double> values;
    if (channel < 1) return values;
    values.reserve(lines.Count());
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const std::string_view line = lines.Line(i);
        std::size_t start = 0;
        // Skipping channel + 1 commas puts start at field channel + 2; a line with fewer commas
        // leaves start at npos.
        for (int field = 0; field < channel + 1 && start != std::string_view::npos; ++field) {
            const std::size_t comma = line.find(',', start);
            start = comma == std::string_view::npos ? comma : comma + 1;
        }
        // Reading stops at the first bad line, so the result may hold fewer values than
        // lines.Count().
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find(',', start), line.size());
        const auto number = ReadInteger(line.substr(start, end - start));
        if (!number) break;
        // Example: a 0.5, b 1 and a sample of 200 give 101.
        values.push_back(*number * a + b);
    }
    return values;
}

double StateSeconds(double value, const std::string& unit, double initialFrequency) {
    const std::string u = UpperCase(Trim(unit));
    if (u == "MSEC") return value * 0.001;
    if (u == "SEC") return value;
    if (u == "MIN") return value * 60.0;
    // Example: 10 cycles at 50 Hz give 0.2 s.
    if (u == "CYC") return initialFrequency != 0.0 ? value / initialFrequency : 0.0;
    return 0.0;
}

}  // namespace kov
