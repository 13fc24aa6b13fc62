/*
 * Builds and drives the open order balance list. The constructor sets up the grid columns, the
 * status legend and the row popup. BakiyeAlalim fetches the account's lines, puts them in the
 * model, focuses the first line and recomputes the totals. Each focus change loads the focused
 * order's footer from the server. The popup commands run one at a time: each reads the focused
 * line into a Satir, asks the user, sends one server call and then reloads the whole list, so the
 * grid, totals and footer all come from the server again after every change.
 */
#include "dialogs/bakiyesiparisleru.h"

#include "dialogs/adetedit.h"
#include "dialogs/bakiyedegistiru.h"
#include "dialogs/degeradlari.h"
#include "dialogs/fiyatdegistiru.h"
#include "dialogs/listepenceresi.h"
#include "dialogs/siparistoplami.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/seams.h"
#include "platform/widgets/currencyedit.h"
#include "platform/widgets/excelexport.h"
#include "platform/widgets/gridview.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_bakiyesiparisleru.h"

#include <QMenu>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace {

// The column list has the visible columns first, then hidden ones offered in the column
// customisation, then hidden ones marked notOffered. Count and Sum totals sit on the order date,
// quantity and remaining balance columns.
QList<GridColumn> bakiyeKolonlari()
{
    auto gizli = [](const char16_t *field, const char16_t *caption = u"") {
        return GridColumn(QString::fromUtf16(field), QString::fromUtf16(caption)).hide();
    };
    return {
        GridColumn(u"VERILISTARIHI"_s, u"Sipariş Tarihi"_s).total(SummaryKind::Count),
        GridColumn(u"BARKOD"_s, u"Barkod"_s),
        GridColumn(u"FINISHKOD"_s, u"FinishKod"_s),
        GridColumn(u"OEMNO"_s, u"OEMNo"_s),
        GridColumn(u"STOKADI"_s, u"Stok Açıklama"_s),
        GridColumn(u"MIKTAR"_s, u"Miktar"_s).total(SummaryKind::Sum),
        GridColumn(u"BIRIMFIYAT"_s, u"Birim Fiyat"_s),
        gizli(u"ILKFIYAT", u"İlk Fiyat").notOffered(),
        GridColumn(u"TUTAR"_s, u"Tutar"_s),
        GridColumn(u"INDIRIMYAZI"_s, u"İn.Oranı%"_s).align(Qt::AlignCenter).as(ColumnRole::Name),
        GridColumn(u"NETBIRIMFIYAT"_s, u"Net Fiyat"_s),
        GridColumn(u"KDV"_s),
        GridColumn(u"VERGITUTARI"_s, u"Vergi Tutarı"_s),
        GridColumn(u"NETTUTAR"_s, u"Net Tutar"_s),
        GridColumn(u"VEREN"_s, u"Veren"_s),
        GridColumn(u"TESLIMEDILEN"_s, u"Teslim Edilen"_s),
        GridColumn(u"KALAN"_s, u"Kalan Bakiye"_s).total(SummaryKind::Sum),
        gizli(u"ELDEKI", u"Eldeki").notOffered().as(ColumnRole::Extra),
        GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status),
        gizli(u"ALINANSIPARIS").notOffered().as(ColumnRole::Extra),
        gizli(u"VERILENSIPARIS").notOffered().as(ColumnRole::Extra),
        // Offered in the column customisation.
        gizli(u"TARIH", u"Tarih"),
        gizli(u"INDIRIMORANI1", u"İn.Oranı%"),
        gizli(u"INDIRIMORANI2"),
        gizli(u"INDIRIMORANI3"),
        gizli(u"INDIRIMORANI4"),
        gizli(u"KUR", u"Kur"),
        gizli(u"SAAT", u"Saat"),
        gizli(u"ACIKLAMA", u"Açıklama"),
        gizli(u"OEM1"),
        gizli(u"OEM3"),
        gizli(u"OEM2"),
        gizli(u"OEM4"),
        gizli(u"DIGERADI"),
        gizli(u"DPKOD"),
        gizli(u"MARKA", u"Marka"),
        gizli(u"MODEL", u"Model"),
        gizli(u"ANAGRUP", u"Ana Grup"),
        gizli(u"OZELKOD", u"Özel Kod"),
        gizli(u"PKOD"),
        // Withheld.
        gizli(u"SIRANO").notOffered(),
        gizli(u"SIPARISNO", u"Sipariş No").notOffered(),
        gizli(u"AKTAR").notOffered(),
        gizli(u"STOKNO").notOffered(),
        gizli(u"TESLIM").notOffered(),
        gizli(u"KARGO").notOffered(),
        gizli(u"INDIRIMTUTAR", u"İndirim Tutar").notOffered(),
        gizli(u"KURTL").notOffered(),
        gizli(u"VERENIDNO").notOffered(),
        gizli(u"TESLIMID").notOffered(),
        gizli(u"KARGOID").notOffered(),
        gizli(u"IDNO").notOffered(),
        gizli(u"VERENSIRANO").notOffered(),
        gizli(u"CARIKOD", u"Cari Kod").notOffered(),
        gizli(u"CARIADI", u"Cari Adı").notOffered(),
        gizli(u"STOK_STOKNO").notOffered(),
        gizli(u"URETICIKODU").notOffered(),
        gizli(u"IDNO").notOffered(),
        gizli(u"STOKHAR_NO").notOffered(),
    };
}

