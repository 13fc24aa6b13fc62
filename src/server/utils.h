#pragma once

// The client's small shared routines: who this machine and user are, where files go, web
// addresses, the connection retry, the Turkish message dialog, amount rounding and the data-set
// helpers. None keeps state between calls; each asks the system afresh.

#include "platform/seams.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class DataSet;
class RpcConnection;

// ---- Machine identity and local environment --------------------------------------------------
// Safe on any thread. The identity sources are read under seams::current().identityRoot.

// The identifier the server knows this installation by: the serial of the disk holding the root
// file system, else the address of the first physical network adapter, else the system's
// machine-id; blanks removed. Empty when none is available; never throws.
QString BilgisayarIdAl();
// The root disk's serial number, ASCII letters upper-cased; empty when it cannot be read.
QString DiskSeriNoAl();
// The first physical adapter's address as "00-1A-2B-3C-4D-5E"; empty when there is none.
QString MacAdresiAl();
// The host name; empty when it cannot be read.
QString BilgisayarAdiAl();
// The login name of the user the process runs as; empty when it cannot be read.
QString KullaniciAdiAl();
// The IPv4 address of the interface that carries the default route, dotted; "127.0.0.1" when
// there is no default route or it has no IPv4 address.
QString YerelIpAl();

// Folders, each created when missing; no trailing separator. Empty when the system names none.
QString UygulamaKlasoru(); // settings: ~/.config/tovrane
QString BelgelerKlasoru(); // the user's Documents
QString IndirilenlerKlasoru(); // the user's Downloads

// The full path of Chrome (or Chromium), empty when none is installed.
QString ChromeYolu();

// A whole web address encoded for sending: non-ASCII and unsafe characters of the path, query and
// fragment percent-encoded (UTF-8); the address's own "?", "&" and "=" are kept as they are.
QString UrlKodla(const QString &address);
// The address followed by "?" and the parameters, each name and value percent-encoded on its own,
// so that a "&", "=", "#" or "+" inside a value (a firm name, for one) stays part of that value.
QString UrlKodla(const QString &address, const QList<std::pair<QString, QString>> &parameters);

// The text without the blanks and control characters (anything up to U+0020) at either end: what
// the forms' "is this field empty" checks look at.
QString trimControls(const QString &text);

// ---- Message dialog ---------------------------------------------------------------------------

// Kinds of the message dialog; mtCustom has no icon, no beep and the application title.
inline constexpr auto mtWarning = seams::MessageIcon::Warning;
inline constexpr auto mtError = seams::MessageIcon::Error;
inline constexpr auto mtInformation = seams::MessageIcon::Information;
inline constexpr auto mtConfirmation = seams::MessageIcon::Question;
inline constexpr auto mtCustom = seams::MessageIcon::None;

inline constexpr auto mbYes = seams::MessageButton::Yes;
inline constexpr auto mbNo = seams::MessageButton::No;
inline constexpr auto mbOK = seams::MessageButton::Ok;
inline constexpr auto mbCancel = seams::MessageButton::Cancel;
inline constexpr auto mbAbort = seams::MessageButton::Abort;
inline constexpr auto mbRetry = seams::MessageButton::Retry;
inline constexpr auto mbIgnore = seams::MessageButton::Ignore;
inline constexpr auto mbAll = seams::MessageButton::All;
inline constexpr auto mbNoToAll = seams::MessageButton::NoToAll;
inline constexpr auto mbYesToAll = seams::MessageButton::YesToAll;
inline constexpr auto mbHelp = seams::MessageButton::Help;
inline constexpr auto mbClose = seams::MessageButton::Close;

// The results MesajGoster returns, the values of the buttons pressed.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// The application's title, the caption of the plain and the error boxes.
QString uygulamaBasligi();

// The Turkish message dialog: caption by kind ("Uyarı", "Hata", "Bilgi", "Soru"; mtCustom the
// application title), the kind's beep, Turkish button texts, the focus on `defaultButton`, which
// must be one of `buttons`. Returns the value of the button pressed (mrYes, mrNo, ...). UI thread.
int MesajGoster(const QString &text, seams::MessageIcon kind,
    const QList<seams::MessageButton> &buttons, seams::MessageButton defaultButton);

// The plain box: the application title, the text, one button "OK". From any thread: a worker waits
// until the box has been closed on the UI thread.
void DuzMesajGoster(const QString &text);

// The application's error box for a failure nobody caught: a critical box with the application
// title and the text. From any thread, like DuzMesajGoster.
void HataKutusuGoster(const QString &text);

// ---- Connection opening -----------------------------------------------------------------------

inline constexpr int kBaglantiDenemeSayisi = 11;

// Closes the connection, then tries to open it up to 11 times. Each failed attempt shows the
// failure's own text in the plain box and pauses 500 ms (seams::current().retryPause) on the
// calling thread. When every attempt failed and `sonHataGoster` is 1, shows "Bağlantı Kurulamıyor
// Lütfen Tekrar Deneyin ...!". True when the connection is open on return. Any thread (the thread
// that owns the connection): the boxes run on the UI thread. Only failures to connect (RpcError)
// are retried; anything else is a fault of the caller and goes to it.
bool BaglantiAc(RpcConnection &connection, int sonHataGoster);
// The same over a close and an open operation; `ac` reports a failure by throwing an RpcError.
bool BaglantiAc(
    const std::function<void()> &kapat, const std::function<void()> &ac, int sonHataGoster);

// ---- Data-set helpers -------------------------------------------------------------------------

// Gives the floating-point columns the amount display "#,###,##0.00". Our data sets have one
// floating-point column type and DataSetModel shows every such column in that form, so this only
// states the loaders' intent; it changes no row.
void FormatFloatFields(DataSet &data);
// True when the data set holds rows.
bool VeriVarmi(const DataSet &data);
// True when some row's "SEC" is 1; `satir`, when given, receives that first row (the caller moves
// its grid's current row there), or -1 when there is none.
bool SeciliVarmi(const DataSet &data, int *satir = nullptr);
// A number of a server row that the client sends back or finds a line by (a line, order, stock
// or carrier number): a whole number within 32 bits, a float without a fraction included; 0 for
// a null cell or a missing column. Anything else throws ProtocolError with a Turkish text naming
// the field, so that the handler shows it in its error box and nothing is sent.
qint32 satirNumarasi(const DataSet &data, int row, QStringView field);

// ---- Amounts ----------------------------------------------------------------------------------

// x rounded to two decimals, halves away from zero, decided on the exact decimal value of the
// double: 1.115 (stored just below) gives 1.11, 0.125 (exact) gives 0.13. Not-a-number and
// infinities come back unchanged.
double Round2(double x);
