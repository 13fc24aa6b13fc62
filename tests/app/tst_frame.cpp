// The window's own share of the pages: the account change tells every page, through the
// customer selection, while a page's load is still running.

#include "app/Unit1.h"
#include "app/pagecontrol.h"
#include "app/pages/basketpage.h"
#include "dialogs/seccariu.h"
#include "platform/widgets/gridview.h"
#include "support/messageboxanswers.h"
#include "support/testlogin.h"
#include "support/testserver.h"
#include "support/whenmodal.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pagesInTabOrder();
    void accountChangeDropsRunningBasketLoad();
    void windowGoesWhilePagesLoad();
    void menuOpensItsWindow_data();
    void menuOpensItsWindow();
    void smallestWindowOverlapsNothing_data();
    void smallestWindowOverlapsNothing();

private:
    TForm1 &form() { return *m_form; }
    PageControl *pages() { return m_form->sPageControl1(); }
    QString caption(const char *page)
    {
        return pages()->tabText(
            pages()->indexOf(m_form->findChild<QWidget *>(QLatin1StringView(page))));
    }
    BasketPage &basket() { return *m_form->findChild<BasketPage *>(u"ssepet"_s); }
    GridView *cxGrid2() { return m_form->findChild<GridView *>(u"cxGrid2"_s); }
    void login(const QString &user) { form().sbilgi() = m_server->loginRecord(user); }

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MessageBoxAnswers> m_boxes;
    std::unique_ptr<TForm1> m_form;
};

void TestFrame::initTestCase()
{
    m_server = std::make_unique<TestServer>(400, false);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestFrame::init()
{
    m_boxes = std::make_unique<MessageBoxAnswers>();
    m_form = std::make_unique<TForm1>();
    useTestServer(form().bagc(), *m_server);
    form().resize(1300, 800);
    form().show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestFrame::cleanup()
{
    // Let background loads come back before the window goes.
    QTRY_VERIFY(m_form->findChild<QLineEdit *>(u"araedit"_s)->isEnabled());
    QTRY_VERIFY(cxGrid2()->isEnabled());
    m_form.reset();
    m_boxes.reset();
    m_server->dispatcher().clearFaults();
}

void TestFrame::accountChangeDropsRunningBasketLoad()
{
    login(u"YONETICI"_s);
    form().sbilgi().setCARINO(1);
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(600);
    slow.times = 1;
    m_server->dispatcher().setFault(u"SepetVer2"_s, slow);
    pages()->setCurrentWidget(form().findChild<QWidget *>(u"ssepet"_s));
    QVERIFY(!cxGrid2()->isEnabled());

    // The customer selection: list every account and take account 2.
    bool chosen = false;
    whenModal<Tseccari>([&](Tseccari *seccari) {
        auto *edit = seccari->findChild<QLineEdit *>(u"NEdit1"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        const DataSet &cariler = seccari->CARILER();
        for (int row = 0; row < cariler.rowCount(); ++row) {
            if (cariler.value(row, u"CARINO").toInt() == 2)
                seccari->findChild<GridView *>(u"cxGrid1"_s)->setCurrentDataRow(row);
        }
        seccari->findChild<QPushButton *>(u"Button1"_s)->click();
        chosen = true;
    });
    form().BaskaCariSec();
    QVERIFY(chosen);
    QCOMPARE(form().sbilgi().CARINO(), 2);
    const DataSet account2 = m_server->service().SepetVer2(2);
    QCOMPARE(basket().sepet().rowCount(), account2.rowCount());

    // The first load (account 1) comes back late and must not replace account 2's basket.
    QTRY_VERIFY(cxGrid2()->isEnabled());
    QCOMPARE(basket().sepet().rowCount(), account2.rowCount());
    for (int row = 0; row < basket().sepet().rowCount(); ++row)
        QCOMPARE(basket().sepet().value(row, u"CARINO").toInt(), 2);
    QCOMPARE(caption("ssepet"), QString::number(account2.rowCount()) + u"=Sepet"_s);
    QCOMPARE(caption("sstoklistesi"), u"0=Stok Listesi"_s);
}

// The ten pages in tab order, each with its design caption and its tab icon; the busy signs of
// the loading pages in the search bar.
void TestFrame::pagesInTabOrder()
{
    const std::pair<const char *, QString> sheets[] = {
        { "sstoklistesi", u"Stok Listesi"_s },
        { "ssepet", u"Sepet"_s },
        { "sonceki", u"Önceki Siparişler"_s },
        { "sccariekstre", u"Cari Ekstre"_s },
        { "syeniler", u"Yeni Stoklar"_s },
        { "skampanyali", u"Kampanyalı Stoklar"_s },
        { "sTabSheetduyuru", u"Duyurular"_s },
        { "sTabbakiyeler", u"Bakiyeler"_s },
        { "ss", u"Sanal Pos"_s },
        { "tab_iletisim", u"İletişim"_s },
    };
    QCOMPARE(pages()->count(), 10);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(pages()->widget(i)->objectName(), QString::fromLatin1(sheets[i].first));
        QCOMPARE(pages()->tabText(i), sheets[i].second);
        QVERIFY(!pages()->tabIcon(i).pixmap(QSize(16, 16)).isNull());
    }
    QCOMPARE(pages()->currentIndex(), 0);
    QWidget *searchBar = m_form->findChild<QWidget *>(u"Panel2"_s);
    for (const char *busy : { "gifstokara", "gifyeniler", "gifkampanyali", "gifduyuru",
             "gifoncekiler", "gifsepet", "gifekstre" }) {
        auto *sign = m_form->findChild<QWidget *>(QLatin1StringView(busy));
        QVERIFY2(sign && sign->parentWidget() == searchBar, busy);
        QVERIFY(!sign->isVisible());
    }
}

// The busy signs live in the search bar, the loads in the pages: a window that goes while the
// basket and the search are loading leaves nothing behind that a late completion could touch.
void TestFrame::windowGoesWhilePagesLoad()
{
    login(u"BAYI"_s);
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(300);
    m_server->dispatcher().setFault(u"SepetVer2"_s, slow);
    m_server->dispatcher().setFault(u"StokAraGetir"_s, slow);
    auto *araedit = m_form->findChild<QLineEdit *>(u"araedit"_s);
    QTest::keyClick(araedit, Qt::Key_Return);
    QVERIFY(!araedit->isEnabled());
    pages()->setCurrentWidget(m_form->findChild<QWidget *>(u"ssepet"_s));
    QVERIFY(!cxGrid2()->isEnabled());
    QVERIFY(m_form->findChild<QWidget *>(u"gifsepet"_s)->isVisible());
    m_form.reset();
    QTest::qWait(500);
    m_form = std::make_unique<TForm1>(); // for cleanup
}

void TestFrame::menuOpensItsWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("window");
    QTest::newRow("Mail Gönder") << u"M1"_s << u"Tmailform"_s;
    QTest::newRow("Şifre Değiştirme İsteği") << u"N4"_s << u"Tkullanicikayit"_s;
    QTest::newRow("Raporlar") << u"R1"_s << u"Traporform"_s;
}

// Each of these menu items opens its modal window, and the window goes when it is closed.
void TestFrame::menuOpensItsWindow()
{
    QFETCH(QString, action);
    QFETCH(QString, window);
    login(u"YONETICI"_s);
    QAction *item = m_form->Genelmenu()->findChild<QAction *>(action);
    QVERIFY(item);
    QString opened;
    whenModal<QDialog>([&opened](QDialog *modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
    });
    item->trigger();
    QCOMPARE(opened, window);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_boxes->count(), 0);
}

