/*
 * Exercises the state and test model: the default states a relay configuration produces, the
 * neutral values accessors give for numbers out of range, deep copies, the 255-state limit and the
 * list edits that renumber next-state entries. TestWithEntries builds a test of plain one-channel
 * states with chosen next-state entries. Entries and Row turn a state's entries into eight-wide
 * vectors, so an expected row need only name its leading entries. The relay database environment
 * is registered once for the whole run, because some tests build their test from a relay name.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "model/RTA_Test.h"
#include "ModelFixtures.h"

using namespace kov;

namespace {

::testing::Environment* const relayDatabase =
    ::testing::AddGlobalTestEnvironment(new kov::testing_support::RelayDatabaseEnvironment);

RelayConfiguration SevenChannels() {
    RelayConfiguration configuration;
    const char* labels[] = {"IA", "IB", "IC", "IP", "VA", "VB", "VC"};
    // Channels 1 to 4 get the unit A and channels 5 to 7 the unit V, all with scale 10.
    // StateDefaults expects this split to come back as zero currents and 67 V voltages.
    for (int i = 0; i < 7; ++i) configuration.Channels[i] = {labels[i], 10.0, i < 4 ? "A" : "V"};
    configuration.InputLabels[0] = "TRIP";
    return configuration;
}

// A test of `count` default states whose entries are given per state (missing ones are 0).
RTA_Test TestWithEntries(int count, std::vector<std::vector<int>> entries) {
    RTA_Test test;
    RelayConfiguration configuration;
    configuration.Channels[0] = {"IA", 10.0, "A"};
    // The test and each of its states take a configuration with only channel 1, so the states
    // compared below differ only in name and next-state entries.
    test.ApplyConfiguration(configuration);
    // States are numbered from 1. Row n takes entries[n - 1], and element j of that row becomes
    // entry j + 1. States past entries.size() keep all eight entries at 0.
    for (int n = 1; n <= count; ++n) {
        RTA_State state(configuration);
        state.SetName("state " + std::to_string(n));
        if (n <= static_cast<int>(entries.size()))
            for (std::size_t j = 0; j < entries[n - 1].size(); ++j) state.SetNextState(static_cast<int>(j) + 1, entries[n - 1][j]);
        test.AppendCopy(state);
    }
    return test;
}

// Reads entries 1 to 8 of state n in order, giving the same eight-wide shape that Row builds for
// the expected side.
std::vector<int> Entries(const RTA_Test& test, int n) {
    std::vector<int> out;
    for (int j = 1; j <= 8; ++j) out.push_back(test.State(n)->NextStateOf(j));
    return out;
}

// Pads a short list with zeros to eight, so Row({3}) stands for entry 1 = 3 and entries 2 to 8 =
// 0.
std::vector<int> Row(std::initializer_list<int> first) {
    std::vector<int> row(first);
    row.resize(8, 0);
    return row;
}

}  // namespace

// A state built from SevenChannels has phasor channels 1 to 7 and no channel 8. The voltages are
// at 67 and the currents at 0, both in 0/-120/120 rotation. It has input 1 only, because only
// InputLabels[0] is set. Output 1 is 1, the maximum time is 60 CYC and the frequency is 60. A
// freshly built state does not count as modified.
TEST(StateDefaults, DefaultStateMagnitudesAndPhaseRotation) {
    const RTA_State state(SevenChannels());
    const double magnitudes[] = {0, 0, 0, 0, 67, 67, 67};
    const double phases[] = {0, -120, 120, 0, 0, -120, 120};
    for (int i = 1; i <= 7; ++i) {
        ASSERT_NE(state.Channel(i), nullptr);
        EXPECT_EQ(state.Channel(i)->Magnitude, magnitudes[i - 1]) << i;
        EXPECT_EQ(state.Channel(i)->Phase, phases[i - 1]) << i;
        EXPECT_EQ(state.Channel(i)->Kind, ChannelKind::Phasor);
    }
    EXPECT_EQ(state.Channel(8), nullptr);
    ASSERT_NE(state.Input(1), nullptr);
    EXPECT_EQ(state.Input(1)->ResultUnit, "CYC");
    EXPECT_EQ(state.Input(2), nullptr);
    EXPECT_EQ(state.Output(1), 1);
    EXPECT_EQ(state.MaxTimeWithUnitText(), "60.00   CYC");
    EXPECT_EQ(state.InitialFrequencyText(), "60.00");
    EXPECT_FALSE(state.IsModified());

    // A default-constructed state has no channels and output 0, and its maximum time has an empty
    // unit. Passing true as the second argument leaves out the channels but still creates the
    // inputs.
    const RTA_State bare;
    EXPECT_EQ(bare.Channel(1), nullptr);
    EXPECT_EQ(bare.Output(1), 0);
    EXPECT_EQ(bare.MaxTime().Unit, "");
    const RTA_State noChannels(SevenChannels(), true);
    EXPECT_EQ(noChannels.Channel(1), nullptr);
    EXPECT_NE(noChannels.Input(1), nullptr);
}

// Getters given numbers out of range return null, 1 for an output, 0 or "0" for a next state, and
// an empty text. Setters given bad numbers change nothing, so the state stays unmodified.
TEST(StateDefaults, NeutralValuesOutOfRange) {
    RTA_State state(SevenChannels());
    EXPECT_EQ(state.Channel(0), nullptr);
    EXPECT_EQ(state.Channel(13), nullptr);
    EXPECT_EQ(state.Input(7), nullptr);
    EXPECT_EQ(state.Output(0), 1);
    EXPECT_EQ(state.NextStateOf(9), 0);
    EXPECT_EQ(state.NextStateText(9), "0");
    EXPECT_EQ(state.MagnitudeText(13), "");
    EXPECT_EQ(state.InputDelayText(2), "");
    state.SetOutput(11, 0);
    state.SetNextState(0, 3);
    EXPECT_FALSE(state.IsModified());
}

// SetName compares trimmed texts: "  " equals the empty name, and "Fault" equals " Fault ". When
// they are equal the stored name keeps its spaces and the modified flag is not raised.
TEST(StateDefaults, SetNameComparesTrimmedTexts) {
    RTA_State state;
    state.SetName("  ");
    EXPECT_FALSE(state.IsModified());
    state.SetName(" Fault ");
    EXPECT_EQ(state.Name(), " Fault ");
    state.ClearModified();
    state.SetName("Fault");
    EXPECT_EQ(state.Name(), " Fault ");
    EXPECT_FALSE(state.IsModified());
}

// ResultTimeText(1.5) gives "   1.500", eight characters with three decimals. Assign copies the
// result and the channels into b, so later changes to a do not reach b. Assigning a bare state
// replaces b's contents completely, so b loses its result and its channels.
TEST(StateDefaults, AssignIsDeepAndCopiesTheResult) {
    RTA_State a(SevenChannels());
    RTA_Result result;
    result.Time = 5;
    result.SetInput(1, ResultInput{1.5, ResultTimeText(1.5), "CYC", false});
    a.SetResult(result);
    RTA_State b;
    b.Assign(a);
    ASSERT_NE(b.Result(), nullptr);
    EXPECT_EQ(b.Result()->Input(1)->TimeText, "   1.500");
    a.ClearResult();
    a.RemoveChannel(1);
    EXPECT_NE(b.Result(), nullptr);
    EXPECT_NE(b.Channel(1), nullptr);
    b.Assign(RTA_State());
    EXPECT_EQ(b.Result(), nullptr);
    EXPECT_EQ(b.Channel(1), nullptr);
}

// Labels, scales and the default voltages come from the relay database. Input 6 falls back to
// "IN6" and output 10 to "OUT10", while output 11 returns an empty label. An unknown relay name
// gives one state with no channels, and FirstUsedChannel still returns 1.
TEST(TestModel, TestForARelayTakesItsChannelsFromTheDatabase) {
    RTA_Test test("kov-r10");
    EXPECT_EQ(test.RelayName(), "kov-r10");
    EXPECT_EQ(test.ChannelLabel(4), "IP");
    EXPECT_EQ(test.ChannelScaleText(5), "30.00");
    EXPECT_EQ(test.InputLabel(6), "IN6");
    EXPECT_EQ(test.OutputLabel(10), "OUT10");
    EXPECT_EQ(test.OutputLabel(11), "");
    ASSERT_EQ(test.StateCount(), 1);
    EXPECT_EQ(test.State(1)->Channel(5)->Magnitude, 67.0);
    EXPECT_FALSE(test.IsModified());
    EXPECT_EQ(test.FirstUsedChannel(), 1);

    RTA_Test unknown("NO SUCH RELAY");
    EXPECT_EQ(unknown.ChannelLabel(1), "");
    EXPECT_EQ(unknown.FirstUsedChannel(), 1);
    ASSERT_EQ(unknown.StateCount(), 1);
    EXPECT_EQ(unknown.State(1)->Channel(1), nullptr);
}

TEST(TestModel, ListLimits) {
    RTA_Test test = TestWithEntries(1, {});
    // Fills the list to 255 states. Every way of adding a 256th state then returns 20003, and the
    // count stays at 255.
    for (int n = 2; n <= 255; ++n) ASSERT_EQ(test.AppendCopy(*test.State(1)), 0);
    EXPECT_EQ(test.AppendCopy(*test.State(1)), 20003);
    EXPECT_EQ(test.InsertCopy(0, *test.State(1)), 20003);
    EXPECT_EQ(test.EditStateList(StateListAppend, 1, 256), 20003);
    EXPECT_EQ(test.EditStateList(StateListInsert, 1, 1), 20003);
    EXPECT_EQ(test.EditStateList(StateListCopy, 1, 256), 20003);
    EXPECT_EQ(test.StateCount(), 255);
    // Deleting state 0 or 256 returns 20065. Once state 255 is deleted, State(255) is null, and
    // State(0) is always null.
    EXPECT_EQ(test.DeleteState(0), 20065);
    EXPECT_EQ(test.DeleteState(256), 20065);
    EXPECT_EQ(test.DeleteState(255), 0);
    EXPECT_EQ(test.State(255), nullptr);
    EXPECT_EQ(test.State(0), nullptr);
}

// InsertCopy takes its position modulo 256, so 257 acts as 1 and the copy becomes state 2,
// following the first state. With three states, position 9 is refused with 20065.
TEST(TestModel, InsertCopyPositionIsModulo256) {
    RTA_Test test = TestWithEntries(2, {});
    RTA_State named;
    named.SetName("inserted");
    ASSERT_EQ(test.InsertCopy(256 + 1, named), 0);
    EXPECT_EQ(test.State(2)->Name(), "inserted");
    EXPECT_EQ(test.InsertCopy(9, named), 20065);  // no such position
}

// One state-list edit: a test of count states with the before entries, one EditStateList call, and
// the expected count and entries for the listed states only.
struct EditCase {
    const char* what;
    int count;
    std::vector<std::vector<int>> before;
    int operation, from, to;
    int newCount;
    std::vector<std::pair<int, std::vector<int>>> expected;  // state number and its entries afterwards
};

class StateListEditing : public ::testing::TestWithParam<EditCase> {};

// A successful edit returns 0 and marks the test modified, even though ClearModified ran just
// before.
TEST_P(StateListEditing, RenumbersNextStates) {
    const EditCase& c = GetParam();
    RTA_Test test = TestWithEntries(c.count, c.before);
    test.ClearModified();
    ASSERT_EQ(test.EditStateList(c.operation, c.from, c.to), 0);
    EXPECT_TRUE(test.IsModified());
    ASSERT_EQ(test.StateCount(), c.newCount);
    for (const auto& [n, entries] : c.expected) EXPECT_EQ(Entries(test, n), entries) << "state " << n;
}

// In "insert before 2 of 3", references to old states 2 and 3 shift to 3 and 4, and the new state
// 2 points every entry at the state that follows it. In "append to 6", the zero entries of the old
// last state point at the new state 7, while entry 2 keeps 5. Copying to the end gives the copy
// all-zero entries, and the old last state links to it. Copying to position 2 keeps the copy's
// entries, renumbered like the others. After a delete, entries that referred to the deleted state
// become 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateListEditing,
    ::testing::Values(
        EditCase{"delete 3 of 5", 5, {{3, 4, 5}}, StateListDelete, 3, 0, 4, {{1, Row({0, 3, 4})}}},
        EditCase{"insert before 2 of 3", 3, {{1, 2}, {2}, {3, 2}}, StateListInsert, 1, 2, 4,
                 {{1, Row({1, 3})}, {2, Row({3, 3, 3, 3, 3, 3, 3, 3})}, {3, Row({3})}, {4, Row({4, 3})}}},
        EditCase{"move 1 of 3 to 3", 3, {{2}, {1}}, StateListMove, 1, 3, 3, {{1, Row({3})}, {3, Row({2})}}},
        EditCase{"move 3 of 4 to 1", 4, {{}, {}, {4}}, StateListMove, 3, 1, 4, {{1, Row({2})}}},
        EditCase{"move to end clamps to count", 3, {{3}, {}, {1}}, StateListMove, 1, 9, 3,
                 {{3, Row({3})}, {2, Row({3})}}},
        EditCase{"append to 6", 6, {{}, {}, {}, {}, {}, {0, 5}}, StateListAppend, 1, 7, 7,
                 {{6, Row({7, 5, 7, 7, 7, 7, 7, 7})}, {7, Row({})}}},
        EditCase{"copy 1 of 3 to end", 3, {{2, 3}, {3}, {}}, StateListCopy, 1, 4, 4,
                 {{3, Row({4, 4, 4, 4, 4, 4, 4, 4})}, {4, Row({0, 0})}}},
        EditCase{"copy 1 of 4 to 2", 4, {{2, 3}, {3}, {4}, {}}, StateListCopy, 1, 2, 5,
                 {{1, Row({3, 4})}, {2, Row({3, 4})}, {3, Row({4})}, {4, Row({5})}, {5, Row({})}}},
        // A copy to the last position takes that position; the old last state follows it.
        EditCase{"copy 1 of 3 to 3", 3, {{3, 2}, {3}, {1}}, StateListCopy, 1, 3, 4,
                 {{1, Row({4, 2})}, {2, Row({4})}, {3, Row({0, 4})}, {4, Row({1})}}},
        EditCase{"delete referenced last", 3, {{3, 2}, {3, 3}}, StateListDelete, 3, 0, 2,
                 {{1, Row({0, 2})}, {2, Row({0, 0})}}}));

// Each case names a state that does not exist, a target position out of range, or the unknown
// operation 7. Every one returns 20065 and leaves both the count and the modified flag unchanged.
TEST(TestModel, EditStateListRefusesPositionsThatNameNoState) {
    RTA_Test test = TestWithEntries(3, {{2}});
    test.ClearModified();
    const struct {
        int operation, from, to;
    } cases[] = {{StateListDelete, 0, 0}, {StateListDelete, 4, 0}, {StateListMove, 4, 1}, {StateListMove, 1, 0},
                 {StateListInsert, 1, 0}, {StateListInsert, 1, 5}, {StateListCopy, 0, 1}, {StateListCopy, 1, 0},
                 {7, 1, 1}};
    for (const auto& c : cases) EXPECT_EQ(test.EditStateList(c.operation, c.from, c.to), 20065);
    EXPECT_EQ(test.StateCount(), 3);
    EXPECT_FALSE(test.IsModified());
}

// State 2, entry 4 points at 7 in a test of three states. After two more entries go out of range,
// the offender reported is the one in state 3, entry 2, not the earlier one in state 1, entry 8.
// Entries 3, 2 and 1 all lie within the count, so that test passes.
TEST(TestModel, CheckNextStatesReportsTheLastOffender) {
    RTA_Test test = TestWithEntries(3, {{}, {0, 0, 0, 7}});
    int state = 0, entry = 0;
    EXPECT_FALSE(test.CheckNextStates(state, entry));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(entry, 4);
    test.State(1)->SetNextState(8, 9);
    test.State(3)->SetNextState(2, 4);
    EXPECT_FALSE(test.CheckNextStates(state, entry));
    EXPECT_EQ(state, 3);
    EXPECT_EQ(entry, 2);
    RTA_Test fine = TestWithEntries(3, {{3, 2, 1}});
    EXPECT_TRUE(fine.CheckNextStates(state, entry));
}

// Applying the configuration adds channels 2 to 7 and input 1 to the existing states. Channel 1,
// now unlabelled, keeps its settings, so FirstUsedChannel moves to 2. The relay name is cut to 20
// characters, including the trailing space.
TEST(TestModel, ApplyConfigurationAddsMissingSettingsAndKeepsOthers) {
    RTA_Test test = TestWithEntries(2, {});
    test.ClearModified();
    RelayConfiguration configuration = SevenChannels();
    configuration.Channels[0] = {};  // channel 1 no longer used: its settings stay
    configuration.RelayName = "A relay name longer than twenty";
    test.ApplyConfiguration(configuration);
    EXPECT_TRUE(test.IsModified());
    EXPECT_EQ(test.RelayName(), "A relay name longer ");
    for (int n = 1; n <= 2; ++n) {
        EXPECT_NE(test.State(n)->Channel(1), nullptr);
        EXPECT_NE(test.State(n)->Channel(7), nullptr);
        EXPECT_NE(test.State(n)->Input(1), nullptr);
    }
    EXPECT_EQ(test.FirstUsedChannel(), 2);
}

// After Reset with the COMTRADE flag set, the test has one state with no channels and counts as
// modified.
TEST(TestModel, ResetAndComtradeFlag) {
    RTA_Test test("KOV-R10");
    test.SetHasComtrade(true);
    test.Reset();
    ASSERT_EQ(test.StateCount(), 1);
    EXPECT_EQ(test.State(1)->Channel(1), nullptr);
    EXPECT_TRUE(test.IsModified());
    // Editing commands build their default states with channels whatever the flag says.
    ASSERT_EQ(test.EditStateList(StateListAppend, 1, 2), 0);
    EXPECT_NE(test.State(2)->Channel(1), nullptr);
}

// Copying a test copies its states, not pointers to them: renaming a state or changing the
// description in the copy leaves the original unchanged.
TEST(TestModel, CopiesAreDeep) {
    RTA_Test test("KOV-R10");
    RTA_Test copy = test;
    copy.State(1)->SetName("changed");
    copy.SetDescription("other");
    EXPECT_EQ(test.State(1)->Name(), "");
    EXPECT_EQ(test.Description(), "");
    EXPECT_NE(test.State(1), copy.State(1));
}
