/*
 * Shows a picture downloaded from a web address, scaled to fit and centred. setUrl cancels any
 * running download and starts a new GET through FHTTPClient. Progress reports abort a reply that
 * grows past kEnBuyukBoyut, and the finished handler accepts only the reply still recorded as
 * current, with a 2xx status and a PNG, BMP or JPEG body. It then stores the decoded image,
 * repaints and emits changed. A failed download leaves the previous picture in place.
 */
#include "server/widgets/asyncresimu.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

TAsyncResim::TAsyncResim(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

TAsyncResim::~TAsyncResim()
{
    // The reply must not call back into a half-destroyed control.
    iptalEt();
}

void TAsyncResim::setUrl(const QString &url)
{
    // An unchanged address keeps the running download and the shown picture; an empty one cancels
    // the download but starts nothing and keeps the old picture.
    if (url == FUrl)
        return;
    FUrl = url;
    iptalEt();
    IndirmeyiBaslat();
}

void TAsyncResim::iptalEt()
{
    // The reply is taken and cleared before abort, and its connections to this control are cut, so
    // nothing it emits while aborting reaches Geldi or VeriAliniyor.
    QNetworkReply *running = FHTTPRequest;
    FHTTPRequest.clear();
    if (running == nullptr)
        return;
    running->disconnect(this);
    running->abort();
    running->deleteLater();
}

void TAsyncResim::IndirmeyiBaslat()
{
    if (FUrl.isEmpty())
        return;
    QNetworkRequest request { QUrl(FUrl) };
    // m_timeout's count is passed as milliseconds, the unit setTransferTimeout takes.
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    QNetworkReply *reply = FHTTPClient.get(request);
    FHTTPRequest = reply;
    connect(reply, &QNetworkReply::downloadProgress, this,
        [this, reply](qint64 received, qint64 total) { VeriAliniyor(reply, received, total); });
    // Each lambda captures its own reply, so Geldi can tell a stale reply from the current one.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Geldi(reply); });
}

void TAsyncResim::VeriAliniyor(QNetworkReply *reply, qint64 received, qint64 total)
{
    // total is -1 when the size is unknown, so then only the received count can pass the limit;
    // abort ends the reply with an error, which Geldi rejects.
    if (received > kEnBuyukBoyut || total > kEnBuyukBoyut)
        reply->abort();
}

void TAsyncResim::Geldi(QNetworkReply *reply)
{
    // Every finished reply is released, stale ones included, before it is compared with the
    // current one.
    reply->deleteLater();
    if (reply != FHTTPRequest)
        return;
    FHTTPRequest.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        return;
    if (reply->bytesAvailable() > kEnBuyukBoyut)
        return;
    const QByteArray body = reply->readAll();
    if (body.isEmpty())
        return;
    if (ResimYukle(QString::fromLatin1(reply->rawHeader("Content-Type")), body)) {
        update();
        Q_EMIT changed();
    }
}

bool TAsyncResim::ResimYukle(const QString &contentType, const QByteArray &body)
{
    // The subtype after "image/", compared whole: "image/png; charset=x" is no picture of ours.
    const QString kind = contentType.mid(6).toLower();
    QByteArray format;
    if (kind == u"png")
        format = "png";
    else if (kind == u"bmp")
        format = "bmp";
    else if (kind == u"jpeg" || kind == u"jpg")
        format = "jpeg";
    else
        return false;
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the announced kind: a PNG sent as JPEG is as wrong as a broken JPEG.
    reader.setAutoDetectImageFormat(false);
    QImage picture = reader.read();
    if (picture.isNull())
        return false;
    m_picture = std::move(picture);
    return true;
}

void TAsyncResim::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    // For a 400x300 picture in a 200x200 control, fitted is 200x150 and the target starts at (0,
    // 25).
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(
        QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}
