/*
 * Exercises the shared server helpers: two-decimal rounding, the machine identifier read from a
 * fake file tree, local names and folders, URL encoding, message dialogs, the connection retry,
 * data-set checks and background calls. Message boxes and retry pauses go through seams. A
 * MessageBoxAnswers in each test records every box and makes pauses instant, and tests that need
 * more replace single seams on top of it for their own span. IdentityTree points identity lookups
 * at a temporary root, and FakeConnection scripts which connection attempts fail. Runs under a
 * QCoreApplication, with the test's thread acting as the UI thread for background completions.
 */
#include "platform/dataset.h"
#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "server/beklesinu.h"
#include "server/utils.h"
#include "support/closedport.h"
#include "support/messageboxanswers.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

// These enums are data columns in messageDialog, so QMetaType must know them for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(seams::MessageIcon)
Q_DECLARE_METATYPE(seams::MessageButton)

namespace {

// A fake root for the identity sources: files and symlinks as sysfs, udev and /etc show them.
class IdentityTree {
public:
    // With identityRoot pointed at the temporary folder, every identity lookup in the code under
    // test reads the fake files written here.
    IdentityTree() { m_seams->identityRoot = m_dir.path(); }

    // Parent folders are created first, so a deep sysfs path can be written in one call; a file
    // that cannot be opened fails the test.
    void write(const QString &path, const QByteArray &content)
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The link is made at `path` and points to `target`, the form sysfs uses for its ../../block
    // links.
    void link(const QString &path, const QString &target)
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QVERIFY(QFile::link(target, full));
    }
    void mkdir(const QString &path) { QVERIFY(QDir().mkpath(m_dir.filePath(path))); }

    // The root file system on /dev/sda2, a partition of disk sda (8:0).
    void rootOnSda()
    {
        // Mount 25 puts "/" on device 8:2. The /proc and /boot lines around it make the lookup
        // pick the line whose mount point is "/".
        write(u"proc/self/mountinfo"_s,
            "22 1 0:21 / /proc rw - proc proc rw\n"
            "25 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
            "30 25 8:1 / /boot rw - ext4 /dev/sda1 rw\n");
        // 8:2 leads to sda2 under sda. Its partition file marks it as a partition, so the lookup
        // moves on to sda, whose dev file gives the whole disk's numbers, 8:0.
        link(u"sys/dev/block/8:2"_s, u"../../block/sda/sda2"_s);
        write(u"sys/block/sda/sda2/partition"_s, "2\n");
        write(u"sys/block/sda/dev"_s, "8:0\n");
    }
    void adapter(const QString &name, const QByteArray &address, bool physical)
    {
        // The address ends in a newline, as sysfs writes it. A device folder marks the adapter as
        // physical, which br0 and lo lack in machineIdentifier.
        write(u"sys/class/net/"_s + name + u"/address"_s, address + '\n');
        if (physical)
            mkdir(u"sys/class/net/"_s + name + u"/device"_s);
    }

private:
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first: the previous seams come back before the
    // folder is removed.
    seams::ScopedSeams m_seams;
};

// Seventeen significant digits print any double so that it reads back unchanged. Comparing these
// texts catches a one-bit difference that QCOMPARE's fuzzy double comparison would let pass.
QByteArray exact(double value)
{
    return QByteArray::number(value, 'g', 17);
}

// Fails the first `failures` opens with a text of their own, then opens.
struct FakeConnection {
    int failures = 0;
    int opens = 0;
    int closes = 0;
    bool open = false;

    // Runs the generic retry with a close and an open of its own. Close counts and marks the
    // connection closed; open counts and throws ConnectionError while opens is at most `failures`.
    // With failures 2, attempts 1 and 2 throw texts ending "attempt 1" and "attempt 2", and
    // attempt 3 sets open.
    bool baglantiAc(int sonHataGoster)
    {
        return BaglantiAc([this] { ++closes, open = false; },
            [this] {
                ++opens;
                if (opens <= failures)
                    throw ConnectionError(
                        "connect to 127.0.0.1:1 refused, attempt " + std::to_string(opens));
                open = true;
            },
            sonHataGoster);
    }
};

} // namespace

class TestUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode keeps the standard locations used by the folder helpers apart from the user's real
    // ones. The application name is the caption that custom boxes and retry failure boxes are
    // expected to carry below.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(u"Tovrane B2B"_s);
    }

    void round2_data();
    void round2();
    void round2KeepsWhatCannotBeRounded();
    void round2KeepsTwoDecimalValues();

    void machineIdentifier_data();
    void machineIdentifier();
    void identifierFollowsDeviceMapperToItsDisk();
    void localEnvironment();
    void foldersAreCreated();

    void urlEncoding_data();
    void urlEncoding();

    void messageDialog_data();
    void messageDialog();

    void retryShowsEveryFailureAndTheFinalDialog_data();
    void retryShowsEveryFailureAndTheFinalDialog();

    void dataSetHelpers();

    void backgroundCallRunsWorkThenCompletion();
    void backgroundWorkExceptionIsShownAfterCompletion();
    void backgroundCompletionExceptionIsShown();
    void backgroundCompletionSkippedWhenContextIsGone();
    void retryFromWorkerShowsBoxesOnUiThread();
    void retryAgainstStoppedListener();
    void retryReachesListenerThatAppearsAtThirdAttempt();
    void retryLetsFaultsOtherThanConnectionFailuresThrough();
};

void TestUtils::round2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // Values whose double lies just below or just above the half, and exact halves; each row
    // catches one of x*100 rounding, half-to-even printing or a locale-bound read-back.
    QTest::newRow("1.115 stored below the half") << 1.115 << 1.11;
    QTest::newRow("2.675 stored below the half") << 2.675 << 2.67;
    QTest::newRow("1.005 stored below the half") << 1.005 << 1.0;
    QTest::newRow("0.285 stored below the half") << 0.285 << 0.28;
    QTest::newRow("0.125 exact half, away from zero") << 0.125 << 0.13;
    QTest::newRow("0.375 exact half") << 0.375 << 0.38;
    QTest::newRow("0.005 stored above the half") << 0.005 << 0.01;
    QTest::newRow("-0.125 exact half") << -0.125 << -0.13;
    QTest::newRow("-2.675") << -2.675 << -2.67;
    QTest::newRow("-1.116") << -1.116 << -1.12;
    QTest::newRow("already two decimals") << 4.35 << 4.35;
    QTest::newRow("zero") << 0.0 << 0.0;
    // The sign check in round2 makes this row demand +0.0, so rounding -0.001 must not leave a
    // negative zero.
    QTest::newRow("tiny negative gives zero") << -0.001 << 0.0;
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << 0.0;
    QTest::newRow("above one million") << 1234567.891 << 1234567.89;
    QTest::newRow("large with half above") << 123456789012.345 << 123456789012.35;
    QTest::newRow("large with half below") << 1000000000.005 << 1000000000.0;
    // Below 2^52 doubles are spaced 0.5 apart, so this value has no finer digits to round and must
    // come back unchanged.
    QTest::newRow("near 2^52") << 4503599627370495.5 << 4503599627370495.5;
}

void TestUtils::round2()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    const double result = Round2(value);
    // Compares all seventeen digits rather than within fuzzy tolerance, so a result one bit off
    // the expected double fails.
    QCOMPARE(exact(result), exact(expected));
    // The sign is checked on its own as well, so that -0.0 and 0.0 count as different.
    QCOMPARE(std::signbit(result), std::signbit(expected));
}

