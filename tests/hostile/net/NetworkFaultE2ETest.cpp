// The whole client in a real window plays at a table of the real server through a loopback proxy that
// delays, stalls and cuts its connections mid-deal. A slow network still plays the deal; a silent or cut one
// takes the table back to the lobby with the no-internet notice, the user plays on once the network is back,
// and no chip is lost: the client's balance is the server's and every balance is its ledger's sum. The
// server keeps a dropped player's seat for its default window of 30 s: a 10 s cut, longer than his turn,
// finds him at his seat and turn with the cards he had seen face up; a 40 s one packs him and sends him to
// the lobby.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "LiveClient.h"
#include "LoopbackProxy.h"
#include "ServerHarness.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/table/parts/FairDealPart.h"
#include "mirvo/table/parts/SeatsPart.h"

namespace mirvo::testing {
namespace {

constexpr int kStepMillis = 60000;  // watchdog of each step
constexpr int kGraceSeconds = 30;   // how long the server keeps a dropped player's seat (its default)

// Accounts whose balance differs from the sum of their ledger rows, and stakes of deals still open.
struct LedgerCheck {
    long long mismatched = -1;
    long long openStakes = -1;
};

LedgerCheck CheckLedger(const QString& dbPath) {
    LedgerCheck out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << dbPath.toStdString();
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 5000);
    auto scalar = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        long long v = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        else
            ADD_FAILURE() << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return v;
    };
    out.mismatched = scalar(
        "SELECT count(*) FROM users u WHERE u.balance != "
        "(SELECT coalesce(sum(amount), 0) FROM ledger l WHERE l.user_id = u.id)");
    out.openStakes = scalar("SELECT coalesce(sum(amount), 0) FROM open_deal_stakes");
    sqlite3_close(db);
    return out;
}

