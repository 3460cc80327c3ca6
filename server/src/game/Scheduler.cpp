#include "mirvo/server/game/Scheduler.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>

namespace mirvo::server::game {

struct QtScheduler::Impl {
    double scale = 1.0;
    QElapsedTimer started;
    Id nextId = 1;
    std::map<Id, std::unique_ptr<QTimer>> timers;
};

QtScheduler::QtScheduler(double timeScale) : impl(std::make_unique<Impl>()) {
    impl->scale = timeScale > 0 ? timeScale : 1.0;
    impl->started.start();
}

QtScheduler::~QtScheduler() = default;

Scheduler::Id QtScheduler::After(double seconds, std::function<void()> fn) {
    const Id id = impl->nextId++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const double ms = std::clamp(seconds * 1000.0 * impl->scale, 0.0, 2.0e9);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, fn = std::move(fn)] {
        // Take the timer out first: the call may schedule or cancel others.
        auto it = impl->timers.find(id);
        if (it == impl->timers.end()) return;
        std::unique_ptr<QTimer> self = std::move(it->second);
        impl->timers.erase(it);
        self->deleteLater();
        self.release();
        fn();
    });
    timer->start(static_cast<int>(std::lround(ms)));
    impl->timers.emplace(id, std::move(timer));
    return id;
}

void QtScheduler::Cancel(Id id) {
    auto it = impl->timers.find(id);
    if (it == impl->timers.end()) return;
    it->second->stop();
    it->second.release()->deleteLater();
    impl->timers.erase(it);
}

double QtScheduler::Now() const {
    return static_cast<double>(impl->started.elapsed()) / 1000.0 / impl->scale;
}

Scheduler::Id ManualScheduler::After(double seconds, std::function<void()> fn) {
    const Id id = nextId++;
    const double at = now + std::max(0.0, seconds);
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