// A quantity in its shortest general decimal form, without thousands separators: 12, 2,5.
QString kisaSayi(double value)
{
    // Format 'g' with 15 significant digits drops trailing zeros, so 2.5 becomes "2.5" and then
    // "2,5", and 12.0 becomes "12". Very large values come out in exponent form, such as 1e+20.
    return QString::number(value, 'g', 15).replace(u'.', u',');
}

} // namespace

Tbakiyesiparisler::Tbakiyesiparisler(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tbakiyesiparisler>())
    , m_bakiyesepet(std::make_unique<DataSetModel>())
    , m_PopupMenu1(std::make_unique<QMenu>())
{
    m_ui->setupUi(this);
    GridView *grid = m_ui->cxGrid2;
    listeGridiniKur(*grid, bakiyeKolonlari());
    grid->setWholeRowSelection(true);
    grid->setDataSetModel(m_bakiyesepet.get());

    showStatusLegend({ m_ui->durumVarResim, m_ui->durumTelefonResim, m_ui->durumYoldaResim,
        m_ui->durumTedarikResim, m_ui->durumOzelResim, m_ui->durumYokResim });

    // The three actions are taken by index below, in the order of this list.
    const QList<QAction *> popup = grid->setRowMenu(*m_PopupMenu1,
        { { u"B1", u"Bakiyeyi Sil" }, { u"B2", u"Bakiye Değiştir" },
            { u"F1", u"Fiyat Değiştir" } });
    m_B1 = popup.at(0);
    m_B2 = popup.at(1);
    m_F1 = popup.at(2);
    m_F1->setVisible(false); // the openers show it to those who may change prices
    // Every command goes through tekKomut, so choosing a command while another is still running
    // does nothing.
    connect(m_B1, &QAction::triggered, this, [this] { tekKomut([this] { B1Click(); }); });
    connect(m_B2, &QAction::triggered, this, [this] { tekKomut([this] { B2Click(); }); });
    connect(m_F1, &QAction::triggered, this, [this] { tekKomut([this] { F1Click(); }); });

    // The footer follows the focused line.
    connect(grid, &GridView::currentDataRowChanged, this,
        &Tbakiyesiparisler::cxGridDBTableView1FocusedRecordChanged);
    // Column widths are refitted to their contents on every resize.
    connect(grid, &GridView::resized, this, &Tbakiyesiparisler::FitColumns);
    connect(m_ui->Button1, &QPushButton::clicked, this, [this] { done(Cancelled); });
    connect(m_ui->Button2, &QPushButton::clicked, this, &Tbakiyesiparisler::Button2Click);
    // Shows the totals of the still empty model and the default footer before the first load.
    CalculateTotals();
}

Tbakiyesiparisler::~Tbakiyesiparisler() = default;

GridView *Tbakiyesiparisler::cxGrid2() const
{
    return m_ui->cxGrid2;
}

const DataSet &Tbakiyesiparisler::bakiyesepet() const
{
    return m_bakiyesepet->dataSet();
}

void Tbakiyesiparisler::kolonGoster(QStringView field, bool goster)
{
    m_ui->cxGrid2->setColumnVisible(field, goster);
    m_ui->cxGrid2->setColumnCustomizable(field, goster);
}

void Tbakiyesiparisler::gomulu(QWidget *sayfa)
{
    // Qt::Widget drops the window flags, so the dialog becomes an ordinary child laid out by the
    // page; WindowNoState clears any maximised or minimised state.
    setParent(sayfa, Qt::Widget);
    setWindowState(Qt::WindowNoState);
    m_ui->Button1->hide();
    // The main window's own legend stands under the page.
    m_ui->durumSeridi->hide();
}

void Tbakiyesiparisler::Goster()
{
    // With no screen, a 1280x800 area is assumed, which gives a window at 50,50 of 1180x650.
    const QRect ekran = screen() ? screen()->geometry() : QRect(0, 0, 1280, 800);
    setGeometry(ekran.left() + 50, ekran.top() + 50, ekran.width() - 100, ekran.height() - 150);
}

