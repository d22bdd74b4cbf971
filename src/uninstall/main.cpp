// The uninstaller: "<this program> <argument 1> <argument 2>".
//   WISE:    argument 1 is "<remover>,<install log>"
//   WINDOWS: argument 1 is the product key of the machine's uninstall store
// Without them it tells the user how to uninstall instead.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

#include "uninstall/TfrmUnInstall.h"

#ifndef KOV_VERSION_TEXT
// This version is used only when the build does not define KOV_VERSION_TEXT.
#define KOV_VERSION_TEXT "1.0.0"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: kov8130-uninstall REMOVER,LOG WISE\n"
    "       kov8130-uninstall PRODUCT WINDOWS\n"
    "Removes an installation of KOV-8130 without questions, and once more at the next log-in.\n"
    "\n"
    "WISE     starts REMOVER (the installation's kov8130-unwise, in <prefix>/libexec/kov8130) on the\n"
    "         install log LOG (the install_manifest.txt of `cmake --install`), waits for it, and\n"
    "         leaves an edited copy of LOG (Install.log beside LOG, or Install-2.log... when that\n"
    "         name is taken) and an autostart entry that finishes the removal at the next log-in.\n"
    "         A path holding a comma is read as it is when the pair can be cut only one way, or\n"
    "         may be written as \"REMOVER\",\"LOG\".\n"
    "WINDOWS  runs the uninstall command stored for PRODUCT in KOV/Uninstall.ini (system, then\n"
    "         user configuration folder) and registers it for the next log-in.\n"
    "The second argument may be given in any case. Without arguments a message tells how to\n"
    "uninstall. The user's own tests, results and settings are kept.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv)
{
    // Answered before the window system is touched: these need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("kov8130-uninstall " KOV_VERSION_TEXT "\n", stdout);
            return 0;
        }
    }
    // More than two arguments, or a first argument starting with "--" such as "--foo", exit with 2
    // and print the usage on standard error.
    if (argc > 3 || (argc > 1 && std::strncmp(argv[1], "--", 2) == 0)) {
        std::fprintf(stderr, "kov8130-uninstall: unexpected arguments\n%s", kUsage);
        return 2;
    }
    // QApplication may take its own options, such as -style, out of the arguments before they are
    // read below.
    QApplication application(argc, argv);
    kov::uninstall::UnInstallContext context;
    context.machine = kov::uninstall::Machine::ForThisUser();
    context.programDirectory = QCoreApplication::applicationDirPath();
    context.showMessage = [](const QString& text) {
        QMessageBox::information(nullptr, QCoreApplication::translate("TfrmUnInstall", "Uninstall"), text);
    };
    // mid(1) drops the program path, leaving argument 1 and argument 2 in that order for
    // RunUnInstall.
    kov::uninstall::TfrmUnInstall form(QCoreApplication::arguments().mid(1), context);
    // The form accepts itself once it has been shown, and that ends the event loop.
    QObject::connect(&form, &QDialog::finished, &application, &QCoreApplication::quit);
    // Minimized, so the window hardly appears while the removal runs inside the constructor.
    form.setWindowState(Qt::WindowMinimized);
    form.show();
    application.exec();
    // The result of the removal never reaches the exit status, which is always 0 here.
    return 0;
}
