#pragma once
// The verdicts of a suite as JUnit XML, the format CI servers read: testsuites, one testsuite per
// folder (in the order the tests were listed), one testcase per test. Two runs with the same
// verdicts give the same bytes apart from the times and the date.

#include <string>
#include <vector>

namespace kov::cli {

enum class SuiteVerdict { Pass, Fail, Error, Skipped };

struct SuiteCaseResult {
    std::string Name;
    std::string Folder;   // classname
    SuiteVerdict Verdict = SuiteVerdict::Pass;
    std::string Message;  // FAIL: the first failed expectation; ERROR: the message; SKIPPED: why
    std::string Detail;   // FAIL: every verdict line of the failed runs
    double Seconds = 0.0;
};

// Writes the report to path, timestamp being the suite's start (ISO 8601) (replacing a previous file only once the new one is complete); false
// with the reason in problem.
bool WriteJUnitReport(const std::string& path, const std::vector<SuiteCaseResult>& results, double totalSeconds,
                      const std::string& timestamp, std::string& problem);

// The report's bytes; timestamp is the suite's start (ISO 8601).
std::string JUnitReportText(const std::vector<SuiteCaseResult>& results, double totalSeconds,
                            const std::string& timestamp);

}  // namespace kov::cli
