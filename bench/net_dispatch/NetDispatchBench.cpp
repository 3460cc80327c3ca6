// Run: build/<dir>/bench/net_dispatch/bench_net_dispatch
// Events per second for a recorded stream of table events (a few deals at a five-seat table):
//   Dispatch          - already decoded events handed to the table screen's operations
//   DecodeAndDispatch - text frames through the packet codec, then dispatched
//   ThroughManager    - text frames through a connection manager on a scripted transport to the handlers
// plus CodecOnly, the packet codec alone on the same frames in the same run, as the reference the three rates
// are read against (Dispatch with debug_log:1 also writes every receive line).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/protocol/SocketIo.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"

namespace {

using mirvo::Json;

// A table screen that only keeps the snapshot.
struct NullTable : mirvo::TableScreenReceiver {
    Json snapshot = Json::object();
    Json& playerInitializationData() override { return snapshot; }
    void SetTableLimits(const mirvo::TableLimits&) override {}
    void RefreshGamePlayTableInitData() override {}
    void PlayerInitialization(const Json& p) override { snapshot = p; }
    void RefreshGameData(Json& res, const Json*, const Json* merge) override {
        if (merge) MergeData(res, *merge);
    }
    void MergeData(Json& res, const Json& update) override {
        for (auto it = update.begin(); it != update.end(); ++it) {
            if (it.key() != "players" || !it.value().is_object() || !res["players"].is_object()) {
                res[it.key()] = it.value();
                continue;
            }
            for (auto p = it.value().begin(); p != it.value().end(); ++p) {
                Json& entry = res["players"][p.key()];
                for (auto f = p.value().begin(); f != p.value().end(); ++f) entry[f.key()] = f.value();
            }
        }
    }
    void PunchActionPlayerCumulativeBetAmount() override {}
    void RefreshPlayerTimeData(const Json&) override {}
    void CollectInitialBootAmountFromAllUsers() override {}
    void ShowNewRoundBeginPopup() override {}
    void HideNewRoundBeginPopup() override {}
    void DeclareWinner(const std::vector<int>&, int) override {}
    void HideBackBtnPopup() override {}
    void HideCloseBtn() override {}
    void ShowBackBtn() override {}
    void SetBackBtnInteractable(bool) override {}
    void ClearTableMessageText() override {}
    void ShowCurrentGameDataPanel() override {}
    void HideCurrPlayerBetAmountInfo() override {}
    void HandleSideShowRequest(const Json&) override {}
    void OnSideShowServerResponse(const Json&) override {}
    void HideSideShowPopup() override {}
    void SetPlayerCardsUI(const Json&) override {}
    void SetCardSeenImage(const Json&) override {}
    void SetShowAllPlayersCardsUI(const Json&) override {}
    void SetTableCardsUI(const Json&) override {}
    void SetCards(const Json&) override {}
    void SetFaceUpCardsUI(const Json&) override {}
    void HandleSeatInServerResponse(const Json&) override {}
    void DirectSeatMyPlayerForOtherUserScreen(const Json&) override {}
    void ClearSeatsOfSwitchedUser(int) override {}
    void CreateChatMessage(int, const std::string&, const std::string&) override {}
    void DoBroadcastAnimation(int, const std::string&, const Json&) override {}
    void DisplayDealerMessage(const std::string&, const std::string&, const std::string&) override {}
    void DisplayDealerMessageOnTop(const std::string&, const std::string&, const std::string&) override {}
    void ShowPickVariationsPopup() override {}
    void SetPickedVariationUser(const std::string&, const std::string&) override {}
    void ShowPickVariationsWaitingPopup() override {}
    void RefreshVariationPopupTimer(const Json&) override {}
    void StopVariationPopupTimer() override {}
    void HidePickVariationsPopup() override {}
    void HidePickVariationsWaitingPopup() override {}
    void RefreshChangedVariationData(const Json&) override {}
    void ShowCurrVariationInfoPopup() override {}
    void ShowQuickIAPPopup() override {}
    void PunchQuickIAPBox() override {}
    void RefreshBalanceAfterIAPDuringGame(const Json&) override {}
    void AfterTableLeaveRefreshUI(const Json&) override {}
    void AfterAutoPackedUserRefreshUI(const Json&) override {}
    void HidePanelsAfterPhoneCall() override {}
    void OnBackToLobbyOKBtn() override {}
    void CommonBackToLobby() override {}
    void Hide() override {}
};

Json Player(int id, int userId, const std::string& name) {
    Json p = Json::object();
    p["id"] = id;
    p["table_id"] = 52;
    p["user_id"] = userId;
    p["username"] = name;
    p["avatar"] = "GuestProfilePic_" + std::to_string(id);
    p["balance"] = 100000 + id * 1000;
    p["mode"] = "playing";
    p["lastAction"] = "no-action";
    p["isCardSeen"] = false;
    p["isShowPossible"] = false;
    p["isSideShowPossible"] = false;
    p["blindCnt"] = 1;
    p["autoPackedCnt"] = 0;
    p["computeVal"] = Json{{"blind", 50}, {"chaal", 100}, {"raise", 200}, {"show", 100}, {"sideshow", 100}};
    return p;
}

// Events of a few deals, as [name, payload] pairs in arrival order.
std::vector<std::pair<std::string, Json>> RecordedEvents() {
    std::vector<std::pair<std::string, Json>> events;
    const char* names[] = {"Meera", "Ravi", "Asha", "Kiran", "Dev"};
    Json record = Json::object();
    record["isLimit"] = 0;
    record["bet"] = 6400;
    record["pot"] = 51200;
    record["boot"] = 50;
    record["blind"] = 4;
    record["chaal"] = 8;
    record["potValue"] = 250;
    record["betAmount"] = 50;
    record["currentPlayerId"] = 1;
    record["dealerId"] = 5;
    record["players"] = Json::object();
    for (int id = 1; id <= 5; ++id)
        record["players"][std::to_string(id)] = Player(id, 70 + id, names[id - 1]);
    events.emplace_back("tableInit", record);
    for (int deal = 0; deal < 4; ++deal) {
        events.emplace_back("roundInit", record);
        for (int turn = 0; turn < 12; ++turn) {
            const int who = turn % 5 + 1;
            events.emplace_back("timer", Json{{"playerId", who}, {"timer", 15}});
            events.emplace_back("animationBroadcast", Json{{"playerIndex", who},
                                                           {"animationType", "BetAmountBoxAnim"},
                                                           {"animData", Json{{"betAmount", 100.0}}}});
            Json update = Json::object();
            update["actionPlayerId"] = who;
            update["currentPlayerId"] = who % 5 + 1;
            update["potValue"] = 250 + (turn + 1) * 100;
            update["players"] = Json::object();
            update["players"][std::to_string(who)] = Json{{"lastAction", "Chaal"},
                                                          {"balance", 99000 - turn * 100},
                                                          {"computeVal", Json{{"raise", 400}}}};
            events.emplace_back("action", update);
            if (turn % 3 == 0) events.emplace_back("cardSeenPlayer", Json{{"playerId", who}});
            if (turn % 4 == 0) {
                events.emplace_back("chat", Json{{"senderPlayerIndex", who},
                                                 {"senderUserName", names[who - 1]},
                                                 {"message", "good luck everyone"}});
            }
            if (turn % 6 == 0) {
                events.emplace_back("dealerMsg", Json{{"msg", "@@_has_left_table"},
                                                      {"name1", names[who - 1]},
                                                      {"name2", ""},
                                                      {"isDisplayOnTop", false}});
            }
        }
        events.emplace_back("roundComplete", Json{{"currentPlayerId", deal % 5 + 1}, {"potValue", 0}});
        events.emplace_back("allCards", Json{{"cards", Json::object()}});
        events.emplace_back("packPing", Json::object());
    }
    return events;
}

std::vector<std::string> RecordedFrames() {
    std::vector<std::string> frames;
    for (const auto& [name, payload] : RecordedEvents()) {
        auto frame = mirvo::protocol::EventFrame("/table-52", name, Json::array({payload}));
        if (frame) frames.push_back(*frame);
    }
    return frames;
}

// A client core with the table catalogue and a screen that does nothing.
struct Core {
    mirvo::testing::ManualClock clock;
    mirvo::MainLoop loop{clock};
    mirvo::testing::MemoryStore store;
    mirvo::testing::FakeDevice device;
    mirvo::testing::ScriptedHttp http{loop};
    mirvo::testing::MemoryLogger logger;
    std::unique_ptr<mirvo::CoreApplication> app;
    mirvo::socketio::testing::ScriptedTransportFactory transports;
    std::unique_ptr<mirvo::MySocketManager> net;
    NullTable table;

