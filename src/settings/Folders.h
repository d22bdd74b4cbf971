#pragma once
// Where the program finds what it was delivered with and where it writes. Every folder lookup of
// the program, the command-line tool and the tests goes through here.
//
// Two layouts are known:
// - a build or copied folder: the executables, the relay databases and samples/ side by side;
// - an installed program: executables in <prefix>/bin, the delivered data in <prefix>/share/kov8130.
// In both, the program folder may be read-only: scripts the program writes and relay databases the
// user edits go to the user's data folder, and a database there is read before the delivered one.
// All returned folders end with '/'.

#include <QString>

namespace kov {

// The folder of the running program, with a trailing separator ("" when the path holds none).
QString ProgramDirectory();

// The folder of the delivered relay databases and samples/: the program folder when they lie
// beside the program, else the installed data folder relative to it (<prefix>/share/kov8130/).
QString DeliveredDataDirectory();

// The folder of the delivered sample tests and COMTRADE records.
QString SamplesDirectory();

// The user's own data folder (the program's application data location, "KOV/KOV-8130" below the
// user's data home), also of the test records. The environment variable KOV_DATA_DIR overrides it, SetUserDataDirectory
// overrides both (empty text: default again); tests use either to stay out of the user's folder.
QString UserDataDirectory();
void SetUserDataDirectory(const QString& directory);

// The folder of the scripts the program compiles ("data/" below the user's data folder) and the
// scripts themselves: the test's script and the front panel's fixed script.
QString ScriptDirectory();
QString TestScriptPath();
QString FrontPanelScriptPath();

// A data file the user may keep his own copy of (a relay database, the virtual KTU's relay): the
// copy in the user's data folder when it exists, else the delivered one. fileName must be a plain
// file name; one holding a path separator or naming a folder is looked for in the delivered folder
// only, so it can never point the program at the user's folder from outside.
QString DataFileReadPath(const QString& fileName);
// Where an edited copy of that file is saved: in the user's data folder (the writer creates the
// folder); the delivered file is never written. Empty text for a name that is not a plain file name.
QString DataFileSavePath(const QString& fileName);
// True when fileName names one file of a folder (no separator, not "." or "..", not empty).
bool IsPlainFileName(const QString& fileName);

}  // namespace kov
