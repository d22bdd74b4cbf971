/*
 * Shows the minimized "Updating..." dialog, which runs the whole uninstall inside its constructor
 * and closes itself once it has been shown.
 */
#include "uninstall/TfrmUnInstall.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace kov::uninstall {

TfrmUnInstall::TfrmUnInstall(const QStringList& arguments, const UnInstallContext& context, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUnInstall"));
    setWindowTitle(tr("Updating..."));
    Label1 = new QLabel(tr("Updating..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    resize(240, 80);
    RunUnInstall(arguments, context);
}

void TfrmUnInstall::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero delay lets the show finish before accept; accept emits finished, which main
    // connects to quitting the application.
    QTimer::singleShot(0, this, &QDialog::accept);
}

}  // namespace kov::uninstall
