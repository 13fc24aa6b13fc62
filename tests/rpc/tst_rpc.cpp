/*
 * Exercises the RPC layer: CBOR encoding of requests and replies inside length-prefixed frames,
 * RpcConnection's settings, opening, calls, read deadlines and thread ownership, the server side
 * through ScriptedServer, the hello that carries a login record with each connection, and the two
 * data set readers (direct and stream) against budgets and malformed input. Helpers at the top
 * build raw CBOR by hand (head, txt, hex, sameRows, nullBytesRows), so tests can send bytes no
 * encoder would produce. RawPeer plays a misbehaving server on its own thread. Failures are
 * checked by exception type and, where the user sees them, by their exact Turkish text.
 */
#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "platform/rpchello.h"
#include "platform/rpcserver.h"
#include "platform/rpctexts.h"
#include "platform/seams.h"
#include "support/closedport.h"
#include "support/peakmemory.h"
#include "support/scriptedserver.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <bit>
#include <condition_variable>
#include <functional>
#include <future>
#include <limits>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

// Registers the responder type with Qt's meta-type system, which QTest::addColumn needs to hold it
// in a data column.
Q_DECLARE_METATYPE(std::function<QByteArray(quint64)>)

namespace {

using Respond = std::function<QByteArray(quint64)>;

QByteArray cbor(const QCborMap &map)
{
    return QCborValue(map).toCbor();
}

// Only the four-byte big-endian length that begins each frame, so tests can send a header without
// its payload or with a length the payload does not match; header(3) + "abc" is a whole frame.
QByteArray header(quint32 length)
{
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian(length, h.data());
    return h;
}

// A well-formed reply around a given result value ([kind, value]).
QByteArray replyWith(quint64 id, const QCborValue &result)
{
    // The id goes in as qint64 because QCborValue holds signed integers; the result is framed and
    // ready to write to a socket.
    return rpc::frame(
        cbor({ { u"id"_s, qint64(id) }, { u"outs"_s, QCborMap() }, { u"result"_s, result } }));
}

// A peer that accepts one connection, reads one request (or a hello, whose id is 0 here) and
// answers with scripted bytes, then either closes or stays silent until the test ends. With a
// trickle interval it sends the answer one byte at a time, the bytes that far apart.
class RawPeer {
public:
    // The constructor returns only after the thread listens, because it blocks on the future for
    // the port; that also keeps the promise, captured by reference, alive until the thread has set
    // it.
    RawPeer(Respond respond, bool closeAfter,
        std::chrono::milliseconds trickle = std::chrono::milliseconds(0))
    {
        std::promise<quint16> bound;
        auto port = bound.get_future();
        m_thread.reset(QThread::create([this, respond, closeAfter, trickle, &bound] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            bound.set_value(server.serverPort());
            // Waits in 20 ms slices, so a peer that no client reaches still ends once m_stop is
            // set.
            while (!m_stop && !server.waitForNewConnection(20)) { }
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            // No socket when stopped before any client connected.
            if (!socket)
                return;
            try {
                const QByteArray first = rpc::readFrame(*socket, std::chrono::seconds(5));
                quint64 id = 0;
                // A first frame that is no request is taken as a hello, and the answer then sees
                // id 0; if it is neither, decodeHello throws and nothing is answered.
                try {
                    id = rpc::decodeRequest(first).id;
                } catch (const ProtocolError &) {
                    rpc::decodeHello(first);
                }
                // respond gets the request's id, so a scripted reply can echo it or pointedly not.
                const QByteArray answer = respond(id);
                // An empty answer writes nothing; closeAfter then decides whether the client meets
                // a close or silence.
                if (trickle.count() == 0) {
                    socket->write(answer);
                    socket->waitForBytesWritten(5000);
                }
                // In trickle mode each byte goes alone, then a pause: at 60 ms, 17 bytes take over
                // a second. m_stop is checked before each byte, so the destructor need not wait
                // for the whole answer.
                for (qsizetype i = 0; trickle.count() > 0 && i < answer.size() && !m_stop; ++i) {
                    socket->write(answer.mid(i, 1));
                    socket->waitForBytesWritten(5000);
                    QThread::msleep(trickle.count());
                }
            } catch (const RpcError &) {
                return;
            }
            // Waits for the close only if the socket has not already reached the unconnected
            // state.
            if (closeAfter) {
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState)
                    socket->waitForDisconnected(1000);
                return;
            }
            // Without closeAfter the socket stays open while incoming bytes are waited on in 20 ms
            // slices, so the client meets silence and its read timeout rather than an end of
            // stream.
            while (!m_stop)
                socket->waitForReadyRead(20);
        }));
        m_thread->start();
        m_port = port.get();
    }

    // Sets the flag every loop of the thread polls and joins the thread, so a RawPeer must outlive
    // the calls the test expects answered.
    ~RawPeer()
    {
        m_stop = true;
        m_thread->wait();
    }

    quint16 port() const { return m_port; }

private:
    std::unique_ptr<QThread> m_thread;
    // Written by the destructor and read by the peer thread, hence atomic.
    std::atomic<bool> m_stop { false };
    quint16 m_port = 0;
};

// The text of the protocol error that a call to the peer on `port`, presenting `hello` first,
// fails with; "" when the call goes through, and a note when the connection stays open after it.
QString protocolErrorOfACall(quint16 port, const std::optional<QByteArray> &hello)
{
    RpcConnection c;
    c.setHost(u"127.0.0.1"_s);
    c.setPort(QString::number(port));
    c.setReadTimeout(std::chrono::seconds(20));
    c.setHello(hello);
    c.open();
    try {
        c.call(u"TServerMethods1.StokAraGetir"_s, {}, RpcKind::DataPacket);
    } catch (const ProtocolError &e) {
        return c.isOpen() ? u"(the connection stayed open)"_s : QString::fromUtf8(e.what());
    }
    return {};
}

// Compared verbatim whenever a data set over its row or byte budget is refused.
const QString kDataSetTooLarge = u"Sunucudan gelen liste çok büyük (en çok 4.194.304 satır ve "
                                 u"256 MB alınabilir). Aramayı daraltıp yeniden deneyin."_s;

// Both readers of a reply on the same bytes: the direct one (with its fallback) and Qt's stream
// reader alone.
std::pair<DataSet, DataSet> dataSetsBothWays(const QByteArray &payload)
{
    // Both readers decode the same payload, and each result is turned into a DataSet for
    // comparison.
    return { rpc::decodeReply(payload).result.toDataSet(),
        rpc::decodeReplyWithStreamReader(payload).result.toDataSet() };
}

// Raw CBOR written in hexadecimal (blanks ignored), for inputs no encoder would produce.
QByteArray hex(const char *digits)
{
    // QByteArray::fromHex skips characters that are not hex digits, which is why blanks may
    // separate the bytes.
    return QByteArray::fromHex(QByteArray(digits));
}

// A short CBOR text string.
QByteArray txt(QByteArrayView utf8)
{
    // A CBOR text string of major type 3 (0x60) with the length in its head byte, correct only
    // below 24 bytes: txt("id") gives 0x62 'i' 'd'.
    return char(0x60 + utf8.size()) + utf8.toByteArray();
}

// A reply whose result is a data packet given as raw CBOR bytes.
QByteArray packetReply(const QByteArray &dataSet)
{
    // Mirrors replyWith with id 1 and empty outs, unframed, but appends the data set as raw bytes,
    // so a malformed set reaches the decoders unchanged.
    return hex("a3") + txt("id") + hex("01") + txt("outs") + hex("a0") + txt("result") + hex("82")
        + txt("datapacket") + dataSet;
}

// A data set of one column "A" of the given type name with the given raw rows array.
QByteArray oneColumn(QByteArrayView type, const QByteArray &rows)
{
    // The column triple is name, type name and size 0; the rows bytes follow the "rows" key
    // exactly as given, so a test can pass any rows array, malformed or not.
    return hex("a2") + txt("columns") + hex("81 83") + txt("A") + txt(type) + hex("00")
        + txt("rows") + rows;
}

// The head of a CBOR item of the given major type with its argument in the shortest form.
QByteArray head(int major, quint64 argument)
{
    // The major type fills the top three bits. An argument under 24 fits in the head byte; a
    // larger one follows in 1, 2, 4 or 8 big-endian bytes: head(4, 300) needs 2 bytes,
    // countr_zero(2) is 1, so the head is 0x80|25 = 0x99, then 0x01 0x2c.
    const int type = major << 5;
    if (argument < 24)
        return QByteArray(1, char(type | int(argument)));
    const int bytes = argument <= 0xff ? 1
        : argument <= 0xffff           ? 2
        : argument <= 0xffffffff       ? 4
                                       : 8;
    // countr_zero of 1, 2, 4 and 8 is 0 to 3, mapping the widths to additional information 24 to
    // 27.
    QByteArray h(1, char(type | (24 + std::countr_zero(unsigned(bytes)))));
    for (int i = bytes - 1; i >= 0; --i)
        h += char(argument >> (8 * i));
    return h;
}

