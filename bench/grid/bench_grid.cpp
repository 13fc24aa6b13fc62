// Grid benchmark: installs stock data sets of 2,000, 20,000 and 200,000 rows into an empty
// stock-list grid that fits its columns to what they hold, as the lists do, and paints the first
// screen, then sorts and filters. Every figure is the median of fresh rounds and runs to the paint
// after all the work the change queued has run (the grid fits its columns on the next turn of the
// event loop). Install, fitting and paint of 20,000 rows are judged against the 16 ms frame and,
// for flatness, against the same at 2,000 rows in this run (within 1.5x up to 200,000 rows).

#include "../support/rounds.h"
#include "../support/settle.h"
#include "platform/datasetmodel.h"
#include "platform/widgets/gridview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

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
        { u"BARKOD"_s, u"Barkod"_s },
        GridColumn(u"ADI"_s, u"Açıklama"_s).total(SummaryKind::Count),
        { u"MARKA"_s, u"Marka"_s },
        { u"MODEL"_s, u"Model"_s },
        { u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s },
        { u"NETFIYAT"_s, u"Net Fiyat"_s },
        { u"KDVDAHIL"_s, u"KDV Dahil"_s },
        { u"INDIRIMYAZI"_s, u"İndirim"_s },
        GridColumn(u"STOK_STOKNO"_s).hide().notOffered(),
    });
    grid.setRowHeight(60);
    grid.setHeaderHeight(40);
    grid.setWholeRowSelection(true);
    grid.setFooterVisible(true);
}

using bench::settle;

// The median of fresh rounds of `work` (each to the paint after the queued work), `setup`
// untimed before each.
bench::Rounds timeIt(
    const std::function<void()> &setup, const std::function<void()> &work, int rounds = 9)
{
    bench::Rounds result;
    for (int i = 0; i < rounds; ++i) {
        setup();
        settle();
        result.time(work);
    }
    return result;
}

struct Result {
    int rows;
    bench::Rounds build, install, sortText, sortNumber, filter;
};

// One size's rows and the grid they go into.
struct Stage {
    explicit Stage(int rows)
        : result { rows, {}, {}, {}, {}, {} }
    {
        declare(grid);
        grid.resize(1600, 900);
        grid.setDataSetModel(&source);
        grid.show();
        grid.setElasticColumn(u"ADI");
        grid.setFitToContent(true);
        settle();
    }
    // The rows' paint: the event loop's, once the queued work has run (see settle).
    void toPaint() { settle(grid.view()->viewport(), &painted); }

    Result result;
    DataSet data;
    DataSetModel source;
    GridView grid;
    const bench::PaintWatch painted { grid.view()->viewport() };
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // --install-only: the install figures alone, for profiling them.
    const bool installOnly = app.arguments().contains(u"--install-only"_s);
    std::vector<std::unique_ptr<Stage>> stages;
    for (int rows : { 2000, 20000, 200000 }) {
        auto stage = std::make_unique<Stage>(rows);
        stage->result.build = timeIt([&] { stage->data = DataSet(); },
            [&] { stage->data = buildStock(rows); }, rows > 100000 ? 3 : 5);
        stages.push_back(std::move(stage));
    }

    // Install: a new data set into the attached grid, its columns fitted, and the first
    // screen painted. Each round installs a copy of its own, as a new search does; the sizes take
    // turns, so that the flatness is judged on rounds that saw the same load. A round takes some
    // 5 ms a size and this machine's noise as much again: the rounds are many, so that the
    // medians of those few milliseconds hold from run to run.
    constexpr int kInstallRounds = 21;
    for (int round = 0; round < kInstallRounds; ++round) {
        for (auto &stage : stages) {
            stage->source.clear();
            stage->toPaint();
            settle();
            stage->result.install.time([&] {
                stage->source.setDataSet(stage->data);
                stage->toPaint();
            });
        }
    }

    QList<Result> results;
    for (auto &stage : stages) {
        GridView &grid = stage->grid;
        Result &r = stage->result;
        const auto toPaint = [&] { stage->toPaint(); };
        if (!installOnly) {
            r.sortText = timeIt([&] { grid.sortBy(u"BARKOD"); },
                [&] {
                    grid.sortBy(u"ADI");
                    toPaint();
                },
                5);
            r.sortNumber = timeIt([&] { grid.sortBy(u"BARKOD"); },
                [&] {
                    grid.sortBy(u"NETFIYAT", Qt::DescendingOrder);
                    toPaint();
                },
                5);
            r.filter = timeIt([&] { grid.clearFilter(); },
                [&] {
                    grid.setFilter(u"MARKA", u"FORD"_s);
                    toPaint();
                },
                5);
        }
        results.append(std::move(r));
    }

    std::printf("medians of fresh rounds, each to the paint after the queued work, in ms\n");
    std::printf("%8s %10s %22s %10s %12s %12s\n", "rows", "build", "install+widen+paint",
        "sort text", "sort number", "filter");
    for (const Result &r : results) {
        std::printf("%8d %10.2f %8.2f (%5.2f-%6.2f) %10.2f %12.2f %12.2f\n", r.rows,
            r.build.median(), r.install.median(), r.install.best(), r.install.worst(),
            r.sortText.median(), r.sortNumber.median(), r.filter.median());
    }
    std::printf("\ngrowth per 10x rows (1.0 = linear; data set building grows as):\n");
    for (int i = 1; i < results.size(); ++i) {
        const Result &a = results.at(i - 1);
        const Result &b = results.at(i);
        const double rows = double(b.rows) / a.rows;
        std::printf("  %6d -> %6d: build %.2f, sort text %.2f, sort number %.2f, filter %.2f\n",
            a.rows, b.rows, b.build.median() / a.build.median() / rows,
            b.sortText.median() / a.sortText.median() / rows,
            b.sortNumber.median() / a.sortNumber.median() / rows,
            b.filter.median() / a.filter.median() / rows);
    }
    const Result &small = results.at(0);
    const Result &mid = results.at(1);
    const Result &large = results.at(2);
    std::printf("\n");
    mid.install.print("install+widen+paint, 20,000 rows");
    std::printf("%-44s %8.2f ms  (target <= 16 ms frame: %s)\n", "  against the frame",
        mid.install.median(), mid.install.median() <= 16.0 ? "met" : "MISSED");
    small.install.print("reference: the same at 2,000 rows");
    bool met = mid.install.median() <= 16.0;
    met = bench::printRatio(
              "  flat: 20,000 / 2,000 rows", mid.install.median(), small.install.median(), 1.5)
        && met;
    met = bench::printRatio(
              "  flat: 200,000 / 2,000 rows", large.install.median(), small.install.median(), 1.5)
        && met;
    return met ? 0 : 2;
}
