/*
 * Builds a complete client application on fake platform services and gives the table tests one
 * fixture to drive it with. A test pushes server events through the real table catalogue into the
 * screen, moves the fake clock on, then reads screen elements, seats or the messages the recording
 * emitter kept. SetUp must finish before a test touches the screen, because the application,
 * channel, user identity and wallet are created there in that order. The screen and globals are
 * plain pointers into the application, so they are valid only while it lives.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/model/TableState.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo::test {

inline const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
inline const std::string kFixtures = std::string(MIRVO_SOURCE_DIR) + "/tests/unit/table/fixtures/";

// Every event the screen sends, as "event:payload".
struct RecordingEmitter : MessageEmitter {
    std::vector<std::string> sent;
    std::vector<AckHandler> acks;
    // The channel argument is ignored, so messages for the table and for the lobby land in the
    // same list in sending order. A message without a payload is recorded as "event:-".
    void Emit(Channel, std::string_view event, std::optional<Json> payload,
              std::optional<AckHandler> ack) override {
        sent.push_back(std::string(event) + ":" + (payload ? payload->dump() : "-"));
        // Acknowledgement handlers are stored and not called here, so a sent message stays
        // unanswered unless a test runs its handler.
        if (ack) acks.push_back(*ack);
    }
    bool HasSocket(Channel) const override { return true; }
};

// The real table catalogue, its connection operations left out.
struct TestTableChannel : TableChannelMessages {
    using TableChannelMessages::TableChannelMessages;
    void DisconnectMySocket() override {}
    void SetNamespaceForSocket(const std::string&) override {}
};

// A fixture that doesn't parse marks the test as failed but does not stop it; the caller carries
// on with an empty object.
inline Json LoadJson(const std::string& file) {
    std::ifstream in(kFixtures + file);
    std::stringstream s;
    s << in.rdbuf();
    auto parsed = json::Parse(s.str());
    EXPECT_TRUE(parsed) << "fixture " << file;
    return parsed.value_or(Json::object());
}

// A table-state record of the given players ({id, user_id, username, balance, mode, lastAction}).
inline Json Record(const std::vector<Json>& players, int current, int dealer) {
    Json r = {
        {"currentPlayerId", current}, {"dealerId", dealer}, {"potValue", 500}, {"players", Json::object()}};
    for (const Json& p : players) {
        // Fields a test leaves out get a default here, so a player needs little more than an id
        // and a user_id. For example, {"id": 1, "user_id": 101} becomes a playing seat with
        // balance 10000 and blindCnt 4.
        Json e = {{"id", p.value("id", 0)},
                  {"table_id", 52},
                  {"user_id", p.value("user_id", 0)},
                  {"username", p.value("username", "")},
                  {"avatar", p.value("avatar", "GuestProfilePic_1")},
                  {"balance", p.value("balance", 10000)},
                  {"mode", p.value("mode", "playing")},
                  {"lastAction", p.value("lastAction", "no-action")},
                  {"isCardSeen", false},
                  {"isShowPossible", p.value("isShowPossible", false)},
                  {"isSideShowPossible", p.value("isSideShowPossible", false)},
                  {"blindCnt", p.value("blindCnt", 4)},
                  {"autoPackedCnt", 0},
                  {"computeVal",
                   {{"blind", 100}, {"chaal", 200}, {"raise", 200}, {"show", 100}, {"sideshow", 200}}}};
        // Seats are keyed by their id as text, so two players with the same id would leave just
        // the later one.
        r["players"][std::to_string(e["id"].get<int>())] = e;
    }
    return r;
}

// A fresh application with the table screen for every test; the user is Meera, user 77, server seat 3.
struct TableTest : ::testing::Test, mirvo::testing::FakePlatform {
    std::unique_ptr<CoreApplication> app;
    // The application owns both the globals and the screen; these pointers must not be used after
    // TearDown.
    GLOBALS* g = nullptr;
    ViewGamePlayScreen* screen = nullptr;
    RecordingEmitter emitter;
    NetReceivers receivers;
    std::unique_ptr<TestTableChannel> channel;
    std::vector<std::string> sounds;

    void SetUp() override {
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
        g = &app->globals();
        screen = &app->Add<ViewGamePlayScreen>(*app);
        ASSERT_EQ(screen->layoutError, "");
        app->Start();
        receivers.table = screen;
        // The channel takes the globals, the emitter and the receivers, so the receivers already
        // point at the screen when it is built.
        channel = std::make_unique<TestTableChannel>(*g, emitter, receivers);
        screen->net = channel.get();
        // Each random draw gives 0, which makes results that depend on chance repeatable.
        screen->random = [](int) { return 0; };
        screen->playSound = [this](const std::string& s) { sounds.push_back(s); };
        g->myLangCode = "en";
        g->myCurrency = "$";
        g->myUserId = 77;
        g->myUserName = "Meera";
        g->isChatMessageOn = true;  // the chat switch as a first start leaves it
        // The starting balance matters to the purchase tests: 25,000 is below the 30,000 price of
        // variation 5.
        g->wallet.Hold(25000);
        // Table 52 is the table_id that Record writes, and seat 3 is the index by which events
        // address the user.
        g->seating.JoinedTable(52, 3);
        g->currGameIsLimitTable = false;
        g->currentScreenName = ScreenName::GamePlayScreen;
        screen->Show();
    }
    // The channel goes first because it was built on globals that belong to the application.
    void TearDown() override {
        channel.reset();
        app.reset();
    }

    void Advance(double seconds) { mirvo::testing::Advance(clock, loop, seconds); }
    // Hands a server event to the table catalogue, as the connection does.
    void Event(std::string_view name, const Json& payload) {
        // The payload is wrapped in a one-element array, the argument list form the catalogue is
        // given.
        channel->DispatchTableEvent(name, Json::array({payload}));
    }
    // Seats a whole record, decoded as the channel decodes it, without the table entry's other work.
    void Init(const Json& record) { screen->PlayerInitialization(model::DecodeTableState(record).value); }
    // Draws the held table state again.
    void Redraw() { screen->RefreshGameData(screen->tableState()); }
    // The held state's seat with this key in "players".
    const model::SeatRecord& Held(const std::string& key) const {
        const model::SeatRecord* seat = model::FindSeatByKey(screen->tableState(), key);
        // The empty seat is static so that a reference to it can be returned when the key is
        // missing; that case also fails the test.
        static const model::SeatRecord kNone;
        EXPECT_TRUE(seat) << "no seat " << key << " in the table state";
        return seat ? *seat : kNone;
    }
    std::string Text(const Element* e) const { return e && e->text ? e->text->text : std::string("<none>"); }
    std::string Text(std::string_view name) const { return Text(screen->Find(name)); }
    std::string Sprite(const Element* e) const {
        return e && e->image ? e->image->sprite : std::string("<none>");
    }
    static bool Shown(const Element* e) { return e && e->ActiveInHierarchy(); }
    Player& Seat(int i) { return screen->seats().Seats()[static_cast<std::size_t>(i)]; }
    std::vector<std::string> SeatNames() {
        std::vector<std::string> out;
        for (Player& p : screen->seats().Seats()) out.push_back(p.Name());
        return out;
    }
    // Returns the payloads of one event in sending order, with the "event:" part cut off.
    std::vector<std::string> Sent(std::string_view event) const {
        std::vector<std::string> out;
        for (const std::string& s : emitter.sent) {
            // The colon is part of the compared prefix, so "chat" does not match an event whose
            // name merely starts with it. For "chat:{...}" the payload begins at position 4 + 1 =
            // 5.
            if (s.rfind(std::string(event) + ":", 0) == 0) out.push_back(s.substr(event.size() + 1));
        }
        return out;
    }
};

}  // namespace mirvo::test
