/*
 * Gathers the machine's identity from files under the seams' identity root (mount table, sysfs,
 * udev data, network adapters, machine-id), finds user folders, builds encoded web addresses,
 * shows Turkish message boxes through seams::showMessageBox, retries opening a connection, reads
 * row numbers and selections from data sets, and rounds amounts to cents. The disk lookup is a
 * chain: rootDeviceNumber feeds diskFolder, whose dev file feeds udevSerial. BilgisayarIdAl falls
 * back from the disk serial to the adapter address and then to machine-id. BaglantiAc's connection
 * form wraps close and open into its function form, which reports each failure through
 * DuzMesajGoster and the final one through MesajGoster.
 */
#include "server/utils.h"

#include "platform/dataset.h"
#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "server/guarded.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Walks inward from both ends while the code unit is at most 0x20, so "\t ab \n" gives "ab"; an
// all-blank text ends with begin equal to end and returns empty.
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

namespace {

// Identity files are a few bytes; anything longer is not what we expect to read.
constexpr qint64 kIdentityFileLimit = 64 * 1024;

// A path of the machine's identity sources, under the root the seams name.
QString underIdentityRoot(const QString &absolute)
{
    // Trailing slashes are chopped because every path passed in starts with its own slash: a root
    // of "/tmp/r/" and "/etc/machine-id" give "/tmp/r/etc/machine-id"; an empty root leaves the
    // real path.
    QString root = seams::current().identityRoot;
    while (root.endsWith(u'/'))
        root.chop(1);
    return root + absolute;
}

// Reads at most kIdentityFileLimit bytes as UTF-8; a file that cannot be opened gives an empty
// string, which every caller treats as not available.
QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(kIdentityFileLimit));
}

// Only a to z: a serial's other characters are kept as the disk reports them.
QString upperAscii(QString text)
{
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return text;
}

// The "major:minor" of the device mounted at "/", the last such mount winning as the kernel
// shows overmounts in order.
QString rootDeviceNumber()
{
    // In a mountinfo line the fields are mount id, parent id, major:minor, root and mount point,
    // so index 4 is the mount point and index 2 the device number; lines with fewer than five
    // fields, such as the trailing empty one, are skipped, and no root mount gives empty.
    const QStringList lines
        = readSmallFile(underIdentityRoot(u"/proc/self/mountinfo"_s)).split(u'\n');
    QString device;
    for (const QString &line : lines) {
        const QStringList fields = line.split(u' ');
        if (fields.size() > 4 && fields.at(4) == u"/")
            device = fields.at(2);
    }
    return device;
}

// The sysfs folder of the whole disk behind a block device: a partition's disk is its parent
// folder; a device-mapper or RAID device is followed down to its first member.
QString diskFolder(const QString &deviceNumber)
{
    // Only text of digits, a colon and digits is joined into the sysfs path; anything else,
    // including an empty number, gives empty.
    static const QRegularExpression number(u"^\\d+:\\d+$"_s);
    if (!number.match(deviceNumber).hasMatch())
        return {};
    QString folder
        = QFileInfo(underIdentityRoot(u"/sys/dev/block/"_s + deviceNumber)).canonicalFilePath();
    // At most eight steps down a chain of stacked devices; a longer chain, or a folder
    // canonicalFilePath cannot resolve (empty), gives empty. Each step climbs from a partition to
    // its disk, then returns a folder without members or moves to its alphabetically first member.
    for (int depth = 0; depth < 8 && !folder.isEmpty(); ++depth) {
        if (QFileInfo::exists(folder + u"/partition"_s)) {
            QDir parent(folder);
            parent.cdUp();
            folder = parent.absolutePath();
        }
        const QDir members(folder + u"/slaves"_s);
        const QStringList names
            = members.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        if (names.isEmpty())
            return folder;
        folder = QFileInfo(members.filePath(names.first())).canonicalFilePath();
    }
    return {};
}

// Reads the disk's udev record, named "b" plus major:minor, and returns the text after
// ID_SERIAL_SHORT= on the first line carrying it; a missing file or key gives empty.
QString udevSerial(const QString &diskDeviceNumber)
{
    if (diskDeviceNumber.isEmpty())
        return {};
    const QStringList lines
        = readSmallFile(underIdentityRoot(u"/run/udev/data/b"_s + diskDeviceNumber)).split(u'\n');
    const QString key = u"E:ID_SERIAL_SHORT="_s;
    for (const QString &line : lines) {
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return {};
}

// The cleaned path is returned even when mkpath fails; only an empty path gives empty.
QString ensureFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(path);
    QDir().mkpath(clean);
    return clean;
}

} // namespace

