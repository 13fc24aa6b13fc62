// The client's memory over successive searches: 20 stock searches of 20,000 rows through the main
// window (Enter, the background search, the rows installed and painted), the sample server in a
// process of its own so that only the client is measured. The resident size after the last search
// is judged against the resident size after the first, measured in this run (within 2x): memory
// the allocator keeps after freeing a search's rows is memory the user sees the client hold. The
// live heap is printed beside it. The client's start-up setting of the allocator is applied first,
// as its main does.

#include "../support/rounds.h"
#include "../support/serverlogin.h"
#include "../support/serverprocess.h"
#include "../support/settle.h"
#include "app/Unit1.h"
#include "platform/allocator.h"
#include "platform/rpcconnection.h"
#include "platform/widgets/gridview.h"
#include "server/proxim.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWindow>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSearches = 20;
constexpr int kRows = 20000;

double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    useOneAllocatorArena();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    bench::ServerProcess server;
    if (!server.start(
            QString::fromUtf8(TOVRANE_SAMPLE_SERVER_EXE), dir.filePath(u"bench.sqlite"_s))) {
        std::fprintf(stderr, "the sample server did not start\n");
        return 1;
    }
    const TSonucBilgisi login = bench::benchLogin(server.port());

    TForm1 form;
    form.resize(1300, 900);
    form.show();
    while (form.windowHandle() == nullptr || !form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    form.bagc().setHost(u"127.0.0.1"_s);
    form.bagc().setPort(QString::number(server.port()));
    form.sbilgi() = login;
    auto *araedit = form.findChild<QLineEdit *>(u"araedit"_s);
    auto *grid = form.findChild<GridView *>(u"cxGrid1"_s);
    const bench::PaintWatch painted(grid->view()->viewport());

    // One search as the user makes it, to the rows painted and the previous rows freed.
    const auto search = [&] {
        araedit->setText(QString());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QCoreApplication::sendEvent(araedit, &enter);
        while (!araedit->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        bench::settle(grid->view()->viewport(), &painted);
        QThreadPool::globalInstance()->waitForDone();
        bench::settle();
    };

    bench::Rounds searchMs;
    searchMs.time(search);
    if (grid->rowCount() != kRows) {
        std::fprintf(stderr, "expected %d rows, the grid shows %d\n", kRows, grid->rowCount());
        return 1;
    }
    const double firstResident = residentMiB();
    const double firstHeap = heapMiB();
    for (int i = 1; i < kSearches; ++i)
        searchMs.time(search);
    const double lastResident = residentMiB();
    const double lastHeap = heapMiB();
    malloc_trim(0);
    const double trimmedResident = residentMiB();

    std::printf("%d successive stock searches of %d rows through the window\n", kSearches, kRows);
    searchMs.print("  a search, Enter to the rows painted");
    std::printf("  reference: resident after the first search  %8.1f MiB (live heap %.1f MiB)\n",
        firstResident, firstHeap);
    std::printf("  resident after search %-2d                    %8.1f MiB (live heap %.1f MiB)\n",
        kSearches, lastResident, lastHeap);
    std::printf("  resident after that and malloc_trim         %8.1f MiB\n", trimmedResident);
    const bool met
        = bench::printRatio("  ratio resident last / first", lastResident, firstResident, 2.0);
    return met ? 0 : 2;
}
