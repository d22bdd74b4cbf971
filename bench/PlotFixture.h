/*
 * Builds, once per process, the single test that the plot benchmarks share. A configuration is
 * applied, state 1 is copied until kMaxStates states exist, and then each state gets a max time,
 * channel settings, an output, one next-state row and a result, all derived from its number n, so
 * the states differ in a repeatable way.
 */
#pragma once
// A full test for the plot benchmarks: 255 states, 12 labelled channels (some ramping), every state
// with a result and a sense input operating, one next-state arrow each.

#include <string>

#include "model/RTA_Test.h"

namespace benchfixture {

inline const kov::RTA_Test& FullTest()
{
    using namespace kov;
    static const RTA_Test test = [] {
        RelayConfiguration configuration;
        configuration.RelayName = "KOV-R12";
        const char* labels[] = {"IA", "IB", "IC", "IN", "VA", "VB", "VC", "VN", "IA2", "IB2", "IC2", "VS"};
        for (int i = 0; i < kChannelCount; ++i) {
            // A label that starts with 'I' makes a current channel with 20.0 in A; every other
            // label makes a voltage channel with 100.0 in V.
            const bool current = labels[i][0] == 'I';
            configuration.Channels[static_cast<std::size_t>(i)] = {labels[i], current ? 20.0 : 100.0, current ? "A" : "V"};
        }
        configuration.InputLabels = {"TRIP", "CLOSE", "IN3", "IN4", "IN5", "IN6"};
        configuration.OutputLabels = {"BREAKER", "ALARM", "OUT3", "OUT4", "OUT5", "OUT6", "OUT7", "OUT8", "OUT9", "OUT10"};
        RTA_Test t;
        t.ApplyConfiguration(configuration);
        t.Reset();
        while (t.StateCount() < kMaxStates) t.AppendCopy(*t.State(1));
        for (int n = 1; n <= kMaxStates; ++n) {
            RTA_State& state = *t.State(n);
            // Every tenth state runs 30 SEC; the rest run 10 + n % 7 CYC, so state 13 gets 16 CYC.
            state.SetMaxTime({n % 10 == 0 ? 30.0 : 10.0 + n % 7, n % 10 == 0 ? "SEC" : "CYC"});
            for (int i = 1; i <= kChannelCount; ++i) {
                const bool current = labels[i - 1][0] == 'I';
                // Currents take 1 + n % 5 (1 to 5) and ramp by 0.5 only in every third state;
                // voltages stay at 60 with no ramp.
                state.ParseChannel(std::to_string(i), std::to_string(current ? 1.0 + n % 5 : 60.0),
                                   (n % 3 == 0 && current) ? "0.5" : "0", std::to_string(-120.0 * (i % 3)), configuration);
            }
            state.SetOutput(1 + n % 10, 0);
            for (int row = 1; row <= kNextStateCount; ++row)
                state.SetNextState(row, row == 2 ? (n % kMaxStates) + 1 : 0);
            RTA_Result result;
            result.Time = 5.0;
            result.FinalFrequency = 60.0;
            result.PreviousState = static_cast<std::uint8_t>(n - 1);
            result.NextState = static_cast<std::uint8_t>(n < kMaxStates ? n + 1 : 0);
            result.SetInput(1, ResultInput{42.5, ResultTimeText(42.5), "MSEC", false});
            state.SetResult(result);
        }
        return t;
    }();
    return test;
}

}  // namespace benchfixture
