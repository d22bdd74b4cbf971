/*
 * Reads an install log and decides, for each logged path, whether it may be deleted, then deletes
 * those files, the running remover's own copy and empty folders that the installation created.
 * RunRemover finds the installation folder from the remover's location or its note and reads the
 * record for a first pass; for each entry, RemoveLoggedFiles has Locate resolve and lstat the
 * path, and then either CheckAgainstRecord or the FileIdentity saved by the first pass decides.
 * Every outcome is tallied in a RemovalReport, and its failed count and kept list set the exit
 * code.
 */
#include "uninstall/LogRemover.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>

#ifndef KOV_REMOVER_TO_PREFIX
// Relative step from the remover's folder up to the installation prefix; a build can override it.
#define KOV_REMOVER_TO_PREFIX "../.."
#endif
#ifndef KOV_INSTALL_RECORD
// Location of the record under the installation folder; RecordPathOf appends it.
#define KOV_INSTALL_RECORD "share/kov8130/install-record"
#endif

namespace kov::uninstall {

namespace {

const QString kFileCopy = QStringLiteral("File Copy : ");
// The size is checked after opening and before readAll, so a larger file is never loaded.
constexpr qint64 kLargestLog = 16 * 1024 * 1024;

qint64 Nanoseconds(const timespec& time)
{
    // Joins seconds and nanoseconds into one count so stat times compare as single numbers: 2 s
    // and 5 ns give 2000000005.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The text of a small file, decoded as UTF-8 without a NUL; nothing with the reason otherwise.
std::optional<QString> ReadText(const QString& path, QString& error)
{
    QFile file(path);
    // Checked before opening, so a folder or device path is refused instead of read.
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("not a file");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > kLargestLog) {
        error = QStringLiteral("too large for an install log");
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0')) {
        error = QStringLiteral("not a text file");
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // Invalid UTF-8 refuses the whole file rather than letting the decoder substitute characters.
    if (decoder.hasError()) {
        error = QStringLiteral("not UTF-8 text");
        return std::nullopt;
    }
    // CRLF becomes LF, so a split on newlines gives lines that compare equal to the headers.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

bool IsInside(const QString& path, const QString& folder)
{
    // The root contains every absolute path except itself.
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith(QLatin1Char('/'));
    // The character after the folder must be a slash and something must follow it: /opt/kov
    // contains /opt/kov/x, but not /opt/kovx and not /opt/kov itself.
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path[folder.size()] == QLatin1Char('/');
}

// The path with its folder resolved (links followed) and its last name kept as it is; empty when
// the folder does not exist or the name is no file name.
QString ResolveFolderOf(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A path ending in a slash, dot or dot-dot has no last name to keep.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    // canonicalFilePath follows links and is empty when the folder does not exist, which Locate
    // reads as missing.
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    // Avoids a double slash when the folder is the root.
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

QByteArray Sha256Of(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty hash, which never equals a recorded 64-character one, so
    // the file is kept.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    // toHex gives lower-case digits, which matches the record's lowered hashes.
    return hash.result().toHex();
}

bool SafeRelativePath(const QString& path)
{
    // Record paths must be relative and have no empty, dot or dot-dot part, so a/b passes while
    // a/../b and a//b fail.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

// Remove passes the checks made so far; Missing means nothing is there, counted but not listed;
// Keep stays, with reason set.
enum class Verdict { Remove, Missing, Keep };

// The checks every pass makes: the path resolved inside the installation folder and a file or a
// link there. The resolved path in resolved; lstat's answer in status.
Verdict Locate(const QString& path, const QString& installationFolder, QString& resolved, struct stat& status,
               QString& reason)
{
    if (!QDir::isAbsolutePath(path)) {
        reason = QStringLiteral("not an absolute path");
        return Verdict::Keep;
    }
    resolved = ResolveFolderOf(path);
    if (resolved.isEmpty()) {
        // An empty resolution is refused as a name only when the name is empty, dot or dot-dot;
        // otherwise the folder is absent and the file counts as missing.
        if (QFileInfo(path).fileName().isEmpty() || path.endsWith(QLatin1String("/.")) ||
            path.endsWith(QLatin1String("/..")))
            {
                reason = QStringLiteral("names no file");
                return Verdict::Keep;
            }
        return Verdict::Missing;
    }
    // Containment is tested on the resolved path, so a logged folder that is a link leading out of
    // the installation folder makes the file stay.
    if (!IsInside(resolved, installationFolder)) {
        reason = QStringLiteral("outside the installation folder %1").arg(installationFolder);
        return Verdict::Keep;
    }
    // lstat does not follow the last name, so a link is judged as itself and never by its target;
    // a vanished file counts as missing.
    if (lstat(QFile::encodeName(resolved).constData(), &status) != 0)
        return Verdict::Missing;
    // Folders, devices, sockets and pipes stay; only regular files and links go on.
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? QStringLiteral("a folder") : QStringLiteral("not a regular file");
        return Verdict::Keep;
    }
    return Verdict::Remove;
}

Verdict CheckAgainstRecord(const QString& path, const QString& installationFolder, const InstallRecord& record,
                           const QString& recordPath, QString& resolved, QString& reason)
{
    struct stat status {};
    const Verdict located = Locate(path, installationFolder, resolved, status, reason);
    if (located != Verdict::Remove)
        return located;
    // The record file itself is accepted without a record entry when it is a regular file at the
    // exact record path.
    if (resolved == recordPath && S_ISREG(status.st_mode))
        return Verdict::Remove;
    // Example: folder /opt/kov with resolved /opt/kov/bin/x gives bin/x; with the root folder,
    // /bin/x also gives bin/x.
    const QString relative =
        installationFolder == QLatin1String("/") ? resolved.mid(1) : resolved.mid(installationFolder.size() + 1);
    const auto found = record.files.find(relative);
    if (found == record.files.end()) {
        reason = QStringLiteral("not installed by this installation");
        return Verdict::Keep;
    }
    const InstallRecord::File& installed = found->second;
    // The kind must match: a link where a file was recorded, or a file where a link was recorded,
    // stays.
    if (S_ISLNK(status.st_mode) != installed.link) {
        reason = installed.link ? QStringLiteral("no longer the installed symbolic link")
                                : QStringLiteral("a symbolic link where a file was installed");
        return Verdict::Keep;
    }
    // Links are accepted by kind alone; a regular file must match the recorded size and hash, and
    // the size is checked first, so the file is only read when its size already matches.
    if (!installed.link && (status.st_size != installed.size || Sha256Of(resolved) != installed.sha256)) {
        reason = QStringLiteral("changed since it was installed");
        return Verdict::Keep;
    }
    return Verdict::Remove;
}

}  // namespace

QString FileIdentity::ToText() const
{
    // Five colon-separated numbers, in the order FromText reads them back.
    return QStringLiteral("%1:%2:%3:%4:%5").arg(device).arg(inode).arg(size).arg(modifiedNs).arg(changedNs);
}

std::optional<FileIdentity> FileIdentity::FromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Anything other than exactly five fields gives no identity; ReadInstallLog then accepts only
    // a lone dash.
    if (parts.size() != 5)
        return std::nullopt;
    bool ok[5];
    FileIdentity identity;
    identity.device = parts[0].toULongLong(&ok[0]);
    identity.inode = parts[1].toULongLong(&ok[1]);
    identity.size = parts[2].toLongLong(&ok[2]);
    identity.modifiedNs = parts[3].toLongLong(&ok[3]);
    identity.changedNs = parts[4].toLongLong(&ok[4]);
    // One field that does not parse rejects the whole identity.
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return std::nullopt;
    return identity;
}

std::optional<FileIdentity> FileIdentity::Of(const QString& path)
{
    struct stat status {};
    // Uses lstat, so a link's identity is the link's own; a missing path gives nothing.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modifiedNs = Nanoseconds(status.st_mtim);
    // The change time moves on any inode change, so a file rewritten with its old modification
    // time still gets a different identity.
    identity.changedNs = Nanoseconds(status.st_ctim);
    return identity;
}

std::optional<InstallLog> ReadInstallLog(const QString& path, QString& error)
{
    const std::optional<QString> text = ReadText(path, error);
    if (!text)
        return std::nullopt;
    QStringList lines = text->split(QLatin1Char('\n'));
    InstallLog log;
    // The header counts only as the very first line; without it, every line is read as cmake's
    // list.
    log.edited = !lines.isEmpty() && lines.first() == QLatin1String(kEditedLogHeader);
    if (log.edited)
        lines.removeFirst();
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        const auto refuse = [&](const QString& why) {
            error = QStringLiteral("line %1 %2: not an install log").arg(i + (log.edited ? 2 : 1)).arg(why);
            return std::nullopt;
        };
        // Copy lines are kept apart from files; later only the running remover can be deleted
        // through them.
        if (line.startsWith(kFileCopy)) {
            const QString copy = line.mid(kFileCopy.size());
            if (!QDir::isAbsolutePath(copy))
                return refuse(QStringLiteral("names a relative path"));
            log.copies << copy;
        } else if (log.edited) {
            const int tab = line.indexOf(QLatin1Char('\t'));
            if (tab < 0)
                return refuse(QStringLiteral("has no identity"));
            const QString identity = line.left(tab);
            // The text before the first tab is the identity and the rest is the path; a dash is
            // the first pass's mark for a file it kept.
            InstallLog::Entry entry{line.mid(tab + 1), FileIdentity::FromText(identity)};
            if (!entry.identity && identity != QLatin1String("-"))
                return refuse(QStringLiteral("has no identity"));
            if (!QDir::isAbsolutePath(entry.path))
                return refuse(QStringLiteral("names a relative path"));
            log.files.push_back(entry);
        } else {
            if (!QDir::isAbsolutePath(line))
                return refuse(QStringLiteral("is no absolute path"));
            log.files.push_back({line, std::nullopt});
        }
    }
    // A cmake list that names no file is refused; an edited log may name none.
    if (!log.edited && log.files.empty()) {
        error = QStringLiteral("names no installed file: not an install log");
        return std::nullopt;
    }
    return log;
}

std::optional<InstallRecord> ReadInstallRecord(const QString& path, QString& error)
{
    const std::optional<QString> text = ReadText(path, error);
    if (!text)
        return std::nullopt;
    QStringList lines = text->split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first() != QLatin1String(kRecordHeader)) {
        error = QStringLiteral("not an installation record");
        return std::nullopt;
    }
    InstallRecord record;
    // Starts after the header line; i + 1 is the file's own line number for the error.
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        const auto bad = [&] {
            error = QStringLiteral("line %1 is damaged").arg(i + 1);
            return std::nullopt;
        };
        if (line.startsWith(QLatin1String("file "))) {
            // The path is everything after the third space, joined back, so spaces survive: "file
            // <hash> 12 a b.txt" gives "a b.txt".
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() < 4)
                return bad();
            InstallRecord::File file;
            // Lowered so it compares with Sha256Of's lower-case hex.
            file.sha256 = parts[1].toLatin1().toLower();
            bool ok = false;
            file.size = parts[2].toLongLong(&ok);
            const QString relative = parts.mid(3).join(QLatin1Char(' '));
            // A size that does not parse, a hash of other than 64 characters or an unsafe path
            // makes the whole record damaged.
            if (!ok || file.sha256.size() != 64 || !SafeRelativePath(relative))
                return bad();
            // A repeated path keeps its last line.
            record.files[relative] = file;
        } else if (line.startsWith(QLatin1String("link "))) {
            const QString relative = line.mid(5);
            if (!SafeRelativePath(relative))
                return bad();
            // Links carry no size or hash; CheckAgainstRecord matches them by kind only.
            record.files[relative] = InstallRecord::File{true, 0, QByteArray()};
        } else if (line.startsWith(QLatin1String("folder "))) {
            const QString relative = line.mid(7);
            if (!SafeRelativePath(relative))
                return bad();
            record.createdFolders << relative;
        } else {
            // Any other kind of line refuses the whole record.
            return bad();
        }
    }
    return record;
}

