#include "servicecommon.h"

#include "sampleservice.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace service {

[[noreturn]] void reject(const QString &what)
{
    throw ServiceError(what.toStdString());
}

QString shownNumber(double value)
{
    if (!std::isfinite(value))
        return u"bir sayı değil"_s;
    return QLocale(QLocale::Turkish).toString(value, 'f', QLocale::FloatingPointShortest);
}

void requireNumber(double value, double low, double high, const QString &name)
{
    if (!std::isfinite(value) || value < low || value > high)
        reject(
            u"%1 %2 ile %3 arasında olmalı, gönderilen: %4. Lütfen bu aralıkta bir değer girin."_s
                .arg(name, shownNumber(low), shownNumber(high), shownNumber(value)));
}

void requireRange(qint32 value, qint32 low, qint32 high, const QString &name)
{
    requireNumber(value, low, high, name);
}

QDateTime fromDayNumber(double day)
{
    const double whole = std::floor(day);
    const qint64 msecs = std::llround((day - whole) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(whole)), QTime(0, 0))
        .addMSecs(msecs);
}

Terms termsOf(bool campaign, double list, double campaignPrice, const std::array<double, 4> &rates)
{
    if (campaign)
        return { campaignPrice, {} };
    return { list, rates };
}

const QByteArray kOrderStateText = "CASE o.durum WHEN 2 THEN 'Alındı' WHEN 3 THEN 'Onaylandı' "
                                   "WHEN 4 THEN 'Görüldü' WHEN 5 THEN 'Parçalı Hazırlandı' "
                                   "WHEN 6 THEN 'Hazırlandı' WHEN 7 THEN 'Sevk Edildi' END";

namespace {

const LineAmounts kOrderLine(
    "ol.miktar", "ol.birimfiyat", "ol.ind1", "ol.ind2", "ol.ind3", "ol.ind4", "ol.kdv");
QByteArray orderTotal(const QByteArray &amount)
{
    return "(SELECT " + totalOf(amount) + " FROM siparissatir ol WHERE ol.idno = o.idno)";
}

} // namespace

const QByteArray kOrderGross = orderTotal(kOrderLine.gross);
const QByteArray kOrderNet = orderTotal(kOrderLine.net);
const QByteArray kOrderTax = orderTotal(kOrderLine.tax);

} // namespace service
