#include "app/order/ONAYSIPU.h"

#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/accessiblenames.h"
#include "platform/widgets/fonts.h"
#include "server/guarded.h"
#include "server/proxim.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_ONAYSIPU.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLoggingCategory>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcOnay, "tovrane.onaysip")

// What a screen reader calls the two warnings, which have no caption of their own.
const QString uyari = u"Uyarı"_s;
const QString kargoUyarisi = u"Kargo Uyarısı"_s;

// The id the checked button of `grup` carries; nothing while none is checked.
std::optional<int> secilenId(const QButtonGroup &grup)
{
    if (QAbstractButton *button = grup.checkedButton())
        return button->property("id").toInt();
    return std::nullopt;
}

// The id or number a row is sent back by; nothing for a row without one or with one out of
// range, which is then left out.
std::optional<qint32> gonderilecekNumara(const DataSet &rows, int row, QStringView field)
{
    if (rows.value(row, field).isNull())
        return std::nullopt;
    try {
        return satirNumarasi(rows, row, field);
    } catch (const ProtocolError &) {
        return std::nullopt;
    }
}

} // namespace

std::unique_ptr<TONAYSIP> TONAYSIP::Ac(QWidget *AOwner, RpcConnection &_c, const QString &mesaj,
    const TSonucBilgisi &_sbilgi, const QString &_toplam)
{
    std::unique_ptr<TONAYSIP> form(new TONAYSIP(AOwner));
    form->sbilgi = _sbilgi;
    form->bagc = &_c;
    form->toplam = _toplam;
    form->m_ui->Label3->setText(mesaj);
    nameValueLabel(*form->m_ui->Label3, uyari);
    form->m_ui->Label2->setText(u"Kullanıcı: "_s + _sbilgi.ADI() + u"\r\n"_s + u"Cari     : "_s
        + _sbilgi.CariAdi() + u"\r\n"_s + u"Tutar    : "_s + _toplam);
    form->LoadDeliveryAndCargoTypes();
    return form;
}

TONAYSIP::TONAYSIP(QWidget *owner)
    : FormDialog(owner, Qt::Tool)
    , m_ui(std::make_unique<Ui::TONAYSIP>())
    , m_teslimGrup(std::make_unique<QButtonGroup>())
    , m_kargoGrup(std::make_unique<QButtonGroup>())
{
    m_ui->setupUi(this);
    resize(894, 526);
    setFont(pixelFont(u"Tahoma"_s, 11, false));
    m_ui->aciklamagir->setFont(pixelFont(u"Tahoma"_s, 11, true));
    m_ui->aciklamagir->setStyleSheet(u"background-color: #fffff0;"_s);
    m_ui->Label2->setFont(pixelFont(u"Courier New"_s, 16, true));
    m_ui->Label3->setFont(pixelFont(u"Courier New"_s, 16, true));
    // Kept red whatever the visual style paints.
    m_ui->Label3->setStyleSheet(u"color: red;"_s);
    m_ui->Label1->setFont(pixelFont(u"Tahoma"_s, 20, true));
    // Wide enough for a carrier's name before one is chosen.
    m_ui->kargocombo->setMinimumWidth(200);
    m_ui->kargocombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_ui->kargocombo->setAccessibleName(m_ui->GroupBox1->title());
    m_ui->aciklamagir->setAccessibleName(m_ui->GroupBox2->title());
    // Tab leaves the note (a note needs no tab characters); otherwise it would keep the keys.
    m_ui->aciklamagir->setTabChangesFocus(true);
    nameValueLabel(*m_ui->uyarikargo, kargoUyarisi);
    nameValueLabel(*m_ui->Label3, uyari);

    connect(m_kargoGrup.get(), &QButtonGroup::idClicked, this,
        [this] { guarded([this] { boxkargoClick(); }); });
    connect(m_ui->kargocombo, &QComboBox::currentIndexChanged, this, &TONAYSIP::kargocomboChange);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TONAYSIP::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, [this] { done(Cancelled); });
}

TONAYSIP::~TONAYSIP() = default;

QGroupBox *TONAYSIP::teslimbox() const
{
    return m_ui->teslimbox;
}
QGroupBox *TONAYSIP::boxkargo() const
{
    return m_ui->boxkargo;
}
QComboBox *TONAYSIP::kargocombo() const
{
    return m_ui->kargocombo;
}
QLabel *TONAYSIP::uyarikargo() const
{
    return m_ui->uyarikargo;
}
QPlainTextEdit *TONAYSIP::aciklamagir() const
{
    return m_ui->aciklamagir;
}
QLabel *TONAYSIP::Label2() const
{
    return m_ui->Label2;
}
QLabel *TONAYSIP::Label3() const
{
    return m_ui->Label3;
}
QPushButton *TONAYSIP::Button1() const
{
    return m_ui->Button1;
}
QPushButton *TONAYSIP::Button2() const
{
    return m_ui->Button2;
}

void TONAYSIP::grubuDoldur(QGroupBox *box, QButtonGroup &group, const DataSet &rows)
{
    for (QAbstractButton *button : group.buttons()) {
        group.removeButton(button);
        delete button; // owned by the group box; removed from its layout with it
    }
    for (int row = 0; row < rows.rowCount(); ++row) {
        const std::optional<qint32> id = rows.columnCount() < 2
            ? std::nullopt
            : gonderilecekNumara(rows, row, rows.fields().at(0).name);
        const QString name = rows.value(row, 1).toString();
        if (!id) {
            qCWarning(lcOnay) << "row" << row << "of" << box->objectName() << "has no id; left out";
            continue;
        }
        auto *button = new QRadioButton(name, box); // owned by the group box
        button->setObjectName(box->objectName() + QString::number(group.buttons().size()));
        button->setProperty("id", *id);
        box->layout()->addWidget(button);
        group.addButton(button, group.buttons().size());
    }
}

