#pragma once

// The background loading of a data page (and of the stock search): the page's busy sign turns,
// its input control is disabled and its grid detached (empty) while a worker fetches the rows;
// the completion installs them on the UI thread and gives the page back.
//
// The worker gets copies taken on the UI thread when the load starts (the login record, its
// account number, a closed clone of the main connection) and returns its result as a value; it
// touches no widget and no model. A page runs one load at a time: a start while a load runs asks
// for one more load after it and drops the running one's result, which is older than what the
// user asked for. A load that started before an account change is dropped too. A dropped result
// is never installed and its failure never reported.

#include "app/order/pageloadsource.h"
#include "platform/dataset.h"

#include <QPointer>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BusyIndicator;
class GridView;
class QObject;
class QWidget;

enum class PageLoadOutcome {
    Loaded, // the result was installed
    Failed, // the work reported a failure (returned nothing)
    Raised, // the work threw; the exception is shown after the page came back
    Dropped, // superseded by an account change or a newer result
};

class PageLoader {
public:
    struct Controls {
        BusyIndicator *busy = nullptr; // shown while loading
        QWidget *disabled = nullptr; // disabled while loading (the grid, or the search box)
        GridView *grid = nullptr; // detached while loading: its columns, no rows
    };

    // `context`: the page whose life bounds the completions (a completion after it is skipped).
    PageLoader(PageLoadSource &source, Controls controls, QObject *context);
    ~PageLoader();
    PageLoader(const PageLoader &) = delete;
    PageLoader &operator=(const PageLoader &) = delete;

    // A load of one page. `work` runs on a worker with the copies and returns the result, or
    // nothing for the page's failure; it may throw. `install` runs on the UI thread for a current
    // result only, while the grid is still detached. `finished` runs on the UI thread after the
    // controls came back, for every load that is not followed at once by another.
    template <class Result> struct Job {
        std::function<std::optional<Result>(PageLoadInput &)> work;
        std::function<void(Result &&)> install;
        std::function<void(PageLoadOutcome)> finished;
    };

    template <class Result> void start(Job<Result> job)
    {
        auto install = std::move(job.install);
        startErased(
            [work = std::move(job.work), install](PageLoadInput &input) -> Installer {
                std::optional<Result> result = work(input);
                if (!result)
                    return {};
                return [install, value = std::make_shared<Result>(std::move(*result))] {
                    if (install)
                        install(std::move(*value));
                };
            },
            std::move(job.finished));
    }

    bool isLoading() const { return m_running; }
    // The failure message of the pages that report their own failure ("Bağlantı Kurulamıyor
    // Lütfen Tekrar Deneyin ...!"), for their `finished`.
    static void showFailure();
    // A newer result reached the page by another road (a reload on the UI thread): the running
    // load's result is dropped.
    void invalidate() { ++m_generation; }

private:
    using Installer = std::function<void()>;
    struct Pending {
        std::function<Installer(PageLoadInput &)> work;
        std::function<void(PageLoadOutcome)> finished;
    };

    void startErased(std::function<Installer(PageLoadInput &)> work,
        std::function<void(PageLoadOutcome)> finished);
    void run(Pending job);
    void beginLoading();
    void endLoading();

    PageLoadSource &m_source;
    Controls m_controls;
    QPointer<QObject> m_context;
    bool m_running = false;
    quint64 m_generation = 0;
    std::optional<Pending> m_next;
    // Set by the destructor: completions still queued find the loader gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
