#pragma once

// A plain web-page window: the portal page its opener names, and "Kapat".

#include "dialogs/formdialog.h"

#include <memory>

namespace Ui {
class Tformistekyeni;
}
class WebView;

class Tformistekyeni : public FormDialog {
    Q_OBJECT

public:
    explicit Tformistekyeni(QWidget *owner = nullptr);
    ~Tformistekyeni() override;

    // The embedded browser; the opener navigates it.
    WebView *sitem() const { return m_sitem; }

private:
    void Button1Click();

    const std::unique_ptr<Ui::Tformistekyeni> m_ui;
    WebView *m_sitem; // child widget
};
