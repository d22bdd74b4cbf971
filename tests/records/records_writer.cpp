// records_writer ADDRESS SPOOL COUNT: writes COUNT records of the sample run through the run
// recorder, as a second program recording at the same moment would; exit 0 when every one was
// written to the database itself.

#include <QCoreApplication>

#include <cstdio>

#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"
#include "records/RunRecorder.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 2;
    kov::RecordsDatabase database;
    QString error;
    if (!kov::RecordsDatabase::Parse(arguments[1], database, error))
        return 2;
    kov::CurrentUut = std::make_unique<kov::RTA_UUT>(std::string(KOV_SOURCE_DIR) + "/data/zaviriz5.uut");
    kov::RTA_Test test;
    if (test.LoadFromFile(KOV_SOURCE_DIR "/data/samples/overcurrent.rta") != 0)
        return 2;
    const std::vector<std::string> lines = {"ET", "C01S02T00002710I00", "S02I1T000032C8", "C02S00T000032D0I01", "TC"};
    if (test.ParseResults(lines) != 0)
        return 2;
    kov::RunRecorder recorder(database, arguments[2]);
    recorder.Store()->SetBusyTimeout(30000);
    const QString series = kov::NewSeriesKey();
    const int count = arguments[3].toInt();
    for (int run = 1; run <= count; ++run) {
        const kov::RecordOutcome outcome = recorder.RecordRun(test, lines, series, run, kov::RunStatus::Completed);
        if (outcome.kind != kov::RecordOutcome::Kind::Written) {
            std::printf("run %d: %s\n", run, outcome.message.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
