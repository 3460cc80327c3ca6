// Decoding the table-state record: every field, the order of the seats, and lenient reading of what is not
// as it should be.

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "mirvo/model/TableState.h"

namespace mirvo::model {
namespace {

// A record as the development server builds it (Table::tableState), seats out of id order.
Json ServerRecord() {
    // Seat "4" is written before seat "3", so a decoder that sorted seats by key or id would fail
    // the order checks. Kabir has no "cards" entry and Meera has one, so a single record covers
    // both a seat without a hand and one with it.
    return Json::parse(R"({
      "players": {
        "4": {"id": 4, "table_id": 52, "user_id": 104, "username": "Kabir", "avatar": "GuestProfilePic_2",
              "balance": 10000, "mode": "playing", "lastAction": "Chaal", "isCardSeen": true,
              "isShowPossible": false, "isSideShowPossible": true, "blindCnt": 0, "autoPackedCnt": 1,
              "computeVal": {"blind": 100, "chaal": 200, "raise": 400, "show": 400, "sideshow": 200}},
        "3": {"id": 3, "table_id": 52, "user_id": 77, "username": "Meera", "avatar": "GuestProfilePic_1",
              "balance": 9800, "mode": "packed", "lastAction": "Packed", "isCardSeen": false,
              "isShowPossible": false, "isSideShowPossible": false, "blindCnt": 4, "autoPackedCnt": 0,
              "computeVal": {"blind": 100, "chaal": 200, "raise": 200, "show": 200, "sideshow": 200},
              "cards": {"playerHands": [{"rank": 14, "suit": 1, "visibility": 1, "isJoker": true,
                                         "isBurst": false}],
                        "finalHands": {"cards": [{"rank": 2, "suit": 3}], "modifiedHand": "true",
                                       "displayValue": 7.5, "handType": 3}}}
      },
      "currentPlayerId": 4, "dealerId": 3, "actionPlayerId": 3, "potValue": 700, "betAmount": 200,
      "ownerId": 77, "preSideShowRequest": true, "isLimit": 1, "bet": 6400, "pot": 51200, "boot": 100,
      "blind": 4, "chaal": 3200, "variationCode": "AK47", "dealType": 12, "dealCardCount": 3
    })");
}

// Fields are compared one by one rather than as a whole state, so a failure names the field that
// went wrong.
TEST(ModelDecode, AServerRecordDecodesEveryFieldAndKeepsTheSeatOrder) {
    const auto d = DecodeTableState(ServerRecord());
    // A complete record must decode without a warning, even though isLimit comes as the number 1
    // and modifiedHand as the text "true".
    EXPECT_TRUE(d.warnings.empty());
    // This is a reference into d, so d has to live as long as t and the seat pointers compared at
    // the end.
    const TableState& t = d.value;
    EXPECT_EQ(t.bet, 6400);
    EXPECT_EQ(t.pot, 51200);
    EXPECT_EQ(t.boot, 100);
    EXPECT_EQ(t.blind, 4);
    EXPECT_EQ(t.chaal, 3200);
    EXPECT_TRUE(t.isLimit);
    EXPECT_EQ(t.potValue, 700);
    EXPECT_EQ(t.betAmount, 200);
    EXPECT_EQ(t.currentPlayerId, 4);
    EXPECT_EQ(t.dealerId, 3);
    EXPECT_EQ(t.actionPlayerId, 3);
    EXPECT_EQ(t.ownerId, 77);
    EXPECT_TRUE(t.preSideShowRequest);
    EXPECT_EQ(t.variationCode, "AK47");
    EXPECT_EQ(t.dealType, 12);
    EXPECT_EQ(t.dealCardCount, 3);
    // Players came as a JSON object, so the seats carry keys; a list of players gives false here.
    EXPECT_TRUE(t.seatsKeyed);
    // A wrong count has to end the test here, because the code below indexes seats[0] and
    // seats[1].
    ASSERT_EQ(t.seats.size(), 2u);
    EXPECT_EQ(t.seats[0].key, "4");
    EXPECT_EQ(t.seats[1].key, "3");

    const SeatRecord& kabir = t.seats[0];
    EXPECT_EQ(kabir.id, 4);
    EXPECT_EQ(kabir.tableId, 52);
    EXPECT_EQ(kabir.userId, 104);
    EXPECT_EQ(kabir.userName, "Kabir");
    EXPECT_EQ(kabir.avatar, "GuestProfilePic_2");
    EXPECT_EQ(kabir.balance, 10000);
    EXPECT_EQ(kabir.mode, "playing");
    EXPECT_EQ(kabir.lastAction, "Chaal");
    EXPECT_TRUE(kabir.isCardSeen);
    EXPECT_FALSE(kabir.isShowPossible);
    EXPECT_TRUE(kabir.isSideShowPossible);
    EXPECT_EQ(kabir.blindCnt, 0);
    EXPECT_EQ(kabir.autoPackedCnt, 1);
    // The members are in the order blind, chaal, raise, show, sideshow. The extra parentheses keep
    // the preprocessor from splitting the braces at their commas into further macro arguments.
    EXPECT_EQ(kabir.computeVal, (ComputeVal{100, 200, 400, 400, 200}));
    EXPECT_FALSE(kabir.cards);

    const SeatRecord& meera = t.seats[1];
    // Both the hand and its playerHands are optional, so they are asserted before being
    // dereferenced.
    ASSERT_TRUE(meera.cards);
    ASSERT_TRUE(meera.cards->playerHands);
    EXPECT_EQ(*meera.cards->playerHands, (std::vector<Card>{{14, 1, 1, true, false}}));
    // The record sends only rank 2 and suit 3 for this card; the fields it leaves out read as 0
    // and false.
    EXPECT_EQ(meera.cards->finalHands.cards, (std::vector<Card>{{2, 3, 0, false, false}}));
    EXPECT_TRUE(meera.cards->finalHands.modifiedHand);
    EXPECT_EQ(meera.cards->finalHands.displayValue, 7.5);
    EXPECT_EQ(meera.cards->finalHands.handType, 3);

    // The lookups return pointers to the seats inside t, not copies, so addresses are compared. A
    // key that nobody has gives nullptr.
    EXPECT_EQ(FindSeatByKey(t, "3"), &t.seats[1]);
    EXPECT_EQ(FindSeatById(t, 4), &t.seats[0]);
    EXPECT_EQ(FindSeatByKey(t, "9"), nullptr);
}

// Values of the wrong kind read as the client reads them everywhere; bad chip amounts leave a warning.
TEST(ModelDecode, WhatIsNotAsItShouldBeReadsLeniently) {
    struct Case {
        const char* name;
        const char* record;
        // The exact number of warnings, so an unexpected extra warning fails the case just as a
        // lost one does.
        std::size_t warnings;
        std::function<void(const TableState&)> check;
    };
    const Case cases[] = {
        {"not an object is the empty state", R"([1,2])", 1,
         [](const TableState& t) { EXPECT_EQ(t, TableState{}); }},
        {"null is the empty state without a warning", "null", 0,
         [](const TableState& t) { EXPECT_EQ(t, TableState{}); }},
        {"numbers as text, flags as text", R"({"currentPlayerId":" 3","dealerId":"5.0","isLimit":"1",
           "preSideShowRequest":"True","players":{"3":{"id":"3","isCardSeen":"1","blindCnt":2.9}}})",
         0,
         [](const TableState& t) {
             // Leading white space is skipped, so " 3" reads as 3; below, "5.0" reads as 5 because
             // its fraction is zero.
             EXPECT_EQ(t.currentPlayerId, 3);
             EXPECT_EQ(t.dealerId, 5);
             EXPECT_TRUE(t.isLimit);
             EXPECT_TRUE(t.preSideShowRequest);
             EXPECT_EQ(t.seats.at(0).id, 3);
             EXPECT_TRUE(t.seats.at(0).isCardSeen);
             // A count with a fraction is cut, not rounded: 2.9 gives 2, and without a warning,
             // unlike a chip amount.
             EXPECT_EQ(t.seats.at(0).blindCnt, 2);
         }},
        {"isLimit other than 1 is off", R"({"isLimit":2})", 0,
         [](const TableState& t) { EXPECT_FALSE(t.isLimit); }},
        {"ids beyond 32 bits are clamped", R"({"currentPlayerId":1e12,"dealerId":-99999999999})", 0,
         [](const TableState& t) {
             // 1e12 is beyond the int range and ends at its upper bound, as -99999999999 ends at
             // the lower one. Clamping keeps the sign, which wrapping would not.
             EXPECT_EQ(t.currentPlayerId, INT_MAX);
             EXPECT_EQ(t.dealerId, INT_MIN);
         }},
        {"bad chip amounts read as their fallback", R"({"boot":50.5,"bet":"oops","pot":-5,"chaal":true,
           "players":{"3":{"balance":"12.7","computeVal":{"raise":"x"}}}})",
         6,
         [](const TableState& t) {
             // The six warnings match six bad amounts: 50.5 is cut to 50 and "12.7" to 12, while
             // "oops", -5, true and "x" become 0.
             EXPECT_EQ(t.boot, 50);
             EXPECT_EQ(t.bet, 0);
             EXPECT_EQ(t.pot, 0);
             EXPECT_EQ(t.chaal, 0);
             EXPECT_EQ(t.seats.at(0).balance, 12);
             // The seat still has stakes, all zero: computeVal was an object, and only its raise
             // was unreadable.
             EXPECT_EQ(t.seats.at(0).computeVal, ComputeVal{});
         }},
        {"chip amounts as decimal text and null", R"({"boot":"300","bet":null})", 0,
         [](const TableState& t) {
             // Whole numbers sent as text are accepted amounts, and null quietly reads as 0, so
             // neither adds a warning.
             EXPECT_EQ(t.boot, 300);
             EXPECT_EQ(t.bet, 0);
         }},
        {"potValue only when sent", R"({"potValue":0})", 0,
         [](const TableState& t) { EXPECT_EQ(t.potValue, Chips{0}); }},
        {"no potValue", R"({})", 0, [](const TableState& t) { EXPECT_FALSE(t.potValue); }},
        {"computeVal and cards of the wrong shape are absent",
         R"({"players":{"3":{"computeVal":5,"cards":[1]}}})", 0,
         [](const TableState& t) {
             // A computeVal that is no object leaves the stakes absent, which differs from present
             // stakes that are all zero.
             EXPECT_FALSE(t.seats.at(0).computeVal);
             EXPECT_FALSE(t.seats.at(0).cards);
         }},
        {"cards with malformed parts", R"({"players":{"3":{"cards":{"playerHands":"x",
           "finalHands":{"cards":[7,{"rank":"12"}],"modifiedHand":true,"handType":"4"}}}}})",
         0,
         [](const TableState& t) {
             // The dereference relies on cards being present: the outer value is an object, so the
             // hand exists even though its parts are malformed.
             const HandCards& c = *t.seats.at(0).cards;
             EXPECT_FALSE(c.playerHands);
             // The entry 7 is no object but still yields a default card, so later cards keep their
             // positions; "12" reads as rank 12.
             EXPECT_EQ(c.finalHands.cards, (std::vector<Card>{{}, {12, 0, 0, false, false}}));
             EXPECT_TRUE(c.finalHands.modifiedHand);
             EXPECT_EQ(c.finalHands.handType, 4);
         }},
        {"entries that are not objects are dropped", R"({"players":{"a":null,"b":{"id":-4},"c":"x"}})", 2,
         [](const TableState& t) {
             // The null and the text entry are dropped with one warning each, which leaves only
             // "b". Its negative id is kept as sent.
             ASSERT_EQ(t.seats.size(), 1u);
             EXPECT_EQ(t.seats[0].key, "b");
             EXPECT_EQ(t.seats[0].id, -4);
         }},
        {"a list of players keeps its order and has no keys", R"({"players":[{"id":5},3,{"id":1}]})", 1,
         [](const TableState& t) {
             EXPECT_FALSE(t.seatsKeyed);
             ASSERT_EQ(t.seats.size(), 2u);
             EXPECT_EQ(t.seats[0].id, 5);
             EXPECT_EQ(t.seats[1].id, 1);
             EXPECT_EQ(t.seats[0].key, "");
             // Seats from a list have an empty key, yet looking up the empty key must not find one
             // of them; they are reached by id.
             EXPECT_EQ(FindSeatByKey(t, ""), nullptr);
             EXPECT_EQ(FindSeatById(t, 1), &t.seats[1]);
         }},
        {"players of another kind seat nobody", R"({"players":"none"})", 0,
         [](const TableState& t) {
             EXPECT_TRUE(t.seats.empty());
             // Only a real list turns seatsKeyed off; text in place of players leaves it at true
             // with no seats.
             EXPECT_TRUE(t.seatsKeyed);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = DecodeTableState(Json::parse(c.record));
        // The warnings are printed on a mismatch, since the count alone would not tell which value
        // caused them.
        EXPECT_EQ(d.warnings.size(), c.warnings) << ::testing::PrintToString(d.warnings);
        c.check(d.value);
    }
}

// The count is taken from the raw JSON, not from decoded seats: [1,"x",null] counts 3, although
// decoding would seat none of these entries.
TEST(ModelDecode, ThePlayerCountIncludesEntriesOfAnyKind) {
    EXPECT_EQ(CountPlayerEntries(Json::parse(R"({"players":{"3":{},"4":{}}})")), 2u);
    EXPECT_EQ(CountPlayerEntries(Json::parse(R"({"players":[1,"x",null]})")), 3u);
    EXPECT_EQ(CountPlayerEntries(Json::parse(R"({"players":"none"})")), 0u);
    EXPECT_EQ(CountPlayerEntries(Json::parse(R"({"boot":50})")), 0u);
    // The outermost value has to be an object; a players key inside a list is not searched for.
    EXPECT_EQ(CountPlayerEntries(Json::parse(R"([{"players":{"3":{}}}])")), 0u);
}

}  // namespace
}  // namespace mirvo::model
