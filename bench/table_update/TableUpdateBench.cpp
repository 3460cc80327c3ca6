// Run: build/<dir>/bench/table_update/bench_table_update
// The cost of one `action` update at a busy five-seat table, from the decoded event to the drawn screen:
//   ScreenActionDrawn - the real table channel, table screen and game window (Qt's offscreen platform):
//                       the update merged into the table state, the seats, stakes, pot and action panel
//                       updated, one frame of the loop, and the window repainting what changed
//   ScreenAction      - the same without the window: merged and one frame of the loop, nothing painted
//   JsonMerge         - the reference in the same run: the same update merged into a held JSON record by a
//                       bare key-by-key merge, nothing drawn
// Each screen benchmark reports `us_per_update`, `vs_json_merge` (its time over JsonMerge's); the drawn one
// also `vs_goal`, its time over the 15 us goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TableScreen.h"

namespace {

using mirvo::Json;
namespace bench = mirvo::bench;

constexpr double kGoalMicros = 15;

// The bare merge the reference runs: every key overwrites, seats merged field by field.
void MergeJson(Json& held, const Json& update) {
    for (auto it = update.begin(); it != update.end(); ++it) {
        if (it.key() != "players" || !it.value().is_object()) {
            held[it.key()] = it.value();
            continue;
        }
        for (auto p = it.value().begin(); p != it.value().end(); ++p) {
            Json& entry = held["players"][p.key()];
            for (auto f = p.value().begin(); f != p.value().end(); ++f) entry[f.key()] = f.value();
        }
    }
}

double g_jsonMergeNs = 0;

void JsonMerge(benchmark::State& state) {
    const std::vector<Json> updates = bench::Updates();
    Json held = bench::TableRecord();
    std::size_t k = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        MergeJson(held, updates[k]);
        k = (k + 1) % updates.size();
        benchmark::DoNotOptimize(held);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) g_jsonMergeNs = ns / static_cast<double>(state.iterations());
    state.counters["ns_per_update"] = g_jsonMergeNs;
}

std::vector<Json> Args() {
    std::vector<Json> args;
    for (const Json& u : bench::Updates()) args.push_back(Json::array({u}));
    return args;
}

void Report(benchmark::State& state, double ns, bool drawn) {
    const double per = state.iterations() > 0 ? ns / static_cast<double>(state.iterations()) : 0;
    state.counters["us_per_update"] = per / 1000;
    state.counters["vs_json_merge"] = g_jsonMergeNs > 0 ? per / g_jsonMergeNs : 0;
    if (drawn) state.counters["vs_goal"] = per / 1000 / kGoalMicros;
}

void ScreenAction(benchmark::State& state) {
    bench::Table table;
    const std::vector<Json> args = Args();
    table.channel->DispatchTableEvent("action", args[0]);
    if (auto error = table.CheckLive(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t k = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.channel->DispatchTableEvent("action", args[k]));
        mirvo::testing::Advance(table.clock, table.loop, 1.0 / 60);
        k = (k + 1) % args.size();
    }
    Report(state, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count(),
           false);
}

void ScreenActionDrawn(benchmark::State& state) {
    bench::StartQt();
    bench::DrawnTable table;
    const std::vector<Json> args = Args();
    table.channel->DispatchTableEvent("action", args[0]);
    table.NextFrame();
    if (auto error = table.CheckLive(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::uint64_t paintsBefore = table.window->Paints();
    std::size_t k = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.channel->DispatchTableEvent("action", args[k]));
        table.NextFrame();
        k = (k + 1) % args.size();
    }
    Report(state, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count(),
           true);
    // Every update changes the screen, so every frame must have painted.
    if (table.window->Paints() - paintsBefore < static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("an update was not painted");
}

}  // namespace

BENCHMARK(JsonMerge);
BENCHMARK(ScreenAction)->Unit(benchmark::kMicrosecond)->Apply(bench::Fixed);
BENCHMARK(ScreenActionDrawn)->Unit(benchmark::kMicrosecond)->Apply(bench::Fixed);

BENCHMARK_MAIN();
