/*
 * Drives posted callbacks, timers, coroutine routines and frame hooks from one entry point, Tick,
 * which runs posted work first, then due timers, then hooks. A timer is split between a queue of
 * due times and a map from id to function, and erasing the function is what cancels it. Named
 * invokes and routine waits are both built on CallAfter. The loop owns the frames of started
 * routines; stopping one only marks its state, and Reap destroys the frame once no routine is
 * executing.
 */
#include "mirvo/platform/MainLoop.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "mirvo/platform/Tween.h"

namespace mirvo {

MainLoop::MainLoop(Clock& clock) : clock_(clock), tweens_(std::make_unique<TweenEngine>(*this)) {
    onError = [](const std::string& what) { std::cerr << "main loop: " << what << "\n"; };
    // Registered quiet because Tick would otherwise count a change every frame; the hook calls
    // MarkChanged itself, only while tweens are active.
    AddFrameHook(
        [this](double dt) {
            if (tweens_->ActiveCount() == 0) return;
            MarkChanged();
            tweens_->Step(dt);
        },
        true);
}

MainLoop::~MainLoop() {
    for (auto& r : routines_) {
        r.state->alive = false;
        if (r.handle) r.handle.destroy();
    }
}

void MainLoop::ReportError(const std::string& what) {
    if (onError) onError(what);
}

// An exception from one callback ends here as a report, so the rest of the tick still runs.
void MainLoop::Guard(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ReportError(std::string("callback failed: ") + e.what());
    } catch (...) {
        ReportError("callback failed");
    }
}

void MainLoop::Post(std::function<void()> fn) {
    posted_.push_back(std::move(fn));
}

MainLoop::TimerId MainLoop::CallAfter(double seconds, std::function<void()> fn) {
    TimerId id = nextTimerId_++;
    // A negative delay counts as zero: at Now() 5, a delay of -2 is due at 5, not 3.
    timers_.push(Timer{Now() + std::max(0.0, seconds), nextSeq_++, id});
    timerFns_.emplace(id, std::move(fn));
    return id;
}

void MainLoop::Cancel(TimerId id) {
    // The queue entry stays behind, and RunTimers skips it when it finds no function for the id.
    timerFns_.erase(id);
    invokes_.erase(id);
}

void MainLoop::Invoke(const void* owner, std::string name, double seconds, std::function<void()> fn) {
    // The closure needs its own id to clear its invokes_ entry, so the timer is created empty and
    // filled in next.
    TimerId id = CallAfter(seconds, {});
    timerFns_[id] = [this, id, fn = std::move(fn)] {
        invokes_.erase(id);
        fn();
    };
    invokes_.emplace(id, InvokeEntry{owner, std::move(name)});
}

void MainLoop::CancelInvoke(const void* owner, std::string_view name) {
    for (auto it = invokes_.begin(); it != invokes_.end();) {
        if (it->second.owner == owner && it->second.name == name) {
            timerFns_.erase(it->first);
            it = invokes_.erase(it);
        } else {
            ++it;
        }
    }
}

void MainLoop::CancelInvokes(const void* owner) {
    for (auto it = invokes_.begin(); it != invokes_.end();) {
        if (it->second.owner == owner) {
            timerFns_.erase(it->first);
            it = invokes_.erase(it);
        } else {
            ++it;
        }
    }
}

bool MainLoop::IsInvoking(const void* owner, std::string_view name) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const auto& kv) { return kv.second.owner == owner && kv.second.name == name; });
}

void MainLoop::ScheduleResume(double seconds, std::coroutine_handle<> h, std::weak_ptr<RoutineState> state) {
    CallAfter(seconds, [this, h, state = std::move(state)] {
        auto s = state.lock();
        // Stopping a routine leaves its wait in the timer queue, and the frame may be gone by now,
        // so h is touched only when the state is still alive.
        if (!s || !s->alive) return;
        Resume(h);
    });
}

void MainLoop::StartRoutine(const void* owner, std::string name, Routine routine) {
    if (!routine.valid()) return;
    auto handle = routine.release();
    auto state = std::make_shared<RoutineState>();
    handle.promise().loop = this;
    handle.promise().state = state;
    // Listed before the first resume, so the body can already be found or stopped by name while it
    // runs.
    routines_.push_back(RoutineEntry{owner, std::move(name), handle, state});
    Resume(handle);
}

void MainLoop::Resume(std::coroutine_handle<> h) {
    // Counts nesting, since a routine that starts another resumes it inside its own resume.
    ++resuming_;
    h.resume();
    --resuming_;
    Reap();
}

