#include "ui/app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

namespace kov {

namespace {
constexpr int kConnectTimeoutMs = 2000;
constexpr char kActivate[] = "activate\n";
}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultKey()
{
    // One copy per user: the home folder identifies the user without a platform call.
    const QByteArray user = QDir::homePath().toUtf8();
    return QStringLiteral("kov8130-") +
           QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}

bool SingleInstance::ActivatePreviousInstance(const QString& file)
{
    lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(key_ + QStringLiteral(".lock")));
    // A lock left by a copy that crashed is taken over (QLockFile checks that its process is gone).
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            QLocalSocket socket;
            socket.connectToServer(key_);
            if (socket.waitForConnected(kConnectTimeoutMs)) {
                socket.write(kActivate);
                if (!file.isEmpty())
                    socket.write("open " + file.toUtf8() + '\n');
                socket.waitForBytesWritten(kConnectTimeoutMs);
                socket.disconnectFromServer();
            }
            lock_.reset();
            return true;
        }
        // The mark cannot be made at all (no temporary folder): run without it.
        lock_.reset();
        return false;
    }

    // A socket file left behind by a crashed copy would block listening.
    QLocalServer::removeServer(key_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            // Whole lines only: "activate", then "open <path>" when the later start named a file.
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed();
                    if (line == "activate")
                        BringForward();
                    else if (line.startsWith("open ") && line.size() > 5)
                        emit openRequested(QString::fromUtf8(line.mid(5)));
                }
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server_->listen(key_);
    return false;
}

void SingleInstance::BringForward()
{
    if (window_) {
        if (window_->isMinimized())
            window_->showNormal();
        else
            window_->show();
        window_->raise();
        window_->activateWindow();
    }
    emit activationRequested();
}

}  // namespace kov
