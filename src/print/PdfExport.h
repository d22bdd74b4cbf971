#pragma once
// Printouts as PDF files: US Letter portrait, the document's title, the program as author and the
// test's file name in the file's metadata, text that a reader can select and search.

#include <QPageLayout>
#include <QString>

namespace kov::print {

class ReportDocument;

struct PdfMetadata {
    QString title;     // "KOV 8130: relay.rta"
    QString subject;   // the test's file name
    QString author;    // the program
    QString creator;   // the program and its version
};

// The page of every printout until the user picks another: US Letter, portrait, half-inch margins.
QPageLayout ReportPageLayout();

// The metadata for a printout of the test file at testPath.
PdfMetadata ReportMetadata(const QString& title, const QString& testPath);

// Writes the document as a PDF to path. The file is written beside the target and renamed over it
// when complete, so a failure leaves an existing file as it was. False with a reason in error.
bool WritePdf(const ReportDocument& document, const PdfMetadata& metadata, const QString& path, QString& error);

// The PDF in memory (for tests and the benchmark); empty when it could not be painted.
QByteArray PdfBytes(const ReportDocument& document, const PdfMetadata& metadata);

// Adds /Author, /Subject and /Keywords to the document information of a PDF, as an incremental
// update at its end; the PDF comes back unchanged when its trailer cannot be read.
QByteArray AddDocumentInformation(const QByteArray& pdf, const PdfMetadata& metadata);

}  // namespace kov::print
