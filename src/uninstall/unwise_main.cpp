// The remover of an install log: "<this program> /S /Z <log>" (the switches in any case, as the
// uninstaller passes them). Silent but for what it keeps, which it lists on standard error; it
// answers with its exit code.
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

#include "uninstall/LogRemover.h"

#ifndef KOV_VERSION_TEXT
#define KOV_VERSION_TEXT "1.0.0"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: kov8130-unwise [/S] [/Z] LOG\n"
    "Removes what the install log LOG lists of the KOV-8130 installation this remover belongs to.\n"
    "The uninstaller (kov8130-uninstall) starts it; there is no need to start it by hand.\n"
    "\n"
    "Only files inside the installation folder (the folder this remover was installed into), that\n"
    "the installation's record lists and that are unchanged since they were installed, are removed,\n"
    "and only the folders the installation created, once empty. Every other line is kept and\n"
    "listed on standard error.\n"
    "\n"
    "LOG is the list that `cmake --install` writes (install_manifest.txt), or the log that the\n"
    "uninstaller edits for the next log-in. Any other file is refused.\n"
    "\n"
    "Options:\n"
    "  /S, /Z     accepted and ignored (the uninstaller passes them)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when everything listed was removed, 1 when something was kept or stayed,\n"
    "2 when LOG is not an install log or the installation has no record.\n";

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString log;
    // Help and version are checked in a separate pass, so they win wherever they stand.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == QLatin1String("--version")) {
            std::fputs("kov8130-unwise " KOV_VERSION_TEXT "\n", stdout);
            return 0;
        }
    }
    // /S and /Z in any case are skipped. Exactly one other word is taken as the log: "/s a.log
    // b.log" rejects b.log with status 2, and so does any word starting with "-".
    for (const QString& argument : arguments) {
        if (argument.compare(QLatin1String("/S"), Qt::CaseInsensitive) == 0 ||
            argument.compare(QLatin1String("/Z"), Qt::CaseInsensitive) == 0)
            continue;
        if (argument.startsWith(QLatin1Char('-')) || !log.isEmpty()) {
            std::fprintf(stderr, "kov8130-unwise: unexpected argument \"%s\"\n%s", argument.toLocal8Bit().constData(),
                         kUsage);
            return 2;
        }
        log = argument;
    }
    if (log.isEmpty()) {
        std::fprintf(stderr, "kov8130-unwise: no install log given\n%s", kUsage);
        return 2;
    }
    // The application object is created only after the arguments pass, so a bad call never builds
    // one.
    QCoreApplication application(argc, argv);
    QTextStream errors(stderr);
    // The remover's own file path goes with the log, and RunRemover's result becomes the exit
    // status.
    return kov::uninstall::RunRemover(log, QCoreApplication::applicationFilePath(), errors);
}
