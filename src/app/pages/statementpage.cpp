/*
 * Builds the account statement page. The loader's work step fetches the statement rows for the
 * load input's account. Its install step adds or retypes BAKIYE and D, fills the running balance
 * row by row and formats the floats before the model gets the set. The grid keeps the server's row
 * order. The row menu, a double click and row activation all run H1Click. H1Click picks an invoice
 * or collection detail window by TURADI, fills it on the session's main connection and shows it
 * modally.
 */
#include "app/pages/statementpage.h"

#include "app/order/session.h"
#include "app/pages/pageloader.h"
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "dialogs/listepenceresi.h"
#include "platform/datasetmodel.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_statementpage.h"

#include <QAction>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The statement grid's columns in display order. CARINO and IDNO are hidden and not offered to the
// user, though H1Click still reads IDNO from the rows. Only BORC and ALACAK get footer sums;
// BAKIYE, being a running balance, has none.
QList<GridColumn> ekstreSutunlari()
{
    const Qt::Alignment sag = Qt::AlignRight | Qt::AlignVCenter;
    return {
        GridColumn(u"CARINO"_s).hide().notOffered(),
        { u"TARIH"_s, u"Tarih"_s },
        { u"TURADI"_s, u"Tür Adı"_s },
        { u"EVRAK"_s, u"Evrak No"_s },
        GridColumn(u"BORC"_s, u"Borç"_s).align(sag).total(SummaryKind::Sum),
        GridColumn(u"ALACAK"_s, u"Alacak"_s).align(sag).total(SummaryKind::Sum),
        { u"KUR"_s, u"Kur"_s },
        GridColumn(u"BAKIYE"_s, u"Bakiye"_s).align(sag),
        GridColumn(u"D"_s).align(Qt::AlignCenter),
        GridColumn(u"IDNO"_s).hide().notOffered(),
        { u"ACIKLAMA"_s, u"Açıklama"_s },
    };
}

// The statement with a floating-point BAKIYE and a text D: added when the server sent none,
// emptied when it sent them of another type, since the client writes them.
DataSet hesapSutunlariyla(const DataSet &ekstre)
{
    // columnIndex is negative for a missing column. When both columns exist with the right types,
    // the set is returned as it came.
    const int bakiye = ekstre.columnIndex(u"BAKIYE");
    const int d = ekstre.columnIndex(u"D");
    const bool bakiyeUygun = bakiye >= 0 && ekstre.fields().at(bakiye).type == FieldType::Float;
    const bool dUygun = d >= 0 && ekstre.fields().at(d).type == FieldType::Text;
    if (bakiyeUygun && dUygun)
        return ekstre;
    // New columns only ever go at the end, so every original column keeps its index and the copy
    // loop below can read ekstre at the same column number.
    QList<Field> alanlar = ekstre.fields();
    if (bakiye >= 0 && !bakiyeUygun)
        alanlar[bakiye].type = FieldType::Float;
    if (d >= 0 && !dUygun)
        alanlar[d].type = FieldType::Text;
    // BAKIYE is appended before D, so when both are missing BAKIYE lands at the old column count
    // and D one after it.
    if (bakiye < 0)
        alanlar.append(Field { u"BAKIYE"_s, FieldType::Float });
    if (d < 0)
        alanlar.append(Field { u"D"_s, FieldType::Text, 1 });
    DataSet sonuc(alanlar, ekstre.kind());
    sonuc.reserveRows(ekstre.rowCount());
    for (int satir = 0; satir < ekstre.rowCount(); ++satir) {
        QVariantList degerler;
        for (int sutun = 0; sutun < alanlar.size(); ++sutun) {
            // A cell starts empty when its column was appended (index past the old column count)
            // or retyped. So a retyped BAKIYE or D drops the server's value, which
            // EkstreBakiyeHesapla overwrites on every row anyway.
            const bool yeni = sutun >= ekstre.columnCount() || (sutun == bakiye && !bakiyeUygun)
                || (sutun == d && !dUygun);
            degerler.append(yeni ? QVariant() : ekstre.value(satir, sutun));
        }
        sonuc.appendRow(degerler);
    }
    return sonuc;
}

} // namespace

