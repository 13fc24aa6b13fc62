// A stock search of 20,000 rows from the sample server on loopback to the rows shown, broken into
// the server's time, transfer and decode, install and paint, with the memory the shown search
// holds. Every time runs to the paint after all the work the search queued has run (the grid
// fits its columns to the rows on the next turn of the event loop) and is the median of fresh
// rounds, printed with its spread. The client's share (decode, then install, fitting and paint
// into the empty list of a session's first search) is judged against 45 ms, that first install
// against one replacing an earlier search (within 1.2x), and the heap the shown rows hold against
// the reply's bytes (within 3x). The server's time is
// taken along the wire's own path (the packed reply), so that the transfer is what the call adds
// to it and to the decode. The reference, measured in the same run, is a virtualised web grid
// given the same rows as JSON (parse, rows in view, first paint): the client's share must stay
// within a fifth of it. It needs a display (xvfb-run -a); without one it is reported as
// unavailable. The time of the reply's bytes alone over loopback is printed too.

#include "../support/rawsocket.h"
#include "../support/rounds.h"
#include "../support/settle.h"
#include "../support/stocksearchreply.h"
#include "app/Unit1.h"
#include "platform/datasetmodel.h"
#include "platform/rpccodec.h"
#include "platform/widgets/gridview.h"
#include "sampleserver.h"
#include "server/proxim.h"
#include "server/recordjson.h"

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

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRuns = 7;
constexpr int kInstallRuns = 41;
constexpr int kRows = 20000;

using bench::settle;

// `runs` fresh rounds of `step`; `prepare` runs untimed before each.
bench::Rounds rounds(const std::function<void()> &step, const std::function<void()> &prepare = {})
{
    bench::Rounds result;
    for (int i = 0; i < kRuns; ++i) {
        if (prepare)
            prepare();
        result.time(step);
    }
    return result;
}

double timeMs(const std::function<void()> &step, const std::function<void()> &prepare = {})
{
    return rounds(step, prepare).median();
}

