#include "records/RecordSpool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>

#include "records/RecordStore.h"
#include "settings/RecordsSettings.h"

namespace kov {

namespace {

// What the records tell the user, in the user's language.
QString Tr(const char* text)
{
    return QCoreApplication::translate("Records", text);
}

const QString kSuffix = QStringLiteral(".record.json");
// A spooled record is a few hundred kilobytes at most (255 states with their lines).
constexpr qint64 kMaxSpoolFileSize = 64 * 1024 * 1024;
// The ending of a file a flush has taken to write.
const QString kTaken = QStringLiteral(".writing");
// How long a flush waits for another program's flush of the same spool.
constexpr int kLockWaitMs = 30000;

}  // namespace

RecordSpool::RecordSpool() : folder_(UserDataDirectory() + QStringLiteral("records-spool")) {}

bool RecordSpool::Add(const TestRecord& record, QString& error)
{
    if (!QDir().mkpath(folder_)) {
        error = Tr("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder_));
        return false;
    }
    // The time first, so the names sort in the order the runs were made.
    const QString name = record.RecordedAt.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) + QLatin1Char('-') +
                         record.RecordKey + kSuffix;
    QSaveFile file(QDir(folder_).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray data = QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact);
    if (file.write(data) != data.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QStringList RecordSpool::Pending() const
{
    QStringList files;
    const QDir folder(folder_);
    for (const QString& name : folder.entryList({QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

QString RecordSpool::RejectedFolder() const
{
    return QDir(folder_).filePath(QStringLiteral("rejected"));
}

RecordSpool::FlushResult RecordSpool::Flush(RecordStore& store)
{
    FlushResult result;
    if (Pending().isEmpty())
        return result;
    QLockFile lock(QDir(folder_).filePath(QStringLiteral("flush.lock")));
    // A lock left by a program that ended is taken over; a live one is waited for.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(kLockWaitMs)) {
        result.error = Tr("another program is writing the kept records");
        return result;
    }
    // Files a flush took and did not finish (the program ended) go back in their place first.
    const QDir folder(folder_);
    for (const QString& name : folder.entryList({QLatin1Char('*') + kSuffix + kTaken}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        QFile::rename(path, path.chopped(kTaken.size()));
    }
    for (const QString& path : Pending()) {
        // Taken by its name: a flush that listed it too finds it gone and leaves it to this one.
        const QString taken = path + kTaken;
        if (!QFile::rename(path, taken))
            continue;
        QFile file(taken);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly)) {
            data = file.size() <= kMaxSpoolFileSize ? file.readAll() : QByteArray();
            file.close();
        }
        TestRecord record;
        const QJsonDocument document = QJsonDocument::fromJson(data);
        if (!document.isObject() || !TestRecord::FromJson(document.object(), record)) {
            QFile::rename(taken, path + QStringLiteral(".bad"));
            continue;
        }
        if (!store.Write(record)) {
            if (store.RefusedForContent() && QDir().mkpath(RejectedFolder())) {
                const QString aside = QDir(RejectedFolder()).filePath(QFileInfo(path).fileName());
                if (QFile::rename(taken, aside)) {
                    result.rejected << Tr("The records database refused the test record of run %1 of %2 (%3), so it "
                                          "was set aside in %4.")
                                           .arg(QString::number(record.RunNumber),
                                                record.TestFile.isEmpty() ? Tr("an unsaved test")
                                                                          : QDir::toNativeSeparators(record.TestFile),
                                                store.LastError(),
                                                QDir::toNativeSeparators(aside));
                    continue;
                }
            }
            QFile::rename(taken, path);
            result.error = store.LastError();
            return result;
        }
        QFile::remove(taken);
        ++result.written;
    }
    return result;
}

}  // namespace kov
