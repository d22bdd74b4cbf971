#pragma once
// The uninstaller's window: a minimized dialog "Updating..." that does all its work while it is
// created and closes itself as soon as it is shown.

#include <QDialog>
#include <QStringList>

#include "uninstall/UnInstall.h"

class QLabel;

namespace kov::uninstall {

class TfrmUnInstall : public QDialog {
    Q_OBJECT
public:
    TfrmUnInstall(const QStringList& arguments, const UnInstallContext& context, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Label1 = nullptr;
};

}  // namespace kov::uninstall
