// The table screen in a real window on Qt's offscreen platform, driven by a deal recorded with the rules
// library (fixtures/deal_show.json, record_table_deal with seed 6): the table mid-deal with the action panel
// open, and the winner popup. The pictures go to the build's screenshots folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

#include "RecordedTable.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {
namespace {

using testing::kRecordedSeat;
constexpr int kMe = kRecordedSeat;

Json LoadDeal() {
    return testing::LoadRecordedDeal();
}

// Many colours and none covering most of the picture.
void ExpectDrawn(const QImage& img) {
    // A fatal assertion leaves only this helper, so the test that called it still runs on.
    ASSERT_FALSE(img.isNull());
    QHash<QRgb, int> counts;
    int samples = 0;
    for (int y = 0; y < img.height(); y += 3) {
        for (int x = 0; x < img.width(); x += 3) {
            // The mask drops alpha and the low three bits of each channel, so near shades count as
            // one colour: 0x17 and 0x10 both become 0x10.
            ++counts[img.pixel(x, y) & 0xF8F8F8];
            ++samples;
        }
    }
    int top = 0;
    for (int c : counts) top = std::max(top, c);
    EXPECT_GT(counts.size(), 500);
    // A 1280 by 720 picture gives 427 x 240 = 102,480 samples, so the commonest colour must cover
    // fewer than 51,240 of them.
    EXPECT_LT(top, samples / 2);
}

// Puts a real GameWindow around the stage of a RecordedTable. The table's manual clock drives
// everything, and a frame is drawn at the end of each Run, so the pictures do not depend on real
// time.
class TableScreenshotTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps referring to argc and argv for as long as it lives, hence the
        // statics.
        static int argc = 1;
        static char name[] = "table_screenshot_test";
        static char* argv[] = {name, nullptr};
        // The platform is chosen when the QApplication is constructed, so this must come first. A
        // value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        table.Start("en");
        // A fatal failure inside Start returns only from Start. Without this check the lines below
        // would go on with a null app or screen.
        ASSERT_FALSE(HasFatalFailure());
        app = table.app.get();
        screen = table.screen;
        QtDevice::Options o;
        o.dataFolder = dataDir.path();
        qtDevice = std::make_unique<QtDevice>(o);
        window = std::make_unique<GameWindow>(assets, table.loop, *qtDevice);
        window->resize(GameWindow::kStageWidth, GameWindow::kStageHeight);
        window->SetStage(table.stage);
        window->show();
        table.afterRun = [this] { window->Frame(); };
        screen->Show();
    }
    // The order matters: afterRun uses the window, so it is cleared before the window goes, and
    // the window goes before Stop takes the stage apart. GoogleTest calls this after a failed
    // SetUp too, when some of these are still null.
    void TearDown() override {
        table.afterRun = nullptr;
        window.reset();
        table.Stop();
    }
    void Run(double seconds) { table.Run(seconds); }
    std::size_t Play(const Json& deal, std::size_t from, const std::function<bool(const Json&)>& stop) {
        return table.Play(deal, from, stop);
    }
    void MidDeal(const std::string& lang);
    void Reconnecting(const std::string& lang, const std::string& text);
    // Draws a frame first, so changes made since the last Run are in the picture. A failed save is
    // reported but does not end the test, and the picture is still returned for ExpectDrawn.
    QImage Save(const char* name) {
        window->Frame();
        const QImage img = window->Capture();
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(img.save(dir + "/" + name + ".png"));
        return img;
    }

    testing::RecordedTable table;
    // Both pointers are borrowed from `table` and dangle once TearDown has called Stop.
    CoreApplication* app = nullptr;
    ViewGamePlayScreen* screen = nullptr;
    QTemporaryDir dataDir;
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    std::unique_ptr<QtDevice> qtDevice;
    // Declared last, so it is destroyed before the assets, the device and the loop it was built
    // on, even without TearDown's reset.
    std::unique_ptr<GameWindow> window;
};

TEST_F(TableScreenshotTest, MidDealWithTheActionPanelOpen) {
    MidDeal("en");
}

TEST_F(TableScreenshotTest, MidDealInGujarati) {
    MidDeal("guj");
}

void TableScreenshotTest::MidDeal(const std::string& lang) {
    // SetUp has started the screen in English; the language is switched here, before the first
    // event is played.
    app->globals().myLangCode = lang;
    app->lang().ConvertScreenDataByLanguage(lang);
    const Json deal = LoadDeal();
    ASSERT_GT(deal.size(), 10u);
    // Up to the user's second turn (he has seen his cards by then), then a few seconds of his timer.
    int turns = 0;
    // The && chain raises `turns` only for an action event that names the user as the current
    // player, so other players' turns are not counted. Play returns the index just after the
    // matching event.
    std::size_t at = Play(deal, 0, [&turns](const Json& e) {
        return json::Text(e, "event") == "action" && json::Int(e["payload"], "currentPlayerId") == kMe &&
               ++turns == 2;
    });
    // Play returns deal.size() when nothing matched, so this catches a recording without a second
    // turn for the user.
    ASSERT_LT(at, deal.size());
    ASSERT_TRUE(screen->Find("userActionsBtnsPanel")->ActiveInHierarchy());
    // Play returns at the timer event without its usual 0.6 s pause, so the 3.2 s below are all
    // the time that has passed on this timer.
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
    // Play adds no pause after the event it stops at; this is the 0.9 s it would have given
    // allCards.
    Run(0.9);
    // The rest of the deal (its round end) and the moment the winner's box lands.
    Play(deal, at, [](const Json&) { return false; });
    Run(1.6);
    EXPECT_EQ(app->globals().currTableWinnerPlayerId, kMe);
    EXPECT_TRUE(screen->Find("winnerPopup")->ActiveInHierarchy());
    ExpectDrawn(Save("table_winner_en"));
}

