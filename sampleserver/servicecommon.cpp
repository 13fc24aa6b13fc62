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
    // The fraction is the time of day on the wall clock. Worked out by plain arithmetic and kept
    // in UTC, which is that wall clock with no zone to look up: a local date-time takes a
    // process-wide lock for the time zone on every cell (the workers of a busy server queued on
    // it) and could move a time inside a daylight-saving change by an hour. The wire carries the
    // date and time as they read, with no zone.
    constexpr qint64 msecsPerDay = 86400000;
    const double whole = std::floor(day);
    qint64 msecs = std::llround((day - whole) * double(msecsPerDay));
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    if (msecs >= msecsPerDay) { // a fraction rounded up to the next midnight
        msecs -= msecsPerDay;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)), Qt::UTC);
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