void MainLoop::StopRoutine(const void* owner, std::string_view name) {
    for (auto& r : routines_) {
        // A routine that stops itself runs on to its next suspension; its frame is destroyed only
        // after the outermost Resume returns.
        if (r.owner == owner && r.name == name) r.state->alive = false;
    }
    Reap();
}

void MainLoop::StopRoutines(const void* owner) {
    for (auto& r : routines_) {
        if (r.owner == owner) r.state->alive = false;
    }
    Reap();
}

bool MainLoop::IsRoutineRunning(const void* owner, std::string_view name) const {
    return std::any_of(routines_.begin(), routines_.end(), [&](const RoutineEntry& r) {
        return r.owner == owner && r.name == name && r.state->alive && !r.state->done;
    });
}

std::size_t MainLoop::RunningRoutineCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(),
                      [](const RoutineEntry& r) { return r.state->alive && !r.state->done; }));
}

void MainLoop::Reap() {
    // A frame is still on the call stack, so finished routines are only marked here and the
    // outermost Resume collects them.
    if (resuming_ > 0) {
        for (auto& r : routines_) {
            if (r.state->done) r.state->alive = false;
        }
        return;
    }
    // Destroying a frame may run destructors that start or stop routines, so detach the dead entries first.
    std::vector<RoutineEntry> dead;
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (!it->state->alive || it->state->done) {
            it->state->alive = false;
            dead.push_back(std::move(*it));
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& r : dead) r.handle.destroy();
}

int MainLoop::AddFrameHook(FrameHook hook, bool quiet) {
    int id = nextHookId_++;
    frameHooks_.push_back(Hook{id, std::move(hook), quiet});
    return id;
}

void MainLoop::RemoveFrameHook(int id) {
    auto it =
        std::find_if(frameHooks_.begin(), frameHooks_.end(), [id](const Hook& h) { return h.id == id; });
    // Tick may be walking the list by index, so the slot is emptied here and erased after that
    // walk.
    if (it != frameHooks_.end()) it->fn = nullptr;
}

double MainLoop::NextDueTime() const {
    // The queue may hold cancelled entries; they only make the answer earlier, which is harmless.
    return timers_.empty() ? -1.0 : timers_.top().due;
}

void MainLoop::RunTimers() {
    const double now = Now();
    // Timers scheduled while this tick runs wait for the next tick, so a zero wait means "next frame" and a
    // stalled clock never makes a periodic routine catch up in a burst.
    const std::uint64_t seqLimit = nextSeq_;
    while (!timers_.empty() && timers_.top().due <= now && timers_.top().seq < seqLimit) {
        Timer t = timers_.top();
        timers_.pop();
        auto it = timerFns_.find(t.id);
        if (it == timerFns_.end()) continue;
        // Taken out of the map before it runs, so a callback that cancels its own id or adds
        // timers cannot disturb the function being executed.
        auto fn = std::move(it->second);
        timerFns_.erase(it);
        if (!fn) continue;
        ++changes_;
        Guard(fn);
    }
}

void MainLoop::Tick() {
    if (!posted_.empty()) {
        // The two buffers trade places, so posting reuses their storage instead of growing a new one.
        auto work = std::move(posted_);
        posted_ = std::move(spare_);
        posted_.clear();
        ++changes_;
        // Work posted by these callbacks lands in posted_ and waits for the next tick.
        for (auto& fn : work) Guard(fn);
        work.clear();
        if (work.capacity() > spare_.capacity()) spare_ = std::move(work);
    }
    RunTimers();
    const double now = Now();
    // A negative lastFrame_ means no earlier frame, so hooks get 0; after a tick at 2.0, one at
    // 2.5 gives 0.5.
    const double dt = lastFrame_ < 0 ? 0.0 : now - lastFrame_;
    lastFrame_ = now;
    // Indexing with the size reread each pass survives reallocation, and a hook added by another
    // hook runs in this same tick.
    for (std::size_t i = 0; i < frameHooks_.size(); ++i) {
        auto hook = frameHooks_[i].fn;  // a hook may add or remove hooks
        if (!hook) continue;
        if (!frameHooks_[i].quiet) ++changes_;
        Guard([&] { hook(dt); });
    }
    frameHooks_.erase(
        std::remove_if(frameHooks_.begin(), frameHooks_.end(), [](const Hook& h) { return !h.fn; }),
        frameHooks_.end());
}

}  // namespace mirvo