void TestUtils::round2KeepsWhatCannotBeRounded()
{
    // NaN never compares equal, so it is checked with isnan. 1e300 has no fractional digits to
    // round and must come back bit for bit.
    QVERIFY(std::isnan(Round2(std::nan(""))));
    QCOMPARE(
        Round2(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    QCOMPARE(exact(Round2(1e300)), exact(1e300));
}

void TestUtils::round2KeepsTwoDecimalValues()
{
    // An amount that already has two decimals reads back as the very same double, whatever side
    // of the decimal value the double lies on.
    for (qint64 cents : { qint64(-200000), qint64(-1), qint64(1), qint64(99999999999) }) {
        // Each start covers 50,000 consecutive cent amounts. From -200000 that is -2000.00 up to
        // -1500.01; from 99999999999 it is 999999999.99 upward, the coarsest doubles of the four
        // ranges.
        for (qint64 k = cents; k < cents + 50000; ++k) {
            // Dividing the exact integer by 100 gives the double nearest to the two-decimal
            // amount, so Round2 must return that same double.
            const double amount = double(k) / 100;
            if (Round2(amount) != amount)
                QFAIL(qPrintable(u"Round2(%1) changed it"_s.arg(amount, 0, 'g', 17)));
        }
    }
}

void TestUtils::machineIdentifier_data()
{
    QTest::addColumn<QByteArray>("udevSerial");
    QTest::addColumn<QByteArray>("sysfsSerial");
    QTest::addColumn<bool>("adapters");
    QTest::addColumn<QByteArray>("machineId");
    QTest::addColumn<QString>("expected");

    // Both disk serials are present, and the udev one wins over the sysfs one.
    QTest::newRow("udev serial first") << QByteArray("WD-WX12AB34") << QByteArray("OTHER") << true
                                       << QByteArray("abc") << u"WD-WX12AB34"_s;
    QTest::newRow("sysfs serial, blanks everywhere, lower case")
        << QByteArray() << QByteArray("  ab12 cd \n") << true << QByteArray("abc") << u"AB12CD"_s;
    QTest::newRow("blank serial falls back to the adapter")
        << QByteArray() << QByteArray("   \n") << true << QByteArray("abc")
        << u"00-1A-2B-3C-4D-5E"_s;
    // The machine-id loses its blanks but keeps its lower case, unlike the disk serials, which
    // come back upper-cased.
    QTest::newRow("machine-id when no disk and no adapter")
        << QByteArray() << QByteArray() << false << QByteArray(" 0123 abcd\n") << u"0123abcd"_s;
    // With no source at all the identifier is empty.
    QTest::newRow("nothing at all")
        << QByteArray() << QByteArray() << false << QByteArray() << QString();
    QTest::newRow("registered substitute, after upper-casing")
        << QByteArray() << QByteArray("k71qwm4t958820z") << true << QByteArray()
        << u"927368815590"_s;
}

void TestUtils::machineIdentifier()
{
    QFETCH(QByteArray, udevSerial);
    QFETCH(QByteArray, sysfsSerial);
    QFETCH(bool, adapters);
    QFETCH(QByteArray, machineId);
    QFETCH(QString, expected);

    IdentityTree tree;
    tree.rootOnSda();
    // The udev record is keyed "b8:0", the whole disk's numbers from rootOnSda, not the
    // partition's 8:2. Its ID_SERIAL_SHORT line follows an unrelated S: line.
    if (!udevSerial.isEmpty())
        tree.write(
            u"run/udev/data/b8:0"_s, "S:disk/by-id/x\nE:ID_SERIAL_SHORT=" + udevSerial + "\n");
    // Written as given, blanks and newline included, so the second row tests the identifier's own
    // clean-up.
    if (!sysfsSerial.isEmpty())
        tree.write(u"sys/block/sda/device/serial"_s, sysfsSerial);
    if (adapters) {
        // Sorted by name: lo, a bridge without a bus device and a zero address come first.
        tree.adapter(u"br0"_s, "02:42:ac:11:00:01", false);
        tree.adapter(u"eth0"_s, "00:00:00:00:00:00", true);
        // eth1 is the first adapter by name with a device folder and a non-zero address. Its
        // address, upper-cased and joined with dashes, is the fallback expected in the third row.
        tree.adapter(u"eth1"_s, "00:1a:2b:3c:4d:5e", true);
        tree.adapter(u"eth2"_s, "00:99:99:99:99:99", true);
        tree.adapter(u"lo"_s, "00:00:00:00:00:00", false);
    }
    if (!machineId.isEmpty())
        tree.write(u"etc/machine-id"_s, machineId);

    // The tree and its seams end with each row, so no row sees another's files.
    QCOMPARE(BilgisayarIdAl(), expected);
    // The same machine gives the same identifier on every call.
    QCOMPARE(BilgisayarIdAl(), expected);
}

void TestUtils::identifierFollowsDeviceMapperToItsDisk()
{
    IdentityTree tree;
    // The root is on device-mapper node 253:0 rather than a partition. The lookup must follow
    // dm-0's slaves to the partition nvme0n1p3, then to its disk nvme0n1 and that disk's padded
    // serial.
    tree.write(u"proc/self/mountinfo"_s, "25 1 253:0 / / rw - ext4 /dev/mapper/root rw\n");
    tree.link(u"sys/dev/block/253:0"_s, u"../../block/dm-0"_s);
    tree.write(u"sys/block/dm-0/dev"_s, "253:0\n");
    tree.link(u"sys/block/dm-0/slaves/nvme0n1p3"_s, u"../../nvme0n1/nvme0n1p3"_s);
    tree.write(u"sys/block/nvme0n1/nvme0n1p3/partition"_s, "3\n");
    tree.write(u"sys/block/nvme0n1/dev"_s, "259:0\n");
    tree.write(u"sys/block/nvme0n1/device/serial"_s, "S4EWNX0N123456      \n");

    // DiskSeriNoAl is compared trimmed, so the test leaves open whether it keeps the sysfs
    // padding; the identifier itself must come without it.
    QCOMPARE(DiskSeriNoAl().trimmed(), u"S4EWNX0N123456"_s);
    QCOMPARE(BilgisayarIdAl(), u"S4EWNX0N123456"_s);
}

void TestUtils::localEnvironment()
{
    // Runs against the live machine: the names must be non-empty and the local address must parse
    // as IPv4, whatever the host.
    QVERIFY(!BilgisayarAdiAl().isEmpty());
    QVERIFY(!KullaniciAdiAl().isEmpty());
    const QString ip = YerelIpAl();
    QHostAddress address;
    QVERIFY2(address.setAddress(ip), qPrintable(ip));
    QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
}

void TestUtils::foldersAreCreated()
{
    for (const auto folder : { &UygulamaKlasoru, &BelgelerKlasoru, &IndirilenlerKlasoru }) {
        const QString first = folder();
        QVERIFY(!first.isEmpty());
        QVERIFY(!first.endsWith(u'/'));
        // Each folder is removed after its first call. The next call must create it again at the
        // same path, and a third call must return that path unchanged.
        QVERIFY(QDir(first).removeRecursively());
        QCOMPARE(folder(), first);
        QVERIFY(QFileInfo(first).isDir());
        QCOMPARE(folder(), first);
    }
    // The application folder ends in "/tovrane", independent of the application name set in
    // initTestCase.
    QVERIFY(UygulamaKlasoru().endsWith(u"/tovrane"_s));
}

void TestUtils::urlEncoding_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("firm");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain")
        << u"https://portal.example/Damorelkit.html"_s << u"ACME"_s
        << u"https://portal.example/Damorelkit.html?carino=120&sube=MERKEZ&firmasi=ACME"_s;
    QTest::newRow("Turkish letters and blanks")
        << u"https://portal.example/Damorelkit.html"_s << u"ŞEN OTO"_s
        << u"https://portal.example/Damorelkit.html?carino=120&sube=MERKEZ&firmasi=%C5%9EEN%20OTO"_s;
    QTest::newRow("separators inside a value stay in it")
        << u"https://portal.example/Damorelkit.html"_s << u"A&B=C #1+2"_s
        << u"https://portal.example/Damorelkit.html?carino=120&sube=MERKEZ&firmasi=A%26B%3DC%20%231%2B2"_s;
}

void TestUtils::urlEncoding()
{
    QFETCH(QString, address);
    QFETCH(QString, firm);
    QFETCH(QString, expected);
    // Parameters are appended after "?" in the given order. Values are percent-encoded from UTF-8,
    // so Ş becomes %C5%9E and a blank becomes %20, and any &, =, # or + inside a value is encoded
    // so it cannot split the query.
    const QString encoded = UrlKodla(
        address, { { u"carino"_s, u"120"_s }, { u"sube"_s, u"MERKEZ"_s }, { u"firmasi"_s, firm } });
    QCOMPARE(encoded, expected);
    // Strict parsing rejects any character left unencoded, so validity here checks the whole
    // result.
    const QUrl url(encoded, QUrl::StrictMode);
    QVERIFY(url.isValid());

    // Without parameters the address itself is encoded: ö, the blank and ı in the path, and Ç and
    // ğ in the query value. The ":", "/", "?" and "=" separators stay as they are.
    QCOMPARE(UrlKodla(u"https://portal.example/ödeme sayfası.html?ad=Çağ"_s),
        u"https://portal.example/%C3%B6deme%20sayfas%C4%B1.html?ad=%C3%87a%C4%9F"_s);
}

void TestUtils::messageDialog_data()
{
    using Buttons = QList<seams::MessageButton>;
    QTest::addColumn<seams::MessageIcon>("kind");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<seams::MessageButton>("defaultButton");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<QStringList>("texts");

    // The caption follows the icon. Only mtCustom takes the application name, and only it is
    // silent.
    QTest::newRow("error, OK alone")
        << mtError << Buttons { mbOK } << mbOK << u"Hata"_s << true << QStringList { u"Tamam"_s };
    QTest::newRow("warning") << mtWarning << Buttons { mbOK } << mbOK << u"Uyarı"_s << true
                             << QStringList { u"Tamam"_s };
    QTest::newRow("information") << mtInformation << Buttons { mbOK } << mbOK << u"Bilgi"_s << true
                                 << QStringList { u"Tamam"_s };
    QTest::newRow("question, No default")
        << mtConfirmation << Buttons { mbYes, mbNo } << mbNo << u"Soru"_s << true
        << QStringList { u"Evet"_s, u"Hayır"_s };
    QTest::newRow("custom: application title, no beep")
        << mtCustom << Buttons { mbYes, mbNo, mbCancel } << mbYes << u"Tovrane B2B"_s << false
        << QStringList { u"Evet"_s, u"Hayır"_s, u"Vazgeç"_s };
    // mbAll and mbClose have no entry in buttonTexts, so value() gives them empty strings.
    QTest::newRow("the rest, All and Close keep theirs")
        << mtWarning
        << Buttons { mbAbort, mbRetry, mbIgnore, mbYesToAll, mbNoToAll, mbHelp, mbAll, mbClose }
        << mbRetry << u"Uyarı"_s << true
        << QStringList { u"İptal"_s, u"Tekrar"_s, u"Atla"_s, u"Tümüne Evet"_s, u"Tümüne Hayır"_s,
               u"Yardım"_s, QString(), QString() };
}

void TestUtils::messageDialog()
{
    using Buttons = QList<seams::MessageButton>;
    QFETCH(seams::MessageIcon, kind);
    QFETCH(Buttons, buttons);
    QFETCH(seams::MessageButton, defaultButton);
    QFETCH(QString, caption);
    QFETCH(bool, beep);
    QFETCH(QStringList, texts);

    MessageBoxAnswers answers;
    // The first box takes the queued No, which MesajGoster returns as mrNo. The second finds the
    // queue empty and gets the row's default button, returned as its int value.
    answers.enqueue(mbNo);
    QCOMPARE(MesajGoster(u"Silinsin mi?"_s, kind, buttons, defaultButton), mrNo);
    QCOMPARE(MesajGoster(u"Silinsin mi?"_s, kind, buttons, defaultButton),
        static_cast<int>(defaultButton));

    QCOMPARE(answers.count(), 2);
    // Both requests are alike, so only the first is examined.
    const seams::MessageRequest &request = answers.requests().constFirst();
    QCOMPARE(request.caption, caption);
    QCOMPARE(request.text, u"Silinsin mi?"_s);
    QCOMPARE(request.icon, kind);
    QCOMPARE(request.buttons, buttons);
    QCOMPARE(request.defaultButton, defaultButton);
    QCOMPARE(request.beep, beep);
    QStringList shown;
    // Texts are gathered in the order of `buttons`, so a missing or misplaced text shows up as a
    // list mismatch.
    for (seams::MessageButton button : buttons)
        shown.append(request.buttonTexts.value(button));
    QCOMPARE(shown, texts);
}

void TestUtils::retryShowsEveryFailureAndTheFinalDialog_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("sonHataGoster");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("finalDialog");

    // Failures of 1000 exceed any number of attempts, so the connection never opens. Only
    // sonHataGoster 1 adds the final dialog.
    QTest::newRow("never opens, final dialog") << 1000 << 1 << false << true;
    QTest::newRow("never opens, silent") << 1000 << 0 << false << false;
    QTest::newRow("any value but 1 is silent") << 1000 << 2 << false << false;
    QTest::newRow("opens at the third attempt") << 2 << 1 << true << false;
    QTest::newRow("opens at the last attempt") << 10 << 1 << true << false;
    QTest::newRow("opens at once") << 0 << 1 << true << false;
}

