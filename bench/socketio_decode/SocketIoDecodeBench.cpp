// Run: build/<dir>/bench/socketio_decode/bench_socketio_decode
// Reports ns per frame for each C++ path, and `node_ratio`: npm socket.io-client 2.x's time for the same
// frames over ours (above 1: ours is faster). BM_TypedEventsInPlace is the client's path: frames through
// the manager to a listener per event that decodes the model's typed event in place; BM_TypedEventsFromTrees
// is the same through a tree per frame. node runs once, in the same run; 0 when node or the npm peers
// in tests/conformance are missing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mirvo/model/TableEvents.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/protocol/SocketIo.h"
#include "mirvo/socketio/SocketManager.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"

namespace {

namespace fs = std::filesystem;
using mirvo::protocol::Json;

const fs::path kDir = fs::path(MIRVO_SOURCE_DIR) / "bench" / "socketio_decode";
const fs::path kStream = kDir / "table-stream.txt";

const std::vector<std::string>& Frames() {
    static const std::vector<std::string> frames = [] {
        std::vector<std::string> out;
        std::ifstream in(kStream);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) out.push_back(line);
        }
        return out;
    }();
    return frames;
}

// ns per frame of socket.io-client 2.x, measured once by node.
double NodeNsPerFrame() {
    static const double ns = [] {
        const fs::path modules = fs::path(MIRVO_SOURCE_DIR) / "tests" / "conformance" / "node_modules";
        if (!fs::exists(modules / "socket.io-client")) return 0.0;
        const std::string cmd = "node \"" + (kDir / "node-decode.js").string() + "\" \"" + modules.string() +
                                "\" \"" + kStream.string() + "\" 50 2>/dev/null";
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe) return 0.0;
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, pipe)) out += buf;
        pclose(pipe);
        const Json result = Json::parse(out, nullptr, false);
        if (!result.is_object() || !result.contains("nsPerFrame")) return 0.0;
        std::fprintf(stderr, "node socket.io-client %s: %.0f ns per frame\n",
                     result.value("client", "?").c_str(), result["nsPerFrame"].get<double>());
        return result["nsPerFrame"].get<double>();
    }();
    return ns;
}

// Plain counters: our ns per frame (wall time of the measured loop), node's, and node's over ours.
void Report(benchmark::State& state, std::size_t frames, std::chrono::steady_clock::duration elapsed) {
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(frames);
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
    const double ours = total > 0 ? std::chrono::duration<double, std::nano>(elapsed).count() / total : 0.0;
    const double node = NodeNsPerFrame();
    state.counters["ns_per_frame"] = ours;
    state.counters["node_ns_per_frame"] = node;
    state.counters["node_ratio"] = node > 0 && ours > 0 ? node / ours : 0.0;
}

// Engine.IO and Socket.IO decoding with the event taken apart: the work socket.io-client's parsers do.
void BM_DecodeTableStream(benchmark::State& state) {
    const auto& frames = Frames();
    std::size_t events = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& f : frames) {
            auto decoded = mirvo::protocol::DecodeFrame(f);
            if (decoded && decoded->packet) {
                auto event = mirvo::protocol::ToEvent(std::move(*decoded->packet));
                if (event) ++events;
                benchmark::DoNotOptimize(event);
            }
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(events);
    Report(state, frames.size(), elapsed);
}
BENCHMARK(BM_DecodeTableStream)->Unit(benchmark::kMillisecond);

// The whole client path: transport callback, main loop, decoding, and the listener of each event by name.
void BM_DecodeAndDispatchThroughManager(benchmark::State& state) {
    const auto& frames = Frames();
    mirvo::testing::ManualClock clock;
    mirvo::MainLoop loop(clock);
    mirvo::socketio::testing::ScriptedTransportFactory transports;
    mirvo::socketio::SocketManager manager(loop, transports.Factory(), "http://127.0.0.1:1");
    auto table = manager.socket("/table-52");
    std::size_t dispatched = 0;
    for (const char* name : {"tableInit", "roundInit", "timer", "cardSeenPlayer", "action", "chat",
                             "animationBroadcast", "dealerMsg", "allCards", "roundComplete"}) {
        table->On(name, [&](const mirvo::socketio::SocketEvent& e) { dispatched += e.args.size(); });
    }
    loop.Tick();
    transports.last()->Handshake(1'000'000'000, 1'000'000'000);
    transports.last()->ServerText("40/table-52,");
    loop.Tick();
    auto& connection = *transports.last();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& f : frames) connection.ServerText(f);
        loop.Tick();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(dispatched);
    Report(state, frames.size(), elapsed);
}
BENCHMARK(BM_DecodeAndDispatchThroughManager)->Unit(benchmark::kMillisecond);

