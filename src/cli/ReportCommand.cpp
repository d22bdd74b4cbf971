// kov8130-cli report TEST.rta -o OUT.pdf [--results R.rtr] [--states 2,5] [--no-description] [--timeline] [--uut DB.uut]:
// the printouts of the print selection dialog as a PDF file. Without --results the test's own result
// file (TEST.rtr beside it) is printed when it exists; the result printout follows the test printout
// whenever the test has results; --timeline adds the sequence timeline of the whole test.

#include <QGuiApplication>
#include <filesystem>
#include <iostream>

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "model/Text.h"
#include "print/PdfExport.h"
#include "print/Printouts.h"
#include "print/ReportContent.h"
#include "settings/QtText.h"

namespace kov::cli {

namespace {

// "2,5" or "2, 5": state numbers of the test; false with a reason otherwise.
bool ReadStateList(const std::string& text, int stateCount, std::vector<int>& states, std::string& problem)
{
    std::vector<std::string> fields;
    SplitFields(text, ',', fields);
    for (const std::string& field : fields) {
        int number = 0;
        const bool digits = !field.empty() && field.size() <= 3 &&
                            field.find_first_not_of("0123456789") == std::string::npos;
        if (digits)
            number = std::stoi(field);
        if (!digits || number < 1 || number > stateCount) {
            problem = "--states: \"" + field + "\" is not a state of the test (1 to " + std::to_string(stateCount) + ")";
            return false;
        }
        states.push_back(number);
    }
    return true;
}

// The result file that belongs to the test: the same name with the extension .rtr.
std::string OwnResultFile(const std::string& testPath)
{
    std::filesystem::path path(testPath);
    for (const char* extension : {".rtr", ".RTR"}) {
        path.replace_extension(extension);
        if (std::filesystem::is_regular_file(path))
            return path.string();
    }
    return {};
}

}  // namespace

int ReportCommand(const std::vector<std::string>& arguments)
{
    static constexpr std::string_view kSynopsis =
        "kov8130-cli report TEST.rta -o OUT.pdf [--results R.rtr] [--states 2,5] [--no-description] [--timeline] [--uut DB.uut]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"-o", "--results", "--states", "--uut"}, {"--no-description", "--timeline"}, problem))
        return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one test file expected");
    if (!parsed.Has("-o")) return Usage(kSynopsis, "-o OUT.pdf missing");

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    const std::string& testPath = parsed.Positional()[0];
    if (!LoadTest(testPath, test)) return kExitFailure;
    const std::string results = parsed.Value("--results").value_or(OwnResultFile(testPath));
    if (!results.empty()) {
        if (const Status status = test.LoadResults(results); status != 0) return ReportStatus(status, results);
    }

    print::ReportSelection selection;
    selection.stateDescriptions = !parsed.Has("--no-description");
    selection.results = print::AnyStateHasResult(test);
    selection.timeline = parsed.Has("--timeline");
    if (const auto states = parsed.Value("--states")) {
        std::vector<int> chosen;
        if (!ReadStateList(*states, test.StateCount(), chosen, problem)) return Usage(kSynopsis, problem);
        selection.allStates = false;
        selection.chosenStates = print::ListOrder(chosen, test.StateCount());
    }
    if (!selection.stateDescriptions && !selection.results && !selection.timeline)
        return Report("Nothing to print: --no-description was given and the test has no results.");

    // Fonts and painting need the GUI library, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kov8130-cli";
    static char* argv[] = {name, nullptr};
    // Qt's own notes (a missing runtime folder and the like) are no concern of the user's; the
    // command reports its own failures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << ConsoleFromQt(message) << '\n';
    });
    QGuiApplication application(argc, argv);

    const print::ReportDocument document = print::BuildReport(test, selection);
    const QString testFile = PathToQt(test.FileName());
    const print::PdfMetadata metadata =
        print::ReportMetadata(print::ReportTitle(test, selection), testFile);
    QString error;
    const std::string output = *parsed.Value("-o");
    if (!print::WritePdf(document, metadata, PathToQt(output), error))
        return Report(output + ": " + ConsoleFromQt(error));
    return kExitSuccess;
}

}  // namespace kov::cli
