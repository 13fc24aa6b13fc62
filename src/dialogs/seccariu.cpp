/*
 * Lets staff pick a customer account: a grid filled from the server by search text or order state,
 * a card that mirrors the grid's current row, and a choice that writes the row's account into the
 * shared `bilgim` record. Every server call goes through sunucudan, which sends a copy of `bilgim`
 * over `bag`, so both must be set before any click reaches the server. listeYukle is the only path
 * by which rows reach the model, and it refreshes the card itself afterwards. The popup menu's
 * items and the status buttons are wired in tables whose order decides which handler or state
 * number each one gets.
 */
#include "dialogs/seccariu.h"

#include "dialogs/bakiyesiparisleru.h"
#include "dialogs/listepenceresi.h"
#include "dialogs/tarihsecu.h"
#include "dialogs/uppercasevalidator.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/processend.h"
#include "platform/rpcconnection.h"
#include "platform/widgets/accessiblenames.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/pictures.h"
#include "server/guarded.h"
#include "server/pdfindir.h"
#include "server/proxim.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_seccariu.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// The grid's columns in order; a hidden one can be shown from the header's menu. Staff choose an
// account by its code and name: in a narrow window the captions of the status counts give way
// first, and the name last.
struct Column {
    const char16_t *name;
    bool shown;
    ColumnRole role = ColumnRole::Auto;
};
// The grid shows the columns in this order. CARINO stays hidden, but SelectCustomer, odaktakiCari
// and B1Click still read it from the data set rather than from the column.
constexpr Column columns[] = {
    { u"CARINO", false },
    { u"CARIKOD", true, ColumnRole::Code },
    { u"CARIADI", true, ColumnRole::Name },
    { u"SATICISI", true, ColumnRole::Name },
    { u"TLBAKIYE", true },
    { u"DURUM", true, ColumnRole::Flag },
    { u"OZELKOD", false },
    { u"KOD1", false },
    { u"KOD2", false },
    { u"KOD3", false },
    { u"KOD4", false },
    { u"KOD5", false },
    { u"TEL1", false },
    { u"TEL2", false },
    { u"ILCE", false },
    { u"IL", false },
    { u"GSM", false },
    { u"SEPET", true, ColumnRole::Flag },
    { u"YETKILI", false },
    { u"INDIRIM", false },
    { u"VADE", false },
    { u"VADEKONTROLGUN", false },
    { u"VADEKONTROLAY", false },
    { u"VERGIDAIRESI", false },
    { u"VERGINO", false },
    { u"ADRES1", false },
    { u"ADRES2", false },
    { u"ANAGRUP", false },
    { u"ALTGRUP", false },
    { u"FAX1", false },
    { u"FAX2", false },
    { u"EMAIL", false },
    { u"ALINDI", true, ColumnRole::Flag },
    { u"ONAYLANDI", true, ColumnRole::Flag },
    { u"GORULDU", true, ColumnRole::Flag },
    { u"HAZIRLANDI", true, ColumnRole::Flag },
    { u"PARCALIHAZIRLANDI", true, ColumnRole::Flag },
};

} // namespace

