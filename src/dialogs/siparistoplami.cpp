/*
 * Adds up an order's lines into net, tax and grand totals, rounding to two decimals at each step.
 * For example, a net of 100.05 becomes 120.06 with tax, so the tax is 20.01.
 */
#include "dialogs/siparistoplami.h"

#include "platform/dataset.h"
#include "server/utils.h"

SiparisToplami siparisToplami(const DataSet &satirlar)
{
    const int tutar = satirlar.columnIndex(u"TUTAR");
    const int indirim = satirlar.columnIndex(u"INDIRIMTUTAR");
    SiparisToplami t;
    for (int satir = 0; satir < satirlar.rowCount(); ++satir) {
        t.toplam = Round2(t.toplam + satirlar.value(satir, tutar).toDouble());
        t.indirim = Round2(t.indirim + satirlar.value(satir, indirim).toDouble());
    }
    t.net = Round2(t.toplam - t.indirim);
    t.vergi = Round2(t.net * 1.2) - t.net;
    t.genel = Round2(t.net + t.vergi);
    return t;
}