// `count` rows of the same raw bytes, in a rows array of definite or indefinite length.
QByteArray sameRows(qint64 count, QByteArrayView row, bool definite = true)
{
    // A definite array starts with its count; an indefinite one opens with 0x9f and ends with the
    // break 0xff, so its reader learns the row count only while reading.
    QByteArray rows = definite ? head(4, quint64(count)) : hex("9f");
    // Reserved once, because millions of appended rows would otherwise regrow the array over and
    // over; the extra byte is room for the break.
    rows.reserve(rows.size() + count * row.size() + 1);
    for (qint64 i = 0; i < count; ++i)
        rows += row;
    return definite ? rows : rows + hex("ff");
}

// A data set of `bytesColumns` byte-string columns, all null, and a text column "T", whose texts
// take `textBytes` in all (23 at most each, so that each keeps its one-byte head), over `rows`
// rows: its fixed cost is mostly the byte strings', its length the texts'.
QByteArray nullBytesRows(int bytesColumns, qint64 rows, qint64 textBytes, QList<Field> *fields)
{
    // fields is rebuilt to describe the same columns, so that rpc::dataSetCost can be given the
    // set's fields with its size.
    fields->clear();
    QByteArray set = hex("a2") + txt("columns") + head(4, quint64(bytesColumns + 1));
    for (int c = 0; c < bytesColumns; ++c) {
        const QByteArray name = "B" + QByteArray::number(c);
        // Byte columns are named B0, B1 and so on, each of type "bytes" with size 0.
        set += hex("83") + txt(name) + txt("bytes") + hex("00");
        fields->append({ QString::fromLatin1(name), FieldType::Bytes });
    }
    set += hex("83") + txt("T") + txt("text") + hex("00");
    fields->append({ u"T"_s, FieldType::Text });
    set += txt("rows") + head(4, quint64(rows));
    // Every row repeats the same array head and nulls (0xf6); only its text differs.
    const QByteArray nulls = head(4, quint64(bytesColumns + 1)) + QByteArray(bytesColumns, '\xf6');
    for (qint64 r = 0; r < rows; ++r) {
        // Texts are filled greedily: 50 text bytes over three rows give texts of 23, 23 and 4
        // bytes, and any later rows get empty texts.
        const qint64 text = std::min<qint64>(textBytes, 23);
        textBytes -= text;
        set += nulls + head(3, quint64(text)) + QByteArray(text, 'x');
    }
    return set;
}

} // namespace

class TestRpc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestRoundTripsEveryParameterKind();
    void messagesOfAnotherEncoderDecode();
    void documentedExampleByteForByte();
    void frameReaderOverAnyDevice_data();
    void frameReaderOverAnyDevice();
    void connectionSettings();
    void openFailures();
    void callOnClosedConnection();
    void connectionBelongsToItsThread();
    void badRepliesAreRefusedAndClose_data();
    void badRepliesAreRefusedAndClose();
    void serverDropsPeersThatSendGarbage_data();
    void serverDropsPeersThatSendGarbage();
    void severalConnectionsAtOnce();
    void replyOfAPeerGoneMidCallReachesNoOtherPeer();
    void requestsSentAheadAreAnsweredInTurn();
    void outPlaceholdersAreFilled();
    void outValuesAreChecked_data();
    void outValuesAreChecked();
    void transportFailuresSpeakTurkish_data();
    void transportFailuresSpeakTurkish();
    void uiThreadWaitKeepsEventsFlowing();
    void wholeReplyDeadline_data();
    void wholeReplyDeadline();
    void helloTravelsWithEveryConnection();
    void helloTakenDuringAWorkersStay_data();
    void helloTakenDuringAWorkersStay();
    void helloRefusedByTheTransport();
    void helloTextAsSent_data();
    void helloTextAsSent();
    void refusedHelloLeavesNoRecord_data();
    void refusedHelloLeavesNoRecord();
    void brokenHelloAnswerSpeaksTurkish_data();
    void brokenHelloAnswerSpeaksTurkish();
    void timeoutsInSeconds_data();
    void timeoutsInSeconds();
    void dataSetsReadAlikeBothWays_data();
    void dataSetsReadAlikeBothWays();
    void longChunkedTextIsReadWhole();
    void malformedDataSetsAreRefused_data();
    void malformedDataSetsAreRefused();
    void dataSetsWithinTheirBudget_data();
    void dataSetsWithinTheirBudget();
    void hostileMillionsOfRowsAreRefusedUnread();
};

// The id needs 40 bits, so an id kept in 32 bits would not survive.
void TestRpc::requestRoundTripsEveryParameterKind()
{
    rpc::Request request;
    request.id = 0xFFFFFFFFFFull;
    request.command = u"TServerMethods1.Deneme"_s;
    // A spread of value kinds, edge values among them: Turkish text, the smallest int, a negative
    // real, an absent and a present record, a callback and two out placeholders.
    request.params = { RpcValue::text(u"İğş"_s), RpcValue::integer(-2147483647 - 1),
        RpcValue::real(-0.5), RpcValue::boolean(true), RpcValue::record(std::nullopt),
        RpcValue::record(QByteArray(R"({"type":"a.B","id":1,"fields":{}})")),
        RpcValue::callback(u"cb"_s), RpcValue::out(RpcKind::Int64), RpcValue::out(RpcKind::Text) };
    const rpc::Request back = rpc::decodeRequest(rpc::encodeRequest(request));
    QCOMPARE(back.id, request.id);
    QCOMPARE(back.command, request.command);
    QVERIFY(back.params == request.params);
}

void TestRpc::messagesOfAnotherEncoderDecode()
{
    const QDir dir(QStringLiteral(TOVRANE_SEED_DIR));
    const QStringList replies = dir.entryList({ u"reply_*"_s }, QDir::Files);
    // At least eight reply files are required, so a missing or emptied directory fails rather than
    // passing with nothing checked.
    QVERIFY(replies.size() >= 8);
    for (const QString &name : replies) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Decoding starts after each file's first byte; every reply must carry a positive id.
        const rpc::Reply reply = rpc::decodeReply(f.readAll().mid(1));
        QVERIFY(reply.id > 0);
        // Only the table reply is checked cell by cell: a date with milliseconds, bytes, and a
        // null at row 1, column 0.
        if (name == u"reply_table"_s) {
            const DataSet rows = reply.result.toDataSet();
            QCOMPARE(rows.rowCount(), 2);
            QCOMPARE(rows.value(0, u"TARIH"),
                QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250))));
            QCOMPARE(rows.value(0, u"RESIM"), QVariant(QByteArray("\xff\xd8")));
            QVERIFY(rows.isNull(1, 0));
        }
    }
    QFile f(dir.filePath(u"request"_s));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The request file must decode to eight parameters, the seventh (index 6) an Int64 out
    // placeholder.
    const rpc::Request request = rpc::decodeRequest(f.readAll().mid(1));
    QCOMPARE(request.command, u"TServerMethods1.SepetEkle2"_s);
    QCOMPARE(request.params.size(), qsizetype(8));
    QCOMPARE(request.params[6].outKind(), RpcKind::Int64);
}

void TestRpc::documentedExampleByteForByte()
{
    // The framed request must match the bytes exactly; its first four bytes are the payload
    // length, big-endian.
    rpc::Request request { 1, u"TServerMethods1.SepetSecimGuncelle"_s,
        { RpcValue::integer(55), RpcValue::integer(1) } };
    QCOMPARE(rpc::frame(rpc::encodeRequest(request)).toHex(' '),
        QByteArray("00 00 00 4e a3 62 69 64 01 67 63 6f 6d 6d 61 6e 64 78 22 54 53 65 72 76 65 72 "
                   "4d 65 74 68 6f 64 73 31 2e 53 65 70 65 74 53 65 63 69 6d 47 75 6e 63 65 6c 6c "
                   "65 66 70 61 72 61 6d 73 82 82 67 69 6e 74 65 67 65 72 18 37 82 67 69 6e 74 65 "
                   "67 65 72 01"));
    rpc::Reply reply;
    reply.id = 1;
    // A reply with only its id set must also encode to these exact bytes.
    QCOMPARE(rpc::frame(rpc::encodeReply(reply)).toHex(' '),
        QByteArray("00 00 00 19 a3 62 69 64 01 64 6f 75 74 73 a0 66 72 65 73 75 6c 74 82 64 6e 6f "
                   "6e 65 f6"));

    // A date and time without milliseconds is read too.
    const QByteArray table = QCborValue(
        QCborMap { { u"id"_s, 3 }, { u"outs"_s, QCborMap() },
            { u"result"_s,
                QCborArray { u"table"_s,
                    QCborMap {
                        { u"columns"_s, QCborArray { QCborArray { u"T"_s, u"datetime"_s, 0 } } },
                        { u"rows"_s,
                            QCborArray { QCborArray { u"2024-01-02T03:04:05"_s } } } } } } })
                                 .toCbor();
    // The table is built with Qt's encoder, and its date text without fractional seconds must read
    // as 03:04:05.
    QCOMPARE(rpc::decodeReply(table).result.toDataSet().value(0, 0),
        QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
}

void TestRpc::frameReaderOverAnyDevice_data()
{
    // error names the exception type the row expects.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: the payload "abc" is read
    QTest::newRow("whole") << header(3) + "abc" << QString();
    // Two bytes end the stream inside the header, which is a ConnectionError, not a protocol
    // fault.
    QTest::newRow("header cut") << QByteArray("\0\0", 2) << u"ConnectionError"_s;
    // The header announces 10 bytes, but only 3 follow before the stream ends.
    QTest::newRow("payload cut") << header(10) + "abc" << u"ConnectionError"_s;
    QTest::newRow("nothing") << QByteArray() << u"ConnectionError"_s;
    // A zero length is refused as a protocol fault.
    QTest::newRow("empty frame") << header(0) << u"ProtocolError"_s;
    // A length one over the cap is refused from the header alone, with no payload after it.
    QTest::newRow("one over the cap") << header(quint32(rpc::kFrameCap + 1)) << u"ProtocolError"_s;
    QTest::newRow("largest length") << header(0xFFFFFFFFu) << u"ProtocolError"_s;
}

void TestRpc::frameReaderOverAnyDevice()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // A QBuffer shows that readFrame needs only a QIODevice; 10 ms is enough, because all bytes
    // are there and the cut rows end at the buffer's end.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // A row expecting an error that gets a payload fails at the QVERIFY; an exception of another
    // type escapes both handlers and fails the test.
    try {
        const QByteArray payload = rpc::readFrame(buffer, std::chrono::milliseconds(10));
        QVERIFY(error.isEmpty());
        QCOMPARE(payload, QByteArray("abc"));
    } catch (const ConnectionError &) {
        QCOMPARE(error, u"ConnectionError"_s);
    } catch (const ProtocolError &) {
        QCOMPARE(error, u"ProtocolError"_s);
    }
}

