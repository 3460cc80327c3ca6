// Free chips end to end: the whole client in a real window on Qt's offscreen platform, signed in as a new
// guest of the development server over real HTTP and WebSocket. The guest gets the day's reward, collects
// the redeem bonus, watches a rewarded video of the simulated ad network to its end and enters another
// account's referral code; after each the lobby shows the server's balance for the account, and the ledger
// holds one row per grant. A second redeem inside its interval is refused by the server and changes nothing.
// Time runs on a manual clock, a frame at a time.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <optional>
#include <string>

#include "../../screenshot/DevServerGuest.h"
#include "../../screenshot/LiveClient.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 60000;
constexpr double kFrame = 1.0 / 30.0;

// One integer the query answers from the server's database (read while the server runs, in WAL mode).
std::optional<long long> QueryInt(const QString& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    std::optional<long long> out;
    if (sqlite3_open_v2(dbPath.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A second account's referral code, made over the web service.
std::string OtherAccountsCode(const QString& base, MainLoop& loop, HttpClient& http) {
    HttpRequest r;
    r.method = HttpRequest::Method::Post;
    r.url = (base + "/ws/guestuser").toStdString();
    r.form = {
        {"device_unique_id", "freechips-e2e-friend"}, {"username", "Ravi"}, {"avatar", "GuestProfilePic_2"}};
    std::optional<HttpResponse> reply;
    http.Send(r, [&](const HttpResponse& res) { reply = res; });
    QElapsedTimer t;
    t.start();
    while (!reply && t.elapsed() < kWatchdogMillis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        loop.Tick();
    }
    const auto body = reply ? json::Parse(reply->body) : std::nullopt;
    const Json* data = body ? json::Find(*body, "data") : nullptr;
    const Json* user = data ? json::Find(*data, "user") : nullptr;
    return user ? json::Text(*user, "vReferCode") : std::string();
}

TEST(FreeChipsE2ETest, EachGrantEndsAtTheServersBalanceWithOneLedgerRowAndAnEarlyRedeemIsRefused) {
    testing::EnsureWidgetsApp("freechips_e2e_test");
    const QString binary = EmbeddedServer::FindBinary();
    ASSERT_FALSE(binary.isEmpty()) << "the development server is not built";

    QTemporaryDir serverData, clientData;
    EmbeddedServer server;
    testing::ManualClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    const auto guest = testing::StartServerWithGuest(server, binary, serverData.path(), loop, http,
                                                     "freechips-e2e", kWatchdogMillis);
    ASSERT_FALSE(guest.token.empty());
    const std::string friendsCode = OtherAccountsCode(guest.base, loop, http);
    ASSERT_FALSE(friendsCode.empty());
    const QString dbPath = serverData.path() + "/server/mirvo-server.sqlite";
    {
        LiveClient client(loop, http, clientData.path(), guest.base.toStdString(), guest.token);
        ASSERT_TRUE(client.ready());
        ClientApplication& app = client.app();
        app.Start();
        GLOBALS& g = client.g();
        ViewLobbyScreen& lobby = app.lobby;
        auto tick = [&] { clock.Set(clock.Now() + kFrame); };
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                tick();
                client.Frame();
            }
        };
        auto serverBalance = [&] {
            return QueryInt(dbPath, "SELECT balance FROM users WHERE id = " + std::to_string(g.myUserId))
                .value_or(-1);
        };
        auto rows = [&](const char* note) {
            return QueryInt(dbPath, "SELECT COUNT(*) FROM ledger WHERE user_id = " +
                                        std::to_string(g.myUserId) + " AND note = '" + note + "'")
                .value_or(-1);
        };
        auto header = [&] { return lobby.Find("userBalanceTextLobbyScreen")->text->text; };
        // The lobby and the server agree, and the header shows it.
        auto settled = [&] {
            const long long server = serverBalance();
            return g.myBalance == server && header() == g.myCurrency + FormatAmount(server);
        };

        // Signed in with the day's reward and its popup over the lobby.
        ASSERT_TRUE(client.RunUntil(
            [&] {
                return client.InLobby() && g.myUserId != 0 && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone &&
                       Shown(lobby.Find("dailyRewardPopup")) && settled();
            },
            kWatchdogMillis, tick))
            << client.Describe() << " daily " << Shown(lobby.Find("dailyRewardPopup")) << " balance "
            << g.myBalance << " server " << serverBalance() << " header " << header() << " rows "
            << rows("Daily reward");
        const long long start = g.myBalance;
        EXPECT_EQ(rows("Daily reward"), 1);
        frames(static_cast<int>(10.5 / kFrame));
        EXPECT_FALSE(Shown(lobby.Find("dailyRewardPopup")));

        // The redeem bonus: counted in, answered, the countdown restarted.
        ASSERT_TRUE(Shown(g.redeemBonusBtn)) << "a new account's bonus is due";
        Tap(g.redeemBonusBtn);
        ASSERT_TRUE(Shown(lobby.Find("redeemBonusPopup")));
        ASSERT_TRUE(client.RunUntil([&] { return !Shown(lobby.Find("redeemBonusPopup")) && settled(); },
                                    kWatchdogMillis, tick))
            << client.Describe();
        EXPECT_EQ(g.myBalance, start + g.redeemBonusAmount);
        EXPECT_EQ(rows("Redeem bonus"), 1);
        EXPECT_GT(g.currRedeemBonusTime, 0);
        EXPECT_FALSE(Shown(g.redeemBonusBtn));

        // A second redeem inside the interval, sent as a client that ignores its countdown would.
        const long long afterRedeem = g.myBalance;
        MySocketManager::instance->GetRedeemBonusFromGlobal(g.myUserId);
        ASSERT_TRUE(
            client.RunUntil([&] { return Shown(lobby.Find("successPopup")); }, kWatchdogMillis, tick));
        EXPECT_EQ(lobby.Find("successPopupMsgText")->text->text,
                  g.GetLangMessage("redeem_bonus_not_ready"_msg));
        EXPECT_EQ(g.myBalance, afterRedeem);
        EXPECT_EQ(serverBalance(), afterRedeem);
        EXPECT_EQ(rows("Redeem bonus"), 1);
        Tap(lobby.Find("successBoxLobbyScreenCloseBtn"));

        // A rewarded video from the simulated network, run to its end and closed.
        ASSERT_TRUE(client.RunUntil(
            [&] {
                const auto& ad = app.admobHandler.rewardedVideoRef->rewardBasedAd;
                return ad && ad->IsLoaded();
            },
            kWatchdogMillis, tick));
        Tap(g.watchVideoPlayBtn);
        ASSERT_TRUE(app.adNetwork->IsVideoShown()) << client.Describe();
        Element* countdown = app.adStage->root()->Find("simAdCountdownText");
        ASSERT_TRUE(
            client.RunUntil([&] { return countdown->text->text == "Reward earned"; }, kWatchdogMillis, tick));
        EXPECT_FALSE(Shown(lobby.Find("watchVideoSuccessPopup"))) << "nothing before the end";
        Tap(app.adStage->root()->Find("simAdCloseBtn"));
        ASSERT_TRUE(client.RunUntil([&] { return Shown(lobby.Find("watchVideoSuccessPopup")) && settled(); },
                                    kWatchdogMillis, tick))
            << client.Describe();
        EXPECT_EQ(g.myBalance, afterRedeem + g.watchVideoAmount);
        EXPECT_EQ(lobby.Find("watchVideoSuccessMsg")->text->text,
                  g.GetLangMessage("watch_video_successfully_completed"_msg,
                                   MessageArgs{.amount = g.watchVideoAmount, .currency = g.myCurrency}));
        EXPECT_EQ(rows("Video reward"), 1);
        frames(static_cast<int>(6.5 / kFrame));
        EXPECT_FALSE(Shown(lobby.Find("watchVideoSuccessPopup")));
        EXPECT_TRUE(Shown(g.watchVideoTimerBtn));
        EXPECT_GT(g.currWatchVideoTime, 0);

        // The friend's referral code, through the earn-free-chips popup.
        const long long afterVideo = g.myBalance;
        Tap(lobby.Find("earnFreeChipsBtn"));
        Tap(lobby.Find("earnFreeChipsReferralBtn"));
        ASSERT_TRUE(Shown(lobby.Find("getReferralBonusPopup")));
        lobby.Find("userReferralCodeInputField")->input->text = friendsCode;
        Tap(lobby.Find("getReferralBonusBtn"));
        ASSERT_TRUE(client.RunUntil([&] { return Shown(lobby.Find("successPopup")) && settled(); },
                                    kWatchdogMillis, tick))
            << client.Describe();
        EXPECT_FALSE(Shown(lobby.Find("getReferralBonusPopup")));
        EXPECT_EQ(g.myBalance, afterVideo + g.referralBonusChipAmount);
        EXPECT_EQ(g.isReferralCodeAlreadyUsed, 1);
        EXPECT_EQ(rows("Referral bonus"), 1);

        // Every balance equals the sum of its ledger rows.
        EXPECT_EQ(QueryInt(dbPath,
                           "SELECT COUNT(*) FROM users u WHERE u.balance != "
                           "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.user_id = u.id)"),
                  0);
        frames(5);
    }
    server.Stop();
}

}  // namespace
}  // namespace mirvo
