// The recorded deal (tests/screenshot/table/fixtures/deal_show.json) replayed as if dealt from known seeds:
// its roundInit carries the commitment, every hand it shows is rewritten to the cards the seeds deal, and its
// round end reveals a seed. Each outcome of the check shows on the badge and in the popup, in a real window
// on the offscreen platform, with the layout check in English, Hindi and Gujarati; each is pictured
// (build/.../screenshots/fair/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "../table/RecordedTable.h"
#include "LayoutCheck.h"
#include "QtTextFitter.h"
#include "mirvo/fair/FairDeal.h"
#include "mirvo/platform/qt/ElementRenderer.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/qt/QtDevice.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {
namespace {

constexpr Rect kStage{0, 0, GameWindow::kStageWidth, GameWindow::kStageHeight};
const std::string kSeed = "5eed" + std::string(60, 'a');
const std::string kClientSeed = "c1" + std::string(62, '7');
constexpr std::uint64_t kDealNo = 41;
// The recording's dealer is player 1: the cards go round from player 2.
const std::vector<int> kOrder = {2, 3, 4, 5, 1};

void Tap(Element* e) {
    ASSERT_TRUE(e && e->button && e->button->onClick);
    e->button->onClick();
}

Json CardJson(int code) {
    return Json{{"rank", fair::RankOf(code)},
                {"suit", fair::SuitOf(code)},
                {"visibility", 0},
                {"isJoker", false},
                {"isBurst", false}};
}

void Rewrite(Json& hand, const fair::Dealt& dealt, int playerId) {
    if (!hand.is_object() || !dealt.hands.count(playerId)) return;
    Json cards = Json::array();
    for (int code : dealt.hands.at(playerId)) cards.push_back(CardJson(code));
    hand["playerHands"] = cards;
    if (hand.contains("finalHands")) hand["finalHands"]["cards"] = cards;
}

// The recorded deal as the seeds deal it: `dealtFrom` gives the cards, `revealed` is the seed sent at the
// end (none: no reveal); `rewriteCards` false keeps the recording's own cards.
Json SeededDeal(const std::string& dealtFrom, const std::optional<std::string>& revealed, bool rewriteCards) {
    Json deal = testing::LoadRecordedDeal();
    const std::map<int, std::string> seeds = {{testing::kRecordedSeat, kClientSeed}};
    const fair::Dealt dealt =
        fair::DealFrom(fair::ShuffledDeck(fair::DealKey(dealtFrom, kDealNo, seeds)), kOrder, 3, 0);
    for (Json& e : deal) {
        const std::string name = json::Text(e, "event");
        Json& p = e["payload"];
        if (name == "roundInit")
            p["fairDeal"] = Json{{"algorithm", fair::kAlgorithm},
                                 {"dealNo", kDealNo},
                                 {"commitment", fair::Commitment(kSeed, kDealNo)},
                                 {"order", kOrder},
                                 {"cardsEach", 3},
                                 {"tableCards", 0},
                                 {"clientSeeds", {{std::to_string(testing::kRecordedSeat), kClientSeed}}}};
        if (name == "roundComplete" && revealed)
            p["fairReveal"] = Json{{"dealNo", kDealNo}, {"serverSeed", *revealed}};
        if (!rewriteCards) continue;
        if (name == "card-seen" || name == "set-cards")
            Rewrite(p["cards"], dealt, static_cast<int>(json::Int(p, "playerId")));
        if (name == "side-show-server-response")
            for (auto& [id, hand] : p["cards"].items()) Rewrite(hand, dealt, std::stoi(id));
        if (name == "allCards")
            for (Json& hand : p["cards"]) Rewrite(hand, dealt, static_cast<int>(json::Int(hand, "id")));
        if (name == "roundComplete" && p.contains("players"))
            for (auto& [id, entry] : p["players"].items())
                if (entry.contains("cards")) Rewrite(entry["cards"], dealt, std::stoi(id));
    }
    return deal;
}

class FairDealScreenTest : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "fair_deal_screen_test";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        table.Start(GetParam());
        ASSERT_FALSE(HasFatalFailure());
        screen = table.screen;
        QtDevice::Options o;
        o.dataFolder = dataDir.path();
        qtDevice = std::make_unique<QtDevice>(o);
        window = std::make_unique<GameWindow>(assets, table.loop, *qtDevice);
        window->resize(GameWindow::kStageWidth, GameWindow::kStageHeight);
        window->SetStage(table.stage);
        window->show();
        screen->Show();
    }
    void TearDown() override {
        window.reset();
        table.Stop();
    }
    void ExpectClean(const std::string& moment) {
        ArrangeLayout(*table.stage, kStage, &renderer);
        layoutcheck::QtTextFitter fitter(renderer);
        const auto findings = layoutcheck::Check(*table.stage, kStage, fitter);
        EXPECT_TRUE(findings.empty()) << GetParam() << ", " << moment << ":\n"
                                      << layoutcheck::Describe(findings);
    }
    void Save(const std::string& name) {
        window->Frame();
        const QImage img = window->Capture();
        const QString dir = QStringLiteral(MIRVO_BINARY_DIR "/screenshots/fair");
        QDir().mkpath(dir);
        EXPECT_TRUE(img.save(dir + "/" + QString::fromStdString(name + "_" + GetParam()) + ".png"));
    }
    std::string Msg(MessageCode code) { return table.app->globals().GetLangMessage(code); }

    testing::RecordedTable table;
    ViewGamePlayScreen* screen = nullptr;
    QTemporaryDir dataDir;
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    ElementRenderer renderer{assets};
    std::unique_ptr<QtDevice> qtDevice;
    std::unique_ptr<GameWindow> window;
};