Tseccari::Tseccari(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tseccari>())
    , m_model(std::make_unique<DataSetModel>())
    , m_PopupMenu1(std::make_unique<QMenu>())
{
    // setupUi must run before anything below touches m_ui's widgets.
    m_ui->setupUi(this);
    QList<GridColumn> gridColumns;
    for (const Column &column : columns) {
        GridColumn gridColumn(QString::fromUtf16(column.name));
        gridColumn.visible = column.shown;
        gridColumn.role = column.role;
        if (gridColumn.field == u"CARIKOD")
            gridColumn.summary = SummaryKind::Count;
        gridColumns.append(gridColumn);
    }
    m_ui->cxGrid1->setColumns(gridColumns);
    m_ui->cxGrid1->setFooterVisible(true);
    m_ui->cxGrid1->setFilterButtons(false);
    m_ui->cxGrid1->setGroupingAllowed(false);
    m_ui->cxGrid1->setWholeRowSelection(true);
    m_ui->cxGrid1->setDataSetModel(m_model.get());
    // When the window is resized, the splitter's first pane takes all the change and the second
    // keeps its size.
    m_ui->ayirici->setStretchFactor(0, 1);
    m_ui->ayirici->setStretchFactor(1, 0);

    // The one bold font and the red caption colour are shared by sBitBtn2 and the seven status
    // count buttons.
    const QFont captionFont = tahomaFont(27, true);
    for (QToolButton *button :
        { m_ui->sBitBtn2, m_ui->sepettus, m_ui->alinditus, m_ui->onaylanditus, m_ui->goruldutus,
            m_ui->parcalihazirlandi, m_ui->hazirlanditus, m_ui->sevktus }) {
        button->setFont(captionFont);
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Qt::red);
        button->setPalette(palette);
    }
    m_ui->sBitBtn2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    QFont searchFont = m_ui->NEdit1->font();
    searchFont.setPixelSize(20);
    m_ui->NEdit1->setFont(searchFont);
    m_ui->aramaResmi->setPixmap(
        style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(22));
    // eventFilter consumes Return and Enter in this box, so they start a search instead of
    // travelling further.
    m_ui->NEdit1->installEventFilter(this);
    // Letters typed appear in upper case, as the account names are written.
    m_ui->NEdit1->setValidator(
        new UpperCaseValidator(UpperCaseValidator::Rules::Turkish, m_ui->NEdit1));

    // The handlers below are paired with the returned actions by index, so the two lists must keep
    // the same order. popupHandlers.at throws if more than four actions come back.
    const QList<QAction *> popupActions = m_ui->cxGrid1->setRowMenu(*m_PopupMenu1,
        { { u"C1", u"Cari Özeti Göster" }, { u"B1", u"Bakiyelerini Göster" },
            { u"CariAlSatTablosuSatcl1", u"Cari Alış Satış Tablosu (Satıcılı)" },
            { u"CariTopluAlacakVadeleri1", u"Cari Toplu Alacak Vadeleri", false } });
    const std::array<void (Tseccari::*)(), 4> popupHandlers
        = { &Tseccari::C1Click, &Tseccari::B1Click, &Tseccari::CariAlSatTablosuSatcl1Click,
              &Tseccari::CariTopluAlacakVadeleri1Click };
    for (qsizetype i = 0; i < popupActions.size(); ++i) {
        connect(popupActions.at(i), &QAction::triggered, this,
            [this, handler = popupHandlers.at(std::size_t(i))] {
                guarded([this, handler] { (this->*handler)(); });
            });
    }

    connect(m_ui->sBitBtn2, &QToolButton::clicked, this,
        [this] { guarded([this] { sBitBtn2Click(); }); });
    // A count alone does not say which state it counts: each carries its state's picture, above
    // the count, as beside it a button narrowed to a small screen would have no room for the count.
    const struct {
        QToolButton *button;
        int n;
        const char16_t *picture;
    } statusButtons[] = {
        { m_ui->sepettus, 1, u"siparis_sepet" },
        { m_ui->alinditus, 2, u"siparis_alindi" },
        { m_ui->onaylanditus, 3, u"siparis_onaylandi" },
        { m_ui->goruldutus, 4, u"siparis_goruldu" },
        { m_ui->parcalihazirlandi, 5, u"siparis_parcali" },
        { m_ui->hazirlanditus, 6, u"siparis_hazirlandi" },
        { m_ui->sevktus, 7, u"siparis_sevk" },
    };
    for (const auto &[button, n, picture] : statusButtons) {
        button->setIcon(svgIcon(QString::fromUtf16(picture)));
        connect(button, &QToolButton::clicked, this, [this, n] {
            guarded([this, n] {
                ListByStatus(n);
                if (n == 1)
                    aramaKutusunaDon();
            });
        });
    }
    // The card follows every change of the grid's current row.
    connect(m_ui->cxGrid1, &GridView::currentDataRowChanged, this,
        &Tseccari::cxGrid1DBTableView1FocusedRecordChanged);
    // A double-click, a row activation and Button1 all choose through the same guarded
    // SelectCustomer.
    const auto secim = [this] { guarded([this] { SelectCustomer(); }); };
    connect(m_ui->cxGrid1, &GridView::rowDoubleClicked, this, secim);
    connect(m_ui->cxGrid1, &GridView::rowActivated, this, secim);
    connect(m_ui->Button1, &QPushButton::clicked, this, secim);
    // Button2 is connected without guarded, unlike the other buttons.
    connect(m_ui->Button2, &QPushButton::clicked, this, &Tseccari::Button2Click);

    // Names for what shows only a picture or a count; the status buttons are named again when
    // their counts arrive.
    m_ui->sBitBtn2->setAccessibleName(m_ui->sBitBtn2->toolTip());
    // Each count button gets its name here while it has no count yet. SepetSayisiYaz and
    // TusSonuclari name it again once the counts arrive.
    for (QToolButton *button : { m_ui->sepettus, m_ui->alinditus, m_ui->onaylanditus,
             m_ui->goruldutus, m_ui->parcalihazirlandi, m_ui->hazirlanditus, m_ui->sevktus })
        nameCountButton(*button);
    m_ui->aramaResmi->setAccessibleName(u"Cari Arama"_s);
    m_ui->NEdit1->setAccessibleName(u"Cari Arama"_s);
    m_ui->cxGrid1->setAccessibleName(u"Cariler"_s);
    nameCardLabels();

    // The search box has the focus when the window opens.
    m_ui->NEdit1->setFocus();
}