void TestRpc::connectionSettings()
{
    // Defaults: the port as text "9090", both timeouts 30 s, and closed.
    RpcConnection c;
    QCOMPARE(c.port(), u"9090"_s);
    QCOMPARE(c.connectTimeout(), std::chrono::milliseconds(30000));
    QCOMPARE(c.readTimeout(), std::chrono::milliseconds(30000));
    QVERIFY(!c.isOpen());
    c.setHost(u"b2b.example"_s);
    c.setPort(u"9191"_s);
    c.setReadTimeout(std::chrono::milliseconds(5));
    // The clone copies host, port and read timeout but comes back closed, so each thread opens its
    // own.
    const auto copy = c.clone();
    QCOMPARE(copy->host(), u"b2b.example"_s);
    QCOMPARE(copy->port(), u"9191"_s);
    QCOMPARE(copy->readTimeout(), std::chrono::milliseconds(5));
    QVERIFY(!copy->isOpen());
}

void TestRpc::openFailures()
{
    const quint16 freePort = closedPort();
    QVERIFY(freePort != 0);
    RpcConnection c;
    c.setHost(u"127.0.0.1"_s);
    c.setPort(QString::number(freePort));
    QVERIFY_THROWS_EXCEPTION(ConnectionError, c.open());
    QVERIFY(!c.isOpen());
    // The port text is checked at open: text that is not a number and a value above 65535 both
    // fail with ConnectionError.
    c.setPort(u"90x"_s);
    QVERIFY_THROWS_EXCEPTION(ConnectionError, c.open());
    c.setPort(u"70000"_s);
    QVERIFY_THROWS_EXCEPTION(ConnectionError, c.open());
}

void TestRpc::callOnClosedConnection()
{
    // connection() hands out an unopened connection to the scripted server, openConnection() an
    // open one.
    ScriptedServer s;
    auto c = s.connection();
    // Calls before open and after close throw; a single dispatched call shows neither reached the
    // server.
    QVERIFY_THROWS_EXCEPTION(ConnectionError, c->call(u"TServerMethods1.X"_s, {}, RpcKind::None));
    c->open();
    c->call(u"TServerMethods1.X"_s, {}, RpcKind::None);
    c->close();
    QVERIFY(!c->isOpen());
    QVERIFY_THROWS_EXCEPTION(ConnectionError, c->call(u"TServerMethods1.X"_s, {}, RpcKind::None));
    QCOMPARE(s.dispatcher.calls().size(), qsizetype(1));
}

void TestRpc::connectionBelongsToItsThread()
{
    ScriptedServer s;
    auto c = s.openConnection();
    bool refused = false;
    // A call from a thread other than the connection's own throws std::logic_error rather than a
    // ConnectionError, and the connection stays open for its own thread.
    std::unique_ptr<QThread> other(QThread::create([&] {
        try {
            c->call(u"TServerMethods1.X"_s, {}, RpcKind::None);
        } catch (const std::logic_error &) {
            refused = true;
        }
    }));
    other->start();
    other->wait();
    QVERIFY(refused);
    QVERIFY(c->isOpen());
}

void TestRpc::badRepliesAreRefusedAndClose_data()
{
    // Each row gives the peer's answer, whether it closes afterwards, and the exception expected,
    // empty when the call must succeed.
    QTest::addColumn<Respond>("respond");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<QString>("error");

    const QString protocol = u"ProtocolError"_s, connection = u"ConnectionError"_s;
    const auto integer = [](qint64 v) { return QCborArray { u"integer"_s, v }; };

    // The id is echoed and 7 is an Integer, so this reply must be accepted.
    QTest::newRow("good") << Respond([=](quint64 id) { return replyWith(id, integer(7)); }) << false
                          << QString();
    QTest::newRow("frame over the cap")
        << Respond([](quint64) { return header(quint32(rpc::kFrameCap + 1)); }) << false
        << protocol;
    // chopped(3) drops the last three bytes; the peer closes, so the stream ends inside the frame.
    QTest::newRow("truncated frame")
        << Respond([=](quint64 id) { return replyWith(id, integer(7)).chopped(3); }) << true
        << connection;
    QTest::newRow("not CBOR") << Respond([](quint64) {
        return rpc::frame("\xff\xfe not cbor at all");
    }) << false << protocol;
    QTest::newRow("CBOR but not a map") << Respond([](quint64) {
        return rpc::frame(QCborValue(QCborArray { 1, 2 }).toCbor());
    }) << false << protocol;
    // A reply carrying another request's id is refused.
    QTest::newRow("another request id")
        << Respond([=](quint64 id) { return replyWith(id + 1, integer(7)); }) << false << protocol;
    // A text value answers a call that expects an Integer.
    QTest::newRow("a value of the wrong kind") << Respond([](quint64 id) {
        return replyWith(id, QCborArray { u"text"_s, u"7"_s });
    }) << false << protocol;
    QTest::newRow("kind and value disagree") << Respond([](quint64 id) {
        return replyWith(id, QCborArray { u"integer"_s, u"7"_s });
    }) << false << protocol;
    QTest::newRow("an unknown kind") << Respond([](quint64 id) {
        return replyWith(id, QCborArray { u"decimal"_s, 7 });
    }) << false << protocol;
    // 2^40 lies outside the 32-bit Integer kind.
    QTest::newRow("an Integer out of range")
        << Respond([=](quint64 id) { return replyWith(id, integer(qint64(1) << 40)); }) << false
        << protocol;
    QTest::newRow("error and result together") << Respond([=](quint64 id) {
        return rpc::frame(cbor({ { u"id"_s, qint64(id) }, { u"error"_s, u"x"_s },
            { u"outs"_s, QCborMap() }, { u"result"_s, integer(1) } }));
    }) << false << protocol;
    // mid(4) strips the frame header to get the payload; one byte is appended and the payload
    // reframed, so the frame is whole but holds bytes after the map.
    QTest::newRow("trailing bytes") << Respond([=](quint64 id) {
        QByteArray payload = replyWith(id, integer(7)).mid(4) + '\x01';
        return rpc::frame(payload);
    }) << false << protocol;
    // A nine-byte payload whose first item announces a count no frame of that size could hold.
    QTest::newRow("a count larger than the frame") << Respond([](quint64) {
        return rpc::frame(QByteArray("\xbb\x00\x00\x00\x7f\xff\xff\xff\xff", 9));
    }) << false << protocol;
    // Five thousand nested one-element arrays under the unknown member "x".
    QTest::newRow("nested too deeply") << Respond([](quint64 id) {
        // An unknown member is skipped, but not one nested without end.
        return rpc::frame(QByteArray("\xa2\x62id", 4) + QCborValue(qint64(id)).toCbor() + "\x61x"
            + QByteArray(5000, '\x81') + '\x01');
    }) << false << protocol;
    // left(9) keeps the four header bytes and five payload bytes before the close.
    QTest::newRow("closed mid-reply")
        << Respond([=](quint64 id) { return replyWith(id, integer(7)).left(9); }) << true
        << connection;
    QTest::newRow("closed without a reply")
        << Respond([](quint64) { return QByteArray(); }) << true << connection;
    // The peer stays silent with the connection open, so only the read timeout ends the call.
    QTest::newRow("never answers")
        << Respond([](quint64) { return QByteArray(); }) << false << connection;
}