QString InstallationNoteOf(const QString& removerPath)
{
    return removerPath + QStringLiteral(".installation");
}

QString InstallationFolderOf(const QString& removerPath)
{
    const QFileInfo remover(removerPath);
    QFile note(InstallationNoteOf(remover.absoluteFilePath()));
    // A note beside the remover takes priority over its location; only a bounded first line is
    // read, and a relative or nonexistent folder gives empty.
    if (note.open(QIODevice::ReadOnly)) {
        const QString folder = QString::fromUtf8(note.readLine(4096)).trimmed();
        return QDir::isAbsolutePath(folder) ? QFileInfo(folder).canonicalFilePath() : QString();
    }
    // Without a note, the fixed step up is taken from the remover's resolved folder; a result that
    // does not exist is empty, which RunRemover reports.
    const QString folder = QFileInfo(remover.canonicalFilePath()).path();
    return QFileInfo(folder + QStringLiteral("/" KOV_REMOVER_TO_PREFIX)).canonicalFilePath();
}

QString RecordPathOf(const QString& installationFolder)
{
    return installationFolder + QStringLiteral("/" KOV_INSTALL_RECORD);
}

bool MayRemove(const QString& path, const QString& installationFolder, const InstallRecord& record,
               QString& resolved, QString& reason)
{
    // Uses the same record path that RunRemover computes, so the record file itself is accepted
    // here as well.
    return CheckAgainstRecord(path, installationFolder, record, RecordPathOf(installationFolder), resolved, reason) ==
           Verdict::Remove;
}

