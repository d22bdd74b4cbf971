#pragma once
// QSaveFile as every writer of the program uses it: the file named is written whole beside the one it
// replaces and renamed over it. A symbolic link is followed (its target is replaced, the link
// stays), and the new file keeps the old one's mode and, where the user may give them, its owner and
// group. A file that did not exist gets the mode the user's umask gives.

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include "model/TextFile.h"
#include "settings/QtText.h"

namespace kov {

class KeptSaveFile : public QSaveFile {
public:
    explicit KeptSaveFile(const QString& path)
        : QSaveFile(PathToQt(LinkTarget(PathFromQt(path))))
    {
    }

    // Gives the new content the old file's mode and owner, then commits it.
    bool Commit()
    {
        struct stat old {};
        const int descriptor = handle();
        if (descriptor >= 0 && ::stat(QFile::encodeName(fileName()).constData(), &old) == 0) {
            if (::fchown(descriptor, old.st_uid, old.st_gid) != 0)
                (void)!::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
            (void)!::fchmod(descriptor, old.st_mode & 07777);
        }
        return commit();
    }
};

}  // namespace kov