StatementPage::StatementPage(Session &session, QWidget *parent)
    : DataPage(
        session, { u"sccariekstre"_s, u"Cari Ekstre"_s, u"cxGrid5"_s, u"gifekstre"_s }, parent)
    , m_ui(std::make_unique<Ui::StatementPage>())
{
    m_ui->setupUi(this);
    m_ui->sccariekstreLayout->addWidget(grid());
    GridView &cxGrid5 = *grid();
    cxGrid5.setAccessibleName(u"Cari Ekstre"_s);
    listeGridiniKur(cxGrid5, ekstreSutunlari());
    // The rows keep the server's order, on which the running balance depends.
    cxGrid5.setSortingAllowed(false);
    cxGrid5.setDataSetModel(&model());

    // The actions come back in the order listed, so index 0 is "Hareket İncele".
    const QList<QAction *> popekstre = setRowMenu(u"popekstre"_s, { { u"H1", u"Hareket İncele" } });
    // The menu, the double click and activation all go through guarded, the same way, to the one
    // H1Click.
    connect(popekstre.at(0), &QAction::triggered, this, [this] { guarded([this] { H1Click(); }); });
    connect(
        &cxGrid5, &GridView::rowDoubleClicked, this, [this] { guarded([this] { H1Click(); }); });
    connect(&cxGrid5, &GridView::rowActivated, this, [this] { guarded([this] { H1Click(); }); });
    setShowHandler(&StatementPage::sccariekstreShow);
}

StatementPage::~StatementPage() = default;

