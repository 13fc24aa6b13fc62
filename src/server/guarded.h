#pragma once

// The last stop of an exception on the UI thread: a handler's or a completion's failure is shown
// in the application's error box (a critical box with the application title and the exception's
// text) instead of crossing the event loop.

#include <exception>
#include <utility>

class QString;

// A failure as the user reads it: the transport's Turkish text as it is; a server's refusal or
// any other text under a Turkish line that says what failed.
QString hataMetni(const std::exception &failure);

// Shows the exception in the error box. From any thread (a worker waits for the box).
void reportException(std::exception_ptr failure);

// Runs a UI handler and reports whatever it throws.
template <class Handler> void guarded(Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        reportException(std::current_exception());
    }
}
