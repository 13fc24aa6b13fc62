/*
 * Shows two date-range reports, orders taken and best-selling stock, each on its own tab and grid.
 * The constructor sets both grids' columns and gives each model an empty data set with the
 * report's fields. Button1Click picks the report of the open tab. raporYukle checks the dates,
 * fetches the rows, copies them into those fields and loads them into that tab's grid. A grid
 * keeps its rows when a load fails.
 */
#include "dialogs/raporformu.h"

#include "dialogs/listepenceresi.h"
#include "dialogs/tarihsecu.h"

#include "platform/dataset.h"
#include "platform/datasetmodel.h"
#include "platform/rpcconnection.h"
#include "platform/widgets/gridview.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_raporformu.h"

#include <QDate>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

using F = FieldType;

// The fields each report shows, in order; the server's rows fill them by name.
const QList<Field> &siparisAlanlari()
{
    // Types and sizes of the order report; the order grid's columns in the constructor name the
    // same fields.
    static const QList<Field> fields = {
        { u"SATICIADI"_s, F::Text, 50 },
        { u"IDNO"_s, F::Float, 0 },
        { u"CARINO"_s, F::Integer, 0 },
        { u"TARIH"_s, F::DateTime, 0 },
        { u"KUR"_s, F::Text, 5 },
        { u"KURTL"_s, F::Float, 0 },
        { u"VERENIDNO"_s, F::Integer, 0 },
        { u"KARGO"_s, F::Text, 50 },
        { u"TESLIM"_s, F::Text, 50 },
        { u"VEREN"_s, F::Text, 50 },
        { u"CARIKOD"_s, F::Text, 25 },
        { u"CARIADI"_s, F::Text, 100 },
        { u"DURUM"_s, F::Text, 100 },
        { u"KARGOADI"_s, F::Text, 50 },
        { u"VERGI"_s, F::Float, 0 },
        { u"NETTUTAR"_s, F::Float, 0 },
        { u"TUTAR"_s, F::Float, 0 },
    };
    return fields;
}

const QList<Field> &stokAlanlari()
{
    static const QList<Field> fields = {
        { u"BARKOD"_s, F::Text, 50 },
        { u"KOD"_s, F::Text, 50 },
        { u"ADI"_s, F::Text, 100 },
        { u"DEPARTMAN"_s, F::Text, 50 },
        { u"MIKTAR"_s, F::Float, 0 },
        { u"NETTUTAR"_s, F::Float, 0 },
        { u"TLVERGI"_s, F::Float, 0 },
        { u"TUTAR"_s, F::Float, 0 },
    };
    return fields;
}

// The server's rows in the window's own fields: a column the server adds is ignored, one it
// leaves out (or sends as a value its field cannot hold) stays empty, so a changed server never
// breaks the window.
DataSet alanlaraGore(const DataSet &rows, const QList<Field> &fields)
{
    // The copy keeps the source's kind but takes its fields from the list.
    DataSet filled(fields, rows.kind());
    QList<int> source;
    // The index of each field in the server's rows, or a negative index where the server sent no
    // such column.
    for (const Field &field : fields)
        source.append(rows.columnIndex(field.name));
    filled.reserveRows(rows.rowCount());
    // One buffer of values serves every row. Each cell is reset before it is filled, so no value
    // carries over from the row before.
    QVariantList values(fields.size());
    for (int row = 0; row < rows.rowCount(); ++row) {
        for (int column = 0; column < fields.size(); ++column) {
            values[column] = QVariant();
            if (source.at(column) < 0)
                continue;
            try {
                // A value that coerceToField refuses by throwing std::invalid_argument leaves its
                // cell empty, and the row is still added.
                values[column]
                    = coerceToField(fields.at(column).type, rows.value(row, source.at(column)));
            } catch (const std::invalid_argument &) {
            }
        }
        filled.appendRow(values);
    }
    return filled;
}

} // namespace

