/*
 * Shows rows in a grid whose columns are named by caption only, and on the print button fetches a
 * PDF from the server through the stored connection and record number, then opens it.
 */
#include "dialogs/ayrinti_tahsilatu.h"

#include "dialogs/listepenceresi.h"
#include "platform/datasetmodel.h"
#include "platform/widgets/gridview.h"
#include "server/guarded.h"
#include "server/pdfindir.h"
#include "server/proxim.h"
#include "ui_ayrinti_tahsilatu.h"

using namespace Qt::Literals::StringLiterals;

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tayrinti_tahsilat>())
    , m_TAH(std::make_unique<DataSetModel>())
{
    m_ui->setupUi(this);
    // The last three columns are hidden and also marked notOffered; the three before them are only
    // hidden.
    listeGridiniKur(*m_ui->cxGrid2,
        {
            GridColumn(u"Tarih"_s),
            GridColumn(u"Türü"_s),
            GridColumn(u"Cins"_s),
            GridColumn(u"Vade"_s),
            GridColumn(u"Tutar"_s),
            GridColumn(u"Açıklama"_s),
            GridColumn(u"EvrakNo"_s).hide(),
            GridColumn(u"Ref"_s).hide(),
            GridColumn(u"Saat"_s).hide(),
            GridColumn(u"Kur"_s).hide().notOffered(),
            GridColumn(u"KurTL"_s).hide().notOffered(),
            GridColumn(u"Döviz Tutar"_s).hide().notOffered(),
        });
    m_ui->cxGrid2->setDataSetModel(m_TAH.get());
    listeDugmeleriniBagla(*this, m_ui->Kapat, m_ui->Button2, *m_ui->cxGrid2);
    connect(m_ui->belgeyaz, &QPushButton::clicked, this,
        [this] { guarded([this] { belgeyazClick(); }); });
}

Tayrinti_tahsilat::~Tayrinti_tahsilat() = default;

QPushButton *Tayrinti_tahsilat::belgeyaz() const
{
    return m_ui->belgeyaz;
}

void Tayrinti_tahsilat::EnIyile()
{
    // The floating-point columns already show as amounts ("#,###,##0.00"): DataSetModel. The
    // columns follow the rows, the description taking the rest of the window.
    icerigeGoreSigdir(*m_ui->cxGrid2);
}

QString Tayrinti_tahsilat::makbuzYolu(qint32 sirano)
{
    // Example: record 42 gives the path pdfDosyaYolu builds for "sanalposodeme42".
    return pdfDosyaYolu(u"sanalposodeme"_s + QString::number(sirano));
}

void Tayrinti_tahsilat::belgeyazClick()
{
    // Without a connection the click does nothing.
    if (!con)
        return;
    // The number is copied so that the server call captures a value, not the window.
    const qint32 numara = sirano;
    pdfIndirVeAc(*con, makbuzYolu(numara), [numara](TServerMethods1Client &proxy, qint64 &boy) {
        return proxy.SAnalPosPdfVer(numara, boy);
    });
}
