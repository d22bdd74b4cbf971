#pragma once
// The about box: product name, version, comments and copyright from the program's build
// information (ReadVersionValue).

#include <QDialog>

class QLabel;

namespace kov {

class TAboutFRM : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFRM(QWidget* parent = nullptr);

    // The texts read from the build information, as shown.
    QString ProductName() const;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Copyright = nullptr;

private:
    class EmbossedName;
    EmbossedName* productName_ = nullptr;
};

}  // namespace kov
