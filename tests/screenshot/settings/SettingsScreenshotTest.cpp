// The settings and information popups in a real window on Qt's offscreen platform, against the development
// server: the settings popup in the three languages side by side, the leaderboard and the activity list
// with more of the server's rows than fit, scrolled to the end, and the hand ranks. Then the sound,
// vibration and chat switches turned off survive a restart of the client and hold at a table. Time runs on
// a manual clock, a frame at a time. The pictures go to the build's screenshots/settings folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "../LiveSession.h"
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
const QString kShots = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/settings");

QImage Save(LiveClient& client, const char* name) {
    QDir().mkpath(kShots);
    client.window().Frame();
    const QImage img = client.window().Capture();
    EXPECT_FALSE(img.isNull()) << name;
    EXPECT_TRUE(img.save(kShots + "/" + name + ".png")) << name;
    return img;
}

// One web request to the server, answered within the watchdog.
std::optional<Json> Request(MainLoop& loop, HttpClient& http, HttpRequest req) {
    std::optional<HttpResponse> reply;
    http.Send(req, [&](const HttpResponse& r) { reply = r; });
    QElapsedTimer t;
    t.start();
    while (!reply && t.elapsed() < kWatchdogMillis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        loop.Tick();
    }
    if (!reply || !reply->ok()) return std::nullopt;
    return json::Parse(reply->body);
}

// A new guest account: its id.
std::int64_t NewGuest(MainLoop& loop, HttpClient& http, const QString& base, const std::string& name, int n) {
    HttpRequest r;
    r.method = HttpRequest::Method::Post;
    r.url = (base + "/ws/guestuser").toStdString();
    r.form = {{"device_unique_id", "settings-shot-" + std::to_string(n)},
              {"username", name},
              {"avatar", "GuestProfilePic_" + std::to_string(n % 10 + 1)}};
    auto body = Request(loop, http, r);
    const Json* data = body ? json::Find(*body, "data") : nullptr;
    const Json* user = data ? json::Find(*data, "user") : nullptr;
    return user ? json::Int(*user, "id") : 0;
}

bool Admin(const QString& binary, const QString& db, const QStringList& args) {
    QProcess p;
    p.start(binary, QStringList{"--db", db, "--", "admin"} + args);
    const bool ok = p.waitForFinished(kWatchdogMillis) && p.exitCode() == 0;
    if (!ok) ADD_FAILURE() << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
    return ok;
}

// The list's last shown row lies inside its scroll view: the view shows the end of the list.
void ExpectScrolledToTheEnd(Element* view, Element* content) {
    const Rect stage{0, 0, 1280, 720};
    const Rect v = ComputeWorldRect(*view, stage);
    Element* last = nullptr;
    for (const auto& row : content->children())
        if (row->active) last = row.get();
    ASSERT_NE(last, nullptr);
    const Rect c = ComputeWorldRect(*content, stage);
    const Rect r = ComputeWorldRect(*last, stage);
    EXPECT_GT(c.height, v.height) << "more rows than the view holds";
    EXPECT_LE(r.y + r.height, v.y + v.height + 1);
    EXPECT_GE(r.y, v.y - 1);
}

