/*
 * Gives the front panel's script path and writes the script there. The script's folder is created
 * first; the text then goes through a KeptSaveFile, which replaces the file only when the whole
 * text has been written and Commit succeeds.
 */
#include "ui/frontpanel/PanelScriptFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <string>

#include "settings/KeptSaveFile.h"
#include "settings/Folders.h"

namespace kov::panel {

QString PanelScriptPath()
{
    return FrontPanelScriptPath();
}

bool WritePanelScript(const QString& path, const std::string& text, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists; its failure reason is only written when
    // the caller asked for one.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QCoreApplication::translate("kov::TFPanelFRM", "cannot create the folder %1").arg(folder);
        return false;
    }
    KeptSaveFile file(path);
    // A short write counts as a failure just like a failed open or Commit, and each of them
    // reports the file's own error text.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.Commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace kov::panel
