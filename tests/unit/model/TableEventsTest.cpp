// The typed table events: each decoder on the payload the server sends and on payloads that are not.

#include <gtest/gtest.h>

#include "mirvo/model/TableEvents.h"

namespace mirvo::model {
namespace {

// Parsing throws on malformed text, so a typing error in a payload fails its test instead of
// passing as a fallback.
Json P(const char* text) {
    return Json::parse(text);
}

TEST(ModelEvents, TableEntryAndRoundStartCountEveryPlayerEntry) {
    const auto init = DecodeTableInit(
        P(R"({"isLimit":1,"bet":800,"pot":6400,"boot":50,"blind":4,"chaal":8,"potValue":150,"betAmount":25,
              "players":{"3":{"id":3},"4":5}})"));
    // The two counts differ on purpose: the number under "4" counts as a player entry but makes no
    // seat.
    EXPECT_EQ(init.value.playerEntries, 2u);
    EXPECT_EQ(init.value.state.seats.size(), 1u);
    EXPECT_EQ(init.value.state.betAmount, 25);
    EXPECT_EQ(init.value.state.potValue, 150);
    EXPECT_TRUE(init.value.state.isLimit);
    EXPECT_EQ(init.warnings.size(), 1u);
    // The stakes of a deal entered mid-way: ids that are not players and amounts that are not chips are left
    // out, with a warning for each amount.
    const auto midDeal = DecodeTableInit(P(R"({"putIn":{"3":300,"x":5,"0":7,"4":[1],"2":"-20","1":"450"}})"));
    // Player 3 keeps 300 and player 1 gets 450 from a text. The keys "x" and "0" are dropped
    // without a warning; the list under "4" and the "-20" under "2" are dropped with one each,
    // which makes the two warnings below.
    EXPECT_EQ(midDeal.value.putIn, (std::map<int, Chips>{{3, 300}, {1, 450}}));
    EXPECT_EQ(midDeal.warnings.size(), 2u);
    // A list has no player ids as keys, so nothing is taken from it.
    EXPECT_TRUE(DecodeTableInit(P(R"({"putIn":[300]})")).value.putIn.empty());
    // The seconds left of the turn running: a number not below zero, else none.
    EXPECT_EQ(DecodeTableInit(P(R"({"turnSecondsLeft":7.5})")).value.turnSecondsLeft, 7.5);
    // Zero seconds left is a value of its own and must not be confused with no value.
    EXPECT_EQ(DecodeTableInit(P(R"({"turnSecondsLeft":0})")).value.turnSecondsLeft, 0.0);
    // Unlike chip amounts, the seconds are not read from a text: "7" gives none, as do a negative
    // number, a null and a missing field.
    for (const char* odd : {R"({"turnSecondsLeft":-1})", R"({"turnSecondsLeft":"7"})",
                            R"({"turnSecondsLeft":null})", R"({"players":{}})"})
        EXPECT_FALSE(DecodeTableInit(P(odd)).value.turnSecondsLeft) << odd;

    const auto round = DecodeRoundInit(P(R"({"boot":50})"));
    EXPECT_EQ(round.value.playerEntries, 0u);
    EXPECT_EQ(round.value.state.boot, 50);
    // A list of players is counted too, whatever its items are.
    EXPECT_EQ(DecodeRoundInit(P(R"({"players":[1,2,3]})")).value.playerEntries, 3u);
}

TEST(ModelEvents, RoundCompleteCarriesTheUpdateAndTheServersWinners) {
    const auto d = DecodeRoundComplete(P(R"({"currentPlayerId":4,"potValue":0,
        "players":{"4":{"balance":10600}},
        "winners":[{"id":4,"amount":600,"handType":5},7,{"id":"2","amount":1.5}]})"));
    EXPECT_EQ(d.value.update.currentPlayerId, 4);
    EXPECT_EQ(d.value.update.potValue, 0);
    ASSERT_EQ(d.value.update.seats.size(), 1u);
    EXPECT_EQ(d.value.update.seats[0].balance, 10600);
    // The bare 7 is passed over. In the last winner the text "2" reads as id 2, the amount 1.5 is
    // cut to 1 and the missing hand type reads as 0.
    EXPECT_EQ(d.value.winners, (std::vector<RoundWinnerEntry>{{4, 600, 5}, {2, 1, 0}}));
    // Two things are odd in this payload, the bare 7 and the fraction, yet exactly one warning is
    // expected.
    EXPECT_EQ(d.warnings.size(), 1u);
}

TEST(ModelEvents, CardEventsReadTheirHands) {
    const auto all = DecodeAllCards(P(R"({"cards":[
        {"id":3,"playerHands":[{"rank":14,"suit":0}],"finalHands":{"handType":2}},
        4,
        {"id":5,"playerHands":"x","finalHands":{"handType":6,"modifiedHand":"true","cards":[{"rank":3}]}},
        {"id":5,"finalHands":{"handType":4}}],
        "winnerPlayerId":[5,3]})"));
    // The bare 4 makes no hand, while both records of player 5 are kept, in their order.
    ASSERT_EQ(all.hands.size(), 3u);
    EXPECT_EQ(all.hands[0].playerHands, (std::vector<Card>{{14, 0, 0, false, false}}));
    EXPECT_TRUE(all.hands[1].playerHands.empty());
    EXPECT_TRUE(all.hands[1].finalHands.modifiedHand);
    EXPECT_EQ(all.winnerPlayerIds, (std::vector<int>{5, 3}));
    // Player 5 is named first among the winners and has two hands, of type 6 and then 4, so 4 is
    // the result.
    EXPECT_EQ(all.winnerHandType, 4) << "the last hand of the first winner";
    EXPECT_TRUE(DecodeAllCards(P(R"({"cards":{},"winnerPlayerId":3})")).winnerPlayerIds.empty());

