#pragma once
// The two printouts of a test: the test printout (the relay configuration and, per state, what the
// state does) and the result printout (per state, what happened in it during the last run).

#include <QDateTime>
#include <memory>
#include <vector>

#include "print/ReportContent.h"
#include "print/ReportDocument.h"

namespace kov {
class RTA_Test;
}

namespace kov::print {

// The sections read the test while the document is painted; it must outlive the document.
std::unique_ptr<ReportSection> MakeTestPrintout(const RTA_Test& test, std::vector<int> states);
std::unique_ptr<ReportSection> MakeResultPrintout(const RTA_Test& test, std::vector<int> states);
// The whole test along time (and the path of the last run when there are results), in strips as
// wide as the page, each strip ending at a state boundary where one fits.
std::unique_ptr<ReportSection> MakeTimelinePrintout(const RTA_Test& test);

// The document the selection asks for: the test printout first, then the result printout, then
// the sequence timeline. It has no sections when none is asked for.
ReportDocument BuildReport(const RTA_Test& test, const ReportSelection& selection,
                           QDateTime printedAt = QDateTime::currentDateTime());

// The title part's logo and the publisher's contact lines, shared by every printout.
Band LetterheadBand(const LayoutContext& context, double width);

// The document's title: "KOV 8130: " and the test's file name part ("Results of " before it when only
// results are printed).
QString ReportTitle(const RTA_Test& test, const ReportSelection& selection);

}  // namespace kov::print
