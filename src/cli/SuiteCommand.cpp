// kov8130-cli suite PATH... [--virtual | --port DEV] [--jobs N] [--junit OUT.xml] [--records]
// [--filter GLOB] [--times N] [--require-expectations] [--waits fixed|answer] [--baud N]
// [--protocol xmodem|ascii] [--uut DB.uut]: runs a library of relay tests and gives each a verdict.
//
// Every .rta under the folders and files given runs with its expectations (.rtv beside it) and, on
// the virtual KTU, with the relay model that belongs to it: "relay.model" in the test's folder or
// the nearest parent folder, else the virtual KTU's built-in model. One line per test in a stable
// order (PASS, FAIL with the first failed expectation, ERROR with the message, SKIP), a summary,
// and the exit code: 0 every test passed or was skipped, 3 every test ran and some verdict failed,
// 1 some test could not run, 2 usage.
//
// --jobs N runs N virtual KTUs side by side, each on its own pseudo-terminal with its own line
// settings and its own folder for the compiled scripts; with --port the tests run one at a time.
// --model FILE runs every test against that relay model instead of its own (a changed setting).
// --records keeps every run in the test records, each test's runs as a series of its own.

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JUnitReport.h"
#include "cli/LinkSession.h"
#include "cli/SuiteTests.h"
#ifdef KOV_CLI_RECORDS
#include "cli/RecordsOptions.h"
#endif
#include "link/CommLink.h"
#include "link/RunSeries.h"
#include "link/VirtualKtu.h"
#include "model/Text.h"
#include "settings/QtText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace kov::cli {