TEST_P(FairDealScreenTest, EachOutcomeOnTheBadgeAndInItsPopup) {
    struct Case {
        const char* name;
        Json deal;
        fair::Verdict verdict;
        MessageCode badge;
        MessageCode popup;
    };
    const Case cases[] = {
        {"verified", SeededDeal(kSeed, kSeed, true), fair::Verdict::Verified, "fair_deal_verified"_msg,
         "fair_deal_popup_verified"_msg},
        // The server commits to one seed and deals from another: the cards give it away.
        {"dealt_from_another_seed", SeededDeal(fair::Sha256Hex("other"), kSeed, true),
         fair::Verdict::CardsMismatch, "fair_deal_warning"_msg, "fair_deal_popup_cards_mismatch"_msg},
        {"seed_not_committed", SeededDeal(kSeed, fair::Sha256Hex("other"), true), fair::Verdict::SeedMismatch,
         "fair_deal_warning"_msg, "fair_deal_popup_seed_mismatch"_msg},
        {"no_reveal", SeededDeal(kSeed, std::nullopt, true), fair::Verdict::NoReveal, "fair_deal_warning"_msg,
         "fair_deal_popup_no_reveal"_msg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.Play(c.deal, 0, [](const Json&) { return false; });
        table.Run(6.6);  // past the winner popup and the amounts' punch
        FairDealPart& part = screen->fairDeal();
        ASSERT_TRUE(part.LastResult());
        EXPECT_EQ(part.LastResult()->verification.verdict, c.verdict)
            << part.LastResult()->verification.detail;
        EXPECT_EQ(part.LastResult()->dealNo, kDealNo);
        // The user's own hand, the side show's other hand and the two shown at the end: 9 distinct cards.
        if (c.verdict == fair::Verdict::Verified) {
            EXPECT_EQ(part.LastResult()->verification.cardsChecked, 9u);
        }
        ASSERT_TRUE(part.IsBadgeShown());
        EXPECT_EQ(screen->Find("fairDealBadgeText")->text->text, Msg(c.badge));
        EXPECT_FALSE(part.IsPopupShown());
        ExpectClean(std::string(c.name) + ": the badge");

        Tap(screen->Find("fairDealBadge"));
        ASSERT_TRUE(part.IsPopupShown());
        const std::string text = screen->Find("fairDealPopupMsgText")->text->text;
        EXPECT_EQ(text.rfind(Msg(c.popup).substr(0, Msg(c.popup).find("$$$")), 0), 0u) << text;
        EXPECT_NE(text.find(std::to_string(kDealNo)), std::string::npos) << text;
        EXPECT_EQ(text.find("$$$"), std::string::npos) << text;
        ExpectClean(std::string(c.name) + ": the popup");
        Save(std::string("fair_") + c.name + "_popup");
        Tap(screen->Find("fairDealPopupOkBtn"));
        EXPECT_FALSE(part.IsPopupShown());
        Save(std::string("fair_") + c.name + "_badge");
    }
}

// A server that sends no commitment (or a deal joined while it ran): nothing to check, no badge.
TEST_P(FairDealScreenTest, NoBadgeForADealWithoutACommitment) {
    Json deal = testing::LoadRecordedDeal();
    table.Play(deal, 0, [](const Json&) { return false; });
    table.Run(1.0);
    EXPECT_FALSE(screen->fairDeal().LastResult());
    EXPECT_FALSE(screen->fairDeal().IsBadgeShown());
}

INSTANTIATE_TEST_SUITE_P(Languages, FairDealScreenTest, ::testing::Values("en", "hd", "guj"));

}  // namespace
}  // namespace mirvo
