/*
 * Links coroutines to the main loop: a child shares its parent's loop and state, and waits become
 * loop timers.
 */
#include "mirvo/platform/Routine.h"

#include <exception>
#include <stdexcept>

#include "mirvo/platform/MainLoop.h"

namespace mirvo {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    // A finished child hands control straight to its waiting parent; only the outermost routine
    // marks the shared state done.
    if (p.continuation) return p.continuation;
    if (p.state) p.state->done = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    std::string what = "routine failed";
    try {
        // Rethrows the exception in flight to read its message; it is reported and goes no
        // further.
        throw;
    } catch (const std::exception& e) {
        what += ": ";
        what += e.what();
    } catch (...) {
    }
    if (loop) loop->ReportError(what);
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.promise();
    cp.loop = parent.promise().loop;
    cp.state = parent.promise().state;
    cp.continuation = parent;
    return child;
}

void WaitForSeconds::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    if (!p.loop) throw std::logic_error("a routine waited before it was started on a loop");
    p.loop->ScheduleResume(seconds, h, p.state);
}

}  // namespace mirvo
