// Launch to the login window: the program's start-up (application object, style, main window)
// until the login window is on screen, measured from the moment the process is started. Printed
// beside the old path, which links Qt WebEngine into the program and sets the shared OpenGL
// contexts attribute, as the program did before the engine moved to a module loaded with its
// first page; both run alternately in the same run, as separate processes.
//
// Needs a display: xvfb-run -a bench/startup/bench_startup [rounds]

#include "app/Unit1.h"
#include "app/girisformu.h"
#include "platform/widgets/widgetseams.h"
#include "platform/widgets/zirconstyle.h"

#include <QApplication>
#include <QProcess>
#include <QWindow>

#ifdef TOVRANE_BENCH_OLD_PATH
#include <QWebEngineProfile>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The program's start-up up to the login window on screen; prints the moment it got there.
int child(int argc, char **argv)
{
#ifdef TOVRANE_BENCH_OLD_PATH
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Keeps the engine linked whatever the linker's settings.
    static auto *volatile keep = &QWebEngineProfile::defaultProfile;
    Q_UNUSED(keep);
#endif
    QApplication app(argc, argv);
    installWidgetSeams();
    applyZirconStyle(app, {});
    TForm1 form;
    Tgirisform login(&form);
    login.show();
    while (!login.windowHandle() || !login.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents(); // its first paint
    std::printf("%lld\n", static_cast<long long>(monotonicNs()));
    return 0;
}

#ifndef TOVRANE_BENCH_OLD_PATH
// Milliseconds from starting the program to its login window; negative when it failed.
double launch(const QString &program)
{
    QProcess process;
    const qint64 started = monotonicNs();
    process.start(program, { u"--child"_s });
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const qint64 ready = process.readAllStandardOutput().trimmed().toLongLong();
    return double(ready - started) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef TOVRANE_BENCH_OLD_PATH
    return child(argc, argv); // started by bench_startup only
#else
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const QString now = QCoreApplication::applicationFilePath();
    const QString old = now + u"_old"_s;
    std::vector<double> lazy, linked;
    launch(now); // the first start warms the disk cache for both
    launch(old);
    for (int round = 0; round < rounds; ++round) {
        lazy.push_back(launch(now));
        linked.push_back(launch(old));
    }
    if (std::any_of(lazy.begin(), lazy.end(), [](double ms) { return ms < 0; })
        || std::any_of(linked.begin(), linked.end(), [](double ms) { return ms < 0; })) {
        std::fprintf(stderr, "a start-up failed (is there a display?)\n");
        return 1;
    }
    const double a = median(lazy), b = median(linked);
    std::printf("launch to the login window, median of %d starts each\n", rounds);
    std::printf("  web engine loaded with its first page  %8.1f ms\n", a);
    std::printf("  old path: engine linked, GL at start   %8.1f ms\n", b);
    std::printf(
        "  saved                                  %8.1f ms (%.2fx the old path)\n", b - a, a / b);
    return 0;
#endif
}
