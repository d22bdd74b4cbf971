#pragma once
// The "Reload" list of the main window: tests that were open before the current one, newest at the
// top, at most six, no duplicates.

#include <QString>
#include <QStringList>

namespace kov {

class RecentFiles {
public:
    static constexpr int kCapacity = 6;

    // Nothing happens when an entry with exactly this text exists; otherwise the path becomes the
    // top entry and, with six entries, the last one is dropped.
    void Add(const QString& path);
    // The list as it was saved, top entry first: empty texts and duplicates are skipped, at most six.
    void Restore(const QStringList& savedTopFirst);
    void Clear() { entries_.clear(); }

    const QStringList& Entries() const { return entries_; }
    int Count() const { return entries_.size(); }

private:
    QStringList entries_;
};

}  // namespace kov
