#include "app/pages/statementpage.h"

#include "ui_statementpage.h"

using namespace Qt::Literals::StringLiterals;

StatementPage::StatementPage(Session &session, QWidget *parent)
    : DataPage(
        session, { u"sccariekstre"_s, u"Cari Ekstre"_s, u"cxGrid5"_s, u"gifekstre"_s }, parent)
    , m_ui(std::make_unique<Ui::StatementPage>())
{
    m_ui->setupUi(this);
    m_ui->sccariekstreLayout->addWidget(grid());
    setShowHandler(&StatementPage::sccariekstreShow);
}

StatementPage::~StatementPage() = default;

void StatementPage::sccariekstreShow() { }
