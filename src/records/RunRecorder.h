#pragma once
// Keeps the record of every run: writes it to the records database, or, when the database is
// missing, locked, full or unreachable, keeps it in the spool and writes it (with any others kept
// before it, in order) at the next run or when asked. The result file of the run is the caller's and
// is written as always, whatever happens here.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "records/RecordSpool.h"
#include "records/RecordStore.h"
#include "records/RecordsDatabase.h"
#include "records/TestRecord.h"

namespace kov {

class RTA_Test;

struct RecordOutcome {
    enum class Kind {
        Written,  // in the database
        Kept,     // in the spool; written when the database is back
        Lost,     // neither: the database failed and the spool could not be written
    };
    Kind kind = Kind::Written;
    qint64 id = 0;               // when written
    int earlierWritten = 0;      // kept records of earlier runs written now
    QStringList rejected;        // kept records the database refused, set aside (one sentence each)
    QString message;             // for the user: empty when written without anything to say
};

class RunRecorder {
public:
    // The database and spool the settings name ("Records"/"Database"; user's data folder).
    RunRecorder();
    RunRecorder(const RecordsDatabase& database, const QString& spoolFolder);

    RecordOutcome Record(const TestRecord& record);
    // The record of one run of the test (see MakeRunRecord) written or kept.
    RecordOutcome RecordRun(const RTA_Test& test, const std::vector<std::string>& lines, const QString& seriesKey,
                            int runNumber, RunStatus status, const QString& statusText = {});
    // Writes what the spool holds; how many were written, with the reason in error when some remain
    // and a sentence in rejected (when given) for each record the database refused and set aside.
    int FlushSpool(QString& error, QStringList* rejected = nullptr);

    RecordSpool& Spool() { return spool_; }
    // Nullptr when the setting could not be read (SettingError() says why).
    RecordStore* Store() { return store_.get(); }
    const QString& SettingError() const { return settingError_; }
    QString DatabaseDescription() const;

private:
    std::unique_ptr<RecordStore> store_;
    RecordSpool spool_;
    QString settingError_;
};

// A test's path as records keep it: absolute, links and "." / ".." resolved, so every way of naming
// the file gives one history (a file not there: absolute and cleaned).
QString CanonicalTestPath(const QString& path);

// The database the settings name; false with the reason when the setting is not usable.
bool RecordsDatabaseFromSettings(RecordsDatabase& database, QString& error);

}  // namespace kov
