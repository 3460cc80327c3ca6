// A guest at a table of the development server, in the real window on Qt's offscreen platform. A fair server:
// the user looks at his cards and the deal's end shows "Fair deal — verified". A server started with
// --unfair-test deals from another seed than it committed to: the same deal ends with the warning, whose
// popup says the cards were not the promised ones (build/.../screenshots/fair/live_*.png).

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <string>

#include "../DevServerGuest.h"
#include "../LiveClient.h"
#include "EmbeddedServer.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/table/Player.h"

namespace mirvo {
namespace {

using testing::LiveClient;
using testing::Shown;
using testing::Tap;

constexpr int kWatchdogMillis = 120000;

const char* kConfig = R"({
  "realtime": {"turnSeconds": 3, "betweenDealsSeconds": 3, "botThinkSeconds": 0.4, "autoPackLimit": 100}
})";

void Save(LiveClient& client, const QString& name) {
    for (int i = 0; i < 3; ++i) client.Frame();
    const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/fair");
    QDir().mkpath(dir);
    EXPECT_TRUE(client.window().Capture().save(dir + "/" + name + ".png"));
}

// Plays at a table until a deal the user saw cards in has been checked; returns the check's verdict.
std::optional<fair::Verdict> PlayOneCheckedDeal(const QStringList& serverArgs, const QString& picture) {
    const QString binary = EmbeddedServer::FindBinary();
    if (binary.isEmpty()) return std::nullopt;
    QTemporaryDir serverData, clientData;
    const QString configPath = serverData.filePath("fair.json");
    {
        QFile f(configPath);
        if (!f.open(QIODevice::WriteOnly)) return std::nullopt;
        f.write(kConfig);
    }
    EmbeddedServer server;
    server.SetExtraArguments(QStringList{QStringLiteral("--config"), configPath} + serverArgs);
    QtClock clock;
    MainLoop loop(clock);
    QtHttpClient http(loop);
    const auto guest = testing::StartServerWithGuest(server, binary, serverData.path(), loop, http,
                                                     "live-fair-" + picture.toStdString(), kWatchdogMillis);
    std::optional<fair::Verdict> verdict;
    if (guest.token.empty()) return verdict;
    {
        LiveClient client(loop, http, clientData.path(), guest.base.toStdString(), guest.token);
        if (!client.ready()) return verdict;
        ClientApplication& app = client.app();
        app.Start();
        ViewGamePlayScreen& table = app.table;
        FairDealPart& fair = table.fairDeal();
        bool tapped = false;
        const bool done = client.RunUntil(
            [&] {
                const auto& r = fair.LastResult();
                return r && r->verification.verdict != fair::Verdict::NothingToCheck;
            },
            kWatchdogMillis,
            [&] {
                if (client.InLobby() && Shown(app.lobby.Find("dailyRewardPopup")))
                    Tap(app.lobby.Find("dailyRewardPopupOkBtn"));
                client.StepTowardsATable(tapped);
                // The user looks at his cards as soon as he may.
                if (Player* me = table.seats().MyPlayer(); me && Shown(me->cardSeeBtn)) Tap(me->cardSeeBtn);
            });
        EXPECT_TRUE(done) << client.Describe();
        if (!done) return verdict;
        verdict = fair.LastResult()->verification.verdict;
        EXPECT_TRUE(fair.IsBadgeShown());
        EXPECT_EQ(table.Find("fairDealBadgeText")->text->text, fair.BadgeText());
        Save(client, "live_" + picture + "_badge");
        Tap(table.Find("fairDealBadge"));
        EXPECT_TRUE(fair.IsPopupShown());
        EXPECT_EQ(table.Find("fairDealPopupMsgText")->text->text, fair.ExplanationText());
        Save(client, "live_" + picture + "_popup");
        Tap(table.Find("fairDealPopupOkBtn"));
        EXPECT_FALSE(fair.IsPopupShown());
    }
    server.Stop();
    return verdict;
}

TEST(LiveFairDealScreenshotTest, AFairServerIsVerifiedAndAnUnfairOneIsCaught) {
    testing::EnsureWidgetsApp("live_fair_deal_screenshot_test");
    if (EmbeddedServer::FindBinary().isEmpty()) GTEST_SKIP() << "the development server is not built";
    EXPECT_EQ(PlayOneCheckedDeal({}, "fair"), fair::Verdict::Verified);
    EXPECT_EQ(PlayOneCheckedDeal({QStringLiteral("--unfair-test")}, "unfair"), fair::Verdict::CardsMismatch);
}

}  // namespace
}  // namespace mirvo
