#pragma once
// What the channel dialog draws before a run: one record channel over time in its primary units
// (a x + b), where playback starts, the span the state's maximum time plays, whether the state
// outlasts the record (the KTU then loops back to the start sample) and the range the KTU channel
// reaches (plus or minus 5 times its scale factor; the values are those the KTU is asked for, the
// recorded ones divided by the scale correction), so that clipping and
// looping are seen before anything is sent.
//
// Only numbers here: the window maps them to pixels with PreviewAxis and paints.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "comtrade/ComtradeReader.h"

namespace kov {

// A linear map from a value range onto a pixel range (either direction).
struct PreviewAxis {
    double low = 0.0, high = 1.0;        // values
    double pixelLow = 0.0, pixelHigh = 1.0;
    double ToPixel(double value) const;
    double ToValue(double pixel) const;
};

// Round tick values (1, 2 or 5 times a power of ten apart) covering low..high, at most maxCount.
std::vector<double> PreviewTicks(double low, double high, int maxCount);

struct PreviewRequest {
    double rate = 0.0;           // samples per second of the record
    int startSample = 1;         // 1-based first sample played
    double stateSeconds = 0.0;   // the state's maximum time in seconds (0: unknown)
    double limit = 0.0;          // KTU range in primary units, 5 x scale factor (0: unknown)
};

struct PreviewGeometry {
    double recordSeconds = 0.0;      // time of the last sample (sample 1 at 0)
    double startSeconds = 0.0;       // time of the start sample
    double playEndSeconds = 0.0;     // end of the shaded span (the record's end when the state loops)
    double loops = 0.0;              // times the span from the start sample plays in the state (above 1: loops)
    bool startAtEnd = false;         // the start sample is the last (or beyond): nothing plays, the
                                     // compiler refuses it (start sample not below the last)
    bool clipped = false;            // a played value lies beyond the KTU's range
    double valueLow = 0.0, valueHigh = 0.0;  // value axis: the samples and the limits, with a margin
    double peak = 0.0;               // largest magnitude among the played samples
};

// Geometry of the preview for the values (primary units, sample 1 first).
PreviewGeometry ComputePreview(const std::vector<double>& values, const PreviewRequest& request);

// Per pixel column, the lowest and highest value of the samples that fall in it and of the last
// sample before it (time axis from 0 to the record's end over `columns` columns), so that a stroke
// per column draws the trace without gaps; columns without a sample hold the last value before them.
std::vector<std::pair<double, double>> PreviewEnvelope(const std::vector<double>& values, double rate, int columns);

// The values a x + b of analog channel `channel` (field channel + 2) of the .dat lines; stops at the
// first line without a whole number there. Returns the values read.
std::vector<double> ChannelValues(const ComtradeLines& lines, int channel, double a, double b);

// The state's maximum time in seconds: value x 0.001 for "MSEC", 1 for "SEC", 60 for "MIN",
// 1 / frequency for "CYC"; 0 for anything else or a frequency of 0.
double StateSeconds(double value, const std::string& unit, double initialFrequency);

}  // namespace kov
