#pragma once

// Background calls: a work procedure on a thread of Qt's shared pool, then a completion on the UI
// thread. Calling form: AsyncBaslat(work)->Await(completion), on the UI thread; the returned
// object may be dropped at once, the job runs on.
//
// Nothing crosses the event loop: the work's exception is kept and, after the completion has run,
// shown in the application's error box; an exception of the completion is shown the same way.
// The work must not touch widgets or models: it works on copies taken before the start and leaves
// its outcome in variables it shares with the completion (captured by value, e.g. a shared_ptr).

#include <functional>
#include <memory>

class QObject;

class IAwait {
public:
    virtual ~IAwait() = default;
    // Starts the job and returns at once. The completion runs on the UI thread after the work has
    // ended, also when the work ended before this call returned. With a context object the
    // completion is skipped once the context is gone (the work's exception is still shown).
    virtual void Await(std::function<void()> completion, QObject *context = nullptr) = 0;
};

class TAwait : public IAwait {
public:
    explicit TAwait(std::function<void()> work);
    void Await(std::function<void()> completion, QObject *context = nullptr) override;

private:
    const std::function<void()> FAsync;
};

// A job for the work; nothing runs until Await.
std::shared_ptr<IAwait> AsyncBaslat(std::function<void()> work);
