/*
 * Runs the stock search and shows its results. Enter in the search box or the "Ara" button starts
 * a loader job that sends the box's text to StokAraGetir and installs the rows. It then returns
 * focus to the box, captions the page with the row count and re-lays the columns.
 * StokKolonlariniAyarla switches, by window width, between separate price columns and one drawn
 * "Fiyat Bilgisi" cell, and sizes the rows and that cell from the rows. An event filter folds some
 * typed letters before the box sees them. Menu entries and a double click open the basket's stock
 * dialog or the movement windows for the focused item.
 */
#include "app/pages/stocklistpage.h"

#include "app/order/session.h"
#include "app/order/siparisyolu.h"
#include "app/pages/balancespage.h"
#include "app/pages/basketpage.h"
#include "app/pages/gridgorunumu.h"
#include "app/pages/pageloader.h"
#include "dialogs/hareket_stoku.h"
#include "dialogs/tumsiparislerU.h"
#include "dialogs/uppercasevalidator.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/gridmodel.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_stocklistpage.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolButton>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared with the top-level window's width, not the grid's.
constexpr int kGenisPencere = 1152; // wider than this: separate price columns
const QString stokBasligi = u"=Stok Listesi"_s;
const QString stokListesi = u"Stok Listesi"_s;
const QString fiyatBilgisiAlani = u"FiyatBilgisi"_s; // no such field: the cell is drawn

// Letters the server's search does not know, typed into the search box.
QChar harfKatla(QChar c)
{
    // Each listed code point maps to a plain ASCII letter of the same case, except 0x0131 and 'i',
    // which both map to upper-case 'I'. Every other character passes through unchanged.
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
    case u'i': // upper-cased by Turkish rules it is "İ", which folds to "I" like a typed one
        return u'I';
    default:
        return c;
    }
}

// "Fiyat Bilgisi": list, campaign (when there is one), net and VAT-inclusive price on lines.
QString fiyatBilgisiMetni(const DataSet &data, int row)
{
    // Every line, the last included, ends in CRLF, which callers trim. The campaign line appears
    // only for a positive KAMPFIYAT, so a row gives three or four lines.
    const QString nl = u"\r\n"_s;
    QString text = u"Liste Fiyatı: "_s + formatAmount(data.number(row, u"LISTEFIYAT1")) + nl;
    const double kampanya = data.number(row, u"KAMPFIYAT");
    if (kampanya > 0)
        text += u"Kampanyalı Fiyat: "_s + formatAmount(kampanya) + nl;
    text += u"NetFiyat: "_s + formatAmount(data.number(row, u"NETFIYAT")) + nl;
    text += u"KDV li Fiyat: "_s + formatAmount(data.number(row, u"KDVDAHIL")) + nl;
    return text;
}

void fiyatBilgisiCiz(
    QPainter &painter, const QStyleOptionViewItem &option, const DataSet &data, int row)
{
    // The cell is painted whole here. Selection wins, then even view rows are grey and odd rows
    // tekSatir. The parity comes from the view's row index, not from the data row passed in.
    QColor fill = gridRenkleri::tekSatir;
    if (option.state & QStyle::State_Selected)
        fill = gridRenkleri::secili;
    else if (option.index.row() % 2 == 0)
        fill = gridRenkleri::griSatir; // the stock list's even rows are the grey ones
    painter.fillRect(option.rect, fill);
    painter.setPen(Qt::black);
    painter.setFont(option.font);
    // The text sits 10 pixels in from each side; fiyatBilgisiGenisligi adds the same 2 × 10 so the
    // widest line fits.
    painter.drawText(option.rect.adjusted(10, 0, -10, 0),
        Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
        fiyatBilgisiMetni(data, row).trimmed());
}

