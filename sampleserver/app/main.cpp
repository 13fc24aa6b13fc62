// tovrane-sample-server: the sample application server and web portal on this machine.

#include "sampleserver.h"

#include "server/adresler.h"
#include "server/utils.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <malloc.h>

#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// A stock list's reply is a few megabytes, built on one worker thread and freed on another once
// the client has taken it. glibc keeps a freed block in the arena of the thread that made it and
// gives memory back only from the top of the heap, so after a burst of large replies (or an
// attacker's unread ones) the server kept gigabytes it no longer used. Blocks of this size and
// more are mapped on their own and unmapped when freed.
constexpr int kMappedBlock = 256 * 1024;
// Whatever smaller blocks leave free in the arenas goes back to the system this often.
constexpr auto kTrimInterval = std::chrono::seconds(2);

void returnFreedMemory()
{
    // Before any other thread starts: fixing the threshold also stops glibc from raising it
    // after each large free, which would bring the large blocks back into the arenas.
    mallopt(M_MMAP_THRESHOLD, kMappedBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kMappedBlock);
}

} // namespace

int main(int argc, char *argv[])
{
    returnFreedMemory();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tovrane-sample-server"_s);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Tovrane B2B sample application server and web portal"_s);
    parser.addHelpOption();
    const QCommandLineOption dbOption(u"db"_s,
        u"SQLite database file, created and seeded when new (default: the data folder)."_s,
        u"PATH"_s);
    const QCommandLineOption hostOption(
        u"host"_s, u"Address to listen on."_s, u"ADDRESS"_s, u"127.0.0.1"_s);
    const QCommandLineOption portOption(
        u"port"_s, u"Application server port (default TOVRANE_SERVER_PORT or 9090)."_s, u"PORT"_s);
    const QCommandLineOption portalPortOption(u"portal-port"_s,
        u"Web portal port (default: the port of TOVRANE_PORTAL_URL, else 8080)."_s, u"PORT"_s);
    const QCommandLineOption registerOption(u"register-machine"_s,
        u"Register machine identifier ID for the sample user USER, given as ID:USER or as ID "
        "followed by USER. May be given several times."_s,
        u"ID:USER"_s);
    const QCommandLineOption registerThisOption(u"register-this-machine"_s,
        u"Register this machine's identifier for the sample user USER (YONETICI, TEMSILCI, BAYI, "
        "MUSTERI)."_s,
        u"USER"_s);
    const QCommandLineOption machineIdOption(
        u"machine-id"_s, u"Print this machine's identifier and exit."_s);
    const QCommandLineOption workersOption(
        u"workers"_s, u"Calls run at once (default: twice the cores, at least 8)."_s, u"N"_s);
    const QCommandLineOption perAddressOption(u"connections-per-address"_s,
        u"Connections from one address at once (default: 128); raise it for clients behind one "
        "address translator."_s,
        u"N"_s);
    const QCommandLineOption noServeOption(
        u"no-serve"_s, u"Exit after registering instead of serving."_s);
    parser.addOptions({ dbOption, hostOption, portOption, portalPortOption, registerOption,
        registerThisOption, machineIdOption, workersOption, perAddressOption, noServeOption });
    parser.addPositionalArgument(
        u"USER"_s, u"With --register-machine ID: the sample user, in the same order."_s);
    parser.process(app);

    if (parser.isSet(machineIdOption)) {
        out << BilgisayarIdAl() << Qt::endl;
        return 0;
    }

    SampleServerOptions options;
    if (parser.isSet(dbOption)) {
        options.databasePath = parser.value(dbOption);
    } else {
        const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir().mkpath(folder);
        options.databasePath = folder + u"/ornek.sqlite"_s;
    }
    options.address = QHostAddress(parser.value(hostOption));
    if (options.address.isNull()) {
        err << "Bad --host address" << Qt::endl;
        return 2;
    }
    bool ok = true;
    options.rpcPort = static_cast<quint16>(
        (parser.isSet(portOption) ? parser.value(portOption) : sunucuPort()).toUInt(&ok));
    if (!ok) {
        err << "Bad application server port" << Qt::endl;
        return 2;
    }
    options.portalPort = static_cast<quint16>(parser.isSet(portalPortOption)
            ? parser.value(portalPortOption).toUInt(&ok)
            : QUrl(portalAdresi()).port(8080));
    if (!ok) {
        err << "Bad portal port" << Qt::endl;
        return 2;
    }

    if (parser.isSet(workersOption)) {
        options.limits.workers = parser.value(workersOption).toInt(&ok);
        if (!ok || options.limits.workers < 1) {
            err << "--workers expects a number of 1 or more" << Qt::endl;
            return 2;
        }
    }

    if (parser.isSet(perAddressOption)) {
        options.limits.maxConnectionsPerAddress = parser.value(perAddressOption).toInt(&ok);
        if (!ok || options.limits.maxConnectionsPerAddress < 1) {
            err << "--connections-per-address expects a number of 1 or more" << Qt::endl;
            return 2;
        }
    }

    try {
        SampleServer server(options);
        const auto registerFor = [&](const QString &id, const QString &user) {
            const auto registered = server.service().registerMachine(id, user);
            if (!registered) {
                err << "No sample user " << user << Qt::endl;
                return false;
            }
            out << "Makine " << id << " kullanıcıya kaydedildi: " << registered->name
                << " (müşteri tipi " << registered->customerType << ")" << Qt::endl
                << "Kullanıcı adı: " << registered->name << "  Şifre: " << registered->password
                << Qt::endl;
            return true;
        };
        // Every --register-machine, each as ID:USER or as ID with its USER among the
        // positional arguments, in order.
        QStringList users = parser.positionalArguments();
        for (const QString &value : parser.values(registerOption)) {
            const qsizetype colon = value.lastIndexOf(u':');
            QString id = value;
            QString user;
            if (colon > 0) {
                id = value.left(colon);
                user = value.mid(colon + 1);
            } else if (!users.isEmpty()) {
                user = users.takeFirst();
            }
            if (id.trimmed().isEmpty() || user.isEmpty()) {
                err << "--register-machine expects ID:USER or ID USER, e.g. "
                       "--register-machine ABC123:BAYI (users: YONETICI, TEMSILCI, BAYI, "
                       "MUSTERI, PASIF); got \""
                    << value << '"' << Qt::endl;
                return 2;
            }
            if (!registerFor(id, user))
                return 2;
        }
        if (!users.isEmpty()) {
            err << "Unexpected arguments: " << users.join(u' ')
                << " (a USER belongs after --register-machine ID)" << Qt::endl;
            return 2;
        }
        if (parser.isSet(registerThisOption)) {
            const QString id = BilgisayarIdAl();
            if (id.isEmpty()) {
                err << "This machine has no identifier" << Qt::endl;
                return 2;
            }
            if (!registerFor(id, parser.value(registerThisOption)))
                return 2;
        }
        if (parser.isSet(noServeOption))
            return 0;
        if (!server.start()) {
            err << server.errorString() << Qt::endl;
            return 1;
        }
        out << "Uygulama sunucusu: " << options.address.toString() << ':' << server.rpcPort()
            << Qt::endl
            << "Web portalı: http://" << options.address.toString() << ':' << server.portalPort()
            << '/' << Qt::endl
            << "Veritabanı: " << options.databasePath << Qt::endl;
        QTimer trim;
        QObject::connect(&trim, &QTimer::timeout, &app, [] { malloc_trim(0); });
        trim.start(kTrimInterval);
        return app.exec();
    } catch (const std::exception &e) {
        err << "The sample server cannot start: " << e.what() << Qt::endl;
        return 1;
    }
}
