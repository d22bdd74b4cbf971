#include "records/RecordsDatabase.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QUrl>
#include <QUrlQuery>

#include "settings/RecordsSettings.h"

namespace kov {

namespace {

// What the records tell the user, in the user's language.
QString Tr(const char* text)
{
    return QCoreApplication::translate("Records", text);
}

bool IsServerAddress(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

}  // namespace

RecordsDatabase RecordsDatabase::DefaultFile()
{
    RecordsDatabase database;
    database.filePath = UserDataDirectory() + QStringLiteral("records.sqlite");
    return database;
}

bool RecordsDatabase::Parse(const QString& rawText, RecordsDatabase& database, QString& error)
{
    const QString text = rawText.trimmed();
    if (text.isEmpty()) {
        database = DefaultFile();
        return true;
    }
    if (!IsServerAddress(text)) {
        database = RecordsDatabase{};
        database.filePath = text;
        return true;
    }

    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        error = Tr("the records server address is not a valid postgresql:// address");
        return false;
    }
    if (!url.password().isEmpty()) {
        error = Tr("the records server address holds a password; keep it in a PostgreSQL password "
                               "file (PGPASSFILE) or a service entry instead");
        return false;
    }
    RecordsDatabase result;
    result.kind = Kind::PostgreSql;
    result.host = url.host();
    // A missing port gives 0, and url.path().mid(1) drops the leading slash, so /records becomes
    // the database name "records".
    result.port = url.port(0);
    result.userName = url.userName();
    result.databaseName = url.path().mid(1);
    const QUrlQuery query(url);
    // Keys are trimmed and lowercased before they are compared, so Host= works as well. Query
    // items are applied after the URL parts and in their given order, so ?host=... overrides the
    // host in the address, and a later duplicate overrides an earlier one.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString name = key.trimmed().toLower();
        // "password", and "sslpassword" (the client key's): secrets stay out of the settings.
        if (name.contains(QLatin1String("password"))) {
            error = Tr("the records server address holds a password; keep it in a PostgreSQL password "
                                   "file (PGPASSFILE) or a service entry instead");
            return false;
        }
        // Each option is kept as a single key=value text, so a ';' in a key or a value, or an
        // empty key, refuses the whole address.
        if (name.isEmpty() || name.contains(QLatin1Char(';')) || value.contains(QLatin1Char(';'))) {
            error = Tr("the records server address has an option that cannot be passed on: ") + key;
            return false;
        }
        if (name == QLatin1String("host"))
            result.host = value;
        else if (name == QLatin1String("port"))
            result.port = value.toInt();
        else if (name == QLatin1String("user"))
            result.userName = value;
        else if (name == QLatin1String("dbname"))
            result.databaseName = value;
        else
            result.options << name + QLatin1Char('=') + value;
    }
    database = result;
    return true;
}

namespace {

QString SessionKey(const RecordsDatabase& server)
{
    // The database name is not part of the key, so one password serves every database reached with
    // the same host, port and login.
    return server.host + QLatin1Char('\n') + QString::number(server.port) + QLatin1Char('\n') + server.userName;
}

struct SessionPasswords {
    QMutex mutex;
    QHash<QString, QString> byServer;
};

SessionPasswords& Passwords()
{
    // A function-local static is initialised once, in a thread-safe way, on first use.
    static SessionPasswords passwords;
    return passwords;
}

}  // namespace

void SetSessionPassword(const RecordsDatabase& server, const QString& password)
{
    SessionPasswords& passwords = Passwords();
    const QMutexLocker lock(&passwords.mutex);
    if (password.isEmpty())
        passwords.byServer.remove(SessionKey(server));
    else
        passwords.byServer.insert(SessionKey(server), password);
}

QString SessionPassword(const RecordsDatabase& server)
{
    // A file database never has a password, so it returns empty without locking or looking
    // anything up.
    if (!server.IsServer())
        return {};
    SessionPasswords& passwords = Passwords();
    const QMutexLocker lock(&passwords.mutex);
    return passwords.byServer.value(SessionKey(server));
}

QString RecordsDatabase::Describe() const
{
    if (kind == Kind::Sqlite)
        return filePath;
    // An empty host is shown as localhost, and port 0 is left out; for example, host db1, port
    // 5432 and database rec give "PostgreSQL server db1:5432, database rec".
    QString where = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port != 0)
        where += QLatin1Char(':') + QString::number(port);
    QString text = QStringLiteral("PostgreSQL server ") + where;
    if (!databaseName.isEmpty())
        text += QStringLiteral(", database ") + databaseName;
    return text;
}

}  // namespace kov