void Tbakiyesiparisler::BakiyeAlalim()
{
    const qint32 carino = bilgi.CARINO();
    // The rows are fetched and formatted before setDataSet, so a failed call throws before the
    // model is touched.
    DataSet rows = sunucuCagirTekDeneme(
        *bagim, [carino](TServerMethods1Client &proxy) { return proxy.BakiyelerVer2(carino); });
    FormatFloatFields(rows);
    m_bakiyesepet->setDataSet(std::move(rows));
    // New rows send no change of the focused line: the footer follows by hand, from the first
    // line or, with no lines, cleared.
    if (m_bakiyesepet->dataSet().rowCount() > 0) {
        m_ui->cxGrid2->setCurrentDataRow(0);
    } else {
        m_asagi = TSiparisDipAyrinti();
    }
    // The footer has already been chosen by this point, so the ShowOrderFooter inside
    // CalculateTotals shows it together with the new totals.
    FitColumns();
    CalculateTotals();
}

void Tbakiyesiparisler::CalculateTotals()
{
    siparisToplaminiGoster(*m_ui, siparisToplami(m_bakiyesepet->dataSet()));
    ShowOrderFooter();
}

void Tbakiyesiparisler::ShowOrderFooter()
{
    siparisDibiniGoster(*m_ui, m_asagi);
    // Runs after every new total and footer text, because each label's accessible name must be
    // renewed after its text changes.
    degerAdlariniYenile(*this);
}

void Tbakiyesiparisler::LoadOrderFooter(TSiparisDipAyrinti &footer, qint32 siranosu)
{
    // Kopyala runs only after the call returns, so a failed call leaves the previous footer in
    // place.
    footer.Kopyala(sunucuCagirTekDeneme(*bagim, [siranosu](TServerMethods1Client &proxy) {
        return proxy.SiparisAytintisiDip(0, siranosu);
    }));
}

void Tbakiyesiparisler::cxGridDBTableView1FocusedRecordChanged(int dataRow)
{
    // A negative row means no line is focused; the footer is kept as it is.
    if (dataRow < 0)
        return;
    // If LoadOrderFooter throws, ShowOrderFooter is skipped and guarded takes the failure.
    guarded([this, dataRow] {
        LoadOrderFooter(m_asagi, satirNumarasi(m_bakiyesepet->dataSet(), dataRow, u"IDNO"));
        ShowOrderFooter();
    });
}

void Tbakiyesiparisler::FitColumns()
{
    icerigeGoreSigdir(*m_ui->cxGrid2);
}

template <class Command> void Tbakiyesiparisler::tekKomut(Command &&command)
{
    // A command chosen while another is running returns here without effect.
    if (m_komutCalisiyor)
        return;
    // The rollback sets the flag and restores it to false when the command ends, even when it
    // throws, so one failure never blocks later commands.
    const QScopedValueRollback busy(m_komutCalisiyor, true);
    guarded(std::forward<Command>(command));
}

std::optional<Tbakiyesiparisler::Satir> Tbakiyesiparisler::odaktakiSatir() const
{
    const int row = m_ui->cxGrid2->currentDataRow();
    if (row < 0)
        return std::nullopt;
    // The server finds the line by these numbers: one out of range names no line, or another.
    const DataSet &satirlar = m_bakiyesepet->dataSet();
    // All values are read now, before any question is asked, so what is sent describes the line
    // focused when the command was chosen.
    Satir satir;
    satir.stokno = satirNumarasi(satirlar, row, u"STOK_STOKNO");
    satir.sirano = satirNumarasi(satirlar, row, u"SIRANO");
    satir.stokharNo = satirNumarasi(satirlar, row, u"STOKHAR_NO");
    satir.miktar = sayi(row, u"MIKTAR");
    satir.kalan = sayi(row, u"KALAN");
    satir.barkod = metin(row, u"BARKOD");
    return satir;
}

QString Tbakiyesiparisler::metin(int row, QStringView field) const
{
    const QVariant value = m_bakiyesepet->dataSet().value(row, field);
    // A null field gives an empty string.
    return value.isNull() ? QString() : value.toString();
}

double Tbakiyesiparisler::sayi(int row, QStringView field) const
{
    // A null or non-numeric value reads as 0.
    return m_bakiyesepet->dataSet().value(row, field).toDouble();
}

void Tbakiyesiparisler::B1Click()
{
    const std::optional<Satir> satir = odaktakiSatir();
    if (!satir)
        return;
    // No is the default button, so pressing Enter on this box does not delete the balance.
    if (MesajGoster(
            u"Sipariş Bakiyesini Silmek İstiyor musunuz ?"_s, mtConfirmation, { mbYes, mbNo }, mbNo)
        != mrYes)
        return;
    DeleteBalance(*satir);
}

