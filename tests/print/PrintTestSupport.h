#pragma once
// Tests of the printouts: small tests built in code, their runs, and the text of a PDF as poppler's
// pdftotext reads it (in reading order with -layout, word boxes with -bbox).

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/RTA_Test.h"
#include "print/PdfExport.h"
#include "print/Printouts.h"

namespace kov::print_test {

inline QGuiApplication& GuiApp()
{
    static int argc = 1;
    static char name[] = "kov8130-print-tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    return *static_cast<QGuiApplication*>(QCoreApplication::instance());
}

// Channels IA, IB, IC, an unused channel 4, VA, VB, VC; inputs TRIP, CLOSE, IN3..IN6; outputs
// BREAKER, ALARM, OUT3..OUT10.
inline RelayConfiguration SampleConfiguration()
{
    RelayConfiguration configuration;
    configuration.RelayName = "KOV-R10";
    const char* labels[] = {"IA", "IB", "IC", "", "VA", "VB", "VC"};
    for (int i = 0; i < 7; ++i) {
        configuration.Channels[static_cast<std::size_t>(i)].Label = labels[i];
        configuration.Channels[static_cast<std::size_t>(i)].ScaleFactor = i < 4 ? 20.0 : 30.0;
        configuration.Channels[static_cast<std::size_t>(i)].Unit = i < 4 ? "A" : "V";
    }
    configuration.InputLabels = {"TRIP", "CLOSE", "IN3", "IN4", "IN5", "IN6"};
    configuration.OutputLabels = {"BREAKER", "ALARM", "OUT3", "OUT4", "OUT5", "OUT6", "OUT7", "OUT8", "OUT9", "OUT10"};
    return configuration;
}

// A test of count states named "Step n", each driving IA with n amperes; file name path.
inline std::unique_ptr<RTA_Test> SampleTest(int count, const std::string& path = "/data/tests/feeder relay.rta")
{
    auto test = std::make_unique<RTA_Test>();
    const RelayConfiguration configuration = SampleConfiguration();
    test->ApplyConfiguration(configuration);
    test->SetDescription("Overcurrent pickup and reset of the feeder relay");
    test->Reset();
    for (int n = 2; n <= count; ++n)
        test->AppendCopy(*test->State(1));
    for (int n = 1; n <= count; ++n) {
        RTA_State& state = *test->State(n);
        state.SetName("Step " + std::to_string(n));
        EXPECT_EQ(state.ParseChannel("1", std::to_string(n % 20) + ".5", "0", "-30", configuration), 0);
        state.SetNextState(1, n < count ? n + 1 : 0);
    }
    test->SetFileName(path);
    return test;
}

// Results as a run that visited the states of path in order would leave them.
inline void SetRun(RTA_Test& test, const std::vector<int>& path)
{
    for (std::size_t k = 0; k < path.size(); ++k) {
        RTA_Result result;
        result.Time = 12.5 * static_cast<double>(path[k]);
        result.FinalFrequency = 60.0;
        result.PreviousState = static_cast<std::uint8_t>(k == 0 ? 0 : path[k - 1]);
        result.NextState = static_cast<std::uint8_t>(k + 1 < path.size() ? path[k + 1] : 0);
        result.SetChannel(1, ResultChannel{1, 1.25 * path[k], "A"});
        result.SetChannel(4, ResultChannel{1, 99.0, "A"});  // unused channel: never printed
        result.SetInput(1, ResultInput{298.9, ResultTimeText(298.9), "MSEC", false});
        result.SetInput(2, ResultInput{-1.0, ResultTimeText(-1.0), "CYC", true});
        test.State(path[k])->SetResult(result);
    }
}

inline print::ReportSelection Selection(bool all, std::vector<int> chosen, bool descriptions, bool results)
{
    print::ReportSelection selection;
    selection.allStates = all;
    selection.chosenStates = std::move(chosen);
    selection.stateDescriptions = descriptions;
    selection.results = results;
    return selection;
}

// A PDF of the printout in the folder; its path.
inline QString WriteReport(const QTemporaryDir& folder, const RTA_Test& test, const print::ReportSelection& selection,
                           const QString& name = QStringLiteral("report.pdf"))
{
    GuiApp();
    const print::ReportDocument document = print::BuildReport(test, selection);
    const QString path = folder.filePath(name);
    QString error;
    EXPECT_TRUE(print::WritePdf(document,
                                print::ReportMetadata(print::ReportTitle(test, selection),
                                                      QString::fromStdString(test.FileName())),
                                path, error))
        << error.toStdString();
    // KOV_PRINT_SHOTS=folder keeps a copy of every PDF, named after the test, to look at.
    if (const QString shots = qEnvironmentVariable("KOV_PRINT_SHOTS"); !shots.isEmpty()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString copy = shots + QLatin1Char('/') + QString::fromLatin1(info->name()) + QLatin1Char('-') + name;
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
    return path;
}

// Output of a poppler tool; fails the test when it does not run.
inline QString Poppler(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString LayoutText(const QString& pdf) { return Poppler(QStringLiteral("pdftotext"), {"-layout", pdf, "-"}); }

// The text with every run of blanks made one blank, so that tests need not know the spacing.
inline QString Squeezed(const QString& text)
{
    QString out = text;
    out.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return out;
}

struct Word {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};
struct PageBox {
    double width = 0, height = 0;
};

// Every word of the PDF with its box, in points from the page's top-left corner.
inline std::vector<Word> Words(const QString& pdf, std::vector<PageBox>& pages)
{
    const QString html = Poppler(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
    std::vector<Word> words;
    static const QRegularExpression tag(QStringLiteral(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
        "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto match = tag.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        if (!m.captured(1).isEmpty()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
            continue;
        }
        words.push_back({static_cast<int>(pages.size()), m.captured(3).toDouble(), m.captured(4).toDouble(),
                         m.captured(5).toDouble(), m.captured(6).toDouble(), m.captured(7)});
    }
    return words;
}

}  // namespace kov::print_test