void TestUtils::retryShowsEveryFailureAndTheFinalDialog()
{
    QFETCH(int, failures);
    QFETCH(int, sonHataGoster);
    QFETCH(bool, opened);
    QFETCH(bool, finalDialog);

    MessageBoxAnswers answers;
    QList<std::chrono::milliseconds> pauses;
    // Replaces the pause counter installed by MessageBoxAnswers in order to keep each pause's
    // length. The answers object restores the seams when it goes.
    seams::current().retryPause = [&pauses](std::chrono::milliseconds pause) { pauses << pause; };

    FakeConnection connection { failures };
    connection.open = true; // an open connection is closed before the first attempt
    QCOMPARE(connection.baglantiAc(sonHataGoster), opened);
    QCOMPARE(connection.open, opened);

    // With failures 2, failed is 2, giving 3 opens, 3 closes (one before the first attempt plus
    // one after each failure), 2 pauses of 500 ms and 2 boxes. Failures 1000 is capped at
    // kBaglantiDenemeSayisi, with a pause and a box after every attempt, the last one included.
    const int failed = std::min(failures, kBaglantiDenemeSayisi);
    QCOMPARE(connection.opens, opened ? failed + 1 : kBaglantiDenemeSayisi);
    QCOMPARE(connection.closes, 1 + failed);
    QCOMPARE(pauses.size(), failed);
    QVERIFY(std::all_of(pauses.cbegin(), pauses.cend(),
        [](std::chrono::milliseconds pause) { return pause == std::chrono::milliseconds(500); }));

    QCOMPARE(answers.count(), failed + (finalDialog ? 1 : 0));
    // Each failure box shows its attempt's exception text unchanged, under the application
    // caption, with OK alone and no button texts of its own.
    for (int i = 0; i < failed; ++i) {
        const seams::MessageRequest &box = answers.requests().at(i);
        QCOMPARE(box.text, u"connect to 127.0.0.1:1 refused, attempt %1"_s.arg(i + 1));
        QCOMPARE(box.caption, u"Tovrane B2B"_s);
        QCOMPARE(box.buttons, QList<seams::MessageButton> { mbOK });
        QVERIFY(box.buttonTexts.isEmpty());
    }
    // The final dialog comes last, with its own text, the "Hata" caption and the error icon.
    if (finalDialog) {
        const seams::MessageRequest &last = answers.requests().constLast();
        QCOMPARE(last.text, u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s);
        QCOMPARE(last.caption, u"Hata"_s);
        QCOMPARE(last.icon, mtError);
    }
}

