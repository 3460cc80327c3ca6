// The bot's line of each deal's check when the events come in bunches, as on a loaded machine: a deal's
// round end and the next deal's start reach the table in one pass of the main loop, so the line, read on the
// pass after, comes when the next deal has started (or even ended). It must still name the deal that ended.

#include <optional>
#include <string>
#include <vector>

#include "FairDealLine.h"
#include "TableFixture.h"
#include "mirvo/fair/FairDeal.h"

namespace mirvo::test {
namespace {

const std::vector<int> kOrder = {1, 3};  // the user is player 3

Json CardJson(int code) {
    return Json{{"rank", fair::RankOf(code)},
                {"suit", fair::SuitOf(code)},
                {"visibility", 0},
                {"isJoker", false},
                {"isBurst", false}};
}

// One deal of the user (player 3) and player 1 as the server sends it: committed to `seed`, dealt from
// `dealtFrom`.
struct Deal {
    Json start;  // roundInit, with the commitment unless `announced` is false
    Json seen;   // card-seen: the user's hand
    Json end;    // roundComplete, revealing `seed`
};

Deal MakeDeal(std::uint64_t dealNo, const std::string& seed, const std::string& dealtFrom,
              bool announced = true) {
    Deal d;
    d.start = Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                      {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}}},
                     1, 3);
    d.start.update(Json{{"boot", 100}, {"blind", 4}, {"bet", 0}, {"pot", 0}, {"chaal", 0}});
    if (announced)
        d.start["fairDeal"] = Json{{"algorithm", fair::kAlgorithm},
                                   {"dealNo", dealNo},
                                   {"commitment", fair::Commitment(seed, dealNo)},
                                   {"order", kOrder},
                                   {"cardsEach", 3},
                                   {"tableCards", 0},
                                   {"clientSeeds", Json::object()}};
    const fair::Dealt dealt =
        fair::DealFrom(fair::ShuffledDeck(fair::DealKey(dealtFrom, dealNo, {})), kOrder, 3, 0);
    Json hand = Json::array();
    for (int code : dealt.hands.at(3)) hand.push_back(CardJson(code));
    d.seen = Json{{"playerId", 3}, {"cards", {{"playerHands", hand}}}};
    d.end = Json{{"currentPlayerId", 1}, {"fairReveal", {{"dealNo", dealNo}, {"serverSeed", seed}}}};
    return d;
}

const std::string kSeed11 = fair::Sha256Hex("seed of deal 11");
const std::string kSeed12 = fair::Sha256Hex("seed of deal 12");

// The bot (PlayDriver) as its listeners hear the table, after the screen: the commitment at each deal's
// start, and at each end the line read on the next pass of the loop.
struct FairDealOrderTest : TableTest {
    std::optional<std::string> commitment;
    std::vector<std::string> lines;
    int deal = 0;

    void BotHears(const std::string& name, const Json& p) {
        if (name == "tableInit" || name == "roundInit") {
            commitment = bot::AnnouncedCommitment(name, p);
            ++deal;
        }
        if (name == "roundComplete") {
            loop.CallAfter(0, [this, n = deal, c = commitment] {
                lines.push_back("deal " + std::to_string(n) + ": " +
                                bot::FairDealLine(screen->fairDeal(), c));
            });
            commitment.reset();
        }
    }
    // The events reach the loop together (one read of the connection) and are handled in one pass.
    void Bunch(const std::vector<std::pair<std::string, Json>>& events) {
        for (const auto& [name, p] : events)
            loop.Post([this, name, p] {
                Event(name, p);
                BotHears(name, p);
            });
        loop.Tick();
    }
    std::string Ok(std::size_t cards) const {
        return "fair deal ok: verified, " + std::to_string(cards) +
               " cards checked; badge: " + g->GetLangMessage("fair_deal_verified"_msg);
    }
};

TEST_F(FairDealOrderTest, TheLineOfADealReadAfterTheNextOneStartedNamesTheDealThatEnded) {
    const Deal d11 = MakeDeal(11, kSeed11, kSeed11);
    // Deal 12 is dealt from another seed than its commitment: its own line fails, deal 11's does not.
    const Deal d12 = MakeDeal(12, kSeed12, fair::Sha256Hex("another"));
    Bunch({{"roundInit", d11.start}});
    Bunch({{"card-seen", d11.seen}});
    // The order that failed: deal 11's end and deal 12's start in one pass, the line read after both.
    Bunch({{"roundComplete", d11.end}, {"roundInit", d12.start}});
    Bunch({{"card-seen", d12.seen}});
    ASSERT_EQ(lines, std::vector<std::string>{"deal 1: " + Ok(3)});
    Bunch({{"roundComplete", d12.end}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("deal 2: fair deal FAILED: cards do not match the seeds, 0 cards checked", 0),
              0u)
        << lines[1];
}

// A longer stall: the next deal starts and ends before the first line is read.
TEST_F(FairDealOrderTest, TwoWholeDealsInOnePassEachGetTheirOwnCheck) {
    const Deal d11 = MakeDeal(11, kSeed11, kSeed11);
    const Deal d12 = MakeDeal(12, kSeed12, fair::Sha256Hex("another"));
    Bunch({{"roundInit", d11.start},
           {"card-seen", d11.seen},
           {"roundComplete", d11.end},
           {"roundInit", d12.start},
           {"card-seen", d12.seen},
           {"roundComplete", d12.end}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "deal 1: " + Ok(3));
    EXPECT_EQ(lines[1].rfind("deal 2: fair deal FAILED: cards do not match the seeds", 0), 0u) << lines[1];
}

TEST_F(FairDealOrderTest, ADealWithoutACommitmentAndADealJoinedWhileItRan) {
    // A server without fair deals: nothing to check, said so.
    const Deal plain = MakeDeal(11, kSeed11, kSeed11, false);
    Bunch({{"roundInit", plain.start}, {"card-seen", plain.seen}, {"roundComplete", plain.end}});
    // The table entered during deal 12: its tableInit carries the commitment, and the next deal starts at
    // once after its end.
    const Deal d12 = MakeDeal(12, kSeed12, kSeed12);
    const Deal d13 = MakeDeal(13, kSeed11, kSeed11);
    Bunch({{"tableInit", d12.start}});
    Bunch({{"roundComplete", d12.end}, {"roundInit", d13.start}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "deal 1: fair deal: not checked (no commitment at its start)");
    EXPECT_EQ(lines[1], "deal 2: fair deal ok: seed checked, no cards seen, 0 cards checked; badge: " +
                            g->GetLangMessage("fair_deal_seed_checked"_msg));
}

}  // namespace
}  // namespace mirvo::test
