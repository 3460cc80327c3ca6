// A new user's evening at a limit table of the development server, in the real window on Qt's offscreen
// platform: the table's information panel over a six-figure pot, a chat line typed and shown, a winner's
// amount flying to his seat, and the notice after the user let his turn run out twice. Each moment is
// pictured at 1280 x 720 and at 960 x 600 (build/.../screenshots/looktable/).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>

#include "../LiveSession.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 150000;
constexpr Chips kBoot = 50000;

// Big stakes, short turns, the stand-up after two missed turns.
const char* kConfig = R"({
  "generalSettings": {"INITIAL_USER_BALANCE": 5000000, "LIMIT_BOOT": 50000, "NO_LIMIT_BOOT": 50000,
                      "LIMIT_BET": 3200000, "LIMIT_POT": 25600000, "MAX_CHAAL": 3200000},
  "realtime": {"turnSeconds": 4, "betweenDealsSeconds": 2, "botThinkSeconds": 1.2, "autoPackLimit": 2, "botsPerTable": 3,
               "seed": 11}
})";

struct Pictures {
    LiveClient& client;
    QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/looktable");
    void Take(const QString& name) {
        QDir().mkpath(dir);
        for (QSize size : {QSize(1280, 720), QSize(960, 600)}) {
            client.window().resize(size);
            for (int i = 0; i < 3; ++i) client.Frame();
            const QImage img = client.window().Capture();
            EXPECT_EQ(img.size(), size);
            EXPECT_TRUE(
                img.save(dir + "/" + name + QString("_%1x%2.png").arg(size.width()).arg(size.height())));
        }
        client.window().resize(1280, 720);
    }
};

std::string Text(Element* e) {
    return e && e->text ? e->text->text : std::string();
}

TEST(LiveTableLookTest, AnEveningAtALimitTableAtTwoWindowSizes) {
    testing::LiveSession session("live_table_look_test", "live-table-look", kConfig, {}, kWatchdogMillis);
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    MainLoop& loop = session.loop();
    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();
        Pictures pictures{client};
        ViewGamePlayScreen& table = app.table;

        double steadySince = -1;
        bool tapped = false, rewardTaken = false, limitChosen = false, potShot = false, chatSent = false,
             chatShot = false, winShot = false;
        const bool done = client.RunUntil(
            [&] { return Shown(table.Find("standUpNoticePopup")); }, kWatchdogMillis,
            [&] {
                // The day's reward first, as a player would take it (its popup carries a banner).
                if (client.InLobby() && Shown(app.lobby.Find("dailyRewardPopup"))) {
                    Tap(app.lobby.Find("dailyRewardPopupOkBtn"));
                    rewardTaken = true;
                }
                if (!limitChosen && rewardTaken && client.InLobby() && client.g().isGeneralSettingsDataSet &&
                    !Shown(app.lobby.Find("dailyRewardPopup"))) {
                    if (!client.g().currGameIsLimitTable) Tap(app.lobby.Find("limitBtn"));
                    limitChosen = client.g().currGameIsLimitTable;
                }
                if (limitChosen) client.StepTowardsATable(tapped);
                if (!table.IsShown()) return;
                // The information panel over a pot of six figures.
                // (steady for a moment: the pot's text says the pot, not the user's turn)
                const bool steady = table.currGamePotAmount >= 3 * kBoot && !client.MyTurn() &&
                                    Text(table.Find("currGamePotAmountText")) ==
                                        FormatMoney(client.g().myCurrency, table.currGamePotAmount) &&
                                    Shown(table.Find("currentGameDataPanel"));
                if (!steady) steadySince = -1;
                if (steady && steadySince < 0) steadySince = loop.Now();
                if (!potShot && steady && loop.Now() - steadySince > 0.25) {
                    pictures.Take("table_limit_panel_and_pot");
                    potShot = true;
                    EXPECT_NE(Text(table.Find("currGameMaxBetText")).find(","), std::string::npos);
                }
                // A chat line typed into the popup and sent, once the user's missed turn has packed him (his
                // next turn would close the popup for the action panel).
                const Player* me = table.seats().MyPlayer();
                if (!chatSent && Shown(table.Find("chatBtn")) && me && me->lastAction == "Packed") {
                    Tap(table.Find("chatBtn"));
                    table.Find("chatInputField")->input->text = "Good luck, everyone!";
                    Tap(table.Find("chatSendBtn"));
                    chatSent = true;
                }
                if (chatSent && !chatShot && !Shown(table.Find("chatPopup")))
                    ADD_FAILURE() << "chat closed: " << client.Describe();
                if (chatSent && !chatShot) {
                    for (const auto& line : table.Find("chattingContentHolder")->children()) {
                        if (line->active && Text(line.get()).find("Good luck") != std::string::npos) {
                            ASSERT_TRUE(Shown(table.Find("chatPopup")));
                            pictures.Take("table_chat_line");
                            chatShot = true;
                            Tap(table.Find("chatBoxCloseBtn"));
                            break;
                        }
                    }
                }
                // A winner's amount on its way to his seat.
                if (!winShot && chatShot && table.animationManager.totalChipsObj) {
                    for (const auto& box : table.animationManager.totalChipsObj->children()) {
                        if (box.get() != table.animationManager.winningAmountBoxPrefab && box->active) {
                            EXPECT_NE(Text(box->Child(0)).find(","), std::string::npos)
                                << Text(box->Child(0));
                            pictures.Take("table_win");
                            winShot = true;
                            break;
                        }
                    }
                }
            });
        ASSERT_TRUE(done) << client.Describe();
        EXPECT_TRUE(potShot);
        EXPECT_TRUE(chatShot);
        EXPECT_TRUE(winShot);
        for (int i = 0; i < 10; ++i) client.Frame();
        pictures.Take("table_stand_up_notice");
        EXPECT_EQ(Text(table.Find("standUpNoticeMsgText")),
                  client.g().GetLangMessage("stood_up_after_missed_turns"_msg));
        Tap(table.Find("standUpNoticeLobbyBtn"));
        client.RunUntil([&] { return client.InLobby(); }, 10000);
        EXPECT_TRUE(client.InLobby());
    }
}

}  // namespace
}  // namespace mirvo