// The user's own "Reconnecting…" notice over the table and another seat's reconnecting mark, each language
// from the deal's start (table_reconnecting_<lang>.png).
TEST_F(TableScreenshotTest, TheReconnectingNoticeAndSeatMarkInEnglish) {
    Reconnecting("en", "Reconnecting…");
}

TEST_F(TableScreenshotTest, TheReconnectingNoticeAndSeatMarkInHindi) {
    Reconnecting("hd", "पुनः जुड़ रहा है…");
}

TEST_F(TableScreenshotTest, TheReconnectingNoticeAndSeatMarkInGujarati) {
    Reconnecting("guj", "ફરી જોડાઈ રહ્યું છે…");
}

// Plays to the first timer event, then raises the two signs by different routes: the other seat's
// mark comes as a table event through the channel, the user's own notice by a direct call on the
// screen. Both must show the same text.
void TableScreenshotTest::Reconnecting(const std::string& lang, const std::string& text) {
    app->globals().myLangCode = lang;
    app->lang().ConvertScreenDataByLanguage(lang);
    const Json deal = LoadDeal();
    Play(deal, 0, [](const Json& e) { return json::Text(e, "event") == "timer"; });
    Run(1.0);
    Player* other = nullptr;
    // Takes the first occupied seat that is not the user's; `!other` keeps later seats from
    // replacing it. The loop is by reference because the pointer must lead to the screen's own
    // seat, not to a copy.
    for (Player& p : screen->seats().Seats())
        if (!other && p.IsOccupied() && p.playerIndex != kMe) other = &p;
    ASSERT_TRUE(other && other->reconnectingMark);
    // The channel takes an event's arguments as an array, so the single payload is wrapped in one,
    // as Play does. The 30 seconds are far longer than the 0.3 s run before the mark is checked.
    table.channel->DispatchTableEvent(
        "seatReconnecting",
        Json::array({Json{{"playerId", other->playerIndex}, {"reconnecting", true}, {"seconds", 30}}}));
    screen->OnTableReconnecting(true);
    Element* notice = screen->Find("reconnectingNotice");
    ASSERT_TRUE(notice);
    Run(0.3);
    EXPECT_TRUE(notice->ActiveInHierarchy());
    EXPECT_TRUE(other->reconnectingMark->ActiveInHierarchy());
    EXPECT_EQ(screen->Find("reconnectingNoticeText")->text->text, text);
    EXPECT_EQ(other->reconnectingMark->Find("reconnectingMarkText")->text->text, text);
    ExpectDrawn(Save(("table_reconnecting_" + lang).c_str()));
}

TEST_F(TableScreenshotTest, TheChatAndFriendsListsShowOneRowUnderAnother) {
    const char* lines[][2] = {{"Asha", "Good luck everyone"},
                              {"Meera", "Thanks! You too"},
                              {"Ravi",
                               "Blind again? I have packed three deals in a row and I am not going to "
                               "pack this one, whatever you raise"},
                              {"Asha", "Always"}};
    int seat = 1;
    // The four lines come from seats 1 to 4. The third is much longer than the rest, so the check
    // below also covers a row with long text.
    for (auto& l : lines) screen->CreateChatMessage(seat++, l[0], l[1]);
    screen->ShowChatPopup();
    Run(0.5);
    Save("table_chat_en");
    // Rows one under another, the newest at the bottom of the view.
    const Rect stageRect{0, 0, GameWindow::kStageWidth, GameWindow::kStageHeight};
    // Gives the stage rectangles of the holder's active children, in child order. Inactive
    // children are left out, so they neither add to the count nor take part in the comparison.
    auto rowsOf = [&](Element* holder) {
        std::vector<Rect> out;
        for (const auto& c : holder->children())
            if (c->active) out.push_back(ComputeWorldRect(*c, stageRect));
        return out;
    };
    const auto chat = rowsOf(screen->Find("chattingContentHolder"));
    ASSERT_EQ(chat.size(), 4u);
    // Each row must start at or below the end of the one before: after a row at y 100 with height
    // 40, the next needs y of at least 140. Gaps are allowed, overlaps are not.
    for (std::size_t i = 1; i < chat.size(); ++i) EXPECT_GE(chat[i].y, chat[i - 1].y + chat[i - 1].height);
    // The chat is closed first, so that it does not lie over the friends list in the second
    // picture.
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
    // Fatal, because the loop below would pass without comparing anything if the list came out
    // empty.
    ASSERT_EQ(friends.size(), 3u);
    for (std::size_t i = 1; i < friends.size(); ++i)
        EXPECT_GE(friends[i].y, friends[i - 1].y + friends[i - 1].height);
}

}  // namespace
}  // namespace mirvo