// DEPO2's combo keys on the text "VAR" and RESIM's on 1 or 0; K shows no text for 0. LISTEFIYAT1,
// KAMPFIYAT and NETFIYAT start hidden and are switched by StokKolonlariniAyarla. FIYAT, also
// captioned "Liste Fiyatı", is never touched by that switch.
QList<GridColumn> stokKolonlari(QPixmap varResmi, QPixmap evetResmi)
{
    const QList<ImageComboItem> evetHayir = { { 0, {}, u"Hayır"_s }, { 1, evetResmi, u"Evet"_s } };
    return {
        GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status),
        GridColumn(u"DEPO2"_s, u"DEPO"_s)
            .imageCombo({ { u"VAR"_s, varResmi, u"Var"_s } }, false)
            .hide(),
        GridColumn(u"OEM1"_s, u"Oem1"_s).hide().total(SummaryKind::Count),
        GridColumn(u"OEM2"_s, u"Oem2"_s).hide(),
        GridColumn(u"OEM3"_s, u"Oem3"_s).hide(),
        GridColumn(u"BARKOD"_s, u"Barkod"_s).wrapped(),
        GridColumn(u"ADI"_s, u"Açıklama"_s),
        GridColumn(u"OEM4"_s, u"Oem4"_s).hide(),
        GridColumn(u"STOK_STOKNO"_s).hide().notOffered(),
        GridColumn(u"FINISHKOD"_s, u"Finish Kod"_s).hide(),
        GridColumn(u"URETICIKODU"_s, u"Üretici Kod"_s).hide(),
        GridColumn(u"RESIM"_s, u"Resim"_s)
            .imageCombo({ { 1, varResmi, u"Var"_s }, { 0, {}, u"Yok"_s } }, false),
        GridColumn(u"BARKOD_BARKODNO"_s).hide().notOffered(),
        GridColumn(u"DIGERADI"_s, u"Diğer Adı"_s).hide().as(ColumnRole::Name),
        GridColumn(u"DPKOD"_s).hide().notOffered(),
        GridColumn(u"OEMNO"_s, u"Oem No"_s).hide(),
        GridColumn(u"BIRIM"_s, u"Birim"_s).hide(),
        GridColumn(u"MARKA"_s, u"Marka"_s).as(ColumnRole::Name),
        GridColumn(u"MODEL"_s, u"Model"_s).as(ColumnRole::Name),
        GridColumn(u"ANAGRUP"_s, u"Ana Grup"_s).hide(),
        GridColumn(u"OZELKOD"_s, u"Özel Kod"_s),
        GridColumn(u"KALAN"_s).hide().notOffered().as(ColumnRole::Extra),
        GridColumn(u"PKOD"_s).hide().notOffered(),
        GridColumn(u"KDV"_s).hide(),
        GridColumn(u"ALINANSIPARIS"_s).hide().notOffered().as(ColumnRole::Extra),
        GridColumn(u"VERILENSIPARIS"_s).hide().notOffered().as(ColumnRole::Extra),
        GridColumn(u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s).hide(),
        GridColumn(u"KAMPFIYAT"_s, u"Kampanyalı Fiyat"_s).hide(),
        GridColumn(u"FIYAT"_s, u"Liste Fiyatı"_s).hide(),
        GridColumn(u"Y"_s, u"Yeni"_s).imageCombo(evetHayir, false),
        GridColumn(u"K"_s, u"Kampanyalı"_s)
            .imageCombo({ { 0, {}, {} }, { 1, evetResmi, u"Evet"_s } }, false),
        GridColumn(u"INDIRIMYAZI"_s, u"İndirim Oran"_s).align(Qt::AlignCenter).as(ColumnRole::Name),
        GridColumn(u"NETFIYAT"_s, u"Net Fiyatı"_s).hide(),
        GridColumn(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s),
        GridColumn(fiyatBilgisiAlani, u"Fiyat Bilgisi"_s)
            .drawnBy(fiyatBilgisiCiz)
            .readAs([](const DataSet &data, int row) {
                // The same lines as the drawn cell, joined by ", " into a single line.
                return fiyatBilgisiMetni(data, row).trimmed().replace(u"\r\n"_s, u", "_s);
            }),
    };
}

