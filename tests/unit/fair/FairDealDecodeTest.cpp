/*
 * Checks how the fair-deal parts of the server's JSON become model values: the announcement in a
 * round's or table's opening record, and the reveal in a round's closing one. Text or null in
 * place of the object gives no value. An object with wrong fields is still decoded, and
 * fair::Verify then has to report the broken announcements as Malformed.
 */
#include <gtest/gtest.h>

#include "mirvo/model/TableEvents.h"

namespace mirvo::model {
namespace {

// 64 hex digits, the length of a SHA-256 digest in hex, so the commitment has the right form
// although no seed was hashed for it.
const std::string kCommitment(64, 'c');

// Builds a fresh, well-formed announcement on each call, so that a case can spoil one field and
// leave the others good.
Json Announced() {
    return Json{{"algorithm", "mirvo-fair-1"},
                {"dealNo", 9},
                {"commitment", kCommitment},
                {"order", {4, 1, 2}},
                {"cardsEach", 3},
                {"tableCards", 1},
                {"clientSeeds", {{"1", std::string(64, 'a')}}}};
}

TEST(FairDealDecode, TheAnnouncementOfARoundInitAndOfATableInit) {
    const Json record{{"players", Json::object()}, {"fairDeal", Announced()}};
    // Both kinds of record carry the announcement under the same key, so one record goes through
    // both decoders and has to give the same values.
    for (const auto& fairDeal :
         {DecodeRoundInit(record).value.fairDeal, DecodeTableInit(record).value.fairDeal}) {
        ASSERT_TRUE(fairDeal);
        EXPECT_EQ(fairDeal->dealNo, 9u);
        EXPECT_EQ(fairDeal->commitment, kCommitment);
        EXPECT_EQ(fairDeal->order, (std::vector<int>{4, 1, 2}));
        EXPECT_EQ(fairDeal->cardsEach, 3);
        EXPECT_EQ(fairDeal->tableCards, 1);
        EXPECT_EQ(fairDeal->clientSeeds, (std::map<int, std::string>{{1, std::string(64, 'a')}}));
    }
}

// Whatever the server sends, the model reads it without a throw; what cannot be checked reads as such.
TEST(FairDealDecode, MalformedAnnouncementsCannotPassTheCheck) {
    struct Case {
        const char* name;
        Json fairDeal;
        // Whether decoding yields an announcement at all; where it does not, the loop stops before
        // Verify.
        bool present;
    };
    Json otherAlgorithm = Announced();
    otherAlgorithm["algorithm"] = "mirvo-fair-2";
    Json orderText = Announced();
    orderText["order"] = "4,1,2";
    Json seedsList = Announced();
    seedsList["clientSeeds"] = Json::array({"aa"});
    Json seedNumber = Announced();
    // Both halves are wrong: "x" is not a player number and 5 is not text.
    seedNumber["clientSeeds"] = Json{{"x", 5}};
    Json negativeDeal = Announced();
    negativeDeal["dealNo"] = -3;
    const Case cases[] = {
        {"text instead of an object", "fair", false},         {"null", nullptr, false},
        {"another algorithm", otherAlgorithm, true},          {"the order as text", orderText, true},
        {"a client seed that is a number", seedNumber, true},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeRoundInit(Json{{"fairDeal", c.fairDeal}}).value.fairDeal;
        ASSERT_EQ(decoded.has_value(), c.present) << c.name;
        if (!decoded) continue;
        // The revealed seed does not belong to the commitment either, so Malformed, and not
        // SeedMismatch, shows that the form is judged before the seed.
        const fair::Verification v = fair::Verify(*decoded, std::string(64, 'e'), {});
        EXPECT_EQ(v.verdict, fair::Verdict::Malformed) << c.name;
    }
    // Seeds given as a list are not the players' seeds: none is read, and the deal key has none.
    EXPECT_TRUE(DecodeRoundInit(Json{{"fairDeal", seedsList}}).value.fairDeal->clientSeeds.empty());
    // Deal numbers are unsigned, so -3 has to read as 0 and not wrap round to a huge number.
    EXPECT_EQ(DecodeRoundInit(Json{{"fairDeal", negativeDeal}}).value.fairDeal->dealNo, 0u);
}

TEST(FairDealDecode, TheRevealOfARoundComplete) {
    const auto e = DecodeRoundComplete(Json{{"fairReveal", {{"dealNo", 9}, {"serverSeed", "ab12"}}}}).value;
    ASSERT_TRUE(e.fairReveal);
    EXPECT_EQ(e.fairReveal->dealNo, 9u);
    EXPECT_EQ(e.fairReveal->serverSeed, "ab12");
    EXPECT_FALSE(DecodeRoundComplete(Json{{"fairReveal", "ab12"}}).value.fairReveal);
    EXPECT_FALSE(DecodeRoundComplete(Json::object()).value.fairReveal);
    // A number is taken as its text, and the absent dealNo does not discard the reveal.
    EXPECT_EQ(DecodeRoundComplete(Json{{"fairReveal", {{"serverSeed", 7}}}}).value.fairReveal->serverSeed,
              "7");
}

}  // namespace
}  // namespace mirvo::model
