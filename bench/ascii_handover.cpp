// How many characters per second the ASCII download hands from its worker thread to the link's
// thread and onto the line: a whole ASCII download of a 2 MB script to the scripted test KTU on a
// pseudo-terminal, timed from the first character to the end of the drain.

#include "FakeKtu.h"
#include "LinkTestSupport.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace kov;
using namespace kov::test;

namespace {

struct Timing : CommObserver {
    QElapsedTimer clock;
    void ProtocolShown(const std::string&) override { clock.start(); }
};

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 2u * 1024 * 1024;
    App();
    QTemporaryDir dir;
    const std::string port = dir.filePath("ktu").toStdString();
    const std::string script = dir.filePath("big.rtp").toStdString();
    WriteWholeFile(script, SampleScript(size));
    FakeKtu ktu;
    FakeKtuOptions options;
    options.Firmware = 101;  // no XModem: the ASCII transfer
    if (!ktu.Start(port, options)) return 1;
    CommLink link;
    link.SetSettings(TestSettings(port, 182));
    Timing timing;
    link.AddObserver(&timing);
    Completion done;
    link.Download(script, "", done.Handler(), false);
    done.Wait(600000);
    const double seconds = timing.clock.nsecsElapsed() / 1e9;
    const double sent = static_cast<double>(ReadWholeFile(script).size());
    std::printf("ascii-handover: code %d, %.0f characters in %.3f s: %.0f characters per second\n", done.code, sent,
                seconds, sent / seconds);
    return done.code == 0 ? 0 : 1;
}