// The table's events as the client takes them: through the manager to one listener per event, each decoding
// its payload into the model's typed event. `decode(payload)` takes a tree or a reader.
template <class Listen>
void TypedThroughManager(benchmark::State& state, Listen listen) {
    const auto& frames = Frames();
    mirvo::testing::ManualClock clock;
    mirvo::MainLoop loop(clock);
    mirvo::socketio::testing::ScriptedTransportFactory transports;
    mirvo::socketio::SocketManager manager(loop, transports.Factory(), "http://127.0.0.1:1");
    auto table = manager.socket("/table-52");
    std::size_t dispatched = 0;
    namespace model = mirvo::model;
    listen(
        *table, "tableInit", [](auto& p) { return model::DecodeTableInit(p); }, dispatched);
    listen(
        *table, "roundInit", [](auto& p) { return model::DecodeRoundInit(p); }, dispatched);
    listen(
        *table, "timer", [](auto& p) { return model::DecodeTimer(p); }, dispatched);
    listen(
        *table, "cardSeenPlayer", [](auto& p) { return model::DecodeCardSeenPlayer(p); }, dispatched);
    listen(
        *table, "action", [](auto& p) { return model::DecodeAction(p); }, dispatched);
    listen(
        *table, "chat", [](auto& p) { return model::DecodeChat(p); }, dispatched);
    listen(
        *table, "animationBroadcast", [](auto& p) { return model::DecodeAnimationBroadcast(p); }, dispatched);
    listen(
        *table, "dealerMsg", [](auto& p) { return model::DecodeDealerMsg(p); }, dispatched);
    listen(
        *table, "allCards", [](auto& p) { return model::DecodeAllCards(p); }, dispatched);
    listen(
        *table, "roundComplete", [](auto& p) { return model::DecodeRoundComplete(p); }, dispatched);
    loop.Tick();
    transports.last()->Handshake(1'000'000'000, 1'000'000'000);
    transports.last()->ServerText("40/table-52,");
    loop.Tick();
    auto& connection = *transports.last();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& f : frames) connection.ServerText(f);
        loop.Tick();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (dispatched == 0) state.SkipWithError("no event reached its listener");
    Report(state, frames.size(), elapsed);
}

// Read in place: no tree is built (how the client's table channel listens).
void BM_TypedEventsInPlace(benchmark::State& state) {
    TypedThroughManager(state, [](mirvo::socketio::Socket& socket, const char* name, auto decode,
                                  std::size_t& count) {
        socket.OnRaw(name,
                     [decode, &count](
                         const mirvo::socketio::RawSocketEvent& e) -> std::optional<mirvo::protocol::Error> {
                         mirvo::protocol::JsonReader& r = e.args();
                         if (!r.NextItem()) return e.Finish();
                         auto value = decode(r);
                         if (auto err = e.Finish()) return err;
                         benchmark::DoNotOptimize(value);
                         ++count;
                         return std::nullopt;
                     });
    });
}
BENCHMARK(BM_TypedEventsInPlace)->Unit(benchmark::kMillisecond);

// Through a tree per frame, then decoded from it (the client's path before the in-place reader).
void BM_TypedEventsFromTrees(benchmark::State& state) {
    TypedThroughManager(
        state, [](mirvo::socketio::Socket& socket, const char* name, auto decode, std::size_t& count) {
            socket.On(name, [decode, &count](const mirvo::socketio::SocketEvent& e) {
                if (e.args.empty()) return;
                auto value = decode(e.args[0]);
                benchmark::DoNotOptimize(value);
                ++count;
            });
        });
}
BENCHMARK(BM_TypedEventsFromTrees)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
