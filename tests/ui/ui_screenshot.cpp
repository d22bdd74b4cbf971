// Development aid, not a test: grabs the main window (both pages), the result viewer, the COMTRADE
// channel dialog and its record viewer, the sequence timeline, and the Test Records window (over the
// records of the user's data folder, KOV_DATA_DIR) to PNG files so their layout can be looked at.
// Usage: ui_screenshot <test.rta> <output prefix> [width height]; results beside the test (.rtr) are loaded

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "model/RTA_Test.h"
#include "ui/comtrade/TComtradeFRM.h"
#include "ui/common/Prompt.h"
#include "ui/editor/StatePopup.h"
#include "ui/records/TRecordsFRM.h"
#include "ui/result/TResultFRM.h"
#include "ui/editor/TStateFRM.h"
#include "ui/fault/TFaultFRM.h"
#include "ui/plot/TimelineWindow.h"
#include "ui/plot/ShotViewWindow.h"
#include "ui/print/TPSlctFRM.h"
#include "ui/verdicts/TExpectFRM.h"
#include "settings/SettingsStore.h"
#include "uut/RTA_UUT.h"

namespace {

// Answers every question with No (keeps the dialog's boxes as the state has them) and shows nothing.
class QuietPrompt : public kov::WidgetPrompt {
public:
    Answer Ask(QWidget*, const QString&, Icon, Buttons buttons) override
    {
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QTemporaryDir settings;
    kov::SettingsStore::SetBaseDirectory(settings.path());
    kov::CurrentUut = std::make_unique<kov::RTA_UUT>((kov::ProgramDirectory() + "zaviriz5.uut").toStdString());
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    {
        kov::TStateFRM window;
        window.show();
        QCoreApplication::processEvents();
        window.OpenTestFile(QString::fromLocal8Bit(argv[1]));
        // Results beside the test (TEST.rtr) are shown too.
        const QString results = QString::fromLocal8Bit(argv[1]).replace(QRegularExpression(QStringLiteral("\\.rta$")), QStringLiteral(".rtr"));
        if (results.endsWith(QStringLiteral(".rtr")) && QFile::exists(results))
            window.LoadResultFile(results);
        if (argc >= 5)
            window.resize(atoi(argv[3]), atoi(argv[4]));
        window.GoToState(2);
        QCoreApplication::processEvents();
        window.grab().save(prefix + "-standard.png");
        window.ShowPage(true);
        QCoreApplication::processEvents();
        window.grab().save(prefix + "-extended.png");
        {
            kov::TPSlctFRM print(*window.Test(), &window);
            print.adjustSize();
            print.grab().save(prefix + "-print.png");
        }
        kov::TimelineWindow* timeline = kov::ShowTimelineWindow(window);
        timeline->resize(window.size());
        QCoreApplication::processEvents();
        timeline->grab().save(prefix + "-timeline.png");
        timeline->close();
        // The shot view (it says so when the test has no shot file beside it).
        kov::ShotViewWindow* shots = kov::ShowShotViewWindow(window);
        QCoreApplication::processEvents();
        shots->grab().save(prefix + "-shots.png");
        shots->close();
        kov::TResultFRM* viewer = window.ShowResultViewer();
        QCoreApplication::processEvents();
        viewer->grab().save(prefix + "-result.png");
        kov::StatePopup* popup = window.StateNumberPopup();
        popup->Rebuild(45);
        popup->adjustSize();
        popup->grab().save(prefix + "-popup.png");
        kov::TExpectFRM expect(*window.Test(), 2, &window);
        expect.adjustSize();
        expect.grab().save(prefix + "-expect.png");
        kov::TCurveFRM curve({QStringLiteral("IA (A)")}, {10.0}, &window);
        curve.adjustSize();
        curve.grab().save(prefix + "-curve.png");
        {
            // The fault dialog on state 1 as it opens, and with a current the KTU cannot drive.
            kov::TFaultFRM fault(*window.Test(), 1, &window);
            fault.show();
            QCoreApplication::processEvents();
            fault.grab().save(prefix + "-fault.png");
            if (auto* current = fault.findChild<QLineEdit*>(QStringLiteral("SourceValue")))
                current->setText(QStringLiteral("500"));
            QCoreApplication::processEvents();
            fault.grab().save(prefix + "-fault-range.png");
        }

        kov::TRecordsFRM records(&window);
        records.setAttribute(Qt::WA_DeleteOnClose, false);
        records.show();
        QCoreApplication::processEvents();
        records.grab().save(prefix + "-records.png");
        records.hide();

        QuietPrompt quiet;
        kov::SetPrompt(&quiet);
        kov::SetComtradeDialogRunner([&](kov::TComtradeFRM& form) {
            form.show();
            QCoreApplication::processEvents();
            form.grab().save(prefix + "-comtrade.png");
            form.ViewBtnClick();
            QCoreApplication::processEvents();
            if (form.Viewer())
                form.Viewer()->grab().save(prefix + "-comcfg.png");
            return 0;
        });
        window.ComtradeClick();
        kov::SetComtradeDialogRunner({});
        kov::SetPrompt(nullptr);
    }
    kov::CurrentUut.reset();
    return 0;
}
