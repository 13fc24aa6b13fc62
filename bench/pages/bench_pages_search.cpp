// A stock search of 20,000 rows from the sample server on loopback to the rows shown, broken into
// the server's time, transfer and decode, install and first paint, with the memory the shown
// search holds. The client's share (decode, install, first paint) is judged against 45 ms, an
// install replacing an earlier search against the first install (within 1.2x), and the heap the
// shown rows hold against the reply's bytes (within 3x). The reference, measured in the same run,
// is a virtualised web grid given the same rows as JSON (parse, rows in view, first paint): the
// client's share must stay within a fifth of it. It needs a display (xvfb-run -a); without one it
// is reported as unavailable. The time of the reply's bytes alone over loopback is printed too.

#include "../support/stocksearchreply.h"
#include "app/Unit1.h"
#include "platform/datasetmodel.h"
#include "platform/rpccodec.h"
#include "platform/widgets/gridview.h"
#include "sampleserver.h"
#include "server/proxim.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWindow>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRuns = 7;
constexpr int kRows = 20000;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Median milliseconds of `runs` runs of `step`; `prepare` runs untimed before each.
double timeMs(const std::function<void()> &step, const std::function<void()> &prepare = {})
{
    QList<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        ms.append(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

// The bytes pushed through a loopback TCP connection by one thread and read by another, with
// plain sockets: what the reply costs the network stack and nothing more.
double loopbackMs(qsizetype bytes)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(sender, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const int receiver = ::accept(listener, nullptr, nullptr);
    const QByteArray payload(bytes, 'x');
    QByteArray sink(1 << 20, Qt::Uninitialized);
    const double ms = timeMs([&] {
        std::thread writer([&] {
            qsizetype sent = 0;
            while (sent < payload.size()) {
                const ssize_t n
                    = ::send(sender, payload.constData() + sent, size_t(payload.size() - sent), 0);
                if (n <= 0)
                    return;
                sent += n;
            }
        });
        qsizetype received = 0;
        while (received < bytes) {
            const ssize_t n = ::recv(receiver, sink.data(), size_t(sink.size()), 0);
            if (n <= 0)
                break;
            received += n;
        }
        writer.join();
    });
    ::close(sender);
    ::close(receiver);
    ::close(listener);
    return ms;
}

// Bytes the allocator has handed out and not taken back, and the resident set.
struct Memory {
    double heapMiB = 0;
    double residentMiB = 0;

    static Memory now()
    {
        QThreadPool::globalInstance()->waitForDone(); // released rows are really gone
        malloc_trim(0);
        const struct mallinfo2 info = mallinfo2();
        Memory m;
        m.heapMiB = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
        long pages = 0, resident = 0;
        if (FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(f);
        }
        m.residentMiB = double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
        return m;
    }
};

// The median milliseconds of the web grid over `rows` as JSON; negative when it cannot run here.
double webGridMs(const DataSet &rows)
{
#ifdef TOVRANE_WEBGRID
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return -1;
    QJsonArray columns;
    for (const Field &f : rows.fields())
        columns.append(f.name);
    QJsonArray table;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QJsonArray row;
        for (int c = 0; c < rows.columnCount(); ++c)
            row.append(QJsonValue::fromVariant(rows.value(r, c)));
        table.append(row);
    }
    const QByteArray json
        = QJsonDocument(QJsonObject { { u"columns"_s, columns }, { u"rows"_s, table } })
              .toJson(QJsonDocument::Compact);
    // The JSON text as one JavaScript string literal: a JSON string is one.
    const QByteArray literal
        = QJsonDocument(QJsonArray { QString::fromUtf8(json) }).toJson(QJsonDocument::Compact);
    QTemporaryDir dir;
    QFile data(dir.filePath(u"data.js"_s));
    if (!data.open(QIODevice::WriteOnly)
        || !QFile::copy(QStringLiteral(TOVRANE_WEBGRID_PAGE), dir.filePath(u"webgrid.html"_s)))
        return -1;
    data.write("var TABLE_JSON = " + literal.mid(1, literal.size() - 2) + ";\n");
    data.close();
    QProcess grid;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
    grid.setProcessEnvironment(env);
    grid.start(QStringLiteral(TOVRANE_WEBGRID), { dir.path() });
    if (!grid.waitForFinished(180000) || grid.exitCode() != 0)
        return -1;
    return grid.readAllStandardOutput().trimmed().toDouble();
#else
    Q_UNUSED(rows);
    return -1;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TSonucBilgisi bilgi;
    const auto started = bench::startSearchServer(kRows, &bilgi);
    if (!started)
        return 1;
    SampleServer &server = *started;
    const QString aranan; // the empty search: every item

    DataSet rows;
    const double serverMs = timeMs(
        [&] { rows = server.service().StokAraGetir(aranan, bilgi); }, [&] { rows = DataSet(); });
    if (rows.rowCount() != kRows) {
        std::fprintf(stderr, "expected %d rows, got %d\n", kRows, rows.rowCount());
        return 1;
    }

    RpcConnection connection;
    connection.setHost(u"127.0.0.1"_s);
    connection.setPort(QString::number(server.rpcPort()));
    connection.open();
    TServerMethods1Client proxy(connection);
    DataSet called;
    const double callMs
        = timeMs([&] { called = proxy.StokAraGetir(aranan, bilgi); }, [&] { called = DataSet(); });

    // The server's own reply bytes, as they arrive on the socket.
    const QByteArray payload = bench::stockSearchReply(server, aranan, bilgi);
    if (payload.isEmpty()) {
        std::fprintf(stderr, "no reply from the sample server\n");
        return 1;
    }
    DataSet decoded;
    const double decodeMs = timeMs([&] { decoded = rpc::decodeReply(payload).result.toDataSet(); },
        [&] { decoded = DataSet(); });
    const double bytesMs = loopbackMs(payload.size() + rpc::kFrameHeaderSize);

    // Install and first paint on the main window's own stock grid with its columns: into an empty
    // list (the first search) and replacing an earlier search's rows (every later one).
    TForm1 form;
    form.resize(1300, 900);
    form.show();
    while (form.windowHandle() == nullptr || !form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    GridView *grid = form.findChild<GridView *>(u"cxGrid1"_s);
    DataSetModel *const ownModel = grid->dataSetModel();
    DataSetModel model;
    grid->setDataSetModel(&model);
    const auto installAndPaint = [&] {
        model.setDataSet(decoded);
        grid->view()->viewport()->repaint();
    };
    const double firstInstallMs = timeMs(installAndPaint, [&] {
        model.setDataSet(DataSet());
        decoded = rpc::decodeReply(payload).result.toDataSet();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    });
    const double installPaintMs = timeMs(installAndPaint, [&] {
        // The list holds the previous search's rows, its own copy, as when the user searches again.
        model.setDataSet(rpc::decodeReply(payload).result.toDataSet());
        decoded = rpc::decodeReply(payload).result.toDataSet();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    });

    const DataSet decodedRows = rpc::decodeReply(payload).result.toDataSet();
    // The memory of one shown search: nothing held, then the decoded rows installed and painted.
    model.setDataSet(DataSet());
    decoded = DataSet();
    const Memory before = Memory::now();
    model.setDataSet(rpc::decodeReply(payload).result.toDataSet());
    grid->view()->viewport()->repaint();
    const Memory shown = Memory::now();
    const double wireMiB = double(payload.size()) / (1024.0 * 1024.0);
    const double heapMiB = shown.heapMiB - before.heapMiB;

    // The whole road through the window: Enter, the background search, the completion, paint.
    form.bagc().setHost(u"127.0.0.1"_s);
    form.bagc().setPort(QString::number(server.rpcPort()));
    form.sbilgi() = bilgi;
    auto *araedit = form.findChild<QLineEdit *>(u"araedit"_s);
    grid->setDataSetModel(ownModel); // the window's own list again, which its search fills
    const double endToEndMs = timeMs([&] {
        araedit->setText(aranan);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QCoreApplication::sendEvent(araedit, &enter);
        while (!araedit->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        form.findChild<GridView *>(u"cxGrid1"_s)->view()->viewport()->repaint();
    });
    // The window as the user sees it after the search, when asked for
    // (TOVRANE_BENCH_SHOT=file.png).
    if (const QString shot = qEnvironmentVariable("TOVRANE_BENCH_SHOT"); !shot.isEmpty())
        form.grab().save(shot);

    const double transferMs = callMs - serverMs - decodeMs;
    const double clientMs = decodeMs + installPaintMs;
    std::printf("stock search, %d rows, %lld reply bytes, median of %d runs\n", rows.rowCount(),
        static_cast<long long>(payload.size()), kRuns);
    std::printf("  server (query and packing)        %8.2f ms\n", serverMs);
    std::printf("  transfer (encode, frames, socket) %8.2f ms\n", transferMs);
    std::printf("  decode                            %8.2f ms\n", decodeMs);
    std::printf("  install and first paint, first    %8.2f ms\n", firstInstallMs);
    std::printf(
        "  install and first paint, again    %8.2f ms = %.2fx the first (target <= 1.20x: %s)\n",
        installPaintMs, installPaintMs / firstInstallMs,
        installPaintMs <= 1.2 * firstInstallMs ? "met" : "MISSED");
    std::printf("  end to end through the window     %8.2f ms\n", endToEndMs);
    std::printf("  reference: bytes over loopback    %8.2f ms\n", bytesMs);
    std::printf("client share (decode+install+paint) %8.2f ms (target <= 45 ms: %s)\n", clientMs,
        clientMs <= 45.0 ? "met" : "MISSED");
    const double gridMs = webGridMs(decodedRows);
    if (gridMs > 0) {
        std::printf(
            "reference: virtualised web grid     %8.2f ms (same rows as JSON: parse, rows in "
            "view, first paint)\n",
            gridMs);
        std::printf("client share / web grid             %8.2f   (target <= 0.20: %s)\n",
            clientMs / gridMs, clientMs <= 0.2 * gridMs ? "met" : "MISSED");
    } else {
        std::printf("reference: virtualised web grid     unavailable (needs Qt WebEngine and a "
                    "display: xvfb-run -a)\n");
    }
    std::printf("memory of the shown search: heap %.1f MiB = %.2fx the %.1f MiB reply "
                "(target <= 3x: %s), resident %+.1f MiB\n",
        heapMiB, heapMiB / wireMiB, wireMiB, heapMiB <= 3.0 * wireMiB ? "met" : "MISSED",
        shown.residentMiB - before.residentMiB);
    return 0;
}
