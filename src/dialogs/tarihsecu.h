#pragma once

// The date choice before a customer report: one date, or two when the report spans a period.
// "Seç" confirms with result 1; any other way of closing gives no request.

#include "dialogs/formdialog.h"

#include <QDate>

#include <memory>
#include <optional>

namespace Ui {
class Ttarihsec;
}
class QDateEdit;
class QLabel;

class Ttarihsec : public FormDialog {
    Q_OBJECT

public:
    explicit Ttarihsec(QWidget *owner = nullptr);
    ~Ttarihsec() override;

    QLabel *Label2() const;
    QDateEdit *DateTimePicker1() const;
    QDateEdit *DateTimePicker2() const;

    // The chosen days, without a time of day.
    QDate tarih1() const;
    QDate tarih2() const;

private:
    void FormCreate();
    void Button1Click();

    const std::unique_ptr<Ui::Ttarihsec> m_ui;
};

// Why the server must not be asked for a report over these days, in the user's words: a day
// outside the years reports cover, or an end before the start. Empty when they are fine. Without
// `son` only `ilk` is checked.
QString tarihHatasi(const QDate &ilk, const std::optional<QDate> &son = std::nullopt);

// A day as the server takes dates: the number of days since 30 December 1899 (OLE Automation),
// with no fraction because a whole day is meant.
double gunSayisi(const QDate &day);
