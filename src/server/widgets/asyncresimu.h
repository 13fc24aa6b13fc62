#pragma once

// A picture control that fetches its picture from a web address without blocking the window.
//
// Setting Url starts an HTTP GET (the same address again does nothing; a new one, also an empty
// one, cancels the transfer still running). A completed 2xx response whose Content-Type names a
// PNG, BMP or JPEG picture and whose body decodes as that kind replaces the picture; anything else
// (a failure, a timeout, another status or type, an empty, oversized or undecodable body) leaves
// the picture as it was, silently. The picture is drawn scaled to fit, keeping its proportions,
// centred, on a transparent background. Destroying the control stops its transfer; a reply that
// arrives afterwards reaches nobody. UI thread only.

#include <QImage>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class QNetworkReply;

class TAsyncResim : public QWidget {
    Q_OBJECT

public:
    // Larger bodies are not pictures we show; the transfer stops as soon as it is known.
    static constexpr qint64 kEnBuyukBoyut = 8 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kZamanAsimi { 30000 };

    explicit TAsyncResim(QWidget *parent = nullptr);
    ~TAsyncResim() override;

    const QString &Url() const { return FUrl; }
    void setUrl(const QString &url);

    // The picture shown; null before one has loaded.
    const QImage &Picture() const { return m_picture; }

    // The longest pause in a transfer before it is given up (kZamanAsimi unless set).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // True while a transfer runs.
    bool isLoading() const { return !FHTTPRequest.isNull(); }

Q_SIGNALS:
    // A new picture is shown.
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void IndirmeyiBaslat();
    void iptalEt();
    void VeriAliniyor(QNetworkReply *reply, qint64 received, qint64 total);
    void Geldi(QNetworkReply *reply);
    bool ResimYukle(const QString &contentType, const QByteArray &body);

    QString FUrl;
    QNetworkAccessManager FHTTPClient;
    QPointer<QNetworkReply> FHTTPRequest; // the running transfer, if any
    QImage m_picture;
    std::chrono::milliseconds m_timeout = kZamanAsimi;
};
