// Decoding the sample server's real reply to a 20,000-row stock search into a DataSet, against
// the floor of walking the same bytes: every item's head read and every text checked as UTF-8,
// nothing kept. QCborValue::fromCbor (a whole tree) and the general stream reader are printed
// beside it. Target: decodeReply within 2x the validated walk.

#include "../support/stocksearchreply.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 20000;
constexpr int kRounds = 9;

// The least any decoder must do with the bytes: read every head, step over every string, check
// every text as UTF-8 (eight ASCII bytes at a time, then Qt's check). Counts the texts.
class Walk {
public:
    explicit Walk(QByteArrayView bytes)
        : m_p(reinterpret_cast<const uchar *>(bytes.data()))
        , m_end(m_p + bytes.size())
    {
    }

    bool item()
    {
        if (m_p >= m_end)
            return false;
        const int major = *m_p >> 5, info = *m_p & 0x1f;
        quint64 arg = quint64(info);
        ++m_p;
        if (info >= 24) {
            if (info > 27)
                return false;
            const int extra = 1 << (info - 24);
            if (m_end - m_p < extra)
                return false;
            arg = 0;
            for (int i = 0; i < extra; ++i)
                arg = (arg << 8) | *m_p++;
        }
        switch (major) {
        case 2:
        case 3: {
            if (arg > quint64(m_end - m_p))
                return false;
            const QByteArrayView text(reinterpret_cast<const char *>(m_p), qsizetype(arg));
            m_p += arg;
            ++m_texts;
            return major == 2 || validUtf8(text);
        }
        case 4:
        case 5:
            for (quint64 i = 0, n = major == 5 ? arg * 2 : arg; i < n; ++i) {
                if (!item())
                    return false;
            }
            return true;
        default:
            return true;
        }
    }

    qsizetype texts() const { return m_texts; }

private:
    static bool validUtf8(QByteArrayView view)
    {
        const char *p = view.data(), *end = p + view.size();
        for (; end - p >= 8; p += 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080ull)
                return QByteArrayView(p, end - p).isValidUtf8();
        }
        for (; p < end; ++p) {
            if (uchar(*p) >= 0x80)
                return QByteArrayView(p, end - p).isValidUtf8();
        }
        return true;
    }

    const uchar *m_p;
    const uchar *m_end;
    qsizetype m_texts = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TSonucBilgisi bilgi;
    const auto server = bench::startSearchServer(kRows, &bilgi);
    if (!server)
        return 1;
    const QByteArray payload = bench::stockSearchReply(*server, QString(), bilgi);
    if (payload.isEmpty()) {
        std::fprintf(stderr, "no reply from the sample server\n");
        return 1;
    }

    // Rounds alternate between the readers so that all see the same load on a shared machine;
    // the best round of each counts. Only reading is timed: each result is freed untimed.
    double walkMs = 1e18, treeMs = 1e18, directMs = 1e18, streamMs = 1e18;
    int rows = 0, columns = 0;
    qsizetype texts = 0;
    const auto best = [](double &into, const std::function<void()> &step) {
        QElapsedTimer t;
        t.start();
        step();
        into = std::min(into, double(t.nsecsElapsed()) / 1e6);
    };
    for (int round = 0; round < kRounds; ++round) {
        Walk walk(payload);
        bool walked = false;
        best(walkMs, [&] { walked = walk.item(); });
        if (!walked) {
            std::fprintf(stderr, "the reply is not well-formed CBOR\n");
            return 1;
        }
        texts = walk.texts();
        QCborValue tree;
        best(treeMs, [&] { tree = QCborValue::fromCbor(payload); });
        tree = QCborValue();
        rpc::Reply direct, stream;
        best(directMs, [&] { direct = rpc::decodeReply(payload); });
        best(streamMs, [&] { stream = rpc::decodeReplyWithStreamReader(payload); });
        rows = direct.result.toDataSet().rowCount();
        columns = direct.result.toDataSet().columnCount();
        if (!(direct.result == stream.result)) {
            std::fprintf(stderr, "the two readers disagree\n");
            return 1;
        }
    }
    std::printf("sample server's stock search reply: %d rows, %d columns, %lld cells, "
                "%lld strings, %.2f MiB; best of %d rounds\n",
        rows, columns, static_cast<long long>(qint64(rows) * columns),
        static_cast<long long>(texts), double(payload.size()) / (1024.0 * 1024.0), kRounds);
    std::printf("floor   validated walk of the bytes        %8.2f ms\n", walkMs);
    std::printf("        QCborValue::fromCbor (a tree)      %8.2f ms\n", treeMs);
    std::printf("        stream reader -> DataSet           %8.2f ms\n", streamMs);
    std::printf("decode  decodeReply -> DataSet             %8.2f ms\n", directMs);
    std::printf("ratio   decode / validated walk            %8.2fx (target <= 2.00x: %s)\n",
        directMs / walkMs, directMs <= 2.0 * walkMs ? "met" : "MISSED");
    std::printf("        decode / QCborValue::fromCbor      %8.2fx\n", directMs / treeMs);
    return 0;
}