void TestUtils::dataSetHelpers()
{
    const QList<Field> fields { { u"STOKNO"_s, FieldType::Integer }, { u"ADI"_s, FieldType::Text },
        { u"SEC"_s, FieldType::Integer }, { u"TUTAR"_s, FieldType::Float } };
    // Starting at 7 shows that SeciliVarmi writes -1 into `row` when nothing is ticked.
    int row = 7;

    // A default DataSet, with no fields and no rows, has no data and nothing ticked, and these
    // calls must not fail.
    QVERIFY(!VeriVarmi(DataSet()));
    QVERIFY(!SeciliVarmi(DataSet(), &row));
    QCOMPARE(row, -1);

    // Fields but no rows still count as no data.
    DataSet basket(fields);
    QVERIFY(!VeriVarmi(basket));
    QVERIFY(!SeciliVarmi(basket));
    basket.appendRow({ 1, u"Fren balatası"_s, 0, 12.5 });
    basket.appendRow({ 2, u"Yağ filtresi"_s, 0, 1234.5 });
    basket.appendRow({ 3, u"Silecek"_s, 0, 3.0 });
    QVERIFY(VeriVarmi(basket));
    QVERIFY(!SeciliVarmi(basket, &row));
    QCOMPARE(row, -1);

    // setValue(row, column, value) ticks SEC, column 2, on the third line, and SeciliVarmi reports
    // that line through `row`.
    basket.setValue(2, 2, 1);
    QVERIFY(SeciliVarmi(basket, &row));
    QCOMPARE(row, 2);
    basket.setValue(1, 2, 1);
    QVERIFY(SeciliVarmi(basket, &row));
    QCOMPARE(row, 1);

    // A set without the tick column has nothing ticked rather than failing.
    DataSet noTicks({ { u"ADI"_s, FieldType::Text } });
    noTicks.appendRow({ u"x"_s });
    QVERIFY(!SeciliVarmi(noTicks));
}

