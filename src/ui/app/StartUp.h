#pragma once
// The program's entry: one copy per user, the UUT database named in the settings, the main window,
// and the order in which everything is torn down again.

#include <QApplication>
#include <QString>

namespace kov {

// The message shown when the UUT database cannot be loaded at start-up. CR LF line breaks.
QString UutLoadFailureText(const QString& programDirectory, const QString& fileName, bool fileExists);

// Loads CurrentUut from ProgramDirectory() + "UUTinfo"/"FileName"; on failure shows the message
// and returns false.
bool LoadCurrentUut();

// The application: errors that escape an event handler are shown and the program goes on.
class KovApplication : public QApplication {
public:
    KovApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an error that reached the top: the catalogue text and its file for RTA_Exception, the
// plain error text otherwise.
void ShowUnhandledError(const std::exception_ptr& error);

int RunProgram(int argc, char** argv);

}  // namespace kov
