// Prints the time of a full seed (in memory and into a file) and of a stock search over the full
// data, each with its ratio to the budget the tests rely on.

#include "sampleservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kSeedBudgetMs = 500.0;
constexpr double kSearchBudgetMs = 50.0;

void report(const char *what, double ms, double budget)
{
    std::printf("%-34s %8.1f ms   budget %6.0f ms   ratio %.2f\n", what, ms, budget, ms / budget);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QElapsedTimer timer;

    timer.start();
    SampleService memory(u":memory:"_s);
    report("seed 20,000 items in memory", timer.nsecsElapsed() / 1e6, kSeedBudgetMs);

    QTemporaryDir dir;
    timer.restart();
    {
        SampleService file(dir.filePath(u"ornek.sqlite"_s));
    }
    report("seed 20,000 items into a file", timer.nsecsElapsed() / 1e6, kSeedBudgetMs);

    TSonucBilgisi login;
    login.setCARINO(1);
    constexpr int rounds = 20;
    timer.restart();
    int rows = 0;
    for (int i = 0; i < rounds; ++i)
        rows += memory.StokAraGetir(u"fren balatası"_s, login).rowCount();
    report("search \"fren balatası\" (per call)", timer.nsecsElapsed() / 1e6 / rounds,
        kSearchBudgetMs);
    std::printf("rows per search: %d\n", rows / rounds);
    return 0;
}
