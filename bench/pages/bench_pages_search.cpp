// A stock search of 20,000 rows from the sample server on loopback to the rows shown, broken into
// the server's time, transfer and decode, install and first paint. The reference is the time the
// reply's bytes alone take to cross loopback, measured in the same run. Targets: the client's
// share (decode, install, first paint) below the server's time and below 100 ms.

#include "app/Unit1.h"
#include "platform/datasetmodel.h"
#include "platform/rpccodec.h"
#include "platform/widgets/gridview.h"
#include "sampleserver.h"
#include "server/proxim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QWindow>

#include <arpa/inet.h>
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    SampleServerOptions options;
    options.portal = false;
    options.seed.stockCount = kRows;
    SampleServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "sample server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.service().setSearchLimit(kRows);
    server.service().registerMachine(u"BENCH"_s, u"BAYI"_s);
    const TSonucBilgisi bilgi = server.service().BuyukGetir(u"BENCH"_s).value();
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

    rpc::Reply reply;
    reply.id = 1;
    reply.result = RpcValue::dataPacket(rows);
    const QByteArray payload = rpc::encodeReply(reply);
    DataSet decoded;
    const double decodeMs = timeMs([&] { decoded = rpc::decodeReply(payload).result.toDataSet(); });
    const double bytesMs = loopbackMs(payload.size() + rpc::kFrameHeaderSize);

    // Install and first paint on the main window's own stock grid with its columns.
    TForm1 form;
    form.resize(1300, 900);
    form.show();
    while (form.windowHandle() == nullptr || !form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    GridView *grid = form.findChild<GridView *>(u"cxGrid1"_s);
    DataSetModel model;
    grid->setDataSetModel(&model);
    const double installPaintMs = timeMs(
        [&] {
            model.setDataSet(rows);
            grid->view()->viewport()->repaint();
        },
        [&] {
            // The list holds the previous search's rows, as it does when the user searches again.
            DataSet previous = rows;
            previous.setValue(0, 0, 0); // a copy of its own, freed when it is replaced
            model.setDataSet(std::move(previous));
            QCoreApplication::processEvents();
        });

    // The whole road through the window: Enter, the background search, the completion, paint.
    form.bagc().setHost(u"127.0.0.1"_s);
    form.bagc().setPort(QString::number(server.rpcPort()));
    form.sbilgi() = bilgi;
    auto *araedit = form.findChild<QLineEdit *>(u"araedit"_s);
    grid->setDataSetModel(nullptr);
    const double endToEndMs = timeMs([&] {
        araedit->setText(aranan);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QCoreApplication::sendEvent(araedit, &enter);
        while (!araedit->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        form.findChild<GridView *>(u"cxGrid1"_s)->view()->viewport()->repaint();
    });

    const double transferMs = callMs - serverMs - decodeMs;
    const double clientMs = decodeMs + installPaintMs;
    std::printf("stock search, %d rows, %lld reply bytes, median of %d runs\n", rows.rowCount(),
        static_cast<long long>(payload.size()), kRuns);
    std::printf("  server (query and packing)        %8.2f ms\n", serverMs);
    std::printf("  transfer (encode, frames, socket) %8.2f ms\n", transferMs);
    std::printf("  decode                            %8.2f ms\n", decodeMs);
    std::printf("  install and first paint           %8.2f ms\n", installPaintMs);
    std::printf("  end to end through the window     %8.2f ms\n", endToEndMs);
    std::printf("  reference: bytes over loopback    %8.2f ms\n", bytesMs);
    std::printf("client share (decode+install+paint) %8.2f ms = %.2fx the loopback bytes\n",
        clientMs, clientMs / bytesMs);
    const bool belowServer = clientMs < serverMs;
    const bool below100 = clientMs < 100.0;
    std::printf("target: client share below the server's (%s) and below 100 ms (%s)\n",
        belowServer ? "met" : "MISSED", below100 ? "met" : "MISSED");
    return 0;
}