void Tbakiyesiparisler::B2Click()
{
    // The same row that odaktakiSatir reads also fills the labels below, so the dialog shows the
    // line whose numbers are sent.
    const int row = m_ui->cxGrid2->currentDataRow();
    const std::optional<Satir> satir = odaktakiSatir();
    if (!satir)
        return;
    // Unlike the delete, Yes is the default here.
    if (MesajGoster(u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s, mtConfirmation,
            { mbYes, mbNo }, mbYes)
        != mrYes)
        return;
    Tbakiyedegistir dialog(this);
    dialog.barkod()->setText(satir->barkod);
    dialog.adi()->setText(metin(row, u"ACIKLAMA"));
    dialog.finishkod()->setText(metin(row, u"FINISHKOD"));
    dialog.marka()->setText(metin(row, u"MARKA"));
    dialog.model()->setText(metin(row, u"MODEL"));
    // Quantities use kisaSayi: a balance of 3.0 shows as 3 and 2.5 as 2,5.
    dialog.alinansiparis()->setText(kisaSayi(satir->miktar));
    dialog.teslimedilen()->setText(kisaSayi(sayi(row, u"TESLIMEDILEN")));
    dialog.eskibakiye()->setText(kisaSayi(satir->kalan));
    dialog.elimizde()->setText(metin(row, u"ELDEKI"));
    if (bilgi.MusteriTipi() == 0)
        dialog.elimizde()->hide();
    // Runs after all the texts are set, so each label's accessible name carries its value.
    degerAdlariniYenile(dialog);
    if (dialog.exec() != Confirmed)
        return;
    ChangeBalance(*satir, dialog.adet()->value());
    // Shown only when ChangeBalance returned; a failure throws past this box.
    MesajGoster(u"Bakiye Değiştirildi !"_s, mtInformation, { mbOK }, mbOK);
}

void Tbakiyesiparisler::F1Click()
{
    // Only where the opener offers it: a hidden command changes no price.
    if (!m_F1->isVisible())
        return;
    const int row = m_ui->cxGrid2->currentDataRow();
    const std::optional<Satir> satir = odaktakiSatir();
    if (!satir)
        return;
    Tfiyatdegistir dialog(this);
    // The price dialog starts from the line's unit price and its first discount rate.
    dialog._fiyat()->setValue(sayi(row, u"BIRIMFIYAT"));
    dialog._iskonto()->setValue(sayi(row, u"INDIRIMORANI1"));
    if (dialog.exec() != Confirmed)
        return;
    ChangeBalancePrice(*satir, dialog._fiyat()->value(), dialog._iskonto()->value());
    seams::MessageRequest kutu;
    kutu.owner = this;
    kutu.caption = u"Bilgi"_s;
    kutu.text = u"Fiyat Değiştirildi !"_s;
    kutu.icon = seams::MessageIcon::Information;
    seams::showMessageBox(kutu);
}

void Tbakiyesiparisler::DeleteBalance(const Satir &satir)
{
    const TSonucBilgisi kopya = bilgi;
    sunucuCagirTekDeneme(*bagim, [&](TServerMethods1Client &proxy) {
        // Sends the quantity and remaining balance as they were read when the command was chosen.
        return proxy.BakiyeDuzenle(kopya, satir.stokno, satir.sirano, satir.stokharNo, satir.miktar,
            satir.kalan, satir.barkod);
    });
    // The reload shows the server's state after the change and moves the focus back to the first
    // line.
    BakiyeAlalim();
}

void Tbakiyesiparisler::ChangeBalance(const Satir &satir, int yeniBakiye)
{
    const TSonucBilgisi kopya = bilgi;
    sunucuCagirTekDeneme(*bagim, [&](TServerMethods1Client &proxy) {
        // The new balance fills both quantity arguments.
        return proxy.BakiyeDegistir(kopya, satir.stokno, satir.sirano, satir.stokharNo,
            double(yeniBakiye), double(yeniBakiye), satir.barkod);
    });
    BakiyeAlalim();
}

void Tbakiyesiparisler::ChangeBalancePrice(const Satir &satir, double fiyat, double ind)
{
    const TSonucBilgisi kopya = bilgi;
    // The server finds the line by its numbers; the stock number is not sent for a price.
    sunucuCagirTekDeneme(*bagim, [&](TServerMethods1Client &proxy) {
        // The ordered quantity fills both quantity arguments here, while ChangeBalance sends the
        // new balance in both.
        return proxy.BakiyeFiyatDegistir(kopya, 0, satir.sirano, satir.stokharNo, satir.miktar,
            satir.miktar, satir.barkod, fiyat, ind);
    });
    BakiyeAlalim();
}

void Tbakiyesiparisler::Button2Click()
{
    ExcelExport::save(*m_ui->cxGrid2, this);
}
