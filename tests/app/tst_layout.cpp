// The main window at the sizes users have: the smallest it allows, a common office laptop and a
// full-HD screen, logged in through the login window against the sample server, with the server's
// banners loaded. Each list page shows its rows with every amount, price, date, barcode and their
// captions whole.

#include "apptestenv.h"

#include "app/Unit1.h"
#include "app/girisformu.h"
#include "app/pagecontrol.h"
#include "dialogs/acilisreklamu.h"
#include "dialogs/seccariu.h"
#include "platform/widgets/elidedlabel.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/plaintooltip.h"
#include "support/gridcheck.h"
#include "support/widgetlookup.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace {

// What each page's list shows that a user reads whole.
ReadWholeList readWholeOn(const QString &page)
{
    const std::pair<const char16_t *, ReadWholeList (*)()> lists[] = {
        { u"sstoklistesi", &readWhole::stockList },
        { u"ssepet", &readWhole::basket },
        { u"sonceki", &readWhole::previousOrders },
        { u"sccariekstre", &readWhole::statement },
        { u"syeniler", &readWhole::newItems },
        { u"skampanyali", &readWhole::campaignItems },
        { u"sTabbakiyeler", &readWhole::balanceOrders },
    };
    for (const auto &[name, list] : lists) {
        if (page == QStringView(name))
            return list();
    }
    return {};
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void pagesAtWindowSizes_data();
    void pagesAtWindowSizes();
    void descriptionGivesWayLast_data();
    void descriptionGivesWayLast();
    void headerGivesWayInANarrowWindow();

private:
    // The main window of `user`, logged in and through its start-up job; one per user, kept
    // across the table's rows.
    TForm1 &windowOf(const QString &user);
    // Shows `page` of the window, loaded afresh (the stock list with a search), and returns its
    // list once the rows are in.
    GridView *showList(TForm1 &form, const QString &page);

    std::unique_ptr<AppTestEnv> m_env;
    QString m_user;
    std::unique_ptr<TForm1> m_form;
};

void TestLayout::initTestCase()
{
    // Enough items for full lists: new items, campaign items and a search with many rows.
    m_env = std::make_unique<AppTestEnv>(true, CallerPolicy {}, 2000);
}

void TestLayout::cleanupTestCase()
{
    m_form.reset();
    m_env.reset();
}

TForm1 &TestLayout::windowOf(const QString &user)
{
    if (m_form && m_user == user)
        return *m_form;
    m_form.reset();
    m_env->registerAs(user);
    m_user = user;
    m_form = std::make_unique<TForm1>();
    whenShown<Tgirisform>([user](Tgirisform *login) {
        child<QLineEdit>(*login, "adi")->setText(user);
        child<QLineEdit>(*login, "sifre")->setText(u"1234"_s);
        QTest::mouseClick(child<QPushButton>(*login, "Button1"), Qt::LeftButton);
    });
    if (user == u"YONETICI"_s) {
        // Every account listed, the sample dealer's taken: it has a basket and a statement.
        whenShown<Tseccari>([](Tseccari *seccari) {
            QTest::mouseClick(child<QToolButton>(*seccari, "sBitBtn2"), Qt::LeftButton);
            const DataSet &accounts = seccari->CARILER();
            for (int row = 0; row < accounts.rowCount(); ++row) {
                if (accounts.value(row, u"CARINO").toInt() == 1)
                    child<GridView>(*seccari, "cxGrid1")->setCurrentDataRow(row);
            }
            QTest::mouseClick(child<QPushButton>(*seccari, "Button1"), Qt::LeftButton);
        });
    }
    if (!m_form->GirisYap())
        qFatal("no login for %s", qPrintable(user));
    m_form->show();
    // The header, the ticker and the banners, as the server sends them; the opening advert
    // closed as soon as it has loaded.
    QTimer adverts;
    connect(&adverts, &QTimer::timeout, &adverts, [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *advert = qobject_cast<Tacilisreklam *>(widget);
            if (advert && advert->isVisible() && !advert->isLoading())
                child<QPushButton>(*advert, "Button1xxx")->click();
        }
    });
    adverts.start(10);
    m_form->baslangicIsiniBaslat();
    if (!QTest::qWaitFor([this] { return !m_form->baslangicIsiSuruyor(); }, 20000))
        qFatal("the start-up job did not end");
    return *m_form;
}

