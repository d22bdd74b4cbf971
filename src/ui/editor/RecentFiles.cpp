/*
 * Keeps the reload list newest first, without empty or repeated paths and at most kCapacity long:
 * Add puts a new path on top and drops the bottom one, and Restore rebuilds the list from a saved
 * one.
 */
#include "ui/editor/RecentFiles.h"

namespace kov {

void RecentFiles::Add(const QString& path)
{
    if (path.isEmpty() || entries_.contains(path))
        return;
    if (entries_.size() >= kCapacity)
        entries_.removeLast();
    entries_.prepend(path);
}

void RecentFiles::Restore(const QStringList& savedTopFirst)
{
    entries_.clear();
    for (const QString& path : savedTopFirst) {
        if (path.isEmpty() || entries_.contains(path))
            continue;
        if (entries_.size() >= kCapacity)
            break;
        entries_.append(path);
    }
}

}  // namespace kov
