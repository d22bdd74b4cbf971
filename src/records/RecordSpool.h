#pragma once
// Records that could not be written to the database wait here, one file each, until it is back.
// A file is written whole (temporary file renamed) and removed only after its record is stored, so
// neither a crash nor a database failure loses a run. A file that cannot be read back is set aside
// with the extension ".bad", never deleted.

#include <QString>
#include <QStringList>

#include "records/TestRecord.h"

namespace kov {

class RecordStore;

class RecordSpool {
public:
    // The default folder: UserDataDirectory() + "records-spool".
    RecordSpool();
    explicit RecordSpool(const QString& folder) : folder_(folder) {}

    const QString& Folder() const { return folder_; }

    // Keeps the record; false with a reason when the file cannot be written.
    bool Add(const TestRecord& record, QString& error);
    // The waiting files, oldest first.
    QStringList Pending() const;
    int PendingCount() const { return static_cast<int>(Pending().size()); }

    // Writes the waiting records in order and removes each one stored. Stops at the first database
    // failure (error says why) and returns how many were written.
    int Flush(RecordStore& store, QString& error);

private:
    QString folder_;
};

}  // namespace kov