Tseccari::~Tseccari() = default;

const DataSet &Tseccari::CARILER() const
{
    return m_model->dataSet();
}

// Only the dotless 'ı' changes; 'I' and 'İ' are left as they are. For example, "ışık" becomes
// "işik".
QString Tseccari::NormalizeDotlessI(const QString &text)
{
    QString result = text;
    return result.replace(u'ı', u'i');
}

// The copy of `*bilgim` is taken before the call and lives until it returns. `bag` and `bilgim`
// are dereferenced without a check.
template <typename Call> auto Tseccari::sunucudan(Call &&call)
{
    const TSonucBilgisi kopya = *bilgim;
    return sunucuCagirTekDeneme(
        *bag, [&](TServerMethods1Client &proxy) { return call(proxy, kopya); });
}

void Tseccari::SepetSayisiYaz()
{
    const qint32 sayi = sunucudan([](TServerMethods1Client &proxy, const TSonucBilgisi &kopya) {
        return proxy.SepetSayisi(kopya);
    });
    // A count of 0 or less leaves the basket button's caption empty, while the other buttons still
    // show "0".
    m_ui->sepettus->setText(sayi < 1 ? QString() : QString::number(sayi));
    nameCountButton(*m_ui->sepettus);
}

void Tseccari::TusSonuclari()
{
    TTusSonuclari sonuclar;
    sonuclar.Kopyala(sunucudan([](TServerMethods1Client &proxy, const TSonucBilgisi &kopya) {
        return proxy.TusSonuclariVer(kopya);
    }));
    m_ui->alinditus->setText(QString::number(sonuclar.Alindi()));
    m_ui->onaylanditus->setText(QString::number(sonuclar.Onaylandi()));
    m_ui->goruldutus->setText(QString::number(sonuclar.Goruldu()));
    m_ui->parcalihazirlandi->setText(QString::number(sonuclar.ParcaliHazirlandi()));
    m_ui->hazirlanditus->setText(QString::number(sonuclar.Hazirlandi()));
    m_ui->sevktus->setText(QString::number(sonuclar.SevkEdildi()));
    for (QToolButton *button : { m_ui->alinditus, m_ui->onaylanditus, m_ui->goruldutus,
             m_ui->parcalihazirlandi, m_ui->hazirlanditus, m_ui->sevktus })
        nameCountButton(*button);
}

