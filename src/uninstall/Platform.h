#pragma once
// What the uninstaller needs of the machine, in one place:
// - starting a program hidden (no window, no console) and waiting for it without limit;
// - the machine's store of uninstall commands: an INI file per scope ("KOV/Uninstall.ini" below the
//   system configuration folder, then below the user's), one section per product key holding
//   "UninstallString"; product keys and value names compare without regard to case;
// - the run-once entry: a desktop autostart entry of the user's that runs its command once at the
//   next log-in and removes itself first;
// - the outside uninstall programs: the remover of an install log (our "Unwise"), and the Windows
//   Installer's command form "MsiExec /X<product>" carried out by the package manager.
// A command never passes through a shell: it is a program and a list of arguments.

#include <QString>
#include <QStringList>

namespace kov::uninstall {

struct Command {
    QString program;
    QStringList arguments;
    bool IsEmpty() const { return program.isEmpty(); }
};

// Starts the command with no window and no console (standard input and output are the null device,
// standard error is the uninstaller's),
// waits for it to end without limit and returns its exit code; -1 when it cannot start or crashes.
int RunAndWait(const Command& command);

// A command line cut into words at blanks; a word may be enclosed in double quotes to hold blanks.
// No shell meaning is given to any character.
QStringList SplitCommandLine(const QString& text);

struct Machine {
    QString systemStoreFile;   // read first
    QString userStoreFile;     // read when the system store lacks the product
    QString autostartFolder;   // the user's autostart folder
    QString removerCopyFolder; // where the remover is copied to survive the program folder
    QString packageManager;    // carries out "MsiExec /X<product>": <packageManager> --remove <product>

    // The folders of this user and machine (XDG_CONFIG_DIRS, XDG_CONFIG_HOME, XDG_CACHE_HOME).
    static Machine ForThisUser();
};

// "UninstallString" of the product key (any case), system store first; empty when missing.
QString ReadUninstallString(const Machine& machine, const QString& productKey);

// The program and arguments a stored uninstall command line stands for. "MsiExec"/"MsiExec.exe"
// (any case, with or without a folder) followed by "/X<product>" or "/X <product>" becomes the
// package manager's removal of that product (in lower case, as package names are; a name that is
// no valid package name gives an empty command); its other switches and properties ("/q",
// "SKIPREBOOT=YES") have no meaning there. Any other command line runs as written.
Command InstallerCommand(const Machine& machine, const QString& commandLine);

// The run-once entry's file: "<autostartFolder>/kov8130-uninstall-runonce.desktop".
QString RunOnceEntryPath(const Machine& machine);
// Writes the run-once entry for the command (the stored text is kept beside it under
// "X-KOV8130-RunOnce"). False when it cannot be written or an argument holds a control character.
bool WriteRunOnce(const Machine& machine, const QString& text, const Command& command);
// The Exec line of a desktop entry that removes the entry file and then runs the command.
QString RunOnceExecLine(const QString& entryPath, const Command& command);

}  // namespace kov::uninstall