void TestRpc::badRepliesAreRefusedAndClose()
{
    QFETCH(Respond, respond);
    QFETCH(bool, closeAfter);
    QFETCH(QString, error);
    RawPeer peer(respond, closeAfter);
    RpcConnection c;
    c.setHost(u"127.0.0.1"_s);
    c.setPort(QString::number(peer.port()));
    // A short read timeout keeps the silent row brief.
    c.setReadTimeout(std::chrono::milliseconds(300));
    c.open();
    try {
        const auto result = c.call(u"TServerMethods1.SepetSayisi"_s, {}, RpcKind::Integer);
        QVERIFY2(error.isEmpty(), "accepted a bad reply");
        QCOMPARE(result.result.toInteger(), 7);
        QVERIFY(c.isOpen());
        return;
    } catch (const ConnectionError &e) {
        QVERIFY2(error == u"ConnectionError"_s, e.what());
    } catch (const ProtocolError &e) {
        QVERIFY2(error == u"ProtocolError"_s, e.what());
    }
    // Each refused reply, of either exception type, must leave the connection closed, so the next
    // attempt starts on a fresh one.
    QVERIFY(!c.isOpen());
}

void TestRpc::serverDropsPeersThatSendGarbage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Rows: bytes that are no CBOR, a frame over the cap, a reply where a request belongs, and a
    // table given as a call parameter.
    QTest::newRow("not CBOR") << rpc::frame("garbage");
    QTest::newRow("frame over the cap") << header(quint32(rpc::kFrameCap + 1));
    QTest::newRow("a reply instead of a request") << rpc::frame(cbor({ { u"id"_s, 1 },
        { u"outs"_s, QCborMap() }, { u"result"_s, QCborArray { u"none"_s, nullptr } } }));
    QTest::newRow("a table as a parameter")
        << rpc::frame(cbor({ { u"id"_s, 1 }, { u"command"_s, u"TServerMethods1.X"_s },
               { u"params"_s, QCborArray { QCborArray { u"table"_s, QCborMap() } } } }));
}

