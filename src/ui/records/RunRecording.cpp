#include "ui/records/RunRecording.h"

#include <QCoreApplication>
#include <QSizeGrip>
#include <QStatusBar>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

#include "link/RunSeries.h"
#include "model/Messages.h"
#include "model/RTA_Test.h"
#include "records/RunRecorder.h"
#include "ui/common/Prompt.h"
#include "ui/common/QtText.h"
#include "ui/editor/TStateFRM.h"

namespace kov {

namespace {

// The context of this file's texts.
struct RunRecording {
    Q_DECLARE_TR_FUNCTIONS(RunRecording)
};

// What one series has come to as far as its records go.
struct SeriesRecords {
    QString seriesKey;  // the runs of one series share it
    int notWritten = 0;  // runs whose record is kept in the spool or lost
    bool lost = false;
    QString message;     // the plain sentence for the end of the series
};

// How the run is recorded; nothing for an outcome that is no run (the test did not compile or
// did not download, so the KTU ran nothing).
std::optional<RunStatus> RecordedStatus(const RunOutcome& outcome)
{
    if (outcome.Stage == RunStage::Compile || outcome.Stage == RunStage::Download)
        return std::nullopt;
    if (outcome.Stopped)
        return RunStatus::Stopped;
    return outcome.Succeeded() ? RunStatus::Completed : RunStatus::Failed;
}

void ShowOnStatusLine(TStateFRM& mainWindow, const QString& text, int milliseconds)
{
    // The main window's status line is hidden while it has nothing to show (no verdict): shown for
    // this, and hidden again when the sentence times out and nothing else is on it.
    QStatusBar* line = mainWindow.statusBar();
    if (!line->property("kovRecordsWatch").toBool()) {
        line->setProperty("kovRecordsWatch", true);
        QObject::connect(line, &QStatusBar::messageChanged, line, [line](const QString& message) {
            if (!message.isEmpty())
                return;
            for (const QWidget* widget : line->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (widget->isVisibleTo(line) && !qobject_cast<const QSizeGrip*>(widget))
                    return;
            line->hide();
        });
    }
    line->setVisible(true);
    line->showMessage(text, milliseconds);
}

void RecordRun(SeriesRecords& series, TStateFRM& mainWindow, const RunOutcome& outcome)
{
    const std::optional<RunStatus> status = RecordedStatus(outcome);
    const RTA_Test* test = mainWindow.Test();
    if (!status || !test)
        return;
    if (series.seriesKey.isEmpty())
        series.seriesKey = NewSeriesKey();
    const QString statusText =
        outcome.Code == 0 ? QString() : ToQt(LoadMessage(static_cast<MessageId>(outcome.Code)));

    RunRecorder recorder;
    const RecordOutcome recorded =
        recorder.RecordRun(*test, outcome.ResultLines, series.seriesKey, outcome.RunNumber, *status, statusText);
    switch (recorded.kind) {
    case RecordOutcome::Kind::Written:
        if (!recorded.message.isEmpty())
            ShowOnStatusLine(mainWindow, recorded.message, 60000);
        return;
    case RecordOutcome::Kind::Kept:
        ShowOnStatusLine(mainWindow,
                         RunRecording::tr("Run %1: the test record is kept until the records database is available again.")
                             .arg(outcome.RunNumber),
                         0);
        break;
    case RecordOutcome::Kind::Lost:
        ShowOnStatusLine(mainWindow,
                         RunRecording::tr("Run %1: the test record could not be written or kept. Save the results to keep them.")
                             .arg(outcome.RunNumber),
                         0);
        break;
    }
    ++series.notWritten;
    // A lost record is the one to tell about; otherwise the latest reason.
    if (recorded.kind == RecordOutcome::Kind::Lost || !series.lost)
        series.message = recorded.message;
    series.lost = series.lost || recorded.kind == RecordOutcome::Kind::Lost;
}

}  // namespace

void RecordRunsOf(RunSeries& series, TStateFRM& mainWindow)
{
    auto records = std::make_shared<SeriesRecords>();
    QObject::connect(&series, &RunSeries::RunFinished, &series,
                     [records, &mainWindow](const RunOutcome& outcome) { RecordRun(*records, mainWindow, outcome); });
    QObject::connect(&series, &RunSeries::SeriesEnded, &series, [records, &mainWindow](int, int) {
        const SeriesRecords ended = std::exchange(*records, SeriesRecords());
        if (ended.notWritten == 0)
            return;
        QString text = ended.message;
        if (ended.notWritten > 1)
            text += QStringLiteral("\n\n") + RunRecording::tr("This concerns %n runs of the series.", nullptr, ended.notWritten);
        CurrentPrompt().Message(&mainWindow, text);
    });
}

}  // namespace kov
