// The stock list page: the search bar's search, the list's columns and its width switch between
// separate price columns and one composed price cell.

#include "app/Unit1.h"

#include "app/busyindicator.h"
#include "app/gridgorunumu.h"
#include "app/pagecontrol.h"
#include "app/pageloader.h"
#include "dialogs/uppercasevalidator.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/widgets/gridview.h"
#include "server/guarded.h"
#include "server/proxim.h"
#include "server/utils.h"
#include "ui_Unit1.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared with the window's own width, unlike the basket page, which compares with the screen.
// The test is strictly greater, so a window exactly 1152 wide gets the composed price cell.
constexpr int kGenisPencere = 1152; // wider than this: separate price columns
// After a loaded search the tab shows the row count and this text, for example "42=Stok Listesi".
// A failed search or a clear puts back the plain "Stok Listesi".
const QString stokBasligi = u"=Stok Listesi"_s;
// Visibility and width calls reach the drawn column by this name, so it must match the column made
// in stokKolonlari.
const QString fiyatBilgisiAlani = u"FiyatBilgisi"_s; // no such field: the cell is drawn

// Letters the server's search does not know, typed into the search box.
QChar harfKatla(QChar c)
{
    // Each listed code point maps to a plain ASCII letter. Every other character, including plain
    // letters, comes back unchanged, and araeditKeyPress relies on this to tell whether anything
    // was folded.
    switch (c.unicode()) {
    case 0x011F:
        return u'g';
    case 0x00FC:
        return u'u';
    case 0x015F:
        return u's';
    case 0x00F6:
        return u'o';
    case 0x00E7:
        return u'c';
    case 0x011E:
        return u'G';
    case 0x00DC:
        return u'U';
    case 0x015E:
        return u'S';
    case 0x0130:
        return u'I';
    case 0x00D6:
        return u'O';
    case 0x00C7:
        return u'C';
    case 0x0131:
        return u'I';
    default:
        return c;
    }
}

double sayi(const DataSet &data, int row, QStringView field)
{
    return data.value(row, field).toDouble(); // null: 0
}

// "Fiyat Bilgisi": list, campaign (when there is one), net and VAT-inclusive price on lines.
QString fiyatBilgisiMetni(const DataSet &data, int row)
{
    // Lines end in CRLF, and fiyatBilgisiCiz trims the trailing one. A campaign price of 0 or
    // less, or a missing one, drops that line, which leaves three lines.
    const QString nl = u"\r\n"_s;
    QString text = u"Liste Fiyatı: "_s + formatAmount(sayi(data, row, u"LISTEFIYAT1")) + nl;
    const double kampanya = sayi(data, row, u"KAMPFIYAT");
    if (kampanya > 0)
        text += u"Kampanyalı Fiyat: "_s + formatAmount(kampanya) + nl;
    text += u"NetFiyat: "_s + formatAmount(sayi(data, row, u"NETFIYAT")) + nl;
    text += u"KDV li Fiyat: "_s + formatAmount(sayi(data, row, u"KDVDAHIL")) + nl;
    return text;
}

void fiyatBilgisiCiz(
    QPainter &painter, const QStyleOptionViewItem &option, const DataSet &data, int row)
{
    // The selection colour takes precedence over the stripes.
    QColor fill = gridRenkleri::tekSatir;
    if (option.state & QStyle::State_Selected)
        fill = gridRenkleri::secili;
    else if (option.index.row() % 2 == 0)
        fill = gridRenkleri::griSatir; // the stock list's even rows are the grey ones
    painter.fillRect(option.rect, fill);
    painter.setPen(Qt::black);
    painter.setFont(option.font);
    // Keeps a 10 px margin on each side and wraps the lines, right-aligned, inside the cell.
    painter.drawText(option.rect.adjusted(10, 0, -10, 0),
        Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
        fiyatBilgisiMetni(data, row).trimmed());
}

