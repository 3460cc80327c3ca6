// The table screen in a real window on Qt's offscreen platform, driven by a deal recorded with the rules
// library (fixtures/deal_show.json, record_table_deal with seed 6): the table mid-deal with the action panel
// open, and the winner popup. The pictures go to the build's screenshots folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {
namespace {

const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
constexpr int kMe = 3;  // the recorded seat

struct NullEmitter : MessageEmitter {
    std::vector<std::string> sent;
    void Emit(Channel, std::string_view event, std::optional<Json>, std::optional<AckHandler>) override {
        sent.emplace_back(event);
    }
    bool HasSocket(Channel) const override { return true; }
};

struct Channel : TableChannelMessages {
    using TableChannelMessages::TableChannelMessages;
    void DisconnectMySocket() override {}
    void SetNamespaceForSocket(const std::string&) override {}
};

Json LoadDeal() {
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/tests/screenshot/table/fixtures/deal_show.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::Parse(s.str()).value_or(Json::array());
}

// Many colours and none covering most of the picture.
void ExpectDrawn(const QImage& img) {
    ASSERT_FALSE(img.isNull());
    QHash<QRgb, int> counts;
    int samples = 0;
    for (int y = 0; y < img.height(); y += 3) {
        for (int x = 0; x < img.width(); x += 3) {
            ++counts[img.pixel(x, y) & 0xF8F8F8];
            ++samples;
        }
    }
    int top = 0;
    for (int c : counts) top = std::max(top, c);
    EXPECT_GT(counts.size(), 500);
    EXPECT_LT(top, samples / 2);
}

class TableScreenshotTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "table_screenshot_test";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
        screen = &app->Add<ViewGamePlayScreen>(*app);
        ASSERT_EQ(screen->layoutError, "");
        app->Start();
        GLOBALS& g = app->globals();
        g.myLangCode = "en";
        g.myUserId = 77;
        g.myUserName = "Meera";
        g.wallet.Hold(25000);
        g.seating.JoinedTable(52, kMe);
        g.currGameIsLimitTable = false;
        g.isChatMessageOn = true;
        receivers.table = screen;
        channel = std::make_unique<Channel>(g, emitter, receivers);
        screen->net = channel.get();
        screen->random = [n = 0](int m) mutable { return (n++ * 7 + 3) % m; };

        stage = Element::Create("Stage");
        stage->anchorMin = {0, 0};
        stage->anchorMax = {1, 1};
        stage->size = {0, 0};
        stage->AddChild(screen->cam);
        QtDevice::Options o;
        o.dataFolder = dataDir.path();
        qtDevice = std::make_unique<QtDevice>(o);
        window = std::make_unique<GameWindow>(assets, loop, *qtDevice);
        window->resize(GameWindow::kStageWidth, GameWindow::kStageHeight);
        window->SetStage(stage);
        window->show();
        screen->Show();
    }
    void TearDown() override {
        window.reset();
        stage->DestroyChildren();
        channel.reset();
        app.reset();
    }
    // Moves the clock on in frames, stopping at every due timer on the way.
    void Run(double seconds) {
        constexpr double kFrame = 1.0 / 32;
        const double end = clock.Now() + seconds;
        for (int guard = 0; guard < 100000; ++guard) {
            double next = std::min(end, clock.Now() + kFrame);
            const double due = loop.NextDueTime();
            if (due >= 0 && due < next) next = std::max(due, clock.Now());
            clock.Set(next);
            loop.Tick();
            if (next >= end) break;
        }
        window->Frame();
    }
    // Plays the recorded events up to the first one for which `stop` is true (that one included).
    std::size_t Play(const Json& deal, std::size_t from, const std::function<bool(const Json&)>& stop) {
        for (std::size_t i = from; i < deal.size(); ++i) {
            const Json& e = deal[i];
            const std::string name = json::Text(e, "event");
            channel->DispatchTableEvent(name, Json::array({e.contains("payload") ? e["payload"] : Json()}));
            if (stop(e)) return i + 1;
            // A bet box's broadcast comes just ahead of its action.
            Run(name == "animationBroadcast" ? 0.1 : name == "timer" ? 0.6 : name == "roundInit" ? 2.0 : 0.9);
        }
        return deal.size();
    }
    void MidDeal(const std::string& lang);
    QImage Save(const char* name) {
        window->Frame();
        const QImage img = window->Capture();
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(img.save(dir + "/" + name + ".png"));
        return img;
    }

    testing::ManualClock clock;
    MainLoop loop{clock};
    testing::MemoryStore store;
    testing::FakeDevice device;
    testing::ScriptedHttp http{loop};
    testing::MemoryLogger logger;
    std::unique_ptr<CoreApplication> app;
    ViewGamePlayScreen* screen = nullptr;
    NullEmitter emitter;
    NetReceivers receivers;
    std::unique_ptr<Channel> channel;
    QTemporaryDir dataDir;
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    std::unique_ptr<QtDevice> qtDevice;
    std::unique_ptr<GameWindow> window;
    Element::Ptr stage;
};

