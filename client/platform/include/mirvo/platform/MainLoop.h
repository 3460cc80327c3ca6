#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/platform/Clock.h"
#include "mirvo/platform/Routine.h"

namespace mirvo {

class TweenEngine;

// The single main loop of the client core. Everything runs here: posted work from the backends, delayed
// calls, timed routines, per-frame hooks and tweens. Nothing here is thread-safe except Post from the owning
// thread.
class MainLoop {
  public:
    using TimerId = std::uint64_t;
    using FrameHook = std::function<void(double dt)>;

    explicit MainLoop(Clock& clock);
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    Clock& clock() const { return clock_; }
    double Now() const { return clock_.Now(); }

    // Work delivered by a backend (a network reply, an event); runs at the next Tick, in posting order.
    void Post(std::function<void()> fn);

    // A delayed call; runs on the first Tick at or after Now() + seconds (never inside the call that
    // scheduled it).
    TimerId CallAfter(double seconds, std::function<void()> fn);
    void Cancel(TimerId id);

    // Named delayed calls per owner: cancelling by name cancels every pending call of that name.
    void Invoke(const void* owner, std::string name, double seconds, std::function<void()> fn);
    void CancelInvoke(const void* owner, std::string_view name);
    void CancelInvokes(const void* owner);
    bool IsInvoking(const void* owner, std::string_view name) const;

    // Named routines per owner. The routine runs at once up to its first wait.
    void StartRoutine(const void* owner, std::string name, Routine routine);
    void StopRoutine(const void* owner, std::string_view name);
    void StopRoutines(const void* owner);
    bool IsRoutineRunning(const void* owner, std::string_view name) const;
    std::size_t RunningRoutineCount() const;

    // A hook runs every tick. Unless `quiet`, each run counts as a change of what is drawn (see Changes); a
    // quiet hook calls MarkChanged itself when it changes something.
    int AddFrameHook(FrameHook hook, bool quiet = false);
    void RemoveFrameHook(int id);

    // A count that moves whenever a tick ran work that may change what is drawn: posted work, due timers
    // (routines resume on them), active tweens and frame hooks that are not quiet. Drawing that finds it
    // unchanged since the last frame, with no input of its own, has nothing new to show.
    std::uint64_t Changes() const { return changes_; }
    void MarkChanged() { ++changes_; }

    // One frame: posted work, due timers (in due-time order), then frame hooks (tweens among them) with the
    // time since the previous Tick.
    void Tick();

    // Due time of the earliest pending timer, or a negative number when there is none.
    double NextDueTime() const;

    TweenEngine& tweens() { return *tweens_; }

    // Where a routine's escaped exception or a failing callback is reported; defaults to stderr.
    std::function<void(const std::string&)> onError;

    // Internal: used by WaitForSeconds.
    void ScheduleResume(double seconds, std::coroutine_handle<> h, std::weak_ptr<RoutineState> state);
    void ReportError(const std::string& what);

  private:
    struct Timer {
        double due;
        std::uint64_t seq;
        TimerId id;
        bool operator>(const Timer& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct RoutineEntry {
        const void* owner;
        std::string name;
        Routine::Handle handle;
        std::shared_ptr<RoutineState> state;
    };
    struct InvokeEntry {
        const void* owner;
        std::string name;
    };

    void RunTimers();
    void Reap();
    void Resume(std::coroutine_handle<> h);
    void Guard(const std::function<void()>& fn);

    Clock& clock_;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
    std::map<TimerId, std::function<void()>> timerFns_;
    std::map<TimerId, InvokeEntry> invokes_;
    std::uint64_t nextSeq_ = 1;
    TimerId nextTimerId_ = 1;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> spare_;  // emptied storage for posted_ (see Tick)
    std::vector<RoutineEntry> routines_;
    struct Hook {
        int id;
        FrameHook fn;
        bool quiet;
    };
    std::vector<Hook> frameHooks_;
    std::uint64_t changes_ = 0;
    int nextHookId_ = 1;
    double lastFrame_ = -1;
    int resuming_ = 0;  // > 0 while a routine runs; its frame must not be destroyed under it
    std::unique_ptr<TweenEngine> tweens_;
};

}  // namespace mirvo