Traporform::Traporform(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Traporform>())
    , m_siparis(std::make_unique<DataSetModel>())
    , m_stok(std::make_unique<DataSetModel>())
{
    m_ui->setupUi(this);
    setWindowTitle(u"Raporlar"_s);
    setWindowState(Qt::WindowMaximized);

    // No column has a caption: each header shows its field name.
    const auto kolon
        = [](const char16_t *field, bool shown = true, SummaryKind summary = SummaryKind::None) {
              GridColumn column { QString::fromUtf16(field) };
              column.visible = shown;
              column.summary = summary;
              return column;
          };
    m_ui->cxGrid1->setColumns({
        kolon(u"SATICIADI", false),
        kolon(u"TARIH", true, SummaryKind::Count),
        kolon(u"IDNO", false),
        kolon(u"VERGI"),
        kolon(u"NETTUTAR"),
        kolon(u"TUTAR", true, SummaryKind::Sum),
        kolon(u"CARINO", false),
        kolon(u"KUR", false),
        kolon(u"KURTL", false),
        kolon(u"VERENIDNO", false),
        kolon(u"KARGO"),
        kolon(u"TESLIM"),
        kolon(u"VEREN"),
        kolon(u"CARIKOD"),
        kolon(u"CARIADI"),
        kolon(u"DURUM"),
        kolon(u"KARGOADI"),
    });
    m_ui->cxGrid1->setIndicatorWidth(12);
    m_ui->cxGrid2->setColumns({
        kolon(u"BARKOD"),
        kolon(u"KOD"),
        kolon(u"ADI"),
        kolon(u"DEPARTMAN"),
        kolon(u"MIKTAR", true, SummaryKind::Sum),
        kolon(u"NETTUTAR", true, SummaryKind::Sum),
        kolon(u"TLVERGI", true, SummaryKind::Sum),
        kolon(u"TUTAR", true, SummaryKind::Sum),
    });
    for (GridView *grid : { m_ui->cxGrid1, m_ui->cxGrid2 }) {
        grid->setColumnCustomisation(true);
        grid->setFooterVisible(true);
        // Both grids let the user group, with the group box and footers for each group.
        grid->setGroupingAllowed(true);
        grid->setGroupByBoxVisible(true);
        grid->setGroupFooters(true);
    }
    // Orders open grouped by seller, whose column is hidden from the start.
    m_ui->cxGrid1->setGroupFields({ u"SATICIADI"_s });
    // Empty data sets with the report fields, so each grid has its columns before the first load.
    m_siparis->setDataSet(DataSet(siparisAlanlari()));
    m_stok->setDataSet(DataSet(stokAlanlari()));
    m_ui->cxGrid1->setDataSetModel(m_siparis.get());
    m_ui->cxGrid2->setDataSetModel(m_stok.get());

    connect(m_ui->Button1, &QPushButton::clicked, this,
        [this] { guarded([this] { Button1Click(); }); });
    // Sets the opening tab and both dates only after the grids are ready.
    FormCreate();
}

Traporform::~Traporform() = default;

const DataSet &Traporform::siparis() const
{
    return m_siparis->dataSet();
}

const DataSet &Traporform::stok() const
{
    return m_stok->dataSet();
}

double Traporform::gunNumarasi(const QDate &date)
{
    // Counts days from the epoch written here, which gives 0, and each later day one more; an
    // earlier date gives a negative number. Both report calls take this day count.
    return double(QDate(1899, 12, 30).daysTo(date));
}

void Traporform::FormCreate()
{
    m_ui->PageControl1->setCurrentWidget(m_ui->tabsiparis);
    m_ui->tarih1->setDate(QDate::currentDate());
    m_ui->tarih2->setDate(QDate::currentDate());
}

void Traporform::Button1Click()
{
    // Any other tab loads nothing.
    if (m_ui->PageControl1->currentWidget() == m_ui->tabsiparis)
        raporYukle(true);
    else if (m_ui->PageControl1->currentWidget() == m_ui->tabstok)
        raporYukle(false);
}

void Traporform::raporYukle(bool siparisler)
{
    const QString hata = tarihHatasi(m_ui->tarih1->date(), m_ui->tarih2->date());
    // A non-empty text from tarihHatasi refuses the range: the user sees it, and the focus goes to
    // the first date.
    if (!hata.isEmpty()) {
        MesajGoster(hata, mtWarning, { mbOK }, mbOK);
        m_ui->tarih1->setFocus();
        return;
    }
    // Copied, like the two day numbers, before the call; the lambda reads them by reference.
    const TSonucBilgisi kopya = *sbilgi;
    const double tarih1 = gunNumarasi(m_ui->tarih1->date());
    const double tarih2 = gunNumarasi(m_ui->tarih2->date());
    // No final error box: the retry routine's own boxes say enough, and the rows stay.
    std::optional<DataSet> rows = sunucuCagir(*bag, 0, [&](TServerMethods1Client &proxy) {
        return siparisler ? proxy.RaporAlinanSiparisler(kopya, tarih1, tarih2)
                          : proxy.RaporEnCokSatilanStoklar(kopya, tarih1, tarih2);
    });
    // With no rows, the grid keeps what it showed before.
    if (!rows)
        return;
    // Filled into the report's own fields, so a server with other columns still loads.
    DataSet filled = alanlaraGore(*rows, siparisler ? siparisAlanlari() : stokAlanlari());
    FormatFloatFields(filled);
    // The grid and model of the chosen report, loaded between beginUpdate and endUpdate.
    GridView *grid = siparisler ? m_ui->cxGrid1 : m_ui->cxGrid2;
    grid->beginUpdate();
    (siparisler ? m_siparis : m_stok)->setDataSet(filled);
    // Only the stock grid puts its cursor on the first row, and only when the load has one.
    if (!siparisler && filled.rowCount() > 0)
        grid->setCurrentDataRow(0);
    grid->endUpdate();
    // Each load opens with every group closed, whatever the user grouped by.
    grid->collapseAll();
    // Barcodes, names and the sums are read whole, not cut at a default width.
    icerigeGoreSigdir(*grid);
}