// The stock number of the grid's focused line, the one the movement windows open for; nothing
// without a focused line.
std::optional<int> odaktakiStokNo(const GridView &grid, const DataSet &stok)
{
    const int satir = grid.currentDataRow();
    if (satir < 0)
        return std::nullopt;
    return satirNumarasi(stok, satir, u"STOK_STOKNO");
}

} // namespace

StockListPage::StockListPage(
    Session &session, BasketPage &sepet, const AramaCubugu &arama, QWidget *parent)
    : DataPage(session, { u"sstoklistesi"_s, stokListesi, u"cxGrid1"_s, u"gifstokara"_s }, parent,
        arama.araedit)
    , m_ui(std::make_unique<Ui::StockListPage>())
    , m_sepet(sepet)
    , m_arama(arama)
{
    m_ui->setupUi(this);
    m_ui->sstoklistesiLayout->addWidget(grid());

    GridView *cxGrid1 = grid();
    cxGrid1->setFont(pixelFont(u"Arial"_s, 13));
    cxGrid1->setColumns(stokKolonlari(stokResmiVar(), evetResmi()));
    gridGorunumunuAyarla(*cxGrid1, GridSatirDuzeni::CiftSatirGri);
    cxGrid1->setHeaderHeight(40);
    cxGrid1->setIndicatorWidth(5);
    cxGrid1->setFooterVisible(true);
    cxGrid1->setGroupingAllowed(false);
    cxGrid1->setElasticColumn(u"ADI");
    cxGrid1->setFitToContent(true);

    // The actions come back in the order listed; the connects below index them 0 to 3 in that same
    // order.
    const QList<QAction *> popstok = setRowMenu(u"popstok"_s,
        { { u"S2", u"Sepete Ekle" }, { u"B1", u"Sipariş Bakiyeleriniz" },
            { u"S3", u"Siparişleri Göster" }, { u"StokHareketleri1", u"Stok Hareketleri" } });
    connect(popstok.at(0), &QAction::triggered, this, [this] { guarded([this] { S2Click(); }); });
    connect(popstok.at(1), &QAction::triggered, this, [this] { guarded([this] { B1Click(); }); });
    connect(popstok.at(2), &QAction::triggered, this, [this] { guarded([this] { S3Click(); }); });
    connect(popstok.at(3), &QAction::triggered, this,
        [this] { guarded([this] { StokHareketleri1Click(); }); });
    // A double click and row activation both end in S2Click through cxGrid1DBTableView1DblClick.
    connect(cxGrid1, &GridView::rowDoubleClicked, this,
        [this] { guarded([this] { cxGrid1DBTableView1DblClick(); }); });
    connect(cxGrid1, &GridView::rowActivated, this,
        [this] { guarded([this] { cxGrid1DBTableView1DblClick(); }); });
    cxGrid1->setAccessibleName(stokListesi);

    // The validator upper-cases by Turkish rules. This is why harfKatla must fold a typed 'i'
    // before it would become "İ".
    m_arama.araedit->setValidator(
        new UpperCaseValidator(UpperCaseValidator::Rules::Turkish, m_arama.araedit));
    // The filter sees the box's keys before QLineEdit does, so Enter and the folded letters can be
    // taken in eventFilter.
    m_arama.araedit->installEventFilter(this);
    connect(m_arama.SpeedButton2, &QToolButton::clicked, this,
        [this] { guarded([this] { SpeedButton2Click(); }); });
    connect(m_arama.SpeedButton1, &QToolButton::clicked, this,
        [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(cxGrid1, &GridView::resized, this, &StockListPage::cxGrid1Resize);
}

StockListPage::~StockListPage() = default;

void StockListPage::applyCustomerLayout()
{
    const CustomerLayout &duzen = session().layout();
    // Each of the four columns is visible and customizable only when the layout shows
    // "cxGrid1DBTableView1" plus its field, for example "cxGrid1DBTableView1KALAN".
    for (const char16_t *alan : { u"KALAN", u"ALINANSIPARIS", u"VERILENSIPARIS", u"K" }) {
        const QString field = QString::fromUtf16(alan);
        const bool shown = duzen.columnShown(QString(u"cxGrid1DBTableView1"_s + field));
        grid()->setColumnVisible(field, shown);
        grid()->setColumnCustomizable(field, shown);
    }
    grid()->setColumnCustomizable(u"KAMPFIYAT", duzen.campaignColumns);
    // Runs last, so the width switch decides KAMPFIYAT's visibility; here KAMPFIYAT only gets its
    // customizable flag.
    StokKolonlariniAyarla();
}

void StockListPage::accountChanged()
{
    stokBosalt();
    setCaption(u"0"_s + stokBasligi);
}

bool StockListPage::eventFilter(QObject *watched, QEvent *event)
{
    // Return and Enter start the search and are consumed. Other keys are consumed only when
    // araeditKeyPress inserted folded text in their place.
    if (watched == m_arama.araedit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded([this] { aramaBaslat(); });
            return true;
        }
        return araeditKeyPress(key);
    }
    return DataPage::eventFilter(watched, event);
}

// Folds the typed letters the server's search does not know; the box shows them in upper case.
// True when the key was taken here: the folded text went into the box instead.
bool StockListPage::araeditKeyPress(QKeyEvent *event)
{
    // Keys whose text folds to itself, including keys with empty text such as arrows, return false
    // and reach the box untouched. Otherwise the folded text is inserted and the original key is
    // swallowed.
    const QString typed = event->text();
    QString folded = typed;
    for (QChar &c : folded)
        c = harfKatla(c);
    if (folded == typed)
        return false;
    m_arama.araedit->insert(folded);
    return true;
}

void StockListPage::SpeedButton2Click()
{
    // An enabled box stands for no search running, as in cxGrid1Resize, so a click during a search
    // does nothing.
    if (m_arama.araedit->isEnabled())
        aramaBaslat();
}

void StockListPage::aramaKutusunaDon()
{
    // With everything selected, the next typing replaces the previous search text.
    m_arama.araedit->selectAll();
    m_arama.araedit->setFocus();
}

void StockListPage::aramaBaslat()
{
    bringToFront();
    // Captured by value, so the job never reads the box after it starts.
    const QString aranan = m_arama.araedit->text(); // sent as typed, blanks and all
    // Cleared first, so a filter from the previous list cannot hide the new rows.
    grid()->clearFilter();
    PageLoader::Job<DataSet> job;
    job.work = [aranan](PageLoadInput &in) -> std::optional<DataSet> {
        try {
            return sunucuCagir(*in.baglanti, 0, [&](TServerMethods1Client &proxy) {
                DataSet rows = proxy.StokAraGetir(aranan, in.bilgi);
                FormatFloatFields(rows);
                return rows;
            });
        } catch (...) {
            return std::nullopt; // any failure of the call: the connection message
        }
    };
    job.install = [this](DataSet &&rows) { model().setDataSet(std::move(rows)); };
    // Focus returns to the box for every outcome, a dropped load included. For example, 25 rows
    // give the caption "25=Stok Listesi". On failure the previous rows are cleared and the caption
    // loses its count.
    job.finished = [this](PageLoadOutcome outcome) {
        aramaKutusunaDon();
        if (outcome == PageLoadOutcome::Loaded) {
            setCaption(QString::number(rows().rowCount()) + stokBasligi);
        } else if (outcome == PageLoadOutcome::Failed) {
            model().clear();
            PageLoader::showFailure();
            setCaption(stokListesi);
        }
        // The rows' heights and the price column follow the new rows (and a size the window
        // took while the list was frozen).
        StokKolonlariniAyarla();
    };
    loader().start(std::move(job));
}

void StockListPage::SpeedButton1Click()
{
    if (!m_arama.araedit->isEnabled())
        return;
    // The clear and the caption reset happen only when a set with columns is loaded.
    if (rows().columnCount() > 0) {
        model().clear();
        setCaption(stokListesi);
    }
    bringToFront();
    grid()->clearFilter();
    m_arama.araedit->clear();
    aramaKutusunaDon();
}

void StockListPage::stokBosalt()
{
    model().clear();
}

const DataSet &StockListPage::stok() const
{
    return rows();
}

void StockListPage::S2Click()
{
    m_sepet.stokSatiriniAc(stok(), grid()->currentDataRow(), StokKaynagi::StokListesi);
}

void StockListPage::B1Click()
{
    BakiyeSiparisleriGoster(session(), window());
}

void StockListPage::S3Click()
{
    // Nothing opens without a focused row. Both windows get the main connection and the session's
    // info.
    if (const std::optional<int> stokno = odaktakiStokNo(*grid(), stok()))
        SiparisHareketleriGoster(window(), session().bagc(), session().sbilgi(), *stokno);
}

void StockListPage::StokHareketleri1Click()
{
    if (const std::optional<int> stokno = odaktakiStokNo(*grid(), stok()))
        StokHareketleriGoster(window(), session().bagc(), session().sbilgi(), *stokno);
}

void StockListPage::cxGrid1DBTableView1DblClick()
{
    S2Click();
}

void StockListPage::cxGrid1Resize()
{
    // During a search the list is laid out when its rows come.
    if (m_arama.araedit->isEnabled())
        StokKolonlariniAyarla();
}

// Each label plus the widest amount text the model holds for the matching column is measured in
// the view's font. The widest of the four lines, plus the 10-pixel margins on both sides and 8
// more, is returned; a 170-pixel line gives 198. KAMPFIYAT counts even when no row has a campaign
// price.
int StockListPage::fiyatBilgisiGenisligi() const
{
    const GridView *cxGrid1 = grid();
    const GridModel *model = cxGrid1->model();
    const QFontMetrics metrics(cxGrid1->view()->font());
    int widest = 0;
    for (const auto &[baslik, alan] : { std::pair { u"Liste Fiyatı: ", u"LISTEFIYAT1" },
             std::pair { u"Kampanyalı Fiyat: ", u"KAMPFIYAT" },
             std::pair { u"NetFiyat: ", u"NETFIYAT" },
             std::pair { u"KDV li Fiyat: ", u"KDVDAHIL" } }) {
        const QString tutar = model->widestAmountText(cxGrid1->columnOf(QString::fromUtf16(alan)));
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf16(baslik) + tutar));
    }
    return widest + 2 * 10 + 8; // the cell's margins and a little air
}

