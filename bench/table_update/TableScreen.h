#pragma once

// The real table screen of the client core on fake platform services, seated at the busy five-seat table of
// BusyTable.h, and the same screen drawn by the desktop window on Qt's offscreen platform. Shared by the
// update and frame benchmarks.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BusyTable.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo::bench {

inline constexpr int kUpdates = 40;  // distinct updates cycled through, so no update repeats the one before

// Some players have seen their cards; the user may ask for a side show.
inline Json TableRecord() {
    return BusyTableRecord(2, [](int id, Json& seat) {
        seat["isCardSeen"] = id % 2 == 0;
        seat["isSideShowPossible"] = id == 1;
    });
}

// Each update: one player stakes, his balance and the pot move, the turn passes on (to the user every
// fifth time, which opens his action panel).
inline std::vector<Json> Updates() {
    std::vector<Json> out;
    for (int k = 0; k < kUpdates; ++k) {
        const int who = k % kBusyTableSeats + 1;
        Json update = Json::object();
        update["actionPlayerId"] = who;
        update["currentPlayerId"] = who % kBusyTableSeats + 1;
        update["potValue"] = 250 + (k + 1) * 100;
        update["players"] = Json::object();
        update["players"][std::to_string(who)] =
            Json{{"lastAction", k % 3 ? "Chaal" : "Blind"},
                 {"balance", 99000 - k * 100},
                 {"computeVal", Json{{"raise", 200 + (k % 4) * 100}, {"chaal", 100 + (k % 2) * 100}}}};
        out.push_back(update);
    }
    return out;
}

struct NoEmitter : MessageEmitter {
    void Emit(Channel, std::string_view, std::optional<Json>, std::optional<AckHandler>) override {}
    bool HasSocket(Channel) const override { return true; }
};

struct BenchChannel : TableChannelMessages {
    using TableChannelMessages::TableChannelMessages;
    void DisconnectMySocket() override {}
    void SetNamespaceForSocket(const std::string&) override {}
};

// A client core with the real table screen at a table of five, the user on seat 1.
struct Table : testing::FakePlatform {
    std::unique_ptr<CoreApplication> app;
    ViewGamePlayScreen* screen = nullptr;
    NoEmitter emitter;
    NetReceivers receivers;
    std::unique_ptr<BenchChannel> channel;

    Table() {
        auto config = ClientConfig::LoadFile(std::string(MIRVO_SOURCE_DIR) + "/assets/config/client.json");
        app = std::make_unique<CoreApplication>(CoreServices{loop, store, device, http, logger,
                                                             config.value_or(ClientConfig{}),
                                                             std::string(MIRVO_SOURCE_DIR) + "/assets"});
        screen = &app->Add<ViewGamePlayScreen>(*app);
        app->Start();
        auto& g = app->globals();
        g.myLangCode = "en";
        g.myCurrency = "$";
        g.myUserId = 71;
        g.myUserName = "Meera";
        g.wallet.Hold(101000);
        g.seating.JoinedTable(52, 1);
        g.currGameIsLimitTable = false;
        g.isChatMessageOn = true;
        g.currentScreenName = ScreenName::GamePlayScreen;
        receivers.table = screen;
        channel = std::make_unique<BenchChannel>(g, emitter, receivers);
        screen->net = channel.get();
        screen->random = [](int) { return 0; };
        screen->Show();
        Event("tableInit", TableRecord());
        Event("roundInit", TableRecord());
        Event("recalculate", Json{{"currentPlayerId", 2}, {"potValue", 250}});
        Frames(120);  // the boot collection and the dealing run out
    }
    ~Table() {
        channel.reset();
        app.reset();
    }
    void Event(std::string_view name, const Json& payload) {
        channel->DispatchTableEvent(name, Json::array({payload}));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) testing::Advance(clock, loop, 1.0 / 60);
    }

    // Five seats drawn and the first update reaching the acting seat's balance; empty when so.
    std::string CheckLive() {
        const Element* seats = screen->Find("seats");
        int seated = 0;
        for (std::size_t i = 0; seats && i < seats->children().size(); ++i)
            seated += seats->Child(i)->name.find_first_not_of("0123456789") == std::string::npos ? 1 : 0;
        const Element* mine =
            seats && seats->Child(0) ? seats->Child(0)->Find("userTotalChipsAmount") : nullptr;
        if (seated != kBusyTableSeats || !mine || !mine->text ||
            mine->text->text.find("99,000") == std::string::npos)
            return "the table screen did not draw the table";
        return {};
    }
};

// MIRVO_BENCH_ITERATIONS=N runs a benchmark exactly N times (for counting instructions under a profiler,
// which the figures of a loaded machine cannot be compared by).
inline void Fixed(benchmark::internal::Benchmark* b) {
    if (const char* n = std::getenv("MIRVO_BENCH_ITERATIONS"); n && std::atoi(n) > 0)
        b->Iterations(std::atoi(n));
}

// Qt's offscreen platform with one application object for the whole run.
inline void StartQt() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// The table in the game's window at the stage size, everything drawn once.
struct DrawnTable : Table {
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets"),
                        QStringLiteral(MIRVO_SOURCE_DIR "/assets/layouts")};
    QTemporaryDir dataDir;
    std::unique_ptr<QtDevice> qtDevice;
    std::unique_ptr<GameWindow> window;
    Element::Ptr stage;

    DrawnTable() {
        QtDevice::Options o;
        o.dataFolder = dataDir.path();
        qtDevice = std::make_unique<QtDevice>(o);
        window = std::make_unique<GameWindow>(assets, loop, *qtDevice);
        window->resize(GameWindow::kStageWidth, GameWindow::kStageHeight);
        stage = Element::Create("Stage");
        stage->anchorMin = {0, 0};
        stage->anchorMax = {1, 1};
        stage->size = {0, 0};
        stage->AddChild(screen->cam);
        window->SetStage(stage);
        window->show();
        QCoreApplication::processEvents();  // shown on the offscreen screen
        NextFrame();
    }
    ~DrawnTable() {
        window.reset();
        if (stage) stage->DestroyChildren();
    }
    // The clock moves on a frame; the window ticks the loop and paints what changed.
    void NextFrame() {
        clock.Set(clock.Now() + 1.0 / 60);
        window->Frame();
    }
};

}  // namespace mirvo::bench