void StatementPage::sccariekstreShow()
{
    // The job has three steps: work fetches, install computes the balance and fills the model, and
    // finished sizes the columns and reports a failure.
    PageLoader::Job<DataSet> job;
    // Every failure of the load, of the connection or of the call, ends in the one message.
    job.work = [](PageLoadInput &in) -> std::optional<DataSet> {
        try {
            // The account number comes from the load input, not from the session as in the detail
            // loaders.
            return sunucuCagir(*in.baglanti, 0,
                [&](TServerMethods1Client &proxy) { return proxy.CariEkstreVer(in.carino); });
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    // The balance is computed before FormatFloatFields runs, and the model only ever receives the
    // finished set.
    job.install = [this](DataSet &&rows) {
        EkstreBakiyeHesapla(rows);
        FormatFloatFields(rows);
        model().setDataSet(std::move(rows));
    };
    job.finished = [this](PageLoadOutcome outcome) {
        // A dropped load neither resizes the columns nor shows a message.
        if (outcome == PageLoadOutcome::Dropped)
            return;
        // Document numbers, notes and the footer's sums are read whole, not cut at a default
        // width.
        icerigeGoreSigdir(*grid());
        if (outcome == PageLoadOutcome::Failed)
            PageLoader::showFailure();
    };
    loader().start(std::move(job));
}

// Worked example: row 1 has BORC 100, ALACAK 0, giving bakiye 100 and D "B". Row 2 has BORC 0,
// ALACAK 100.004, giving bakiye -0.004; Round2 makes it 0, so D is " ".
void StatementPage::EkstreBakiyeHesapla(DataSet &ekstre)
{
    ekstre = hesapSutunlariyla(ekstre);
    const int borc = ekstre.columnIndex(u"BORC");
    const int alacak = ekstre.columnIndex(u"ALACAK");
    const int bakiyeSutunu = ekstre.columnIndex(u"BAKIYE");
    const int dSutunu = ekstre.columnIndex(u"D");
    // Starting at zero, the first row's balance is its own debit minus credit.
    double bakiye = 0;
    for (int satir = 0; satir < ekstre.rowCount(); ++satir) {
        bakiye += ekstre.value(satir, borc).toDouble() - ekstre.value(satir, alacak).toDouble();
        // The side follows the balance as it shows, so no letter stands next to "0,00".
        const double gorunen = Round2(bakiye);
        // BAKIYE keeps the unrounded sum, -0.004 in the example above; only the side letter uses
        // the rounded value.
        ekstre.setValue(satir, bakiyeSutunu, bakiye);
        ekstre.setValue(satir, dSutunu, gorunen > 0 ? u"B"_s : gorunen < 0 ? u"A"_s : u" "_s);
    }
}

// Exact names are tested before the substring. For example "Satış Faturası" contains "Fatura" and
// gives 2, while "tahsilat" in lower case gives 0.
int StatementPage::EvrakTuruBul(const QString &turAdi)
{
    if (turAdi == u"Tediye" || turAdi == u"Tahsilat")
        return 1;
    if (turAdi.contains(u"Fatura"))
        return 2;
    return 0;
}

void StatementPage::H1Click()
{
    // The focused line's data row, whatever the user's filter.
    const int satir = grid()->currentDataRow();
    // With no focused data row nothing opens; type 0 likewise opens nothing.
    if (satir < 0)
        return;
    const QString turAdi = rows().value(satir, u"TURADI").toString();
    // IDNO is the document number handed to whichever detail window opens.
    const qint32 evrakNo = satirNumarasi(rows(), satir, u"IDNO");
    switch (EvrakTuruBul(turAdi)) {
    case 2:
        FaturaGoster(evrakNo);
        break;
    case 1:
        TahsilatGoster(evrakNo);
        break;
    default:
        break;
    }
}

void StatementPage::FaturaGoster(qint32 evrakNo)
{
    // The window lives on the stack and is modal. Both loaders fill its models before EnIyile and
    // exec, so a failed connection still opens it, with the models as the window built them.
    Tayrinti_fatura pencere(window());
    FaturaAl(pencere.fatura(), evrakNo);
    FaturaAltAl(pencere.alt(), evrakNo);
    pencere.EnIyile();
    pencere.exec();
}

void StatementPage::TahsilatGoster(qint32 evrakNo)
{
    // sirano starts at 0, so if the call fails before SanalposSiranoVer runs, belgeyaz stays
    // hidden.
    qint32 sirano = 0;
    Tayrinti_tahsilat pencere(window());
    TahsilatAl(pencere.TAH(), evrakNo, sirano);
    pencere.EnIyile();
    pencere.belgeyaz()->setVisible(sirano > 0);
    pencere.con = &session().bagc();
    pencere.sirano = sirano;
    pencere.exec();
}

void StatementPage::FaturaAl(DataSetModel &fatura, qint32 evrakNo)
{
    // The account number comes from the session's info, unlike the page load, which uses the load
    // input's.
    const qint32 carino = session().sbilgi().CARINO();
    std::optional<DataSet> satirlar = sunucuCagir(session().bagc(), 1,
        [&](TServerMethods1Client &proxy) { return proxy.FaturaGetir(carino, evrakNo); });
    if (satirlar)
        fatura.setDataSet(std::move(*satirlar));
}

void StatementPage::FaturaAltAl(DataSetModel &alt, qint32 evrakNo)
{
    std::optional<DataSet> toplamlar = sunucuCagir(session().bagc(), 1,
        [&](TServerMethods1Client &proxy) { return proxy.FaturaAltGetir(evrakNo); });
    if (toplamlar)
        alt.setDataSet(std::move(*toplamlar));
}

void StatementPage::TahsilatAl(DataSetModel &tah, qint32 evrakNo, qint32 &sirano)
{
    // Both server calls run in one callback, sharing its connection. If Tahsilat throws, sirano is
    // never written and keeps the caller's 0.
    std::optional<DataSet> satirlar
        = sunucuCagir(session().bagc(), 1, [&](TServerMethods1Client &proxy) {
              DataSet bulunan = proxy.Tahsilat(evrakNo);
              sirano = proxy.SanalposSiranoVer(evrakNo);
              return bulunan;
          });
    if (satirlar)
        tah.setDataSet(std::move(*satirlar));
}