void TestUtils::backgroundCallRunsWorkThenCompletion()
{
    struct Outcome {
        QThread *workThread = nullptr;
        QThread *completionThread = nullptr;
        int value = 0;
        int seen = 0;
    };
    // Each outcome is a shared pointer captured by both of its lambdas, so it outlives whichever
    // of the work and the completion finishes last.
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    MessageBoxAnswers answers;

    // The returned job is dropped at once; the work's result reaches only its own completion.
    AsyncBaslat([first] {
        first->workThread = QThread::currentThread();
        first->value = 1;
    })->Await([first] {
        first->completionThread = QThread::currentThread();
        first->seen = first->value;
    });
    AsyncBaslat([second] { second->value = 2; })->Await([second] { second->seen = second->value; });

    // QTRY_COMPARE spins this thread's event loop, where the completions run. The work ran on
    // another thread, the completion on this one.
    QTRY_COMPARE(first->seen, 1);
    QTRY_COMPARE(second->seen, 2);
    QVERIFY(first->workThread != nullptr && first->workThread != QThread::currentThread());
    QCOMPARE(first->completionThread, QThread::currentThread());
    // Neither call failed, so no box was shown.
    QCOMPARE(answers.count(), 0);
}

void TestUtils::backgroundWorkExceptionIsShownAfterCompletion()
{
    MessageBoxAnswers answers;
    auto events = std::make_shared<QStringList>();
    // Swaps the recorder for one that logs into the same list as the completion, so their order
    // can be checked.
    seams::current().messageBox = [events](const seams::MessageRequest &request) {
        *events << u"box: "_s + request.text + u" / "_s + request.caption
                + (request.icon == seams::MessageIcon::Error ? u" (error)"_s : QString());
        return seams::MessageButton::Ok;
    };
    AsyncBaslat([] { throw std::runtime_error("StokAraGetir failed: timeout"); })->Await([events] {
        *events << u"completion"_s;
    });
    // The completion runs although the work threw, and it comes first. The box that follows wraps
    // the exception text in a fixed lead-in, under the application caption, as an error.
    QTRY_COMPARE(events->size(), 2);
    QCOMPARE(*events,
        QStringList({ u"completion"_s,
            u"box: Beklenmeyen bir hata oluştu:\nStokAraGetir failed: timeout / Tovrane B2B "
            u"(error)"_s }));
}

