#pragma once
// Test records as CSV (RFC 4180: comma separated, CR LF line ends, a field with a comma, a double
// quote, a line break or blanks at either end quoted, quotes doubled). One line per input result of
// every visited state; a run without results gets one line of its own. Text a spreadsheet would take
// for a formula (starting with = + - @) gets a leading apostrophe; numbers are written as numbers.

#include <QString>
#include <QStringList>

#include <vector>

#include "records/RecordStore.h"
#include "records/TestRecord.h"

class QIODevice;

namespace kov {

QString CsvField(const QString& value);
// A text field as exported: CsvField of the text, guarded against formulas.
QString CsvTextField(const QString& value);
QString CsvLine(const QStringList& fields);

QStringList CsvHeader();
// The lines of one record (without line ends).
QStringList CsvLines(const TestRecord& record);

// What an export would replace at a path.
enum class ExportTarget {
    NewFile,        // nothing there (or an empty file)
    EarlierExport,  // a CSV of test records this program wrote (its first line is the header)
    OtherFile,      // anything else: replaced only when the user says so
    TheDatabase,    // the records database being read, or one of its journal files: never replaced
};
ExportTarget ClassifyExportTarget(const QString& path, const RecordsDatabase& database);

// Writes the records the filter lets through to path (temporary file renamed over it). False with a
// reason; rows (when given) gets the number of data lines.
bool ExportCsv(RecordStore& store, const RecordFilter& filter, const QString& path, QString& error,
               int* rows = nullptr);

}  // namespace kov
