/*
 * Sums amount, discount and tax over the ticked basket lines, then derives the subtotal and the
 * grand total from the rounded sums.
 */
#include "app/order/sepettoplam.h"

#include "platform/dataset.h"
#include "server/utils.h"

SepetToplamlari sepetToplamlari(const DataSet &sepet)
{
    SepetToplamlari t;
    const int sec = sepet.columnIndex(u"SEC");
    const int tutar = sepet.columnIndex(u"TUTAR");
    const int indirim = sepet.columnIndex(u"INDIRIMTUTAR");
    const int vergi = sepet.columnIndex(u"VERGITUTARI");
    // Without a SEC column no line counts, and every total stays 0.
    if (sec < 0)
        return t;
    for (int row = 0; row < sepet.rowCount(); ++row) {
        if (sepet.value(row, sec).toInt() != 1)
            continue;
        // Rounding after each addition keeps the running sums at two decimals. Example: TUTAR 100,
        // INDIRIMTUTAR 10, VERGITUTARI 18 give aratoplam 90 and geneltoplam 108.
        t.toplam = Round2(t.toplam + sepet.value(row, tutar).toDouble());
        t.indirim = Round2(t.indirim + sepet.value(row, indirim).toDouble());
        t.vergi = Round2(t.vergi + sepet.value(row, vergi).toDouble());
    }
    t.aratoplam = Round2(t.toplam - t.indirim);
    t.geneltoplam = Round2(t.aratoplam + t.vergi);
    return t;
}
