/*
 * Builds a PDF path in the Documents or home folder and fetches a PDF within one server attempt.
 * The file is written through QSaveFile, and its file URL is passed to the openUrl seam only when
 * the whole write succeeded.
 */
#include "server/pdfindir.h"

#include "server/sunucucagrisi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <exception>

QString pdfDosyaYolu(const QString &ad)
{
    QString klasor = BelgelerKlasoru();
    if (klasor.isEmpty() || !QFileInfo(klasor).isDir())
        klasor = QDir::homePath();
    return klasor + u'/' + ad + u".pdf";
}

namespace {

bool kaydet(const QString &yol, const QByteArray &veri)
{
    QSaveFile dosya(yol);
    // QSaveFile writes to a temporary file and replaces yol only on commit, so a short write
    // leaves no partial PDF at yol. The && chain stops at the first failure.
    return dosya.open(QIODevice::WriteOnly) && dosya.write(veri) == veri.size() && dosya.commit();
}

} // namespace

bool pdfIndirVeAc(RpcConnection &baglanti, const QString &yol,
    const std::function<QByteArray(TServerMethods1Client &, qint64 &boy)> &cagri)
{
    if (QFileInfo::exists(yol))
        QFile::remove(yol);
    const bool yazildi = sunucuCagirTekDeneme(baglanti, [&](TServerMethods1Client &proxy) {
        try {
            qint64 boy = 0;
            const QByteArray veri = cagri(proxy, boy);
            return boy != 0 && veri.size() == boy && kaydet(yol, veri);
        } catch (const std::exception &) {
            // The download fails silently: the user sees no receipt open and may ask again.
            return false;
        }
    });
    if (yazildi && seams::current().openUrl)
        seams::current().openUrl(QUrl::fromLocalFile(yol));
    return yazildi;
}
