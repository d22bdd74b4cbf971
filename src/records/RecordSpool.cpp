#include "records/RecordSpool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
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

int RecordSpool::Flush(RecordStore& store, QString& error)
{
    int written = 0;
    for (const QString& path : Pending()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;  // another program took it meanwhile
        const QByteArray data = file.size() <= kMaxSpoolFileSize ? file.readAll() : QByteArray();
        file.close();
        TestRecord record;
        const QJsonDocument document = QJsonDocument::fromJson(data);
        if (!document.isObject() || !TestRecord::FromJson(document.object(), record)) {
            QFile::rename(path, path + QStringLiteral(".bad"));
            continue;
        }
        if (!store.Write(record)) {
            error = store.LastError();
            return written;
        }
        QFile::remove(path);
        ++written;
    }
    return written;
}

}  // namespace kov
