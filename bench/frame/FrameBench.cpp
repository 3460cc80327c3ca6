// Run: build/<dir>/bench/frame/bench_frame
// Whole frames of the game window (Qt's offscreen platform) at a busy five-seat table, the turn timer
// running and an `action` update every half second:
//   WholeFrame - the loop's tick, then the whole window painted (what every frame cost before frames
//                painted only what changed, and what a frame costs when all of the screen moves); the
//                window's own frame is bypassed so that each frame paints once
//   DirtyFrame - the loop's tick, then the window painting what changed, as it runs
// Each reports `ms_per_frame`, `vs_budget` (its time over the 16.7 ms of a frame at 60 a second) and
// `vs_goal` (its time over the 1.5 ms goal); DirtyFrame also `painted`, the share of frames that painted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "TableScreen.h"

namespace {

using mirvo::Json;
namespace bench = mirvo::bench;

constexpr double kBudgetMs = 1000.0 / 60;
constexpr double kGoalMs = 1.5;
constexpr int kFramesPerUpdate = 30;

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double per = state.iterations() > 0 ? ms / static_cast<double>(state.iterations()) : 0;
    state.counters["ms_per_frame"] = per;
    state.counters["vs_budget"] = per / kBudgetMs;
    state.counters["vs_goal"] = per / kGoalMs;
}

template <class Paint>
void Frames(benchmark::State& state, Paint paint) {
    bench::StartQt();
    bench::DrawnTable table;
    std::vector<Json> args;
    for (const Json& u : bench::Updates()) args.push_back(Json::array({u}));
    table.channel->DispatchTableEvent("action", args[0]);
    table.NextFrame();
    if (auto error = table.CheckLive(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::uint64_t paintsBefore = table.window->Paints();
    std::size_t k = 1;
    int n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (++n % kFramesPerUpdate == 0) {
            table.channel->DispatchTableEvent("action", args[k]);
            k = (k + 1) % args.size();
        }
        paint(table);
    }
    Report(state, start);
    state.counters["painted"] = state.iterations() > 0
                                    ? static_cast<double>(table.window->Paints() - paintsBefore) /
                                          static_cast<double>(state.iterations())
                                    : 0;
}

void WholeFrame(benchmark::State& state) {
    Frames(state, [](bench::DrawnTable& t) {
        t.clock.Set(t.clock.Now() + 1.0 / 60);
        t.loop.Tick();
        t.window->repaint();
    });
}

void DirtyFrame(benchmark::State& state) {
    Frames(state, [](bench::DrawnTable& t) { t.NextFrame(); });
}

}  // namespace

BENCHMARK(WholeFrame)->Unit(benchmark::kMillisecond)->Apply(bench::Fixed);
BENCHMARK(DirtyFrame)->Unit(benchmark::kMillisecond)->Apply(bench::Fixed);

BENCHMARK_MAIN();
