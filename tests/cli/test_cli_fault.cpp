// kov8130-cli fault: the phasors it writes into a state against the textbook formulas worked here,
// the channels it leaves alone, what it prints, and its refusals (usage errors, faults the KTU cannot
// drive).

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>

#include "CliTestSupport.h"
#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"

using namespace kov::cli_test;

namespace {

const std::string kUut = std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut";
// KOV-D21 DISTANCE: IA IB IC IN (20 A per unit) on 1-4, VA VB VC (30 V per unit) on 5-7, VS on 8.
const std::string kSample = std::string(KOV_SOURCE_DIR) + "/data/samples/distance_zone1_old.rta";
constexpr double kPi = 3.14159265358979323846;
using C = std::complex<double>;
C Polar(double magnitude, double degrees) { return std::polar(magnitude, degrees * kPi / 180.0); }

class WithRelayDatabase : public ::testing::Environment {
public:
    void SetUp() override { kov::CurrentUut = std::make_unique<kov::RTA_UUT>(kUut); }
    void TearDown() override { kov::CurrentUut.reset(); }
};
const auto* const relayDatabase = ::testing::AddGlobalTestEnvironment(new WithRelayDatabase);

class CliFault : public CliFolderTest {
protected:
    Outcome Run(std::vector<std::string> arguments) const {
        arguments.push_back("--uut");
        arguments.push_back(kUut);
        return RunCli({}, arguments);
    }
    // A two-state test of the distance relay: state 2 a copy of state 1.
    std::string TwoStates() const {
        const Outcome run = Run({"states", kSample, "-o", File("two.rta"), "--append"});
        EXPECT_EQ(run.exit, 0) << run.err;
        return File("two.rta");
    }
    static C Channel(const kov::RTA_State& state, int channel) {
        const kov::ChannelSetting* setting = state.Channel(channel);
        return setting ? Polar(setting->Magnitude, setting->Phase) : C{};
    }
};

TEST_F(CliFault, WritesTheTextbookPhasorsIntoTheState) {
    const std::string input = TwoStates();
    kov::RTA_Test before;
    ASSERT_EQ(before.LoadFromFile(input), 0);

    // Each row's expected relay phasors, worked from the formulas: a phase-earth loop V = Z (I + k0 3I0),
    // a phase-phase loop V_x - V_y = Z (I_x - I_y), a source of 67 V behind Zs per phase.
    struct Row {
        std::vector<std::string> options;
        std::array<C, 3> v, i;
    };
    const C z = Polar(2.5, 75), k0 = Polar(0.8, -5), loop = z * (1.0 + k0);
    const C ea = 67.0, eb = Polar(67, -120), ec = Polar(67, 120);
    // B-C behind Zs = 2 x 3@80 (SIR 2 of the line), Z = 80 % of 3@80: I_B = (E_B - E_C) / (2 (Zs + Z)).
    const C zsBc = Polar(6, 80), zBc = Polar(2.4, 80), ibBc = (eb - ec) / (2.0 * (zsBc + zBc));
    // A-N behind Zs = 1@85 with the line's k0 in the source too: I_A = 3E / (2 Z1 + Z0), all totals.
    const C zsAn = Polar(1, 85), z1 = zsAn + z, z0 = (zsAn + z) * (1.0 + 3.0 * k0), iaAn = 3.0 * ea / (2.0 * z1 + z0);
    const C i0An = iaAn / 3.0;
    // The same behind a source whose own k0 is 0.5: its zero sequence is Zs (1 + 1.5).
    const C zs0 = zsAn * 2.5, iaOwn = 3.0 * ea / (2.0 * z1 + zs0 + z * (1.0 + 3.0 * k0)), i0Own = iaOwn / 3.0;
    const std::vector<Row> rows = {
        {{"--type", "A-N", "--z", "2.5@75", "--k0", "0.8@-5", "--current", "5"},
         {std::abs(loop) * 5.0, eb, ec},
         {Polar(5, -std::arg(loop) * 180 / kPi), 0.0, 0.0}},
        {{"--type", "A-N", "--z", "2.5@75", "--k0", "0.8@-5", "--voltage", "20"},
         {20.0, eb, ec},
         {Polar(20 / std::abs(loop), -std::arg(loop) * 180 / kPi), 0.0, 0.0}},
        {{"--type", "B-C", "--percent", "80", "--line", "3@80", "--sir", "2"},
         {ea, eb - zsBc * ibBc, ec + zsBc * ibBc},
         {0.0, ibBc, -ibBc}},
        {{"--type", "A-N", "--z", "0.64705+2.41481j", "--k0", "0.8@-5", "--source", "1@85"},
         {ea - zsAn * 2.0 * i0An - zsAn * (1.0 + 3.0 * k0) * i0An, eb - zsAn * (-i0An) - zsAn * (1.0 + 3.0 * k0) * i0An,
          ec - zsAn * (-i0An) - zsAn * (1.0 + 3.0 * k0) * i0An},
         {iaAn, 0.0, 0.0}},
        {{"--type", "A-N", "--z", "2.5@75", "--k0", "0.8@-5", "--source", "1@85", "--source-k0", "0.5"},
         {ea - zsAn * 2.0 * i0Own - zs0 * i0Own, eb + zsAn * i0Own - zs0 * i0Own, ec + zsAn * i0Own - zs0 * i0Own},
         {iaOwn, 0.0, 0.0}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> arguments{"fault", input, "-o", File("out.rta"), "--state", "2"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const Outcome run = Run(arguments);
        ASSERT_EQ(run.exit, 0) << row.options[1] << ": " << run.err;
        kov::RTA_Test after;
        ASSERT_EQ(after.LoadFromFile(File("out.rta")), 0);
        const kov::RTA_State& state = *after.State(2);
        for (int k = 0; k < 3; ++k) {
            // The test file keeps two decimals of magnitude and phase.
            const double tolerance = 0.006 + 0.0002 * std::abs(row.v[static_cast<std::size_t>(k)]);
            EXPECT_NEAR(std::abs(Channel(state, 5 + k) - row.v[static_cast<std::size_t>(k)]), 0.0, tolerance)
                << row.options[1] << " " << row.options.back() << " V" << k;
            EXPECT_NEAR(std::abs(Channel(state, 1 + k) - row.i[static_cast<std::size_t>(k)]), 0.0,
                        0.006 + 0.0002 * std::abs(row.i[static_cast<std::size_t>(k)]))
                << row.options[1] << " " << row.options.back() << " I" << k;
        }
        EXPECT_NEAR(std::abs(Channel(state, 4) - (row.i[0] + row.i[1] + row.i[2])), 0.0, 0.01) << "IN";
        // VS and state 1 are as they were.
        EXPECT_EQ(*state.Channel(8), *before.State(2)->Channel(8));
        for (int channel = 1; channel <= 8; ++channel)
            EXPECT_EQ(*after.State(1)->Channel(channel), *before.State(1)->Channel(channel)) << channel;
    }
}

TEST_F(CliFault, PrintShowsThePhasorsAndWritesNothing) {
    const Outcome run =
        Run({"fault", kSample, "--print", "--state", "1", "--type", "A-B", "--z", "2@80", "--current", "10"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("Fault A-B, Z 2.000@80.00 ohm"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("IA (channel 1)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("fault     10.000 A"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(File("out.rta")));
}

TEST_F(CliFault, AFaultTheKtuCannotDriveNamesTheChannel) {
    // 5 A into 30 ohm needs 150 V on VA; the channel reaches 30 x 5 / sqrt 2 = 106.066 V.
    WriteAll(File("out.rta"), "previous");
    const Outcome run = Run({"fault", kSample, "-o", File("out.rta"), "--state", "1", "--type", "A-N", "--z", "30@80",
                             "--current", "5"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("VA (channel 5): 150.000 V is 43.934 V above the channel's range of 106.066 V."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadAll(File("out.rta")), "previous");

    const Outcome missing = Run({"fault", kSample, "-o", File("out.rta"), "--state", "9", "--type", "A-N", "--z", "1",
                                 "--current", "5"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_NE(missing.err.find("no state 9"), std::string::npos) << missing.err;
}

TEST_F(CliFault, UsageErrors) {
    const std::vector<std::string> base{"fault", kSample, "-o", "out.rta"};
    const struct {
        std::vector<std::string> options;
        const char* message;
    } rows[] = {
        {{"--type", "A-N", "--z", "1", "--current", "5"}, "--state N missing"},
        {{"--state", "0", "--type", "A-N", "--z", "1", "--current", "5"}, "--state needs"},
        {{"--state", "1", "--z", "1", "--current", "5"}, "--type missing"},
        {{"--state", "1", "--type", "A-X", "--z", "1", "--current", "5"}, "--type must be"},
        {{"--state", "1", "--type", "A-N", "--current", "5"}, "impedance is missing"},
        {{"--state", "1", "--type", "A-N", "--z", "1+j2", "--current", "5"}, "--z needs an impedance"},
        {{"--state", "1", "--type", "A-N", "--z", "1", "--percent", "80", "--line", "1", "--current", "5"}, "not both"},
        {{"--state", "1", "--type", "A-N", "--percent", "80", "--current", "5"}, "--percent needs --line"},
        {{"--state", "1", "--type", "A-N", "--z", "1"}, "exactly one source model"},
        {{"--state", "1", "--type", "A-N", "--z", "1", "--current", "5", "--sir", "1"}, "exactly one source model"},
        {{"--state", "1", "--type", "A-N", "--z", "1", "--re-rl", "1", "--current", "5"}, "go together"},
        {{"--state", "1", "--type", "A-N", "--z", "1", "--k0", "1", "--re-rl", "1", "--xe-xl", "1", "--current", "5"},
         "not both"},
        {{"--state", "1", "--type", "A-N", "--z", "1", "--current", "-5"}, "test current must be above 0"},
        {{"--state", "1", "--type", "A-N", "--z", "1", "--current", "5", "--source-k0", "1"}, "goes with --source or --sir"},
        {{"--state", "1", "--type", "A-N", "--z", "1", "--current", "5", "--print"}, "leave out -o"},
        {{"--state", "1", "--type", "A-N", "--z", "1", "--current", "5", "--bogus"}, "unknown option"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> arguments = base;
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const Outcome run = Run(arguments);
        EXPECT_EQ(run.exit, 2) << row.message;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: kov8130-cli fault"), std::string::npos) << run.err;
    }
}

}  // namespace