TEST(SettingsScreenshotTest, SettingsListsAndSwitchesAgainstTheServer) {
    testing::ManualClock clock;
    // Twelve guests from this one address: more new accounts than the default config takes in an hour.
    testing::LiveSession session(clock, "settings_screenshot_test", "settings-shot",
                                 R"({"requestLimits": {"newAccountsPerAddress": 0}})");
    if (!session.serverBuilt()) GTEST_SKIP() << "the development server is not built";
    ASSERT_TRUE(session.ready());
    const QString binary = EmbeddedServer::FindBinary();
    MainLoop& loop = session.loop();
    HttpClient& http = session.http();
    const testing::DevServerGuest& guest = session.guest();
    const QString db = QDir(session.serverDataDir()).filePath("server/mirvo-server.sqlite");

    // Eleven more players with balances of their own; the guest's balance changed often (one ledger row
    // each).
    const char* names[] = {"Arjun", "Priya",  "Kiran", "Dev",   "Nisha", "Rahul",
                           "Sana",  "Vikram", "Isha",  "Manav", "Tara"};
    for (int i = 0; i < 11; ++i) {
        const std::int64_t id = NewGuest(loop, http, guest.base, names[i], i + 1);
        ASSERT_NE(id, 0) << names[i];
        ASSERT_TRUE(
            Admin(binary, db, {"set-balance", QString::number(id), QString::number(2000000 - i * 90000)}));
    }
    HttpRequest profile;
    profile.url = (guest.base + "/ws/me/profile").toStdString();
    profile.headers = {{"Authorization", "Bearer " + guest.token}};
    auto me = Request(loop, http, profile);
    ASSERT_TRUE(me);
    const std::int64_t myId = json::Int(*json::Find(*me, "data"), "id");
    ASSERT_NE(myId, 0) << me->dump();
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(
            Admin(binary, db, {"set-balance", QString::number(myId), QString::number(150000 + i * 7500)}));

    // The server's own activity rows, as the popup must show them.
    HttpRequest activity;
    activity.method = HttpRequest::Method::Post;
    activity.url = (guest.base + "/ws/userActivity").toStdString();
    activity.headers = profile.headers;
    activity.form = {{"userId", std::to_string(myId)}, {"activityType", "balance"}};

    {
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();
        GLOBALS& g = client.g();
        ViewLobbyScreen& lobby = app.lobby;
        InformationPart& info = lobby.information();
        auto tick = [&] { clock.Set(clock.Now() + kFrame); };
        auto frames = [&](double seconds) {
            for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
                tick();
                client.Frame();
            }
        };
        ASSERT_TRUE(client.RunUntil(
            [&] {
                return client.InLobby() && g.myUserId == myId && MySocketManager::instance &&
                       MySocketManager::instance->isGlobalConnectDone;
            },
            kWatchdogMillis, tick))
            << client.Describe();
        frames(1.0);
        lobby.freeChips().HideDailyRewardPopup();

        // The settings popup in each language, then the three side by side at the same scale.
        Tap(lobby.Find("gearBtn"));
        frames(0.3);
        ASSERT_TRUE(Shown(lobby.Find("settingPopup")));
        std::vector<QImage> shots;
        for (const char* code : {"en", "hd", "guj"}) {
            Tap(lobby.Find("settingLanguageBar")->Find(code));
            ASSERT_EQ(g.myLangCode, code);
            frames(0.2);
            shots.push_back(Save(client, (std::string("settings_") + code).c_str()));
        }
        QImage side(shots[0].width() * 3 / 2, shots[0].height() / 2, QImage::Format_RGB32);
        {
            QPainter p(&side);
            for (int i = 0; i < 3; ++i)
                p.drawImage(QRect(i * shots[0].width() / 2, 0, shots[0].width() / 2, shots[0].height() / 2),
                            shots[static_cast<std::size_t>(i)]);
        }
        EXPECT_TRUE(side.save(kShots + "/settings_three_languages.png"));
        Tap(lobby.Find("settingLanguageBar")->Find("en"));

        // The leaderboard: the server's first ten, more than the view holds, scrolled to the end.
        Tap(lobby.Find("settingLeaderboardBtn"));
        ASSERT_TRUE(
            client.RunUntil([&] { return info.leaderboardState() != InformationPart::ListState::Loading; },
                            kWatchdogMillis, tick));
        ASSERT_EQ(info.leaderboardState(), InformationPart::ListState::Rows);
        Element* board = lobby.Find("leaderboardUserList");
        EXPECT_EQ(board->Child(0)->Child(4)->text->text, "Arjun");
        EXPECT_EQ(board->Child(0)->Child(6)->text->text, g.myCurrency + " 2,000,000");
        EXPECT_EQ(board->Child(9)->Child(4)->text->text, "Manav");
        frames(0.3);
        Save(client, "leaderboard_top_en");
        lobby.Find("leaderboardScrollView")->scroll->normalizedPosition = {0, 0};
        frames(0.3);
        Save(client, "leaderboard_end_en");
        ExpectScrolledToTheEnd(lobby.Find("leaderboardScrollView"), board);
        Tap(lobby.Find("leaderboardBoxCloseBtn"));

        // The activity: every row the server sends, in its order, scrolled to the end.
        Tap(lobby.Find("gearBtn"));
        Tap(lobby.Find("settingActivityBtn"));
        ASSERT_TRUE(
            client.RunUntil([&] { return info.activityState() != InformationPart::ListState::Loading; },
                            kWatchdogMillis, tick));
        ASSERT_EQ(info.activityState(), InformationPart::ListState::Rows);
        // The server's own rows (the day's reward came with the sign-in), as the popup must show them.
        auto serverActivity = Request(loop, http, activity);
        ASSERT_TRUE(serverActivity);
        const Json serverRows = *json::Find(*serverActivity, "data");
        ASSERT_GE(serverRows.size(), 15u);
        Element* content = lobby.Find("balanceAndActivityContentParent");
        std::vector<Element*> rows;
        for (const auto& r : content->children())
            if (r->active) rows.push_back(r.get());
        ASSERT_EQ(rows.size(), serverRows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->Find("activityMsgText")->text->text, json::Text(serverRows[i], "msg")) << i;
            EXPECT_EQ(rows[i]->Find("activityTimeText")->text->text, json::Text(serverRows[i], "created_at"));
        }
        frames(0.3);
        Save(client, "activity_top_en");
        lobby.Find("balanceAndActivityScrollView")->scroll->normalizedPosition = {0, 0};
        frames(0.3);
        Save(client, "activity_end_en");
        ExpectScrolledToTheEnd(lobby.Find("balanceAndActivityScrollView"), content);
        Tap(lobby.Find("balanceAndActivityBoxCloseBtn"));

        // The information popups.
        Tap(lobby.Find("gearBtn"));
        Tap(lobby.Find("settingHandRanksBtn"));
        frames(0.3);
        Save(client, "hand_ranks_en");
        Tap(lobby.Find("handsRanksBoxCloseBtn"));
        Tap(lobby.Find("gearBtn"));
        Tap(lobby.Find("settingHowToPlayBtn"));
        frames(0.3);
        Save(client, "how_to_play_en");
        Tap(lobby.Find("howToPlayBoxCloseBtn"));
        Tap(lobby.Find("gearBtn"));
        Tap(lobby.Find("settingHelpBtn"));
        Tap(lobby.Find("helpContactSupportBtn"));
        frames(0.3);
        Save(client, "support_mail_en");
        Tap(lobby.Find("sendEmailBoxLobbyScreenCloseBtn"));
        Tap(lobby.Find("helpAndSupportBoxCloseBtn"));
        Tap(lobby.Find("gearBtn"));
        Tap(lobby.Find("LanguageBarLobbyScreen/guj"));
        Tap(lobby.Find("settingHandRanksBtn"));
        frames(0.3);
        Save(client, "hand_ranks_guj");
        Tap(lobby.Find("handsRanksBoxCloseBtn"));
        Tap(lobby.Find("LanguageBarLobbyScreen/en"));

        // Sound, vibration and chat off.
        Tap(lobby.Find("gearBtn"));
        for (const char* b : {"soundBtn", "vibrationBtn", "chatMessageBtn"}) Tap(lobby.Find(b));
        frames(0.2);
        Save(client, "settings_switches_off_en");
        Tap(lobby.Find("settingBoxCloseBtn"));
        frames(0.2);
    }

    // A restart on the same settings file: the switches are still off, and at a table there is no chat
    // button and no vibration, and the sound button shows sound off.
    {
        ASSERT_TRUE(session.RestartClient());
        LiveClient& client = session.client();
        ClientApplication& app = client.app();
        app.Start();
        GLOBALS& g = client.g();
        auto tick = [&] { clock.Set(clock.Now() + kFrame); };
        EXPECT_FALSE(g.isVibrationOn);
        EXPECT_FALSE(g.isChatMessageOn);
        EXPECT_TRUE(g.isPushNotificationOn);
        bool tapped = false;
        ASSERT_TRUE(client.RunUntil(
            [&] { return app.table.IsShown() && g.myPlayerIndex > 0 && g.myCurrGameState != ""; },
            kWatchdogMillis,
            [&] {
                tick();
                client.StepTowardsATable(tapped);
            }))
            << client.Describe();
        for (int i = 0; i < 30; ++i) {
            tick();
            client.Frame();
        }
        EXPECT_FALSE(Shown(app.table.Find("chatBtn")));
        EXPECT_EQ(app.table.Find("soundOnOffBtnIcon")->image->sprite, "Icon_SoundOff");
        Save(client, "table_with_switches_off_en");
        app.lobby.settings().ShowSettingPopup();
        EXPECT_EQ(app.lobby.Find("chatMessageBtn")->image->sprite, "EmptyGreenBox");
        EXPECT_EQ(app.lobby.Find("soundBtn")->image->sprite, "EmptyGreenBox");
        EXPECT_EQ(app.lobby.Find("pushNotificationBtn")->image->sprite, "FilledGreenBox");
    }
}

}  // namespace
}  // namespace mirvo
