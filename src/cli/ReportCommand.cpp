// kov8130-cli report TEST.rta -o OUT.pdf [--results R.rtr] [--states 2,5] [--no-description] [--timeline] [--uut DB.uut]:
// the printouts of the print selection dialog as a PDF file. Without --results the test's own result
// file (TEST.rtr beside it) is printed when it exists; the result printout follows the test printout
// whenever the test has results; --timeline adds the sequence timeline of the whole test; --shots adds the
// shot test's view and verdicts from the characteristic file beside the test (TEST.rtc). With -o OUT.png or
// OUT.svg only the shot view is written, as a picture.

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
#include "print/ShotPrintout.h"
#include "model/ShotTest.h"
#include "model/TextFile.h"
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
        "kov8130-cli report TEST.rta -o OUT.pdf [--results R.rtr] [--states 2,5] [--no-description] [--timeline] [--shots] [--uut DB.uut] (or -o OUT.png|OUT.svg --shots)";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"-o", "--results", "--states", "--uut"}, {"--no-description", "--timeline", "--shots"}, problem))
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

    // The shot test beside the test: its characteristic and shots, judged by the results loaded above.
    ShotPlan shots;
    const std::string output = *parsed.Value("-o");
    const std::string extension = UpperCase(std::filesystem::path(output).extension().string());
    const bool picture = extension == ".PNG" || extension == ".SVG";
    if (picture && !parsed.Has("--shots")) return Usage(kSynopsis, "a PNG or SVG picture is of the shot view: add --shots");
    if (parsed.Has("--shots")) {
        const std::string shotFile = ShotFileName(testPath);
        std::string text;
        if (const Status status = ReadTextFile(shotFile, 1u << 24, text); status != 0) return ReportStatus(status, shotFile);
        std::vector<std::string> problems;
        if (!ReadShotFileText(text, shots, problems)) return Report(shotFile + ": " + problems.front());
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
    if (!selection.stateDescriptions && !selection.results && !selection.timeline && !parsed.Has("--shots"))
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

    if (picture) {
        QString error;
        if (!print::SaveShotPicture(shots, &test, PathToQt(output), QSize(900, 720), error))
            return Report(output + ": " + ConsoleFromQt(error));
        return kExitSuccess;
    }
    print::ReportDocument document = print::BuildReport(test, selection);
    if (parsed.Has("--shots")) document.AddSection(print::MakeShotPrintout(test, shots));
    const QString testFile = PathToQt(test.FileName());
    const print::PdfMetadata metadata =
        print::ReportMetadata(print::ReportTitle(test, selection), testFile);
    QString error;
    if (!print::WritePdf(document, metadata, PathToQt(output), error))
        return Report(output + ": " + ConsoleFromQt(error));
    return kExitSuccess;
}

}  // namespace kov::cli