namespace {

constexpr std::string_view kSynopsis =
    "kov8130-cli suite PATH... [--virtual | --port DEV] [--jobs N] [--junit OUT.xml] [--records] "
    "[--filter GLOB] [--times N] [--require-expectations] [--waits fixed|answer] [--baud N] "
    "[--protocol xmodem|ascii] [--model FILE] [--uut DB.uut]";

// Self-pipe between the SIGINT handler and the event loop: the handler writes a byte to end 1, and
// a socket notifier on end 0 reacts inside the loop. Both stay -1 until Run creates the pipe.
int interruptPipe[2] = {-1, -1};

// Uses only write() in the handler and then restores the default action, so a second Ctrl+C ends
// the process at once instead of waiting for the suite to stop.
void OnSuiteInterrupt(int) {
    const char c = 1;
    (void)!::write(interruptPipe[1], &c, 1);
    std::signal(SIGINT, SIG_DFL);
}

// One test's result and whether it has its final verdict; done is set only in Complete.
struct CaseState {
    SuiteCaseResult result;
    bool done = false;
};

// One KTU and what runs on it: the virtual KTU (when used), the link, the run series, the folder
// its scripts are compiled into, and the test under way.
struct Job {
    // Private folder for this job's compiled script, so parallel jobs never write the same script
    // file.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<VirtualKtu> ktu;
    std::unique_ptr<CommLink> link;
    std::unique_ptr<RunSeries> series;
    std::unique_ptr<RTA_Test> test;
    // Checked with modelSet so the first test always sets the KTU's arguments, even when its model
    // path is empty.
    std::filesystem::path model;  // the relay model the virtual KTU was started with
    bool modelSet = false;
    // Index of the test now running on this job, -1 while idle; Running and the series callbacks
    // rely on it.
    int index = -1;
    QElapsedTimer clock;
    // Last reason reported by the virtual KTU's Failed signal; appended to a failed run's message
    // and cleared at each test's start.
    QString ktuFailure;
    // Whether a run of the current test has already failed; the first failed run's message
    // replaces any earlier one, and later failures keep it.
    bool anyFailed = false;
#ifdef KOV_CLI_RECORDS
    std::unique_ptr<RunRecords> records;
#endif
};

std::string VerdictLine(const RTA_Test& test, const StateVerdict& state, int input) {
    // input is 1-based, the Inputs array 0-based.
    const InputVerdict& verdict = state.Inputs[static_cast<std::size_t>(input - 1)];
    return "State " + std::to_string(state.State) + " input " + std::to_string(input) + " " + test.InputLabel(input) +
           ": " + verdict.Text();
}

std::string FormatSeconds(double seconds) {
    char text[32];
    // Two decimals, for example 1.5 becomes "1.50 s".
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

class Suite {
public:
    // Keeps one CaseState per test in the given order and builds the jobs up front.
    Suite(std::vector<SuiteTest> tests, const CommSettings& settings, bool useVirtual, int jobs, int times,
          bool requireExpectations, bool records)
        : tests_(std::move(tests)), settings_(settings), virtual_(useVirtual), times_(times),
          requireExpectations_(requireExpectations), records_(records) {
        cases_.resize(tests_.size());
        for (std::size_t i = 0; i < tests_.size(); ++i) {
            cases_[i].result.Name = tests_[i].Name;
            cases_[i].result.Folder = tests_[i].Folder;
        }
        // Job count is clamped to 1..number of tests; for example --jobs 8 with 3 tests gives 3
        // jobs.
        const int count = std::max(1, std::min<int>(jobs, static_cast<int>(tests_.size())));
        for (int n = 0; n < count; ++n) jobs_.push_back(MakeJob());
    }

    // Runs every test; returns the exit code.
    int Run(const std::string& junitPath) {
        // UTC start time in ISO form, passed to the JUnit report.
        const std::string started = ConsoleFromQt(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        QElapsedTimer total;
        total.start();
        // The pipe is created once per process; both ends are non-blocking so the handler's write
        // never blocks and the drain loop stops when the pipe is empty.
        if (interruptPipe[0] < 0 && ::pipe(interruptPipe) == 0) {
            ::fcntl(interruptPipe[0], F_SETFL, O_NONBLOCK);
            ::fcntl(interruptPipe[1], F_SETFL, O_NONBLOCK);
        }
        QSocketNotifier interrupt(interruptPipe[0], QSocketNotifier::Read);
        // Drains every pending byte before interrupting, so several Ctrl+C bytes cause one
        // Interrupt call per notification.
        QObject::connect(&interrupt, &QSocketNotifier::activated, [this] {
            char buffer[16];
            while (::read(interruptPipe[0], buffer, sizeof buffer) > 0) {
            }
            Interrupt();
        });
        // The handler is installed only after the notifier is connected, so no byte is written
        // before something reads it.
        std::signal(SIGINT, OnSuiteInterrupt);
        // Start may complete tests at once (load errors, skips), so every test can be done before
        // the loop; exec runs only when some test is still out.
        for (auto& job : jobs_) StartNext(*job);
        if (!AllDone()) loop_.exec();
        std::signal(SIGINT, SIG_DFL);
        const double seconds = static_cast<double>(total.elapsed()) / 1000.0;
        // Stops any virtual KTU still running; StartNext has already stopped the idle ones.
        for (auto& job : jobs_)
            if (job->ktu) job->ktu->Stop();

        int passed = 0, failed = 0, errors = 0, skipped = 0;
        std::vector<SuiteCaseResult> results;
        for (const CaseState& state : cases_) {
            results.push_back(state.result);
            switch (state.result.Verdict) {
            case SuiteVerdict::Pass: ++passed; break;
            case SuiteVerdict::Fail: ++failed; break;
            case SuiteVerdict::Error: ++errors; break;
            case SuiteVerdict::Skipped: ++skipped; break;
            }
        }
        std::cout << '\n'
                  << cases_.size() << " tests: " << passed << " passed, " << failed << " failed, " << errors
                  << " errors, " << skipped << " skipped (" << FormatSeconds(seconds) << ")" << std::endl;
        // Errors give 1, else any failure gives 3, else 0; skipped tests count as success. A JUnit
        // write failure overrides the code with Report's.
        int code = errors > 0 ? kExitFailure : failed > 0 ? kExitVerdictFail : kExitSuccess;
        if (!junitPath.empty()) {
            std::string problem;
            if (!WriteJUnitReport(junitPath, results, seconds, started, problem)) code = Report(problem);
        }
        return code;
    }

private:
    // Each job gets its own temporary folder, its own link with the shared settings and, in
    // virtual mode, its own KTU; the raw pointer captured in the lambdas stays valid because the
    // job owns the objects that emit the signals.
    std::unique_ptr<Job> MakeJob() {
        auto job = std::make_unique<Job>();
        job->folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kov8130-suite-XXXXXX"));
        job->link = std::make_unique<CommLink>();
        job->link->SetSettings(settings_);
        if (virtual_) {
            job->ktu = std::make_unique<VirtualKtu>();
            Job* raw = job.get();
            QObject::connect(job->ktu.get(), &VirtualKtu::Failed, [raw](const QString& reason) { raw->ktuFailure = reason; });
            job->link->UseVirtualKtu(job->ktu.get());
        }
        job->series = std::make_unique<RunSeries>(*job->link);
        Job* raw = job.get();
        QObject::connect(job->series.get(), &RunSeries::RunFinished, [this, raw](const RunOutcome& outcome) {
            OnRunFinished(*raw, outcome);
        });
        QObject::connect(job->series.get(), &RunSeries::SeriesEnded, [this, raw](int, int) { OnSeriesEnded(*raw); });
        return job;
    }

    bool AllDone() const {
        for (const CaseState& state : cases_)
            if (!state.done) return false;
        return true;
    }

    // Records the final verdict, prints any lines now ready and leaves the event loop once the
    // last test is done.
    void Complete(int index, SuiteVerdict verdict, const std::string& message, double seconds) {
        CaseState& state = cases_[static_cast<std::size_t>(index)];
        state.result.Verdict = verdict;
        state.result.Message = message;
        state.result.Seconds = seconds;
        state.done = true;
        PrintReady();
        if (AllDone()) loop_.quit();
    }

    // Lines go out in the tests' order as soon as every test before them has its verdict.
    void PrintReady() {
        // printed_ is the first unprinted test; the loop stops at the first one without a verdict,
        // so a slow early test holds back the lines after it.
        while (printed_ < cases_.size() && cases_[printed_].done) {
            const SuiteCaseResult& r = cases_[printed_].result;
            // Indexed by the enum's underlying value, so SuiteVerdict must be Pass, Fail, Error,
            // Skipped as 0 to 3 in that order.
            static constexpr const char* kWords[] = {"PASS ", "FAIL ", "ERROR", "SKIP "};
            std::cout << kWords[static_cast<int>(r.Verdict)] << "  " << r.Folder << '/' << r.Name << "  ("
                      << FormatSeconds(r.Seconds) << ")";
            if (!r.Message.empty()) std::cout << "  " << r.Message;
            std::cout << std::endl;
            ++printed_;
        }
    }

    // Takes tests in order until one actually starts; tests that end at once are completed and the
    // next is tried. With none left the job goes idle, and when stopping, tests never started are
    // closed as errors.
    void StartNext(Job& job) {
        while (!stopping_ && next_ < tests_.size()) {
            const int index = static_cast<int>(next_++);
            if (Start(job, index)) return;
        }
        job.index = -1;
        // Nothing left for this KTU: it goes now rather than at the end.
        if (job.ktu && !stopping_) job.ktu->Stop();
        if (stopping_) {
            for (std::size_t i = 0; i < cases_.size(); ++i)
                if (!cases_[i].done && !Running(static_cast<int>(i)))
                    Complete(static_cast<int>(i), SuiteVerdict::Error, "Stopped before it ran.", 0.0);
        }
        if (AllDone()) loop_.quit();
    }

    // True when some job has this test under way; used so stopping never completes a test whose
    // series is still ending.
    bool Running(int index) const {
        for (const auto& job : jobs_)
            if (job->index == index) return true;
        return false;
    }

    // Starts the test on the job's KTU; false when it ended at once (could not load, skipped).
    bool Start(Job& job, int index) {
        const SuiteTest& test = tests_[static_cast<std::size_t>(index)];
        // The clock starts before loading, so Elapsed includes load time for errors found here.
        job.clock.start();
        if (!job.folder->isValid()) {
            Complete(index, SuiteVerdict::Error,
                     "No folder for the compiled test: " + ConsoleFromQt(job.folder->errorString()), 0.0);
            return false;
        }
        job.test = std::make_unique<RTA_Test>();
        const std::string path = test.Path.string();
        const Status status = job.test->LoadFromFile(path);
        if (status != 0) {
            // A nonzero status is a message id, shown with the test's path.
            Complete(index, SuiteVerdict::Error, RTA_Exception(static_cast<MessageId>(status), path).Show(), Elapsed(job));
            return false;
        }
        // Expectation problems are warnings only; the test still runs.
        for (const std::string& problem : job.test->ExpectationProblems())
            std::cerr << "Warning: " << path << ": " << problem << '\n';
        // Only with --require-expectations: a test without expectations is skipped with zero
        // seconds.
        if (requireExpectations_ && !HasExpectations(*job.test)) {
            Complete(index, SuiteVerdict::Skipped, "no expectations", 0.0);
            return false;
        }
        int stateNumber = 0, entry = 0;
        // On failure CheckNextStates fills in the state and entry of the first missing next state.
        if (!job.test->CheckNextStates(stateNumber, entry)) {
            Complete(index, SuiteVerdict::Error,
                     LoadMessage(msg::Err23NextStateMissing) + " (state " + std::to_string(stateNumber) + ", entry " +
                         std::to_string(entry) + ")",
                     Elapsed(job));
            return false;
        }
        // The virtual KTU is restarted only when this test's model differs from the one it last
        // had; an empty model passes no --relay, leaving the built-in model.
        if (job.ktu && (!job.modelSet || job.model != test.RelayModel)) {
            // Another relay: the virtual KTU starts again with its model (the path is one argument,
            // whatever blanks it holds).
            job.ktu->Stop();
            QStringList arguments;
            if (!test.RelayModel.empty())
                arguments << QStringLiteral("--relay") << QFile::decodeName(test.RelayModel.string().c_str());
            job.ktu->SetArguments(arguments);
            job.model = test.RelayModel;
            job.modelSet = true;
        }
        job.ktuFailure.clear();
        job.anyFailed = false;
        job.index = index;
#ifdef KOV_CLI_RECORDS
        // A fresh record set per test, so each test's runs are kept as their own series.
        job.records = records_ ? std::make_unique<RunRecords>() : nullptr;
#endif
        // Downloads once before the first run rather than before every run, shows no run status,
        // and compiles into the job's own folder.
        RunSeriesOptions options;
        options.Times = times_;
        options.DownloadFirst = true;
        options.DownloadEveryRun = false;
        options.ShowRunStatus = false;
        options.ScriptPath = PathFromQt(job.folder->filePath(QStringLiteral("data/temp.rtp")));
        options.Caption = test.Path.filename().string();
        if (!job.series->Start(*job.test, options)) {
            // Cleared before Complete so Running no longer reports this test.
            job.index = -1;
            Complete(index, SuiteVerdict::Error, LoadMessage(msg::ComErr13), Elapsed(job));
            return false;
        }
        return true;
    }

    // Seconds since Start began this test, from the clock's nanoseconds.
    static double Elapsed(const Job& job) { return static_cast<double>(job.clock.nsecsElapsed()) / 1e9; }

    // Handles each run of a series. A failed run makes the test an Error; a successful run is
    // judged only while the test is not an Error, and a failing judgement makes it Fail. Ignored
    // when the job is idle.
    void OnRunFinished(Job& job, const RunOutcome& outcome) {
        if (job.index < 0) return;
        CaseState& state = cases_[static_cast<std::size_t>(job.index)];
        // Prefix only when --times exceeds 1, for example "Run 2: ".
        const std::string run = times_ > 1 ? "Run " + std::to_string(outcome.RunNumber) + ": " : std::string();
        if (!outcome.Succeeded()) {
            // Message falls back from the outcome's text to the text for its code, then to "Error
            // N".
            std::string message = !outcome.Text.empty() ? outcome.Text : LoadMessage(static_cast<MessageId>(outcome.Code));
            if (message.empty()) message = "Error " + std::to_string(outcome.Code);
            if (!job.ktuFailure.isEmpty()) message += " (" + ConsoleFromQt(job.ktuFailure) + ")";
            if (state.result.Message.empty() || !job.anyFailed) state.result.Message = run + message;
            job.anyFailed = true;
            state.result.Verdict = SuiteVerdict::Error;
        } else if (state.result.Verdict != SuiteVerdict::Error) {
            const RunVerdict verdict = JudgeRun(*job.test);
            if (verdict.Overall() == VerdictKind::Fail) {
                std::string first, all;
                for (const StateVerdict& s : verdict.States)
                    for (int i = 1; i <= kInputCount; ++i) {
                        const InputVerdict& v = s.Inputs[static_cast<std::size_t>(i - 1)];
                        if (v.Kind == VerdictKind::NotAssessed) continue;
                        const std::string line = run + VerdictLine(*job.test, s, i);
                        all += line + '\n';
                        if (first.empty() && v.Kind == VerdictKind::Fail) first = line;
                    }
                // Message is set only by the first failing run, with its first failed input;
                // Detail gathers every assessed input line from every failing run.
                if (state.result.Verdict != SuiteVerdict::Fail) state.result.Message = first;
                state.result.Detail += all;
                state.result.Verdict = SuiteVerdict::Fail;
            }
        }
#ifdef KOV_CLI_RECORDS
        // Compile and download outcomes are not recorded; Stopped takes precedence over Completed
        // and Failed.
        if (job.records && outcome.Stage != RunStage::Compile && outcome.Stage != RunStage::Download) {
            const RunStatus status = outcome.Stopped     ? RunStatus::Stopped
                                     : outcome.Succeeded() ? RunStatus::Completed
                                                           : RunStatus::Failed;
            job.records->Record(*job.test, outcome.ResultLines, outcome.RunNumber, status,
                                outcome.Code == 0 ? std::string() : LoadMessage(static_cast<MessageId>(outcome.Code)));
        }
#endif
    }

    // Closes the job's test with the verdict its runs left; index is cleared first so any late
    // RunFinished is ignored.
    void OnSeriesEnded(Job& job) {
        const int index = job.index;
        if (index < 0) return;
        job.index = -1;
        const CaseState& state = cases_[static_cast<std::size_t>(index)];
        // The test object goes at the next turn: the series still holds it while it signals.
        Complete(index, state.result.Verdict, state.result.Message, Elapsed(job));
        // Queued so StartNext runs after the series has returned from emitting; the job reference
        // stays valid because jobs_ holds it for the Suite's lifetime.
        QMetaObject::invokeMethod(
            &loop_, [this, &job] { StartNext(job); }, Qt::QueuedConnection);
    }

    // Runs once: stops every running series, whose SeriesEnded then completes its test, and marks
    // tests not yet started as errors at once. stopping_ keeps StartNext from starting more.
    void Interrupt() {
        if (stopping_) return;
        stopping_ = true;
        std::cerr << "Stopping..." << std::endl;
        for (auto& job : jobs_)
            if (job->index >= 0) job->series->Stop();
        for (std::size_t i = 0; i < cases_.size(); ++i)
            if (!cases_[i].done && !Running(static_cast<int>(i)))
                Complete(static_cast<int>(i), SuiteVerdict::Error, "Stopped before it ran.", 0.0);
    }

    std::vector<SuiteTest> tests_;
    CommSettings settings_;
    bool virtual_;
    int times_;
    bool requireExpectations_;
    bool records_;
    std::vector<CaseState> cases_;
    std::vector<std::unique_ptr<Job>> jobs_;
    // next_ is the next test to start; printed_ the next to print.
    std::size_t next_ = 0;
    std::size_t printed_ = 0;
    bool stopping_ = false;
    QEventLoop loop_;
};

}  // namespace

// Validates every option, finds and filters the tests, applies any --model override and loads the
// relay database before any KTU or event loop exists.
int SuiteCommand(const std::vector<std::string>& arguments) {
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments,
                      {"--port", "--baud", "--protocol", "--timeout-ticks", "--jobs", "--junit", "--filter", "--times",
                       "--uut", "--waits", "--model"},
                      {"--virtual", "--records", "--require-expectations"}, problem))
        return Usage(kSynopsis, problem);
    if (parsed.Positional().empty()) return Usage(kSynopsis, "a folder or test file expected");
    CommSettings settings;
    if (!ReadLinkOptions(parsed, settings, problem)) return Usage(kSynopsis, problem);
    const bool useVirtual = parsed.Has("--virtual");
    if (const auto waits = parsed.Value("--waits")) {
        if (SameText(*waits, "fixed"))
            settings.Waits = WaitMode::Fixed;
        else if (SameText(*waits, "answer"))
            settings.Waits = WaitMode::AnswerDriven;
        else
            return Usage(kSynopsis, "--waits must be fixed or answer");
    }
    int jobs = 1;
    if (const auto value = parsed.Value("--jobs")) {
        const auto number = ReadInteger(*value);
        // Accepted range is 1 to 64.
        if (!number || *number < 1 || *number > 64) return Usage(kSynopsis, "--jobs must be 1 to 64");
        jobs = *number;
    }
    // One real KTU: its tests run one after the other.
    if (!useVirtual) jobs = 1;
    int times = 1;
    if (const auto value = parsed.Value("--times")) {
        const auto number = ReadInteger(*value);
        // Accepted range is 1 to 1000000.
        if (!number || *number < 1 || *number > 1000000) return Usage(kSynopsis, "--times must be 1 to 1000000");
        times = *number;
    }
#ifndef KOV_CLI_RECORDS
    // In a build without records, --records is refused rather than ignored.
    if (parsed.Has("--records")) return Report("This build keeps no test records.");
#endif

