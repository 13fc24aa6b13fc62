// The main window's two marquees at its interval (10 ms, 1 pixel a step): the ticker (1350 x 40,
// one HTML item) and the bottom banner (1350 x 120, one owner-drawn picture), in fresh rounds
// (a new window and new marquees each, a second of warming up, then the measurement). Beside them
// in every round a bare thread sleeps on the same 10 ms grid: the reference that shows what the
// machine charges for merely waking up a hundred times a second, measured in the same run so that
// the noise of a shared machine falls on both. Per round: the marquees' CPU share (the reference
// thread's own time left out), the reference's share, their ratio, the cost of a step and of a
// paint, and how late steps start against their deadline. At the end: the median and spread of
// the rounds, each with its ratio to the target: both marquees together below 3% of one core,
// at most 3 times the reference, p99 lateness below 2 ms.
//
// Needs a real display for honest paint costs:
//     xvfb-run -a bench/marquee/bench_marquee [seconds per round, 5] [rounds, 10]

#include "controls/RealTimeMarquee.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
constexpr double ratioTarget = 3.0; // times the reference thread's share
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

struct Round {
    double share = 0; // both marquees, percent of one core
    double reference = 0; // the bare thread, percent of one core
    double latenessP99 = 0; // ms
    double bareLatenessP99 = 0; // ms
    double stepUs = 0; // p50, both marquees
    double paintUs = 0; // p50, both marquees
    size_t paints = 0;
};

Round runRound(int seconds, const QImage &picture, const QFont &font)
{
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

    StepStats stats;
    for (TimedMarquee *marquee : { ticker, banner }) {
        marquee->setFont(font);
        marquee->setSpacing(5);
        marquee->setColor(Qt::white);
        stats.attach(*marquee);
    }
    banner->setOnDrawItem(
        [&picture](TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap) { bitmap = picture; });

    TMarqueeItem *news = ticker->Items()->Add();
    news->setText(u"<b>KAMPANYA:</b> Fren balatası setlerinde %15 indirim &bull; "
                  u"<a href='https://www.tovrane.com.tr/kampanya'>Ayrıntılar</a> &nbsp; "
                  u"<font color=navy><i>Yeni ürünler</i></font> stokta &mdash; Ücretsiz kargo"_s);
    news->setStyle(TMarqueeStyle::msHTML);
    banner->Items()->Add()->setStyle(TMarqueeStyle::msOwnerDraw);

    // The reference: a bare thread waiting on the same 10 ms grid.
    std::atomic<bool> measuring { true };
    std::atomic<bool> started { false };
    std::vector<double> bareLateness;
    double bareCpu = 0;
    std::thread bare([&] {
        std::mutex mutex;
        std::condition_variable never;
        std::unique_lock lock(mutex);
        const auto interval = milliseconds(10);
        double cpuAtStart = 0;
        bool counting = false;
        while (measuring.load()) {
            const auto deadline = steady_clock::time_point(
                (steady_clock::now().time_since_epoch() / interval + 1) * interval);
            never.wait_until(lock, deadline, [&] { return steady_clock::now() >= deadline; });
            const double late
                = duration<double, std::milli>(steady_clock::now() - deadline).count();
            if (!counting && started.load()) {
                counting = true;
                cpuAtStart = threadCpuSeconds();
            } else if (counting) {
                bareLateness.push_back(late);
            }
        }
        bareCpu = counting ? threadCpuSeconds() - cpuAtStart : 0;
    });

    window.show();
    ticker->setActive(true);
    banner->setActive(true);

    QEventLoop loop;
    double cpuStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(1000, &loop, [&] {
        {
            std::lock_guard lock(stats.mutex);
            stats.latenessMs.clear();
            stats.costUs.clear();
        }
        ticker->paintUs.clear();
        banner->paintUs.clear();
        cpuStart = processCpuSeconds();
        started.store(true);
        wall.start();
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    });
    loop.exec();
    const double cpu = processCpuSeconds() - cpuStart;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    ticker->setActive(false);
    banner->setActive(false);
    measuring.store(false);
    bare.join();

    Round round;
    round.share = 100.0 * (cpu - bareCpu) / elapsed;
    round.reference = 100.0 * bareCpu / elapsed;
    std::vector<double> paints = ticker->paintUs;
    paints.insert(paints.end(), banner->paintUs.begin(), banner->paintUs.end());
    round.paints = paints.size();
    round.paintUs = percentile(paints, 0.5);
    std::lock_guard lock(stats.mutex);
    round.latenessP99 = percentile(stats.latenessMs, 0.99);
    round.bareLatenessP99 = percentile(bareLateness, 0.99);
    round.stepUs = percentile(stats.costUs, 0.5);
    return round;
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    QFontDatabase::addApplicationFont(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(24);
    const QImage picture = bannerPicture();

    std::printf("marquee benchmark: %d rounds of %d s, interval 10 ms, platform %s\n", rounds,
        seconds, qPrintable(QGuiApplication::platformName()));
    std::vector<double> shares, references, ratios, lateness, bareLateness;
    for (int n = 1; n <= rounds; ++n) {
        const Round round = runRound(seconds, picture, font);
        const double ratio = round.reference > 0 ? round.share / round.reference : 0.0;
        std::printf(
            "round %2d: marquees %5.2f%%  reference %5.2f%%  ratio %5.2f   step p50 %6.1f us"
            "  paints %5zu (p50 %6.1f us)   lateness p99 %6.3f ms (reference %6.3f ms)\n",
            n, round.share, round.reference, ratio, round.stepUs, round.paints, round.paintUs,
            round.latenessP99, round.bareLatenessP99);
        std::fflush(stdout);
        shares.push_back(round.share);
        references.push_back(round.reference);
        ratios.push_back(ratio);
        lateness.push_back(round.latenessP99);
        bareLateness.push_back(round.bareLatenessP99);
    }
    const auto spread = [](const std::vector<double> &values) {
        return *std::max_element(values.begin(), values.end())
            - *std::min_element(values.begin(), values.end());
    };
    const double share = median(shares);
    const double ratio = median(ratios);
    const double late = median(lateness);
    std::printf("CPU share, both marquees: median %.2f%% of one core, spread %.2f (min %.2f, max "
                "%.2f) (target < %.0f%%: ratio %.2f, %s)\n",
        share, spread(shares), *std::min_element(shares.begin(), shares.end()),
        *std::max_element(shares.begin(), shares.end()), cpuTarget, share / cpuTarget,
        share < cpuTarget ? "met" : "MISSED");
    std::printf("reference, a bare thread sleeping on the same grid in the same rounds: median "
                "%.2f%% of one core, spread %.2f\n",
        median(references), spread(references));
    std::printf("marquees / reference: median %.2f, spread %.2f (target <= %.0f: ratio %.2f, %s)\n",
        ratio, spread(ratios), ratioTarget, ratio / ratioTarget,
        ratio <= ratioTarget ? "met" : "MISSED");
    std::printf("step lateness p99: median %.3f ms (target < %.0f ms: ratio %.2f); reference "
                "%.3f ms\n",
        late, jitterTarget, late / jitterTarget, median(bareLateness));
    return 0;
}
