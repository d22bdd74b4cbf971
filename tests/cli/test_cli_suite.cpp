// kov8130-cli suite on the virtual KTU: a small library in folders with blanks in their names, each
// relay folder with its own relay model; the lines, the exit codes and the JUnit report read back.

#include "CliTestSupport.h"

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <map>
#include <regex>

namespace kov::cli_test {
namespace {

const std::string kSample = std::string(KOV_SOURCE_DIR) + "/data/samples/overcurrent.rta";
const std::string kUut = std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut";

// The sample trips its input 1 in state 2 after the 51 element's delay.
std::string Expectation(double seconds) {
    return "KOV-8130 expected operation, version 1\r\nSTATE,INPUT,OPERATION,EXPECTED S,TOLERANCE %,TOLERANCE S\r\n"
           "2,1,OPERATE," +
           std::to_string(seconds) + ",1,0.005\r\n";
}

std::string Model(int delayMs) {
    return "channel 1-4 scale=20\nover input=1 channels=1-3 pickup=5 delay=" + std::to_string(delayMs) + "\n";
}

struct Case {
    std::string name, classname, verdict, message;
};

// testcase elements of the report, by name; the counts of the testsuites element.
std::map<std::string, Case> ReadReport(const std::string& path, std::map<std::string, int>& counts) {
    std::map<std::string, Case> cases;
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&file);
    Case* current = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString element = xml.name().toString();
        const auto attribute = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toString().toStdString(); };
        if (element == QLatin1String("testsuites")) {
            for (const char* name : {"tests", "failures", "errors", "skipped"}) counts[name] = std::stoi(attribute(name));
        } else if (element == QLatin1String("testcase")) {
            const std::string name = attribute("name");
            current = &cases[name];
            current->name = name;
            current->classname = attribute("classname");
            current->verdict = "pass";
            EXPECT_TRUE(std::regex_match(attribute("time"), std::regex("[0-9]+\\.[0-9]{3}"))) << attribute("time");
        } else if (current && (element == QLatin1String("failure") || element == QLatin1String("error") ||
                               element == QLatin1String("skipped"))) {
            current->verdict = element.toStdString();
            current->message = attribute("message");
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cases;
}

// Times and dates are the only bytes that may differ between two runs.
std::string WithoutTimes(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(( time| timestamp)="[^"]*")"), "$1=\"\"");
}

class CliSuiteTest : public CliFolderTest {
protected:
    void SetUp() override {
        CliFolderTest::SetUp();
        library_ = folder_ / "relay library";
        // Relay A trips after 100 ms as the test expects; relay B is set to 300 ms.
        for (const auto& [relay, delay] : {std::pair{"relay a", 100}, std::pair{"relay b", 300}}) {
            std::filesystem::create_directories(library_ / relay);
            WriteAll((library_ / relay / "relay.model").string(), Model(delay));
            std::filesystem::copy_file(kSample, library_ / relay / "oc trip.rta");
            WriteAll((library_ / relay / "oc trip.rtv").string(), Expectation(0.1));
        }
        // Without expectations: it runs and passes, or is skipped when they are required.
        std::filesystem::copy_file(kSample, library_ / "relay a" / "no expectations.rta");
    }

    Outcome Suite(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "suite");
        arguments.insert(arguments.end(), {"--uut", kUut});
        return RunCli("KOV_KTU_SIM_ARGS='--speed 50' ", arguments);
    }

    std::filesystem::path library_;
};

