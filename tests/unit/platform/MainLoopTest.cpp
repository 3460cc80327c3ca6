/*
 * Drives the main loop from a manual clock, so that hours of timers, routines and tweens pass at
 * once and at known times. A test schedules work and then either calls Advance, which moves the
 * clock and ticks the loop, or Tick, which runs one round without moving time. Callbacks and
 * routines report through the fixture's log or through local variables. Routines and named invokes
 * are found again by an owner pointer together with a name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

using testing::Advance;
using testing::ManualClock;

// The clock is declared before the loop because members are initialised in that order and the loop
// is built from the clock.
struct LoopTest : ::testing::Test {
    ManualClock clock;
    MainLoop loop{clock};
    std::vector<std::string> log;
    std::vector<std::string> errors;
    void SetUp() override {
        loop.onError = [this](const std::string& e) { errors.push_back(e); };
    }
};

TEST_F(LoopTest, DelayedCallsRunInDueOrderAtTheirOwnTime) {
    std::vector<double> times;
    loop.CallAfter(2.0, [&] { times.push_back(clock.Now()); });
    loop.CallAfter(0.5, [&] { times.push_back(clock.Now()); });
    auto cancelled = loop.CallAfter(1.0, [&] { times.push_back(-1); });
    loop.Cancel(cancelled);
    Advance(clock, loop, 3.0, 1.0);
    ASSERT_EQ(times.size(), 2u);
    // The steps are a whole second long, yet the call sees 0.5: the clock has to stand at each
    // call's due time while it runs, not at the end of the step.
    EXPECT_DOUBLE_EQ(times[0], 0.5);
    EXPECT_DOUBLE_EQ(times[1], 2.0);
}

TEST_F(LoopTest, ZeroDelayNeverRunsInsideTheTickThatScheduledIt) {
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        // The function captures itself by reference, so the variable has to live as long as the
        // loop may still call it.
        loop.CallAfter(0, again);
    };
    loop.CallAfter(0, again);
    loop.Tick();
    loop.Tick();
    loop.Tick();
    EXPECT_EQ(runs, 3);
}

TEST_F(LoopTest, NamedInvokesCancelByNameAndOwner) {
    int a = 0, b = 0;
    // Only the addresses serve, as keys, so the values are never set.
    int ownerA, ownerB;
    loop.Invoke(&ownerA, "HideBar", 1, [&] { ++a; });
    loop.Invoke(&ownerA, "HideBar", 2, [&] { ++a; });
    loop.Invoke(&ownerB, "HideBar", 1, [&] { ++b; });
    EXPECT_TRUE(loop.IsInvoking(&ownerA, "HideBar"));
    // One cancel removes both of ownerA's calls with this name and leaves ownerB's call of the
    // same name alone.
    loop.CancelInvoke(&ownerA, "HideBar");
    EXPECT_FALSE(loop.IsInvoking(&ownerA, "HideBar"));
    Advance(clock, loop, 3);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(loop.IsInvoking(&ownerB, "HideBar"));
}

// Waits before each line, so the first comes one interval after the start. The tag is taken by
// value because the coroutine outlives the call that made it; the fixture is held by reference and
// must outlive the routine.
Routine Ticker(LoopTest& t, std::string tag, int count, double every) {
    for (int i = 0; i < count; ++i) {
        co_await WaitForSeconds{every};
        t.log.push_back(tag + std::to_string(i));
    }
}

TEST_F(LoopTest, RoutinesStartAtOnceWaitAndStopByName) {
    int owner;
    loop.StartRoutine(&owner, "tick", Ticker(*this, "a", 5, 1.0));
    EXPECT_TRUE(loop.IsRoutineRunning(&owner, "tick"));
    Advance(clock, loop, 2.5);
    // Wake-ups fall at 1 and 2 seconds; the one at 3 is still pending when the routine is stopped.
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1"}));
    loop.StopRoutine(&owner, "tick");
    EXPECT_FALSE(loop.IsRoutineRunning(&owner, "tick"));
    Advance(clock, loop, 5);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(loop.RunningRoutineCount(), 0u);
}

TEST_F(LoopTest, LongCountdownRunsEveryTickWithManualClock) {
    int owner;
    loop.StartRoutine(&owner, "t", Ticker(*this, "", 10800, 1.0));
    // Three hours in steps of one second. Whole seconds add up exactly in a double, so the last
    // wake-up is not lost to rounding.
    Advance(clock, loop, 10800, 1.0);
    EXPECT_EQ(log.size(), 10800u);
    EXPECT_FALSE(loop.IsRoutineRunning(&owner, "t"));
}

Routine Parent(LoopTest& t) {
    t.log.push_back("parent start");
    // The parent resumes only when the child has finished, after its waits at 0.5 and 1.0 seconds.
    co_await Ticker(t, "child", 2, 0.5);
    t.log.push_back("parent end");
}

TEST_F(LoopTest, AwaitingARoutineRunsItAsAChild) {
    int owner;
    loop.StartRoutine(&owner, "p", Parent(*this));
    Advance(clock, loop, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child0", "child1", "parent end"}));
}

TEST_F(LoopTest, StoppingAParentDropsItsChildsPendingWakeUp) {
    int owner;
    loop.StartRoutine(&owner, "p", Parent(*this));
    // At 0.6 the child has logged once and waits for 1.0. Stopping by owner must drop that wake-up
    // too, since resuming a destroyed coroutine is undefined behaviour.
    Advance(clock, loop, 0.6);
    loop.StopRoutines(&owner);
    Advance(clock, loop, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child0"}));
}

Routine StopsItself(LoopTest& t, MainLoop& loop, int* owner) {
    co_await WaitForSeconds{1};
    // The routine is running while it is stopped, so its body carries on to the next co_await and
    // is not resumed from there.
    loop.StopRoutine(owner, "self");
    t.log.push_back("after stop");
    co_await WaitForSeconds{1};
    t.log.push_back("never");
}

TEST_F(LoopTest, ARoutineMayStopItself) {
    int owner;
    loop.StartRoutine(&owner, "self", StopsItself(*this, loop, &owner));
    Advance(clock, loop, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"after stop"}));
    EXPECT_EQ(loop.RunningRoutineCount(), 0u);
}

Routine Throws() {
    co_await WaitForSeconds{0.1};
    throw std::runtime_error("boom");
}

TEST_F(LoopTest, EscapedExceptionsAreReportedNotFatal) {
    int owner;
    loop.StartRoutine(&owner, "x", Throws());
    loop.CallAfter(0.2, [] { throw std::runtime_error("bad callback"); });
    Advance(clock, loop, 1);
    // One error comes from the routine at 0.1 and one from the plain callback at 0.2, so the first
    // did not keep the loop from running the second.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(loop.RunningRoutineCount(), 0u);
}

TEST_F(LoopTest, PostedWorkRunsInOrderOnTheNextTick) {
    loop.Post([&] { log.push_back("1"); });
    loop.Post([&] { log.push_back("2"); });
    EXPECT_TRUE(log.empty());
    loop.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2"}));
}

TEST_F(LoopTest, TweensMoveScalePunchAndComplete) {
    auto e = Element::Create("chip");
    e->position = {0, 0};
    bool moved = false;
    loop.tweens().MoveTo(e, {100, 50}, 1.0, Ease::Linear, [&] { moved = true; });
    loop.Tick();
    Advance(clock, loop, 0.5, 0.05);
    EXPECT_NEAR(e->position.x, 50, 0.5);
    Advance(clock, loop, 0.6, 0.05);
    // Compared exactly: a finished tween has to land on its target, not merely near it.
    EXPECT_EQ(e->position, (Vec2{100, 50}));
    EXPECT_TRUE(moved);

    loop.tweens().MoveBy(e, {-100, 0}, 0.2);
    loop.tweens().PunchScale(e, {0.3f, 0.3f}, 0.5, 3);
    // After 0.25 seconds the 0.2 second move is over, while the 0.5 second punch is about halfway
    // and still holds the scale away from 1.
    Advance(clock, loop, 0.25, 0.05);
    EXPECT_NE(e->scale, (Vec2{1, 1}));
    Advance(clock, loop, 0.5, 0.05);
    EXPECT_EQ(e->position, (Vec2{0, 50}));
    EXPECT_EQ(e->scale, (Vec2{1, 1}));  // a punch returns to rest
    EXPECT_EQ(loop.tweens().ActiveCount(), 0u);
}

TEST_F(LoopTest, SnapToEndAndKill) {
    auto e = Element::Create("card");
    loop.tweens().snapToEnd = true;
    bool done = false;
    loop.tweens().ScaleTo(e, {2, 2}, 5, Ease::OutElastic, [&] { done = true; });
    // With snapToEnd the value is at its end as soon as the call returns, despite the 5 seconds.
    // The completion is checked after a Tick.
    EXPECT_EQ(e->scale, (Vec2{2, 2}));
    loop.Tick();
    EXPECT_TRUE(done);

    loop.tweens().snapToEnd = false;
    int completions = 0;
    loop.tweens().MoveTo(e, {10, 10}, 5, Ease::Linear, [&] { ++completions; });
    // With true, Kill jumps to the end value and runs the completion before it returns. Without
    // it, as below, the element stays where it is and the completion is dropped.
    loop.tweens().Kill(e.get(), true);
    EXPECT_EQ(e->position, (Vec2{10, 10}));
    EXPECT_EQ(completions, 1);
    loop.tweens().MoveTo(e, {20, 20}, 5, Ease::Linear, [&] { ++completions; });
    loop.tweens().Kill(e.get());
    Advance(clock, loop, 6);
    EXPECT_EQ(e->position, (Vec2{10, 10}));
    EXPECT_EQ(completions, 1);
}

TEST_F(LoopTest, TweenOfADestroyedElementIsDropped) {
    auto e = Element::Create("row");
    loop.tweens().MoveTo(e, {5, 5}, 1.0);
    e.reset();
    Advance(clock, loop, 2);
    EXPECT_EQ(loop.tweens().ActiveCount(), 0u);
}

TEST(Ease, EndsAreExact) {
    for (Ease ease : {Ease::Linear, Ease::OutQuad, Ease::InOutQuad, Ease::OutBack, Ease::OutElastic}) {
        EXPECT_NEAR(ApplyEase(ease, 0), 0, 1e-5);
        EXPECT_NEAR(ApplyEase(ease, 1), 1, 1e-5);
    }
}

}  // namespace
}  // namespace mirvo

namespace mirvo {
namespace {

// Has no end of its own, so the loop holds it as a running routine; each resume counts one frame.
Routine EveryFrame(int& frames) {
    while (true) {
        co_await NextFrame();
        ++frames;
    }
}

TEST_F(LoopTest, AdvanceMovesTimeOnWithFrameLoopsAndTimersJustPastTheEnd) {
    int owner;
    int frames = 0;
    loop.StartRoutine(&owner, "frames", EveryFrame(frames));
    bool late = false;
    // Due half a nanosecond after the end of the first advance. The clock must still stop at
    // exactly 1.0 and not be drawn on to this timer.
    loop.CallAfter(1.0 + 5e-10, [&] { late = true; });
    Advance(clock, loop, 1.0, 0.1);
    EXPECT_DOUBLE_EQ(clock.Now(), 1.0);
    // Ten steps of 0.1 are expected; the margin of one either way allows for rounding, as 0.1 has
    // no exact binary form.
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 11);
    Advance(clock, loop, 0.1, 0.1);
    EXPECT_TRUE(late);
}

}  // namespace
}  // namespace mirvo