RemovalReport RemoveLoggedFiles(const InstallLog& log, const RemovalPlaces& places, const InstallRecord* record)
{
    RemovalReport report;
    const QString& folder = places.installationFolder;
    const auto remove = [&](const QString& path) {
        // unlink is a second attempt after QFile::remove fails; success by either counts once.
        if (QFile::remove(path) || unlink(QFile::encodeName(path).constData()) == 0)
            ++report.removed;
        else
            ++report.failed;
    };
    for (const InstallLog::Entry& entry : log.files) {
        QString resolved, reason;
        Verdict verdict;
        // An edited log ignores the record: the identity saved by the first pass decides, after
        // the same location checks.
        if (log.edited) {
            struct stat status {};
            verdict = Locate(entry.path, folder, resolved, status, reason);
            // No identity means the first pass kept the file, so this pass keeps it as well.
            if (verdict == Verdict::Remove && !entry.identity) {
                verdict = Verdict::Keep;
                reason = QStringLiteral("kept by the first removal");
            } else if (verdict == Verdict::Remove && FileIdentity::Of(resolved) != entry.identity) {
                verdict = Verdict::Keep;
                reason = QStringLiteral("not the file the first removal found (installed again?)");
            }
        } else if (record) {
            verdict = CheckAgainstRecord(entry.path, folder, *record, places.recordPath, resolved, reason);
        } else {
            // A first pass without a record removes no listed file.
            verdict = Verdict::Keep;
            reason = QStringLiteral("no installation record");
        }
        // Kept lines show the path as logged, not the resolved one.
        if (verdict == Verdict::Remove)
            remove(resolved);
        else if (verdict == Verdict::Missing)
            ++report.missing;
        else
            report.skipped << entry.path + QStringLiteral(": ") + reason;
    }

    // The remover's copy and its note: only this very program.
    const QString self = QFileInfo(places.self).canonicalFilePath();
    bool removedSelf = false;
    for (const QString& copy : log.copies) {
        // A copy that cannot be resolved or does not exist counts as missing; any copy other than
        // the running remover is listed as kept.
        const QString resolved = ResolveFolderOf(copy);
        if (resolved.isEmpty() || !QFileInfo::exists(resolved)) {
            ++report.missing;
        } else if (!self.isEmpty() && resolved == self) {
            remove(resolved);
            QFile::remove(InstallationNoteOf(resolved));
            removedSelf = true;
        } else {
            report.skipped << copy + QStringLiteral(": not this remover's copy");
        }
    }
    // The remover's folder goes too when it has the remover folder's fixed name; rmdir leaves it
    // if anything is still inside.
    if (removedSelf && QFileInfo(self).dir().dirName() == QLatin1String("kov8130-uninstall"))
        QDir().rmdir(QFileInfo(self).path());

    // The folders the installation created, deepest first, when empty; each exactly where the
    // record says (no link on the way) and never the installation folder.
    if (record && !log.edited) {
        // Folders are removed only on a first pass that has a record.
        QStringList folders;
        for (const QString& relative : record->createdFolders)
            folders << folder + QLatin1Char('/') + relative;
        // More slashes sort first, so a/b/c goes before a/b, and emptying a child can let its
        // parent go in the same loop.
        std::sort(folders.begin(), folders.end(),
                  [](const QString& a, const QString& b) { return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/')); });
        for (const QString& created : folders) {
            const QFileInfo info(created);
            // isDir follows a final link, so isSymLink is checked as well, and rmdir only removes
            // folders that are empty.
            if (info.isDir() && !info.isSymLink() && info.canonicalFilePath() == created && IsInside(created, folder))
                QDir().rmdir(created);
        }
    }
    return report;
}

int RunRemover(const QString& logPath, const QString& self, QTextStream& errors)
{
    // Prefix for every message written to errors.
    const QString name = QStringLiteral("kov8130-unwise: ");
    QString error;
    const std::optional<InstallLog> log = ReadInstallLog(logPath, error);
    if (!log) {
        errors << name << logPath << ": " << error << Qt::endl;
        // Exit code 2 means nothing was removed.
        return 2;
    }
    RemovalPlaces places;
    places.self = self;
    places.installationFolder = InstallationFolderOf(self);
    if (places.installationFolder.isEmpty()) {
        errors << name << "the installation folder of " << self << " does not exist" << Qt::endl;
        return 2;
    }
    places.recordPath = RecordPathOf(places.installationFolder);
    std::optional<InstallRecord> record;
    // Only a first pass reads the record; if it is missing or damaged, the run stops before
    // anything is removed.
    if (!log->edited) {
        record = ReadInstallRecord(places.recordPath, error);
        if (!record) {
            errors << name << places.recordPath << ": " << error
                   << " (only an installation made by cmake --install can be removed this way)" << Qt::endl;
            return 2;
        }
    }
    // The record pointer is null for an edited log, which RemoveLoggedFiles does not consult.
    const RemovalReport report = RemoveLoggedFiles(*log, places, record ? &*record : nullptr);
    for (const QString& kept : report.skipped)
        errors << name << "kept " << kept << Qt::endl;
    // The edited log is the uninstaller's own file; cmake's list belongs to whoever keeps it.
    if (log->edited)
        QFile::remove(logPath);
    // Missing files do not affect the result; a failed deletion or any kept line gives 1.
    return report.failed == 0 && report.skipped.isEmpty() ? 0 : 1;
}

}  // namespace kov::uninstall
