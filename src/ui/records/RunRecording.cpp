#include "ui/records/RunRecording.h"

#include <QStatusBar>
#include <QVariant>

#include "model/Messages.h"
#include "model/RTA_Test.h"
#include "records/RunRecorder.h"
#include "ui/common/Prompt.h"

namespace kov {

namespace {

// Properties of the main window that carry the series from one run to the next.
const char* const kSeriesKey = "kovRecordSeries";
const char* const kToldInSeries = "kovRecordToldInSeries";

}  // namespace

void RecordWindowRun(QWidget* mainWindow, const RTA_Test& test, const std::vector<std::string>& lines, int runNumber,
                     int code)
{
    if (runNumber <= 1 || !mainWindow->property(kSeriesKey).isValid()) {
        mainWindow->setProperty(kSeriesKey, NewSeriesKey());
        mainWindow->setProperty(kToldInSeries, false);
    }
    const RunStatus status = code == 0 ? RunStatus::Completed
                             : code == msg::ComErr05 ? RunStatus::Stopped
                                                     : RunStatus::Failed;
    const QString statusText = code == 0 ? QString() : QString::fromStdString(LoadMessage(static_cast<MessageId>(code)));
    RunRecorder recorder;
    const RecordOutcome outcome =
        recorder.RecordRun(test, lines, mainWindow->property(kSeriesKey).toString(), runNumber, status, statusText);
    if (outcome.message.isEmpty())
        return;
    if (auto* statusLine = mainWindow->findChild<QStatusBar*>())
        statusLine->showMessage(outcome.message, 60000);
    if (outcome.kind != RecordOutcome::Kind::Written && !mainWindow->property(kToldInSeries).toBool()) {
        mainWindow->setProperty(kToldInSeries, true);
        CurrentPrompt().Message(mainWindow, outcome.message);
    }
}

}  // namespace kov
