/*
 * Plays whole deals on a Table through its public calls and checks what each Result carries: the
 * refusal, the events with their recipients, the ledger and the round end. The fixture holds the
 * settings and the table. A test edits the settings first, seats players with make(), deals a
 * stacked or seeded deck, then acts in turn order from the seat after the dealer. Unless a test
 * changes it the boot is 100, so a player seated with 10000 has 9900 once dealt in. Stacked hands
 * are listed in dealing order, so on a first deal the last one belongs to seat 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "mirvo/engine/Bot.h"
#include "mirvo/engine/Table.h"

namespace mirvo::engine {
namespace {

// A full deck whose first cards deal the given hands: hands[k] goes to the k-th player in dealing order (the
// seat after the dealer first), one card at a time round the table; `after` follows the hands (a table card).
std::vector<Card> stacked(const std::vector<std::string>& hands, const std::string& after = "") {
    // The hands "2S 3D 9C" and "4S 6D 8C" give a deck that begins 2S 4S 3D 6D 9C 8C. With dealer 1
    // and two players, seat 2 gets the first hand and seat 1 the second.
    std::vector<std::vector<Card>> parsed;
    for (const std::string& h : hands) parsed.push_back(parseCards(h));
    std::vector<Card> deck;
    // The first hand's length sets the number of rounds, so there must be at least one hand and
    // none may be shorter than the first, or h[i] reads past its end.
    for (std::size_t i = 0; i < parsed.front().size(); ++i)
        for (const auto& h : parsed) deck.push_back(h[i]);
    for (const Card& c : parseCards(after)) deck.push_back(c);
    // Fills up with the cards not used yet, in deck order, because a deck with a repeated or
    // absent card is refused. The check covers only the filling: a card written twice in the hands
    // stays in twice.
    for (const Card& c : orderedDeck())
        if (std::find(deck.begin(), deck.end(), c) == deck.end()) deck.push_back(c);
    return deck;
}

// Returns a pointer into r.events, so the Result must outlive it; keep the Result in a variable
// rather than passing a temporary. Null means there are not that many events of this name.
const Outgoing* findEvent(const Result& r, const std::string& name, std::size_t nth = 0) {
    // The name is compared first, so nth counts down only on events that match: nth = 1 gives the
    // second event of that name, whatever lies between.
    for (const Outgoing& o : r.events)
        if (o.event == name && nth-- == 0) return &o;
    return nullptr;
}

// Keeps the order of sending, so comparing with a list checks the sequence as well as the set of
// events.
std::vector<std::string> eventNames(const Result& r) {
    std::vector<std::string> names;
    for (const Outgoing& o : r.events) names.push_back(o.event);
    return names;
}

// GoogleTest builds a new fixture for each test, so settings and table never carry over from one
// test to another.
class TableTest : public ::testing::Test {
  protected:
    // Change this before make(), which builds the table from it.
    TableConfig cfg;

    // Seats players 1..n; the first deal's dealer is seat 1, so seat 2 acts first.
    void make(int players, Chips balance = 10000) {
        // Replaces any earlier table, so a test may call make() again for a fresh start with
        // dealer 1. A failed ASSERT in here leaves only this helper; the calling test runs on.
        table = std::make_unique<Table>(cfg, 99);
        for (int i = 1; i <= players; ++i)
            ASSERT_TRUE(table
                            ->seat({i, 100 + i, "P" + std::to_string(i),
                                    "GuestProfilePic_" + std::to_string(i), balance})
                            .ok());
    }

    // Deals the given hands under the variation `code`, with `after` as the cards that follow
    // them. Dealing starts after the dealer: three hands on a first deal go to seats 2, 3 and 1.
    Result deal(const std::vector<std::string>& hands, const std::string& code = "",
                const std::string& after = "") {
        Result r = table->startDealWithDeck(stacked(hands, after), code);
        // EXPECT and not ASSERT, since the fatal form returns without a value and does not compile
        // in a function that returns a Result.
        EXPECT_TRUE(r.ok()) << refusalName(r.refusal);
        return r;
    }

    // Players are keyed by their id as text. The record is const, so the key must be present: a
    // const lookup does not create it.
    Json entry(const Json& record, int id) { return record["players"][std::to_string(id)]; }

    std::unique_ptr<Table> table;
};

TEST_F(TableTest, SeatingRefusals) {
    make(2);
    // Each refused call breaks a single rule, so the refusal can't come from another one. Seats 0
    // and 6 lie just outside 1 to 5, and user 101 already sits in seat 1. The list of seated ids
    // at the end shows that no refused call left anyone behind.
    EXPECT_EQ(table->seat({0, 1, "x", "", 100}).refusal, Refusal::InvalidSeat);
    EXPECT_EQ(table->seat({6, 1, "x", "", 100}).refusal, Refusal::InvalidSeat);
    EXPECT_EQ(table->seat({1, 999, "x", "", 100}).refusal, Refusal::SeatTaken);
    EXPECT_EQ(table->seat({3, 101, "again", "", 100}).refusal, Refusal::UserAlreadySeated);
    EXPECT_EQ(table->seat({3, 999, "x", "", -1}).refusal, Refusal::InvalidAmount);
    EXPECT_EQ(table->seat({3, 999, "x", "", kMaxBalance + 1}).refusal, Refusal::InvalidAmount);
    EXPECT_EQ(table->unseat(4, LeaveKind::Leave).refusal, Refusal::NotSeated);
    EXPECT_EQ(table->seatedIds(), (std::vector<int>{1, 2}));
}

TEST_F(TableTest, DealNeedsTwoPlayersWhoCanPayTheBoot) {
    make(1);
    EXPECT_EQ(table->startDeal(1).refusal, Refusal::NotEnoughPlayers);
    // One chip short of the boot of 100: he may sit down but does not count as a player for the
    // deal. Seat 3 then makes the second who can pay, and the deal starts without seat 2.
    ASSERT_TRUE(table->seat({2, 102, "poor", "", 99}).ok());
    EXPECT_EQ(table->startDeal(1).refusal, Refusal::NotEnoughPlayers);
    ASSERT_TRUE(table->seat({3, 103, "rich", "", 1000}).ok());
    EXPECT_EQ(table->startDeal(1, "no-such").refusal, Refusal::UnknownVariation);
    const Result r = table->startDeal(1);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.notDealt, std::vector<int>{2});
    const Outgoing* note = findEvent(r, "notEnoughBalance");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->to.includes(2));
    EXPECT_FALSE(note->to.includes(3));
    EXPECT_EQ(entry(table->tableState(), 2)["mode"], "waiting");
    EXPECT_EQ(entry(table->tableState(), 2)["lastAction"], "WaitingToJoin");
    EXPECT_EQ(table->startDeal(2).refusal, Refusal::DealInProgress);
    // These 52 default cards are all alike and would fail as a deck, so this answer also shows
    // that the running deal is checked before the cards.
    EXPECT_EQ(table->startDealWithDeck(std::vector<Card>(52)).refusal, Refusal::DealInProgress);
    Table fresh(cfg);
    ASSERT_TRUE(fresh.seat({1, 1, "a", "", 500}).ok());
    ASSERT_TRUE(fresh.seat({2, 2, "b", "", 500}).ok());
    std::vector<Card> deck = orderedDeck();
    deck[51] = deck[0];  // a card twice, one missing
    EXPECT_EQ(fresh.startDealWithDeck(deck).refusal, Refusal::InvalidDeck);
    // Drops the repeated card again. The 51 left are all different, so this time the deck is
    // refused for its size alone.
    deck.pop_back();
    EXPECT_EQ(fresh.startDealWithDeck(deck).refusal, Refusal::InvalidDeck);
    EXPECT_EQ(fresh.phase(), Phase::Idle);
}

TEST_F(TableTest, BootDealerRotationAndFirstTurn) {
    make(3);
    Result r = table->startDeal(5);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(table->dealerId(), 1);
    EXPECT_EQ(table->currentPlayerId(), 2);
    EXPECT_EQ(table->pot(), 300);
    // Each pays the boot of 100, which makes the pot of 300.
    for (int id : {1, 2, 3}) EXPECT_EQ(table->player(id)->balance, 9900);
    ASSERT_EQ(r.ledger.size(), 3u);
    EXPECT_EQ(r.ledger[0].kind, LedgerKind::Boot);
    EXPECT_EQ(eventNames(r), (std::vector<std::string>{"roundInit", "timer"}));
    // The deal's full record shows what each brought to the deal, so a client counts the boot as put in.
    for (int id : {1, 2, 3}) EXPECT_EQ(entry(findEvent(r, "roundInit")->payload, id)["balance"], 10000);
    // Play the deal out by packing, then the dealer moves on.
    ASSERT_TRUE(table->act(2, "packed", 1).ok());
    const Result end = table->act(3, "packed", 1);
    ASSERT_TRUE(end.roundEnd);
    EXPECT_EQ(end.roundEnd->winners.front().playerId, 1);
    ASSERT_TRUE(table->startDeal(6).ok());
    EXPECT_EQ(table->dealerId(), 2);
    EXPECT_EQ(table->currentPlayerId(), 3);
}

TEST_F(TableTest, SeededDealReplaysExactly) {
    make(4);
    ASSERT_TRUE(table->startDeal(20261223).ok());
    std::vector<std::vector<Card>> first;
    for (int id = 1; id <= 4; ++id) first.push_back(table->cardsOf(id));
    EXPECT_EQ(table->dealSeed(), 20261223u);
    // The hands must match although the two tables were built with the seeds 99 and 12345.
    auto replay = std::make_unique<Table>(cfg, 12345);  // another table generator: the deal seed decides
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(replay->seat({i, 100 + i, "R", "", 10000}).ok());
    ASSERT_TRUE(replay->startDeal(20261223).ok());
    for (int id = 1; id <= 4; ++id) EXPECT_EQ(replay->cardsOf(id), first[id - 1]);
    // Golden: the shuffle of seed 20261223 dealt from seat 2 round the table.
    std::string seat2;
    // Seat 2 is at index 1, as the hands were collected from id 1. Any change to the shuffle, the
    // starting deck order or the dealing order shows up here. The last blank comes from the loop,
    // which adds one after every card.
    for (const Card& c : first[1]) seat2 += cardText(c) + " ";
    EXPECT_EQ(seat2, "QC 6D 3D ");
}

TEST_F(TableTest, StakesOfBlindAndSeenPlayers) {
    make(3);
    deal({"2S 3D 9C", "4S 6D 8C", "5H 7S JD"});
    // Seat 2 is blind and the stake is the boot. Blind and show cost one stake of 100; chaal,
    // raise and side-show cost two.
    ComputeVal cv = table->computeVal(2);
    EXPECT_EQ(cv.blind, 100);
    EXPECT_EQ(cv.chaal, 200);
    EXPECT_EQ(cv.raise, 200);
    EXPECT_EQ(cv.show, 100);
    EXPECT_EQ(cv.sideshow, 200);
    EXPECT_EQ(table->act(2, "chaal", 1).refusal, Refusal::NotSeen);
    EXPECT_EQ(table->act(3, "blind", 1).refusal, Refusal::NotYourTurn);
    EXPECT_EQ(table->act(2, "fold", 1).refusal, Refusal::UnknownAction);
    EXPECT_EQ(table->act(2, "blind", 2).refusal, Refusal::InvalidXFactor);  // limit table: multiple 1 only
    ASSERT_TRUE(table->act(2, "raise", 1).ok());                            // blind raise: twice the stake
    EXPECT_EQ(table->stake(), 200);
    // Three boots make 300, and the blind raise adds 200.
    EXPECT_EQ(table->pot(), 500);
    ASSERT_TRUE(table->seeCards(3).ok());
    cv = table->computeVal(3);
    // Seat 3 has now seen his cards, so he pays double. At a stake of 200 the chaal and the show
    // cost 400 and the raise 800, where a blind player would pay 200, 200 and 400.
    EXPECT_EQ(cv.chaal, 400);
    EXPECT_EQ(cv.raise, 800);
    EXPECT_EQ(cv.show, 400);
    EXPECT_EQ(table->act(3, "blind", 1).refusal, Refusal::NotBlind);
    ASSERT_TRUE(table->act(3, "chaal", 1).ok());
    EXPECT_EQ(table->player(3)->balance, 10000 - 100 - 400);
    EXPECT_EQ(table->stake(), 200);  // a chaal keeps the stake
    // Three players are still in, and a show needs exactly two.
    EXPECT_EQ(table->act(1, "show", 1).refusal, Refusal::ShowNotPossible);
    EXPECT_EQ(table->act(1, "side-show", 1).refusal, Refusal::NotSeen);
}

TEST_F(TableTest, NoLimitMultiplesAndStakeCaps) {
    cfg.isLimit = false;
    cfg.maxXFactor = 3;
    cfg.maxChaal = 1200;
    make(2);
    deal({"2S 3D 9C", "4S 6D 8C"});
    EXPECT_EQ(table->act(2, "blind", 4).refusal, Refusal::InvalidXFactor);
    // The blind may go up to three times the stake here, but the chaal may not even be doubled.
    // Seat 2 is also still blind, so the multiple is checked before the question whether he has
    // seen his cards.
    EXPECT_EQ(table->act(2, "chaal", 2).refusal, Refusal::InvalidXFactor);
    ASSERT_TRUE(table->act(2, "blind", 3).ok());  // 300 blind: the stake becomes 300
    EXPECT_EQ(table->stake(), 300);
    EXPECT_EQ(table->player(2)->balance, 9900 - 300);
    // A raise to 600 would make the chaal 1200: at the cap, accepted; beyond it, refused.
    EXPECT_EQ(table->act(1, "raise", 2).refusal, Refusal::StakeLimit);
    ASSERT_TRUE(table->act(1, "raise", 1).ok());
    EXPECT_EQ(table->stake(), 600);
    // Another raise would double the stake from 600 to 1200 and so the chaal to 2400, past the cap
    // of 1200.
    EXPECT_EQ(table->act(2, "raise", 1).refusal, Refusal::StakeLimit);
}

TEST_F(TableTest, LimitTableMaxBetCapsRaises) {
    cfg.maxBet = 400;
    make(2);
    deal({"2S 3D 9C", "4S 6D 8C"});
    ASSERT_TRUE(table->seeCards(2).ok());
    ASSERT_TRUE(table->act(2, "raise", 1).ok());  // 400 in, the chaal is now 400
    // A raise would take the stake from 200 to 400 and the chaal to 800, above maxBet. Merely
    // staying in for the blind stake of 200 is still allowed, as the next check shows.
    EXPECT_EQ(table->act(1, "raise", 1).refusal, Refusal::StakeLimit);
    EXPECT_TRUE(table->act(1, "blind", 1).ok());
}

TEST_F(TableTest, InsufficientBalanceIsRefusedWithTheClientsMessageCode) {
    make(2, 250);
    deal({"2S 3D 9C", "4S 6D 8C"});
    ASSERT_TRUE(table->seeCards(2).ok());
    // After the boot he holds 250 - 100 = 150, while a raise by a player who has seen his cards
    // costs 400. The refusal must leave the balance alone and send no events.
    const Result r = table->act(2, "raise", 1);
    EXPECT_EQ(r.refusal, Refusal::InsufficientBalance);
    // STREQ compares the text; EXPECT_EQ on C strings would compare only the pointers.
    EXPECT_STREQ(refusalName(r.refusal), "not_enough_balance");
    EXPECT_EQ(table->player(2)->balance, 150);
    EXPECT_TRUE(r.events.empty());
}

TEST_F(TableTest, LastBlindTurnShowsThePlayerHisCards) {
    cfg.maxBlind = 2;
    make(2);
    deal({"2S 3D 9C", "4S 6D 8C"});
    EXPECT_EQ(table->blindCnt(2), 2);
    ASSERT_TRUE(table->act(2, "blind", 1).ok());
    EXPECT_EQ(table->blindCnt(2), 1);
    ASSERT_TRUE(table->act(1, "blind", 1).ok());
    // This uses up the second and last of his blinds. Nobody calls seeCards() for him: the action
    // itself marks him as seen and sends him his hand.
    const Result r = table->act(2, "blind", 1);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(table->player(2)->seen);
    EXPECT_EQ(table->blindCnt(2), 0);
    const Outgoing* seen = findEvent(r, "card-seen");
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->to.includes(2));
    EXPECT_FALSE(seen->to.includes(1));
    EXPECT_FALSE(seen->to.includes(0));  // watchers never get a hand
    EXPECT_EQ(seen->payload["cards"]["playerHands"].size(), 3u);
    ASSERT_NE(findEvent(r, "cardSeenPlayer"), nullptr);
}

TEST_F(TableTest, ShowAtTwoPlayersAskerLosesATie) {
    make(2);
    // Both hands rank ace, king, three, and the suits do not break the tie.
    deal({"AS KD 3C", "AH KS 3D"});  // seat 2, then seat 1: equal high cards
    ASSERT_TRUE(table->act(2, "blind", 1).ok());
    const Result r = table->act(1, "show", 1);  // seat 1 asks and pays the blind stake
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.roundEnd);
    EXPECT_TRUE(r.roundEnd->showdown);
    ASSERT_EQ(r.roundEnd->winners.size(), 1u);
    EXPECT_EQ(r.roundEnd->winners[0].playerId, 2);
    // Two boots of 100, the blind of 100 and the show at the blind price of 100 make 400. Seat 2
    // put in 200 of that, so he ends with 10200.
    EXPECT_EQ(r.roundEnd->winners[0].amount, 400);
    EXPECT_EQ(r.roundEnd->winners[0].handType, HandType::HighCard);
    EXPECT_EQ(eventNames(r), (std::vector<std::string>{"action", "allCards", "roundComplete"}));
    const Json& all = findEvent(r, "allCards")->payload;
    EXPECT_EQ(all["winnerPlayerId"], Json::array({2}));
    EXPECT_EQ(all["cards"].size(), 2u);
    const Json& done = findEvent(r, "roundComplete")->payload;
    EXPECT_EQ(done["currentPlayerId"], 2);
    EXPECT_EQ(done["players"]["2"]["cards"]["finalHands"]["handType"], 1);
    EXPECT_EQ(done["players"]["2"]["balance"], 10000 - 200 + 400);
    EXPECT_EQ(table->phase(), Phase::Finished);
    // A finished deal takes no more actions, not even from the winner, whom roundComplete names as
    // the current player.
    EXPECT_EQ(table->act(2, "blind", 1).refusal, Refusal::NoDeal);
}

TEST_F(TableTest, WinByPacksNamesNoHandAndRevealsNoCards) {
    make(3);
    // Seat 2 throws away a trail of aces and seat 1 wins with a pair of nines. That pair would
    // show as hand type 2, so the 0 below proves that the winner's hand stays hidden.
    deal({"AS AD AC", "2S 3D 5C", "9H 9S 4D"});
    ASSERT_TRUE(table->act(2, "packed", 1).ok());
    const Result r = table->act(3, "packed", 1);
    ASSERT_TRUE(r.roundEnd);
    EXPECT_FALSE(r.roundEnd->showdown);
    EXPECT_EQ(r.roundEnd->winners[0].playerId, 1);
    EXPECT_EQ(r.roundEnd->winners[0].handType, HandType::None);
    EXPECT_EQ(findEvent(r, "allCards"), nullptr);
    const Json& done = findEvent(r, "roundComplete")->payload;
    EXPECT_EQ(done["players"]["1"]["cards"]["finalHands"]["handType"], 0);
    EXPECT_TRUE(done["players"]["1"]["cards"]["playerHands"].empty());
}

TEST_F(TableTest, SideShowAcceptedLoserPacksAskerLosesTie) {
    make(3);
    // Dealing order 2, 3, 1. Seats 3 and 2 hold equal hands.
    deal({"KS QD 5C", "KH QS 5D", "2S 3D 7C"});
    for (int id : {1, 2, 3}) ASSERT_TRUE(table->seeCards(id).ok());
    // Costs 200, as he has seen his cards, and keeps the stake at 100. The turn moves to seat 3,
    // whose neighbour before him has now seen his cards as well.
    ASSERT_TRUE(table->act(2, "chaal", 1).ok());
    EXPECT_FALSE(table->isSideShowPossible(2));
    EXPECT_TRUE(table->isSideShowPossible(3));
    const Result ask = table->act(3, "side-show", 1);
    ASSERT_TRUE(ask.ok());
    EXPECT_EQ(table->phase(), Phase::SideShowPending);
    const Outgoing* req = findEvent(ask, "side-show-request");
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->payload["who"], 3);
    EXPECT_EQ(req->payload["whom"], 2);
    // Asking is paid for at once: the boot of 100, then the side-show price of 200.
    EXPECT_EQ(req->payload["whoBalance"], 10000 - 100 - 200);
    EXPECT_EQ(findEvent(ask, "action")->payload["preSideShowRequest"], true);
    // While a request is open no one can bet, and only the asked player can answer. The table
    // therefore waits for seat 2 although seat 3 made the last move.
    EXPECT_EQ(table->act(1, "chaal", 1).refusal, Refusal::SideShowPending);
    EXPECT_EQ(table->answerSideShow(1, true).refusal, Refusal::NotAskedPlayer);
    EXPECT_EQ(table->awaitedPlayerId(), 2);

    const Result res = table->answerSideShow(2, true);
    ASSERT_TRUE(res.ok());
    EXPECT_TRUE(table->player(3)->packed);  // the asker loses the tie
    EXPECT_FALSE(table->player(2)->packed);
    // The turn goes on from the asker, not from the player who answered: after seat 3 comes seat
    // 1.
    EXPECT_EQ(table->currentPlayerId(), 1);
    // The answer goes out twice under one name, first to the two players with both hands, then to
    // the rest of the table and the watchers without cards. The last argument of findEvent tells
    // them apart, so the order of sending matters here.
    const Outgoing* priv = findEvent(res, "side-show-server-response", 0);
    const Outgoing* pub = findEvent(res, "side-show-server-response", 1);
    ASSERT_TRUE(priv && pub);
    EXPECT_TRUE(priv->to.includes(2) && priv->to.includes(3));
    EXPECT_FALSE(priv->to.includes(1) || priv->to.includes(0));
    EXPECT_EQ(priv->payload["cards"].size(), 2u);
    EXPECT_EQ(priv->payload["winnerPlayerId"], 2);
    EXPECT_TRUE(pub->to.includes(1) && pub->to.includes(0) && !pub->to.includes(2));
    EXPECT_TRUE(pub->payload["cards"].empty());
    EXPECT_NE(findEvent(res, "side-show-close"), nullptr);
}

TEST_F(TableTest, SideShowDeclinedOrTimedOutPassesTheTurn) {
    make(3);
    deal({"KS QD 5C", "KH QS 5D", "2S 3D 7C"});
    for (int id : {2, 3}) ASSERT_TRUE(table->seeCards(id).ok());
    ASSERT_TRUE(table->act(2, "chaal", 1).ok());
    ASSERT_TRUE(table->act(3, "side-show", 1).ok());
    // The clock runs for the asked player, so a timeout for the asker is refused.
    EXPECT_EQ(table->timeout(3).refusal, Refusal::NotYourTurn);
    const Result r = table->timeout(2);  // no answer in time: declined, nobody is packed
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(table->phase(), Phase::Betting);
    EXPECT_EQ(table->currentPlayerId(), 1);
    EXPECT_EQ(table->activeIds().size(), 3u);
    // Letting a request lapse is no missed turn, so it does not count towards autoPackLimit.
    EXPECT_EQ(table->player(2)->autoPackedCnt, 0);
    EXPECT_EQ(table->answerSideShow(2, false).refusal, Refusal::NoSideShowRequest);
    // Seat 1 is blind, so seat 2 cannot ask it.
    ASSERT_TRUE(table->act(1, "blind", 1).ok());
    EXPECT_FALSE(table->isSideShowPossible(2));
    EXPECT_EQ(table->act(2, "side-show", 1).refusal, Refusal::SideShowNotPossible);
}

TEST_F(TableTest, SideShowNeedsThreePlayers) {
    make(2);
    deal({"KS QD 5C", "KH QS 5D"});
    // Both have seen their cards, so only the number of players rules out the side-show. With two
    // left the show takes its place.
    for (int id : {1, 2}) ASSERT_TRUE(table->seeCards(id).ok());
    EXPECT_FALSE(table->isSideShowPossible(2));
    EXPECT_TRUE(table->isShowPossible(2));
    EXPECT_EQ(table->act(2, "side-show", 1).refusal, Refusal::SideShowNotPossible);
}

TEST_F(TableTest, RepeatedTimeoutsAskForStandUp) {
    cfg.autoPackLimit = 2;
    make(3);
    ASSERT_TRUE(table->startDeal(1).ok());
    EXPECT_EQ(table->timeout(3).refusal, Refusal::NotYourTurn);
    Result r = table->timeout(2);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(table->player(2)->packed);
    EXPECT_EQ(table->player(2)->autoPackedCnt, 1);
    EXPECT_TRUE(r.standUpDue.empty());
    EXPECT_EQ(entry(findEvent(r, "action")->payload, 2)["autoPackedCnt"], 1);
    // Leaves seat 1 alone and so ends the deal, while seat 2's count of 1 is kept for the next
    // one.
    ASSERT_TRUE(table->act(3, "packed", 1).ok());
    ASSERT_TRUE(table->startDeal(2).ok());  // dealer 2: seat 3 acts, then seat 1, then seat 2
    ASSERT_TRUE(table->act(3, "blind", 1).ok());
    ASSERT_TRUE(table->act(1, "blind", 1).ok());
    // The second timeout in a row reaches the limit of 2. The table only reports that the player
    // is due to stand up; he keeps his seat until the caller unseats him, as done below.
    r = table->timeout(2);
    EXPECT_EQ(r.standUpDue, std::vector<int>{2});
    const Result out = table->unseat(2, LeaveKind::AutoPacked);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.events.front().event, "autoPackedExitUser");
    EXPECT_EQ(out.events.front().payload, Json({{"playerId", 2}}));
}

TEST_F(TableTest, OwnActionResetsTheAutoPackCount) {
    make(2);
    ASSERT_TRUE(table->startDeal(1).ok());
    // Packs seat 2 and so ends a two-player deal, which lets the second one start with his count
    // at 1. His own blind there sets it back to 0.
    ASSERT_TRUE(table->timeout(2).ok());
    ASSERT_TRUE(table->startDeal(2).ok());  // dealer 2: seat 1 acts first
    ASSERT_TRUE(table->act(1, "blind", 1).ok());
    ASSERT_TRUE(table->act(2, "blind", 1).ok());
    EXPECT_EQ(table->player(2)->autoPackedCnt, 0);
}

TEST_F(TableTest, LeavingMidDealPacksAndTakesTheBalanceAway) {
    make(3);
    deal({"KS QD 5C", "KH QS 5D", "2S 3D 7C"});
    const Chips before = table->totalChips();
    Result r = table->unseat(2, LeaveKind::Leave);  // the current player walks out
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(eventNames(r), (std::vector<std::string>{"leave", "action", "timer"}));
    const Json& rec = r.events.front().payload;
    EXPECT_EQ(rec["playerId"], 2);
    EXPECT_EQ(rec["userName"], "P2");
    EXPECT_EQ(rec["mode"], "exit");
    EXPECT_EQ(rec["playerCount"], 2);
    ASSERT_EQ(r.ledger.size(), 1u);
    EXPECT_EQ(r.ledger[0].kind, LedgerKind::Departure);
    // He takes along the 9900 he still holds. His boot of 100 stays in the pot, which is why the
    // last player wins the full 300 further down.
    EXPECT_EQ(r.ledger[0].amount, 9900);
    EXPECT_EQ(table->totalChips(), before - 9900);
    EXPECT_EQ(table->currentPlayerId(), 3);
    // His record stays in the deal, marked as exit, and keeps the seat occupied. The seat can be
    // filled again only once the deal has ended.
    EXPECT_EQ(entry(findEvent(r, "action")->payload, 2)["mode"], "exit");
    EXPECT_EQ(table->seat({2, 555, "new", "", 100}).refusal, Refusal::SeatTaken);  // until the deal ends
    // A stand-up of another leaves one player, who takes the pot.
    r = table->unseat(1, LeaveKind::StandUp);
    EXPECT_EQ(r.events.front().event, "standUpUser");
    ASSERT_TRUE(r.roundEnd);
    EXPECT_EQ(r.roundEnd->winners[0].playerId, 3);
    EXPECT_EQ(r.roundEnd->winners[0].amount, 300);
    EXPECT_EQ(table->seatedIds(), std::vector<int>{3});
    EXPECT_TRUE(table->seat({2, 555, "new", "", 100}).ok());
}

TEST_F(TableTest, LeavingDuringASideShowCancelsIt) {
    make(3);
    deal({"KS QD 5C", "KH QS 5D", "2S 3D 7C"});
    for (int id : {2, 3}) ASSERT_TRUE(table->seeCards(id).ok());
    ASSERT_TRUE(table->act(2, "chaal", 1).ok());
    ASSERT_TRUE(table->act(3, "side-show", 1).ok());
    // The asked player walks out with the request open. It is closed without comparing hands, the
    // asker stays in, and the turn passes to seat 1, the next after him.
    const Result r = table->unseat(2, LeaveKind::Leave);
    ASSERT_TRUE(r.ok());
    EXPECT_NE(findEvent(r, "side-show-close"), nullptr);
    EXPECT_EQ(table->phase(), Phase::Betting);
    EXPECT_EQ(table->currentPlayerId(), 1);
}

TEST_F(TableTest, SideShowWonByTheLastOneInEndsTheDeal) {
    make(3);
    deal({"KS QD 5C", "AH AS 5D", "2S 3D 7C"});  // seat 3 holds the better hand
    for (int id : {2, 3}) ASSERT_TRUE(table->seeCards(id).ok());
    ASSERT_TRUE(table->act(2, "chaal", 1).ok());
    ASSERT_TRUE(table->act(3, "side-show", 1).ok());
    // This leaves only the two players of the side-show. The request stays open, but whoever loses
    // it now packs as the last opponent, so the answer also ends the deal.
    ASSERT_TRUE(table->unseat(1, LeaveKind::Leave).ok());  // a bystander leaves meanwhile
    EXPECT_EQ(table->phase(), Phase::SideShowPending);
    const Result r = table->answerSideShow(2, true);
    ASSERT_TRUE(r.roundEnd);
    EXPECT_EQ(r.roundEnd->winners[0].playerId, 3);
    // Three boots, the chaal of seat 2 and the price seat 3 paid for asking: 700.
    EXPECT_EQ(r.roundEnd->winners[0].amount, 300 + 200 + 200);
    EXPECT_EQ(table->phase(), Phase::Finished);
}

TEST_F(TableTest, PotLimitForcesAShowAndSplitsTiesWithTheRemainderRule) {
    // An odd boot keeps the pot from dividing evenly by three. After the boots it is 303, still
    // under the limit of 400, so the deal opens as usual and the first blind brings the show.
    cfg.boot = 101;
    cfg.potLimit = 400;
    make(3);
    deal({"AS KD 3C", "AH KS 3D", "AD KC 3H"});  // three equal hands
    const Result r = table->act(2, "blind", 1);  // pot 303 + 101 = 404 reaches the limit
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.roundEnd);
    EXPECT_TRUE(r.roundEnd->showdown);
    EXPECT_EQ(r.roundEnd->pot, 404);
    // 404 / 3 = 134 rest 2: one extra chip each to the first winners from the seat after the dealer (2, 3,
    // 1).
    ASSERT_EQ(r.roundEnd->winners.size(), 3u);
    // No player asked for this show, so no one loses the tie for asking and all three share. The
    // shares 135 + 135 + 134 add up to the whole pot of 404.
    EXPECT_EQ(r.roundEnd->winners[0].playerId, 2);
    EXPECT_EQ(r.roundEnd->winners[0].amount, 135);
    EXPECT_EQ(r.roundEnd->winners[1].playerId, 3);
    EXPECT_EQ(r.roundEnd->winners[1].amount, 135);
    EXPECT_EQ(r.roundEnd->winners[2].playerId, 1);
    EXPECT_EQ(r.roundEnd->winners[2].amount, 134);
    EXPECT_EQ(findEvent(r, "allCards")->payload["winnerPlayerId"], Json::array({2, 3, 1}));
    // The payout empties the pot, so its size must be read from roundEnd afterwards.
    EXPECT_EQ(table->pot(), 0);
}

TEST_F(TableTest, FullRecordShape) {
    cfg.tableId = 52;
    cfg.ownerId = 7;
    make(2);
    deal({"2S 3D 9C", "4S 6D 8C"});
    const Json s = table->tableState();
    // Collects the keys as they are iterated. The expected list is not alphabetical, so the record
    // must keep the order in which its fields were added.
    std::vector<std::string> keys;
    for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"players", "currentPlayerId", "dealerId", "actionPlayerId",
                                              "potValue", "betAmount", "ownerId", "preSideShowRequest",
                                              "isLimit", "bet", "pot", "boot", "blind", "chaal",
                                              "variationCode", "dealType", "dealCardCount"}));
    std::vector<std::string> order;
    for (auto it = s["players"].begin(); it != s["players"].end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2"}));
    const Json p = entry(s, 2);
    EXPECT_EQ(p["id"], 2);
    EXPECT_EQ(p["table_id"], 52);
    EXPECT_EQ(p["user_id"], 102);
    EXPECT_EQ(p["username"], "P2");
    EXPECT_EQ(p["avatar"], "GuestProfilePic_2");
    EXPECT_EQ(p["balance"], 9900);
    EXPECT_EQ(p["mode"], "playing");
    EXPECT_EQ(p["lastAction"], "no-action");
    EXPECT_EQ(p["isCardSeen"], false);
    // With two players in, the one to act may ask for a show; a side-show would need three.
    EXPECT_EQ(p["isShowPossible"], true);
    EXPECT_EQ(p["isSideShowPossible"], false);
    EXPECT_EQ(p["blindCnt"], 4);
    EXPECT_EQ(p["autoPackedCnt"], 0);
    EXPECT_EQ(p["computeVal"],
              Json({{"blind", 100}, {"chaal", 200}, {"raise", 200}, {"show", 100}, {"sideshow", 200}}));
    EXPECT_FALSE(p.contains("cards"));  // no cards in the record during a deal
    EXPECT_EQ(s["currentPlayerId"], 2);
    EXPECT_EQ(s["dealerId"], 1);
    EXPECT_EQ(s["potValue"], 200);
    EXPECT_EQ(s["ownerId"], 7);
    // Sent as the number 1, unlike the player flags above, which are true or false.
    EXPECT_EQ(s["isLimit"], 1);
}

TEST_F(TableTest, ActionCarriesOnlyWhatChangedAndMergesBack) {
    make(3);
    const Result start = deal({"2S 3D 9C", "4S 6D 8C", "5H 7S JD"});
    // A client's copy of the table, starting from the full record, where each balance is still the
    // 10000 from before the boot.
    Json snapshot = findEvent(start, "roundInit")->payload;
    const Result r = table->act(2, "raise", 1);
    const Json& d = findEvent(r, "action")->payload;
    EXPECT_EQ(d["currentPlayerId"], 3);
    EXPECT_EQ(d["actionPlayerId"], 2);
    EXPECT_EQ(d["potValue"], 500);
    EXPECT_FALSE(d.contains("boot"));
    EXPECT_EQ(entry(d, 2)["lastAction"], "Raise");
    // 10000 less the boot of 100 and the blind raise of 200. The same 200 takes the pot from 300
    // to 500.
    EXPECT_EQ(entry(d, 2)["balance"], 9700);
    // Seat 3 has not acted, yet his balance must be sent: the copy still says 10000, and without
    // this field the comparison at the end would fail.
    EXPECT_EQ(entry(d, 3)["balance"], 9900) << "the balance after the boot follows the full record";
    EXPECT_FALSE(entry(d, 2).contains("username"));
    EXPECT_EQ(entry(d, 3)["computeVal"],
              Json({{"blind", 200}, {"chaal", 400}, {"raise", 400}, {"show", 200}, {"sideshow", 400}}));
    // Merging as the client does (players field by field, computeVal one level down) gives the full record.
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (it.key() != "players") {
            snapshot[it.key()] = *it;
            continue;
        }
        for (auto pe = it->begin(); pe != it->end(); ++pe)
            for (auto f = pe->begin(); f != pe->end(); ++f) {
                if (f.key() == "computeVal") {
                    // Copied value by value, because an update may hold only the amounts that
                    // changed. Assigning the whole object would drop the others from the copy.
                    for (auto c = f->begin(); c != f->end(); ++c)
                        snapshot["players"][pe.key()][f.key()][c.key()] = *c;
                } else {
                    snapshot["players"][pe.key()][f.key()] = *f;
                }
            }
    }
    // Equality with the full record proves that the update left out no field that had changed.
    EXPECT_EQ(snapshot, table->tableState());
}

TEST_F(TableTest, DealTypeTwelveSendsWholeRecords) {
    make(2);
    deal({"2S 3D 9C", "4S 6D 8C"}, "8");
    const Result r = table->act(2, "blind", 1);
    // Under this variation the action carries the complete state, so a client can replace its copy
    // instead of merging.
    EXPECT_EQ(findEvent(r, "action")->payload, table->tableState());
}

TEST_F(TableTest, HandRecordOnlyForItsOwnerAndInClientShape) {
    make(2);
    deal({"2S 3D 9C", "4S 6D 8C"});
    EXPECT_TRUE(table->handRecord(2).is_null());  // not seen yet
    const Result r = table->seeCards(2);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(eventNames(r), (std::vector<std::string>{"cardSeenPlayer", "action"}));
    const Json& h = r.reply;
    EXPECT_EQ(h["playerId"], 2);
    EXPECT_EQ(h["cards"]["playerHands"].size(), 3u);
    // Builds the card back from the rank and suit numbers sent to the client, which proves that
    // they still mean the two of spades.
    EXPECT_EQ(cardText(Card{h["cards"]["playerHands"][0]["rank"].get<int>(),
                            static_cast<Suit>(h["cards"]["playerHands"][0]["suit"].get<int>())}),
              "2S");
    // In the hand record these flags are the words "true" and "false" as text, not the boolean
    // values used in the table record.
    EXPECT_EQ(h["cards"]["finalHands"]["modifiedHand"], "false");
    EXPECT_EQ(h["cards"]["finalHands"]["handType"], 1);
    EXPECT_EQ(h["isShowPossible"], "true");
    EXPECT_EQ(h["isSideShowPossible"], "false");
    EXPECT_EQ(h["computeVal"]["chaal"], 200);
    // Seeing again answers the same record and tells nobody.
    const Result again = table->seeCards(2);
    EXPECT_TRUE(again.ok());
    EXPECT_TRUE(again.events.empty());
    EXPECT_EQ(again.reply, h);
    EXPECT_EQ(table->seeCards(4).refusal, Refusal::NotSeated);
}

TEST_F(TableTest, JokerTableCardMarksWildRank) {
    make(2);
    const Result r = deal({"7S 7D 9C", "AS KS QS"}, "2", "9H");
    const Outgoing* tc = findEvent(r, "tableCards");
    ASSERT_NE(tc, nullptr);
    ASSERT_EQ(tc->payload.size(), 1u);
    // The nine on the table makes every nine wild. Seat 2's 9C counts as a third seven beside 7S
    // and 7D, so his hand becomes a trail, type 6, and is marked as modified.
    EXPECT_EQ(tc->payload[0]["rank"], 9);
    EXPECT_EQ(tc->payload[0]["isJoker"], true);
    ASSERT_TRUE(table->seeCards(2).ok());
    const Json h = table->handRecord(2);
    EXPECT_EQ(h["cards"]["playerHands"][2]["isJoker"], true);
    EXPECT_EQ(h["cards"]["finalHands"]["handType"], 6);
    EXPECT_EQ(h["cards"]["finalHands"]["modifiedHand"], "true");
    ASSERT_TRUE(table->act(2, "show", 1).roundEnd);
}

TEST_F(TableTest, BurstTableCard) {
    make(2);
    // The ace on the table bursts the aces in a hand. Without that rule seat 2's trail would beat
    // 2S 3D 5C.
    const Result r = deal({"AS AD AC", "2S 3D 5C"}, "10", "AH");
    EXPECT_EQ(findEvent(r, "tableCards")->payload[0]["isBurst"], true);
    const Result end = table->act(2, "show", 1);
    ASSERT_TRUE(end.roundEnd);
    EXPECT_EQ(end.roundEnd->winners[0].playerId, 1);  // the trail of aces is burst
}

TEST_F(TableTest, HalfOpenShowsTwoCardsToEverybody) {
    make(2);
    const Result r = deal({"2S 3D 9C 9D", "4S 6D 8C KD"}, "7");
    const Outgoing* up = findEvent(r, "faceup");
    ASSERT_NE(up, nullptr);
    // Seat 2 is dealt to first, but the first open-card event is for seat 1.
    EXPECT_EQ(up->payload["playerIndex"], 1);  // seat order
    EXPECT_EQ(up->payload["cards"].size(), 2u);
    EXPECT_EQ(up->to.kind, Recipients::Kind::All);
    ASSERT_TRUE(table->seeCards(2).ok());
    const Json h = table->handRecord(2);
    EXPECT_EQ(h["cards"]["playerHands"].size(), 4u);
    EXPECT_EQ(h["cards"]["playerHands"][2]["visibility"], 1);
    // Four cards are held but three are played. The best choice from 2S 3D 9C 9D keeps both nines,
    // a pair, which is type 2; a hand chosen this way also counts as modified.
    EXPECT_EQ(h["cards"]["finalHands"]["cards"].size(), 3u);
    EXPECT_EQ(h["cards"]["finalHands"]["modifiedHand"], "true");
    EXPECT_EQ(h["cards"]["finalHands"]["handType"], 2);
    // A blind bot already knows its two open cards, and the others' open cards.
    const BotView v = table->botView(1);
    EXPECT_EQ(v.ownCards.size(), 2u);
    ASSERT_EQ(v.othersOpenCards.size(), 1u);
    EXPECT_EQ(v.othersOpenCards[0].size(), 2u);
}

TEST_F(TableTest, ForeheadCardIsShownToEveryoneButItsOwner) {
    make(3);
    const Result r = deal({"2S", "AS", "KD"}, "9");
    int faceups = 0;
    for (const Outgoing& o : r.events) {
        if (o.event != "faceup") continue;
        ++faceups;
        const int owner = o.payload["playerIndex"];
        EXPECT_EQ(o.to.kind, Recipients::Kind::AllBut);
        EXPECT_FALSE(o.to.includes(owner));
        EXPECT_EQ(o.payload["cards"].size(), 1u);
    }
    EXPECT_EQ(faceups, 3);
    // The owner may never look at his own card, so he stays blind, and his bot view holds only the
    // two cards of the others.
    EXPECT_EQ(table->seeCards(2).refusal, Refusal::CannotSeeCards);
    EXPECT_TRUE(table->botView(2).ownCards.empty());
    EXPECT_EQ(table->botView(2).othersOpenCards.size(), 2u);
    // Six blinds are two full rounds in the order 2, 3, 1, so seat 2 is to act again. He packs,
    // and seat 3 asks for the show against seat 1's king.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(table->act(table->currentPlayerId(), "blind", 1).ok());
    EXPECT_EQ(table->blindCnt(table->currentPlayerId()), 1);  // blind all deal, no forced see
    ASSERT_TRUE(table->act(table->currentPlayerId(), "packed", 1).ok());
    const Result end = table->act(table->currentPlayerId(), "show", 1);
    ASSERT_TRUE(end.roundEnd);
    EXPECT_EQ(end.roundEnd->winners[0].playerId, 3);  // the ace
}

TEST_F(TableTest, LateJoinerGetsTheOpenCardsHeMaySee) {
    make(2);
    deal({"2S", "AS"}, "9");
    const std::vector<Outgoing> forSeat2 = table->openCardEvents(2);
    ASSERT_EQ(forSeat2.size(), 1u);  // seat 1's card only: his own stays hidden from him
    EXPECT_EQ(forSeat2[0].payload["playerIndex"], 1);
    EXPECT_EQ(table->openCardEvents(0).size(), 2u);  // a watcher sees both
    // Starts again with a new table, as the first one still has a deal in progress.
    make(2);
    deal({"2S 3D 9C", "4S 6D 8C"}, "2", "9H");
    const std::vector<Outgoing> joker = table->openCardEvents(0);
    ASSERT_EQ(joker.size(), 1u);
    EXPECT_EQ(joker[0].event, "tableCards");
}

TEST_F(TableTest, BotActsOnlyWithWhatItMayKnow) {
    make(3);
    deal({"AS AD AC", "2S 3D 5C", "9H 9S 4D"});
    const BotView v = table->botView(2);
    EXPECT_TRUE(v.myTurn);
    EXPECT_TRUE(v.ownCards.empty());
    EXPECT_TRUE(v.othersOpenCards.empty());
    ASSERT_TRUE(table->seeCards(2).ok());
    EXPECT_EQ(table->botView(2).ownCards.size(), 3u);
    // The value is worked out from the view alone, so it can be this high only after seat 2 has
    // seen his aces.
    EXPECT_GT(botHandWorth(table->botView(2)), 0.85);
    Rng rng(3);
    // The bot only gets a view and a random generator and returns a choice; nothing is played.
    // Seat 2 therefore stays on turn for all twenty draws, and the fixed seed makes them
    // repeatable.
    for (int i = 0; i < 20; ++i) {
        const BotChoice c = decideBot(table->botView(2), rng);
        EXPECT_EQ(c.kind, BotChoice::Kind::Act);
        EXPECT_NE(c.action, ActionWord::Packed);  // nobody packs a trail of aces
    }
    EXPECT_EQ(decideBot(table->botView(3), rng).kind, BotChoice::Kind::Wait);
}

TEST_F(TableTest, ChipsBoughtDuringPlay) {
    make(2);
    EXPECT_EQ(table->addChips(1, -5).refusal, Refusal::InvalidAmount);
    EXPECT_EQ(table->addChips(3, 5).refusal, Refusal::NotSeated);
    // On top of the 10000 he already holds, this amount would take him over the highest balance.
    EXPECT_EQ(table->addChips(1, kMaxBalance).refusal, Refusal::InvalidAmount);
    const Result r = table->addChips(1, 500);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(table->player(1)->balance, 10500);
    EXPECT_EQ(r.ledger[0].kind, LedgerKind::Grant);
}

TEST_F(TableTest, SettingsOutOfRangeFallBack) {
    cfg.boot = 0;
    cfg.maxXFactor = 0;
    cfg.maxBet = 1;
    cfg.variationCode = "nope";
    make(2);
    // Bad settings are replaced and do not stop the table from being built. maxBet becomes 2,
    // which is also the chaal at a boot of 1. An unknown variation turns into "1" here, while
    // startDeal() refuses an unknown code.
    EXPECT_EQ(table->config().boot, 1);
    EXPECT_EQ(table->config().maxXFactor, 1);
    EXPECT_EQ(table->config().maxBet, 2);
    EXPECT_EQ(table->config().variationCode, "1");
}

}  // namespace
}  // namespace mirvo::engine