    // An item that is no object still takes a place, as a default card, so the cards after it keep
    // their positions.
    EXPECT_EQ(DecodeTableCards(P(R"([{"rank":1,"isJoker":true},"x"])")).cards,
              (std::vector<Card>{{1, 0, 0, true, false}, {}}));
    EXPECT_TRUE(DecodeTableCards(P(R"({"rank":1})")).cards.empty());

    const auto set = DecodeSetCards(P(R"({"cards":{"playerHands":[{"rank":2,"suit":3,"visibility":1}],
                                                   "finalHands":{"displayValue":7}}})"));
    EXPECT_EQ(set.cards.playerHands, (std::vector<Card>{{2, 3, 1, false, false}}));
    EXPECT_EQ(set.cards.finalHands.displayValue, 7);
    // Here a hand that was not sent is unset, which differs from a hand sent as an empty list.
    EXPECT_FALSE(DecodeSetCards(P(R"({"cards":5})")).cards.playerHands);

    const auto seen = DecodeCardSeen(P(R"({"playerId":3,"cards":{"playerHands":[]},
        "computeVal":{"blind":100,"chaal":200,"raise":400},"isShowPossible":"true","isSideShowPossible":true})"));
    EXPECT_EQ(seen.value.playerId, 3);
    // "show" and "sideshow" are missing from the payload and read as 0; the block as a whole is
    // still present.
    EXPECT_EQ(seen.value.computeVal, (ComputeVal{100, 200, 400, 0, 0}));
    EXPECT_TRUE(seen.value.isShowPossible);
    EXPECT_TRUE(seen.value.isSideShowPossible) << "a flag true reads as the text true";
    const auto seenOdd = DecodeCardSeen(P(R"({"computeVal":[1],"isShowPossible":1})"));
    // A block of the wrong kind is unset, not a block of zeros.
    EXPECT_FALSE(seenOdd.value.computeVal);
    // The number 1 does not count as true; the flag has to be a boolean or a text.
    EXPECT_FALSE(seenOdd.value.isShowPossible);

    EXPECT_EQ(DecodeCardSeenPlayer(P(R"({"playerId":"4"})")).playerId, 4);
    const FaceUpEvent up = DecodeFaceUp(P(R"({"playerIndex":3,"cards":[{},1]})"));
    EXPECT_EQ(up.playerIndex, 3);
    // The item 1 is no card object but still counts as a face-up card.
    EXPECT_EQ(up.cards.size(), 2u);
}

