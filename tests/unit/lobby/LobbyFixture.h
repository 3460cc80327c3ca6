/*
 * Builds a working client for a test: SetUp creates the app with both screens and the socket
 * manager, starts it, writes the guest's session into the store and the globals, and shows the
 * lobby. A test then acts through Click and the reply helpers and looks at elements, globals, the
 * store and http.sent. Timers and delayed reply handling run on the manual clock, so nothing of
 * that kind happens until Advance is called. The pointers g, lobby, table and net belong to app
 * and hold only between SetUp and TearDown. A derived fixture has to run LobbyTest::SetUp before
 * it uses them.
 */
#pragma once

// The lobby and the table screen of a signed-in guest on fake platform services (the manual clock, scripted
// HTTP and Socket.IO transports).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/core/ViewController.h"
#include "mirvo/lobby/ViewLobbyScreen.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

inline const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
using Form = std::vector<std::pair<std::string, std::string>>;

// The fakes come in as a base class, so they exist before app is built and are still there when it
// is destroyed.
struct LobbyTest : ::testing::Test, mirvo::testing::FakePlatform {
    // Declared before app, so it outlives the socket manager that uses its factory.
    socketio::testing::ScriptedTransportFactory transports;
    std::unique_ptr<CoreApplication> app;
    GLOBALS* g = nullptr;
    ViewLobbyScreen* lobby = nullptr;
    ViewGamePlayScreen* table = nullptr;
    MySocketManager* net = nullptr;
    // What me/variations answers (an empty catalogue unless a test says otherwise).
    HttpResponse variationsReply{"", 200, R"({"status": true, "data": []})", {}};

    void SetUp() override {
        // Reads variationsReply when the request is made, so a test can change the answer after
        // SetUp.
        http.AutoReply("me/variations", [this](const HttpRequest&) { return variationsReply; });
        http.AutoReply("me/generalsettings", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": {}})", {}};
        });
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
        g = &app->globals();
        lobby = &app->Add<ViewLobbyScreen>(*app);
        table = &app->Add<ViewGamePlayScreen>(*app);
        net = &app->Add<MySocketManager>(*g, transports.Factory());
        // The lobby's layout is the real one from the assets; the tests find elements by the names
        // in it.
        ASSERT_EQ(lobby->layoutError, "");
        app->Start();
        // A signed-in guest with the server's default stakes.
        Set(store, keys::isDefaultAccessTokenSet, 1);
        Set(store, keys::myAccessToken, "Bearer t0ken");
        Set(store, keys::userLastClickedBtnType, "guestBtn");
        g->isLocalDataSet = true;
        g->myUserId = 42;
        g->myUserName = "Asha";
        g->myLangCode = "en";
        g->myEmail = "asha@example.test";
        g->myCurrency = "₹";
        g->wallet.Hold(100000);
        g->currGameMaxBlind = 4;
        g->currGameBootAmount = 1000;
        g->currGameMaxBet = 128000;
        g->currGamePotLimit = 1024000;
        // In the order boot, maximum bet, pot limit. The limit stakes equal the current ones set
        // above, and the no-limit ones differ, so a switch of kind shows.
        g->limitTableStakes = {1000, 128000, 1024000};
        g->noLimitTableStakes = {500, 0, 0};
        g->currGameIsLimitTable = true;
        g->currentScreenName = ScreenName::LobbyScreen;
        // Comes last because Show reads the session from the store; g->myAccessToken, not set
        // above, gets its value that way.
        lobby->Show();
    }
    void TearDown() override { app.reset(); }

    void Advance(double seconds) { testing::Advance(clock, loop, seconds); }
    // Also false for a name the layout does not have, so a misspelt name would pass an
    // EXPECT_FALSE.
    bool Shown(const char* name) {
        Element* e = lobby->Find(name);
        return e && e->ActiveInHierarchy();
    }
    // Needs an existing element with a text; it does not check for either.
    std::string TextOf(const char* name) { return lobby->Find(name)->text->text; }
    // Runs the handler directly, even when the button is hidden or the lobby ignores touches. A
    // failed assertion leaves only this helper, not the test.
    void Click(const char* name) {
        Element* e = lobby->Find(name);
        ASSERT_TRUE(e && e->button && e->button->onClick) << name;
        e->button->onClick();
    }
    const HttpRequest* LastSeatRequest() const {
        for (auto it = http.sent.rbegin(); it != http.sent.rend(); ++it)
            if (it->url.ends_with("/ws/me/getTable")) return &*it;
        return nullptr;
    }
    int SeatRequests() const {
        int n = 0;
        for (const auto& r : http.sent) n += r.url.ends_with("/ws/me/getTable");
        return n;
    }
    int Requests(const std::string& pathSuffix) const {
        int n = 0;
        for (const auto& r : http.sent) n += r.url.ends_with(pathSuffix);
        return n;
    }
    // The lobby reads the reply half a second after it arrived, so 0.6 s carries the test past
    // that.
    void ReplySeat(const std::string& body) {
        ASSERT_TRUE(http.Reply(200, body, "me/getTable"));
        Advance(0.6);
    }
    // The global connection up (root namespace joined); the frames sent so far are taken.
    socketio::testing::ScriptedConnection* ConnectGlobal() {
        // The connection exists only after the loop has run, hence the short advances between
        // connecting, the handshake and taking the frames. Returns null when no connection was
        // opened.
        lobby->ConnectWithGlobalSocket();
        Advance(0.01);
        socketio::testing::ScriptedConnection* c = transports.last();
        if (!c) return nullptr;
        c->Handshake();
        Advance(0.01);
        c->TakeSent();
        return c;
    }
};

}  // namespace mirvo
