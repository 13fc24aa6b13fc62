// Decoding the sample server's real reply to a stock search of 20,000 and of 200,000 rows into a
// DataSet, against the floor of walking the same bytes: every item's head read and every text
// checked as UTF-8, nothing kept. Every round decodes into fresh memory while the previous round's
// rows are still held, as a search replacing the rows on screen does, under the client's own
// setting of the allocator: the median of the rounds is judged. Target: decodeReply within 2x the
// validated walk at both sizes, so that it grows linearly. QCborValue::fromCbor (a whole tree) is
// printed beside it at the smaller size.
//
//     bench_rpc_decode [--rows N]   (default: both sizes)

#include "../support/rounds.h"
#include "../support/stocksearchreply.h"
#include "platform/allocator.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRounds = 15;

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

// One size: the server's reply read in fresh rounds by the walk and by the decoder. False when
// the size misses its target or cannot be measured.
bool measure(int rowsWanted)
{
    TSonucBilgisi bilgi;
    const auto server = bench::startSearchServer(rowsWanted, &bilgi);
    if (!server)
        return false;
    const QByteArray payload = bench::stockSearchReply(*server, QString(), bilgi);
    if (payload.isEmpty()) {
        std::fprintf(stderr, "no reply from the sample server\n");
        return false;
    }
    // Once, untimed: the two readers agree on these bytes.
    {
        const rpc::Reply direct = rpc::decodeReply(payload);
        if (!(direct.result == rpc::decodeReplyWithStreamReader(payload).result)) {
            std::fprintf(stderr, "the two readers disagree\n");
            return false;
        }
    }

    bench::Rounds walkMs, decodeMs, treeMs;
    qsizetype texts = 0;
    int rows = 0, columns = 0;
    rpc::Reply previous; // the rows a new search replaces stay alive while it decodes
    for (int round = 0; round < kRounds; ++round) {
        Walk walk(payload);
        bool walked = false;
        walkMs.time([&] { walked = walk.item(); });
        if (!walked) {
            std::fprintf(stderr, "the reply is not well-formed CBOR\n");
            return false;
        }
        texts = walk.texts();
        rpc::Reply reply;
        decodeMs.time([&] { reply = rpc::decodeReply(payload); });
        rows = reply.result.toDataSet().rowCount();
        columns = reply.result.toDataSet().columnCount();
        previous = std::move(reply); // the older rows are freed here, untimed
        if (rowsWanted <= 20000) {
            QCborValue tree;
            treeMs.time([&] { tree = QCborValue::fromCbor(payload); });
        }
    }
    previous = rpc::Reply();

    std::printf("stock search reply: %d rows, %d columns, %lld cells, %lld strings, %.2f MiB\n",
        rows, columns, static_cast<long long>(qint64(rows) * columns),
        static_cast<long long>(texts), double(payload.size()) / (1024.0 * 1024.0));
    walkMs.print("  reference: validated walk of the bytes");
    decodeMs.print("  decodeReply -> DataSet, fresh memory");
    if (treeMs.count() > 0)
        treeMs.print("  QCborValue::fromCbor (a tree)");
    const bool met = bench::printRatio(
        "  ratio decode / walk (medians)", decodeMs.median(), walkMs.median(), 2.0);
    std::printf("  per row: decode %.3f us, walk %.3f us\n\n", decodeMs.median() * 1e3 / rows,
        walkMs.median() * 1e3 / rows);
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    useOneAllocatorArena();
    QCoreApplication app(argc, argv);
    QList<int> sizes { 20000, 200000 };
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(u"--rows"_s); at >= 0 && at + 1 < args.size())
        sizes = { args.at(at + 1).toInt() };
    bool met = true;
    for (int rows : sizes)
        met = measure(rows) && met;
    return met ? 0 : 2;
}