void TestUtils::backgroundCompletionExceptionIsShown()
{
    MessageBoxAnswers answers;
    // An exception thrown by the completion itself is caught and shown the same way.
    AsyncBaslat([] {})->Await([] { throw std::logic_error("bad completion"); });
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(
        answers.requests().constFirst().text, u"Beklenmeyen bir hata oluştu:\nbad completion"_s);
}

void TestUtils::backgroundCompletionSkippedWhenContextIsGone()
{
    MessageBoxAnswers answers;
    auto ran = std::make_shared<bool>(false);
    // The semaphore holds the work until the window is gone, so the completion is sure to find its
    // context destroyed.
    auto release = std::make_shared<QSemaphore>();
    {
        QObject window;
        // The completion is bound to `window`, which the end of the block destroys while the work
        // is still waiting.
        AsyncBaslat([release] {
            release->acquire();
            throw std::runtime_error("late failure");
        })->Await([ran] { *ran = true; }, &window);
    }
    release->release();
    // The completion is skipped, yet the work's exception is still shown.
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.requests().constFirst().text, u"Beklenmeyen bir hata oluştu:\nlate failure"_s);
    QVERIFY(!*ran);
}

void TestUtils::retryFromWorkerShowsBoxesOnUiThread()
{
    MessageBoxAnswers answers;
    QThread *const uiThread = QThread::currentThread();
    auto boxThreads = std::make_shared<QList<QThread *>>();
    auto pauseThreads = std::make_shared<QList<QThread *>>();
    // Pauses are recorded on the worker while the test reads them later, so their list is guarded.
    // The box list is written only on the UI thread.
    QMutex pauseLock;
    seams::current().messageBox = [boxThreads](const seams::MessageRequest &request) {
        boxThreads->append(QThread::currentThread());
        return request.defaultButton;
    };
    seams::current().retryPause = [pauseThreads, &pauseLock](std::chrono::milliseconds) {
        const QMutexLocker lock(&pauseLock);
        pauseThreads->append(QThread::currentThread());
    };

    // Two failures: the third attempt opens, after two boxes and two pauses.
    auto connection = std::make_shared<FakeConnection>(FakeConnection { 2 });
    auto opened = std::make_shared<bool>(false);
    auto done = std::make_shared<bool>(false);
    AsyncBaslat([connection, opened] { *opened = connection->baglantiAc(1); })->Await([done] {
        *done = true;
    });
    // Waiting spins this thread's event loop, which is where boxes raised on the worker get shown.
    QTRY_VERIFY(*done);
    QVERIFY(*opened);
    QCOMPARE(boxThreads->size(), 2);
    QVERIFY(std::all_of(boxThreads->cbegin(), boxThreads->cend(),
        [uiThread](QThread *thread) { return thread == uiThread; }));
    const QMutexLocker lock(&pauseLock);
    QCOMPARE(pauseThreads->size(), 2);
    // The pauses ran on the worker, not on the UI thread.
    QVERIFY(pauseThreads->constFirst() != uiThread);
}

