// Cards on the table: hand slots and glow, deal types, table cards, face-up cards and the dealing throws.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

// Sends hand, table-card and show records to a table and checks what its seats, slots and texts
// then show. Card builds one card and Hand wraps a list of them, with a final hand, into the
// record that set-cards takes. SetUp seats four players first, so the tests can address seats 0 to
// 3. The deal type is read from g, so a test sets it there before sending the event that depends
// on it. The dealing test sends no event: it starts the throws itself and moves the clock with
// Advance.
Json Card(int rank, int suit, bool joker = false, bool burst = false) {
    return {{"rank", rank}, {"suit", suit}, {"visibility", 1}, {"isJoker", joker}, {"isBurst", burst}};
}

// The default final hand has no cards, and its modifiedHand is the string "false", not a boolean.
// A test that passes its own final hand replaces the whole default, so it has to repeat both
// fields.
Json Hand(const Json& cards,
          const Json& finalHands = Json{{"cards", Json::array()}, {"modifiedHand", "false"}}) {
    return {{"cards", {{"playerHands", cards}, {"finalHands", finalHands}}}};
}

struct CardsTest : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        // User 77 comes first and gets seat 0. The others follow in the record's order, so ids 1,
        // 2 and 4 sit at seats 1, 2 and 3; for ids 1 and 2 the id and the seat number happen to
        // agree.
        Init(Record({{{"id", 3}, {"user_id", 77}, {"username", "Meera"}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                     {{"id", 2}, {"user_id", 102}, {"username", "Diya"}},
                     {{"id", 4}, {"user_id", 104}, {"username", "Kabir"}}},
                    1, 4));
    }
    CardSlot& HandSlot(int seat, int i) {
        return Seat(seat).allCards.allCardsList[static_cast<std::size_t>(i)];
    }
};

TEST(CardNames, SuitAndRankMakeThePictureName) {
    EXPECT_EQ(CardProperties::CardName(1, 12), "HeartRank12");
    EXPECT_EQ(CardProperties::CardName(0, 14), "SpadeRank14");
    EXPECT_EQ(CardProperties::CardName(3, 1), "DiamondRank1");
    // Suit 7 has no name, so the two numbers are simply joined: 7 and 20 give "720", without the
    // word Rank.
    EXPECT_EQ(CardProperties::CardName(7, 20), "720");
}

TEST_F(CardsTest, AOneCardHandSitsInTheMiddleAndNeverGlows) {
    // The card is a joker on purpose: in a fuller hand that flag brings a glow, so the clear frame
    // below comes from the hand's size.
    Event("set-cards", Hand(Json::array({Card(5, 1, true)})));
    EXPECT_TRUE(Shown(HandSlot(0, 1).card));
    EXPECT_EQ(Sprite(HandSlot(0, 1).card), "HeartRank5");
    EXPECT_FALSE(Shown(HandSlot(0, 0).frame));
    // Alpha 0 is how a slot without glow looks. The joker flag is still kept in the slot's
    // properties.
    EXPECT_EQ(HandSlot(0, 1).frame->image->color.a, 0);
    EXPECT_TRUE(HandSlot(0, 1).properties.isJoker);
}

TEST_F(CardsTest, AJokerThatIsAlsoABurstCardGlowsInTheJokerColour) {
    // One card has both flags, one has burst alone and one has neither, so the three slots cover
    // the order of precedence: joker colour, burst colour, no glow.
    Event("set-cards", Hand(Json::array({Card(2, 0, true, true), Card(9, 3, false, true), Card(13, 2)})));
    EXPECT_EQ(HandSlot(0, 0).frame->image->color, screen->cards().Table().jokerCardGlowColor);
    EXPECT_EQ(HandSlot(0, 1).frame->image->color, screen->cards().Table().brustCardGlowColor);
    EXPECT_EQ(HandSlot(0, 2).frame->image->color.a, 0);
    EXPECT_EQ(Sprite(HandSlot(0, 2).card), "ClubRank13");
}

