#pragma once
// Loads a script into a KtuTest and runs it to its end on the virtual clock.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SimScript.h"
#include "sim/CommandStream.h"
#include "sim/RelayModel.h"
#include "sim/ScriptBuilder.h"
#include "sim/TestRunner.h"

namespace kov::sim::testing {

// A model with the scale factors of the test scripts (SimScript.h) and the given elements.
inline RelayModel Model(const std::string& text)
{
    RelayModel model;
    std::string error;
    EXPECT_TRUE(RelayModel::Parse(std::string(ModelScales) + text, model, error)) << error;
    return model;
}

// Loads script into test; returns the first error code met (0 when all was taken).
inline int Load(const std::string& script, KtuTest& test)
{
    ScriptBuilder builder(test);
    CommandStream stream;
    int first = 0;
    for (unsigned char byte : script) {
        if (!stream.Feed(byte))
            continue;
        StreamEvent event = stream.Take();
        int error = 0;
        if (event.kind == StreamEvent::Kind::Line && !event.text.empty())
            error = builder.ApplyLine(event.text);
        else if (event.kind == StreamEvent::Kind::Samples)
            error = builder.ApplySamples(event.channel, event.samples);
        else if (event.kind == StreamEvent::Kind::BadSamples)
            error = 2;
        if (error && !first)
            first = error;
    }
    return first;
}

// Runs the script against the model until the test ends (or `limit` ticks) and returns its lines.
inline std::vector<std::string> RunScript(const std::string& script, RelayModel model, std::int64_t limit = 100000000)
{
    KtuTest test;
    EXPECT_EQ(Load(script, test), 0);
    TestRunner runner(test, model);
    runner.Start();
    runner.AdvanceTo(limit);
    return runner.TakeLines();
}

// The first line that begins with prefix, or nullopt.
inline std::optional<std::string> LineStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return line;
    return std::nullopt;
}

// The tick written in the eight hexadecimal digits after the first "T" of a result line.
inline long long TickOf(const std::string& line)
{
    const auto t = line.find('T');
    return std::stoll(line.substr(t + 1, 8), nullptr, 16);
}

}  // namespace kov::sim::testing
