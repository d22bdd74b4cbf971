#pragma once
// Records that could not be written to the database wait here, one file each, until it is back.
// A file is written whole (temporary file renamed) and removed only after its record is stored, so
// neither a crash nor a database failure loses a run. A file that cannot be read back is set aside
// with the extension ".bad", never deleted; a record the database refuses for what it holds is moved
// to the folder "rejected" inside the spool, so the records after it are written all the same.
// One flush at a time empties the spool (a lock file in it), and each takes a file by renaming it
// before writing it, so two programs never both count the same record.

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

    // The folder that holds the records the database refused.
    QString RejectedFolder() const;

    struct FlushResult {
        int written = 0;
        QStringList rejected;  // one sentence for each record set aside
        QString error;         // why the flush stopped with records still waiting; empty when none wait
    };
    // Writes the waiting records in order and removes each one stored. A record the database
    // refuses for its content is set aside and the rest are written; the flush stops at the first
    // failure of the database itself.
    FlushResult Flush(RecordStore& store);

private:
    QString folder_;
};

}  // namespace kov
