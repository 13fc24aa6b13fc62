#include "app/pages/pageloader.h"

#include "app/pages/busyindicator.h"
#include "platform/widgets/gridview.h"
#include "server/beklesinu.h"
#include "server/guarded.h"
#include "server/utils.h"

using namespace Qt::Literals::StringLiterals;

PageLoader::PageLoader(PageLoadSource &source, Controls controls, QObject *context)
    : m_source(source)
    , m_controls(controls)
    , m_context(context)
{
}

PageLoader::~PageLoader()
{
    *m_alive = false;
}

void PageLoader::startErased(
    std::function<Installer(PageLoadInput &)> work, std::function<void(PageLoadOutcome)> finished)
{
    Pending job { std::move(work), std::move(finished) };
    if (m_running) {
        // The running load answers an older request: drop it and load again once it is back,
        // so that the page never runs two loads at once.
        m_next = std::move(job);
        ++m_generation;
        return;
    }
    beginLoading();
    run(std::move(job));
}

void PageLoader::run(Pending job)
{
    m_running = true;
    const quint64 generation = ++m_generation;
    const quint64 epoch = m_source.accountEpoch();

    struct Outcome {
        Installer installer;
        std::exception_ptr error;
    };
    auto input = std::make_shared<PageLoadInput>(m_source.snapshot());
    auto outcome = std::make_shared<Outcome>();
    AsyncBaslat([input, work = job.work, outcome] {
        // Moved onto the worker so that the connection clone also ends here, on its own thread.
        PageLoadInput mine = std::move(*input);
        try {
            outcome->installer = work(mine);
        } catch (...) {
            outcome->error = std::current_exception();
        }
    })
        ->Await(
            [this, alive = std::weak_ptr<bool>(m_alive), generation, epoch, outcome,
                finished = std::move(job.finished)] {
                const std::shared_ptr<bool> loader = alive.lock();
                if (!loader || !*loader)
                    return;
                m_running = false;
                const bool current = generation == m_generation && epoch == m_source.accountEpoch();
                if (!current && m_next) {
                    Pending next = std::move(*m_next);
                    m_next.reset();
                    run(std::move(next));
                    return;
                }
                if (current && outcome->installer)
                    guarded(outcome->installer);
                endLoading();
                PageLoadOutcome result = PageLoadOutcome::Dropped;
                if (current) {
                    result = outcome->error  ? PageLoadOutcome::Raised
                        : outcome->installer ? PageLoadOutcome::Loaded
                                             : PageLoadOutcome::Failed;
                }
                if (finished)
                    guarded([&] { finished(result); });
                if (current && outcome->error)
                    reportException(outcome->error);
            },
            m_context);
}

void PageLoader::beginLoading()
{
    if (m_controls.busy != nullptr)
        m_controls.busy->start();
    if (m_controls.disabled != nullptr)
        m_controls.disabled->setEnabled(false);
    // Detached, the grid shows its own columns and no rows, painted as usual: a grid with its
    // updates switched off would leave whatever was on screen before (another page's grid).
    if (m_controls.grid != nullptr)
        m_controls.grid->detach();
}

void PageLoader::endLoading()
{
    if (m_controls.grid != nullptr)
        m_controls.grid->attach();
    if (m_controls.disabled != nullptr)
        m_controls.disabled->setEnabled(true);
    if (m_controls.busy != nullptr)
        m_controls.busy->stop();
}

void PageLoader::showFailure()
{
    MesajGoster(u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s, mtError, { mbOK }, mbOK);
}
