// The layout check over the table screen in English, Hindi and Gujarati, with the desktop renderer's fonts:
// a recorded deal (tests/screenshot/table/fixtures/deal_show.json) at its busy moments, then every popup of
// the screen in turn.

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <string>

#include "../table/RecordedTable.h"
#include "LayoutCheck.h"
#include "QtTextFitter.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/qt/ElementRenderer.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {
namespace {

// The seat the recording is seen from. The tests compare it both with a payload's currentPlayerId
// and with a seat's playerIndex, so player ids in the dispatched events are seat numbers.
constexpr int kMe = testing::kRecordedSeat;
constexpr Rect kStage{0, 0, GameWindow::kStageWidth, GameWindow::kStageHeight};

Json LoadDeal() {
    return testing::LoadRecordedDeal();
}

// Plays a recorded deal on a fresh table for each case, in the language given by the test
// parameter. Play feeds events from an index until the predicate accepts one and returns where to
// go on, Run lets time pass for animations, and ExpectClean then judges the screen as it stands.
class TableLayoutCheckTest : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv for as long as it lives, hence the
        // statics.
        static int argc = 1;
        static char name[] = "table_layout_check_test";
        static char* argv[] = {name, nullptr};
        // Must come before the application is built, which picks its platform then; a platform
        // already set in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        table.Start(GetParam());
        // A fatal assertion inside Start returns only from Start, so without this check SetUp
        // would go on with a table that never came up.
        ASSERT_FALSE(HasFatalFailure());
        app = table.app.get();
        screen = table.screen;
        stage = table.stage;
        screen->Show();
    }
    void TearDown() override { table.Stop(); }
    void Run(double seconds) { table.Run(seconds); }
    std::size_t Play(const Json& deal, std::size_t from, const std::function<bool(const Json&)>& stop) {
        return table.Play(deal, from, stop);
    }
    // The screen as drawn now has no finding.
    void ExpectClean(const std::string& moment) {
        // Arranged anew at every check, since events may have changed texts and visibility since
        // the last one. The same renderer serves the arrangement and the fitter, so both measure
        // with the same fonts.
        ArrangeLayout(*stage, kStage, &renderer);
        layoutcheck::QtTextFitter fitter(renderer);
        const auto findings = layoutcheck::Check(*stage, kStage, fitter);
        EXPECT_TRUE(findings.empty()) << GetParam() << ", " << moment << ":\n"
                                      << layoutcheck::Describe(findings);
    }

    testing::RecordedTable table;
    CoreApplication* app = nullptr;
    ViewGamePlayScreen* screen = nullptr;
    Element::Ptr stage;
    // Declared before the renderer, whose initializer takes it: members are built in the order of
    // declaration.
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    ElementRenderer renderer{assets};
};

TEST_P(TableLayoutCheckTest, ADealFromItsFirstTurnToItsWinner) {
    const Json deal = LoadDeal();
    ASSERT_GT(deal.size(), 10u);
    // Each Play takes the index the previous one returned, so the stops below must stay in the
    // order in which the recording has them.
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
    // A predicate that is never true plays the recording to its end.
    Play(deal, at, [](const Json&) { return false; });
    Run(1.6);
    ASSERT_TRUE(screen->Find("winnerPopup")->ActiveInHierarchy());
    ExpectClean("the winner popup");
    Run(5);
    ExpectClean("after the winner popup");
    // The user packed out for missed turns: the notice in his language.
    table.channel->DispatchTableEvent("autoPackedExitUser", Json::array({Json{{"playerId", kMe}}}));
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
        // A popup that is already open is skipped, because hiding it afterwards would change the
        // state the deal left. The others are switched on directly, without the screen's own
        // opening code.
        if (child->name.find("Popup") == std::string::npos || child->active) continue;
        child->SetActive(true);
        ExpectClean(child->name);
        child->SetActive(false);
        ++popups;
    }
    // Keeps the loop from passing with nothing checked, for instance after a change in the naming
    // of the popups.
    EXPECT_GT(popups, 10);
}

// The notices the server has the dealer show when the database keeps a deal from being dealt or settled.
TEST_P(TableLayoutCheckTest, TheServersDealerNotices) {
    const Json deal = LoadDeal();
    Play(deal, 0, [](const Json& e) { return json::Text(e, "event") == "timer"; });
    for (const char* code : {"server_busy", "server_cannot_save", "deal_called_off"}) {
        table.channel->DispatchTableEvent(
            "dealerMsg",
            Json::array({Json{{"msg", code}, {"name1", ""}, {"name2", ""}, {"isDisplayOnTop", true}}}));
        Run(1.0);
        ASSERT_TRUE(screen->Find("dealerMsgBarTop")->ActiveInHierarchy()) << code;
        // The event carries a message key, so the bar has to show its translation and not the key
        // itself.
        EXPECT_EQ(screen->Find("dealerMsgTextTop")->text->text, app->globals().GetLangMessage(code));
        ExpectClean(code);
    }
}

// A dropped connection mid-deal: the user's "Reconnecting…" notice, and the mark of every other seat.
TEST_P(TableLayoutCheckTest, TheReconnectingNoticeAndSeatMarks) {
    const Json deal = LoadDeal();
    Play(deal, 0, [](const Json& e) { return json::Text(e, "event") == "timer"; });
    Run(1.0);
    int marked = 0;
    for (Player& p : screen->seats().Seats()) {
        if (!p.IsOccupied() || p.playerIndex == kMe) continue;
        table.channel->DispatchTableEvent(
            "seatReconnecting",
            Json::array({Json{{"playerId", p.playerIndex}, {"reconnecting", true}, {"seconds", 30}}}));
        // Checked with no Run in between: the mark has to be there as soon as the event is
        // handled.
        EXPECT_TRUE(p.reconnectingMark->ActiveInHierarchy());
        ++marked;
    }
    // At least two other seats must be occupied, or the picture of marks would prove little.
    EXPECT_GT(marked, 1);
    screen->OnTableReconnecting(true);
    Run(0.5);
    ASSERT_TRUE(screen->Find("reconnectingNotice")->ActiveInHierarchy());
    ExpectClean("the reconnecting notice and marks");
}

// Four tests in three languages make twelve cases.
INSTANTIATE_TEST_SUITE_P(Languages, TableLayoutCheckTest, ::testing::Values("en", "hd", "guj"));

}  // namespace
}  // namespace mirvo
