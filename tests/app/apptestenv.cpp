/*
 * Gives the start-up and login tests an environment of their own. HOME points at a temporary
 * folder, the XDG locations are cleared, and a machine-id file is written under an identity root
 * set through the seams. Process ends and program launches are recorded instead of done. With a
 * server, the sample server starts on a SQLite file in that home. Without one, a closed port is
 * used. Either way, its address goes into the TOVRANE_* variables. The destructor stops the server
 * before restoring HOME and removing those variables.
 */
#include "apptestenv.h"

#include "sampleserver.h"
#include "support/closedport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

AppTestEnv::AppTestEnv(bool withServer, const CallerPolicy &callers, int stockCount)
{
    // Saved so the destructor can restore the previous value.
    m_savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // With these unset, the settings path follows HOME, as settingsFile() assumes.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");

    // Only /etc/machine-id under the identity root: the identifier is its content.
    QDir().mkpath(m_home.filePath(u"kimlik/etc"_s));
    QFile id(m_home.filePath(u"kimlik/etc/machine-id"_s));
    if (id.open(QIODevice::WriteOnly))
        id.write(QByteArray(machineId) + '\n');
    seams::current().identityRoot = m_home.filePath(u"kimlik"_s);
    seams::current().endProcess = [this](int code) { endedWith.append(code); };
    seams::current().launchProcess = [this](const QString &program, const QStringList &arguments) {
        launches.append(QStringList { program } + arguments);
        return true;
    };

    if (withServer) {
        m_databasePath = m_home.filePath(u"ornek.sqlite"_s);
        SampleServerOptions options;
        options.databasePath = m_databasePath;
        options.seed.stockCount = stockCount;
        options.callers = callers;
        m_server = std::make_unique<SampleServer>(options);
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_rpcPort = m_server->rpcPort();
        qputenv(
            "TOVRANE_PORTAL_URL", u"http://127.0.0.1:%1/"_s.arg(m_server->portalPort()).toUtf8());
    } else {
        // Nothing listens on this port, so the client's connection attempts fail.
        m_rpcPort = closedPort();
    }
    qputenv("TOVRANE_SERVER_PORT", QByteArray::number(m_rpcPort));
    qputenv("TOVRANE_SERVER_HOST", "127.0.0.1");
}

AppTestEnv::~AppTestEnv()
{
    // The server stops first, while its database file in the temporary home still exists.
    m_server.reset();
    qputenv("HOME", m_savedHome);
    qunsetenv("TOVRANE_SERVER_PORT");
    qunsetenv("TOVRANE_SERVER_HOST");
    qunsetenv("TOVRANE_PORTAL_URL");
}

QString AppTestEnv::settingsFile() const
{
    return m_home.filePath(u".config/tovrane/ayar.ini"_s);
}

void AppTestEnv::registerAs(const QString &userName)
{
    QVERIFY(m_server->service().registerMachine(QString::fromLatin1(machineId), userName));
}

void AppTestEnv::sql(const QString &statement)
{
    sqlite3 *db = nullptr;
    // A fresh connection is opened for each statement and closed after it. sqlite3_free releases
    // the error text once it has been copied.
    QCOMPARE(sqlite3_open(QFile::encodeName(m_databasePath).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error);
    const QString text = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(text));
}