void TestFrame::smallestWindowOverlapsNothing_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("smallest");
    QTest::newRow("1366x768") << u"genis"_s << TForm1::kEnKucukBoyut;
    // A screen lower than the smallest size: the window stays inside it, frame and all, so that
    // the ticker at its bottom is not lost below the edge.
    QTest::newRow("1024x600") << u"dar"_s << QSize(1024, 600);
}

// The window does not shrink below the size at which its header and page tabs still fit, nor
// grow past the screen it is on.
void TestFrame::smallestWindowOverlapsNothing()
{
    QFETCH(QString, screen);
    QFETCH(QSize, smallest);
    QScreen *target = nullptr;
    for (QScreen *candidate : QGuiApplication::screens()) {
        if (candidate->name() == screen)
            target = candidate;
    }
    if (!target)
        QSKIP("the test's screens are not configured (offscreen:configfile)");
    login(u"BAYI"_s);
    form().hide();
    form().setScreen(target);
    form().move(target->availableGeometry().topLeft());
    form().show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    form().resize(600, 400);
    const QSize frame = form().frameGeometry().size() - form().size();
    QTRY_COMPARE(form().size(), smallest.boundedTo(target->availableGeometry().size() - frame));
    QVERIFY(target->availableGeometry().contains(form().frameGeometry()));
    const auto rectOf = [this](const char *name) {
        const auto *widget = m_form->findChild<QWidget *>(QLatin1StringView(name));
        return widget != nullptr && widget->isVisible()
            ? QRect(widget->mapTo(m_form.get(), QPoint(0, 0)), widget->size())
            : QRect();
    };
    // Header: logo, the user's labels, the banner and the menu button side by side.
    const QList<QRect> header
        = { rectOf("Image1"), rectOf("GridPanel1"), rectOf("RxGIFAnimator1"), rectOf("Button3") };
    for (qsizetype i = 0; i < header.size(); ++i) {
        QVERIFY(!header.at(i).isEmpty());
        QVERIFY(form().rect().contains(header.at(i)));
        for (qsizetype j = i + 1; j < header.size(); ++j)
            QVERIFY2(!header.at(i).intersects(header.at(j)), qPrintable(u"%1 %2"_s.arg(i).arg(j)));
    }
    // Every page tab is in view, above the page.
    PageControl *tabs = pages();
    const auto lastTabBottom = [&] {
        int bottom = 0;
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i).translated(tabs->mapTo(m_form.get(), QPoint(0, 0)));
            if (!form().rect().contains(tab))
                return INT_MAX;
            bottom = std::max(bottom, tab.bottom());
        }
        return bottom;
    };
    QTRY_VERIFY2(lastTabBottom() < rectOf("sstoklistesi").top(),
        qPrintable(u"%1 %2"_s.arg(lastTabBottom()).arg(rectOf("sstoklistesi").top())));
}

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
