#pragma once

// The basket's totals over its ticked lines ("SEC" = 1), each sum rounded to two decimals after
// every addition as the order confirmation expects them.

class DataSet;

struct SepetToplamlari {
    double toplam = 0; // TUTAR
    double indirim = 0; // INDIRIMTUTAR
    double vergi = 0; // VERGITUTARI
    double aratoplam = 0; // toplam - indirim
    double geneltoplam = 0; // aratoplam + vergi
};

SepetToplamlari sepetToplamlari(const DataSet &sepet);
