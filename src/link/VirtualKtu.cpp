#include "link/VirtualKtu.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace kov {

VirtualKtu::VirtualKtu(QObject* parent) : QObject(parent) {
    program_ = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + QStringLiteral("/ktu-sim")
                                            : QStringLiteral("ktu-sim");
}

VirtualKtu::~VirtualKtu() { Stop(); }

qint64 VirtualKtu::ProcessId() const { return process_ ? process_->processId() : 0; }

bool VirtualKtu::Start() {
    if (ready_) return false;
    if (starting_) return true;
    Cleanup();
    failure_.clear();
    output_.clear();
    errors_.clear();
    starting_ = true;

    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kov8130-ktu-XXXXXX"));
    if (!folder_->isValid()) {
        // Reported from the event loop, like every other outcome.
        const QString reason = tr("No temporary folder for the virtual KTU: %1").arg(folder_->errorString());
        QTimer::singleShot(0, this, [this, reason] { Fail(reason); });
        return true;
    }
    device_ = folder_->filePath(QStringLiteral("ktu"));
    QStringList arguments{QStringLiteral("--link"), device_, QStringLiteral("--exit-with-parent")};
    arguments << arguments_;
    const QString extra = qEnvironmentVariable("KOV_KTU_SIM_ARGS");
    if (!extra.trimmed().isEmpty()) arguments << QProcess::splitCommand(extra);

    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    const pid_t starter = ::getpid();
    process_->setChildProcessModifier([starter] {
        // The kernel ends the child when its starter ends, however it ends; a starter that is
        // already gone by now is caught by the parent check.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != starter) ::_exit(1);
        // A group of its own: Ctrl-C in the starter's terminal is the starter's stop command and
        // must not end the KTU the stop is sent to.
        ::setpgid(0, 0);
    });
    connect(process_, &QProcess::readyReadStandardOutput, this, &VirtualKtu::OnOutput);
    connect(process_, &QProcess::readyReadStandardError, this, &VirtualKtu::OnErrorOutput);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (starting_ && error == QProcess::FailedToStart)
            Fail(tr("The virtual KTU could not be started from %1: %2").arg(process_->program(), process_->errorString()));
    });
    connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus) {
        if (starting_) {
            Fail(EndedReason(exitCode));
        } else if (ready_) {
            ready_ = false;
            emit Ended();
        }
    });
    QTimer::singleShot(startTimeoutMs_, process_, [this] {
        if (starting_) Fail(tr("The virtual KTU did not get ready within %1 ms.").arg(startTimeoutMs_));
    });
    process_->start(program_, arguments);
    return true;
}

bool VirtualKtu::StartAndWait() {
    if (ready_) return true;
    if (!starting_) Start();
    QDeadlineTimer deadline(startTimeoutMs_);
    while (starting_ && process_ && !deadline.hasExpired()) {
        if (process_->state() == QProcess::NotRunning && process_->error() == QProcess::FailedToStart) break;
        process_->waitForReadyRead(static_cast<int>(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
        if (process_ && process_->state() == QProcess::NotRunning) break;
    }
    // The outcome (ready, an error, the end of the child or the time-out) arrives as events.
    QCoreApplication::sendPostedEvents(this);
    QCoreApplication::sendPostedEvents(process_);
    if (starting_ && process_) {
        if (process_->state() == QProcess::NotRunning)
            Fail(tr("The virtual KTU could not be started from %1: %2").arg(process_->program(), process_->errorString()));
        else if (deadline.hasExpired())
            Fail(tr("The virtual KTU did not get ready within %1 ms.").arg(startTimeoutMs_));
    }
    return ready_;
}

void VirtualKtu::OnOutput() {
    if (!process_) return;
    output_ += process_->readAllStandardOutput();
    if (starting_ && output_.contains("ktu-sim ready on")) {
        starting_ = false;
        ready_ = true;
        output_.clear();
        errors_.clear();
        emit Ready(device_);
    } else if (!starting_) {
        output_.clear();  // ktu-sim says nothing more that is needed; the pipe must never fill
    }
}

void VirtualKtu::OnErrorOutput() {
    if (!process_) return;
    const QByteArray bytes = process_->readAllStandardError();
    // Only what ktu-sim says while it starts is kept (a relay model it refuses); a bounded piece,
    // so that a talkative child can never fill the pipe or the memory.
    if (starting_ && errors_.size() < 4096) errors_ += bytes.left(4096 - errors_.size());
}

QString VirtualKtu::EndedReason(int exitCode) {
    if (process_) OnErrorOutput();
    // ktu-sim names what it refused on its first line ("ktu-sim: model.txt: line 3: ...").
    const QString first = QString::fromUtf8(errors_).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!first.isEmpty())
        return tr("The virtual KTU ended before it was ready (exit code %1): %2").arg(exitCode).arg(first);
    return tr("The virtual KTU ended before it was ready (exit code %1).").arg(exitCode);
}

void VirtualKtu::Fail(const QString& reason) {
    if (!starting_) return;
    starting_ = false;
    failure_ = reason;
    Cleanup();
    emit Failed(reason);
}

void VirtualKtu::Stop() {
    starting_ = false;
    ready_ = false;
    Cleanup();
}

void VirtualKtu::Cleanup() {
    if (process_) {
        QProcess* process = process_;
        process_ = nullptr;
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(2000)) {
                process->kill();
                process->waitForFinished(1000);
            }
        }
        process->deleteLater();  // this may run inside one of its own signals
    }
    ready_ = false;
    device_.clear();
    folder_.reset();
}

}  // namespace kov