TEST_F(TableScreenshotTest, MidDealWithTheActionPanelOpen) {
    MidDeal("en");
}

TEST_F(TableScreenshotTest, MidDealInGujarati) {
    MidDeal("guj");
}

void TableScreenshotTest::MidDeal(const std::string& lang) {
    app->globals().myLangCode = lang;
    app->lang().ConvertScreenDataByLanguage(lang);
    const Json deal = LoadDeal();
    ASSERT_GT(deal.size(), 10u);
    // Up to the user's second turn (he has seen his cards by then), then a few seconds of his timer.
    int turns = 0;
    std::size_t at = Play(deal, 0, [&turns](const Json& e) {
        return json::Text(e, "event") == "action" && json::Int(e["payload"], "currentPlayerId") == kMe &&
               ++turns == 2;
    });
    ASSERT_LT(at, deal.size());
    ASSERT_TRUE(screen->Find("userActionsBtnsPanel")->ActiveInHierarchy());
    Play(deal, at, [](const Json& e) { return json::Text(e, "event") == "timer"; });
    Run(3.2);
    EXPECT_TRUE(screen->Find("userActionsBtnsPanel")->ActiveInHierarchy());
    EXPECT_TRUE(screen->betting().TurnTimerRunning());
    EXPECT_EQ(screen->seats().Seats()[0].Name(), "3");
    ExpectDrawn(Save(("table_mid_deal_" + lang).c_str()));
}

TEST_F(TableScreenshotTest, TheWinnerPopupAfterAShow) {
    const Json deal = LoadDeal();
    std::size_t at = Play(deal, 0, [](const Json& e) { return json::Text(e, "event") == "allCards"; });
    ASSERT_LT(at, deal.size());
    Run(0.9);
    // The rest of the deal (its round end) and the moment the winner's box lands.
    Play(deal, at, [](const Json&) { return false; });
    Run(1.6);
    EXPECT_EQ(app->globals().currTableWinnerPlayerId, kMe);
    EXPECT_TRUE(screen->Find("winnerPopup")->ActiveInHierarchy());
    ExpectDrawn(Save("table_winner_en"));
}

TEST_F(TableScreenshotTest, TheChatAndFriendsListsShowOneRowUnderAnother) {
    const char* lines[][2] = {{"Asha", "Good luck everyone"},
                              {"Meera", "Thanks! You too"},
                              {"Ravi",
                               "Blind again? I have packed three deals in a row and I am not going to "
                               "pack this one, whatever you raise"},
                              {"Asha", "Always"}};
    int seat = 1;
    for (auto& l : lines) screen->CreateChatMessage(seat++, l[0], l[1]);
    screen->ShowChatPopup();
    Run(0.5);
    Save("table_chat_en");
    // Rows one under another, the newest at the bottom of the view.
    const Rect stageRect{0, 0, GameWindow::kStageWidth, GameWindow::kStageHeight};
    auto rowsOf = [&](Element* holder) {
        std::vector<Rect> out;
        for (const auto& c : holder->children())
            if (c->active) out.push_back(ComputeWorldRect(*c, stageRect));
        return out;
    };
    const auto chat = rowsOf(screen->Find("chattingContentHolder"));
    ASSERT_EQ(chat.size(), 4u);
    for (std::size_t i = 1; i < chat.size(); ++i) EXPECT_GE(chat[i].y, chat[i - 1].y + chat[i - 1].height);
    screen->chat().HidePopup();
    app->globals().gameMode = GameMode::PrivateYaarDost;
    screen->SetMyFBFriendList(Json{{"data",
                                    {{{"id", "1001"}, {"name", "Asha Patel"}, {"first_name", "Asha"}},
                                     {{"id", "1002"}, {"name", "Ravi Shah"}, {"first_name", "Ravi"}},
                                     {{"id", "1003"}, {"name", "Kiran Rao"}, {"first_name", "Kiran"}}}}});
    screen->privateTable().ShowMyFBFriendsPopup();
    Run(0.5);
    Save("table_friends_en");
    const auto friends = rowsOf(screen->Find("myFBFriendsDataParent"));
    ASSERT_EQ(friends.size(), 3u);
    for (std::size_t i = 1; i < friends.size(); ++i)
        EXPECT_GE(friends[i].y, friends[i - 1].y + friends[i - 1].height);
}

}  // namespace
}  // namespace mirvo
