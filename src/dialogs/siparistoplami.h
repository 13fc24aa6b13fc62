#pragma once

// What the windows that show an order's lines share (the order detail, the open order balances):
// the totals computed from the lines, and the order's footer in the same labels and memos.

#include "platform/numberformat.h"
#include "server/baglantiu.h"

class DataSet;

// TUTAR and INDIRIMTUTAR summed with each running sum rounded to two decimals after every
// addition, so the totals match the lines as they show; the net; a fixed 20 percent tax of the
// net, whatever the lines' own rates; the grand total. An empty amount counts 0.
struct SiparisToplami {
    double toplam = 0;
    double indirim = 0;
    double net = 0;
    double vergi = 0;
    double genel = 0;
};
SiparisToplami siparisToplami(const DataSet &satirlar);

// The totals into a window's labels aratoplaml, indiriml, nettutarl, vergil and geneltoplaml (the
// grand total with at least two digits before the comma).
template <class Ui> void siparisToplaminiGoster(const Ui &ui, const SiparisToplami &t)
{
    ui.aratoplaml->setText(formatAmount(t.toplam));
    ui.indiriml->setText(formatAmount(t.indirim));
    ui.vergil->setText(formatAmount(t.vergi));
    ui.nettutarl->setText(formatAmount(t.net));
    ui.geneltoplaml->setText(formatAmountTwoDigits(t.genel));
}

// The footer into a window's labels _sipdurun, _teslimcinsi, _kargocinsi, _kargo, _veren and its
// memos _sizin and _bizim; every one of them plain text.
template <class Ui> void siparisDibiniGoster(const Ui &ui, const TSiparisDipAyrinti &dip)
{
    ui._sipdurun->setText(dip.Durumu());
    ui._teslimcinsi->setText(dip.TeslimCinsi());
    ui._kargocinsi->setText(dip.KargoCinsi());
    ui._kargo->setText(dip.Kargo());
    ui._veren->setText(dip.Veren());
    ui._sizin->setPlainText(dip.SizinMesaj());
    ui._bizim->setPlainText(dip.BizimMesaj());
}
