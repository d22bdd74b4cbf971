#pragma once
// The remover of an install log (started as "<remover> /S /Z <log>"): it deletes the files the log
// names, the folders of the installation that this leaves empty, and the log itself.
//
// A log line is either a path as `cmake --install` lists it in install_manifest.txt, or
// "File Copy : <path>", a file copied outside the installation (the remover's own copy). Lines
// that are not absolute paths are skipped, and a line naming a folder removes nothing.

#include <QString>
#include <QStringList>

namespace kov::uninstall {

struct RemovalReport {
    int removed = 0;  // files deleted
    int missing = 0;  // files the log names that were not there (already removed)
    int failed = 0;   // files that stayed
};

// Folders are removed when empty, from the files' folders upward, but never the folder that holds
// the whole installation (the deepest folder common to its files) or any above it.
RemovalReport RemoveLoggedFiles(const QStringList& logLines);

// The whole run: the log read, its files removed, the log deleted. Exit code 0 when nothing stayed,
// 1 when a file stayed, 2 when the log cannot be read.
int RunRemover(const QString& logPath);

}  // namespace kov::uninstall
