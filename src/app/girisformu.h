#pragma once

// The login window. Fetches the user record registered for this machine, sends an old client to
// the version download and an unregistered machine to the registration page, checks the typed
// name and password against the record, remembers the login in "ayar.ini" and lets staff choose
// the account they act for. It returns only with result 1 and a complete login record; every
// other way out ends the process.

#include "dialogs/formdialog.h"

#include <memory>

namespace Ui {
class Tgirisform;
}
class QLineEdit;
class RpcConnection;
class TSonucBilgisi;

class Tgirisform : public FormDialog {
    Q_OBJECT

public:
    explicit Tgirisform(QWidget *owner = nullptr);
    ~Tgirisform() override;

    // Set by the opener before the window is shown; neither is owned. The login fills `Bilgim`
    // in place and points `bagim` at the portal host.
    RpcConnection *bagim = nullptr;
    TSonucBilgisi *Bilgim = nullptr;

    // The settings file: "ayar.ini" in the program's settings folder.
    static QString ayarDosyasi();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AyarOku();
    bool AyarKaydet();
    void adiKeyDown();
    void sifreKeyDown();
    void Button1Click();
    void Button2Click();
    void Devamet(const QString &disIp);
    void girisKarari(bool dogrusonuc);
    void yenidenEtkinlestir();
    void GuncellemeIndir(int version);
    void IstekFormuAc();
    // The window's result (1 chosen, 2 closed), or 0 when its counts could not be fetched.
    int CariSecimiAc();
    // True, after the platform's warning, when the edit holds nothing but blanks.
    bool bosAlanUyarisi(QLineEdit *edit, const QString &text);

    const std::unique_ptr<Ui::Tgirisform> m_ui;
    QString idsi;
};
