#pragma once
// The front panel's script file in the user's data folder: the program folder may be read-only once
// installed, so the panel never writes there.

#include <QString>

namespace kov::panel {

// FrontPanelScriptPath(): "data/fptemp.rtp" below the user's data folder (KOV_DATA_DIR when set).
QString PanelScriptPath();

// Writes text to path, creating its folder; the file is replaced only once the text is complete.
// False with a reason when the folder or the file cannot be written.
bool WritePanelScript(const QString& path, const std::string& text, QString* error = nullptr);

}  // namespace kov::panel
