#pragma once

// The opening advert: pages through the distributor's adverts one at a time, each loaded from the
// server in the background, and closes with result 1 when the user clicked the picture of an
// advert that carries a search text (read it with arama()), else with 2.
//
// The window keeps its own clone of the connection for its life. A connection belongs to the
// thread that opens it and the loads run on pool threads, so each load opens a copy of that clone
// on its own thread; the load holds the clone itself by a shared pointer, so closing and freeing
// the window while a load runs frees nothing under the worker, and the finished load's result is
// dropped with the window.

#include "dialogs/formdialog.h"
#include "server/baglantiu.h"

#include <memory>

namespace Ui {
class Tacilisreklam;
}
class RpcConnection;

class Tacilisreklam : public FormDialog {
    Q_OBJECT

public:
    explicit Tacilisreklam(QWidget *owner = nullptr);
    ~Tacilisreklam() override;

    // Takes a clone of the connection and a copy of the login record and starts the load of the
    // first advert; does not wait for it. Call once, before showing the window.
    void Ac(const RpcConnection &connection, const TSonucBilgisi &bilgi);

    // Starts the background load of advert n (1-based). Nothing happens while a load runs.
    void REsimGoster(int n);

    // The search text of the advert shown; what the opener acts on after result 1.
    const QString &arama() const { return m_arama; }
    int adet() const { return m_adet; }
    int sirasi() const { return m_sirasi; }
    bool isLoading() const { return m_yukleniyor; }

protected:
    bool event(QEvent *event) override;

private:
    struct Yukleme;

    void Button1Click();
    void Button2Click();
    void Button1xxxClick();
    void cxImage1Click();
    void FormKeyDown(int key);
    void yuklemeBitti(int n, const Yukleme &sonuc);
    void sayacYaz();

    const std::unique_ptr<Ui::Tacilisreklam> m_ui;
    std::shared_ptr<const RpcConnection> m_con;
    TSonucBilgisi m_Bilgim;
    int m_adet = 0; // the count the server last reported
    int m_sirasi = 1; // the advert shown or being loaded
    int m_gosterilen = 0; // the advert whose title, picture and search text are shown; 0: none
    QString m_arama;
    bool m_yukleniyor = false;
};
