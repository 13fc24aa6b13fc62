#pragma once

// The date choice before a customer report: one date, or two when the report spans a period.
// "Seç" confirms with result 1; any other way of closing gives no request.

#include "dialogs/formdialog.h"

#include <QDate>

#include <memory>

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

// A day as the server takes dates: the number of days since 30 December 1899 (OLE Automation),
// with no fraction because a whole day is meant.
double gunSayisi(const QDate &day);
