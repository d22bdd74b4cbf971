/*
 * Starts a throwaway PostgreSQL server for the tests and hands out addresses of fresh databases on
 * it. The constructor finds the newest installed initdb and pg_ctl, checks for Qt's QPSQL driver,
 * and picks a non-root user when run as root. It then makes a temporary folder holding a data and
 * a socket directory, runs initdb, and starts the server on a Unix socket only. A failing step
 * stores its reason in problem_ and returns instead of throwing, and running_ tells Stop and the
 * destructor whether pg_ctl stop is still owed. Databases are made through Administer over a
 * short-lived named connection; the password variant also edits pg_hba.conf and reloads the
 * server.
 */
#include "PgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace kov::test {

namespace {

// The server listens only on a Unix socket in its own temporary folder, so this fixed port number
// only names the socket.
constexpr int kPort = 5432;

QString FindBinDirectory()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Sorted by the numeric value of the directory names, highest first, so 16 comes before 9; a
    // name that is not a number counts as 0 and goes last.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& name : names) {
        const QString bin = versions.filePath(name + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return {};
}

bool Chown(const QString& path, const QString& user)
{
    const passwd* entry = getpwnam(user.toLocal8Bit().constData());
    // False when the user is unknown or chown fails; both owner and group are set to the user's.
    return entry && chown(path.toLocal8Bit().constData(), entry->pw_uid, entry->pw_gid) == 0;
}

}  // namespace

PgServer::PgServer()
{
    binDirectory_ = FindBinDirectory();
    if (binDirectory_.isEmpty()) {
        problem_ = QStringLiteral("PostgreSQL's initdb and pg_ctl were not found below /usr/lib/postgresql "
                                  "(Debian package postgresql)");
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        problem_ = QStringLiteral("Qt SQL's PostgreSQL driver is missing (Debian package libqt6sql6-psql)");
        return;
    }
    // initdb refuses to run as root, so the tools are run through runuser as postgres, or nobody
    // if there is no postgres user.
    if (geteuid() == 0) {
        for (const char* user : {"postgres", "nobody"})
            if (getpwnam(user)) {
                runAs_ = QString::fromLatin1(user);
                break;
            }
        if (runAs_.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty()) {
            problem_ = QStringLiteral("running as root without a 'postgres' or 'nobody' user and runuser");
            return;
        }
    }
    // Short path: the socket's full name must stay below about 100 characters.
    folder_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kovpg-XXXXXX"));
    if (!folder_->isValid()) {
        problem_ = QStringLiteral("no temporary folder");
        return;
    }
    dataDirectory_ = folder_->filePath(QStringLiteral("data"));
    socketDirectory_ = folder_->filePath(QStringLiteral("sock"));
    QDir().mkpath(dataDirectory_);
    QDir().mkpath(socketDirectory_);
    if (!runAs_.isEmpty()) {
        // The other user may pass through the top folder and read and write the socket folder, so
        // the server can make its socket there.
        QFile::setPermissions(folder_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ExeGroup | QFileDevice::ExeOther);
        QFile::setPermissions(socketDirectory_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                     QFileDevice::ExeOther);
        if (!Chown(dataDirectory_, runAs_) || !Chown(socketDirectory_, runAs_) || !Chown(folder_->path(), runAs_)) {
            problem_ = QStringLiteral("cannot hand the temporary folder to ") + runAs_;
            return;
        }
    }
    QString output;
    // Trust authentication and superuser kov match AddressOf; --no-sync skips flushing the new
    // cluster to disk.
    if (!RunTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataDirectory_, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                  QStringLiteral("kov"), QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8")},
                 &output)) {
        problem_ = QStringLiteral("initdb failed: ") + output.trimmed().right(400);
        return;
    }
    // Start's result is seen only through running_ and problem_.
    Start();
}

PgServer::~PgServer()
{
    if (running_)
        Stop();
}

