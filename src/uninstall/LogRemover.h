#pragma once
// The remover of an install log (started as "<remover> /S /Z <log>"). It removes only what the
// installation it belongs to put there:
// - The installation folder is where the remover was installed (the remover's folder and the fixed
//   way up from it to the prefix), or, for the remover's copy that finishes the removal at the next
//   log-in, the folder written beside that copy when it was made. Never anything read from the log.
// - The installation's record (written by `cmake --install` as its last step) lists every file it
//   installed with its size and SHA-256, and the folders that did not exist before it.
// - Every logged path is resolved (its folder with symbolic links followed, the name itself not),
//   and a file is removed only when it lies inside the installation folder, is a regular file or a
//   symbolic link, and is what the record says was installed. Anything else is kept and listed.
// - Folders are removed only when the record says the installation created them and they are
//   empty; the installation folder itself stays.
//
// An install log is either:
// - the list `cmake --install` writes (install_manifest.txt): every non-empty line an absolute
//   path, optionally "File Copy : <path>" lines; or
// - the log the uninstaller edits for the next log-in: its first line is kEditedLogHeader, then
//   "<identity><TAB><path>" lines, "File Copy : <path>" and "Folder : <path>" lines.
// Anything else (a line that is neither, a NUL byte, a text that is not UTF-8, a file over 16 MiB,
// no path at all) is refused and nothing is removed.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <map>
#include <optional>
#include <vector>

namespace kov::uninstall {

inline constexpr char kEditedLogHeader[] = "# KOV-8130 install log, edited for the removal at the next log-in";
inline constexpr char kRecordHeader[] = "# KOV-8130 installation record 1";

// What a file was when the uninstaller looked at it before the first removal: a file put back
// later (a new installation) is another file, even with the same name, size, time and contents.
struct FileIdentity {
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
    QString ToText() const;
    static std::optional<FileIdentity> FromText(const QString& text);
    // The identity of the file or link at path (not followed); nothing when there is none.
    static std::optional<FileIdentity> Of(const QString& path);
};

struct InstallLog {
    bool edited = false;
    struct Entry {
        QString path;
        std::optional<FileIdentity> identity;  // edited log: the file to remove; none: keep it
    };
    std::vector<Entry> files;
    QStringList copies;   // "File Copy : " lines
    QStringList folders;  // "Folder : " lines (edited log)
};

// The log, or nothing with the reason in error.
std::optional<InstallLog> ReadInstallLog(const QString& path, QString& error);

struct InstallRecord {
    struct File {
        bool link = false;
        qint64 size = 0;
        QByteArray sha256;  // hex, lower case
    };
    std::map<QString, File> files;  // by path relative to the installation folder
    QStringList createdFolders;     // relative to the installation folder
};

// The record of an installation (kRecordHeader, then "file <sha256> <size> <path>", "link <path>",
// "folder <path>" lines, paths relative to the installation folder).
std::optional<InstallRecord> ReadInstallRecord(const QString& path, QString& error);

// Where a remover finds its installation: its folder's "installation" file (the copy), otherwise
// the remover's folder and kRemoverToPrefix. The folder returned is resolved (canonical); empty
// when it does not exist.
QString InstallationFolderOf(const QString& removerPath);
// The record of the installation folder.
QString RecordPathOf(const QString& installationFolder);
// The file beside a copy of the remover that names its installation folder.
QString InstallationNoteOf(const QString& removerPath);

// Whether path (as logged) may be removed: resolved inside the installation folder, a regular file
// or a link, and what the record lists. On true, resolved holds the resolved path; on false,
// reason says why it stays.
bool MayRemove(const QString& path, const QString& installationFolder, const InstallRecord& record,
               QString& resolved, QString& reason);

struct RemovalReport {
    int removed = 0;      // files deleted
    int missing = 0;      // files the log names that were not there (already removed)
    int failed = 0;       // files that should have gone and stayed
    QStringList skipped;  // "<path>: <reason>" for every line kept on purpose
};

struct RemovalPlaces {
    QString installationFolder;  // resolved
    QString recordPath;
    QString self;  // the running remover: the only file a "File Copy" line may remove
};

// The log's files removed as the header says. The first pass needs the record (read beforehand;
// it is one of the installation's files); the edited log's pass removes only files whose identity
// is still the logged one, and the logged folders.
RemovalReport RemoveLoggedFiles(const InstallLog& log, const RemovalPlaces& places, const InstallRecord* record);

// The whole run: the log read, its files removed, an edited log deleted (a list of cmake's is the
// administrator's and stays), what was kept listed on errors. Exit code 0 when nothing stayed, 1
// when a file was kept or stayed, 2 when the log or the record cannot be used.
int RunRemover(const QString& logPath, const QString& self, QTextStream& errors);

}  // namespace kov::uninstall
