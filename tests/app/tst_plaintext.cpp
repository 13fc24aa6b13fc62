// Server text is untrusted: every label of every window built so far shows its text as plain
// text, so that markup from the server is never rendered and never loads a file. A window added
// later joins the list below.

#include "app/Unit1.h"
#include "app/girisformu.h"
#include "app/order/ONAYSIPU.h"
#include "app/order/siparisyolu.h"
#include "app/order/stokayarintiU.h"
#include "dialogs/acilisreklamu.h"
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_siparisu.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "dialogs/bakiyedegistiru.h"
#include "dialogs/bakiyesiparisleru.h"
#include "dialogs/dosyaindiru.h"
#include "dialogs/fiyatdegistiru.h"
#include "dialogs/formistekyeniu.h"
#include "dialogs/hareket_stoku.h"
#include "dialogs/kullanicikayitu.h"
#include "dialogs/mailformu.h"
#include "dialogs/raporformu.h"
#include "dialogs/seccariu.h"
#include "dialogs/tarihsecu.h"
#include "dialogs/tumsiparislerU.h"
#include "dialogs/webview.h"
#include "platform/dataset.h"
#include "platform/rpcconnection.h"
#include "server/baglantiu.h"
#include "support/closedport.h"
#include "support/messageboxanswers.h"
#include "support/recordingwebview.h"

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A connection to a port nobody listens on: the windows that load at creation find no server.
std::unique_ptr<RpcConnection> nowhere()
{
    // Each call makes a new connection to the loopback host on the port closedPort() gives, and
    // the caller owns it.
    auto connection = std::make_unique<RpcConnection>();
    connection->setHost(u"127.0.0.1"_s);
    connection->setPort(QString::number(closedPort()));
    return connection;
}

using WindowMaker = std::function<std::unique_ptr<QWidget>()>;

} // namespace

// Registers the std::function type with Qt's meta-type system so that a QTest data column can hold
// it and QFETCH can read it back.
Q_DECLARE_METATYPE(WindowMaker)

class TestPlainText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyLabelIsPlainText_data();
    void everyLabelIsPlainText();
    void markupFromTheServerIsShownAsText();
};

void TestPlainText::everyLabelIsPlainText_data()
{
    // A row holds a maker, not a window, so each window is built inside the test function after
    // the message box answers and the web view factory are in place.
    QTest::addColumn<WindowMaker>("make");
    const auto add
        = [](const char *name, WindowMaker make) { QTest::newRow(name) << std::move(make); };
    add("main window and its pages", [] { return std::make_unique<TForm1>(); });
    add("login", [] { return std::make_unique<Tgirisform>(); });
    add("stock item", [] { return std::unique_ptr<QWidget>(Tstokayarinti::Ac(nullptr, 1)); });
    add("order confirmation", [] {
        // The static keeps this connection alive for the rest of the run. In the user data request
        // and mail form rows, the temporary from nowhere() ends with the statement that makes the
        // window.
        static const auto connection = nowhere();
        return std::unique_ptr<QWidget>(
            TONAYSIP::Ac(nullptr, *connection, u"uyarı"_s, TSonucBilgisi(), u"1,00"_s));
    });
    add("customer selection", [] { return std::make_unique<Tseccari>(); });
    add("version download", [] { return std::make_unique<Tdosyaindir>(nullptr, 2, QUrl()); });
    add("request page", [] { return std::make_unique<Tformistekyeni>(); });
    add("opening advert", [] { return std::make_unique<Tacilisreklam>(); });
    add("user data request", [] {
        return std::unique_ptr<QWidget>(Tkullanicikayit::Ac(nullptr, *nowhere(), TSonucBilgisi()));
    });
    add("mail form", [] {
        return std::unique_ptr<QWidget>(Tmailform::Ac(nullptr, *nowhere(), TSonucBilgisi()));
    });
    add("reports", [] { return std::make_unique<Traporform>(); });
    add("open order balances", [] { return std::make_unique<Tbakiyesiparisler>(); });
    add("balance change", [] { return std::make_unique<Tbakiyedegistir>(); });
    add("price change", [] { return std::make_unique<Tfiyatdegistir>(); });
    add("date choice", [] { return std::make_unique<Ttarihsec>(); });
    add("order detail", [] { return std::make_unique<Tayrinti_siparis>(); });
    add("invoice detail", [] { return std::make_unique<Tayrinti_fatura>(); });
    add("collection detail", [] { return std::make_unique<Tayrinti_tahsilat>(); });
    add("stock movements",
        [] { return std::unique_ptr<QWidget>(Thareket_stok::Ac(nullptr, DataSet())); });
    add("all orders", [] { return std::make_unique<Ttumsiparisler>(); });
}

void TestPlainText::everyLabelIsPlainText()
{
    QFETCH(WindowMaker, make);
    // Declared before the window, so it outlives the window's creation and destruction.
    MessageBoxAnswers answers;
    // Any web view a window creates while this object is in scope is a RecordingWebView.
    ScopedWebViewFactory pages(
        [](QWidget *parent) { return std::make_unique<RecordingWebView>(parent); });
    const std::unique_ptr<QWidget> window = make();
    QVERIFY(window);
    QStringList rich;
    // findChildren searches recursively by default, so labels nested in panels and pages are
    // included.
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        // Any format other than Qt::PlainText is flagged, including Qt::AutoText, which renders
        // text that looks like markup.
        if (label->textFormat() != Qt::PlainText)
            rich.append(label->objectName().isEmpty() ? label->text() : label->objectName());
    }
    QVERIFY2(rich.isEmpty(), qPrintable(rich.join(u", "_s)));
}

// The discount text of a stock row, shown in the stock item dialog's caption.
void TestPlainText::markupFromTheServerIsShownAsText()
{
    // One stock row: stock number 1, K set to 0, and the discount text holding markup.
    DataSet liste({ { u"STOK_STOKNO"_s, FieldType::Integer }, { u"K"_s, FieldType::Integer },
        { u"INDIRIMYAZI"_s, FieldType::Text } });
    // The image tag names a file, so a label that rendered rich text would try to load it.
    const QString markup = u"<b>10</b><img src=\"/dev/zero\">"_s;
    liste.appendRow({ 1, 0, markup });
    const auto form = Tstokayarinti::Ac(nullptr, 1);
    stokDialogunuDoldur(*form, liste, 0, StokKaynagi::StokListesi, false);
    form->show();
    QCOMPARE(form->indirimoran()->textFormat(), Qt::PlainText);
    // The caption is the prefix followed by the markup unchanged, neither escaped nor stripped;
    // together with the PlainText check, the tags show as literal characters.
    QCOMPARE(form->indirimoran()->text(), u"İndirim: %"_s + markup);
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