TEST_F(CardsTest, TwoTableCardsFillTheOuterSlotsAndLeaveTheMiddle) {
    Event("tableCards", Json::array({Card(14, 0, true), Card(7, 1, false, true)}));
    const auto& slots = screen->cards().Table().tableCardsList;
    // Stops here on a wrong size, since the checks below index up to slots[2].
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_TRUE(Shown(slots[0].slot));
    EXPECT_FALSE(Shown(slots[1].slot));
    EXPECT_TRUE(Shown(slots[2].slot));
    EXPECT_EQ(Sprite(slots[0].face), "SpadeRank14");
    EXPECT_EQ(Sprite(slots[0].badge), "JokerBadge");
    EXPECT_EQ(slots[0].frame->image->color, screen->cards().Table().jokerCardGlowColor);
    // The second card of the record lands in slot 2, not slot 1, so its burst badge is looked up
    // there.
    EXPECT_EQ(Sprite(slots[2].badge), "BurstBadge");
    // A single card takes the middle slot, which the two-card record had left hidden.
    Event("tableCards", Json::array({Card(3, 2)}));
    EXPECT_TRUE(Shown(slots[1].slot));
    EXPECT_EQ(Sprite(slots[1].face), "ClubRank3");
}

TEST_F(CardsTest, DealTypesTwelveAndThirteenHideWhatTheyHide) {
    g->gameMode = GameMode::VariationsDhamaal;
    const Json three = Json::array({Card(2, 0), Card(3, 0), Card(4, 0)});
    g->currSelectedVairationDealType = 12;
    // The final hand brings three cards and a value. Type 12 keeps the card frames hidden but
    // still shows the value 7.
    Event("set-cards", Hand(three, Json{{"cards", three}, {"modifiedHand", "false"}, {"displayValue", 7}}));
    for (const CardSlot& s : Seat(0).allCards.finalCardsList) EXPECT_FALSE(Shown(s.frame));
    EXPECT_TRUE(Shown(Seat(0).finalCardValueImage));
    EXPECT_EQ(Text(Seat(0).finalCardValueText), "7");

    Event("faceup", Json{{"playerIndex", 1}, {"cards", Json::array({Card(9, 1)})}});
    EXPECT_TRUE(Shown(Seat(1).allCards.faceUpCardsList[0].card));
    EXPECT_EQ(Sprite(Seat(1).allCards.faceUpCardsList[0].card), "HeartRank9");
    EXPECT_FALSE(Shown(Seat(1).coverCardElement));
    g->currSelectedVairationDealType = 13;
    // This record is for the user's own hand at seat 0, yet under type 13 it also clears the
    // face-up card that seat 1 got above.
    Event("set-cards", Hand(three, Json{{"cards", three}, {"modifiedHand", "true"}}));
    EXPECT_FALSE(Shown(Seat(1).allCards.faceUpCardsList[0].card)) << "every face-up card disappears";
    for (const CardSlot& s : Seat(0).allCards.finalCardsList) EXPECT_FALSE(Shown(s.frame));

    // Hand values of 0 and of 1000 or more are written but not shown.
    g->currSelectedVairationDealType = 0;
    // The deal type is back at 0, so the hidden value image is due to the number itself and not to
    // types 12 or 13. The two values sit just outside the range that is shown.
    for (int value : {0, 1000}) {
        Event("set-cards",
              Hand(three, Json{{"cards", three}, {"modifiedHand", "false"}, {"displayValue", value}}));
        EXPECT_EQ(Text(Seat(0).finalCardValueText), std::to_string(value));
        EXPECT_FALSE(Shown(Seat(0).finalCardValueImage));
    }
}