bool PgServer::RunTool(const QString& tool, const QStringList& arguments, QString* output)
{
    QProcess process;
    // Merged channels, so the output kept on failure also carries the tool's error messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder_->path());
    const QString program = binDirectory_ + QLatin1Char('/') + tool;
    if (runAs_.isEmpty())
        process.start(program, arguments);
    else
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), runAs_, QStringLiteral("--"), program} + arguments);
    // After 60 seconds the wait gives up, and the tool counts as failed.
    const bool finished = process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // Success needs a normal exit with code 0; a program that never started doesn't finish, so it
    // fails too.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PgServer::Start()
{
    // Start after a failed constructor has no data directory and returns false without running
    // anything.
    if (!folder_ || dataDirectory_.isEmpty())
        return false;
    QString output;
    // listen_addresses='' turns TCP off; fsync and full-page writes are off because the data is
    // thrown away at the end.
    const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off -c full_page_writes=off")
                                .arg(socketDirectory_)
                                .arg(kPort);
    // -w with -t 60 makes pg_ctl wait up to 60 seconds for the server to accept connections.
    running_ = RunTool(QStringLiteral("pg_ctl"),
                       {QStringLiteral("-D"), dataDirectory_, QStringLiteral("-o"), options, QStringLiteral("-w"),
                        QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-l"),
                        folder_->filePath(QStringLiteral("server.log")), QStringLiteral("start")},
                       &output);
    if (!running_) {
        // Both the pg_ctl output and the last part of the server log go into problem_, each cut to
        // its last 300 characters.
        QFile log(folder_->filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        problem_ = QStringLiteral("pg_ctl start failed: ") + output.trimmed().right(300) + QLatin1Char(' ') +
                   QString::fromLocal8Bit(log.readAll()).trimmed().right(300);
    }
    return running_;
}

bool PgServer::Stop()
{
    if (!running_)
        return true;
    const bool stopped = RunTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDirectory_, QStringLiteral("-m"),
                                                            QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    // running_ stays true when the stop fails, so the destructor tries again.
    if (stopped)
        running_ = false;
    return stopped;
}

QString PgServer::AddressOf(const QString& databaseName) const
{
    return QStringLiteral("postgresql://kov@/%1?host=%2&port=%3").arg(databaseName, socketDirectory_).arg(kPort);
}

bool PgServer::Administer(const QStringList& statements)
{
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("kov-test-admin"));
        admin.setHostName(socketDirectory_);
        admin.setPort(kPort);
        admin.setUserName(QStringLiteral("kov"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) {
            QSqlQuery query(admin);
            ok = true;
            // Names and texts made by the tests, not outside input.
            for (const QString& statement : statements)
                ok = query.exec(statement) && ok;
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kov-test-admin"));
    return ok;
}

QString PgServer::NewDatabaseAddress()
{
    // The counter gives each call a new name, records_1, records_2 and so on; a failed CREATE is
    // not reported here.
    const QString name = QStringLiteral("records_%1").arg(++databases_);
    Administer({QStringLiteral("CREATE DATABASE ") + name});
    return AddressOf(name);
}

QString PgServer::NewPasswordDatabaseAddress(const QString& user, const QString& password)
{
    const QString name = QStringLiteral("records_%1").arg(++databases_);
    if (!Administer({QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(user, password),
                     QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, user)}))
        return {};
    // That login, and only it, is asked for its password; the rest of the tests keep trust.
    QFile hba(dataDirectory_ + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::ReadOnly))
        return {};
    const QByteArray rest = hba.readAll();
    hba.close();
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // The rule goes first because pg_hba.conf uses the first line that matches; other users fall
    // through to the trust rules below.
    hba.write("local all " + user.toLatin1() + " scram-sha-256\n" + rest);
    hba.close();
    if (!RunTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDirectory_, QStringLiteral("reload")}))
        return {};
    // The server reads the rule again on its own time: wait until it asks that login for its password.
    bool asks = false;
    // Up to 100 tries, 50 ms apart, about 5 seconds in all; a connection without a password that
    // now fails shows the new rule is in force.
    for (int attempt = 0; attempt < 100 && !asks; ++attempt) {
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("kov-test-probe"));
            probe.setHostName(socketDirectory_);
            probe.setPort(kPort);
            probe.setUserName(user);
            probe.setDatabaseName(name);
            asks = !probe.open();
            probe.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("kov-test-probe"));
        if (!asks)
            QThread::msleep(50);
    }
    if (!asks)
        return {};
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(user, name, socketDirectory_).arg(kPort);
}

PgServer& SharedPgServer()
{
    // Built on first call and shared by every test in the process; its destructor stops the server
    // at exit.
    static PgServer server;
    return server;
}

}  // namespace kov::test
