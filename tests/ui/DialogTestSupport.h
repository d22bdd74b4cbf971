#pragma once
// Shared by the relay database editor and relay configuration dialog tests: an application for the
// widgets, a prompt that records every message and answers questions from a script, and a
// temporary workspace holding the settings and the database files.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "ui/common/Prompt.h"
#include "ui/relay/TUutfrm.h"
#include "settings/SettingsStore.h"
#include "uut/RTA_UUT.h"

namespace kov::testing {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "kov8130-dialog-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? nullptr : new QApplication(argc, argv);
    (void)app;
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

class ScriptedPrompt : public Prompt {
public:
    struct Shown {
        QString text;
        Buttons buttons;
    };

    void Beep() override { ++beeps; }
    Answer Ask(QWidget*, const QString& text, Icon, Buttons buttons) override
    {
        shown.push_back({text, buttons});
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
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QAction* Popup(QMenu&, const QPoint&) override { return nullptr; }
    QString ChooseItem(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }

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
    }

    std::deque<Answer> answers;
    std::vector<Shown> shown;
    int beeps = 0;
};

// A workspace per test: settings, the database folder and CurrentUut loaded from it.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(dir_.isValid());
        SettingsStore::SetBaseDirectory(dir_.filePath(QStringLiteral("settings")));
        SetUutDirectory(dir_.path());
        SetUserDataDirectory(dir_.filePath(QStringLiteral("user-data")));
        SetPrompt(&prompt_);
    }
    void TearDown() override
    {
        CurrentUut.reset();
        SetPrompt(nullptr);
        SetUutDirectory({});
        SetUserDataDirectory({});
        SettingsStore::SetBaseDirectory({});
    }

    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    void WriteFile(const QString& name, const std::string& text)
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    std::string ReadFile(const QString& name) const
    {
        QFile file(PathOf(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }

    // Writes text as the 5 A database and makes it CurrentUut.
    void LoadDatabase(const std::string& text, const QString& name = QString::fromLatin1(kUut5AmpFile))
    {
        WriteFile(name, text);
        CurrentUut = std::make_unique<RTA_UUT>(PathOf(name).toStdString());
    }

    // Shows a window and makes it the active one, so that focus moves as it does for a user.
    static void Activate(QWidget& window)
    {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QTemporaryDir dir_;
    ScriptedPrompt prompt_;
};

// A database line by line with CR LF line ends.
inline std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Twelve channel lines: the given labelled channels, then unused ones.
inline std::string TypeBlock(int number, std::initializer_list<const char*> channels)
{
    std::string text = std::to_string(number) + "\r\n";
    int count = 0;
    for (const char* channel : channels) {
        text += channel;
        text += "\r\n";
        ++count;
    }
    for (; count < 12; ++count)
        text += ",0.00,X\r\n";
    return text;
}

}  // namespace kov::testing
