#include "ui/app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace kov {

namespace {
constexpr int kConnectTimeoutMs = 2000;
constexpr char kActivate[] = "activate\n";

// A folder the user owns and no one else may enter or write; made when missing (closed to others).
bool PrivateFolder(const QString& path, bool make, QString& problem)
{
    const QByteArray name = QFile::encodeName(path);
    if (make)
        ::mkdir(name.constData(), S_IRWXU);
    struct stat status {};
    // lstat: a link planted in the folder's place is not followed.
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        problem = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        problem = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && (!make || ::chmod(name.constData(), S_IRWXU) != 0)) {
        problem = QStringLiteral("%1 is open to other users").arg(path);
        return false;
    }
    return true;
}

// The socket's file is this user's own, not one another account put in its place.
bool OwnSocket(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == ::geteuid();
}

}  // namespace

QString SingleInstance::RuntimeFolder(QString* problem)
{
    QString reason;
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QFileInfo(runtime).isAbsolute() && PrivateFolder(runtime, false, reason))
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString own = QDir(cache).filePath(QStringLiteral("kov8130-run"));
        if (PrivateFolder(own, true, reason))
            return own;
    }
    if (problem)
        *problem = reason;
    return {};
}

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
    const QString folder = RuntimeFolder();
    // No private folder: the program runs without the mark rather than with one others could take.
    if (folder.isEmpty())
        return false;
    const QString socketPath = QDir(folder).filePath(key_);
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(key_ + QStringLiteral(".lock")));
    // A lock left by a copy that crashed is taken over (QLockFile checks that its process is gone).
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        if (!OwnSocket(socketPath))
            return false;
        // Only a copy that answers takes over this start; a lock nothing answers is ignored.
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(kConnectTimeoutMs))
            return false;
        QByteArray message = kActivate;
        if (!file.isEmpty())
            message += "open " + file.toUtf8() + '\n';
        socket.write(message);
        const bool sent = socket.waitForBytesWritten(kConnectTimeoutMs) || socket.bytesToWrite() == 0;
        socket.disconnectFromServer();
        return sent;
    }

    // A socket file left behind by a crashed copy would block listening.
    QLocalServer::removeServer(socketPath);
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
    server_->listen(socketPath);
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