void TONAYSIP::LoadDeliveryAndCargoTypes()
{
    const std::unique_ptr<RpcConnection> klon = bagc->clone();
    sunucuCagir(*klon, 1, [this](TServerMethods1Client &proxy) {
        grubuDoldur(m_ui->teslimbox, *m_teslimGrup, proxy.TeslimVer());
        const auto teslimler = m_teslimGrup->buttons();
        if (!teslimler.isEmpty())
            m_teslimGrup->button(teslimler.size() > 1 ? 1 : 0)->setChecked(true);
        grubuDoldur(m_ui->boxkargo, *m_kargoGrup, proxy.KargoVer());
    });
    // The choices came after the rest of the window: Tab takes them in reading order.
    QList<QWidget *> order;
    for (QAbstractButton *button : m_teslimGrup->buttons() + m_kargoGrup->buttons())
        order.append(button);
    order += { m_ui->kargocombo, m_ui->aciklamagir, m_ui->Button1, m_ui->Button2 };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    // The window opens on its first choice (of a group, the chosen button takes the Tab).
    for (QWidget *w : std::as_const(order)) {
        if (w->focusPolicy() & Qt::TabFocus) {
            w->setFocus();
            break;
        }
    }
}

std::optional<int> TONAYSIP::secilenTeslim() const
{
    return secilenId(*m_teslimGrup);
}

std::optional<int> TONAYSIP::secilenKargoTuru() const
{
    return secilenId(*m_kargoGrup);
}

void TONAYSIP::boxkargoClick()
{
    m_ui->uyarikargo->clear();
    nameValueLabel(*m_ui->uyarikargo, kargoUyarisi);
    if (const auto kargoTuru = secilenKargoTuru())
        LoadCarriers(*kargoTuru);
}

void TONAYSIP::LoadCarriers(int kargoTuru)
{
    // The carriers listed belong to the cargo type chosen before: none of them may go out with
    // the new one, whether or not its own carriers arrive.
    m_kargo = DataSet();
    {
        const QSignalBlocker sessiz(m_ui->kargocombo);
        m_ui->kargocombo->clear();
    }
    kargocomboChange();
    const std::optional<DataSet> yanit = sunucuCagir(*bagc, 1,
        [kargoTuru](TServerMethods1Client &proxy) { return proxy.KargolarVer(kargoTuru); });
    if (!yanit)
        return;
    const DataSet &gelen = *yanit;
    // A carrier is sent by its SIRANO: a row without one could never be sent.
    m_kargo = DataSet(gelen.fields(), gelen.kind());
    for (int row = 0; row < gelen.rowCount(); ++row) {
        if (!gonderilecekNumara(gelen, row, u"SIRANO")) {
            qCWarning(lcOnay) << "carrier row" << row << "has no SIRANO; left out";
            continue;
        }
        QVariantList cells;
        for (int column = 0; column < gelen.columnCount(); ++column)
            cells.append(gelen.value(row, column));
        m_kargo.appendRow(cells);
    }

    const QSignalBlocker sessiz(m_ui->kargocombo);
    m_ui->kargocombo->clear();
    m_ui->kargocombo->addItem(u" "_s);
    for (int row = 0; row < m_kargo.rowCount(); ++row)
        m_ui->kargocombo->addItem(m_kargo.value(row, u"ADI").toString());
    m_ui->kargocombo->setCurrentIndex(m_ui->kargocombo->count() == 2 ? 1 : 0);
    kargocomboChange();
}

void TONAYSIP::kargocomboChange()
{
    // Carriers are told apart by their place in the list: two of them may share a name.
    const int row = m_ui->kargocombo->currentIndex() - 1;
    if (row < 0 || row >= m_kargo.rowCount()) {
        m_ui->uyarikargo->clear();
        nameValueLabel(*m_ui->uyarikargo, kargoUyarisi);
        return;
    }
    m_ui->uyarikargo->setText(m_kargo.value(row, u"UYARI").toString());
    nameValueLabel(*m_ui->uyarikargo, kargoUyarisi);
}

void TONAYSIP::Button1Click()
{
    if (m_onaylandi)
        return;
    const auto teslim = secilenTeslim();
    if (!teslim) {
        MesajGoster(u"Lütfen Teslim Durumu Seçiniz !"_s, mtWarning, { mbOK }, mbOK);
        return;
    }
    const auto kargoTuru = secilenKargoTuru();
    if (!kargoTuru) {
        MesajGoster(u"Lütfen Kargo Türünü Seçiniz !"_s, mtWarning, { mbOK }, mbOK);
        return;
    }
    const int row = m_ui->kargocombo->currentIndex() - 1;
    if (row < 0 || row >= m_kargo.rowCount()) {
        MesajGoster(u"Lütfen Kargo  Seçiniz !"_s, mtWarning, { mbOK }, mbOK);
        m_ui->kargocombo->setFocus();
        return;
    }
    KN = satirNumarasi(m_kargo, row, u"SIRANO");
    td = *teslim;
    kt = *kargoTuru;
    m_onaylandi = true;
    m_ui->Button1->setEnabled(false);
    done(Confirmed);
}