void TestRpc::serverDropsPeersThatSendGarbage()
{
    QFETCH(QByteArray, bytes);
    ScriptedServer s;
    // A raw socket bypasses RpcConnection, so the malformed bytes reach the server unchanged; the
    // server must close it, drop its count to zero and dispatch nothing.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, s.server.port());
    QVERIFY(raw.waitForConnected(5000));
    raw.write(bytes);
    QVERIFY(raw.waitForBytesWritten(5000));
    QTRY_COMPARE(raw.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(s.server.connectionCount(), 0);
    QVERIFY(s.dispatcher.calls().isEmpty());

    // The server keeps serving everyone else.
    auto c = s.openConnection();
    // Another client is served afterwards, and it is the only connection counted.
    c->call(u"TServerMethods1.X"_s, {}, RpcKind::None);
    QCOMPARE(s.server.connectionCount(), 1);
}

void TestRpc::severalConnectionsAtOnce()
{
    constexpr int kClients = 4;
    ScriptedServer s;
    std::mutex mutex;
    std::condition_variable allIn;
    int inFlight = 0, most = 0;
    // The script runs on the server's threads; the mutex guards inFlight and most.
    s.dispatcher.script = [&](const RpcCall &call) {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inFlight);
        allIn.notify_all();
        // Holds each call until every client is inside one, which only concurrent dispatch allows.
        allIn.wait_for(lock, std::chrono::seconds(10), [&] { return most >= kClients; });
        --inFlight;
        return answerWith(RpcValue::integer(call.params.at(0).toInteger() * 2));
    };
    const auto prototype = s.connection();
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> right = 0;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back(QThread::create([&, i] {
            // Each thread clones the prototype and opens the clone itself, since a connection
            // belongs to the thread that uses it.
            auto mine = prototype->clone();
            mine->setReadTimeout(std::chrono::seconds(20));
            mine->open();
            const auto r
                = mine->call(u"TServerMethods1.X"_s, { RpcValue::integer(i) }, RpcKind::Integer);
            // A doubled i shows each client got the reply to its own request; right is atomic
            // because four threads increment it.
            if (r.result.toInteger() == i * 2)
                ++right;
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        t->wait();
    QCOMPARE(most, kClients);
    QCOMPARE(right.load(), kClients);
}

void TestRpc::replyOfAPeerGoneMidCallReachesNoOtherPeer()
{
    ScriptedServer s;
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, release = false;
    // Only the call with n == 1 is held until released; every other call is answered at once with
    // n * 2.
    s.dispatcher.script = [&](const RpcCall &call) {
        const qint64 n = call.params.at(0).toInteger();
        if (n == 1) {
            std::unique_lock lock(mutex);
            holding = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        }
        return answerWith(RpcValue::integer(n * 2));
    };
    // Releases the held call whenever the test function returns, a failed check included, so the
    // script's wait ends without running out its 10 s.
    const auto releaseHeld = qScopeGuard([&] {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    });

    // A raw client sends request 77 with parameter 1, then vanishes while the call is held.
    QTcpSocket gone;
    gone.connectToHost(QHostAddress::LocalHost, s.server.port());
    QVERIFY(gone.waitForConnected(5000));
    gone.write(rpc::frame(
        rpc::encodeRequest(rpc::Request { 77, u"TServerMethods1.X"_s, { RpcValue::integer(1) } })));
    QVERIFY(gone.waitForBytesWritten(5000));
    // Waits until the script is holding the call, so the abort surely comes mid-call.
    QTRY_VERIFY([&] {
        std::lock_guard lock(mutex);
        return holding;
    }());
    // abort drops the socket at once, without a graceful close.
    gone.abort();
    // The server has closed its side, so the next connection may well get the same descriptor.
    QTRY_COMPARE(s.server.connectionCount(), 0);
    auto next = s.openConnection();
    QTRY_COMPARE(s.server.connectionCount(), 1);
    {
        // The held call is released only after the new connection is in place, so a misrouted
        // reply would have a peer to reach.
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    QTest::qWait(100); // time for the held reply to go wherever it goes
    // A stray reply would arrive ahead of these and be refused for its id.
    for (qint64 n = 2; n < 5; ++n)
        QCOMPARE(next->call(u"TServerMethods1.X"_s, { RpcValue::integer(n) }, RpcKind::Integer)
                     .result.toInteger(),
            n * 2);
}

void TestRpc::requestsSentAheadAreAnsweredInTurn()
{
    ScriptedServer s;
    s.dispatcher.script = [](const RpcCall &call) {
        return answerWith(RpcValue::integer(call.params.at(0).toInteger() * 2));
    };
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, s.server.port());
    QVERIFY(raw.waitForConnected(5000));
    // All requests go out in one write before any reply is read; request id carries id * 10 and
    // must be answered with id * 20, in id order.
    const auto sendAheadAndRead = [&raw](quint64 first, quint64 last) {
        QByteArray ahead;
        for (quint64 id = first; id <= last; ++id) {
            ahead += rpc::frame(rpc::encodeRequest(rpc::Request {
                id, u"TServerMethods1.X"_s, { RpcValue::integer(qint64(id) * 10) } }));
        }
        raw.write(ahead);
        for (quint64 id = first; id <= last; ++id) {
            const rpc::Reply reply = rpc::decodeReply(rpc::readFrame(raw, std::chrono::seconds(5)));
            QCOMPARE(reply.id, id);
            QCOMPARE(reply.result.toInteger(), qint64(id) * 20);
        }
    };
    sendAheadAndRead(1, 3);
    // Two more at once, straight after a reply: they reach the worker that stays with the
    // connection for its next request, which leaves them to the I/O thread.
    sendAheadAndRead(4, 5);
}

void TestRpc::outPlaceholdersAreFilled()
{
    ScriptedServer s;
    // The script answers with a stream and sets no outs at all.
    s.dispatcher.script = [](const RpcCall &) { return answerWith(RpcValue::stream("12345")); };
    auto c = s.openConnection();
    const auto r = c->call(u"TServerMethods1.BelgeIndir"_s,
        { RpcValue::integer(1), RpcValue::out(RpcKind::Int64), RpcValue::out(RpcKind::Text) },
        RpcKind::Stream);
    // Outs are keyed by parameter position: the Int64 out at 1 comes back as 5 and the Text out at
    // 2 as empty.
    QCOMPARE(r.outs.value(1).toInt64(), 5);
    QCOMPARE(r.outs.value(2).toText(), QString());
    QCOMPARE(r.result.toStream(), QByteArray("12345"));
}

void TestRpc::outValuesAreChecked_data()
{
    QTest::addColumn<int>("ordinal");
    QTest::addColumn<RpcValue>("value");
    // Ordinal 1 is the Int64 out but gets an Integer; ordinal 0 is an input; ordinal 7 lies beyond
    // the two parameters.
    QTest::newRow("an out of another kind") << 1 << RpcValue::integer(5);
    QTest::newRow("an out for an input parameter") << 0 << RpcValue::int64(5);
    QTest::newRow("an out beyond the parameters") << 7 << RpcValue::int64(5);
}

void TestRpc::outValuesAreChecked()
{
    QFETCH(int, ordinal);
    QFETCH(RpcValue, value);
    ScriptedServer s;
    // The script adds the row's out value at its ordinal to an otherwise valid answer.
    s.dispatcher.script = [&](const RpcCall &) {
        RpcAnswer a = answerWith(RpcValue::stream("abc"));
        a.outs.insert(ordinal, value);
        return a;
    };
    auto c = s.openConnection();
    QVERIFY_THROWS_EXCEPTION(ProtocolError,
        c->call(u"TServerMethods1.ResimVer5"_s,
            { RpcValue::integer(1), RpcValue::out(RpcKind::Int64) }, RpcKind::Stream));
    QVERIFY(!c->isOpen());
}

void TestRpc::transportFailuresSpeakTurkish_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("onWorker");
    // text may hold %1 for the peer's port; only the refused text does.
    QTest::addColumn<QString>("text"); // %1: the port of the peer

    // Each failure is paired with the exact text the user must see, and each is added twice below.
    const QList<std::pair<const char *, QString>> failures = {
        { "refused", u"Sunucuya bağlanılamadı (127.0.0.1:%1, bağlantı reddedildi)"_s },
        { "bad port", u"Sunucuya bağlanılamadı (geçersiz port \"90x\")"_s },
        { "no host", u"Sunucuya bağlanılamadı (sunucu adresi girilmemiş)"_s },
        { "never answers", u"Sunucu 0,3 saniye içinde cevap vermedi"_s },
        { "closed without a reply", u"Sunucu bağlantıyı kapattı"_s },
        { "closed mid-reply", u"Bağlantı bir mesajın ortasında kesildi"_s },
    };
    for (const auto &[failure, text] : failures) {
        for (const bool onWorker : { false, true }) {
            // Row names read like "refused, worker".
            QTest::addRow("%s, %s", failure, onWorker ? "worker" : "UI thread")
                << QString::fromLatin1(failure) << onWorker << text;
        }
    }
}

// The retry routine shows these texts to the user as they are, on the UI thread (which waits in
// an event loop) and on a worker (which blocks) alike.
void TestRpc::transportFailuresSpeakTurkish()
{
    QFETCH(QString, failure);
    QFETCH(bool, onWorker);
    QFETCH(QString, text);

    // A peer exists only for the three failures that need a server to misbehave.
    std::unique_ptr<RawPeer> peer;
    if (failure == u"never answers"_s || failure == u"closed without a reply"_s) {
        peer = std::make_unique<RawPeer>(
            [](quint64) { return QByteArray(); }, failure != u"never answers"_s);
    } else if (failure == u"closed mid-reply"_s) {
        peer = std::make_unique<RawPeer>(
            [](quint64 id) {
                // As in the bad replies: the header and five payload bytes, then a close.
                return replyWith(id, QCborArray { u"integer"_s, 7 }).left(9);
            },
            true);
    }
    // The port stays 0 where no peer is needed; the refused row takes a port with no listener.
    quint16 port = peer ? peer->port() : 0;
    if (failure == u"refused"_s) {
        port = closedPort();
        QVERIFY(port != 0);
    }
    RpcConnection c;
    // The no-host row leaves the host empty.
    c.setHost(failure == u"no host"_s ? QString() : u"127.0.0.1"_s);
    // The port is set only when known, so the no-host row keeps the default port.
    if (failure == u"bad port"_s)
        c.setPort(u"90x"_s);
    else if (port != 0)
        c.setPort(QString::number(port));
    // This 300 ms is the "0,3" in the never-answers text.
    c.setReadTimeout(std::chrono::milliseconds(300));

    QString error;
    // open and call run together, because three rows fail at open and the rest at the call; only
    // ConnectionError is caught, so if nothing throws, error stays empty and the comparison fails.
    const auto attempt = [&] {
        try {
            c.open();
            c.call(u"TServerMethods1.SepetSayisi"_s, {}, RpcKind::Integer);
        } catch (const ConnectionError &e) {
            error = QString::fromUtf8(e.what());
        }
    };
    if (onWorker) {
        std::unique_ptr<QThread> worker(QThread::create(attempt));
        worker->start();
        QVERIFY(worker->wait(10000));
    } else {
        attempt();
    }
    QCOMPARE(error, text.arg(port));
}

// On the UI thread a call that waits for the server lets the event loop run (timers fire, windows
// paint) and reports the wait to the seam, begin and end paired.
void TestRpc::uiThreadWaitKeepsEventsFlowing()
{
    // A peer that never answers, so each call waits out its read timeout.
    RawPeer stalled([](quint64) { return QByteArray(); }, false);
    seams::ScopedSeams scoped;
    QList<bool> waits;
    int depth = 0;
    int deepest = 0;
    // serverWait gets true when a wait begins and false when it ends.
    scoped->serverWait = [&](bool waiting) {
        waits.append(waiting);
        // depth counts open waits; deepest staying 1 shows the waits never nest.
        depth += waiting ? 1 : -1;
        deepest = std::max(deepest, depth);
    };
    int ticks = 0;
    // A 20 ms timer on this thread can tick only if the call runs the event loop while it waits.
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
    ticker.start();

    RpcConnection c;
    c.setHost(u"127.0.0.1"_s);
    c.setPort(QString::number(stalled.port()));
    c.setReadTimeout(std::chrono::milliseconds(400));
    c.open();
    // open already reports one wait, begun and ended.
    QCOMPARE(waits, (QList<bool> { true, false }));
    QVERIFY_THROWS_EXCEPTION(
        ConnectionError, c.call(u"TServerMethods1.SepetSayisi"_s, {}, RpcKind::Integer));
    // The 400 ms timeout leaves room for about twenty ticks; five show events kept flowing instead
    // of the thread blocking.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(waits, (QList<bool> { true, false, true, false }));
    QCOMPARE(deepest, 1);
    QVERIFY(!c.isOpen());

    // A worker blocks as before and tells the seam nothing.
    waits.clear();
    // The worker only opens a connection; since a worker blocks, the seam hears nothing.
    std::unique_ptr<QThread> worker(QThread::create([&stalled] {
        RpcConnection w;
        w.setHost(u"127.0.0.1"_s);
        w.setPort(QString::number(stalled.port()));
        w.open();
    }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QVERIFY(waits.isEmpty());
}

void TestRpc::wholeReplyDeadline_data()
{
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("UI thread") << false;
    QTest::newRow("worker") << true;
}

// A server that sends a byte now and then cannot hold a call past its read timeout, however
// steadily the bytes come.
void TestRpc::wholeReplyDeadline()
{
    QFETCH(bool, onWorker);
    // The peer sends the whole reply one byte every 60 ms.
    RawPeer trickling(
        [](quint64 id) {
            return replyWith(id, QCborArray { u"integer"_s, 7 });
        },
        false, std::chrono::milliseconds(60));
    QString error;
    std::chrono::milliseconds took {};
    const auto attempt = [&] {
        RpcConnection c;
        c.setHost(u"127.0.0.1"_s);
        c.setPort(QString::number(trickling.port()));
        c.setReadTimeout(std::chrono::milliseconds(400));
        c.open();
        // Only the call is timed, not the open.
        const auto start = std::chrono::steady_clock::now();
        try {
            c.call(u"TServerMethods1.SepetSayisi"_s, {}, RpcKind::Integer);
        } catch (const ConnectionError &e) {
            error = QString::fromUtf8(e.what());
        }
        // A timeout restarted by each byte would never fire at 60 ms gaps, and the call would end
        // after two seconds with the reply and no error.
        took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        // A call that ran out its deadline leaves the connection closed.
        QVERIFY(!c.isOpen());
    };
    if (onWorker) {
        std::unique_ptr<QThread> worker(QThread::create(attempt));
        worker->start();
        QVERIFY(worker->wait(10000));
    } else {
        attempt();
    }
    QCOMPARE(error, u"Sunucu 0,4 saniye içinde cevap vermedi"_s);
    // The whole reply takes 60 ms a byte, over two seconds; the call gives up at its deadline.
    QVERIFY2(took < std::chrono::milliseconds(1500), qPrintable(QString::number(took.count())));
}

// A connection given the login record presents it once at its start, and the dispatcher sees it
// with every call of that connection, as it does with its clones' calls; a connection without
// one presents nothing.
void TestRpc::helloTravelsWithEveryConnection()
{
    ScriptedServer s;
    QVERIFY(s.server.isListening());
    // A login record with a Turkish letter, to be presented as the hello.
    const QByteArray record = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":"ş"}})";
    const auto call = [](RpcConnection &c) { c.call(u"TServerMethods1.X"_s, {}, RpcKind::None); };

    auto plain = s.openConnection();
    call(*plain);
    // Without a hello, the dispatcher sees no record, and it sees the loopback address as the
    // peer.
    QCOMPARE(s.dispatcher.lastCall().hello, std::nullopt);
    QCOMPARE(s.dispatcher.lastCall().peer, QHostAddress(QHostAddress::LocalHost));

    // Given on an open connection (the login succeeded meanwhile): from its next call on.
    plain->setHello(record);
    call(*plain);
    call(*plain);
    QCOMPARE(s.dispatcher.calls().size(), qsizetype(3));
    // Both later calls carry the record.
    QCOMPARE(s.dispatcher.calls().at(1).hello, record);
    QCOMPARE(s.dispatcher.calls().at(2).hello, record);
    // The same connectionId shows the hello was taken without reconnecting.
    QCOMPARE(s.dispatcher.calls().at(2).connectionId, s.dispatcher.calls().at(0).connectionId);

    // Reopened, and on a clone that works on another thread.
    plain->close();
    // After a reopen the connection presents the hello again.
    plain->open();
    call(*plain);
    QCOMPARE(s.dispatcher.lastCall().hello, record);
    // The clone carries the hello and is opened on the worker that uses it.
    const auto clone = plain->clone();
    QCOMPARE(clone->hello(), record);
    std::unique_ptr<QThread> worker(QThread::create([&] {
        clone->open();
        call(*clone);
    }));
    worker->start();
    QVERIFY(worker->wait(10000));
    // Five calls in all reached the dispatcher.
    QCOMPARE(s.dispatcher.calls().size(), qsizetype(5));
    QCOMPARE(s.dispatcher.lastCall().hello, record);

    // Another record replaces it on the same connection.
    const QByteArray other = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{}})";
    plain->setHello(other);
    call(*plain);
    QCOMPARE(s.dispatcher.lastCall().hello, other);
}

// A worker stays with a connection after its reply for the client's next request; what the
// connection took meanwhile (a hello) is still its own when the I/O thread has it again, and a
// peer that goes during the stay is let go.
void TestRpc::helloTakenDuringAWorkersStay_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("straight on") << 0;
    QTest::newRow("after the stay") << 200;
}

void TestRpc::helloTakenDuringAWorkersStay()
{
    QFETCH(int, pauseMs);
    ScriptedServer s;
    const QByteArray record = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{}})";
    const auto call = [](RpcConnection &c) { c.call(u"TServerMethods1.X"_s, {}, RpcKind::None); };
    // The first call goes without a hello; the next two carry the one set between them, with no
    // pause or 200 ms before the last.
    auto connection = s.openConnection();
    call(*connection);
    connection->setHello(record);
    call(*connection);
    QTest::qWait(pauseMs);
    call(*connection);
    QCOMPARE(s.dispatcher.calls().size(), qsizetype(3));
    QCOMPARE(s.dispatcher.calls().at(1).hello, record);
    QCOMPARE(s.dispatcher.calls().at(2).hello, record);
    // Hello and calls all share one connection.
    QCOMPARE(s.server.connectionCount(), 1);
    connection->close();
    // After the client closes, the server's count drops to zero.
    QTRY_COMPARE(s.server.connectionCount(), 0);
}