    Core() {
        auto config =
            mirvo::ClientConfig::LoadFile(std::string(MIRVO_SOURCE_DIR) + "/assets/config/client.json");
        app = std::make_unique<mirvo::CoreApplication>(
            mirvo::CoreServices{loop, store, device, http, logger, config.value_or(mirvo::ClientConfig{}),
                                std::string(MIRVO_SOURCE_DIR) + "/assets"});
        app->Start();
        auto& g = app->globals();
        g.myUserId = 71;
        g.myPlayerIndex = 1;
        g.isChatMessageOn = true;
        g.currentScreenName = mirvo::ScreenName::GamePlayScreen;
        net = std::make_unique<mirvo::MySocketManager>(g, transports.Factory());
        net->receivers.table = &table;
    }
    ~Core() {
        net.reset();
        app.reset();
    }
};

void Report(benchmark::State& state, std::size_t events) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events));
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * events), benchmark::Counter::kIsRate);
}

void CodecOnly(benchmark::State& state) {
    const auto frames = RecordedFrames();
    for (auto _ : state) {
        for (const auto& f : frames) {
            auto decoded = mirvo::protocol::DecodeFrame(f);
            benchmark::DoNotOptimize(decoded);
        }
    }
    Report(state, frames.size());
}

void Dispatch(benchmark::State& state) {
    Core core;
    core.app->globals().debugUser = state.range(0) ? "Y" : "";
    std::vector<std::pair<std::string, Json>> events;
    for (auto& [name, payload] : RecordedEvents()) events.emplace_back(name, Json::array({payload}));
    for (auto _ : state) {
        for (const auto& [name, args] : events)
            benchmark::DoNotOptimize(core.net->DispatchTableEvent(name, args));
        if (core.app->globals().sbLog.size() > (1u << 24)) core.app->globals().sbLog.clear();
    }
    Report(state, events.size());
}

