// Grid benchmark: installs stock data sets of 2,000, 20,000 and 200,000 rows into a stock-list
// grid and paints the first screen, then sorts and filters. Prints the times, how they grow with
// the rows, and the install-and-paint time against the frame budget (16 ms) and against building
// the data set in the same run.

#include "platform/datasetmodel.h"
#include "platform/widgets/gridview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

DataSet buildStock(int rows)
{
    static const QString brands[] = { u"FORD"_s, u"OPEL"_s, u"FIAT"_s, u"RENAULT"_s, u"TOYOTA"_s };
    static const QString names[] = { u"FREN BALATASI"_s, u"YAĞ FİLTRESİ"_s, u"ÇAMURLUK"_s,
        u"AMORTİSÖR"_s, u"DİŞLİ"_s, u"CIVATA"_s };
    DataSet ds({ { u"STOK_STOKNO"_s, FieldType::Integer }, { u"DURUM"_s, FieldType::Integer },
                   { u"BARKOD"_s, FieldType::Text }, { u"ADI"_s, FieldType::Text },
                   { u"MARKA"_s, FieldType::Text }, { u"MODEL"_s, FieldType::Text },
                   { u"LISTEFIYAT1"_s, FieldType::Float }, { u"NETFIYAT"_s, FieldType::Float },
                   { u"KDVDAHIL"_s, FieldType::Float }, { u"INDIRIMYAZI"_s, FieldType::Text },
                   { u"K"_s, FieldType::Integer }, { u"Y"_s, FieldType::Integer } },
        DataSetKind::DataPacket);
    ds.reserveRows(rows);
    quint32 seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int r = 0; r < rows; ++r) {
        const double price = double(next() % 100000) / 100.0;
        ds.appendRow({ r + 1, int(next() % 6),
            u"869%1"_s.arg(qulonglong(next() % 1000000000u), 9, 10, QChar(u'0')),
            QString(names[next() % 6] + u' ' + QString::number(next() % 1000)), brands[next() % 5],
            QString(u"M"_s + QString::number(next() % 50)), price, price * 0.8, price * 0.8 * 1.2,
            u"%20+5"_s, int(next() % 2), int(next() % 2) });
    }
    return ds;
}

void declare(GridView &grid)
{
    grid.setColumns({
        GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status),
        { u"BARKOD"_s, u"Barkod"_s, 2 },
        GridColumn(u"ADI"_s, u"Açıklama"_s, 4).total(SummaryKind::Count),
        { u"MARKA"_s, u"Marka"_s, 2 },
        { u"MODEL"_s, u"Model"_s, 2 },
        { u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s, 2 },
        { u"NETFIYAT"_s, u"Net Fiyat"_s, 2 },
        { u"KDVDAHIL"_s, u"KDV Dahil"_s, 2 },
        { u"INDIRIMYAZI"_s, u"İndirim"_s, 2 },
        GridColumn(u"STOK_STOKNO"_s).hide().notOffered(),
    });
    grid.setRowHeight(60);
    grid.setHeaderHeight(40);
    grid.setWholeRowSelection(true);
    grid.setFooterVisible(true);
}

// Best of a few runs, in milliseconds.
double timeIt(const std::function<void()> &setup, const std::function<void()> &work, int runs = 5)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        setup();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

struct Result {
    int rows;
    double build, install, sortText, sortNumber, filter;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<Result> results;
    for (int rows : { 2000, 20000, 200000 }) {
        Result r { rows, 0, 0, 0, 0, 0 };
        DataSet data;
        r.build = timeIt([] {}, [&] { data = buildStock(rows); }, rows > 100000 ? 2 : 4);

        DataSetModel source;
        GridView grid;
        declare(grid);
        grid.resize(1600, 900);
        grid.setDataSetModel(&source);
        grid.show();
        grid.fitColumnsByWeight();
        QApplication::processEvents();

        // Install: a new data set into the attached grid, then the first screen painted.
        r.install = timeIt(
            [&] {
                source.clear();
                grid.grab();
            },
            [&] {
                source.setDataSet(data);
                grid.grab();
            });
        r.sortText = timeIt([&] { grid.sortBy(u"BARKOD"); },
            [&] {
                grid.sortBy(u"ADI");
                grid.grab();
            },
            3);
        r.sortNumber = timeIt([&] { grid.sortBy(u"BARKOD"); },
            [&] {
                grid.sortBy(u"NETFIYAT", Qt::DescendingOrder);
                grid.grab();
            },
            3);
        r.filter = timeIt([&] { grid.clearFilter(); },
            [&] {
                grid.setFilter(u"MARKA", u"FORD"_s);
                grid.grab();
            },
            3);
        results.append(r);
    }

    std::printf("%8s %10s %14s %12s %12s %12s %12s\n", "rows", "build ms", "install+paint",
        "vs build", "sort text", "sort number", "filter");
    for (const Result &r : results) {
        std::printf("%8d %10.2f %11.2f ms %11.3fx %9.2f ms %9.2f ms %9.2f ms\n", r.rows, r.build,
            r.install, r.install / r.build, r.sortText, r.sortNumber, r.filter);
    }
    std::printf("\ngrowth per 10x rows (1.0 = linear; data set building grows as):\n");
    for (int i = 1; i < results.size(); ++i) {
        const Result &a = results.at(i - 1);
        const Result &b = results.at(i);
        const double rows = double(b.rows) / a.rows;
        std::printf("  %6d -> %6d: build %.2f, install+paint %.2f, sort text %.2f, sort number "
                    "%.2f, filter %.2f\n",
            a.rows, b.rows, b.build / a.build / rows, b.install / a.install / rows,
            b.sortText / a.sortText / rows, b.sortNumber / a.sortNumber / rows,
            b.filter / a.filter / rows);
    }
    const Result &mid = results.at(1);
    std::printf(
        "\n20,000 rows install+paint: %.2f ms against the 16 ms frame budget (%.0f%%) -> %s\n",
        mid.install, mid.install / 16.0 * 100.0, mid.install < 16.0 ? "within" : "OVER");
    return 0;
}