// The transport refuses a hello it will not hold; the call fails with the server's Turkish text
// and the connection closes, so the next attempt starts afresh.
void TestRpc::helloRefusedByTheTransport()
{
    ScriptedServer s;
    auto c = s.openConnection();
    // One byte over the limit the transport holds.
    c->setHello(QByteArray(rpc::kMaxHello + 1, 'x'));
    try {
        c->call(u"TServerMethods1.X"_s, {}, RpcKind::None);
        // QFAIL marks a call that went through with the overlong hello.
        QFAIL("the call went through");
    } catch (const ServerError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), u"Oturum bilgisi çok uzun (en çok 65536 bayt)"_s);
    }
    // The refusal closes the connection, and no call was dispatched.
    QVERIFY(!c->isOpen());
    QVERIFY(s.dispatcher.calls().isEmpty());
    // Exactly at the limit the hello is taken and reaches the dispatcher whole.
    c->setHello(QByteArray(rpc::kMaxHello, 'x'));
    c->open();
    c->call(u"TServerMethods1.X"_s, {}, RpcKind::None);
    QCOMPARE(s.dispatcher.lastCall().hello->size(), rpc::kMaxHello);
}

// The record is the hello's text byte for byte, however the sender cut it into chunks; text
// that is no UTF-8 is no hello, and the limit holds for the chunks together.
void TestRpc::helloTextAsSent_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("record"); // empty: refused
    QTest::addColumn<bool>("readable");

    // A one-member map whose key is the five-byte text "hello", followed by the given value bytes.
    const auto hello = [](const QByteArray &text) -> QByteArray {
        return hex("a1 65") + "hello" + text;
    };
    // A text string of definite length (at most 255 bytes here).
    const auto text = [](const QByteArray &utf8) -> QByteArray {
        // The 0x78 head takes a one-byte length next, so the text may run to 255 bytes.
        return QByteArray(1, char(0x78)) + char(utf8.size()) + utf8;
    };
    // Turkish letters as raw UTF-8 bytes.
    const QByteArray turkish = "{\"FADI\":\"\xc5\x9fi\xc4\x9f\"}";
    QTest::newRow("one chunk, Turkish letters") << hello(text(turkish)) << turkish << true;
    // 0x7f opens an indefinite text and 0xff closes it; the two chunks join into the record.
    QTest::newRow("chunks joined") << hello(hex("7f") + text("{\"a\":") + text("1}") + hex("ff"))
                                   << QByteArray("{\"a\":1}") << true;
    // A two-byte letter split across chunks leaves each chunk invalid on its own, so the hello is
    // unreadable.
    QTest::newRow("a letter cut between chunks")
        << hello(hex("7f") + text("\xc5") + text("\x9f") + hex("ff")) << QByteArray() << false;
    QTest::newRow("no UTF-8") << hello(text("{\xff}")) << QByteArray() << false;
    // An empty text is read, but gives no record and no refusal.
    QTest::newRow("an empty text") << hello(hex("60")) << QByteArray() << true;

    // At the limit in two chunks, and a byte past it.
    const QByteArray half(rpc::kMaxHello / 2, 'x');
    const auto big = [](const QByteArray &utf8) -> QByteArray {
        // The 0x7a head takes a four-byte big-endian length next.
        QByteArray head(5, Qt::Uninitialized);
        head[0] = char(0x7a);
        qToBigEndian(quint32(utf8.size()), head.data() + 1);
        return head + utf8;
    };
    QTest::newRow("at the limit in chunks")
        << hello(hex("7f") + big(half) + big(half) + hex("ff")) << half + half << true;
    // The second chunk is one byte longer, so together they pass the limit: readable, but refused.
    QTest::newRow("past the limit in chunks")
        << hello(hex("7f") + big(half) + big(half + 'x') + hex("ff")) << QByteArray() << true;
}

void TestRpc::helloTextAsSent()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, record);
    QFETCH(bool, readable);
    // An unreadable hello must throw ProtocolError.
    if (!readable) {
        QVERIFY_THROWS_EXCEPTION(ProtocolError, rpc::decodeHello(payload));
        return;
    }
    const rpc::HelloRequest hello = rpc::decodeHello(payload);
    // A refusal is expected exactly when no record is given and the text is not the empty one, so
    // the over-limit row reads as a refusal.
    QCOMPARE(hello.refusal.has_value(), record.isEmpty() && !payload.endsWith(hex("60")));
    QCOMPARE(hello.record, record);
}

// The record a call carries is that of the last hello answered on its connection: a refused
// hello leaves none, whatever came before it. Straight on, the hellos and the call reach the
// worker that stays with the connection; after a pause, the I/O thread has it in between.
void TestRpc::refusedHelloLeavesNoRecord_data()
{
    QTest::addColumn<QByteArrayList>("hellos");
    QTest::addColumn<bool>("carried"); // the call carries the last hello's record
    QTest::addColumn<int>("pauseMs");

    const QByteArray record = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{}})";
    const QByteArray other = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":"ş"}})";
    const QByteArray overlong(rpc::kMaxHello + 1, 'x');
    // Each case lists the hellos sent in order and whether the call must carry the last one.
    const QList<std::tuple<const char *, QByteArrayList, bool>> cases = {
        { "taken", { record }, true },
        { "replaced", { record, other }, true },
        { "refused", { overlong }, false },
        { "refused after one taken", { record, overlong }, false },
        { "taken after one refused", { record, overlong, other }, true },
    };
    for (const auto &[name, hellos, carried] : cases) {
        // Each case runs with no pause and with a 200 ms pause after each hello.
        for (const int pauseMs : { 0, 200 }) {
            QTest::addRow("%s, %s", name, pauseMs == 0 ? "straight on" : "after a pause")
                << hellos << carried << pauseMs;
        }
    }
}

void TestRpc::refusedHelloLeavesNoRecord()
{
    QFETCH(QByteArrayList, hellos);
    QFETCH(bool, carried);
    QFETCH(int, pauseMs);
    ScriptedServer s;
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, s.server.port());
    QVERIFY(raw.waitForConnected(5000));
    // Writes one framed payload and reads one framed answer.
    const auto exchange = [&raw](const QByteArray &payload) {
        raw.write(rpc::frame(payload));
        return rpc::readFrame(raw, std::chrono::seconds(5));
    };
    for (const QByteArray &hello : hellos) {
        const QByteArray answer = exchange(rpc::encodeHello(hello));
        // The overlong hello is answered with a refusal, which checkHelloAnswer turns into
        // ServerError; every other answer must be accepted.
        if (hello.size() > rpc::kMaxHello)
            QVERIFY_THROWS_EXCEPTION(ServerError, rpc::checkHelloAnswer(answer));
        else
            rpc::checkHelloAnswer(answer);
        QTest::qWait(pauseMs);
    }
    // Request id 1 with no parameters, on the same connection after the hellos.
    const rpc::Reply reply
        = rpc::decodeReply(exchange(rpc::encodeRequest({ 1, u"TServerMethods1.X"_s, {} })));
    QCOMPARE(reply.id, quint64(1));
    QCOMPARE(s.dispatcher.calls().size(), qsizetype(1));
    // "refused after one taken" sends the record and then the overlong hello, so the call carries
    // no record.
    QCOMPARE(
        s.dispatcher.lastCall().hello, carried ? std::optional(hellos.constLast()) : std::nullopt);
}

