/*
 * Checks the built-in list of game variations, its JSON forms, and the reading of such JSON back
 * into variations. The list from builtInVariations() is the reference throughout: its entries are
 * checked directly, one is turned into a web record, and the whole list goes out through
 * catalogueToJson and back through catalogueFromJson. A load ends either with variations or with
 * an error text and an empty list. Edits in the JSON may change a name, a lock or a price, while
 * the rules tied to a code stay the built-in ones.
 */
#include <gtest/gtest.h>

#include <set>

#include "mirvo/engine/Variation.h"

namespace mirvo::engine {
namespace {

TEST(Catalogue, CoversTheRequiredRules) {
    const auto& all = builtInVariations();
    ASSERT_GE(all.size(), 10u);
    std::set<std::string> codes;
    std::set<int> dealTypes;
    int locked = 0;
    for (const Variation& v : all) {
        // insert reports false in second for a code already in the set, so a duplicate fails here
        // and is printed.
        EXPECT_TRUE(codes.insert(v.variationCode).second) << v.variationCode;
        // Going through int and back leaves only plain decimal text unchanged: "07" would return
        // as "7" and differ.
        EXPECT_EQ(std::to_string(std::stoi(v.variationCode)), v.variationCode);
        EXPECT_FALSE(v.variationName.empty());
        EXPECT_FALSE(v.variationDescriptionEnglish.empty());
        EXPECT_FALSE(v.variationDescriptionHindi.empty());
        EXPECT_FALSE(v.variationDescriptionGujarati.empty());
        EXPECT_GE(v.dealCardCount, 1);
        EXPECT_LE(v.dealCardCount, 4);
        dealTypes.insert(v.dealType);
        if (v.lockStatus == "Locked") {
            ++locked;
            EXPECT_GT(v.chipsForUnlock, 0);
        } else {
            EXPECT_EQ(v.lockStatus, "Unlocked");
        }
    }
    for (int special : {kDealTypeHalfOpen, kDealTypeFullRecord, kDealTypeOneCard})
        EXPECT_TRUE(dealTypes.count(special));
    // Without at least one locked entry, the price check in the loop would never have run.
    EXPECT_GT(locked, 0);
    EXPECT_EQ(all.front().variationCode, kClassicCode);
    // The one-card deal is dealt one card and cannot be looked at; the half-open one shows two of four.
    for (const Variation& v : all) {
        if (v.dealType == kDealTypeOneCard) {
            EXPECT_EQ(v.dealCardCount, 1);
            EXPECT_FALSE(v.canSeeCards);
        }
        if (v.dealType == kDealTypeHalfOpen) {
            EXPECT_EQ(v.dealCardCount, 4);
            EXPECT_EQ(v.openCards, 2);
        }
    }
}

TEST(Catalogue, WebServiceRecord) {
    // The result is dereferenced at once, so code "5" has to stay in the built-in list and stay
    // locked at 5000 chips.
    const Json j = variationToJson(*findVariation(builtInVariations(), "5"));
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // Vectors compare in order, and this order is not alphabetical, so Json has to keep keys as
    // inserted instead of sorting them.
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "name", "description", "description_hindi",
                                              "description_gujarati", "deal_type", "deal_card_count",
                                              "eIsLocked", "iChipsToUnlock", "isNeedToShowTimerOnSeenBtn"}));
    EXPECT_EQ(j["code"], "5");
    EXPECT_EQ(j["eIsLocked"], "Locked");
    EXPECT_EQ(j["iChipsToUnlock"], "5000");  // text holding an integer
    EXPECT_TRUE(j["deal_type"].is_number_integer());
    const Json reply = variationsReply(builtInVariations());
    EXPECT_EQ(reply["status"], true);
    EXPECT_EQ(reply["data"].size(), builtInVariations().size());
}

TEST(Catalogue, ReadsBackWithOverrides) {
    Json config = catalogueToJson(builtInVariations());
    config[1]["name"] = "Wild Card";
    config[1]["eIsLocked"] = "Locked";
    // The price is a JSON number here, while the web record writes it as text; a number has to
    // load too.
    config[1]["iChipsToUnlock"] = 1200;
    const CatalogueLoad load = catalogueFromJson(config);
    ASSERT_TRUE(load.error.empty()) << load.error;
    ASSERT_EQ(load.variations.size(), builtInVariations().size());
    EXPECT_EQ(load.variations[1].variationName, "Wild Card");
    EXPECT_EQ(load.variations[1].chipsForUnlock, 1200);
    EXPECT_EQ(load.variations[1].tableCard, TableCardRole::Joker);  // the rules stay the built-in ones
    // Writing, reading and writing again has to reproduce the first JSON, so loading loses nothing
    // that the JSON carries.
    EXPECT_EQ(catalogueToJson(catalogueFromJson(catalogueToJson(builtInVariations())).variations),
              catalogueToJson(builtInVariations()));
}

TEST(Catalogue, MalformedInputIsRefused) {
    // Each row gives an input and its exact error text. Entries are counted from 0, so a code
    // repeated in the second entry is reported as variation 1.
    struct Row {
        const char* json;
        const char* error;
    } rows[] = {
        {R"({"code":"1"})", "variations must be an array"},
        {R"([{"code":"77"}])", "variation 0: unknown code \"77\""},
        {R"([{"code":"1"},{"code":"1"}])", "variation 1: code \"1\" listed twice"},
        {R"([{"code":"1","name":5}])", "variation 0: a text field is not text"},
        {R"([{"code":"1","iChipsToUnlock":"12x"}])",
         "variation 0: iChipsToUnlock is not a whole number of chips"},
        {R"([{"code":"1","iChipsToUnlock":"-3"}])",
         "variation 0: iChipsToUnlock is not a whole number of chips"},
        {R"([7])", "variation 0: not an object"},
        {R"([{"code":"2","name":"Muflis","deal_type":2,"deal_card_count":4}])",
         "variation 0: deal_card_count of code \"2\" must be 3"},
        {R"([{"code":"4","deal_type":2}])", "variation 0: deal_type of code \"4\" must be 4"},
    };
    for (const Row& row : rows) {
        const CatalogueLoad load = catalogueFromJson(Json::parse(row.json));
        EXPECT_EQ(load.error, row.error) << row.json;
        // One bad entry refuses the whole load: with code "1" listed twice the first entry is
        // good, yet no variation is returned.
        EXPECT_TRUE(load.variations.empty());
    }
}

}  // namespace
}  // namespace mirvo::engine