// The bytes pushed through a loopback TCP connection by one thread and read by another, with
// plain sockets: what the reply costs the network stack and nothing more.
double loopbackMs(qsizetype bytes)
{
    const auto [sender, receiver] = bench::loopbackPair();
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

    const DataSet rows = server.service().StokAraGetir(aranan, bilgi);
    if (rows.rowCount() != kRows) {
        std::fprintf(stderr, "expected %d rows, got %d\n", kRows, rows.rowCount());
        return 1;
    }
    // The server's time along the wire's path: the call dispatched as the wire server does,
    // answered with the reply's packed bytes.
    RpcCall call;
    call.command = u"TServerMethods1.StokAraGetir"_s;
    call.method = u"StokAraGetir"_s;
    call.params = { RpcValue::text(aranan),
        RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(bilgi))) };
    const bench::Rounds serverRounds = rounds([&] {
        const RpcAnswer answer = server.dispatcher().dispatch(call);
        if (answer.packedResult.isEmpty()) {
            rpc::Reply reply;
            reply.result = answer.result;
            (void)rpc::encodeReply(reply);
        }
    });
    const double serverMs = serverRounds.median();

    RpcConnection connection;
    connection.setHost(u"127.0.0.1"_s);
    connection.setPort(QString::number(server.rpcPort()));
    connection.open();
    TServerMethods1Client proxy(connection);
    DataSet called;
    const bench::Rounds callRounds
        = rounds([&] { called = proxy.StokAraGetir(aranan, bilgi); }, [&] { called = DataSet(); });
    called = DataSet();

    // The server's own reply bytes, as they arrive on the socket.
    const QByteArray payload = bench::stockSearchReply(server, aranan, bilgi);
    if (payload.isEmpty()) {
        std::fprintf(stderr, "no reply from the sample server\n");
        return 1;
    }
    DataSet decoded;
    const bench::Rounds decodeRounds
        = rounds([&] { decoded = rpc::decodeReply(payload).result.toDataSet(); },
            [&] { decoded = DataSet(); });
    const double decodeMs = decodeRounds.median();
    const double bytesMs = loopbackMs(payload.size() + rpc::kFrameHeaderSize);

    // Install, widening and paint on the main window's own stock grid with its columns: into an
    // empty list (the first search) and replacing an earlier search's rows (every later one).
    TForm1 form;
    form.resize(1300, 900);
    form.show();
    while (form.windowHandle() == nullptr || !form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    GridView *grid = form.findChild<GridView *>(u"cxGrid1"_s);
    DataSetModel *const ownModel = grid->dataSetModel();
    DataSetModel model;
    grid->setDataSetModel(&model);
    QWidget *const rowsShown = grid->view()->viewport();
    const bench::PaintWatch painted(rowsShown);
    const auto installAndPaint = [&] {
        model.setDataSet(decoded);
        settle(rowsShown, &painted);
    };
    // The two kinds take turns, round by round, so that their ratio is judged under one load.
    bench::Rounds firstInstall, againInstall;
    for (int i = 0; i < kInstallRuns; ++i) {
        model.setDataSet(DataSet());
        decoded = rpc::decodeReply(payload).result.toDataSet();
        QThreadPool::globalInstance()->waitForDone();
        settle();
        firstInstall.time(installAndPaint);
        // The list holds the previous search's rows, its own copy, as when the user searches
        // again.
        model.setDataSet(rpc::decodeReply(payload).result.toDataSet());
        decoded = rpc::decodeReply(payload).result.toDataSet();
        QThreadPool::globalInstance()->waitForDone();
        settle();
        againInstall.time(installAndPaint);
    }
    const double firstInstallMs = firstInstall.median();
    const double againInstallMs = againInstall.median();

    const DataSet decodedRows = rpc::decodeReply(payload).result.toDataSet();
    // The memory of one shown search: nothing held, then the decoded rows installed and painted.
    model.setDataSet(DataSet());
    decoded = DataSet();
    settle();
    const Memory before = Memory::now();
    model.setDataSet(rpc::decodeReply(payload).result.toDataSet());
    settle(rowsShown, &painted);
    const Memory shown = Memory::now();
    const double wireMiB = double(payload.size()) / (1024.0 * 1024.0);
    const double heapMiB = shown.heapMiB - before.heapMiB;

    // The whole road through the window: Enter, the background search, the completion, the
    // widening and the paint.
    form.bagc().setHost(u"127.0.0.1"_s);
    form.bagc().setPort(QString::number(server.rpcPort()));
    form.sbilgi() = bilgi;
    auto *araedit = form.findChild<QLineEdit *>(u"araedit"_s);
    grid->setDataSetModel(ownModel); // the window's own list again, which its search fills
    const bench::Rounds endToEnd = rounds([&] {
        araedit->setText(aranan);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QCoreApplication::sendEvent(araedit, &enter);
        const int paintsBefore = painted.paints();
        while (!araedit->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        settle();
        if (painted.paints() == paintsBefore)
            rowsShown->repaint();
    });
    // The window as the user sees it after the search, when asked for
    // (TOVRANE_BENCH_SHOT=file.png).
    if (const QString shot = qEnvironmentVariable("TOVRANE_BENCH_SHOT"); !shot.isEmpty())
        form.grab().save(shot);

    // What the call adds to the server's work and the client's decode: request and reply
    // encoding, frames, the socket. Each part is a median of its own rounds, so on a loaded
    // machine it can come out slightly below zero; it is shown as measured.
    const double transferMs = callRounds.median() - serverMs - decodeMs;
    // The first search of a session is the one a user waits on after logging in: it is the
    // client's share.
    const double clientMs = decodeMs + firstInstallMs;
    std::printf("stock search, %d rows, %lld reply bytes, medians of %d fresh rounds (spread)\n",
        rows.rowCount(), static_cast<long long>(payload.size()), kRuns);
    serverRounds.print("  server (query, packed reply)");
    callRounds.print("  whole call through the proxy");
    std::printf("%-44s        %8.2f ms  (call - server - decode)\n",
        "  transfer (encode, frames, socket)", transferMs);
    decodeRounds.print("  decode");
    firstInstall.print("  install, widen, paint: first");
    againInstall.print("  install, widen, paint: again");
    bool met = bench::printRatio("  first / again", firstInstallMs, againInstallMs, 1.2);
    endToEnd.print("  end to end through the window");
    std::printf("%-44s median %8.2f ms\n", "  reference: bytes over loopback", bytesMs);
    std::printf("%-44s        %8.2f ms  (target <= 45 ms: %s)\n",
        "client share (decode+first install, paint)", clientMs,
        clientMs <= 45.0 ? "met" : "MISSED");
    met = met && clientMs <= 45.0;
    const double gridMs = webGridMs(decodedRows);
    if (gridMs > 0) {
        std::printf("%-44s median %8.2f ms  (same rows as JSON: parse, rows in view, paint)\n",
            "reference: virtualised web grid", gridMs);
        met = bench::printRatio("client share / web grid", clientMs, gridMs, 0.2) && met;
    } else {
        std::printf("reference: virtualised web grid     unavailable (needs Qt WebEngine and a "
                    "display: xvfb-run -a)\n");
    }
    std::printf("memory of the shown search: heap %.1f MiB = %.2fx the %.1f MiB reply "
                "(target <= 3x: %s), resident %+.1f MiB\n",
        heapMiB, heapMiB / wireMiB, wireMiB, heapMiB <= 3.0 * wireMiB ? "met" : "MISSED",
        shown.residentMiB - before.residentMiB);
    met = met && heapMiB <= 3.0 * wireMiB;
    return met ? 0 : 2;
}
