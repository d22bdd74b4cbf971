#pragma once
// Only one copy of the program runs per user: a lock file marks the running copy, and a local
// socket lets a second start ask that copy to bring its window forward. Both live in a folder only
// the user can enter ($XDG_RUNTIME_DIR, else a folder of the user's own made for it), never under a
// name another account could take first; a lock that nothing answers never stops a start.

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

    // The folder of the lock and the socket: $XDG_RUNTIME_DIR when it is the user's own and closed
    // to others, else "kov8130-run" in the user's cache folder, made closed to others. Empty (with
    // the reason in problem) when neither can be had: the program then runs without the mark.
    static QString RuntimeFolder(QString* problem = nullptr);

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
