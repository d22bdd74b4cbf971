#pragma once
// The per-user settings store: root, section and value names as the rest of the program knows them,
// kept in an INI file through QSettings. Names compare without regard to case, as they always have.
//
// Each call opens the file, reads or writes what it needs and closes it again; nothing is cached,
// so two windows (or the command-line tool) reading the same value always agree.

#include <QString>

#include "settings/Folders.h"
#include "settings/Settings.h"

namespace kov {

class SettingsStore {
public:
    // The program's own root (settings::kRoot) unless another is named.
    SettingsStore();
    explicit SettingsStore(const QString& root);

    // A store kept in exactly this file, whatever the root (tests point it at a temporary file).
    static SettingsStore FromFile(const QString& iniPath);

    // Where every root is kept below. Defaults to the user's configuration folder; the environment
    // variable KOV_SETTINGS_DIR overrides it, SetBaseDirectory overrides both (empty text: default).
    static void SetBaseDirectory(const QString& directory);
    static QString BaseDirectory();

    // The program's settings, as described in settings/Settings.h. A missing value, or one that does
    // not read as the kind asked for, gives the setting's default.
    QString Read(const TextSetting& setting) const;
    int Read(const IntegerSetting& setting) const;
    bool Read(const BoolSetting& setting) const;
    bool Write(const TextSetting& setting, const QString& value);
    bool Write(const IntegerSetting& setting, int value);
    bool Write(const BoolSetting& setting, bool value);
    template <typename Setting>
    bool Exists(const Setting& setting) const
    {
        return ValueExists(setting.section, setting.name);
    }

    // The same by section and value name, for what the file holds beyond the program's own settings
    // (and for tests that look at the file as other programs see it).
    QString ReadString(const QString& section, const QString& name, const QString& fallback = {}) const;
    int ReadInteger(const QString& section, const QString& name, int fallback) const;
    bool ReadBool(const QString& section, const QString& name, bool fallback) const;

    // Writing keeps the spelling of a name that already exists in another case.
    bool WriteString(const QString& section, const QString& name, const QString& value);
    bool WriteInteger(const QString& section, const QString& name, int value);
    bool WriteBool(const QString& section, const QString& name, bool value);

    bool ValueExists(const QString& section, const QString& name) const;
    void DeleteValue(const QString& section, const QString& name);

    // The INI file behind this root.
    QString FilePath() const { return filePath_; }

private:
    struct FileTag {};
    SettingsStore(FileTag, const QString& path) : filePath_(path) {}

    static QString FileForRoot(const QString& root);
    bool WriteText(const QString& section, const QString& name, const QString& text);

    QString filePath_;
};

// A value of the program's version block ("FileVersion", "ProductName", "LegalCopyright",
// "Comments", ...); the fallback when the value is unknown or 255 characters and longer.
QString ReadVersionValue(const QString& name, const QString& fallback);

}  // namespace kov