void DecodeAndDispatch(benchmark::State& state) {
    Core core;
    const auto frames = RecordedFrames();
    for (auto _ : state) {
        for (const auto& f : frames) {
            auto decoded = mirvo::protocol::DecodeFrame(f);
            if (!decoded || !decoded->packet) continue;
            auto event = mirvo::protocol::ToEvent(std::move(*decoded->packet));
            if (!event) continue;
            benchmark::DoNotOptimize(core.net->DispatchTableEvent(event->name, event->args));
        }
    }
    Report(state, frames.size());
}

void ThroughManager(benchmark::State& state) {
    Core core;
    core.net->CreateLocalSocketManager();
    core.net->SetNamespaceForSocket("/table-52");
    core.loop.Tick();
    auto& conn = *core.transports.last();
    conn.Handshake();
    core.loop.Tick();
    conn.ServerText("40/table-52,");
    core.loop.Tick();
    const auto frames = RecordedFrames();
    for (auto _ : state) {
        for (const auto& f : frames) conn.ServerText(f);
        core.loop.Tick();
        conn.sent.clear();  // the replies to packPing
    }
    Report(state, frames.size());
}

}  // namespace

BENCHMARK(CodecOnly);
BENCHMARK(Dispatch)->Arg(0)->Arg(1)->ArgName("debug_log");
BENCHMARK(DecodeAndDispatch);
BENCHMARK(ThroughManager);

BENCHMARK_MAIN();
