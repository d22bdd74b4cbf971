#include "ui/app/StartUp.h"

#include <QFileInfo>
#include <QProxyStyle>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <exception>
#include <memory>

#include "model/Messages.h"
#include "uut/RTA_UUT.h"
#include "ui/common/Prompt.h"
#include "ui/records/TRecordsFRM.h"
#include "ui/run/RunCommands.h"
#include "ui/app/SingleInstance.h"
#include "ui/editor/TStateFRM.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

// A request to end (SIGTERM from a logout or a service manager, SIGHUP, Ctrl-C in the terminal)
// reaches the event loop through a pipe: the handler itself may do nothing else.
int endPipe[2] = {-1, -1};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnEndSignal(int number)
{
    const char c = static_cast<char>(number);
    (void)!::write(endPipe[1], &c, 1);
    // The same signal again ends the program at once.
    std::signal(number, SIG_DFL);
}

// Tool-tips appear after 100 ms.
class KovStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

QString UutLoadFailureText(const QString& programDirectory, const QString& fileName, bool fileExists)
{
    const QString lineBreak = QStringLiteral("\r\n");
    const QChar quote = QLatin1Char('"');
    if (fileExists)
        return QStringLiteral("The UUT file ") + quote + programDirectory + fileName + quote + QStringLiteral(" is") +
               lineBreak + QStringLiteral("corrupt and can not be loaded.  Correct the UUT") + lineBreak +
               QStringLiteral("file problem and retry the KOV-8130.");
    return QStringLiteral("Unable to locate ") + quote + fileName + quote + QStringLiteral(" in path") + lineBreak +
           quote + programDirectory + quote + QStringLiteral(".  Make sure the file is in the path") + lineBreak +
           QStringLiteral("and retry the KOV-8130.");
}

namespace {

// Loads CurrentUut from directory + fileName, to be saved at savePath (the file itself when empty).
bool LoadUut(const QString& directory, const QString& fileName, const QString& savePath)
{
    const QString path = directory + fileName;
    try {
        CurrentUut = std::make_unique<RTA_UUT>(PathFromQt(path));
        if (!savePath.isEmpty())
            CurrentUut->SetFilePath(PathFromQt(savePath));
        return true;
    } catch (...) {
        CurrentUut.reset();
        CurrentPrompt().Message(nullptr, UutLoadFailureText(directory, fileName, QFileInfo::exists(path)));
        return false;
    }
}

}  // namespace

bool LoadCurrentUut()
{
    // A stored name that could lead out of the folders loads the delivered database.
    const QString fileName = settings::UutDatabaseFileName(SettingsStore());
    // The user's own copy of the database comes first, then the delivered one; what the editor
    // changes is saved as the user's copy.
    const QString path = DataFileReadPath(fileName);
    return LoadUut(path.left(path.size() - fileName.size()), fileName, DataFileSavePath(fileName));
}

bool LoadCurrentUutFrom(const QString& path)
{
    const QFileInfo info(path);
    const QString directory = info.absolutePath() + QLatin1Char('/');
    // A delivered database opened this way is still saved as the user's copy.
    const bool delivered = QFileInfo(DeliveredDataDirectory()).canonicalFilePath() == QFileInfo(directory).canonicalFilePath();
    return LoadUut(directory, info.fileName(), delivered ? DataFileSavePath(info.fileName()) : QString());
}

QString StartFileArgument(const QStringList& arguments)
{
    for (const QString& argument : arguments.mid(1))
        if (!argument.isEmpty() && !argument.startsWith(QLatin1Char('-')))
            return QFileInfo(argument).absoluteFilePath();
    return QString();
}

KovApplication::KovApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KovApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowUnhandledError(std::current_exception());
        return false;
    }
}

void ShowUnhandledError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RTA_Exception& exception) {
        CurrentPrompt().Error(nullptr, PathToQt(exception.Show()));
    } catch (const std::exception& exception) {
        CurrentPrompt().Error(nullptr, QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        CurrentPrompt().Error(nullptr, QStringLiteral("Unknown error."));
    }
}

namespace {

class EndSignals : public QObject {
public:
    EndSignals(TStateFRM& mainWindow, std::function<void(int)> end) : end_(std::move(end))
    {
        if (::pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier_ = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this, &mainWindow] {
            char number = 0;
            if (::read(endPipe[0], &number, 1) != 1)
                return;
            notifier_->setEnabled(false);
            if (RunCommands* run = RunCommands::Of(mainWindow))
                run->StopAtClose();
            end_(128 + number);
        });
        for (const int number : kEndSignals)
            std::signal(number, OnEndSignal);
    }
    ~EndSignals() override
    {
        if (!notifier_)
            return;
        for (const int number : kEndSignals)
            std::signal(number, SIG_DFL);
        delete notifier_;
        ::close(endPipe[0]);
        ::close(endPipe[1]);
        endPipe[0] = endPipe[1] = -1;
    }

private:
    std::function<void(int)> end_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace

std::unique_ptr<QObject> StopOnEndSignals(TStateFRM& mainWindow, std::function<void(int)> end)
{
    if (!end)
        end = [](int code) { QCoreApplication::exit(code); };
    return std::make_unique<EndSignals>(mainWindow, std::move(end));
}

int RunProgram(int argc, char** argv)
{
    KovApplication application(argc, argv);
    // The title before start-up changes it names the single-instance mark.
    application.setApplicationName(QStringLiteral("kov8130"));
    // A file named on the command line (a double-click on it); a copy that runs already opens it.
    const QString startFile = StartFileArgument(application.arguments());
    SingleInstance instance;
    if (instance.ActivatePreviousInstance(startFile))
        return 0;

    // A relay database named on the command line is used for this run; a test or result file is
    // opened in place of the last test.
    const bool database = startFile.endsWith(QLatin1String(".uut"), Qt::CaseInsensitive);
    if (!(database ? LoadCurrentUutFrom(startFile) : LoadCurrentUut()))
        return 1;
    // The title of the program (message boxes carry it). No display name is set: the platform
    // would add it to every window's caption ("Relay Configuration - Kov-8130").
    application.setApplicationName(QStringLiteral("Kov-8130"));
    application.setStyle(new KovStyle);

    int result = 0;
    {
        TStateFRM mainWindow;
        // The communication window exists from here to the end; it stays hidden until a run.
        InstallRunCommands(mainWindow);
        InstallTestRecords(mainWindow);
        instance.SetWindow(&mainWindow);
        if (!startFile.isEmpty() && !database)
            mainWindow.SetStartFile(startFile);
        QObject::connect(&instance, &SingleInstance::openRequested, &mainWindow, [&mainWindow](const QString& file) {
            mainWindow.OpenFileOfLaterStart(file);
        });
        mainWindow.show();
        QObject::connect(&application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
        const std::unique_ptr<QObject> endSignals = StopOnEndSignals(mainWindow);
        result = application.exec();
        instance.SetWindow(nullptr);
    }

    // The database is saved when the editor left it changed; a failed save is reported here.
    if (CurrentUut) {
        const Status status = CurrentUut->Close();
        if (status != 0)
            CurrentPrompt().Message(nullptr, ToQt(LoadMessage(static_cast<MessageId>(status))));
        CurrentUut.reset();
    }
    return result;
}

}  // namespace kov
