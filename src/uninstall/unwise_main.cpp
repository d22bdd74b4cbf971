// The remover of an install log: "<this program> /S /Z <log>" (the switches in any case, as the
// uninstaller passes them). Silent: it shows nothing and answers with its exit code.
#include <QCoreApplication>
#include <QStringList>

#include "uninstall/LogRemover.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString log;
    for (const QString& argument : arguments) {
        if (argument.compare(QLatin1String("/S"), Qt::CaseInsensitive) == 0 ||
            argument.compare(QLatin1String("/Z"), Qt::CaseInsensitive) == 0)
            continue;
        log = argument;
    }
    if (log.isEmpty())
        return 2;
    return kov::uninstall::RunRemover(log);
}
