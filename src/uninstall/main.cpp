// The uninstaller: "<this program> <argument 1> <argument 2>".
//   WISE:    argument 1 is "<remover>,<install log>"
//   WINDOWS: argument 1 is the product key of the machine's uninstall store
// Without them it tells the user how to uninstall instead.
#include <QApplication>
#include <QMessageBox>

#include "uninstall/TfrmUnInstall.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    kov::uninstall::UnInstallContext context;
    context.machine = kov::uninstall::Machine::ForThisUser();
    context.programDirectory = QCoreApplication::applicationDirPath();
    context.showMessage = [](const QString& text) {
        QMessageBox::information(nullptr, QCoreApplication::translate("TfrmUnInstall", "Uninstall"), text);
    };
    kov::uninstall::TfrmUnInstall form(QCoreApplication::arguments().mid(1), context);
    QObject::connect(&form, &QDialog::finished, &application, &QCoreApplication::quit);
    form.setWindowState(Qt::WindowMinimized);
    form.show();
    application.exec();
    return 0;
}