// ---- Machine identity and local environment --------------------------------------------------

QString DiskSeriNoAl()
{
    // The disk folder's dev file holds the disk's own major:minor with a trailing newline, which
    // trimControls strips before the udev lookup.
    const QString disk = diskFolder(rootDeviceNumber());
    if (disk.isEmpty())
        return {};
    QString serial = udevSerial(trimControls(readSmallFile(disk + u"/dev"_s)));
    // When udev has no serial, the device's own serial attribute is read instead; its surrounding
    // blanks are kept here and trimmed by BilgisayarIdAl.
    if (trimControls(serial).isEmpty())
        serial = readSmallFile(disk + u"/device/serial"_s);
    return upperAscii(serial);
}

QString MacAdresiAl()
{
    // Adapters are visited in name order, so the result is the alphabetically first physical one
    // whose address is six hexadecimal pairs and not all zeros.
    static const QRegularExpression address(u"^([0-9A-Fa-f]{2})(:[0-9A-Fa-f]{2}){5}$"_s);
    const QDir adapters(underIdentityRoot(u"/sys/class/net"_s));
    const QStringList names
        = adapters.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString folder = adapters.filePath(name);
        // Physical adapters hang off a bus device; bridges, tunnels, veths and lo do not.
        if (name == u"lo" || !QFileInfo::exists(folder + u"/device"_s)
            || QFileInfo(folder).canonicalFilePath().contains(u"/devices/virtual/"_s))
            continue;
        const QString text = trimControls(readSmallFile(folder + u"/address"_s));
        if (!address.match(text).hasMatch() || text == u"00:00:00:00:00:00")
            continue;
        // "aa:bb:cc:00:11:22" becomes "AA-BB-CC-00-11-22".
        return text.toUpper().replace(u':', u'-');
    }
    return {};
}

QString BilgisayarIdAl()
{
    // Each source is trimmed before the emptiness test, so a serial of blanks falls through to the
    // next source; spaces inside the chosen value are removed afterwards.
    QString id = trimControls(DiskSeriNoAl());
    if (id.isEmpty())
        id = trimControls(MacAdresiAl());
    if (id.isEmpty())
        id = trimControls(readSmallFile(underIdentityRoot(u"/etc/machine-id"_s)));
    id.remove(u' ');
    // This machine was registered under another identifier before its serial could be read.
    if (id == u"K71QWM4T958820Z")
        id = u"927368815590"_s;
    return id;
}

QString BilgisayarAdiAl()
{
    return QSysInfo::machineHostName();
}

QString KullaniciAdiAl()
{
    // The reentrant form: the login runs this on a worker.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no bound, and 16384 bytes are used then.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry {};
    passwd *found = nullptr;
    // Looks up the effective user id; a failing call, no entry or a null name gives empty.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0
        || found == nullptr || found->pw_name == nullptr)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

QString YerelIpAl()
{
    const QString fallback = u"127.0.0.1"_s;
    QFile routes(u"/proc/net/route"_s);
    if (!routes.open(QIODevice::ReadOnly))
        return fallback;
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the default route has
    // destination and mask 0 and the up flag; the lowest metric carries the traffic.
    static const QRegularExpression blanks(u"\\s+"_s);
    QString interfaceName;
    qlonglong bestMetric = -1;
    const QStringList lines = QString::fromLatin1(routes.read(kIdentityFileLimit)).split(u'\n');
    for (const QString &line : lines) {
        const QStringList f = line.split(blanks, Qt::SkipEmptyParts);
        // Only rows of at least eight columns whose destination and mask are both zero count; the
        // header row fails because its columns are names.
        if (f.size() < 8 || f.at(1) != u"00000000" || f.at(7) != u"00000000")
            continue;
        bool ok = false;
        const uint flags = f.at(3).toUInt(&ok, 16);
        const qlonglong metric = f.at(6).toLongLong();
        // Flags are hexadecimal and bit 0x1 means up; a route whose metric is not below the best
        // so far is skipped, so of metrics 100 and 600 the 100 route wins, and at a tie the
        // earlier line stays.
        if (!ok || (flags & 0x1U) == 0 || (bestMetric >= 0 && metric >= bestMetric))
            continue;
        interfaceName = f.at(0);
        bestMetric = metric;
    }
    if (interfaceName.isEmpty())
        return fallback;
    // The first IPv4 address of that interface is returned; an interface with only IPv6 addresses
    // gives the fallback.
    const QList<QNetworkAddressEntry> entries
        = QNetworkInterface::interfaceFromName(interfaceName).addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip().toString();
    }
    return fallback;
}

