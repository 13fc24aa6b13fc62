/*
 * Builds a screen-centred window around a web view created at run time; its only button closes it
 * with Cancelled.
 */
#include "dialogs/formistekyeniu.h"

#include "dialogs/webview.h"
#include "ui_formistekyeniu.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

Tformistekyeni::Tformistekyeni(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tformistekyeni>())
{
    m_ui->setupUi(this);
    setCentredOnScreen(true);
    m_sitem = createWebView(this).release(); // the window owns it as its child
    m_sitem->setObjectName(u"sitem"_s);
    // Index 0 puts the page above the designed widgets, and stretch 1 gives it the spare height.
    m_ui->formistekyeniLayout->insertWidget(0, m_sitem, 1);
    connect(m_ui->Button1, &QPushButton::clicked, this, &Tformistekyeni::Button1Click);
}

Tformistekyeni::~Tformistekyeni() = default;

void Tformistekyeni::Button1Click()
{
    done(Cancelled);
}
