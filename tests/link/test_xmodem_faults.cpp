// Our XModem-1K sender against lrzsz's receiver, and the whole download against the scripted KTU,
// through a line relay that damages the traffic on purpose.

#include "FakeKtu.h"
#include "LineRelay.h"
#include "LinkTestSupport.h"

#include "link/XModemSender.h"

#include <QProcess>
#include <QSerialPort>

#include <gtest/gtest.h>

using namespace kov;
using namespace kov::test;

namespace {

// The sender alone on a serial port, as the link drives it.
struct PortSender {
    QSerialPort port;
    XModemSender sender{[this](const QByteArray& bytes) { port.write(bytes); }};
    int result = -1;
    std::vector<int> errors;

    bool Open(const std::string& path) {
        port.setPortName(QString::fromStdString(path));
        port.setBaudRate(38400);
        if (!port.open(QIODevice::ReadWrite)) return false;
        QObject::connect(&port, &QSerialPort::readyRead, [this] {
            const QByteArray bytes = port.readAll();
            sender.Receive(bytes.constData(), bytes.size());
        });
        QObject::connect(&sender, &XModemSender::Finished, [this](int r) { result = r; });
        QObject::connect(&sender, &XModemSender::Error, [this](int r) { errors.push_back(r); });
        return true;
    }
};

class XModemAgainstLrzsz : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
    }
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    // Sends data through a relay with the plan to "rx -c"; returns the sender's result.
    int Send(const std::string& data, const FaultPlan& plan, std::string& received, int& retries) {
        LineRelay relay;
        EXPECT_TRUE(relay.Start(Path("host"), Path("peer"), true, plan));
        QProcess rx;
        rx.setStandardInputFile(QString::fromStdString(Path("peer")));
        rx.setStandardOutputFile(QString::fromStdString(Path("peer")), QIODevice::Append);
        // rx refuses paths outside its working folder.
        rx.setWorkingDirectory(dir.path());
        rx.start("rx", {"-c", "-q", "-t", "10", "received"});
        EXPECT_TRUE(rx.waitForStarted(5000));
        PortSender sender;
        EXPECT_TRUE(sender.Open(Path("host")));
        XModemSender::Options options;
        // Long enough that rx answers a clean block in time on a loaded machine (tests run side by
        // side): a retry on the clean line then means a fault, not a slow scheduler.
        options.ReplyTimeoutMs = 4000;
        sender.sender.SetOptions(options);
        sender.sender.Start(QByteArray::fromStdString(data));
        // rx flushes its terminal as it exits, which on a pseudo-terminal can swallow its last
        // ACK (the one for the end of file); a receiver that ended content with everything
        // acknowledged counts as a completed transfer.
        EXPECT_TRUE(WaitUntil(
            [&] {
                return sender.result >= 0 ||
                       (sender.sender.EndSent() && rx.state() == QProcess::NotRunning && rx.exitCode() == 0);
            },
            60000));
        if (sender.result < 0 && sender.sender.EndSent()) {
            sender.sender.Cancel();
            sender.result = XModemSender::Completed;
        }
        rx.waitForFinished(15000);
        if (rx.state() != QProcess::NotRunning) rx.kill();
        rxLog = rx.readAllStandardError().toStdString();
        received = ReadWholeFile(Path("received"));
        retries = sender.sender.Retries();
        return sender.result;
    }

    QTemporaryDir dir;
    std::string rxLog;
};

// rx keeps the padding of the last block; XModem carries no length.
bool SameWithPadding(const std::string& sent, const std::string& received) {
    if (received.size() < sent.size() || received.compare(0, sent.size(), sent) != 0) return false;
    return received.find_first_not_of('\x1A', sent.size()) == std::string::npos;
}

}  // namespace

TEST_F(XModemAgainstLrzsz, DeliversDespiteLineFaults) {
    const std::string data = SampleScript(12 * 1024 + 300);
    FaultPlan flips;
    flips.FrameFaults = {{2, FaultPlan::Frame::FlipBit}, {5, FaultPlan::Frame::FlipBit}};
    FaultPlan dropped;
    dropped.FrameFaults = {{3, FaultPlan::Frame::DropByte}};
    FaultPlan lostAck;
    lostAck.LostAcks = {4};
    FaultPlan duplicated;
    duplicated.FrameFaults = {{6, FaultPlan::Frame::Duplicate}};
    FaultPlan noisy;
    noisy.RandomFlipRate = 0.2;
    noisy.Seed = 42;
    const struct {
        const char* name;
        FaultPlan plan;
        bool retried;
    } cases[] = {{"clean", {}, false},
                 {"bit flips", flips, true},
                 {"dropped byte", dropped, true},
                 {"lost ACK", lostAck, true},
                 {"duplicated block", duplicated, false},
                 {"seeded noise", noisy, true}};
    for (const auto& c : cases) {
        std::string received;
        int retries = 0;
        EXPECT_EQ(Send(data, c.plan, received, retries), XModemSender::Completed) << c.name << "\n" << rxLog;
        EXPECT_TRUE(SameWithPadding(data, received)) << c.name << ": " << received.size() << " bytes";
        if (c.retried)
            EXPECT_GT(retries, 0) << c.name;
        else
            // rx repeats its start handshake when the first block comes late (a loaded machine),
            // which resends that block once; more than that on a clean line is a fault.
            EXPECT_LE(retries, 1) << c.name;
    }
}

