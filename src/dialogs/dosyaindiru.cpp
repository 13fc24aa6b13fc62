/*
 * Downloads the installer from the given address into the downloads folder, runs it and ends the
 * process. The download starts on the window's first show or activation and reports its progress
 * as data arrives. When it finishes, the network error, the HTTP status, an empty body and the
 * announced length are checked before QSaveFile writes the file. Success and every failure both
 * pass through bitir, which ends the process; until then the window refuses to close.
 */
#include "dialogs/dosyaindiru.h"

#include "platform/processend.h"
#include "platform/seams.h"
#include "platform/widgets/fonts.h"
#include "server/utils.h"
#include "ui_dosyaindiru.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int clientVersion = 1;
constexpr int timeoutMs = 60000;

QString twoDecimals(double value)
{
    // The Turkish locale gives a decimal comma, and group separators are dropped, so 1536.5 reads
    // 1536,50.
    QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    turkish.setNumberOptions(QLocale::OmitGroupSeparator);
    return turkish.toString(value, 'f', 2);
}

} // namespace

Tdosyaindir::Tdosyaindir(QWidget *owner, int _y, const QUrl &adres)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tdosyaindir>())
    , m_NetHTTPClient1(std::make_unique<QNetworkAccessManager>())
    , m_adres(adres)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::Tool);
    setCentredOnScreen(true);
    m_ui->sLabel1->setFont(tahomaFont(27));
    m_ui->bilgi->setFont(tahomaFont(13, true));
    // With _y of 12, for example, the last line reads Version: 12-1.
    m_ui->sLabel1->setText(u"Tovrane B2B Programının\nYeni versiyonu indirilecektir\nLütfen "
                           u"Bekleyiniz...!\nVersion: "_s
        + QString::number(_y) + u'-' + QString::number(clientVersion));
}

Tdosyaindir::~Tdosyaindir() = default;

QString Tdosyaindir::hedefYolu()
{
    QString folder = IndirilenlerKlasoru();
    // Falls back to the home folder when no downloads folder is known.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + u"/TovraneSetup.exe"_s;
}

bool Tdosyaindir::event(QEvent *event)
{
    // Every activation asks for the download; only the first one starts it.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &Tdosyaindir::StartDownload);
    return FormDialog::event(event);
}

void Tdosyaindir::closeEvent(QCloseEvent *event)
{
    // The download cannot be cancelled: the window stays until it ends the process.
    if (m_basladi && !m_bitti)
        event->ignore();
    else
        FormDialog::closeEvent(event);
}

void Tdosyaindir::StartDownload()
{
    if (m_basladi)
        return;
    m_basladi = true;

    const QString target = hedefYolu();
    // Creates the folder and removes any earlier installer at that path before the new download
    // starts.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (QFile::exists(target))
        QFile::remove(target);

    QNetworkRequest request(m_adres);
    // The reply fails with a timeout error when no data moves for 60 seconds.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept",
        "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
    request.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    request.setHeader(QNetworkRequest::UserAgentHeader,
        u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        u"Chrome/60.0.3112.32 Safari/537.36"_s);
    // Accept-Encoding is left to Qt, which then also unpacks a compressed body.

    m_NetHTTPRequest1 = m_NetHTTPClient1->get(request);
    connect(m_NetHTTPRequest1, &QNetworkReply::downloadProgress, this,
        &Tdosyaindir::NetHTTPClient1ReceiveData);
    connect(m_NetHTTPRequest1, &QNetworkReply::finished, this, &Tdosyaindir::indirmeBitti);
}

void Tdosyaindir::NetHTTPClient1ReceiveData(qint64 readCount, qint64 contentLength)
{
    // An unknown length (-1) or a zero length leaves the display as it was.
    if (contentLength <= 0)
        return;
    // For 5 MB of 20 MB this gives 25,00 percent, 5,00/20,00 Mb and a bar at 250 of 1000.
    const double percent = double(readCount) / double(contentLength) * 100.0;
    m_ui->bilgi->setText(u"Bilgi: %"_s + twoDecimals(percent) + u"  İndirilen: "_s
        + twoDecimals(double(readCount) / 1024.0 / 1024.0) + u'/'
        + twoDecimals(double(contentLength) / 1024.0 / 1024.0) + u" Mb"_s);
    // Per mille, so that installers beyond 2 GB do not overflow the bar's int range.
    m_ui->ProgressBar1->setMaximum(1000);
    m_ui->ProgressBar1->setValue(int(std::min<qint64>(1000, readCount * 1000 / contentLength)));
}

void Tdosyaindir::indirmeBitti()
{
    QNetworkReply *reply = m_NetHTTPRequest1;
    m_NetHTTPRequest1 = nullptr;
    // The member is cleared and the reply is only scheduled for deletion, so it can still be read
    // below.
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError) {
        NetHTTPClient1RequestError(reply->errorString());
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any status outside 2xx, such as 404, is an error even when the network layer reported none.
    if (status < 200 || status > 299) {
        NetHTTPClient1RequestError(u"Sunucu %1 %2 yanıtını verdi."_s.arg(status).arg(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.isEmpty()) {
        NetHTTPClient1RequestError(u"İndirilen dosya boş."_s);
        return;
    }
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // A length header that differs from the body, for example 1000 announced and 900 received,
    // counts as an incomplete download.
    if (announced.isValid() && announced.toLongLong() != body.size()) {
        NetHTTPClient1RequestError(
            u"İndirilen dosya eksik: %1 bayt yerine %2 bayt geldi."_s.arg(announced.toLongLong())
                .arg(body.size()));
        return;
    }

    const QString target = hedefYolu();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial installer at the target path.
    QSaveFile file(target);
    // The chain stops at the first failing step, and the permissions are set before the commit.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(body) == body.size()
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::ExeOther)
        && file.commit();
    if (!written) {
        NetHTTPClient1RequestError(u"%1 dosyası yazılamadı: %2"_s.arg(
            QDir::toNativeSeparators(target), file.errorString()));
        return;
    }
    RunSetup(target);
}

void Tdosyaindir::NetHTTPClient1RequestError(const QString &error)
{
    MesajGoster(u"Hata Oluştu !\nHata: "_s + error, mtError, { mbOK }, mbOK);
    // An error also ends the process; the download is never retried here.
    bitir();
}

void Tdosyaindir::RunSetup(const QString &path)
{
    // The installer gets /silent. If it cannot be started, the error path reports this and still
    // ends the process.
    if (!seams::current().launchProcess(path, { u"/silent"_s })) {
        NetHTTPClient1RequestError(
            u"Kurulum programı başlatılamadı: %1"_s.arg(QDir::toNativeSeparators(path)));
        return;
    }
    bitir();
}

void Tdosyaindir::bitir()
{
    endProcessNow();
    // Only a replaced process end returns here; the window then gives way to its opener.
    m_bitti = true;
    done(Cancelled);
}
