#pragma once
// Only one copy of the program runs per user: a lock file marks the running copy, and a local
// socket lets a second start ask that copy to bring its window forward.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace kov {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key names the lock and the socket; tests pass their own to stay apart from a real copy.
    explicit SingleInstance(const QString& key = DefaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The key for this user and program.
    static QString DefaultKey();

    // True when another copy already runs, after asking it to come forward (and to open file, when
    // given); this copy should end. False when this copy is now the one that runs (it keeps the
    // mark until destroyed).
    bool ActivatePreviousInstance(const QString& file = QString());

    // The window that a later start brings forward.
    void SetWindow(QWidget* window) { window_ = window; }

signals:
    // A later start asked this copy to come forward (emitted after the window was raised).
    void activationRequested();
    // A later start named a file to open (an absolute path).
    void openRequested(const QString& file);

private:
    void BringForward();

    QString key_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QWidget* window_ = nullptr;
};

}  // namespace kov
