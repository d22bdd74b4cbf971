#pragma once
// The uninstaller's work: it removes nothing itself. It starts the remover of the installation's
// log ("WISE") or the installer's own uninstall command ("WINDOWS"), waits for it, and registers the
// same removal to run once more at the next log-in, when files that were in use are free.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "uninstall/Platform.h"

namespace kov::uninstall {

// "this KOV product"; "Rovanta" when a program of that name lies in programDirectory (with or
// without ".exe"); otherwise "Rovanta Designer" for "RovantaDesigner". The first that exists wins.
QString ProductName(const QString& programDirectory);

// "Use the Add/Remove Programs option from the Control Panel to uninstall %s." with the name.
QString UseControlPanelText(const QString& productName);

// The install log with the line "File Copy : <copy>" inserted: appended to a log of fewer than two
// lines, at the second line of two, the third of three, the fourth of more.
QStringList InsertFileCopyLine(QStringList lines, const QString& copy);

// The uninstall command as it is run and stored: every "/I" switch of the stored command turned
// into "/X" (the installer's removal instead of its installation) and " SKIPREBOOT=YES /q" appended.
// Only for the Windows Installer ("MsiExec"), and only its switches: any other command, and a path
// such as "/Install/x.sh", stays as it is.
QString WindowsUninstallCommand(const QString& uninstallString);

// Argument 1 of "WISE": the remover and its log. Either the comma text's quoted form
// ("\"<remover>\",\"<log>\"", a doubled quote for a quote) or the plain "<remover>,<log>" cut at the
// one comma where both sides are existing files (folder names may hold commas). Nothing when no
// reading, or more than one, fits.
struct RemoverAndLog {
    QString remover, log;
};
std::optional<RemoverAndLog> SplitRemoverAndLog(const QString& pair);

struct UnInstallContext {
    Machine machine;
    QString programDirectory;                            // for the product name
    std::function<void(const QString&)> showMessage;     // the message of a wrong start
};

// Does what the two arguments ask (any case for the second); every failure ends the work silently.
void RunUnInstall(const QStringList& arguments, const UnInstallContext& context);

}  // namespace kov::uninstall