void TestUtils::retryAgainstStoppedListener()
{
    MessageBoxAnswers answers;
    RpcConnection connection;
    connection.setHost(u"127.0.0.1"_s);
    // Every attempt against this port is refused, as the expected box texts below show.
    connection.setPort(QString::number(closedPort()));

    QVERIFY(!BaglantiAc(connection, 1));
    QVERIFY(!connection.isOpen());
    // Eleven refused attempts give 11 pauses and 11 identical boxes naming host, port and the
    // refusal; the final dialog makes 12.
    QCOMPARE(answers.pauses(), 11);
    QCOMPARE(answers.count(), 12);
    for (int i = 0; i < 11; ++i) {
        const QString text = answers.requests().at(i).text;
        QCOMPARE(text,
            u"Sunucuya bağlanılamadı (127.0.0.1:%1, bağlantı reddedildi)"_s.arg(connection.port()));
    }
    QCOMPARE(
        answers.requests().constLast().text, u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s);
}

void TestUtils::retryReachesListenerThatAppearsAtThirdAttempt()
{
    MessageBoxAnswers answers;
    const quint16 port = closedPort();
    QTcpServer listener;
    int pauses = 0;
    // The listener opens on the port during the second pause, so the third attempt connects.
    seams::current().retryPause = [&](std::chrono::milliseconds) {
        if (++pauses == 2)
            QVERIFY(listener.listen(QHostAddress::LocalHost, port));
    };
    RpcConnection connection;
    connection.setHost(u"127.0.0.1"_s);
    connection.setPort(QString::number(port));

    QVERIFY(BaglantiAc(connection, 1));
    QVERIFY(connection.isOpen());
    // Two failed attempts give two boxes, and there is no final dialog because the connection
    // opened.
    QCOMPARE(pauses, 2);
    QCOMPARE(answers.count(), 2);

    // An open connection is closed and opened again.
    QVERIFY(BaglantiAc(connection, 1));
    QVERIFY(connection.isOpen());
    // The reopened connection reaches the listener as a pending connection.
    QTRY_VERIFY(listener.hasPendingConnections());
    connection.close();
}

void TestUtils::retryLetsFaultsOtherThanConnectionFailuresThrough()
{
    MessageBoxAnswers answers;
    int opens = 0;
    // A logic_error is not a connection failure: the retry neither pauses nor shows a box, and the
    // error leaves after the single attempt.
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
        BaglantiAc([] {}, [&opens] { ++opens, throw std::logic_error("wrong thread"); }, 1));
    QCOMPARE(opens, 1);
    QCOMPARE(answers.count(), 0);
}

// Runs the tests under a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