class NetworkFaultE2ETest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureWidgetsApp("network_fault_e2e_test");
        // A short ping time-out, so a silent connection is given up quickly; turns long enough that the
        // user's turn is still running while the network misbehaves.
        server =
            std::make_unique<ServerProcess>(serverData.path(), Json{{"realtime",
                                                                     {{"turnSeconds", 8},
                                                                      {"betweenDealsSeconds", 0.5},
                                                                      {"botThinkSeconds", 0.2},
                                                                      {"pingIntervalMs", 1000},
                                                                      {"pingTimeoutMs", 3000},
                                                                      {"autoPackLimit", 100},
                                                                      {"seatGraceSeconds", kGraceSeconds}}}});
        ASSERT_TRUE(server->Start()) << server->Log();
        proxy = std::make_unique<LoopbackProxy>(server->port());
        ASSERT_TRUE(proxy->ok());
        const auto guest = server->Post("/ws/guestuser", {{"device_unique_id", "network-fault-e2e"},
                                                          {"username", "Meera"},
                                                          {"avatar", "GuestProfilePic_2"}});
        ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
        const std::string token = guest.data()["user"].value("token", std::string());
        ASSERT_FALSE(token.empty());
        http = std::make_unique<QtHttpClient>(loop);
        client = std::make_unique<LiveClient>(loop, *http, clientData.path(), proxy->base(), token);
        ASSERT_TRUE(client->ready());
        client->app().Start();
    }
    void TearDown() override {
        client.reset();
        proxy.reset();
    }

    bool PlayUntilMyTurn() {
        bool tapped = false;
        return client->RunUntil([&] { return client->MyTurn(); }, kStepMillis,
                                [&] { client->StepTowardsATable(tapped); });
    }
    // Waits `millis` of wall time while the client runs.
    void Wait(int millis) {
        QElapsedTimer t;
        t.start();
        client->RunUntil([&] { return t.elapsed() > millis; }, millis + 1000);
    }
    // Back in the lobby with the no-internet notice shown on the way.
    void ExpectBackInTheLobbyWithTheNotice() {
        ClientApplication& app = client->app();
        Element* notice = app.table.Find("internetConnectivityPopup");
        ASSERT_TRUE(notice);
        bool noticeSeen = false;
        EXPECT_TRUE(
            client->RunUntil([&] { return client->InLobby(); }, kStepMillis,
                             [&] { noticeSeen = noticeSeen || (app.table.IsShown() && Shown(notice)); }))
            << "the table screen stayed up: " << client->Describe();
        EXPECT_TRUE(noticeSeen) << "the no-internet notice was not shown before going back";
    }
    // Once the lobby's channel is back, the lobby shows the server's balance; the user plays on.
    void ExpectPlayResumesWithNothingLost() {
        ClientApplication& app = client->app();
        ASSERT_TRUE(client->RunUntil(
            [] { return MySocketManager::instance && MySocketManager::instance->isGlobalConnectDone; },
            kStepMillis))
            << "the lobby channel did not come back: " << client->Describe();
        // A request that failed while the network was down is retried as a user would.
        Element* retry = app.lobby.Find("loadingRetryBox");
        ASSERT_TRUE(client->RunUntil([&] { return !Shown(app.lobby.Find("loadingPopup")); }, kStepMillis,
                                     [&] {
                                         if (Shown(retry)) Tap(app.lobby.Find("loadingRetryBtn"));
                                     }))
            << "the lobby kept loading: " << client->Describe() << "\n"
            << server->Log();
        ASSERT_TRUE(PlayUntilMyTurn()) << "could not play again: " << client->Describe() << "\n"
                                       << server->Log();
        // Leave at the turn: the stakes so far stay on the table until the deal settles.
        app.table.CommonBackToLobby();
        ASSERT_TRUE(client->RunUntil([&] { return client->InLobby(); }, kStepMillis));
        ExpectChipsConserved();
    }
    void ExpectChipsConserved() {
        // The deals the user left settle without him; wait for the table to have no open stakes of his.
        QElapsedTimer t;
        t.start();
        LedgerCheck c;
        do {
            Wait(300);
            c = CheckLedger(server->DbPath());
        } while (c.openStakes != 0 && t.elapsed() < kStepMillis);
        EXPECT_EQ(c.mismatched, 0) << "balances that are not their ledger's sum";
        // Balances, open pots and the house together are what the ledger says.
        const auto [code, audit] = RunServerCommand({"--db", server->DbPath(), "--", "admin", "audit"});
        EXPECT_EQ(code, 0) << audit;
        // The lobby's balance is the account's, once its profile has been read again.
        client->g().GetMyProfile(false);
        const long long server_balance = AdminBalance(server->DbPath(), client->g().myUserId);
        EXPECT_TRUE(client->RunUntil(
            [&] { return static_cast<long long>(client->g().myBalance) == server_balance; }, kStepMillis))
            << "client " << static_cast<long long>(client->g().myBalance) << ", server " << server_balance;
    }

    // The user's own cards as his seat draws them (empty slots left out).
    std::vector<std::string> MyCards() {
        std::vector<std::string> out;
        Player* me = client->app().table.seats().FindSeat(client->g().myPlayerIndex);
        if (!me) return out;
        for (const auto& slot : me->allCards.allCardsList)
            if (slot.card && slot.card->ActiveInHierarchy() && slot.card->image &&
                !slot.card->image->sprite.empty())
                out.push_back(slot.card->image->sprite);
        return out;
    }
    // The window as drawn now, for looking at (build/ci/screenshots/network_fault).
    void SavePicture(const char* name) {
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/network_fault");
        QDir().mkpath(dir);
        for (int i = 0; i < 3; ++i) client->Frame();
        EXPECT_TRUE(client->window().Capture().save(dir + "/" + name + ".png"));
    }
    // Looks at his cards at his turn, as a player does before a cut.
    void SeeMyCards() {
        ClientApplication& app = client->app();
        Player* me = app.table.seats().FindSeat(client->g().myPlayerIndex);
        ASSERT_TRUE(me && me->cardSeeBtn);
        Tap(me->cardSeeBtn);
        ASSERT_TRUE(client->RunUntil([&] { return MyCards().size() == 3; }, kStepMillis))
            << client->Describe();
    }
    // Plays each of his turns (show when it is offered, else chaal or blind) until the deal he is in is
    // settled on the screen, whoever wins it: its check (the first since the record of his return) is done
    // and passed, a seat is drawn as the winner, his turn is over, and the winner popup is up if he won.
    void FinishTheDeal() {
        ClientApplication& app = client->app();
        FairDealPart& fair = app.table.fairDeal();
        EXPECT_TRUE(client->RunUntil(
            [&] { return fair.LastResult().has_value(); }, kStepMillis,
            [&] {
                if (!client->MyTurn()) return;
                for (const char* btn : {"showActionBtn", "chaalActionBtn", "blindActionBtn"}) {
                    Element* e = app.table.Find(btn);
                    if (Shown(e) && e->button && e->button->interactable) {
                        Tap(e);
                        return;
                    }
                }
            }))
            << "the deal did not end: " << client->Describe() << "\n"
            << server->Log();
        if (!fair.LastResult()) return;
        EXPECT_TRUE(fair::Passed(fair.LastResult()->verification.verdict)) << fair.ExplanationText();
        EXPECT_FALSE(client->MyTurn()) << client->Describe();
        const int winner = client->g().currTableWinnerPlayerId;
        Player* seat = app.table.seats().FindSeat(winner);
        ASSERT_TRUE(seat) << "no winner drawn: " << client->Describe();
        Element* status = seat->userCurrentStatusText;
        ASSERT_TRUE(status && status->text);
        EXPECT_EQ(status->text->text, client->g().GetLangMessage("winner"_msg));
        EXPECT_EQ(Shown(app.table.Find("winnerPopup")), winner == client->g().myPlayerIndex);
    }

    QTemporaryDir serverData, clientData;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<LoopbackProxy> proxy;
    QtClock clock;
    MainLoop loop{clock};
    std::unique_ptr<QtHttpClient> http;
    std::unique_ptr<LiveClient> client;
};

