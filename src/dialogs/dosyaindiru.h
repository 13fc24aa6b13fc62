#pragma once

// The version download: fetches the new installer into the Downloads folder, starts it and ends
// the client. A failed download is reported and ends the client too: the window never returns
// to its opener in production.

#include "dialogs/formdialog.h"

#include <QUrl>

#include <memory>

namespace Ui {
class Tdosyaindir;
}
class QNetworkAccessManager;
class QNetworkReply;

class Tdosyaindir : public FormDialog {
    Q_OBJECT

public:
    // `_y` is the version the server publishes; `adres` is where the installer lies.
    Tdosyaindir(QWidget *owner, int _y, const QUrl &adres);
    ~Tdosyaindir() override;

    static QString hedefYolu(); // the target file in the Downloads folder
    QUrl adres() const { return m_adres; }
    bool basladi() const { return m_basladi; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void StartDownload();
    void NetHTTPClient1ReceiveData(qint64 readCount, qint64 contentLength);
    void indirmeBitti();
    void NetHTTPClient1RequestError(const QString &error);
    void RunSetup(const QString &path);
    void bitir();

    const std::unique_ptr<Ui::Tdosyaindir> m_ui;
    std::unique_ptr<QNetworkAccessManager> m_NetHTTPClient1;
    QNetworkReply *m_NetHTTPRequest1 = nullptr; // owned by the manager, deleted with deleteLater
    QUrl m_adres;
    bool m_basladi = false;
    bool m_bitti = false;
};