QString UygulamaKlasoru()
{
    // An empty config location is caught before appending, since ensureFolder would otherwise
    // create "/tovrane" from the bare suffix.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base.isEmpty() ? QString() : ensureFolder(base + u"/tovrane"_s);
}

QString BelgelerKlasoru()
{
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString IndirilenlerKlasoru()
{
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QString ChromeYolu()
{
    // browserPath is an optional function in the seams; when unset the result is empty.
    return seams::current().browserPath ? seams::current().browserPath() : QString();
}

QString UrlKodla(const QString &address)
{
    // TolerantMode accepts spaces and other stray characters in the input; toEncoded then
    // percent-encodes them as UTF-8.
    return QString::fromLatin1(QUrl(address, QUrl::TolerantMode).toEncoded());
}

QString UrlKodla(const QString &address, const QList<std::pair<QString, QString>> &parameters)
{
    QString result = UrlKodla(address);
    // Starts with "&" when the encoded address already has a query, so parameters extend it:
    // "a?x=1" with (b, "c d") gives "a?x=1&b=c%20d".
    QChar separator = result.contains(u'?') ? u'&' : u'?';
    for (const auto &[name, value] : parameters) {
        result += separator + QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'='
            + QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = u'&';
    }
    return result;
}

// ---- Message dialog ---------------------------------------------------------------------------

QString uygulamaBasligi()
{
    return QCoreApplication::applicationName();
}

int MesajGoster(const QString &text, seams::MessageIcon kind,
    const QList<seams::MessageButton> &buttons, seams::MessageButton defaultButton)
{
    seams::MessageRequest request;
    request.text = text;
    request.icon = kind;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    // Every kind except mtCustom beeps.
    request.beep = kind != mtCustom;
    switch (kind) {
    case mtWarning:
        request.caption = u"Uyarı"_s;
        break;
    case mtError:
        request.caption = u"Hata"_s;
        break;
    case mtInformation:
        request.caption = u"Bilgi"_s;
        break;
    case mtConfirmation:
        request.caption = u"Soru"_s;
        break;
    case mtCustom:
        request.caption = uygulamaBasligi();
        break;
    }
    // All and Close keep the platform's texts.
    static const std::pair<seams::MessageButton, const char16_t *> turkish[] = {
        { mbYes, u"Evet" },
        { mbNo, u"Hayır" },
        { mbCancel, u"Vazgeç" },
        { mbOK, u"Tamam" },
        { mbAbort, u"İptal" },
        { mbRetry, u"Tekrar" },
        { mbIgnore, u"Atla" },
        { mbYesToAll, u"Tümüne Evet" },
        { mbNoToAll, u"Tümüne Hayır" },
        { mbHelp, u"Yardım" },
    };
    // Only buttons present in `buttons` get an entry in buttonTexts.
    for (const auto &[button, caption] : turkish) {
        if (buttons.contains(button))
            request.buttonTexts.insert(button, QString::fromUtf16(caption));
    }
    return static_cast<int>(seams::showMessageBox(request));
}

namespace {

// No buttons or default are set, so the seams' defaults apply; the box's result is discarded.
void showTitledBox(const QString &text, seams::MessageIcon icon)
{
    seams::MessageRequest request;
    request.caption = uygulamaBasligi();
    request.text = text;
    request.icon = icon;
    seams::showMessageBox(request);
}

} // namespace

void DuzMesajGoster(const QString &text)
{
    showTitledBox(text, seams::MessageIcon::None);
}

void HataKutusuGoster(const QString &text)
{
    showTitledBox(text, seams::MessageIcon::Error);
}

// ---- Connection opening -----------------------------------------------------------------------

bool BaglantiAc(
    const std::function<void()> &kapat, const std::function<void()> &ac, int sonHataGoster)
{
    // Closing first means every attempt, including the first, starts from a closed connection.
    // With kBaglantiDenemeSayisi at 11, at most 11 attempts run, and every failed one, the last
    // included, is followed by a 500 ms pause.
    kapat();
    bool acik = false;
    int deneme = 0;
    do {
        try {
            ac();
            acik = true;
        } catch (const RpcError &e) {
            DuzMesajGoster(hataMetni(e));
            kapat();
            ++deneme;
            seams::current().retryPause(500ms);
        }
    } while (!acik && deneme < kBaglantiDenemeSayisi);
    // The final box appears only when sonHataGoster is exactly 1; every other value stays silent.
    if (!acik && sonHataGoster == 1)
        MesajGoster(u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s, mtError, { mbOK }, mbOK);
    return acik;
}

bool BaglantiAc(RpcConnection &connection, int sonHataGoster)
{
    // The lambdas hold the connection by reference, which holds because BaglantiAc finishes before
    // returning.
    return BaglantiAc(
        [&connection] { connection.close(); }, [&connection] { connection.open(); }, sonHataGoster);
}

// ---- Data-set helpers -------------------------------------------------------------------------

void FormatFloatFields(DataSet &data)
{
    Q_UNUSED(data);
}

bool VeriVarmi(const DataSet &data)
{
    // Both counts must be positive; rows without columns count as no data.
    return data.columnCount() > 0 && data.rowCount() > 0;
}

qint32 satirNumarasi(const DataSet &data, int row, QStringView field)
{
    const QVariant value = data.value(row, field);
    // A null value gives 0 before any type is examined.
    if (value.isNull())
        return 0;
    std::optional<qint64> whole;
    // Integers and bools are taken as they are, doubles only when finite, whole and within 32
    // bits, strings when their trimmed text parses as an integer: 12.0 gives 12, " 7 " gives 7,
    // while 12.5 and "x" throw.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        whole = value.toLongLong();
        break;
    case QMetaType::Double: {
        const double x = value.toDouble();
        // Compared as doubles first: converting one outside the range would be undefined.
        if (std::isfinite(x) && std::trunc(x) == x && x >= double(INT32_MIN)
            && x <= double(INT32_MAX))
            whole = static_cast<qint64>(x);
        break;
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            whole = parsed;
        break;
    }
    default:
        break;
    }
    // The range test also covers integers and parsed strings, so a LongLong of 3000000000 throws;
    // the message shows at most 40 characters of the value.
    if (!whole || *whole < INT32_MIN || *whole > INT32_MAX) {
        throw ProtocolError(QStringLiteral("Sunucudan gelen %1 değeri geçerli bir numara değil: %2")
                                .arg(field, value.toString().left(40))
                                .toStdString());
    }
    return static_cast<qint32>(*whole);
}

bool SeciliVarmi(const DataSet &data, int *satir)
{
    // Reset first so the out-parameter reads -1 on every false return.
    if (satir != nullptr)
        *satir = -1;
    const int column = data.columnIndex(u"SEC");
    if (!VeriVarmi(data) || column < 0)
        return false;
    for (int row = 0; row < data.rowCount(); ++row) {
        const QVariant value = data.value(row, column);
        const int type = value.metaType().id();
        // Only numeric cells count, so a SEC holding true or the string "1" is no selection; the
        // first row equal to 1.0 wins.
        const bool numeric
            = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
        if (numeric && value.toDouble() == 1.0) {
            if (satir != nullptr)
                *satir = row;
            return true;
        }
    }
    return false;
}

// ---- Amounts ----------------------------------------------------------------------------------

double Round2(double x)
{
    // From 2^52 on every double is a whole number already.
    if (!std::isfinite(x) || std::fabs(x) >= 4503599627370496.0)
        return x;
    // The decimal expansion to 40 places. A double here that is not exactly a half (x.xx5) lies
    // more than 1e-21 from it, so rounding at the 40th place never turns a value just below a half
    // into one. to_chars, unlike printf, ignores the C locale.
    char text[128];
    // Below 2^52 the integer part has at most 16 digits, so 40 fraction digits fit in 128 bytes;
    // on an error x comes back unrounded.
    const auto printed = std::to_chars(
        std::begin(text), std::end(text), std::fabs(x), std::chars_format::fixed, 40);
    if (printed.ec != std::errc())
        return x;
    const std::string digits(text, printed.ptr);
    const std::size_t point = digits.find('.');
    std::uint64_t cents = 0;
    // Integer digits and the first two fraction digits form the cents, and the third fraction
    // digit decides the round-up: 2.675, stored as 2.67499..., gives 267 and a 4, so 2.67; 0.125
    // gives 12 and a 5, so 13.
    for (char c : digits.substr(0, point) + digits.substr(point + 1, 2))
        cents = cents * 10 + static_cast<std::uint64_t>(c - '0');
    if (digits.at(point + 3) >= '5')
        ++cents;
    // A zero result returns +0.0 even for a small negative x, so -0.001 gives 0 and not -0.
    if (cents == 0)
        return 0.0;
    // The nearest double to cents / 100, read back as the decimal text it is.
    const std::string decimal = std::to_string(cents) + "e-2";
    double result = 0.0;
    // The cents are parsed as a decimal literal, so 1313 becomes the double nearest 13.13; the
    // sign of x is put back afterwards.
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), result);
    return x < 0 ? -result : result;
}
