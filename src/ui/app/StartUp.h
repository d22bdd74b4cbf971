#pragma once
// The program's entry: one copy per user, the UUT database named in the settings, the main window,
// and the order in which everything is torn down again.

#include <QApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kov {

class TStateFRM;

// The message shown when the UUT database cannot be loaded at start-up. CR LF line breaks.
QString UutLoadFailureText(const QString& programDirectory, const QString& fileName, bool fileExists);

// Loads CurrentUut from the file "UUTinfo"/"FileName" names (the user's own copy, else the delivered
// one; see DataFileReadPath); on failure shows the message and returns false.
bool LoadCurrentUut();
// Loads CurrentUut from a database file named on the command line; one of the delivered folder is
// saved as the user's copy, any other to itself.
bool LoadCurrentUutFrom(const QString& path);

// The first argument after the program that is no option, as an absolute path; empty when none.
QString StartFileArgument(const QStringList& arguments);

// The application: errors that escape an event handler are shown and the program goes on.
class KovApplication : public QApplication {
public:
    KovApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an error that reached the top: the catalogue text and its file for RTA_Exception, the
// plain error text otherwise.
void ShowUnhandledError(const std::exception_ptr& error);

// From now until the object returned goes, SIGTERM, SIGHUP and SIGINT stop the KTU as the window's
// Stop does (the stopped run is kept in the records), then call end with 128 + the signal's number
// (by default: end the program's event loop with that code).
std::unique_ptr<QObject> StopOnEndSignals(TStateFRM& mainWindow, std::function<void(int)> end = {});

int RunProgram(int argc, char** argv);

}  // namespace kov
