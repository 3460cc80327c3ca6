// The layout check over the table screen in English, Hindi and Gujarati, with the desktop renderer's fonts:
// a recorded deal (tests/screenshot/table/fixtures/deal_show.json) at its busy moments, then every popup of
// the screen in turn.

#include <gtest/gtest.h>

#include <QApplication>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "LayoutCheck.h"
#include "QtTextFitter.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/qt/ElementRenderer.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {
namespace {

const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
constexpr int kMe = 3;  // the recorded seat
constexpr Rect kStage{0, 0, GameWindow::kStageWidth, GameWindow::kStageHeight};

struct NullEmitter : MessageEmitter {
    void Emit(Channel, std::string_view, std::optional<Json>, std::optional<AckHandler>) override {}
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

class TableLayoutCheckTest : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "table_layout_check_test";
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
        g.myUserId = 77;
        g.myUserName = "Meera";
        g.wallet.Hold(25000);
        g.seating.JoinedTable(52, kMe);
        g.currGameIsLimitTable = false;
        g.isChatMessageOn = true;
        g.myLangCode = GetParam();
        app->lang().ConvertScreenDataByLanguage(GetParam());
        receivers.table = screen;
        channel = std::make_unique<Channel>(g, emitter, receivers);
        screen->net = channel.get();
        screen->random = [n = 0](int m) mutable { return (n++ * 7 + 3) % m; };
        stage = Element::Create("Stage");
        stage->anchorMin = {0, 0};
        stage->anchorMax = {1, 1};
        stage->size = {0, 0};
        stage->AddChild(screen->cam);
        screen->Show();
    }
    void TearDown() override {
        stage->DestroyChildren();
        channel.reset();
        app.reset();
    }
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
    }
    std::size_t Play(const Json& deal, std::size_t from, const std::function<bool(const Json&)>& stop) {
        for (std::size_t i = from; i < deal.size(); ++i) {
            const Json& e = deal[i];
            const std::string name = json::Text(e, "event");
            channel->DispatchTableEvent(name, Json::array({e.contains("payload") ? e["payload"] : Json()}));
            if (stop(e)) return i + 1;
            Run(name == "animationBroadcast" ? 0.1 : name == "timer" ? 0.6 : name == "roundInit" ? 2.0 : 0.9);
        }
        return deal.size();
    }
    // The screen as drawn now has no finding.
    void ExpectClean(const std::string& moment) {
        ArrangeLayout(*stage, kStage, &renderer);
        layoutcheck::QtTextFitter fitter(renderer);
        const auto findings = layoutcheck::Check(*stage, kStage, fitter);
        EXPECT_TRUE(findings.empty()) << GetParam() << ", " << moment << ":\n"
                                      << layoutcheck::Describe(findings);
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
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    ElementRenderer renderer{assets};
    Element::Ptr stage;
};

TEST_P(TableLayoutCheckTest, ADealFromItsFirstTurnToItsWinner) {
    const Json deal = LoadDeal();
    ASSERT_GT(deal.size(), 10u);
    std::size_t at = Play(deal, 0, [](const Json& e) {
        return json::Text(e, "event") == "action" && json::Int(e["payload"], "currentPlayerId") == kMe;
    });
    Run(1.0);
    ExpectClean("the user's first turn");
    at = Play(deal, at, [](const Json& e) { return json::Text(e, "event") == "side-show-server-response"; });
    Run(2.1);  // past the winner's punch
    ExpectClean("a side show's result");
    at = Play(deal, at, [](const Json& e) { return json::Text(e, "event") == "allCards"; });
    Run(0.9);
    ExpectClean("the cards shown");
    Play(deal, at, [](const Json&) { return false; });
    Run(1.6);
    ASSERT_TRUE(screen->Find("winnerPopup")->ActiveInHierarchy());
    ExpectClean("the winner popup");
    Run(5);
    ExpectClean("after the winner popup");
    // The user packed out for missed turns: the notice in his language.
    channel->DispatchTableEvent("autoPackedExitUser", Json::array({Json{{"playerId", kMe}}}));
    Run(0.5);
    ASSERT_TRUE(screen->Find("standUpNoticePopup")->ActiveInHierarchy());
    ExpectClean("the stand-up notice");
}

TEST_P(TableLayoutCheckTest, EveryPopupByItself) {
    const Json deal = LoadDeal();
    Play(deal, 0, [](const Json& e) { return json::Text(e, "event") == "timer"; });
    Run(1.0);
    Element* content = screen->Find("ViewContent");
    ASSERT_TRUE(content);
    int popups = 0;
    for (const auto& child : content->children()) {
        if (child->name.find("Popup") == std::string::npos || child->active) continue;
        child->SetActive(true);
        ExpectClean(child->name);
        child->SetActive(false);
        ++popups;
    }
    EXPECT_GT(popups, 10);
}

INSTANTIATE_TEST_SUITE_P(Languages, TableLayoutCheckTest, ::testing::Values("en", "hd", "guj"));

}  // namespace
}  // namespace mirvo