TEST(ModelEvents, SideShowRequestAndResult) {
    const auto req = DecodeSideShowRequest(P(R"({"who":3,"whom":4,"whoBalance":900})"));
    EXPECT_EQ(req.value.who, 3);
    EXPECT_EQ(req.value.whom, 4);
    EXPECT_EQ(req.value.whoBalance, 900);
    // An unreadable balance is warned about once; the missing ids cause no warning.
    EXPECT_EQ(DecodeSideShowRequest(P(R"({"whoBalance":"x"})")).warnings.size(), 1u);

    const auto res = DecodeSideShowResponse(P(R"({"winnerPlayerId":4,"cards":{
        "3":{"playerHands":[{"rank":5}],"finalHands":{"modifiedHand":"true","cards":[{"rank":6}]}},
        "4":{"playerHands":"none"},"5":7}})"));
    EXPECT_EQ(res.winnerPlayerId, 4);
    // The entry under "5" is a number, so only players 3 and 4 have hands, and looking up 5 below
    // finds nothing.
    ASSERT_EQ(res.hands.size(), 2u);
    // An assertion that stops the test, since the next line reads through the pointer.
    ASSERT_NE(FindSideShowHand(res, 3), nullptr);
    EXPECT_TRUE(FindSideShowHand(res, 3)->cards.finalHands.modifiedHand);
    // Player 4's record is kept although its cards are not a list: the hand is found but its cards
    // are unset.
    EXPECT_FALSE(FindSideShowHand(res, 4)->cards.playerHands) << "a hand that is no list is not drawn";
    EXPECT_EQ(FindSideShowHand(res, 5), nullptr);
    EXPECT_TRUE(DecodeSideShowResponse(P(R"({"winnerPlayerId":4,"cards":[]})")).hands.empty());
}

TEST(ModelEvents, SeatsLeavingAndMoving) {
    const SeatInResponseEvent in =
        DecodeSeatInResponse(P(R"({"status":"true","userId":77,"playerIndex":3,"userName":"Meera"})"));
    EXPECT_TRUE(in.status);
    EXPECT_EQ(in.player.userId, 77);
    EXPECT_EQ(in.player.playerIndex, 3);
    EXPECT_EQ(in.player.userName, "Meera");
    EXPECT_TRUE(DecodeSeatInResponse(P(R"({"status":true})")).status);
    // Only true, as a boolean or as a text, is a success; any other kind, such as this number,
    // reads as a refusal.
    EXPECT_FALSE(DecodeSeatInResponse(P(R"({"status":5})")).status);
    EXPECT_EQ(DecodeSeatInBroadcast(P(R"({"userId":9,"avatar":"pic"})")).avatar, "pic");

    const LeftTableEvent left = DecodeLeftTable(P(R"({"playerId":"3","userName":"Meera","playerCount":1})"));
    EXPECT_EQ(left.playerId, 3);
    EXPECT_EQ(left.playerCount, 1);
    // The text "null" reads as no count, the same as a missing field, whereas the unreadable "x"
    // further down reads as a count of 0. Code that acts on the count depends on that difference.
    EXPECT_FALSE(DecodeLeftTable(P(R"({"playerCount":"null","userName":1})")).playerCount);
    // A number where a name belongs is turned into its text.
    EXPECT_EQ(DecodeLeftTable(P(R"({"userName":1})")).userName, "1");
    EXPECT_FALSE(DecodeLeftTable(P(R"({})")).playerCount);
    EXPECT_EQ(DecodeLeftTable(P(R"({"playerCount":"x"})")).playerCount, 0);

    EXPECT_EQ(DecodeSeatLost(P(R"({"playerId":4})")).playerId, 4);
    const LeaveSwitchedPlayerEvent moved = DecodeLeaveSwitchedPlayer(P(R"({"userId":104,"table_id":61})"));
    EXPECT_EQ(moved.userId, 104);
    EXPECT_EQ(moved.tableId, 61);
    // An id too large for 32 bits is held at the largest value instead of wrapping round to some
    // other table's id.
    EXPECT_EQ(DecodeLeaveSwitchedPlayer(P(R"({"table_id":1e15})")).tableId, INT32_MAX);
}

