// The virtual KTU: ready with a device to open, a clear reason when it cannot start, and never
// left running after the program that started it has ended, however it ended.

#include "LinkTestSupport.h"

#include "link/VirtualKtu.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/types.h>

using namespace kov;
using namespace kov::test;

namespace {

// ktu-sim is taken from the build's program folder.
const QString kSim = QStringLiteral(KOV_PROGRAM_DIR "/ktu-sim");

// Alive and not a zombie waiting to be reaped.
bool ProcessAlive(qint64 pid) {
    // Signal 0 only tests whether the pid exists, and a zombie still passes that test. The state
    // letter two characters after the last ')' in /proc/<pid>/stat is then read; the last ')' is
    // used because the command name in parentheses may itself contain ')'. An unreadable or short
    // stat counts as alive.
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

}  // namespace

TEST(VirtualKtu, StartsStopsAndSaysWhyItCannotStart) {
    App();
    VirtualKtu ktu;
    ktu.SetProgram(kSim);
    QString readyDevice;
    QObject::connect(&ktu, &VirtualKtu::Ready, [&](const QString& device) { readyDevice = device; });
    // Start returns while the process is still starting. Ready later carries the same device that
    // Device() reports.
    ASSERT_TRUE(ktu.Start());
    EXPECT_TRUE(ktu.Starting());
    ASSERT_TRUE(WaitUntil([&] { return ktu.Running(); }, 5000)) << ktu.FailureReason().toStdString();
    EXPECT_EQ(readyDevice, ktu.Device());
    EXPECT_TRUE(QFileInfo::exists(ktu.Device()));
    const qint64 pid = ktu.ProcessId();
    const QString device = ktu.Device();
    // After Stop, the device node must be gone and the process reaped.
    ktu.Stop();
    EXPECT_FALSE(ktu.Running());
    EXPECT_FALSE(QFileInfo::exists(device));
    EXPECT_FALSE(ProcessAlive(pid));

    const struct {
        QString program;
        QStringList arguments;
        const char* reason;
    } failures[] = {{QStringLiteral("/nonexistent/ktu-sim"), {}, "could not be started"},
                    {kSim, {QStringLiteral("--speed"), QStringLiteral("0")}, "ended before it was ready"}};
    for (const auto& c : failures) {
        VirtualKtu broken;
        broken.SetProgram(c.program);
        broken.SetArguments(c.arguments);
        QString reason;
        QObject::connect(&broken, &VirtualKtu::Failed, [&](const QString& text) { reason = text; });
        broken.Start();
        ASSERT_TRUE(WaitUntil([&] { return !reason.isEmpty(); }, 5000)) << c.reason;
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        EXPECT_EQ(broken.FailureReason(), reason);
        EXPECT_FALSE(broken.Running());
    }
}

TEST(VirtualKtu, EndsWithTheProgramThatStartedIt) {
    App();
    // SIGTERM can be handled by the starter, but SIGKILL cannot. ktu-sim must end and remove its
    // device either way.
    for (const int signal : {SIGTERM, SIGKILL}) {
        QProcess starter;
        starter.start(QStringLiteral(KOV_PROGRAM_DIR "/virtual-ktu-starter"), {kSim});
        ASSERT_TRUE(starter.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return starter.canReadLine(); }, 10000));
        // The starter's first line is "ktu-sim <pid> <device>".
        const QList<QByteArray> fields = starter.readLine().trimmed().split(' ');
        ASSERT_EQ(fields.size(), 3) << fields.join(' ').toStdString();
        ASSERT_EQ(fields[0], "ktu-sim");
        const qint64 pid = fields[1].toLongLong();
        const QString device = QString::fromLocal8Bit(fields[2]);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(ProcessAlive(pid));

        ::kill(static_cast<pid_t>(starter.processId()), signal);
        ASSERT_TRUE(starter.waitForFinished(5000));
        // The simulator notices its starter's end after a delay, so the check polls for up to 5 s.
        EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(pid); }, 5000)) << "signal " << signal;
        EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(device); }, 5000)) << "signal " << signal;
    }
}
