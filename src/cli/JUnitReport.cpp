/*
 * Builds the JUnit XML for a suite's verdicts in memory and writes it to a file through
 * KeptSaveFile. JUnitReportText first makes one pass over the results to tally counts per folder
 * and overall, keeping the folders in the order they first appear. It then writes the testsuites
 * element with the totals, one testsuite per folder, and for each folder scans the results again
 * to write its testcases. Every free text goes through XmlText, and every time goes through
 * Seconds. WriteJUnitReport commits the file only after the whole text was written.
 */
#include "cli/JUnitReport.h"

#include <QBuffer>
#include <QDateTime>
#include <QXmlStreamWriter>

#include <cstdio>
#include <map>

#include "settings/KeptSaveFile.h"
#include "settings/QtText.h"

namespace kov::cli {

namespace {

// XML 1.0 cannot carry most control characters (a KTU line or a file name may hold one): they are
// shown as "?" so that the report always parses.
QString XmlText(const std::string& text) {
    QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Tab, LF and CR are kept because XML 1.0 allows them; every other code unit below 0x20
        // and the noncharacters U+FFFE and U+FFFF become "?", so "A\x01B" is written as "A?B".
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) c = QLatin1Char('?');
    }
    return out;
}

// Three decimals, with negative times clamped to zero: 1.23456 gives "1.235" and -0.2 gives
// "0.000".
QString Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds < 0 ? 0.0 : seconds);
    return QString::fromLatin1(text);
}

// Tallies for one testsuite or for the whole report. Each comparison adds 0 or 1, so a Pass raises
// only tests. The seconds total is kept apart from Write because each caller writes its own time
// attribute.
struct Counts {
    int tests = 0, failures = 0, errors = 0, skipped = 0;
    double seconds = 0;
    void Add(const SuiteCaseResult& result) {
        ++tests;
        failures += result.Verdict == SuiteVerdict::Fail;
        errors += result.Verdict == SuiteVerdict::Error;
        skipped += result.Verdict == SuiteVerdict::Skipped;
        seconds += result.Seconds;
    }
    void Write(QXmlStreamWriter& xml) const {
        xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
        xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
        xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
        xml.writeAttribute(QStringLiteral("skipped"), QString::number(skipped));
    }
};

}  // namespace

std::string JUnitReportText(const std::vector<SuiteCaseResult>& results, double totalSeconds,
                            const std::string& timestamp) {
    // Folders in the order their first test was listed.
    std::vector<std::string> folders;
    // The map only finds a folder's tallies; it iterates in sorted order, so the listing order is
    // kept separately in folders.
    std::map<std::string, Counts> counts;
    Counts all;
    for (const SuiteCaseResult& result : results) {
        // The check runs before operator[] creates the entry, so only a folder's first result
        // appends it: folders listed as B, A, B give the order B, A.
        if (!counts.count(result.Folder)) folders.push_back(result.Folder);
        counts[result.Folder].Add(result);
        all.Add(result);
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("kov8130-cli suite"));
    all.Write(xml);
    // The top-level time is the caller's totalSeconds, not the sum of the case times held in
    // all.seconds.
    xml.writeAttribute(QStringLiteral("time"), Seconds(totalSeconds));
    int id = 0;
    for (const std::string& folder : folders) {
        // Every folder in folders was inserted into counts by the first loop, so this lookup never
        // adds an empty entry.
        const Counts& count = counts[folder];
        xml.writeStartElement(QStringLiteral("testsuite"));
        xml.writeAttribute(QStringLiteral("name"), XmlText(folder));
        xml.writeAttribute(QStringLiteral("id"), QString::number(id++));
        count.Write(xml);
        xml.writeAttribute(QStringLiteral("time"), Seconds(count.seconds));
        // Every testsuite carries the same suite start timestamp.
        xml.writeAttribute(QStringLiteral("timestamp"), ConsoleToQt(timestamp));
        // Rescanning all results for each folder keeps the cases in listing order within their
        // folder, at a cost of folders times results comparisons.
        for (const SuiteCaseResult& result : results) {
            if (result.Folder != folder) continue;
            xml.writeStartElement(QStringLiteral("testcase"));
            xml.writeAttribute(QStringLiteral("name"), XmlText(result.Name));
            xml.writeAttribute(QStringLiteral("classname"), XmlText(result.Folder));
            xml.writeAttribute(QStringLiteral("time"), Seconds(result.Seconds));
            switch (result.Verdict) {
            case SuiteVerdict::Pass: break;
            case SuiteVerdict::Fail:
                xml.writeStartElement(QStringLiteral("failure"));
                xml.writeAttribute(QStringLiteral("message"), XmlText(result.Message));
                xml.writeAttribute(QStringLiteral("type"), QStringLiteral("verdict"));
                // The failure body is the full Detail when there is one; otherwise it repeats the
                // message.
                xml.writeCharacters(XmlText(result.Detail.empty() ? result.Message : result.Detail));
                xml.writeEndElement();
                break;
            case SuiteVerdict::Error:
                xml.writeStartElement(QStringLiteral("error"));
                xml.writeAttribute(QStringLiteral("message"), XmlText(result.Message));
                xml.writeAttribute(QStringLiteral("type"), QStringLiteral("error"));
                xml.writeCharacters(XmlText(result.Message));
                xml.writeEndElement();
                break;
            case SuiteVerdict::Skipped:
                // The attribute written next attaches to this empty element, so no writeEndElement
                // is needed here.
                xml.writeEmptyElement(QStringLiteral("skipped"));
                xml.writeAttribute(QStringLiteral("message"), XmlText(result.Message));
                break;
            }
            xml.writeEndElement();  // testcase
        }
        xml.writeEndElement();  // testsuite
    }
    xml.writeEndElement();  // testsuites
    xml.writeEndDocument();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool WriteJUnitReport(const std::string& path, const std::vector<SuiteCaseResult>& results, double totalSeconds,
                      const std::string& timestamp, std::string& problem) {
    const std::string text = JUnitReportText(results, totalSeconds, timestamp);
    KeptSaveFile file(PathToQt(path));
    // The || chain stops at the first failure: a short write counts as a failure, and Commit runs
    // only after every byte was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) !=
                                                static_cast<qint64>(text.size()) ||
        !file.Commit()) {
        // The reason is the path followed by the file's own error string, whichever of the three
        // steps failed.
        problem = path + ": " + ConsoleFromQt(file.errorString());
        return false;
    }
    return true;
}

}  // namespace kov::cli