void TestRpc::brokenHelloAnswerSpeaksTurkish_data()
{
    // Each answer is a whole frame, as the peer writes it.
    QTest::addColumn<QByteArray>("answer"); // framed
    const auto framed = [](const QCborMap &map) { return rpc::frame(cbor(map)); };
    QTest::newRow("not CBOR") << rpc::frame("\xff\xfe not cbor");
    // A call's reply, not a hello answer.
    QTest::newRow("a request's reply") << replyWith(1, QCborArray { u"none"_s, nullptr });
    // hello must be true, error must be a text, and no other member may appear.
    QTest::newRow("hello false") << framed({ { u"hello"_s, false } });
    QTest::newRow("hello as a text") << framed({ { u"hello"_s, u"true"_s } });
    QTest::newRow("error not a text") << framed({ { u"error"_s, 5 } });
    QTest::newRow("a member too many") << framed({ { u"hello"_s, true }, { u"version"_s, 2 } });
    // One byte after the map.
    QTest::newRow("trailing bytes") << rpc::frame(cbor({ { u"hello"_s, true } }) + '\x01');
    QTest::newRow("an empty frame") << header(0);
    QTest::newRow("a frame over the cap") << header(quint32(rpc::kFrameCap + 1));
}

// A server of another version answers the hello with something we cannot read: the user is told
// so in Turkish, with whom to ask, rather than shown the wire's details.
void TestRpc::brokenHelloAnswerSpeaksTurkish()
{
    QFETCH(QByteArray, answer);
    // The peer answers the hello frame (read with id 0) with the broken bytes, then stays silent.
    RawPeer peer([&answer](quint64) { return answer; }, false);
    // A hello is given, so the call must begin with one and meet the broken answer.
    QCOMPARE(protocolErrorOfACall(peer.port(),
                 QByteArray(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{}})")),
        u"Sunucu oturum bilgisine anlaşılmayan bir cevap verdi. Sunucunun sürümünü yöneticinize "
        u"sorun."_s);
}

void TestRpc::timeoutsInSeconds_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    // Seconds with a decimal comma and no trailing zeros: 30000 gives "30", 1250 gives "1,25", 0
    // gives "0".
    QTest::newRow("default") << 30000 << u"30"_s;
    QTest::newRow("half") << 500 << u"0,5"_s;
    QTest::newRow("fraction") << 1250 << u"1,25"_s;
    QTest::newRow("zero") << 0 << u"0"_s;
}

void TestRpc::timeoutsInSeconds()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(rpc::secondsText(std::chrono::milliseconds(ms)), text);
}

void TestRpc::dataSetsReadAlikeBothWays_data()
{
    QTest::addColumn<QByteArray>("payload");

    // Seven columns of different field types; ADI has size 40.
    const QList<Field> fields = { { u"SAYI"_s, FieldType::Integer },
        { u"BÜYÜK"_s, FieldType::Int64 }, { u"FİYAT"_s, FieldType::Float },
        { u"SEÇ"_s, FieldType::Boolean }, { u"ADI"_s, FieldType::Text, 40 },
        { u"TARİH"_s, FieldType::DateTime }, { u"RESİM"_s, FieldType::Bytes } };
    DataSet rows(fields, DataSetKind::DataPacket);
    // The smallest 32- and 64-bit values, a negative fraction and a date with milliseconds.
    rows.appendRow({ std::numeric_limits<qint32>::min(), std::numeric_limits<qlonglong>::min(),
        -0.5, true, u"ÖN FREN BALATASI ığüşöç İ"_s,
        QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250)), QByteArray("\xff\xd8", 2) });
    // A row of all nulls.
    rows.appendRow(
        { QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant() });
    // The largest values, 1e300, midnight of 1899-12-30, and an empty text and empty bytes that
    // are not null.
    rows.appendRow({ std::numeric_limits<qint32>::max(), std::numeric_limits<qlonglong>::max(),
        1e300, false, u""_s, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QByteArray("") });
    // A 300-byte cell needs a wider length head than short values.
    rows.appendRow({ 0, 0, 12345.678, false, u"ASCII ONLY, LONGER THAN EIGHT BYTES"_s, QVariant(),
        QByteArray(300, 'x') });
    // A character outside the basic plane and an embedded NUL in a text.
    rows.appendRow({ -1, -1, 0.0, true, u"𝔘 emoji ⚙ and \u0000 nul"_s, QVariant(), QVariant() });
    rpc::Reply reply;
    reply.id = 9;
    reply.result = RpcValue::dataPacket(rows);
    // The unframed payload our encoder writes.
    const QByteArray ours = rpc::encodeReply(reply);
    QTest::newRow("every column kind") << ours;

    // Another encoder's choices: floats in their shortest form (half and single precision) and
    // indefinite-length containers and chunked strings, which only the stream reader takes.
    QCborValue tree = QCborValue::fromCbor(ours);
    // Re-encoded through QCborValue with UseFloat16, so each double is written in the shortest of
    // half, single or double precision that keeps it exact.
    QTest::newRow("short floats") << tree.toCbor(QCborValue::UseFloat16);
    // Replacing the first byte works because our encoding starts with a one-byte definite map
    // head; 0xbf opens an indefinite map with the same members, and the appended 0xff break closes
    // it.
    QByteArray indefinite = ours;
    // The top-level map made indefinite: the direct reader hands the message over whole.
    indefinite[0] = char(0xbf);
    indefinite.append(char(0xff));
    QTest::newRow("indefinite lengths") << indefinite;
    QTest::newRow("chunked text") << packetReply(
        oneColumn("text", hex("82 81 7f 62 c3 96 61 61 ff 81 60")));

    // A table with columns but no rows, then one with neither.
    DataSet empty(fields);
    reply.result = RpcValue::table(empty);
    QTest::newRow("no rows") << rpc::encodeReply(reply);
    reply.result = RpcValue::table(DataSet());
    QTest::newRow("no columns") << rpc::encodeReply(reply);
}

void TestRpc::dataSetsReadAlikeBothWays()
{
    QFETCH(QByteArray, payload);
    const auto [direct, stream] = dataSetsBothWays(payload);
    QCOMPARE(direct.fields(), stream.fields());
    QCOMPARE(direct.kind(), stream.kind());
    QCOMPARE(direct.rowCount(), stream.rowCount());
    for (int r = 0; r < direct.rowCount(); ++r) {
        for (int c = 0; c < direct.columnCount(); ++c) {
            const QVariant a = direct.value(r, c), b = stream.value(r, c);
            // Types are compared first, because QVariant equality may equate numbers of different
            // types; the readers must agree on the type too.
            QCOMPARE(a.typeId(), b.typeId());
            QCOMPARE(a, b);
        }
    }
    // Finally the sets as a whole must be equal.
    QVERIFY(direct == stream);
}

// A text in chunks that together run far past the stream reader's fixed text buffer.
void TestRpc::longChunkedTextIsReadWhole()
{
    QString whole;
    // A rows array of one row with one cell, the cell an indefinite text.
    QByteArray chunks = hex("81 81 7f");
    for (int i = 0; i < 6; ++i) {
        // Each piece has 11 characters, one of them two bytes in UTF-8, repeated 20 times: 240
        // bytes, or 1440 for all six chunks.
        const QString piece = QString(u"ÇAMURLUK %1 "_s.arg(i)).repeated(20);
        const QByteArray utf8 = piece.toUtf8();
        // The 0x79 head takes a two-byte big-endian length next.
        chunks += hex("79") + char(utf8.size() >> 8) + char(utf8.size() & 0xff) + utf8;
        whole += piece;
    }
    chunks += hex("ff");
    const auto [direct, stream] = dataSetsBothWays(packetReply(oneColumn("text", chunks)));
    QCOMPARE(direct.value(0, 0).toString(), whole);
    QCOMPARE(stream.value(0, 0).toString(), whole);
}

