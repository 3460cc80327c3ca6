/*
 * Runs calls after a delay, either on a Boost.Asio loop timed by the steady clock or on a virtual
 * clock that RunNext and Advance move. After files the call under a fresh id, and Cancel takes
 * that id back. Both kinds drop a call from their books before running it, so the call may itself
 * schedule or cancel.
 */
#include "mirvo/server/game/Scheduler.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mirvo::server::game {

struct AsioScheduler::Impl {
    explicit Impl(boost::asio::io_context& io) : io(io) {}
    boost::asio::io_context& io;
    double scale = 1.0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    Id nextId = 1;
    std::map<Id, std::unique_ptr<boost::asio::steady_timer>> timers;
};

AsioScheduler::AsioScheduler(boost::asio::io_context& io, double timeScale)
    : impl(std::make_unique<Impl>(io)) {
    impl->scale = timeScale > 0 ? timeScale : 1.0;
}

AsioScheduler::~AsioScheduler() = default;

Scheduler::Id AsioScheduler::After(double seconds, std::function<void()> fn) {
    const Id id = impl->nextId++;
    auto timer = std::make_unique<boost::asio::steady_timer>(impl->io);
    // At scale 0.5 a delay of 2 seconds becomes 1,000,000 microseconds. Negative delays become 0,
    // and the upper bound keeps the rounding within range.
    const double us = std::clamp(seconds * 1.0e6 * impl->scale, 0.0, 2.0e12);
    timer->expires_after(std::chrono::microseconds(std::llround(us)));
    Impl* state = impl.get();
    timer->async_wait([state, id, fn = std::move(fn)](const boost::system::error_code& ec) {
        // A cancelled timer (or one of a scheduler already gone) runs nothing and touches nothing.
        if (ec) return;
        // A timer that expired just before Cancel may have its handler queued without an error;
        // the missing id stops it here.
        auto it = state->timers.find(id);
        if (it == state->timers.end()) return;
        // Take the timer out first: the call may schedule or cancel others.
        std::unique_ptr<boost::asio::steady_timer> self = std::move(it->second);
        state->timers.erase(it);
        fn();
    });
    impl->timers.emplace(id, std::move(timer));
    return id;
}

void AsioScheduler::Cancel(Id id) {
    auto it = impl->timers.find(id);
    if (it == impl->timers.end()) return;
    it->second->cancel();
    impl->timers.erase(it);
}

double AsioScheduler::Now() const {
    const auto elapsed = std::chrono::steady_clock::now() - impl->started;
    // Dividing undoes the scale of After: at 0.5, one real second reads as two game seconds.
    return std::chrono::duration<double>(elapsed).count() / impl->scale;
}

Scheduler::Id ManualScheduler::After(double seconds, std::function<void()> fn) {
    const Id id = nextId++;
    const double at = now + std::max(0.0, seconds);
    // The id in the key makes calls due at the same time run in the order they were scheduled.
    queue.emplace(std::make_pair(at, id), std::move(fn));
    due.emplace(id, at);
    return id;
}

void ManualScheduler::Cancel(Id id) {
    auto it = due.find(id);
    if (it == due.end()) return;
    queue.erase({it->second, id});
    due.erase(it);
}

bool ManualScheduler::RunNext() {
    if (queue.empty()) return false;
    auto it = queue.begin();
    now = std::max(now, it->first.first);
    auto fn = std::move(it->second);
    due.erase(it->first.second);
    queue.erase(it);
    fn();
    return true;
}

void ManualScheduler::Advance(double seconds) {
    const double end = now + seconds;
    while (!queue.empty() && queue.begin()->first.first <= end) RunNext();
    now = end;
}

}  // namespace mirvo::server::game
