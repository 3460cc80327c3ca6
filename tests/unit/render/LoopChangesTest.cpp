// The loop's change count: it moves on a tick that ran work which may change what is drawn, and stays put
// on a tick that ran nothing, so the window can skip drawing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

// Checks that the main loop's change count moves on a tick only when work ran that may alter the
// picture. A table-driven test gives each kind of work a fresh loop, moves the clock past the
// short delays and compares the count before and after one tick. A second test follows a single
// tween frame by frame until it ends and the count settles. The coroutine here serves the table's
// routine case: it sets a flag once its wait is over.
Routine WaitThenRun(double seconds, bool& ran) {
    co_await WaitForSeconds{seconds};
    ran = true;
}

TEST(LoopChanges, MoveOnlyOnTicksThatRanWork) {
    struct Case {
        std::string what;
        std::function<void(MainLoop&, Element::Ptr&)> setup;
        bool changes;
    };
    bool ran = false;
    const std::vector<Case> cases = {
        {"nothing pending", [](MainLoop&, Element::Ptr&) {}, false},
        {"posted work", [](MainLoop& l, Element::Ptr&) { l.Post([] {}); }, true},
        {"a due timer", [](MainLoop& l, Element::Ptr&) { l.CallAfter(0.01, [] {}); }, true},
        {"a timer not yet due", [](MainLoop& l, Element::Ptr&) { l.CallAfter(5, [] {}); }, false},
        {"a cancelled timer", [](MainLoop& l, Element::Ptr&) { l.Cancel(l.CallAfter(0.01, [] {})); }, false},
        {"an invoke cancelled by name",
         [](MainLoop& l, Element::Ptr&) {
             l.Invoke(&l, "x", 0.01, [] {});
             l.CancelInvoke(&l, "x");
         },
         false},
        {"a routine waking up",
         [&ran](MainLoop& l, Element::Ptr&) { l.StartRoutine(&l, "r", WaitThenRun(0.01, ran)); }, true},
        {"a running tween",
         [](MainLoop& l, Element::Ptr& e) {
             l.tweens().MoveTo(e, Vec2{100, 0}, 1.0);
         },
         true},
        {"a frame hook", [](MainLoop& l, Element::Ptr&) { l.AddFrameHook([](double) {}); }, true},
        {"a quiet frame hook", [](MainLoop& l, Element::Ptr&) { l.AddFrameHook([](double) {}, true); },
         false},
        {"a quiet frame hook that changed something",
         [](MainLoop& l, Element::Ptr&) { l.AddFrameHook([&l](double) { l.MarkChanged(); }, true); }, true},
    };
    for (const Case& c : cases) {
        testing::ManualClock clock;
        MainLoop loop{clock};
        Element::Ptr e = Element::Create("e");
        loop.Tick();
        c.setup(loop, e);
        // Read after the setup, so only what the next tick does can make a difference; anything
        // counted during the setup call is already in this value.
        const auto before = loop.Changes();
        // At 0.02 s the work set for 0.01 s is due, while the timer set for 5 s is not.
        clock.Set(0.02);
        loop.Tick();
        EXPECT_EQ(loop.Changes() != before, c.changes) << c.what;
    }
    // A moved count alone would not show that the routine got past its wait; the flag does.
    EXPECT_TRUE(ran);
}

TEST(LoopChanges, ATweenChangesEveryFrameUntilItEndsThenNothing) {
    testing::ManualClock clock;
    MainLoop loop{clock};
    auto e = Element::Create("e");
    loop.tweens().MoveTo(e, Vec2{100, 0}, 0.1);
    int changed = 0;
    // Twelve frames of 0.02 s reach 0.24 s, well past the tween's 0.1 s, which frame five hits.
    for (int i = 1; i <= 12; ++i) {
        const auto before = loop.Changes();
        clock.Set(i * 0.02);
        loop.Tick();
        changed += loop.Changes() != before;
    }
    EXPECT_EQ(e->position.x, 100);
    // Five frames move it (the last one puts it at its end), one more finds the tween gone.
    EXPECT_GE(changed, 5);
    EXPECT_LE(changed, 7);
    const auto settled = loop.Changes();
    clock.Set(1);
    loop.Tick();
    EXPECT_EQ(loop.Changes(), settled);
}

}  // namespace
}  // namespace mirvo
