/*
 * Declares the three records as X-macro lists. Each X(type, name, default) entry describes one
 * field, and TOVRANE_RECORD, which receives the class name, the unit tag "baglantiu" and the list,
 * is the whole class body. A field is therefore added, removed or given a new default by editing
 * only its X line. The list macros stay defined after this header, so any file that includes it
 * can expand them again.
 */
#pragma once

// The login record and the two order records the client exchanges with the server.

#include "server/recordjson.h"

// The identity of the logged-in user and machine. A fresh record has customer type 1 and version 1,
// every other number 0, every text empty and the registered flag false.
#define TSONUCBILGISI_FIELDS(X)                                                                    \
    X(QString, BILGISAYARID, {})                                                                   \
    X(QString, SaticiMail, {})                                                                     \
    X(qint32, Sirano, 0)                                                                           \
    X(QString, CariAdi, {})                                                                        \
    X(QString, SIFRE, {})                                                                          \
    X(qint32, SaticiNo, 0)                                                                         \
    X(qint32, CARINO, 0)                                                                           \
    X(qint32, AKTIF, 0)                                                                            \
    X(QString, Kullanicimail, {})                                                                  \
    X(QString, ADI, {})                                                                            \
    X(QString, SaticiTelefon, {})                                                                  \
    X(QString, carikod, {})                                                                        \
    X(bool, Varmi, false)                                                                          \
    X(QString, SaticiAdi, {})                                                                      \
    X(QString, BilgiSayarAdi, {})                                                                  \
    X(QString, Disip, {})                                                                          \
    X(QString, Icip, {})                                                                           \
    X(QString, BilgisayarKullanici, {})                                                            \
    X(qint32, MusteriTipi, 1)                                                                      \
    X(qint32, Version, 1)

// TSonucBilgisi reaches the server through ProxyCall::addLogin, which takes a std::optional of it,
// so a caller may pass std::nullopt in place of a login. MusteriTipi and Version are the only
// fields whose default is not zero, empty or false.
class TSonucBilgisi {
    TOVRANE_RECORD(TSonucBilgisi, "baglantiu", TSONUCBILGISI_FIELDS)
};

// The footer of one order, all texts.
#define TSIPARISDIPAYRINTI_FIELDS(X)                                                               \
    X(QString, SizinMesaj, {})                                                                     \
    X(QString, Durumu, {})                                                                         \
    X(QString, Veren, {})                                                                          \
    X(QString, Kargo, {})                                                                          \
    X(QString, BizimMesaj, {})                                                                     \
    X(QString, TeslimCinsi, {})                                                                    \
    X(QString, KargoCinsi, {})                                                                     \
    X(QString, SaticiNotu, {})

// TSiparisDipAyrinti has only QString fields, each starting as the empty text, so a fresh footer
// cannot be told apart from one the server sent with every text empty.
class TSiparisDipAyrinti {
    TOVRANE_RECORD(TSiparisDipAyrinti, "baglantiu", TSIPARISDIPAYRINTI_FIELDS)
};

// Numbers of orders in the states 2, 3, 5, 7, 6 and 4, in this field order.
#define TTUSSONUCLARI_FIELDS(X)                                                                    \
    X(qint32, Alindi, 0)                                                                           \
    X(qint32, Onaylandi, 0)                                                                        \
    X(qint32, ParcaliHazirlandi, 0)                                                                \
    X(qint32, SevkEdildi, 0)                                                                       \
    X(qint32, Hazirlandi, 0)                                                                       \
    X(qint32, Goruldu, 0)

// TTusSonuclari holds six qint32 counters, all starting at 0. The states listed above are not in
// numeric order, so find a state's field through that list, not by counting: state 7 is the fourth
// field, SevkEdildi.
class TTusSonuclari {
    TOVRANE_RECORD(TTusSonuclari, "baglantiu", TTUSSONUCLARI_FIELDS)
};
