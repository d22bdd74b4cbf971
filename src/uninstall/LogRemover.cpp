#include "uninstall/LogRemover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace kov::uninstall {

namespace {

const QString kFileCopy = QStringLiteral("File Copy : ");

QString CommonFolder(const QStringList& files)
{
    if (files.isEmpty())
        return QString();
    QStringList common = QFileInfo(files.first()).path().split(QLatin1Char('/'));
    for (const QString& file : files) {
        const QStringList parts = QFileInfo(file).path().split(QLatin1Char('/'));
        int same = 0;
        while (same < common.size() && same < parts.size() && common[same] == parts[same])
            ++same;
        common = common.mid(0, same);
    }
    const QString folder = common.join(QLatin1Char('/'));
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

bool RemoveFile(const QString& path, RemovalReport& report)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        ++report.missing;
        return true;
    }
    if (info.isDir() && !info.isSymLink())
        return true;
    if (QFile::remove(path)) {
        ++report.removed;
        return true;
    }
    ++report.failed;
    return false;
}

}  // namespace

RemovalReport RemoveLoggedFiles(const QStringList& logLines)
{
    RemovalReport report;
    QStringList installed, copies;
    for (const QString& raw : logLines) {
        QString line = raw.trimmed();
        const bool copy = line.startsWith(kFileCopy);
        if (copy)
            line = line.mid(kFileCopy.size()).trimmed();
        if (!QDir::isAbsolutePath(line))
            continue;
        (copy ? copies : installed) << QDir::cleanPath(line);
    }

    const QString top = CommonFolder(installed);
    std::set<QString> folders;
    for (const QString& file : installed) {
        RemoveFile(file, report);
        for (QString folder = QFileInfo(file).path(); folder.size() > top.size() && folder.startsWith(top);
             folder = QFileInfo(folder).path())
            folders.insert(folder);
    }
    for (const QString& file : copies) {
        RemoveFile(file, report);
        folders.insert(QFileInfo(file).path());
    }
    // Deepest first, so a folder is empty once its subfolders have gone; rmdir removes only empty ones.
    std::vector<QString> ordered(folders.begin(), folders.end());
    std::sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : ordered)
        QDir().rmdir(folder);
    return report;
}

int RunRemover(const QString& logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return 2;
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    log.close();
    const RemovalReport report = RemoveLoggedFiles(lines);
    QFile::remove(logPath);
    return report.failed == 0 ? 0 : 1;
}

}  // namespace kov::uninstall
