// Drives the built kov8130-cli: exit codes, the exact texts on stderr and the files it writes.

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"
#include "CliTestSupport.h"

using namespace kov;
using namespace kov::cli_test;

namespace {

// Fixture inputs; every run passes kRelays with --uut unless a case checks what the tool picks
// without it.
const std::string kModel = std::string(KOV_SOURCE_DIR) + "/tests/fixtures/model/";
const std::string kExpected = std::string(KOV_SOURCE_DIR) + "/tests/fixtures/cli/";
const std::string kRelays = kModel + "relays.uut";

// Each test gets a private temporary folder from CliFolderTest, so outputs such as File("out.rta")
// never leak between tests.
class Cli : public cli_test::CliFolderTest {
protected:
    // Runs the tool with a settings store of its own (File("settings")), so the user's settings never
    // choose the database.
    Outcome Execute(const std::vector<std::string>& arguments) const {
        // The variable assignment prefixes only this one shell command; the trailing blank
        // separates it from the quoted program path that RunCli appends.
        return RunCli("KOV_SETTINGS_DIR=" + Quoted(File("settings")) + " ", arguments);
    }
};

// The next-state entries of every state of a test file, loaded against the fixture database.
std::vector<std::vector<int>> EntriesOf(const std::string& path) {
    // RTA_Test loads against CurrentUut, so the fixture database is installed first and dropped
    // again before returning, leaving no database loaded between calls.
    CurrentUut = std::make_unique<RTA_UUT>(kRelays);
    RTA_Test test;
    std::vector<std::vector<int>> entries;
    // A file that does not load yields an empty list instead of rows.
    if (test.LoadFromFile(path) != 0) return entries;
    for (int n = 1; n <= test.StateCount(); ++n) {
        std::vector<int> row;
        // Patterns are numbered 1 to 8 and states from 1; an entry of 0 ends the test, so
        // {0,...,0} is a final state.
        for (int j = 1; j <= 8; ++j) row.push_back(test.State(n)->NextStateOf(j));
        entries.push_back(row);
    }
    CurrentUut.reset();
    return entries;
}

}  // namespace

// Each case compares the exit code, stdout and stderr exactly: 0 with "OK\n" when the test file is
// valid, 1 with the editor's message and nothing on stdout otherwise.
TEST_F(Cli, CheckReportsOkOrTheEditorsMessage) {
    struct Case {
        std::vector<std::string> arguments;
        int exit;
        std::string out, err;
    };
    const std::string hour = kModel + "hour_unit.rta";
    const Case cases[] = {
        {{"check", kModel + "good_current.rta", "--uut", kRelays}, 0, "OK\n", ""},
        {{"check", "--uut=" + kRelays, kModel + "good_old.rta"}, 0, "OK\n", ""},
        {{"check", kModel + "next_state_beyond_count.rta", "--uut", kRelays}, 1, "",
         "ERR 23 - Required next state does not exist\n"},
        {{"check", hour, "--uut", kRelays}, 1, "",
         "ERR 23 - Invalid state run time unit which must be one of A, KA, V or KV : " + hour + ".\n"},
        {{"check", kModel + "missing.rta", "--uut", kRelays}, 1, "",
         "ERR 28 - Unable to open file : " + kModel + "missing.rta.\n"},
        {{"check", kModel + "good_current.rta", "--uut", kModel + "none.uut"}, 1, "",
         "ERR 28 - Unable to open file : " + kModel + "none.uut.\n"},
        {{"check", kModel + "unknown_relay.rta", "--uut", kRelays}, 1, "",
         "ERR 01 - UUT label does not exist : " + kModel + "unknown_relay.rta.\n"},
        // Without --uut the database delivered in the program folder is used.
        {{"check", kModel + "good_current.rta"}, 0, "OK\n", ""},
    };
    for (const Case& c : cases) {
        const Outcome run = Execute(c.arguments);
        // arguments[1] is the test file, or "--uut=..." in the second case, and tells a failing
        // case apart.
        EXPECT_EQ(run.exit, c.exit) << c.arguments[1];
        EXPECT_EQ(run.out, c.out) << c.arguments[1];
        EXPECT_EQ(run.err, c.err) << c.arguments[1];
    }
}

