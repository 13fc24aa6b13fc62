/*
 * Runs the work on Qt's global thread pool and posts the completion to the application object's
 * thread with a queued invokeMethod, carrying the work's exception across as an exception_ptr. The
 * lambda copies FAsync, so the TAwait may be dropped while the job runs.
 */
#include "server/beklesinu.h"

#include "server/guarded.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <exception>

TAwait::TAwait(std::function<void()> work)
    : FAsync(std::move(work))
{
}

void TAwait::Await(std::function<void()> completion, QObject *context)
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT(app != nullptr && QThread::currentThread() == app->thread());
    // bound is kept apart from guard because a QPointer reads null both for a deleted context and
    // when no context was given; only the first case skips the completion.
    const bool bound = context != nullptr;
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start(
        [app, work = FAsync, completion = std::move(completion), bound, guard]() mutable {
            std::exception_ptr failure;
            try {
                if (work)
                    work();
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                app,
                [completion = std::move(completion), bound, guard, failure] {
                    if (completion && (!bound || guard))
                        guarded(completion);
                    if (failure)
                        reportException(failure);
                },
                Qt::QueuedConnection);
        });
}

std::shared_ptr<IAwait> AsyncBaslat(std::function<void()> work)
{
    return std::make_shared<TAwait>(std::move(work));
}