TEST_F(NetworkFaultE2ETest, ASlowNetworkStillPlaysTheDeal) {
    ASSERT_TRUE(PlayUntilMyTurn()) << client->Describe();
    const int tableId = client->g().runningGameTableId;
    // 300 ms each way from now on: slower than any turn animation, well inside the ping time-out.
    ASSERT_GT(proxy->Accepted(), 0) << "the client does not go through the proxy";
    proxy->SetDelay(300);
    ClientApplication& app = client->app();
    Tap(app.table.Find("packActionBtn"));
    // The pack reaches the server and the next deal reaches the user, at the same table.
    EXPECT_TRUE(client->RunUntil([&] { return client->MyTurn(); }, kStepMillis))
        << "no turn of the next deal over the slow network: " << client->Describe();
    EXPECT_EQ(client->g().runningGameTableId, tableId);
    EXPECT_TRUE(client->app().table.IsShown());
    proxy->SetDelay(0);
    app.table.CommonBackToLobby();
    ASSERT_TRUE(client->RunUntil([&] { return client->InLobby(); }, kStepMillis));
    ExpectChipsConserved();
}

TEST_F(NetworkFaultE2ETest, ASilentNetworkMidDealGoesBackToTheLobbyAndPlayResumes) {
    ASSERT_TRUE(PlayUntilMyTurn()) << client->Describe();
    proxy->SetStalled(true);
    ExpectBackInTheLobbyWithTheNotice();
    // Nothing gets through for a while longer; the lobby stays up.
    Wait(2000);
    EXPECT_TRUE(client->InLobby());
    proxy->SetStalled(false);
    ExpectPlayResumesWithNothingLost();
}

TEST_F(NetworkFaultE2ETest, ACutNetworkMidDealGoesBackToTheLobbyAndPlayResumes) {
    ASSERT_TRUE(PlayUntilMyTurn()) << client->Describe();
    // Every connection is reset and new ones fail for a few seconds, as a dropped network does.
    proxy->SetRefusing(true);
    proxy->CutAll();
    ExpectBackInTheLobbyWithTheNotice();
    Wait(1000);
    EXPECT_TRUE(client->InLobby());
    proxy->SetRefusing(false);
    ExpectPlayResumesWithNothingLost();
}

