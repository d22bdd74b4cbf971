// The record viewer of the COMTRADE channel dialog.

#include "ui/comtrade/TComCfgFRM.h"

#include <QActionGroup>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "comtrade/ComtradeReader.h"
#include "comtrade/RecordFiles.h"
#include "model/Text.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/QtText.h"

namespace kov {

TComCfgFRM::TComCfgFRM(const QString& recordPath, const std::string& recordFolder, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ComCfgFRM"));
    // Closing the window also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Comtrade Configuration -- %1.cfg").arg(recordPath));
    resize(560, 420);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(QFont(QStringLiteral("Monospace")));
    setCentralWidget(Memo1);

    // Looks for the .cfg file the same way the playback does. If it is missing or cannot be read,
    // the memo stays empty.
    const std::string path = FindRecordFile(PathFromQt(recordPath), "CFG", recordFolder);
    std::string text;
    if (!path.empty() && comtrade_detail::ReadRecordFile(path, kMaxComtradeConfigSize, text) == 0) {
        QStringList lines;
        // Each line is decoded as local 8-bit text and rejoined with newlines.
        for (const std::string& line : SplitLines(text)) lines << QString::fromLocal8Bit(line.data(), static_cast<int>(line.size()));
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    }

    QMenu* file = menuBar()->addMenu(tr("&File"));
    Exit1 = file->addAction(tr("E&xit"), this, &QWidget::close);
    Exit1->setObjectName(QStringLiteral("Exit1"));
    QMenu* window = menuBar()->addMenu(tr("&Window"));
    // The action group makes the two window actions exclusive, and Normal starts checked, matching
    // the window's default flags.
    auto* group = new QActionGroup(this);
    StayOnTop1 = window->addAction(tr("Stay on Top"), this, &TComCfgFRM::StayOnTop1Click);
    StayOnTop1->setObjectName(QStringLiteral("StayOnTop1"));
    Normal1 = window->addAction(tr("Normal"), this, &TComCfgFRM::Normal1Click);
    Normal1->setObjectName(QStringLiteral("Normal1"));
    for (QAction* action : {StayOnTop1, Normal1}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    Normal1->setChecked(true);
    Help1 = menuBar()->addAction(tr("&Help"), this, [this] { ShowHelp(kHelpComtrade, this); });
    Help1->setObjectName(QStringLiteral("Help1"));
}

void TComCfgFRM::StayOnTop1Click()
{
    // Setting the check explicitly keeps the menu right even when the slot is called from code.
    StayOnTop1->setChecked(true);
    const bool visible = isVisible();
    // Changing a window flag hides a shown window, so it is shown again only if it was visible
    // before.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible)
        show();
}

void TComCfgFRM::Normal1Click()
{
    Normal1->setChecked(true);
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible)
        show();
}

}  // namespace kov