QList<GridColumn> stokKolonlari(QPixmap varResmi, QPixmap evetResmi)
{
    // Only Y uses this list. K has its own list, with an empty caption for 0, so items without a
    // campaign show nothing there.
    const QList<ImageComboItem> evetHayir = { { 0, {}, u"Hayır"_s }, { 1, evetResmi, u"Evet"_s } };
    return {
        GridColumn(u"DURUM"_s, u"Durum"_s, 1).as(ColumnKind::Status),
        GridColumn(u"DEPO2"_s, u"DEPO"_s, 1)
            .imageCombo({ { u"VAR"_s, varResmi, u"Var"_s } }, false)
            .hide(),
        GridColumn(u"OEM1"_s, u"Oem1"_s, 2).hide().total(SummaryKind::Count),
        GridColumn(u"OEM2"_s, u"Oem2"_s, 2).hide(),
        GridColumn(u"OEM3"_s, u"Oem3"_s, 2).hide(),
        GridColumn(u"BARKOD"_s, u"Barkod"_s, 2).wrapped(),
        GridColumn(u"ADI"_s, u"Açıklama"_s, 3),
        GridColumn(u"OEM4"_s, u"Oem4"_s, 2).hide(),
        GridColumn(u"STOK_STOKNO"_s, {}, 1).hide().notOffered(),
        GridColumn(u"FINISHKOD"_s, u"Finish Kod"_s, 2).hide(),
        GridColumn(u"URETICIKODU"_s, u"Üretici Kod"_s, 2).hide(),
        GridColumn(u"RESIM"_s, u"Resim"_s, 1)
            .imageCombo({ { 1, varResmi, u"Var"_s }, { 0, {}, u"Yok"_s } }, false),
        GridColumn(u"BARKOD_BARKODNO"_s, {}, 1).hide().notOffered(),
        GridColumn(u"DIGERADI"_s, u"Diğer Adı"_s, 3).hide(),
        GridColumn(u"DPKOD"_s, {}, 2).hide().notOffered(),
        GridColumn(u"OEMNO"_s, u"Oem No"_s, 2).hide(),
        GridColumn(u"BIRIM"_s, u"Birim"_s, 1).hide(),
        GridColumn(u"MARKA"_s, u"Marka"_s, 2),
        GridColumn(u"MODEL"_s, u"Model"_s, 2),
        GridColumn(u"ANAGRUP"_s, u"Ana Grup"_s, 2).hide(),
        GridColumn(u"OZELKOD"_s, u"Özel Kod"_s, 2),
        GridColumn(u"KALAN"_s, {}, 1).hide().notOffered(),
        GridColumn(u"PKOD"_s, {}, 1).hide().notOffered(),
        GridColumn(u"KDV"_s, {}, 1).hide(),
        GridColumn(u"ALINANSIPARIS"_s, {}, 1).hide().notOffered(),
        GridColumn(u"VERILENSIPARIS"_s, {}, 1).hide().notOffered(),
        GridColumn(u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s, 2).hide(),
        GridColumn(u"KAMPFIYAT"_s, u"Kampanyalı Fiyat"_s, 2).hide(),
        GridColumn(u"FIYAT"_s, u"Liste Fiyatı"_s, 2).hide(),
        GridColumn(u"Y"_s, u"Yeni"_s, 1).imageCombo(evetHayir, false),
        GridColumn(u"K"_s, u"Kampanyalı"_s, 1)
            .imageCombo({ { 0, {}, {} }, { 1, evetResmi, u"Evet"_s } }, false),
        GridColumn(u"INDIRIMYAZI"_s, u"İndirim Oran"_s, 2).align(Qt::AlignCenter),
        GridColumn(u"NETFIYAT"_s, u"Net Fiyatı"_s, 2).hide(),
        GridColumn(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s, 3),
        GridColumn(fiyatBilgisiAlani, u"Fiyat Bilgisi"_s, 2).drawnBy(fiyatBilgisiCiz),
    };
}

} // namespace

// Order matters: both page builders create a PageLoader on m_yuklemeKaynagi, so it must be created
// first.
void TForm1::sayfalariKur()
{
    m_yuklemeKaynagi = std::make_unique<PageLoadSource>(m_bagc, m_sbilgi);
    stokSayfasiniKur();
    sepetSayfasiniKur();
}

void TForm1::sayfalarMusteriTipineGore()
{
    // The layout keys are the grid name followed by the field. For example, KALAN on the stock
    // list is asked as "cxGrid1DBTableView1KALAN" and on the basket as "cxGridDBTableView1KALAN".
    // A column the layout hides also cannot be customized.
    for (const char16_t *alan : { u"KALAN", u"ALINANSIPARIS", u"VERILENSIPARIS", u"K" }) {
        const QString field = QString::fromUtf16(alan);
        const bool shown = m_duzen.columnShown(QString(u"cxGrid1DBTableView1"_s + field));
        m_cxGrid1->setColumnVisible(field, shown);
        m_cxGrid1->setColumnCustomizable(field, shown);
    }
    for (const char16_t *alan : { u"KALAN", u"DURUM" }) {
        const QString field = QString::fromUtf16(alan);
        const bool shown = m_duzen.columnShown(QString(u"cxGridDBTableView1"_s + field));
        m_cxGrid2->setColumnVisible(field, shown);
        m_cxGrid2->setColumnCustomizable(field, shown);
    }
    // Only KAMPFIYAT's customizability follows campaignColumns. Its visibility is set by
    // StokKolonlariniAyarla just below, from the window width and the customer type.
    m_cxGrid1->setColumnCustomizable(u"KAMPFIYAT", m_duzen.campaignColumns);
    StokKolonlariniAyarla();
}