void TestLayout::pagesAtWindowSizes_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("rows"); // at least this many lines in view, where the list has them
    // Whether every column read whole also lies on screen, without scrolling sideways.
    QTest::addColumn<bool>("onScreen");

    const QSize smallest(1024, 700);
    const QSize laptop(1366, 768);
    const QSize fullHd(1920, 1080);
    for (const QString &user : { u"BAYI"_s, u"MUSTERI"_s, u"YONETICI"_s }) {
        for (const QSize &size : { smallest, laptop, fullHd }) {
            const bool small = size == smallest;
            const auto row = [&](const char *page, int rows, bool onScreen) {
                QTest::addRow("%s %dx%d %s", qPrintable(user), size.width(), size.height(), page)
                    << user << size << QString::fromLatin1(page) << rows << onScreen;
            };
            row("sstoklistesi", small ? 4 : 8, true);
            row("ssepet", small ? 3 : 6, true);
            row("sonceki", small ? 3 : 6, false);
            row("sccariekstre", small ? 3 : 6, true);
            row("syeniler", small ? 4 : 8, true);
            if (user != u"MUSTERI"_s)
                row("skampanyali", small ? 4 : 8, true);
            row("sTabbakiyeler", small ? 1 : 3, false);
        }
    }
}

void TestLayout::pagesAtWindowSizes()
{
    QFETCH(QString, user);
    QFETCH(QSize, size);
    QFETCH(QString, page);
    QFETCH(int, rows);
    QFETCH(bool, onScreen);

    TForm1 &form = windowOf(user);
    form.resize(size);
    QTRY_COMPARE(form.size(), size);
    GridView *grid = showList(form, page);
    QVERIFY(grid);
    QWidget *sheet = form.findChild<QWidget *>(page);

    QTRY_NOTHING_CUT(*grid, readWholeOn(page), onScreen);
    QTRY_VERIFY2(rowsInView(*grid) >= std::min(rows, grid->rowCount()),
        qPrintable(u"%1 of %2 lines in view"_s.arg(rowsInView(*grid)).arg(grid->rowCount())));
    // The grid lies whole inside the window, above the legend.
    const QRect gridArea(grid->mapTo(&form, QPoint(0, 0)), grid->size());
    QVERIFY(form.rect().contains(gridArea));
    auto *legend = child<QWidget>(form, "Panel3");
    QVERIFY(gridArea.bottom() < legend->mapTo(&form, QPoint(0, 0)).y());
    // The legend stands once, the main window's.
    int legends = 0;
    for (QLabel *label : form.findChildren<QLabel *>()) {
        if (label->isVisible() && label->text().startsWith(u"Durum Açıklaması:"_s))
            ++legends;
    }
    QCOMPARE(legends, 1);
    if (page == u"ssepet"_s) {
        auto *send = child<QPushButton>(*sheet, "Button1");
        QVERIFY(send->isVisible());
        QVERIFY(form.rect().contains(QRect(send->mapTo(&form, QPoint(0, 0)), send->size())));
    }
}

GridView *TestLayout::showList(TForm1 &form, const QString &page)
{
    PageControl *pages = form.sPageControl1();
    auto *sheet = form.findChild<QWidget *>(page);
    auto *search = child<QLineEdit>(form, "araedit");
    if (page == u"sstoklistesi"_s) {
        pages->setCurrentWidget(sheet);
        search->setText(u"FREN"_s);
        QTest::keyClick(search, Qt::Key_Return);
    } else {
        // Shown afresh, the page loads afresh.
        pages->setCurrentWidget(form.findChild<QWidget *>(u"sstoklistesi"_s));
        pages->setCurrentWidget(sheet);
    }
    if (!QTest::qWaitFor([search] { return search->isEnabled(); }))
        return nullptr;
    GridView *grid = nullptr;
    for (GridView *candidate : sheet->findChildren<GridView *>()) {
        if (candidate->isVisible())
            grid = candidate;
    }
    if (!grid || !QTest::qWaitFor([grid] { return grid->isEnabled() && grid->rowCount() > 0; }))
        return nullptr;
    return grid;
}

