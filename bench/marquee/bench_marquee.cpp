// The main window's two marquees running for 10 seconds at its interval (10 ms, 1 pixel a step):
// the ticker (1350 x 40, one HTML item) and the bottom banner (1350 x 120, one owner-drawn
// picture). Prints the process's CPU share, the cost of a step and of a paint, and how late steps
// start against their deadline (p50, p99), each with its ratio to the target: both marquees
// together below 3% of one core, p99 lateness below 2 ms. A bare thread sleeping on the same
// 10 ms grid is printed beside them: its lateness and its own CPU share.
//
// Needs a real display for honest paint costs: xvfb-run -a bench/marquee/bench_marquee [seconds]

#include "controls/RealTimeMarquee.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

namespace {

constexpr double cpuTarget = 3.0; // percent of one core, both marquees
constexpr double jitterTarget = 2.0; // milliseconds, p99

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Step figures gathered on the stepping threads.
struct StepStats {
    std::mutex mutex;
    std::vector<double> latenessMs;
    std::vector<double> costUs;

    void attach(TRealTimeMarquee &marquee)
    {
        marquee.setStepObserver([this](nanoseconds lateness, nanoseconds cost) {
            std::lock_guard lock(mutex);
            latenessMs.push_back(duration<double, std::milli>(lateness).count());
            costUs.push_back(duration<double, std::micro>(cost).count());
        });
    }
};

// A marquee whose paints are timed on the UI thread.
class TimedMarquee : public TRealTimeMarquee {
public:
    using TRealTimeMarquee::TRealTimeMarquee;
    std::vector<double> paintUs;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer timer;
        timer.start();
        TRealTimeMarquee::paintEvent(event);
        paintUs.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
};

QImage bannerPicture()
{
    QImage picture(1300, 120, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 1300, 120);
    gradient.setColorAt(0, QColor(0, 70, 140));
    gradient.setColorAt(1, QColor(220, 120, 0));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, u"TOVRANE — yedek parça kampanyası"_s);
    return picture;
}

void report(const char *name, StepStats &stats, const TimedMarquee &marquee)
{
    std::lock_guard lock(stats.mutex);
    std::printf("%-8s steps %6zu  step cost p50 %6.1f us  p99 %6.1f us   paints %6zu  paint cost "
                "p50 %6.1f us  p99 %6.1f us   lateness p50 %5.3f ms  p99 %5.3f ms\n",
        name, stats.costUs.size(), percentile(stats.costUs, 0.5), percentile(stats.costUs, 0.99),
        marquee.paintUs.size(), percentile(marquee.paintUs, 0.5), percentile(marquee.paintUs, 0.99),
        percentile(stats.latenessMs, 0.5), percentile(stats.latenessMs, 0.99));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QFontDatabase::addApplicationFont(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(24);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *banner = new TimedMarquee(&window);
    auto *ticker = new TimedMarquee(&window);
    layout->addWidget(banner);
    layout->addWidget(ticker);
    banner->setFixedSize(1350, 120);
    ticker->setFixedSize(1350, 40);

    const QImage picture = bannerPicture();
    StepStats tickerStats;
    StepStats bannerStats;
    for (TimedMarquee *marquee : { ticker, banner }) {
        marquee->setFont(font);
        marquee->setSpacing(5);
        marquee->setColor(Qt::white);
    }
    tickerStats.attach(*ticker);
    bannerStats.attach(*banner);
    banner->setOnDrawItem(
        [&picture](TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap) { bitmap = picture; });

    TMarqueeItem *news = ticker->Items()->Add();
    news->setText(u"<b>KAMPANYA:</b> Fren balatası setlerinde %15 indirim &bull; "
                  u"<a href='https://www.tovrane.com.tr/kampanya'>Ayrıntılar</a> &nbsp; "
                  u"<font color=navy><i>Yeni ürünler</i></font> stokta &mdash; Ücretsiz kargo"_s);
    news->setStyle(TMarqueeStyle::msHTML);
    banner->Items()->Add()->setStyle(TMarqueeStyle::msOwnerDraw);

    // Reference in the same run: a bare thread waiting on the same 10 ms grid, showing what the
    // machine's scheduler alone adds to the lateness.
    std::atomic<bool> measuring { true };
    std::vector<double> bareLateness;
    std::atomic<double> bareCpuAtStart { 0 };
    double bareCpu = 0; // its own CPU time over the measurement, left out of the marquees' share
    std::atomic<bool> bareMarked { false };
    std::thread bare([&] {
        std::mutex mutex;
        std::condition_variable never;
        std::unique_lock lock(mutex);
        const auto interval = milliseconds(10);
        while (measuring.load()) {
            const auto deadline = steady_clock::time_point(
                (steady_clock::now().time_since_epoch() / interval + 1) * interval);
            never.wait_until(lock, deadline, [&] { return steady_clock::now() >= deadline; });
            bareLateness.push_back(
                duration<double, std::milli>(steady_clock::now() - deadline).count());
            if (bareMarked.exchange(false))
                bareCpuAtStart.store(threadCpuSeconds());
        }
        bareCpu = threadCpuSeconds() - bareCpuAtStart.load();
    });

    window.show();
    ticker->setActive(true);
    banner->setActive(true);

    // A second of warming up (first renderings, the window's mapping), then the measurement.
    double cpuStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(1000, [&] {
        for (StepStats *stats : { &tickerStats, &bannerStats }) {
            std::lock_guard lock(stats->mutex);
            stats->latenessMs.clear();
            stats->costUs.clear();
        }
        ticker->paintUs.clear();
        banner->paintUs.clear();
        cpuStart = processCpuSeconds();
        bareMarked.store(true);
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    });
    app.exec();
    const double cpu = processCpuSeconds() - cpuStart;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    ticker->setActive(false);
    banner->setActive(false);
    measuring.store(false);
    bare.join();
    const size_t warmup = std::min(bareLateness.size(), size_t(100));
    bareLateness.erase(bareLateness.begin(), bareLateness.begin() + qsizetype(warmup));

    std::printf("marquee benchmark: %d s, interval %u ms, platform %s\n", seconds,
        ticker->Interval(), qPrintable(QGuiApplication::platformName()));
    report("ticker", tickerStats, *ticker);
    report("banner", bannerStats, *banner);
    std::vector<double> lateness;
    for (StepStats *stats : { &tickerStats, &bannerStats }) {
        std::lock_guard lock(stats->mutex);
        lateness.insert(lateness.end(), stats->latenessMs.begin(), stats->latenessMs.end());
    }
    const double share = 100.0 * (cpu - bareCpu) / elapsed;
    const double p99 = percentile(lateness, 0.99);
    std::printf("CPU share %.2f%% of one core, the reference thread left out (target < %.0f%%: "
                "ratio %.2f, %s)\n",
        share, cpuTarget, share / cpuTarget, share < cpuTarget ? "met" : "MISSED");
    std::printf("reference, a bare thread sleeping on the same grid: %.2f%% of one core\n",
        100.0 * bareCpu / elapsed);
    std::printf("step lateness p50 %.3f ms, p99 %.3f ms (target p99 < %.0f ms: ratio %.2f)\n",
        percentile(lateness, 0.5), p99, jitterTarget, p99 / jitterTarget);
    const double bareP99 = percentile(bareLateness, 0.99);
    std::printf("reference, a bare thread on the same grid: lateness p50 %.3f ms, p99 %.3f ms "
                "(marquee p99 / bare p99: %.2f)\n",
        percentile(bareLateness, 0.5), bareP99, bareP99 > 0 ? p99 / bareP99 : 0.0);
    return 0;
}