// Missing commands, unknown commands, missing or surplus operands, two state edits at once, and
// malformed numbers such as "a:1" or "1.5" must all exit 2 with a usage text on stderr.
TEST_F(Cli, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"check"},
        {"check", "a.rta", "b.rta"},
        {"check", "a.rta", "--uut"},
        {"check", "a.rta", "--old"},
        {"convert", kModel + "good_current.rta"},
        {"states", kModel + "good_current.rta", "-o", File("x.rta")},
        {"states", kModel + "good_current.rta", "-o", File("x.rta"), "--append", "--delete", "1"},
        {"states", kModel + "good_current.rta", "-o", File("x.rta"), "--move", "2"},
        {"states", kModel + "good_current.rta", "-o", File("x.rta"), "--copy", "a:1"},
        {"states", kModel + "good_current.rta", "-o", File("x.rta"), "--delete", "1.5"},
    };
    for (const auto& arguments : cases) {
        const Outcome run = Execute(arguments);
        // The empty argument list has no arguments[0], hence the guard.
        EXPECT_EQ(run.exit, 2) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(run.out, "");
        // The command's own usage line ("usage: kov8130-cli check ...") or the whole usage ("Usage: ...").
        std::string err = run.err;
        // Lowercasing lets one search accept both "usage:" and "Usage:".
        std::transform(err.begin(), err.end(), err.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_NE(err.find("usage:"), std::string::npos) << run.err;
    }
    // Several cases named x.rta as output; no refused command may have created it.
    EXPECT_FALSE(std::filesystem::exists(File("x.rta")));
}

// Converting the current layout reproduces the fixture exactly, and --old gives the old layout
// byte for byte. The old-to-current way is checked by next-state entries, not bytes.
TEST_F(Cli, ConvertWritesEitherLayoutByteForByte) {
    Outcome run = Execute({"convert", kModel + "good_current.rta", "-o", File("current.rta"), "--uut", kRelays});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(ReadAll(File("current.rta")), ReadAll(kModel + "good_current.rta"));

    run = Execute({"convert", kModel + "good_current.rta", "-o", File("old.rta"), "--old", "--uut", kRelays});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(ReadAll(File("old.rta")), ReadAll(kModel + "good_old.rta"));

    run = Execute({"convert", kModel + "good_old.rta", "-o", File("back.rta"), "--uut", kRelays});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(EntriesOf(File("back.rta")), EntriesOf(kModel + "good_current.rta"));
}

// A source that fails its check must not truncate or replace an existing output file.
TEST_F(Cli, FailedConvertLeavesTheTargetAlone) {
    const std::string target = File("target.rta");
    std::ofstream(target) << "previous contents";
    Outcome run = Execute({"convert", kModel + "hour_unit.rta", "-o", target, "--uut", kRelays});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(ReadAll(target), "previous contents");

    // The tool does not create missing folders; the failure names the output path with ERR 28.
    const std::string unwritable = File("no/such/folder.rta");
    run = Execute({"convert", kModel + "good_current.rta", "-o", unwritable, "--uut", kRelays});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "ERR 28 - Unable to open file : " + unwritable + ".\n");
}

// Example: --insert 2 shifts the old state 2 to 3, so state 1 now leads to 3 ({to3,to3,end}).
// --move 2:9 names a place beyond the count and still succeeds, leaving the order unchanged.
TEST_F(Cli, StatesEditsWithTheEditorsArguments) {
    // good_current.rta: state 1 leads to 2 on every pattern, state 2 ends the test.
    struct Case {
        std::vector<std::string> edit;
        std::vector<std::vector<int>> entries;
    };
    const std::vector<int> to2(8, 2), to3(8, 3), end(8, 0);
    const Case cases[] = {
        {{"--append"}, {to2, to3, end}},
        {{"--insert", "2"}, {to3, to3, end}},
        {{"--delete", "2"}, {end}},
        {{"--move", "1:2"}, {end, to2}},
        {{"--move", "2:9"}, {to2, end}},
        {{"--copy", "1:3"}, {to2, to3, end}},
        {{"--copy", "2:1"}, {end, to3, end}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"states", kModel + "good_current.rta", "-o", File("out.rta"), "--uut",
                                              kRelays};
        arguments.insert(arguments.end(), c.edit.begin(), c.edit.end());
        const Outcome run = Execute(arguments);
        // Rows are checked only after a successful run, so ASSERT stops this test at the first
        // failing edit.
        ASSERT_EQ(run.exit, 0) << c.edit[0] << ": " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(EntriesOf(File("out.rta")), c.entries) << c.edit[0] << " " << c.edit.back();
    }
    // Beyond the next-state entries, one edit is compared byte for byte against a stored expected
    // file.
    const Outcome run = Execute({"states", kModel + "good_current.rta", "-o", File("insert.rta"), "--insert", "2", "--uut",
                             kRelays});
    ASSERT_EQ(run.exit, 0);
    EXPECT_EQ(ReadAll(File("insert.rta")), ReadAll(kExpected + "good_current_insert2.rta"));
}