void StockListPage::StokKolonlariniAyarla()
{
    GridView *cxGrid1 = grid();
    // Changes between beginUpdate and endUpdate reach the grid as one update.
    cxGrid1->beginUpdate();
    // Worked example: at a window width of 1280, the separate price columns show (KAMPFIYAT only
    // with campaignColumns) and rows are one line tall. At 1024, the drawn cell shows and rows are
    // three lines tall, or four when some row has KAMPFIYAT > 0.
    const bool genis = window()->width() > kGenisPencere;
    const bool kampanya = session().layout().campaignColumns;
    for (const char16_t *alan : { u"KDVDAHIL", u"NETFIYAT", u"LISTEFIYAT1" })
        cxGrid1->setColumnVisible(QString::fromUtf16(alan), genis);
    cxGrid1->setColumnVisible(u"KAMPFIYAT", genis && kampanya);
    cxGrid1->setColumnVisible(fiyatBilgisiAlani, !genis);
    // Rows as tall as what they hold: one line wide, the price lines narrow (the campaign
    // line only where some row has a campaign price).
    const DataSet &stok = rows();
    bool kampanyaSatiri = false;
    // The scan stops at the first row with a campaign price.
    for (int satir = 0; satir < stok.rowCount() && !kampanyaSatiri; ++satir)
        kampanyaSatiri = stok.number(satir, u"KAMPFIYAT") > 0;
    cxGrid1->setRowHeight(cxGrid1->contentRowHeight(genis ? 1 : (kampanyaSatiri ? 4 : 3)));
    // An amount is never wrapped or cut: the price column is as wide as its longest line. The
    // grid fits the columns anew once this turn of the event loop is over.
    cxGrid1->setColumnContentWidth(fiyatBilgisiAlani, std::max(150, fiyatBilgisiGenisligi()));
    cxGrid1->endUpdate();
}