void Tseccari::SearchCustomers()
{
    const QString aranan = NormalizeDotlessI(m_ui->NEdit1->text()).trimmed();
    // The capture by reference is used only while listeYukle runs, before SearchCustomers returns.
    // An empty text is sent as it is, which is how sBitBtn2Click lists without a filter.
    listeYukle([&aranan](TServerMethods1Client &proxy, const TSonucBilgisi &kopya) {
        return proxy.CariAra(kopya, aranan);
    });
}

void Tseccari::ListByStatus(int n)
{
    listeYukle([n](TServerMethods1Client &proxy, const TSonucBilgisi &kopya) {
        return proxy.CariSepetVer(kopya, n);
    });
}

// Fetches the rows, formats their float fields, replaces the model's data set, fits the columns
// and brings the card up to date. If the server call throws, nothing after it runs, so the model
// keeps its old rows.
void Tseccari::listeYukle(
    const std::function<DataSet(TServerMethods1Client &, const TSonucBilgisi &)> &call)
{
    DataSet rows = sunucudan(call);
    FormatFloatFields(rows);
    m_model->setDataSet(rows);

    // Column widths are fitted again for every new set of rows.
    icerigeGoreSigdir(*m_ui->cxGrid1);

    // A reset sends no change of the current row: the card follows by hand.
    if (rows.rowCount() > 0)
        m_ui->cxGrid1->setCurrentDataRow(0);
    // When the list is empty, no row is set above. The card then hides, because the grid reports
    // no current row.
    cxGrid1DBTableView1FocusedRecordChanged();
}

void Tseccari::cxGrid1DBTableView1FocusedRecordChanged()
{
    const int row = m_ui->cxGrid1->currentDataRow();
    if (row < 0) {
        m_ui->GroupBox1->hide();
        return;
    }
    const DataSet &rows = m_model->dataSet();
    // A field missing from the data set yields an empty text rather than an error.
    const auto text = [&](const char16_t *name) {
        const int column = rows.columnIndex(QStringView(name));
        if (column < 0)
            return QString();
        return DataSetModel::displayText(rows.fields().at(column).type, rows.value(row, column));
    };
    const std::pair<QLabel *, const char16_t *> plain[] = {
        { m_ui->carikod, u"CARIKOD" },
        { m_ui->cariadi, u"CARIADI" },
        { m_ui->yetkili, u"YETKILI" },
        { m_ui->ozelkod, u"OZELKOD" },
        { m_ui->anagrup, u"ANAGRUP" },
        { m_ui->altgrup, u"ALTGRUP" },
        { m_ui->adres1, u"ADRES1" },
        { m_ui->adres2, u"ADRES2" },
        { m_ui->telefon1, u"TEL1" },
        { m_ui->telefon2, u"TEL2" },
        { m_ui->fax1, u"FAX1" },
        { m_ui->fax2, u"FAX2" },
        { m_ui->gsm, u"GSM" },
        { m_ui->email, u"EMAIL" },
        { m_ui->indirim, u"INDIRIM" },
        { m_ui->vade, u"VADE" },
    };
    for (const auto &[label, field] : plain)
        label->setText(text(field));
    // Both parts are joined even when they are empty. With neither ILCE nor IL the label reads
    // "/", and the same goes for the tax line below.
    m_ui->ilce->setText(text(u"ILCE") + u'/' + text(u"IL"));
    m_ui->vergi->setText(text(u"VERGIDAIRESI") + u'/' + text(u"VERGINO"));
    // An account without movements has no balance yet: it owes nothing.
    const QVariant tlbakiye = rows.value(row, u"TLBAKIYE");
    bool numeric = tlbakiye.isNull() || tlbakiye.toString().trimmed().isEmpty();
    const double bakiye = numeric ? 0.0 : tlbakiye.toDouble(&numeric);
    m_ui->bakiye->setText((numeric ? formatAmount(bakiye) : QString()) + u' ' + text(u"DURUM"));
    // The labels are named again after their texts change, as the header comment requires.
    nameCardLabels();
    m_ui->GroupBox1->show();
}