TEST(ModelEvents, ChatDealerAnimationsVariationsAndPurchases) {
    const ChatEvent chat =
        DecodeChat(P(R"({"senderPlayerIndex":3,"senderUserName":"Meera","message":"hi"})"));
    EXPECT_EQ(chat.senderPlayerIndex, 3);
    EXPECT_EQ(chat.senderUserName, "Meera");
    EXPECT_EQ(chat.message, "hi");

    const auto bet = DecodeAnimationBroadcast(
        P(R"({"playerIndex":4,"animationType":"BetAmountBoxAnim","animData":{"betAmount":300.0}})"));
    EXPECT_EQ(bet.value.betAmount, 300);
    // 300.0 is written as a floating-point number but has no fraction, so it is accepted without a
    // warning.
    EXPECT_TRUE(bet.warnings.empty());
    const auto win = DecodeAnimationBroadcast(P(R"({"animationType":"WinnerAmountBoxAnim",
        "animData":{"winnerPlayerIndex":4,"winningAmount":600}})"));
    EXPECT_EQ(win.value.winnerPlayerIndex, 4);
    EXPECT_EQ(win.value.winningAmount, 600);
    const auto show = DecodeAnimationBroadcast(P(R"({"animationType":"ShowActionAnim","animData":"x"})"));
    // With a text in place of the "animData" object the name falls back to empty, while the event
    // itself still decodes.
    EXPECT_EQ(show.value.showActionUserName, "");

    const DealerMsgEvent top = DecodeDealerMsg(P(R"({"msg":"m","name1":"A","isDisplayOnTop":"True"})"));
    // The capital T is accepted as well as the lower-case form.
    EXPECT_TRUE(top.onTop);
    EXPECT_EQ(top.name1, "A");
    // This field keeps the value as JSON text, quotes included, next to the decoded flag; a
    // missing value gives the text null, as checked below.
    EXPECT_EQ(top.isDisplayOnTopText, R"("True")");
    const DealerMsgEvent plain = DecodeDealerMsg(P(R"({"msg":"m"})"));
    EXPECT_FALSE(plain.onTop);
    EXPECT_EQ(plain.isDisplayOnTopText, "null");

    const OpenVariationPopupEvent open =
        DecodeOpenVariationPopup(P(R"({"playerIndex":3,"playerName":"Meera","avatar":"a"})"));
    EXPECT_EQ(open.playerIndex, 3);
    EXPECT_EQ(open.playerName, "Meera");
    EXPECT_EQ(DecodeVariationPopupTimer(P(R"({"timer":7})")).timer, 7);
    EXPECT_EQ(DecodeChangedVariation(P(R"({"variationId":9})")).variationId, 9);
    EXPECT_EQ(DecodeChangedVariation(P(R"({"variationId":"12"})")).variationId, 12);

    const auto bought = DecodePurchaseChips(P(R"({"playerId":3,"balance":"25000"})"));
    EXPECT_EQ(bought.value.playerId, 3);
    // A balance sent as a text of digits is read as the number.
    EXPECT_EQ(bought.value.balance, 25000);

    const TimerEvent timer = DecodeTimer(P(R"({"currentPlayerId":4,"playerId":4,"timer":12})"));
    EXPECT_EQ(timer.playerId, 4);
    EXPECT_EQ(timer.timer, 12);
}

// Every decoder takes whatever comes: its fields then read as their fallbacks.
TEST(ModelEvents, PayloadsOfAnyKindDecodeToFallbacks) {
    for (const char* text :
         {"null", "[]", "[1,{}]", "\"x\"", "7", "{}", R"({"players":null,"cards":null})"}) {
        SCOPED_TRACE(text);
        const Json p = P(text);
        // Absent and Other are kept apart: {"players":null} has the key with an unusable value and
        // gives Other, while "{}" and payloads that are no object give Absent.
        EXPECT_EQ(DecodeAction(p).value.playersShape,
                  p.is_object() && p.contains("players") ? PlayersShape::Other : PlayersShape::Absent);
        EXPECT_TRUE(DecodeRoundComplete(p).value.winners.empty());
        EXPECT_EQ(DecodeRecalculate(p).value, Recalculate{});
        EXPECT_TRUE(DecodeAllCards(p).hands.empty());
        EXPECT_EQ(DecodeCardSeen(p).value.playerId, 0);
        EXPECT_TRUE(DecodeSideShowResponse(p).hands.empty());
        EXPECT_EQ(DecodeSeatInResponse(p).player.userId, 0);
        EXPECT_EQ(DecodeLeftTable(p).playerId, 0);
        EXPECT_EQ(DecodeChat(p).message, "");
        EXPECT_EQ(DecodeAnimationBroadcast(p).value.betAmount, 0);
        EXPECT_EQ(DecodeDealerMsg(p).msg, "");
        EXPECT_EQ(DecodeChangedVariation(p).variationId, 0);
        // The fallback is no value, not 0, so an odd payload cannot be taken for a player whose
        // balance is really zero. The side show balance below follows the same rule.
        EXPECT_EQ(DecodePurchaseChips(p).value.balance, std::nullopt);
        EXPECT_EQ(DecodeSideShowRequest(p).value.whoBalance, std::nullopt);
    }
}

}  // namespace
}  // namespace mirvo::model