TEST_F(CardsTest, DealTypeSixShowsTwoHandSlots) {
    g->currSelectedVairationDealType = 6;
    // Four cards are sent, so slots 2 and 3 stay hidden because of the deal type and not for want
    // of cards.
    Event("set-cards", Hand(Json::array({Card(2, 0), Card(3, 0), Card(4, 0), Card(5, 0)})));
    EXPECT_TRUE(Shown(HandSlot(0, 0).frame));
    EXPECT_TRUE(Shown(HandSlot(0, 1).frame));
    EXPECT_FALSE(Shown(HandSlot(0, 2).frame));
    EXPECT_FALSE(Shown(HandSlot(0, 3).frame));
}

TEST_F(CardsTest, ThreeCardsToFourPlayersAreTwelveThrowsOneThrowTimeApart) {
    const double t = screen->animationManager.cardThrowAnimTime;
    // Three cards for four seated players make the 12 throws counted below.
    g->currSelectedVariationDealCardCount = 3;
    screen->cards().StartCardDealingAnim();
    EXPECT_EQ(screen->cards().ThrowsStarted(), 1);
    EXPECT_EQ(Text(nullptr), "<none>");
    // The first throw starts inside the call, before any time passes. Throw k therefore needs k -
    // 1 steps, and the twelfth starts after 11.
    for (int k = 2; k <= 12; ++k) {
        Advance(t);
        EXPECT_EQ(screen->cards().ThrowsStarted(), k);
    }
    // Three more steps let the last throw finish, and would expose a thirteenth.
    Advance(t * 3);
    EXPECT_EQ(screen->cards().ThrowsStarted(), 12);
    EXPECT_FALSE(loop.IsRoutineRunning(&screen->cards(), "StartCardDealingAnim"));
    EXPECT_EQ(screen->cards().CardNumForDealing(), 1);
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(seat);
        auto& cover = Seat(seat).coverCard.allCoverCardsList;
        EXPECT_TRUE(Shown(cover[0]) && Shown(cover[1]) && Shown(cover[2]));
        EXPECT_FALSE(Shown(cover[3]));
        EXPECT_EQ(Sprite(cover[0]), "Deck1");
    }
    Advance(0.2);
    EXPECT_EQ(screen->Find("dealerLadyAnimator")->animator->state, "Default");
}

TEST_F(CardsTest, AShowDrawsEveryHandAndDeclaresTheWinnersOnce) {
    screen->currGamePotAmount = 1000;
    Json show = {
        {"cards", Json::array({{{"id", 1},
                                {"playerHands", Json::array({Card(14, 0), Card(14, 1), Card(14, 2)})},
                                {"finalHands", {{"handType", 6}}}},
                               {{"id", 2},
                                {"playerHands", Json::array({Card(2, 0), Card(5, 1), Card(9, 2)})},
                                {"finalHands", {{"handType", 1}}}}})},
        {"winnerPlayerId", Json::array({1})}};
    Event("allCards", show);
    EXPECT_EQ(Sprite(HandSlot(1, 1).card), "HeartRank14");
    EXPECT_EQ(Sprite(HandSlot(2, 0).card), "SpadeRank2");
    EXPECT_FALSE(Shown(Seat(1).coverCardElement));
    EXPECT_EQ(g->currTableWinnerPlayerId, 1);
    EXPECT_EQ(Text(screen->Find("dealerMsgText")), g->GetLangMessage("hand_trail"_msg));
    // The record gives no balance for player 1. The expected 11000 is 10000 plus the pot of 1000;
    // paying the pot twice would give 12000.
    EXPECT_EQ(Seat(1).balance, 11000);
}

TEST_F(CardsTest, SomebodySeeingHisCardsGetsTheSeenBadgeOnce) {
    Event("cardSeenPlayer", Json{{"playerId", 2}});
    EXPECT_TRUE(Shown(Seat(2).cardSeenImage));
    EXPECT_FALSE(Shown(Seat(2).coverCardElement));
    // The same event again must leave the sound count at one over both.
    Event("cardSeenPlayer", Json{{"playerId", 2}});
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "cardSeenSound"), 1);
}

}  // namespace
}  // namespace mirvo::test