void TForm1::stokSayfasiniKur()
{
    m_stok = std::make_unique<DataSetModel>();
    m_cxGrid1 = new GridView(m_ui->sstoklistesi);
    m_cxGrid1->setObjectName(u"cxGrid1"_s);
    auto *layout = new QVBoxLayout(m_ui->sstoklistesi);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_cxGrid1);

    QFont arial(u"Arial"_s);
    arial.setPixelSize(13);
    m_cxGrid1->setFont(arial);
    m_cxGrid1->setColumns(stokKolonlari(stokResmiVar(), evetResmi()));
    gridGorunumunuAyarla(*m_cxGrid1, GridSatirDuzeni::CiftSatirGri);
    m_cxGrid1->setHeaderHeight(40);
    m_cxGrid1->setIndicatorWidth(5);
    m_cxGrid1->setFooterVisible(true);
    m_cxGrid1->setGroupingAllowed(false);
    m_cxGrid1->setDataSetModel(m_stok.get());

    m_popstok = std::make_unique<QMenu>();
    m_popstok->setObjectName(u"popstok"_s);
    gridMenusuKur(*m_cxGrid1, *m_popstok,
        { { u"S2", u"Sepete Ekle" }, { u"B1", u"Sipariş Bakiyeleriniz" },
            { u"S3", u"Siparişleri Göster" }, { u"StokHareketleri1", u"Stok Hareketleri" } });

    // The loader is given the busy animation, the search box and the grid. cxGrid1Resize treats
    // the box being disabled as a sign that the list is frozen.
    m_stokYukleyici = std::make_unique<PageLoader>(*m_yuklemeKaynagi,
        PageLoader::Controls { m_ui->gifstokara, m_ui->araedit, m_cxGrid1 }, this);

    // The box upper-cases what is typed, and the event filter installed next handles Enter and the
    // folded letters.
    m_ui->araedit->setValidator(new UpperCaseValidator(m_ui->araedit));
    m_ui->araedit->installEventFilter(this);
    connect(m_ui->SpeedButton2, &QToolButton::clicked, this,
        [this] { guarded([this] { SpeedButton2Click(); }); });
    connect(m_ui->SpeedButton1, &QToolButton::clicked, this,
        [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(m_cxGrid1, &GridView::resized, this, &TForm1::cxGrid1Resize);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Enter starts a search and is consumed so the line edit does not also act on it. Any other
    // key goes through araeditKeyPress, and returning true stops it there.
    if (watched == m_ui->araedit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded([this] { aramaBaslat(); });
            return true;
        }
        return araeditKeyPress(key);
    }
    // The basket page's Show is acted on but still passed on to QWidget::eventFilter.
    if (watched == m_ui->ssepet && event->type() == QEvent::Show && !event->spontaneous())
        guarded([this] { ssepetShow(); });
    return QWidget::eventFilter(watched, event);
}

// Folds the typed letters the server's search does not know; the box shows them in upper case.
// True when the key was taken here: the folded text went into the box instead.
bool TForm1::araeditKeyPress(QKeyEvent *event)
{
    // Keys with no text, such as arrows or modifiers, give the same empty string after folding and
    // pass through untouched.
    const QString typed = event->text();
    QString folded = typed;
    for (QChar &c : folded)
        c = harfKatla(c);
    if (folded == typed)
        return false;
    m_ui->araedit->insert(folded);
    return true;
}

void TForm1::SpeedButton2Click()
{
    if (m_ui->araedit->isEnabled())
        aramaBaslat();
}

