#include "dialogs/tarihsecu.h"

#include "platform/seams.h"
#include "platform/widgets/fonts.h"
#include "ui_tarihsecu.h"

#include <QDateEdit>

using namespace Qt::Literals::StringLiterals;

Ttarihsec::Ttarihsec(QWidget *owner)
    : FormDialog(owner, Qt::Tool)
    , m_ui(std::make_unique<Ui::Ttarihsec>())
{
    m_ui->setupUi(this);
    setFont(tahomaFont(13, true));
    connect(m_ui->Button1, &QPushButton::clicked, this, &Ttarihsec::Button1Click);
    FormCreate();
    m_ui->DateTimePicker1->setFocus();
}

Ttarihsec::~Ttarihsec() = default;

QLabel *Ttarihsec::Label2() const
{
    return m_ui->Label2;
}

QDateEdit *Ttarihsec::DateTimePicker1() const
{
    return m_ui->DateTimePicker1;
}

QDateEdit *Ttarihsec::DateTimePicker2() const
{
    return m_ui->DateTimePicker2;
}

QDate Ttarihsec::tarih1() const
{
    return m_ui->DateTimePicker1->date();
}

QDate Ttarihsec::tarih2() const
{
    return m_ui->DateTimePicker2->date();
}

void Ttarihsec::FormCreate()
{
    const auto &now = seams::current().now;
    const QDate today = (now ? now() : QDateTime::currentDateTime()).date();
    m_ui->DateTimePicker1->setDate(today);
    m_ui->DateTimePicker2->setDate(today);
}

void Ttarihsec::Button1Click()
{
    done(Confirmed);
}

double gunSayisi(const QDate &day)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(day));
}
