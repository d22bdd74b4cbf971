#pragma once
// Shared by the main window tests: the application, a prompt that records what the window shows
// and answers from a script (questions, file names, popup choices, list choices), the relay
// database from the program folder, and a temporary settings store.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

#include "model/RTA_Test.h"
#include "ui/common/Prompt.h"
#include "ui/editor/TStateFRM.h"
#include "settings/SettingsStore.h"
#include "uut/RTA_UUT.h"

namespace kov::uitest {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "kov8130-main-window-tests";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

class ScriptedPrompt : public Prompt {
public:
    struct Shown {
        QString text;
        Icon icon;
        Buttons buttons;
    };

    void Beep() override { ++beeps; }
    Answer Ask(QWidget*, const QString& text, Icon icon, Buttons buttons) override
    {
        shown.push_back({text, icon, buttons});
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return buttons == Buttons::OkCancel ? Answer::Cancel : Answer::No;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString OpenFileName(QWidget*, const QString&, const QString& filter, const QString&) override
    {
        lastFilter = filter;
        return Next(fileNames);
    }
    QString SaveFileName(QWidget*, const QString&, const QString& filter, const QString& extension,
                         const QString&) override
    {
        lastFilter = filter;
        lastExtension = extension;
        return Next(fileNames);
    }
    // Chooses the entry whose caption is next in popupChoices; an empty caption dismisses the popup.
    QAction* Popup(QMenu& menu, const QPoint&) override
    {
        ++popups;
        lastPopupCaptions.clear();
        for (QAction* action : menu.actions())
            if (!action->text().isEmpty())
                lastPopupCaptions << action->text();
        const QString caption = Next(popupChoices);
        // The state-number popup keeps its entries as hidden actions (its buttons stand for them);
        // hidden actions report themselves disabled, so only shown ones are checked.
        for (QAction* action : menu.actions())
            if (!caption.isEmpty() && action->text() == caption)
                return action->isEnabled() || !action->isVisible() ? action : nullptr;
        return nullptr;
    }
    QString ChooseItem(QWidget*, const QString&, const QString&, const QStringList& items) override
    {
        lastItems = items;
        return Next(itemChoices);
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const Shown& entry : shown)
            texts << entry.text;
        return texts;
    }
    QString Last() const { return shown.empty() ? QString() : shown.back().text; }
    void Clear()
    {
        shown.clear();
        beeps = 0;
        popups = 0;
    }

    std::deque<Answer> answers;
    std::deque<QString> fileNames;
    std::deque<QString> popupChoices;
    std::deque<QString> itemChoices;
    std::vector<Shown> shown;
    QStringList lastPopupCaptions;
    QStringList lastItems;
    QString lastFilter;
    QString lastExtension;
    int beeps = 0;
    int popups = 0;

private:
    static QString Next(std::deque<QString>& queue)
    {
        if (queue.empty())
            return {};
        QString value = queue.front();
        queue.pop_front();
        return value;
    }
};

// One test's world: settings in a temporary folder, the delivered database, the scripted prompt.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(dir_.isValid());
        SettingsStore::SetBaseDirectory(dir_.filePath("settings"));
        SetUserDataDirectory(dir_.filePath("user-data"));
        CurrentUut = std::make_unique<RTA_UUT>(std::string(KOV_PROGRAM_DIR) + "/zaviriz5.uut");
        SetPrompt(&prompt);
    }
    void TearDown() override
    {
        window.reset();
        SetPrompt(nullptr);
        SettingsStore::SetBaseDirectory({});
        SetUserDataDirectory({});
        if (CurrentUut)
            CurrentUut->Close();
        CurrentUut.reset();
    }

    // Creates and shows the window (which opens the last test or a new "KOV-R10" test).
    TStateFRM& Open()
    {
        window = std::make_unique<TStateFRM>();
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        return *window;
    }

    QString Sample(const char* name) const { return QString(KOV_PROGRAM_DIR) + "/samples/" + name; }
    // A copy of a delivered sample in the temporary folder (tests may write next to it).
    QString CopyOfSample(const char* name, const QString& as = {})
    {
        const QString target = dir_.filePath(as.isEmpty() ? QString(name) : as);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(Sample(name), target));
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    QString TempPath(const QString& name) const { return dir_.filePath(name); }

    template <typename T>
    T* Find(const char* name)
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString Cell(QTableWidget* grid, int row, int column)
    {
        return grid->item(row, column) ? grid->item(row, column)->text() : QString();
    }

    // Puts the focus on a control the way the user does, so that it becomes the pending edit.
    void Focus(QWidget* widget)
    {
        widget->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir_;
    ScriptedPrompt prompt;
    std::unique_ptr<TStateFRM> window;
};

}  // namespace kov::uitest
