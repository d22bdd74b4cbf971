#pragma once
// Shared by the run command tests: the application, a private settings folder, the relay
// database, a prompt that answers from a script and records every text, and a main window with
// its communication window on the virtual KTU.

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/CommObserver.h"
#include "model/Messages.h"
#include "model/RTA_Test.h"
#include "ui/common/Prompt.h"
#include "ui/run/RunCommands.h"
#include "ui/app/StartUp.h"
#include "ui/run/TCommFRM.h"
#include "ui/editor/TStateFRM.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"
#include "uut/RTA_UUT.h"

namespace kov::test {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "run-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        created->setApplicationName(QStringLiteral("Kov-8130"));
        return created;
    }();
    return *app;
}

// Runs the event loop until done() or the time is up; true when done() became true.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    App();
    QDeadlineTimer deadline(milliseconds);
    // Sleeps until the next event instead of spinning (a spinning wait takes a whole core from the
    // virtual KTU and the tests beside it); the timer wakes it to look at done() and the deadline.
    QTimer wake;
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Answers questions and file dialogs from queues; records every text shown.
class ScriptedPrompt : public Prompt {
public:
    struct Shown {
        QString text;
        Icon icon;
        Buttons buttons;
    };
    std::vector<Shown> shown;
    std::deque<Answer> answers;
    std::deque<QString> openNames;
    std::deque<QString> saveNames;
    std::deque<QString> popupChoices;
    int popups = 0;
    int beeps = 0;
    int unexpected = 0;

    void Beep() override { ++beeps; }
    Answer Ask(QWidget*, const QString& text, Icon icon, Buttons buttons) override
    {
        shown.push_back({text, icon, buttons});
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        if (answers.empty()) {
            ++unexpected;
            return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return Next(openNames);
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return Next(saveNames);
    }
    // Chooses the entry whose caption is next in popupChoices; none left (or "") dismisses it.
    QAction* Popup(QMenu& menu, const QPoint&) override
    {
        ++popups;
        const QString caption = popupChoices.empty() ? QString() : popupChoices.front();
        if (!popupChoices.empty())
            popupChoices.pop_front();
        for (QAction* action : menu.actions())
            if (!caption.isEmpty() && action->text() == caption)
                return action;
        return nullptr;
    }
    QString ChooseItem(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }

    QStringList Texts() const
    {
        QStringList texts;
        for (const Shown& s : shown)
            texts << s.text;
        return texts;
    }

private:
    QString Next(std::deque<QString>& queue)
    {
        if (queue.empty()) {
            ++unexpected;
            return {};
        }
        QString name = queue.front();
        queue.pop_front();
        return name;
    }
};

// What the link reports, with the main window's controls at each indicator change.
struct LinkRecorder : CommObserver {
    struct Moment {
        std::string indicator;
        bool stopEnabled = false;
        bool downloadRunEnabled = false;
        bool runEnabled = false;
        bool downloadFileEnabled = false;
        QString runCount;
    };
    const TStateFRM* main = nullptr;
    std::vector<Moment> moments;
    std::vector<std::string> sent;
    std::vector<std::string> steps;
    std::vector<int> progress;
    std::vector<std::string> protocols;
    std::vector<std::string> captions;
    std::function<void(const std::string&)> onIndicator;

    void StatusIndicatorChanged(const std::string& text, IndicatorColour) override
    {
        Moment m;
        m.indicator = text;
        if (main) {
            m.stopEnabled = main->Act().StopTest->isEnabled();
            m.downloadRunEnabled = main->Act().DownloadRun->isEnabled();
            m.runEnabled = main->Act().RunLoaded->isEnabled();
            m.downloadFileEnabled = main->Act().DownloadRtp->isEnabled();
            m.runCount = main->Ui().pnlTestRunCnt->text();
        }
        moments.push_back(m);
        if (onIndicator)
            onIndicator(text);
    }
    void CommandSent(const std::string& bytes) override { sent.push_back(bytes); }
    void DownloadStepChanged(const std::string& text) override { steps.push_back(text); }
    void ProgressChanged(int percent) override { progress.push_back(percent); }
    void ProtocolShown(const std::string& name) override { protocols.push_back(name); }
    void CaptionChanged(const std::string& caption) override { captions.push_back(caption); }

    int Count(const std::string& command) const
    {
        int n = 0;
        for (const std::string& s : sent)
            n += s == command;
        return n;
    }
    bool Saw(const std::string& indicator) const
    {
        for (const Moment& m : moments)
            if (m.indicator == indicator)
                return true;
        return false;
    }
};

// One main window with its communication window on a virtual KTU started with `simArguments`,
// a private settings folder and a scripted prompt.
class RunBench {
public:
    explicit RunBench(const QStringList& simArguments = {QStringLiteral("--speed"), QStringLiteral("10")})
    {
        App();
        // The delivered samples name their COMTRADE records relative to the program folder.
        previousFolder = QDir::currentPath();
        QDir::setCurrent(ProgramDirectory());
        SettingsStore::SetBaseDirectory(settings.path());
        SetUserDataDirectory(userData.path());
        SetPrompt(&prompt);
        if (!CurrentUut)
            LoadCurrentUut();
        main = std::make_unique<TStateFRM>();
        comm = InstallRunCommands(*main);
        commands = RunCommands::Of(*main);
        comm->SetVirtualKtuArguments(simArguments);
        recorder.main = main.get();
        comm->Link().AddObserver(&recorder);
    }
    ~RunBench()
    {
        if (comm)
            comm->Link().RemoveObserver(&recorder);
        main.reset();
        SetPrompt(nullptr);
        SettingsStore::SetBaseDirectory(QString());
        SetUserDataDirectory(QString());
        QDir::setCurrent(previousFolder);
    }

    // A copy of a delivered sample in the bench's own folder, opened in the main window.
    QString OpenSample(const QString& name)
    {
        const QString target = work.filePath(name);
        QFile::remove(target);
        QFile::copy(ProgramDirectory() + QStringLiteral("samples/") + name, target);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        main->OpenTestFile(target);
        return target;
    }

    // The controls are back to idle and the link has nothing under way.
    bool Idle() const
    {
        return !comm->ActivityUnderWay() && !main->Act().StopTest->isEnabled() && main->Act().DownloadRun->isEnabled() &&
               !commands->RerunPending();
    }
    bool WaitIdle(int milliseconds) { return WaitUntil([this] { return Idle(); }, milliseconds); }

    QString previousFolder;
    QTemporaryDir settings;
    QTemporaryDir userData;
    QTemporaryDir work;
    ScriptedPrompt prompt;
    std::unique_ptr<TStateFRM> main;
    TCommFRM* comm = nullptr;
    RunCommands* commands = nullptr;
    LinkRecorder recorder;
};

inline QString Message(MessageId id)
{
    return QString::fromStdString(LoadMessage(id));
}

}  // namespace kov::test