    std::vector<std::string> problems;
    std::vector<SuiteTest> tests = FindSuiteTests(parsed.Positional(), problems);
    for (const std::string& text : problems) std::cerr << text << '\n';
    // Any unreadable or missing path stops the command before any test runs.
    if (!problems.empty()) return kExitFailure;
    if (const auto glob = parsed.Value("--filter")) {
        std::vector<SuiteTest> kept;
        for (SuiteTest& test : tests)
            if (MatchesFilter(test, *glob)) kept.push_back(std::move(test));
        // Filtering keeps discovery order.
        tests = std::move(kept);
    }
    if (tests.empty()) return Report("No test files (.rta) found.");
    if (const auto model = parsed.Value("--model")) {
        if (!useVirtual) return Usage(kSynopsis, "--model needs --virtual");
        std::error_code error;
        if (!std::filesystem::is_regular_file(*model, error)) return Report(*model + ": no such file");
        // Every test gets the same absolute path, so each job restarts its KTU only for its first
        // test.
        for (SuiteTest& test : tests) test.RelayModel = std::filesystem::absolute(*model, error);
    }
    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;

    // argc and argv must remain valid while the application exists; app is destroyed when this
    // function returns.
    int argc = 1;
    char name[] = "kov8130-cli";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // An application that already exists is reused.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    Suite suite(std::move(tests), settings, useVirtual, jobs, times, parsed.Has("--require-expectations"),
                parsed.Has("--records"));
    return suite.Run(parsed.Value("--junit").value_or(std::string()));
}

}  // namespace kov::cli