TEST_F(NetworkFaultE2ETest, ACutShorterThanTheWindowOnHisTurnKeepsHisSeatAndTurn) {
    ASSERT_TRUE(PlayUntilMyTurn()) << client->Describe();
    SeeMyCards();
    const std::vector<std::string> seen = MyCards();
    const int tableId = client->g().runningGameTableId;
    const int seat = client->g().myPlayerIndex;
    ClientApplication& app = client->app();
    Element* reconnecting = app.table.Find("reconnectingNotice");
    ASSERT_TRUE(reconnecting);
    // 10 s without a network: longer than the ping time-out and his turn, shorter than the window.
    proxy->SetRefusing(true);
    proxy->CutAll();
    bool noticeSeen = false, leftTable = false;
    QElapsedTimer t;
    t.start();
    client->RunUntil([&] { return t.elapsed() > 10000; }, 11000,
                     [&] {
                         if (!noticeSeen && Shown(reconnecting)) SavePicture("reconnecting_notice");
                         noticeSeen = noticeSeen || Shown(reconnecting);
                         leftTable = leftTable || !app.table.IsShown();
                     });
    EXPECT_TRUE(noticeSeen) << "no reconnecting notice: " << client->Describe();
    EXPECT_FALSE(leftTable) << "the table was left inside the window";
    // His cards as drawn before the cut are wiped: what shows them after the return was drawn by it.
    Player* me = app.table.seats().FindSeat(seat);
    ASSERT_TRUE(me);
    for (CardSlot& slot : me->allCards.allCardsList)
        if (slot.card) slot.card->SetActive(false);
    proxy->SetRefusing(false);
    // Back at his seat, still in the deal with the same cards, and his turn again.
    ASSERT_TRUE(
        client->RunUntil([&] { return client->MyTurn() && MyCards().size() == seen.size(); }, kStepMillis))
        << "his turn did not come back: " << client->Describe() << "\n"
        << server->Log();
    EXPECT_FALSE(Shown(reconnecting));
    EXPECT_EQ(client->g().runningGameTableId, tableId);
    EXPECT_EQ(client->g().myPlayerIndex, seat);
    // The cards he had seen are drawn face up again, with nothing face down over them, and he plays seen.
    SavePicture("rejoined");
    EXPECT_EQ(app.table.seats().FindSeat(seat), me);
    EXPECT_EQ(MyCards(), seen);
    EXPECT_TRUE(me->isCardSeen);
    EXPECT_FALSE(Shown(me->coverCardElement));
    EXPECT_FALSE(Shown(me->cardSeeBtn));
    EXPECT_FALSE(Shown(app.table.Find("blindActionBtn")));
    EXPECT_TRUE(Shown(app.table.Find("chaalActionBtn")));
    // His turn's bar counts the server's turn (8 s), not a whole bar of 15.
    Element* label = me->userTurnTimeTextValue ? me->userTurnTimeTextValue->Child(0) : nullptr;
    ASSERT_TRUE(label && label->text);
    ASSERT_TRUE(client->RunUntil([&] { return !label->text->text.empty(); }, kStepMillis));
    EXPECT_LE(std::stoi(label->text->text), 8) << label->text->text;
    FinishTheDeal();
    app.table.CommonBackToLobby();
    ASSERT_TRUE(client->RunUntil([&] { return client->InLobby(); }, kStepMillis));
    ExpectChipsConserved();
}

TEST_F(NetworkFaultE2ETest, ACutLongerThanTheWindowPacksHimAndReturnsToTheLobby) {
    ASSERT_TRUE(PlayUntilMyTurn()) << client->Describe();
    ClientApplication& app = client->app();
    Element* reconnecting = app.table.Find("reconnectingNotice");
    // 40 s without a network, longer than the window.
    QElapsedTimer cut;
    cut.start();
    proxy->SetRefusing(true);
    proxy->CutAll();
    // Past the ping time-out and his turn the table still waits, saying it reconnects.
    Wait(9000);
    EXPECT_TRUE(app.table.IsShown()) << client->Describe();
    EXPECT_TRUE(Shown(reconnecting));
    ExpectBackInTheLobbyWithTheNotice();
    EXPECT_FALSE(Shown(reconnecting));
    client->RunUntil([&] { return cut.elapsed() > 40000; }, 41000);
    proxy->SetRefusing(false);
    EXPECT_NE(server->Log().find("did not come back to table"), std::string::npos) << server->Log();
    ExpectPlayResumesWithNothingLost();
}

}  // namespace
}  // namespace mirvo::testing
