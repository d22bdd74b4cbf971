#pragma once
// The record viewer: the text of a COMTRADE record's .cfg file in a window of its own, not modal, that
// can be kept above the other windows while the channel dialog is used.

#include <QMainWindow>
#include <QString>

class QAction;
class QPlainTextEdit;

namespace kov {

class TComCfgFRM : public QMainWindow {
    Q_OBJECT
public:
    // Shows the lines of recordPath + ".cfg" (found as the playback finds record files; empty when
    // there is none). The window deletes itself when closed.
    explicit TComCfgFRM(const QString& recordPath, const std::string& recordFolder = {}, QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* StayOnTop1 = nullptr;
    QAction* Normal1 = nullptr;
    QAction* Help1 = nullptr;

public slots:
    void StayOnTop1Click();
    void Normal1Click();
};

}  // namespace kov
