/*
 * Maps a stock status value to its description and a cached picture, and fills a status legend's
 * labels with those pictures. statusValue is the single gate for both statusDescription and
 * statusPicture, so a value gets a description exactly when it can get a picture, and anything it
 * rejects gives an empty text or a null pixmap.
 */
#include "platform/widgets/gridcolumn.h"

#include "platform/widgets/pictures.h"

#include <QLabel>
#include <QPixmapCache>

#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Accepts a whole number from 0 to 5, whether the variant holds an integer, a double or numeric
// text: 3, 3.0 and "3" all give 3, while 2.5, -1, 6 and non-numeric text give nullopt.
std::optional<int> statusValue(const QVariant &status)
{
    if (!status.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = status.toDouble(&ok);
    if (!ok || number != std::floor(number) || number < 0 || number > 5)
        return std::nullopt;
    return int(number);
}

} // namespace

QString statusDescription(const QVariant &status)
{
    static const QString texts[] = { u"Yok"_s, u"Var"_s, u"Telefon Açınız"_s, u"Yolda"_s,
        u"Özel Sipariş"_s, u"Tedarik Sürecinde"_s };
    const std::optional<int> value = statusValue(status);
    // The range check in statusValue keeps the index within the six texts.
    return value ? texts[*value] : QString();
}

QPixmap statusPicture(const QVariant &status, int size)
{
    const std::optional<int> value = statusValue(status);
    if (!value || size <= 0)
        return {};
    // Six pictures (durum0 to durum5): a coloured disc with a white sign, readable at 16 to 32
    // pixels. Qt's cache, so that no pixmap outlives the application object.
    const QString key = u"tovrane-status-%1-%2"_s.arg(*value).arg(size);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = svgPicture(u"durum"_s + QString::number(*value), QSize(size, size));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

void showStatusLegend(const StatusLegend &legend)
{
    const std::pair<QLabel *, int> pictures[] = {
        { legend.var, 1 },
        { legend.telefon, 2 },
        { legend.yolda, 3 },
        { legend.tedarik, 5 },
        { legend.ozel, 4 },
        { legend.yok, 0 },
    };
    // Each label of the legend must be set, since every one is written to.
    for (const auto &[label, status] : pictures)
        label->setPixmap(statusPicture(status, 16));
}
