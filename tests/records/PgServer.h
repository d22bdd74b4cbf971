#pragma once
// A throw-away PostgreSQL server for the records tests: a cluster made with initdb in a temporary
// folder, listening only on a Unix socket in that folder, stopped and removed at the end. The server
// refuses to run as root, so under root it runs as the "postgres" system user (or "nobody").

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kov::test {

class PgServer {
public:
    // Starts the server; Running() false with Problem() when PostgreSQL is missing or will not start.
    PgServer();
    ~PgServer();

    bool Running() const { return running_; }
    const QString& Problem() const { return problem_; }

    // A fresh empty database and its address for the records store.
    QString NewDatabaseAddress();
    // The address of a database that does not exist on this server.
    QString AddressOf(const QString& databaseName) const;

    // A fresh database owned by a login that must give its password (the server asks for it over
    // the socket as a department server would); the address names the login, never the password.
    QString NewPasswordDatabaseAddress(const QString& user, const QString& password);

    bool Stop();
    bool Start();

private:
    bool RunTool(const QString& tool, const QStringList& arguments, QString* output = nullptr);
    bool Administer(const QStringList& statements);

    std::unique_ptr<QTemporaryDir> folder_;
    QString binDirectory_;
    QString runAs_;  // empty: the current user
    QString dataDirectory_;
    QString socketDirectory_;
    bool running_ = false;
    QString problem_;
    int databases_ = 0;
};

// The one server of a test program, started on first use.
PgServer& SharedPgServer();

}  // namespace kov::test