void Tseccari::nameCardLabels()
{
    // Several values share one caption: adres1, adres2 and ilce all sit under kartBaslik7, and
    // both telephones share one caption, as do both faxes.
    const std::pair<QLabel *, QLabel *> values[] = {
        { m_ui->carikod, m_ui->kartBaslik1 },
        { m_ui->cariadi, m_ui->kartBaslik2 },
        { m_ui->yetkili, m_ui->kartBaslik3 },
        { m_ui->ozelkod, m_ui->kartBaslik4 },
        { m_ui->anagrup, m_ui->kartBaslik5 },
        { m_ui->altgrup, m_ui->kartBaslik6 },
        { m_ui->adres1, m_ui->kartBaslik7 },
        { m_ui->adres2, m_ui->kartBaslik7 },
        { m_ui->ilce, m_ui->kartBaslik7 },
        { m_ui->vergi, m_ui->kartBaslik8 },
        { m_ui->telefon1, m_ui->kartBaslik9 },
        { m_ui->telefon2, m_ui->kartBaslik9 },
        { m_ui->fax1, m_ui->kartBaslik10 },
        { m_ui->fax2, m_ui->kartBaslik10 },
        { m_ui->gsm, m_ui->kartBaslik11 },
        { m_ui->email, m_ui->kartBaslik12 },
        { m_ui->indirim, m_ui->kartBaslik13 },
        { m_ui->vade, m_ui->kartBaslik14 },
        { m_ui->bakiye, m_ui->kartBaslik15 },
    };
    for (const auto &[value, caption] : values)
        nameValueLabel(*value, *caption);
}

void Tseccari::SelectCustomer()
{
    const int row = m_ui->cxGrid1->currentDataRow();
    if (row < 0)
        return;
    const DataSet &rows = m_model->dataSet();
    // An account number of 0 or less is treated like having no row, and nothing is written.
    const qint32 carino = satirNumarasi(rows, row, u"CARINO");
    if (carino <= 0)
        return;
    bilgim->setCARINO(carino);
    bilgim->setcarikod(rows.value(row, u"CARIKOD").toString());
    bilgim->setCariAdi(rows.value(row, u"CARIADI").toString());
    // The header names the account's representative. The list knows only the name: the
    // telephone and e-mail of whoever the record named before belong to someone else.
    bilgim->setSaticiAdi(rows.value(row, u"SATICISI").toString());
    // The telephone and e-mail are cleared here because the row supplies only the representative's
    // name.
    bilgim->setSaticiTelefon({});
    bilgim->setSaticiMail({});
    done(Confirmed);
}

void Tseccari::sBitBtn2Click()
{
    // Clearing the box first makes SearchCustomers send an empty search text.
    m_ui->NEdit1->clear();
    SearchCustomers();
    aramaKutusunaDon();
}

void Tseccari::NEdit1KeyDown()
{
    // Only the search itself is guarded, so the box gets the focus back even when the search
    // fails.
    guarded([this] { SearchCustomers(); });
    aramaKutusunaDon();
}

void Tseccari::aramaKutusunaDon()
{
    m_ui->NEdit1->selectAll();
    m_ui->NEdit1->setFocus();
}

void Tseccari::Button2Click()
{
    endProcessNow();
    done(Cancelled);
}

void Tseccari::showEvent(QShowEvent *event)
{
    // The base class handles the event first, then the geometry is set again on every show.
    FormDialog::showEvent(event);
    FormShow();
}

void Tseccari::FormShow()
{
    // Without a screen, a 1280×800 area is assumed. The window keeps a 50-pixel margin on each
    // side; for example, 1920×1040 at (0,0) gives (50,50) with a size of 1820×940.
    const QRect area = (screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800));
    setGeometry(area.left() + 50, area.top() + 50, area.width() - 100, area.height() - 100);
}

bool Tseccari::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return and Enter in NEdit1 are intercepted; every other event goes to the base class.
    if (watched == m_ui->NEdit1 && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            NEdit1KeyDown();
            return true;
        }
    }
    return FormDialog::eventFilter(watched, event);
}