// Switches to the stock tab when another tab is showing. The grid's filter is cleared so an old
// filter cannot hide the new rows.
void TForm1::aramaBaslat()
{
    PageControl *pages = m_ui->sPageControl1;
    if (pages->currentWidget() != m_ui->sstoklistesi)
        pages->setCurrentWidget(m_ui->sstoklistesi);
    const QString aranan = m_ui->araedit->text(); // sent as typed, blanks and all
    m_cxGrid1->clearFilter();
    PageLoader::Job<DataSet> job;
    job.work = [aranan](PageLoadInput &in) -> std::optional<DataSet> {
        if (!BaglantiAc(*in.baglanti, 0))
            return std::nullopt;
        try {
            TServerMethods1Client proxy(*in.baglanti);
            DataSet rows = proxy.StokAraGetir(aranan, in.bilgi);
            FormatFloatFields(rows);
            in.baglanti->close();
            return rows;
        } catch (...) {
            return std::nullopt; // any failure of the call: the connection message
        }
    };
    job.install = [this](DataSet &&rows) { m_stok->setDataSet(std::move(rows)); };
    // Runs for every outcome, so the search text is always selected and focused again. A Dropped
    // outcome leaves the tab text as it is.
    job.finished = [this](PageLoadOutcome outcome) {
        m_ui->araedit->selectAll();
        m_ui->araedit->setFocus();
        const int index = m_ui->sPageControl1->indexOf(m_ui->sstoklistesi);
        if (outcome == PageLoadOutcome::Loaded) {
            m_ui->sPageControl1->setTabText(
                index, QString::number(m_stok->dataSet().rowCount()) + stokBasligi);
        } else if (outcome == PageLoadOutcome::Failed) {
            // The list is cleared so old results do not stay under the plain tab title.
            m_stok->clear();
            MesajGoster(
                u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s, mtError, { mbOK }, mbOK);
            m_ui->sPageControl1->setTabText(index, u"Stok Listesi"_s);
        }
        // The window changed size while the list was frozen.
        if (m_stokDuzeniBekliyor) {
            m_stokDuzeniBekliyor = false;
            StokKolonlariniAyarla();
        }
    };
    m_stokYukleyici->start(std::move(job));
}

// Clears the results only when a list was loaded. In every case it shows the stock tab, clears the
// filter and the box, and focuses the box.
void TForm1::SpeedButton1Click()
{
    if (!m_ui->araedit->isEnabled())
        return;
    if (m_stok->dataSet().columnCount() > 0) {
        m_stok->clear();
        m_ui->sPageControl1->setTabText(
            m_ui->sPageControl1->indexOf(m_ui->sstoklistesi), u"Stok Listesi"_s);
    }
    m_ui->sPageControl1->setCurrentWidget(m_ui->sstoklistesi);
    m_cxGrid1->clearFilter();
    m_ui->araedit->clear();
    m_ui->araedit->selectAll();
    m_ui->araedit->setFocus();
}

void TForm1::stokBosalt()
{
    m_stok->clear();
}

const DataSet &TForm1::stok() const
{
    return m_stok->dataSet();
}

GridView *TForm1::cxGrid1() const
{
    return m_cxGrid1;
}

void TForm1::cxGrid1Resize()
{
    // While the box is disabled, the relayout is only remembered in m_stokDuzeniBekliyor, and
    // aramaBaslat's finished step replays it once.
    if (m_ui->araedit->isEnabled())
        StokKolonlariniAyarla();
    else
        m_stokDuzeniBekliyor = true;
}

// A wide window gets separate price columns and 60 px rows. A narrow one gets the composed cell
// with 100 px rows for its up to four lines, with the OEM and price widths fixed after the weight
// fit. For example, a 1280 px window is wide, while 1152 px is narrow. Customer type 4 never sees
// KAMPFIYAT. beginUpdate and endUpdate batch the changes.
void TForm1::StokKolonlariniAyarla()
{
    m_cxGrid1->beginUpdate();
    const bool genis = width() > kGenisPencere;
    const bool kampanya = m_sbilgi.MusteriTipi() != 4;
    for (const char16_t *alan : { u"KDVDAHIL", u"NETFIYAT", u"LISTEFIYAT1" })
        m_cxGrid1->setColumnVisible(QString::fromUtf16(alan), genis);
    m_cxGrid1->setColumnVisible(u"KAMPFIYAT", genis && kampanya);
    m_cxGrid1->setColumnVisible(fiyatBilgisiAlani, !genis);
    m_cxGrid1->setRowHeight(genis ? 60 : 100);
    m_cxGrid1->fitColumnsByWeight(m_cxGrid1->width());
    if (!genis) {
        for (const char16_t *alan : { u"OEM1", u"OEM2", u"OEM3" })
            m_cxGrid1->setColumnWidth(QString::fromUtf16(alan), 80);
        m_cxGrid1->setColumnWidth(fiyatBilgisiAlani, 150);
    }
    m_cxGrid1->endUpdate();
}