TEST_F(XModemAgainstLrzsz, TenFailuresInARowCancelTheTransfer) {
    FaultPlan broken;
    broken.BrokenBlocks = {3};
    std::string received;
    int retries = 0;
    // rx gives up after ten bad blocks as well; whichever end cancels first, the transfer ends.
    const int result = Send(SampleScript(8 * 1024), broken, received, retries);
    EXPECT_TRUE(result == XModemSender::TooManyErrors || result == XModemSender::CancelledByReceiver) << result;
    EXPECT_GE(retries, 9);
    EXPECT_LE(received.size(), 2u * 1024);
}

// The whole download through the relay to the scripted KTU.
class DownloadThroughRelay : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        script = Path("test.rtp");
        scriptText = SampleScript(20 * 1024);
        WriteWholeFile(script, scriptText);
        ASSERT_TRUE(ktu.Start(Path("ktu"), {}));
    }
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    int Download(const FaultPlan& plan, std::int32_t ticks) {
        EXPECT_TRUE(relay.Start(Path("host"), Path("ktu"), false, plan));
        link.SetSettings(TestSettings(Path("host"), ticks));
        link.AddObserver(&observer);
        EXPECT_TRUE(link.Download(script, "", done.Handler(), false));
        EXPECT_TRUE(done.Wait(40000));
        return done.code;
    }

    QTemporaryDir dir;
    std::string script, scriptText;
    FakeKtu ktu;
    LineRelay relay;
    CommLink link;
    RecordingObserver observer;
    Completion done;
};

TEST_F(DownloadThroughRelay, RetriedBlocksArriveByteForByte) {
    FaultPlan plan;
    plan.FrameFaults = {{2, FaultPlan::Frame::FlipBit}, {7, FaultPlan::Frame::DropByte}};
    plan.LostAcks = {10};
    EXPECT_EQ(Download(plan, 36), 0);
    EXPECT_TRUE(ktu.Download() == scriptText) << ktu.Download().size();
    EXPECT_GE(link.XModemRetries(), 3);
    EXPECT_TRUE(observer.transferErrors.empty());
}

// A duplicated block draws a second ACK that the sender may take for the next block's; XModem's
// ACK carries no block number, so only a duplicate with no further fault in the transfer is sure
// to end well. The receiver keeps the first copy.
TEST_F(DownloadThroughRelay, DuplicatedBlockIsKeptOnce) {
    FaultPlan plan;
    plan.FrameFaults = {{4, FaultPlan::Frame::Duplicate}};
    EXPECT_EQ(Download(plan, 36), 0);
    EXPECT_TRUE(ktu.Download() == scriptText) << ktu.Download().size();
    EXPECT_TRUE(observer.transferErrors.empty());
}

TEST_F(DownloadThroughRelay, TenFailuresInARowAbortCleanlyWithTheTransferMessage) {
    FaultPlan plan;
    plan.BrokenBlocks = {5};
    EXPECT_EQ(Download(plan, 36), 10010);
    EXPECT_EQ(done.calls, 1);
    ASSERT_EQ(observer.transferErrors.size(), 1u);
    EXPECT_EQ(observer.transferErrors[0], "APD Com Error: 1");
    EXPECT_TRUE(WaitUntil([this] { return ktu.Cancelled(); }, 3000));  // the KTU saw the cancel
    EXPECT_EQ(ktu.Download(), "");
}

TEST_F(DownloadThroughRelay, DeadLineTripsTheTransferWatchdog) {
    FaultPlan plan;
    plan.DeadAfterFrame = 3;
    link.SetXModemReplyTimeout(5000);  // longer than the watchdog, which must end it first
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Download(plan, 27), 10010);  // 27 ticks: about 1.5 s
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_TRUE(observer.transferErrors.empty());
    EXPECT_EQ(done.calls, 1);
}
