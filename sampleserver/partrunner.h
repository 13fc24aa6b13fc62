#pragma once

// A few threads kept to run the parts of one long read beside the thread that asks for it. One
// read at a time: a read that comes while they are busy with another is told so, and runs whole
// on its own thread.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PartRunner {
public:
    explicit PartRunner(int helpers);
    ~PartRunner(); // waits for the helpers to end
    PartRunner(const PartRunner &) = delete;
    PartRunner &operator=(const PartRunner &) = delete;

    // The parts a read is cut into: the helpers and the asking thread.
    int parts() const { return int(m_threads.size()) + 1; }

    // Runs part(0) on this thread and part(1) ... part(parts() - 1) on the helpers, and returns
    // once all have ended; an exception of any part is thrown here after that. False, having run
    // nothing, when the helpers are busy with another read.
    bool tryRun(const std::function<void(int part)> &part);

    // The helpers this process can give a long read: one fewer than the cores it may run on, at
    // most three, so that one list never takes more than four cores from the other calls.
    static int sparesOfThisMachine();

private:
    void helper(int part);

    std::mutex m_busy; // held by the read under way
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)> *m_part = nullptr;
    unsigned long long m_round = 0;
    int m_running = 0;
    bool m_stopping = false;
    std::vector<std::exception_ptr> m_errors;
    std::vector<std::thread> m_threads;
};