void TestLayout::descriptionGivesWayLast_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("page");
    // The flags of each list: a yes or no, a status, a picture there or not.
    QTest::addColumn<QStringList>("flags");
    const QStringList stock { u"DURUM"_s, u"DEPO2"_s, u"RESIM"_s, u"Y"_s, u"K"_s };
    for (const QString &user : { u"BAYI"_s, u"MUSTERI"_s, u"YONETICI"_s }) {
        QTest::addRow("%s sstoklistesi", qPrintable(user)) << user << u"sstoklistesi"_s << stock;
        QTest::addRow("%s syeniler", qPrintable(user))
            << user << u"syeniler"_s << QStringList { u"K"_s };
        if (user != u"MUSTERI"_s)
            QTest::addRow("%s skampanyali", qPrintable(user))
                << user << u"skampanyali"_s
                << QStringList { u"RESIM"_s, u"Y"_s, u"K"_s, u"DURUM"_s };
    }
}

// In the smallest window the item's description, which users choose by, is cut only once the
// flags' captions and the staff's extra captions have given way: those are cut short (whole in
// their tooltips) wherever a description shows cut.
void TestLayout::descriptionGivesWayLast()
{
    QFETCH(QString, user);
    QFETCH(QString, page);
    QFETCH(QStringList, flags);
    TForm1 &form = windowOf(user);
    form.resize(1024, 700);
    QTRY_COMPARE(form.size(), QSize(1024, 700));
    GridView *grid = showList(form, page);
    QVERIFY(grid);
    QTRY_NOTHING_CUT(*grid, readWholeOn(page), true);
    QTableView *view = grid->view();
    // Whether hovering `at` shows `text` whole in a tooltip.
    const auto tooltipShows = [](QWidget *widget, QPoint at, const QString &text) {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }))
            return false;
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::text() == plainToolTip(text);
    };
    const int description = grid->columnOf(u"ADI");
    bool cut = false;
    for (int row = 0; row < rowsInView(*grid) && !cut; ++row) {
        const QModelIndex cell = grid->model()->index(row, description);
        cut = tooltipShows(view->viewport(), view->visualRect(cell).center(),
            cell.data(Qt::DisplayRole).toString());
    }
    if (!cut)
        return;
    QStringList gaveWay = flags;
    for (const ReadWhole &extra : readWhole::staffExtras())
        gaveWay.append(extra.field);
    QHeaderView *header = view->horizontalHeader();
    for (const QString &field : std::as_const(gaveWay)) {
        const int column = grid->columnOf(field);
        if (column < 0 || header->isSectionHidden(column))
            continue;
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2);
        QVERIFY2(tooltipShows(header->viewport(), at, grid->columns().at(column).headerText()),
            qPrintable(field + u" keeps its caption whole while the description is cut"_s));
    }
    QToolTip::hideText();
}

// In a window as narrow as it gets the header's texts give way before anything overlaps: cut
// short, and whole in their tooltips and accessible names.
void TestLayout::headerGivesWayInANarrowWindow()
{
    TForm1 &form = windowOf(u"BAYI"_s);
    const auto rectOf = [&form](const char *name) {
        const QWidget *widget = child<QWidget>(form, name);
        return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
    };
    for (int width : { 1024, 1100, 1366 }) {
        form.resize(width, 768);
        QTRY_COMPARE(form.width(), width);
        const QList<QRect> header = { rectOf("Image1"), rectOf("GridPanel1"),
            rectOf("RxGIFAnimator1"), rectOf("Button3") };
        for (qsizetype i = 0; i < header.size(); ++i) {
            QVERIFY(form.rect().contains(header.at(i)));
            for (qsizetype j = i + 1; j < header.size(); ++j)
                QVERIFY2(!header.at(i).intersects(header.at(j)),
                    qPrintable(u"%1 pixels: %2 and %3 overlap"_s.arg(width).arg(i).arg(j)));
        }
        auto *representative = child<ElidedLabel>(form, "saticilbl");
        QVERIFY(representative->text().contains(u"email: "_s));
        QVERIFY(representative->accessibleName().contains(representative->text()));
        const bool fits = representative->fontMetrics().horizontalAdvance(representative->text())
            <= representative->contentsRect().width();
        QCOMPARE(representative->isElided(), !fits);
        QVERIFY(rectOf("saticilbl").right() < rectOf("RxGIFAnimator1").left());
        if (width == 1024)
            QVERIFY(representative->isElided());
    }
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
