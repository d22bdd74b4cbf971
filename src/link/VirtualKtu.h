#pragma once
// The virtual KTU: ktu-sim started on a pseudo-terminal of its own, for trying the program, for the
// command line's --virtual and for the tests. Start() returns at once; Ready (with the device to
// open) or Failed (with the reason) follows from the event loop. A virtual KTU never outlives the
// program that started it: the child is told by the kernel when its starter ends (even by SIGKILL),
// and ktu-sim also ends by itself once its parent is gone.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace kov {

class VirtualKtu : public QObject {
    Q_OBJECT
public:
    explicit VirtualKtu(QObject* parent = nullptr);
    // Stops ktu-sim.
    ~VirtualKtu() override;

    // The ktu-sim program; by default the one beside this program.
    void SetProgram(const QString& path) { program_ = path; }
    QString Program() const { return program_; }
    // Options added to ktu-sim's command line besides --link (--speed, --relay, --firmware ...).
    // The environment variable KOV_KTU_SIM_ARGS adds more.
    void SetArguments(const QStringList& arguments) { arguments_ = arguments; }
    QStringList Arguments() const { return arguments_; }
    // How long ktu-sim may take to put up its pseudo-terminal (default 5 s).
    void SetStartTimeout(int milliseconds) { startTimeoutMs_ = milliseconds; }

    // Starts ktu-sim unless it runs or is starting; false when it is already running.
    bool Start();
    // For programs without a running event loop (the command line, tests): Start, then wait for
    // the outcome by blocking on the child's output. True when it is ready.
    bool StartAndWait();
    void Stop();

    bool Running() const { return ready_; }
    bool Starting() const { return starting_; }
    // The pseudo-terminal to open ("" while it does not run).
    QString Device() const { return ready_ ? device_ : QString(); }
    // Why the last start failed ("" when it did not).
    QString FailureReason() const { return failure_; }
    // Process id of ktu-sim (0 while none runs).
    qint64 ProcessId() const;

signals:
    void Ready(const QString& device);
    void Failed(const QString& reason);
    // ktu-sim ended by itself after it was ready.
    void Ended();

private:
    void OnOutput();
    void OnErrorOutput();
    QString EndedReason(int exitCode);
    void Fail(const QString& reason);
    void Cleanup();

    QString program_;
    QStringList arguments_;
    int startTimeoutMs_ = 5000;
    QProcess* process_ = nullptr;
    std::unique_ptr<QTemporaryDir> folder_;
    QString device_;
    QString failure_;
    QByteArray output_;
    QByteArray errors_;  // what ktu-sim wrote on stderr while it started
    bool starting_ = false;
    bool ready_ = false;
};

}  // namespace kov