// Refused edits exit 1 with the program's own text and leave no output file behind. Example:
// --delete 3 on the two-state fixture names a state that does not exist.
TEST_F(Cli, StatesRefusalsUseTheProgramsTexts) {
    struct Case {
        std::vector<std::string> edit;
        std::string err;
    };
    const Case cases[] = {
        {{"--delete", "3"}, "ERR 56 - Error trying to access a non-existent state\n"},
        {{"--move", "0:1"}, "ERR 56 - Error trying to access a non-existent state\n"},
        {{"--insert", "4"}, "ERR 56 - Error trying to access a non-existent state\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"states", kModel + "good_current.rta", "-o", File("out.rta"), "--uut",
                                              kRelays};
        arguments.insert(arguments.end(), c.edit.begin(), c.edit.end());
        const Outcome run = Execute(arguments);
        EXPECT_EQ(run.exit, 1) << c.edit[0];
        EXPECT_EQ(run.err, c.err) << c.edit[0];
        EXPECT_FALSE(std::filesystem::exists(File("out.rta")));
    }

    // A full test: the editor's own information texts for Append and Copy.
    CurrentUut = std::make_unique<RTA_UUT>(kRelays);
    // The full test is built in process, so CurrentUut must hold the fixture database while it is
    // created and saved.
    RTA_Test full("KOV-R10");
    // A new test starts with one state, so 254 copies of state 1 bring it to 255, the limit the
    // messages name.
    for (int n = 2; n <= 255; ++n) ASSERT_EQ(full.AppendCopy(*full.State(1)), 0);
    ASSERT_TRUE(full.SaveToFile(File("full.rta")));
    CurrentUut.reset();
    Outcome run = Execute({"states", File("full.rta"), "-o", File("out.rta"), "--append", "--uut", kRelays});
    EXPECT_EQ(run.exit, 1);
    // The blank before the final line break belongs to the expected text.
    EXPECT_EQ(run.err, "Total state number can not exceed 255.\nAppend operation failed. \n");
    run = Execute({"states", File("full.rta"), "-o", File("out.rta"), "--copy", "1:2", "--uut", kRelays});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "Total state number can not exceed 255.\nThis state can not be copied.\n");
    run = Execute({"states", File("full.rta"), "-o", File("out.rta"), "--insert", "1", "--uut", kRelays});
    EXPECT_EQ(run.exit, 1);
    // --insert is refused with an ERR 00 message, unlike the two information texts above.
    EXPECT_EQ(run.err, "ERR 00 - Total number of states is out of range \n");
    EXPECT_FALSE(std::filesystem::exists(File("out.rta")));

    // The editor offers Delete and Move only while there is more than one state.
    CurrentUut = std::make_unique<RTA_UUT>(kRelays);
    RTA_Test single("KOV-R10");
    ASSERT_TRUE(single.SaveToFile(File("single.rta")));
    CurrentUut.reset();
    // Delete is refused even for state 1, because the file holds a single state.
    run = Execute({"states", File("single.rta"), "-o", File("out.rta"), "--delete", "1", "--uut", kRelays});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "ERR 56 - Error trying to access a non-existent state\n");
}

#ifdef KOV_CLI_SETTINGS
// The settings file under KOV_SETTINGS_DIR names a database by "FileName" in section "UUTinfo".
// Only a plain file name is looked up in the program folder; any other value loads the delivered
// database.
TEST_F(Cli, WithoutUutTheDatabaseNamedInTheSettingsIsLoadedFromTheProgramFolder) {
    const std::string program = std::string(KOV_PROGRAM_DIR) + "/";
    const std::string test = kModel + "good_current.rta";
    struct Case {
        std::string stored;  // "UUTinfo"/"FileName"
        int exit;
        std::string err;
    };
    const Case cases[] = {
        {"didarev1.uut", 0, ""},
        {"nosuch.uut", 1, "ERR 28 - Unable to open file : " + program + "nosuch.uut.\n"},
        // Only a file of the program folder is taken; anything else loads the delivered database.
        {"../nosuch.uut", 0, ""},
        {"sub/nosuch.uut", 0, ""},
        {"sub\\\\nosuch.uut", 0, ""},  // a backslash, escaped as the INI file needs it
        {"/nosuch/nosuch.uut", 0, ""},
        {"..", 0, ""},
        {"", 0, ""},
    };
    // The folder is made once; each case then overwrites the INI file with trunc, so one case's
    // value never lingers into the next.
    std::filesystem::create_directories(File("settings/KOV"));
    for (const Case& c : cases) {
        std::ofstream(File("settings/KOV/KOV-8130.ini"), std::ios::binary | std::ios::trunc)
            << "[UUTinfo]\nFileName=" << c.stored << "\n";
        // Without --uut only the settings choose the database; a missing program-folder file exits
        // 1 with its full path.
        const Outcome run = Execute({"check", test});
        EXPECT_EQ(run.exit, c.exit) << c.stored;
        EXPECT_EQ(run.err, c.err) << c.stored;
    }
    // --uut still wins over the settings.
    std::ofstream(File("settings/KOV/KOV-8130.ini"), std::ios::binary | std::ios::trunc)
        << "[UUTinfo]\nFileName=nosuch.uut\n";
    // The settings name a missing file here, so exit 0 shows that --uut overrides them.
    const Outcome run = Execute({"check", test, "--uut", kRelays});
    EXPECT_EQ(run.exit, 0) << run.err;
}
#endif
