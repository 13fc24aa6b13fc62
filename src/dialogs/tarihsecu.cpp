/*
 * Asks for one or two dates, both starting at today. The OK button closes the window only when
 * tarihHatasi finds no fault. gunSayisi turns a date into the day count the server takes.
 */
#include "dialogs/tarihsecu.h"

#include "platform/seams.h"
#include "platform/widgets/fonts.h"
#include "server/utils.h"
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
    // FormCreate runs after setupUi because it sets the date pickers that setupUi creates.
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
    // The clock from seams is used when one is set, and the system time otherwise.
    const auto &now = seams::current().now;
    const QDate today = (now ? now() : QDateTime::currentDateTime()).date();
    m_ui->DateTimePicker1->setDate(today);
    m_ui->DateTimePicker2->setDate(today);
}

void Ttarihsec::Button1Click()
{
    // The second date is checked only while its picker is visible; callers hide it for one-date
    // reports.
    const bool ikiTarih = !m_ui->DateTimePicker2->isHidden();
    const QString hata = tarihHatasi(tarih1(), ikiTarih ? std::optional(tarih2()) : std::nullopt);
    if (!hata.isEmpty()) {
        MesajGoster(hata, mtWarning, { mbOK }, mbOK);
        m_ui->DateTimePicker1->setFocus();
        return;
    }
    done(Confirmed);
}

QString tarihHatasi(const QDate &ilk, const std::optional<QDate> &son)
{
    // The server takes days from 30.12.1899 to the year 9999; a report day before 1900 or after
    // 2099 is a typing slip, not a period anyone asks about.
    static const QDate enErken(1900, 1, 1);
    static const QDate enGec(2099, 12, 31);
    // Without a second date, the first date is simply checked twice. Range faults are reported
    // before order faults: a valid end date one day before the start passes this loop and fails
    // the check below.
    for (const QDate &day : { ilk, son.value_or(ilk) }) {
        if (!day.isValid() || day < enErken || day > enGec) {
            return u"Tarih %1 ile %2 arasında olmalıdır !"_s.arg(
                enErken.toString(u"dd.MM.yyyy"_s), enGec.toString(u"dd.MM.yyyy"_s));
        }
    }
    if (son && *son < ilk)
        return u"Bitiş tarihi başlangıç tarihinden önce olamaz !"_s;
    return {};
}

double gunSayisi(const QDate &day)
{
    // The epoch itself gives 0 and the next day gives 1. Days before the epoch give negative
    // numbers.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(day));
}