std::optional<qint32> Tseccari::odaktakiCari() const
{
    const int row = m_ui->cxGrid1->currentDataRow();
    if (row < 0)
        return std::nullopt;
    const qint32 carino = satirNumarasi(m_model->dataSet(), row, u"CARINO");
    if (carino <= 0)
        return std::nullopt;
    return carino;
}

void Tseccari::B1Click()
{
    const int row = m_ui->cxGrid1->currentDataRow();
    if (row < 0)
        return;
    Tbakiyesiparisler bakiyeler(this);
    bakiyeler.bagim = bag;
    // The window's own copy carries the row's account; the shared record keeps its own.
    bakiyeler.bilgi = *bilgim;
    // The dialog's own copy gets the row's CARINO, so `*bilgim` is left unchanged.
    bakiyeler.bilgi.setCARINO(satirNumarasi(m_model->dataSet(), row, u"CARINO"));
    bakiyeler.setWindowState(Qt::WindowMaximized);
    // Customer type 2 additionally gets the ILKFIYAT column and F1.
    if (bilgim->MusteriTipi() == 2) {
        bakiyeler.kolonGoster(u"ILKFIYAT", true);
        bakiyeler.F1()->setVisible(true);
    }
    for (const QStringView field : { u"ELDEKI", u"ALINANSIPARIS", u"VERILENSIPARIS" })
        bakiyeler.kolonGoster(field, true);
    bakiyeler.BakiyeAlalim();
    bakiyeler.exec();
}

void Tseccari::C1Click()
{
    odaktakiCariRaporu(6, false);
}

void Tseccari::CariAlSatTablosuSatcl1Click()
{
    odaktakiCariRaporu(7, true);
}

void Tseccari::odaktakiCariRaporu(qint32 raporno, bool ikiTarih)
{
    const std::optional<qint32> carino = odaktakiCari();
    if (!carino)
        return;
    // This is read again only after odaktakiCari succeeded, so `row` is at least 0 here.
    const int row = m_ui->cxGrid1->currentDataRow();
    raporIste(raporno, *carino, m_model->dataSet().value(row, u"SATICISI").toString(), ikiTarih);
}

void Tseccari::CariTopluAlacakVadeleri1Click()
{
    // Report 6 with account 0 covers every account. It sends the user's own ADI when the customer
    // type is 1 and "." otherwise.
    raporIste(6, 0, bilgim->MusteriTipi() == 1 ? bilgim->ADI() : u"."_s, false);
}

void Tseccari::raporIste(qint32 raporno, qint32 carino, const QString &satici, bool ikiTarih)
{
    Ttarihsec tarihsec(this);
    // Hiding the second picker is also what makes Ttarihsec check only the first date.
    if (!ikiTarih) {
        tarihsec.Label2()->hide();
        tarihsec.DateTimePicker2()->hide();
    }
    if (tarihsec.exec() != Confirmed)
        return;
    const QDate tarih1 = tarihsec.tarih1();
    // A one-date report sends the same day as both the start and the end.
    DownloadReport(raporno, carino, tarih1, ikiTarih ? tarihsec.tarih2() : tarih1, satici);
}

QString Tseccari::raporYolu(qint32 raporno, qint32 carino)
{
    // Summed in 64 bits: two large numbers must not wrap into another report's name.
    const qint64 numara = qint64(raporno) + qint64(carino);
    // For example, report 6 for account 1234 is stored as "rapor1240".
    return pdfDosyaYolu(u"rapor"_s + QString::number(numara));
}

void Tseccari::DownloadReport(
    qint32 raporno, qint32 carino, const QDate &tarih1, const QDate &tarih2, const QString &satici)
{
    // raporno fills both of the first two arguments. The dates go as day numbers from gunSayisi;
    // for example, 30.12.1899 gives 0.
    const qint32 idno = bilgim->Sirano();
    // The reports fail silently: no file, nothing opened.
    pdfIndirVeAc(*bag, raporYolu(raporno, carino), [&](TServerMethods1Client &proxy, qint64 &boy) {
        return proxy.RaporGetir(
            raporno, raporno, idno, carino, satici, gunSayisi(tarih1), gunSayisi(tarih2), boy);
    });
}