void TestRpc::malformedDataSetsAreRefused_data()
{
    QTest::addColumn<QByteArray>("payload");

    const QByteArray columns = hex("a2") + txt("columns");
    // An integer column A and a text column B, ending at the "rows" key, so each row below appends
    // only its rows array.
    const QByteArray twoColumns = columns + hex("82 83") + txt("A") + txt("integer") + hex("00 83")
        + txt("B") + txt("text") + hex("00") + txt("rows");
    // A row one cell short, one a cell over, and one that is no array.
    QTest::newRow("a row short of a cell") << packetReply(twoColumns + hex("81 81 01"));
    QTest::newRow("a row with a cell too many") << packetReply(twoColumns + hex("81 83 01 60 02"));
    QTest::newRow("a row that is no array") << packetReply(twoColumns + hex("81 a0"));
    // A rows count far beyond what the frame's bytes could hold.
    QTest::newRow("rows claiming more than the frame")
        << packetReply(twoColumns + hex("9a 7f ff ff ff 82 01 60"));
    QTest::newRow("cut inside a row") << packetReply(twoColumns + hex("82 82 01 60 82 01"));
    // The rows member comes before the columns.
    QTest::newRow("rows before columns")
        << packetReply(hex("a2") + txt("rows") + hex("80") + txt("columns") + hex("80"));
    // A column pair without its third member, the size.
    QTest::newRow("a column without its size")
        << packetReply(columns + hex("81 82") + txt("A") + txt("text") + txt("rows") + hex("80"));
    QTest::newRow("an unknown column type") << packetReply(oneColumn("decimal", hex("80")));
    // mid(1) drops oneColumn's two-member map head, so the same members sit under a three-member
    // head with an extra "x": 0.
    QTest::newRow("a member too many")
        << packetReply(hex("a3") + oneColumn("text", hex("80")).mid(1) + txt("x") + hex("00"));
    // A float in an integer column.
    QTest::newRow("a float in an integer column")
        << packetReply(oneColumn("integer", hex("81 81 f9 3c 00")));
    QTest::newRow("an integer out of range")
        << packetReply(oneColumn("integer", hex("81 81 1a 80 00 00 00")));
    QTest::newRow("an int64 below its range")
        << packetReply(oneColumn("int64", hex("81 81 3b 80 00 00 00 00 00 00 00")));
    QTest::newRow("an integer in a float column")
        << packetReply(oneColumn("float", hex("81 81 01")));
    QTest::newRow("a number in a text column") << packetReply(oneColumn("text", hex("81 81 01")));
    QTest::newRow("a text in a boolean column")
        << packetReply(oneColumn("boolean", hex("81 81 61 31")));
    QTest::newRow("a text in a bytes column")
        << packetReply(oneColumn("bytes", hex("81 81 61 31")));
    // Invalid UTF-8 in its three forms (a bad continuation, an overlong encoding and a surrogate)
    // must be refused by both readers.
    QTest::newRow("invalid UTF-8") << packetReply(oneColumn("text", hex("81 81 62 c3 28")));
    QTest::newRow("an overlong UTF-8 form")
        << packetReply(oneColumn("text", hex("81 81 62 c0 af")));
    QTest::newRow("UTF-8 of a surrogate")
        << packetReply(oneColumn("text", hex("81 81 63 ed a0 80")));
    // The invalid byte comes after ten ASCII bytes.
    QTest::newRow("invalid UTF-8 after ASCII")
        << packetReply(oneColumn("text", hex("81 81 6b 41 42 43 44 45 46 47 48 49 4a ff")));
    // A text claiming more bytes than the frame holds.
    QTest::newRow("a text longer than the frame")
        << packetReply(oneColumn("text", hex("81 81 7a 00 10 00 00 61 62 63")));
    QTest::newRow("a date that is no date")
        << packetReply(oneColumn("datetime", hex("81 81") + txt("2024-13-45")));
    QTest::newRow("a tagged cell") << packetReply(oneColumn("integer", hex("81 81 c1 01")));
    QTest::newRow("a stray break") << packetReply(oneColumn("integer", hex("81 81 ff")));
    QTest::newRow("reserved additional information")
        << packetReply(oneColumn("integer", hex("81 81 1c")));
    QTest::newRow("an illegal simple value")
        << packetReply(oneColumn("boolean", hex("81 81 f8 10")));
    QTest::newRow("a head cut short") << packetReply(oneColumn("int64", hex("81 81 1b 00 00")));
    // A payload one byte over the frame cap.
    QTest::newRow("over the frame cap") << QByteArray(rpc::kFrameCap + 1, '\xa0');
}

void TestRpc::malformedDataSetsAreRefused()
{
    QFETCH(QByteArray, payload);
    // Each malformed payload must be refused by both readers.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, rpc::decodeReply(payload));
    QVERIFY_THROWS_EXCEPTION(ProtocolError, rpc::decodeReplyWithStreamReader(payload));
}

void TestRpc::dataSetsWithinTheirBudget_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<qint64>("rows"); // -1: refused

    // The row cap; each row holds one true boolean cell.
    const qint64 most = rpc::kMaxDataSetRows;
    QTest::newRow("rows at the cap")
        << packetReply(oneColumn("boolean", sameRows(most, hex("81 f5")))) << most;
    QTest::newRow("a row past the cap")
        << packetReply(oneColumn("boolean", sameRows(most + 1, hex("81 f5")))) << qint64(-1);
    // An indefinite rows array has no count up front, so the cap must hold while rows are counted
    // as they are read.
    QTest::newRow("a row past the cap, counted as they come")
        << packetReply(oneColumn("boolean", sameRows(most + 1, hex("81 f5"), false))) << qint64(-1);

    // Rows whose cells cost far more decoded than their bytes: exactly at the byte budget, with
    // the last bytes in texts, and one text byte past it.
    constexpr int kColumns = 16;
    // Sixteen null byte columns make each row cost far more decoded than its bytes on the wire.
    QList<Field> fields;
    // cost is rpc::dataSetCost for a set built with the given rows and text bytes; nullBytesRows
    // refills fields for that set.
    const auto cost = [&fields](qint64 rows, qint64 textBytes) {
        return rpc::dataSetCost(
            fields, rows, nullBytesRows(kColumns, rows, textBytes, &fields).size());
    };
    // A first estimate: the budget left after the fixed cost cost(0, 0), divided by the step a
    // single row adds.
    qint64 rows = (rpc::kMaxDataSetBytes - cost(0, 0)) / (cost(1, 0) - cost(0, 0));
    // Steps back while over budget, since the rows head widens as the count grows.
    while (cost(rows, 0) > rpc::kMaxDataSetBytes)
        --rows;
    // The bytes left below the budget are spent on the texts.
    const qint64 left = rpc::kMaxDataSetBytes - cost(rows, 0);
    // Texts of 23 bytes at most per row must be able to absorb them.
    QVERIFY(left < 23 * rows);
    // With those text bytes the cost lands exactly on the budget.
    QCOMPARE(cost(rows, left), rpc::kMaxDataSetBytes);
    QTest::newRow("bytes at the cap")
        << packetReply(nullBytesRows(kColumns, rows, left, &fields)) << rows;
    QTest::newRow("a byte past the cap")
        << packetReply(nullBytesRows(kColumns, rows, left + 1, &fields)) << qint64(-1);
}

// Both readers take a data set up to its budget, rows and bytes, and refuse it one row or one
// byte past, with the text the user is shown.
void TestRpc::dataSetsWithinTheirBudget()
{
    QFETCH(QByteArray, payload);
    QFETCH(qint64, rows);
    // Within the frame cap, so a refusal comes from the data set budget and not from the frame
    // size.
    QVERIFY(payload.size() <= rpc::kFrameCap);
    // Both readers run through function pointers on the same payload.
    for (const auto decode : { &rpc::decodeReply, &rpc::decodeReplyWithStreamReader }) {
        try {
            const DataSet set = decode(payload).result.toDataSet();
            QCOMPARE(qint64(set.rowCount()), rows);
        } catch (const ProtocolError &e) {
            QVERIFY2(rows < 0, e.what());
            QCOMPARE(QString::fromUtf8(e.what()), kDataSetTooLarge);
        }
    }
}

// A server fills a whole frame with rows of one null cell, two bytes each: 33.5 million of them.
// The client refuses them from the count the rows announce, before it holds anything for them,
// and the user reads why.
void TestRpc::hostileMillionsOfRowsAreRefusedUnread()
{
    // The reply up to the rows array, to measure the room left for rows.
    const QByteArray prefix = packetReply(oneColumn("integer", QByteArray()));
    // Nine bytes are left for the widest array head (one byte and an eight-byte count), and each
    // row takes two bytes.
    const qint64 rows = (rpc::kFrameCap - prefix.size() - 9) / 2;
    QByteArray payload = packetReply(oneColumn("integer", sameRows(rows, hex("81 f6"))));
    QVERIFY(payload.size() <= rpc::kFrameCap);
    QVERIFY(rows > 33'000'000);

    // The peak is reset first, so the rise measured covers only the two refused decodes and must
    // stay under 16 MB.
    resetPeakMemory();
    const qint64 before = peakMemoryKb();
    QVERIFY_THROWS_EXCEPTION(ProtocolError, rpc::decodeReply(payload));
    QVERIFY_THROWS_EXCEPTION(ProtocolError, rpc::decodeReplyWithStreamReader(payload));
    QVERIFY2(peakMemoryKb() - before < 16 * 1024,
        qPrintable(u"%1 kB more"_s.arg(peakMemoryKb() - before)));

    // Over a connection, the call fails with the text the user is shown, and the connection
    // closes. The reply's id, 1, is that of the connection's first request.
    const QByteArray framed = rpc::frame(std::move(payload));
    // The lambda holds its own copy of the frame for the peer thread.
    RawPeer peer([framed](quint64) { return framed; }, false);
    // No hello is given, so the peer's first frame is the request.
    QCOMPARE(protocolErrorOfACall(peer.port(), std::nullopt), kDataSetTooLarge);
}

// Runs the test slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRpc)
#include "tst_rpc.moc"