TEST_F(CliSuiteTest, VerdictsLinesExitCodesAndReport) {
    const std::string report = File("report one.xml");
    const Outcome run = Suite({library_.string(), "--virtual", "--jobs", "2", "--junit", report});
    EXPECT_EQ(run.exit, 3) << run.out << run.err;

    // One line per test in path order, whichever KTU finished first.
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0].rfind("PASS   relay library/relay a/no expectations  (", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("PASS   relay library/relay a/oc trip  (", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("FAIL   relay library/relay b/oc trip  (", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("State 2 input 1 TRIP: FAIL  300.000 ms"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "3 tests: 2 passed, 1 failed, 0 errors, 0 skipped (" +
                            lines[3].substr(lines[3].find('(') + 1));

    std::map<std::string, int> counts;
    const auto cases = ReadReport(report, counts);
    EXPECT_EQ(counts["tests"], 3);
    EXPECT_EQ(counts["failures"], 1);
    EXPECT_EQ(counts["errors"], 0);
    ASSERT_EQ(cases.size(), 2u);  // two names, the second one in two folders: keyed by the last
    const Case& failed = cases.at("oc trip");
    EXPECT_EQ(failed.classname, "relay library/relay b");
    EXPECT_EQ(failed.verdict, "failure");
    EXPECT_NE(failed.message.find("State 2 input 1 TRIP: FAIL"), std::string::npos) << failed.message;

    // The same library again: the same bytes apart from times and dates.
    const std::string again = File("report two.xml");
    const Outcome second = Suite({library_.string(), "--virtual", "--jobs", "1", "--junit", again});
    EXPECT_EQ(second.exit, 3) << second.err;
    EXPECT_EQ(WithoutTimes(ReadAll(report)), WithoutTimes(ReadAll(again)));
}

TEST_F(CliSuiteTest, FilterSkipsAndErrors) {
    // Only relay A: every verdict passes.
    const Outcome passing = Suite({(library_ / "relay a").string(), "--virtual"});
    EXPECT_EQ(passing.exit, 0) << passing.out << passing.err;

    // Required expectations: the test without them is skipped and does not count against the suite.
    const std::string report = File("skipped.xml");
    const Outcome skipped =
        Suite({library_.string(), "--virtual", "--filter", "relay a/*", "--require-expectations", "--junit", report});
    EXPECT_EQ(skipped.exit, 0) << skipped.out << skipped.err;
    EXPECT_NE(skipped.out.find("SKIP   relay library/relay a/no expectations"), std::string::npos) << skipped.out;
    std::map<std::string, int> counts;
    const auto cases = ReadReport(report, counts);
    EXPECT_EQ(counts["skipped"], 1);
    EXPECT_EQ(cases.at("no expectations").verdict, "skipped");

    // A test file that does not load and a relay model the virtual KTU refuses: errors with their
    // messages, exit 1 whatever else passed.
    WriteAll((library_ / "relay a" / "broken.rta").string(), "not a test\r\n");
    std::filesystem::create_directories(library_ / "bad model");
    std::filesystem::copy_file(kSample, library_ / "bad model" / "oc trip.rta");
    WriteAll((library_ / "bad model" / "relay.model").string(), "over input=9 channels=1 pickup=5 delay=100\n");
    const std::string errorReport = File("errors.xml");
    const Outcome errors = Suite({library_.string(), "--virtual", "--jobs", "3", "--junit", errorReport});
    EXPECT_EQ(errors.exit, 1) << errors.out << errors.err;
    EXPECT_NE(errors.out.find("ERROR  relay library/bad model/oc trip"), std::string::npos) << errors.out;
    EXPECT_NE(errors.out.find("relay.model"), std::string::npos) << errors.out;  // ktu-sim's own words
    EXPECT_NE(errors.out.find("ERROR  relay library/relay a/broken"), std::string::npos) << errors.out;
    EXPECT_NE(errors.out.find("FAIL   relay library/relay b/oc trip"), std::string::npos) << errors.out;
    counts.clear();
    ReadReport(errorReport, counts);
    EXPECT_EQ(counts["errors"], 2);
    EXPECT_EQ(counts["failures"], 1);
}

TEST_F(CliSuiteTest, UsageErrors) {
    struct Row {
        std::vector<std::string> arguments;
        int exit;
    };
    const std::string library = library_.string();
    const Row rows[] = {
        {{"--virtual"}, 2},                                   // no folder
        {{library, "--virtual", "--jobs", "0"}, 2},           // no job
        {{library, "--virtual", "--port", "/dev/null"}, 2},   // both
        {{library}, 2},                                       // neither
        {{library, "--virtual", "--waits", "sometimes"}, 2},  // unknown waits
        {{File("missing folder"), "--virtual"}, 1},           // nothing there
        {{library, "--virtual", "--filter", "nothing*"}, 1},  // no test left
    };
    for (const Row& row : rows) {
        const Outcome run = Suite(row.arguments);
        EXPECT_EQ(run.exit, row.exit) << row.arguments[0] << '\n' << run.err;
    }
}

}  // namespace
}  // namespace kov::cli_test
