#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/engine/Card.h"
#include "mirvo/engine/Hand.h"
#include "mirvo/engine/Variation.h"

namespace mirvo::engine {

inline constexpr int kSeatCount = 5;  // player ids (server seat numbers) run 1..kSeatCount
// Largest balance a seat may hold; keeps every sum of a table's chips far from overflow.
inline constexpr Chips kMaxBalance = 1'000'000'000'000'000;

struct TableConfig {
    std::int64_t tableId = 0;
    bool isLimit = true;
    Chips boot = 100;    // `boot`: paid by every player dealt in
    Chips maxBet = 0;    // `bet`: on a limit table no stake may lift the chaal above it; 0 = none
    Chips potLimit = 0;  // `pot`: a show of everybody still in is forced once the pot reaches it; 0 = none
    int maxBlind = 4;  // `blind`: blind stakes a player may put in; after the last one he sees; 0 = no limit
    Chips maxChaal = 0;     // `chaal`: no stake may lift the chaal above it; 0 = none
    int maxXFactor = 4;     // largest multiple a no-limit table accepts for blind and raise
    int autoPackLimit = 2;  // consecutive automatic packs after which the player is to be stood up
    std::int64_t ownerId = 0;
    std::string variationCode = kClassicCode;  // played when a deal names none
    std::vector<Variation> catalogue = builtInVariations();
};

// Why a request was refused. Nothing is changed by a refused request.
enum class Refusal : std::uint8_t {
    None,
    InvalidSeat,  // player id outside 1..5
    SeatTaken,
    UserAlreadySeated,
    InvalidAmount,  // negative balance or chips
    NotSeated,
    DealInProgress,
    NotEnoughPlayers,  // fewer than two players can pay the boot
    UnknownVariation,
    NoDeal,
    NotInDeal,  // not dealt in, or packed
    NotYourTurn,
    SideShowPending,  // a side-show answer is awaited first
    UnknownAction,
    InvalidXFactor,
    NotBlind,        // "blind" from a player who has seen
    NotSeen,         // "chaal" or "side-show" from a player who plays blind
    CannotSeeCards,  // the variation does not let a player look at his cards
    StakeLimit,      // the stake would lift the chaal above `bet` (limit) or `chaal`
    InsufficientBalance,
    ShowNotPossible,
    SideShowNotPossible,
    NoSideShowRequest,
    NotAskedPlayer,
    InvalidDeck,  // a given deck is not the 52 cards
};
// Stable snake-case text of a refusal; InsufficientBalance is "not_enough_balance".
const char* refusalName(Refusal r);

enum class ActionWord : std::uint8_t { Packed, Blind, Chaal, Raise, Show, SideShow };
// "packed", "blind", "chaal", "raise", "show", "side-show".
bool parseActionWord(std::string_view text, ActionWord& out);
const char* actionWordText(ActionWord a);

// Who an outgoing event is for. Watchers without a seat receive All and AllBut events.
struct Recipients {
    enum class Kind : std::uint8_t { All, Only, AllBut } kind = Kind::All;
    std::vector<int> players;  // the player ids named by Only / AllBut
    bool includes(int playerId) const;
    static Recipients all() { return {}; }
    static Recipients only(std::vector<int> ids) { return {Kind::Only, std::move(ids)}; }
    static Recipients allBut(std::vector<int> ids) { return {Kind::AllBut, std::move(ids)}; }
};

// One table-channel event to send: name, payload, recipients.
struct Outgoing {
    std::string event;
    Json payload;
    Recipients to;
};

enum class LedgerKind : std::uint8_t { Boot, Bet, Win, Departure, Grant, Return };
struct LedgerEntry {
    LedgerKind kind;
    int playerId;
    std::int64_t userId;
    Chips amount;      // always positive: paid in (Boot, Bet), paid out (Win), taken away (Departure), added
                       // (Grant), a stake given back by a called-off deal (Return)
    std::string note;  // the action word of a bet
};

struct Winner {
    int playerId;
    std::int64_t userId;
    Chips amount;
    HandType handType;  // reported type; None when nobody else was left
};

struct RoundEnd {
    bool showdown = false;  // hands were compared (show or forced show)
    Chips pot = 0;
    std::vector<Winner> winners;  // in payout order: from the seat after the dealer
    std::uint64_t seed = 0;
};

struct ComputeVal {
    Chips blind = 0, chaal = 0, raise = 0, show = 0, sideshow = 0;
};

enum class Phase : std::uint8_t { Idle, Betting, SideShowPending, Finished };
enum class LeaveKind : std::uint8_t { Leave, StandUp, AutoPacked };

struct Result {
    Refusal refusal = Refusal::None;
    std::vector<Outgoing> events;      // in sending order
    Json reply;                        // acknowledgement payload (the hand record for a card-seen request)
    std::vector<LedgerEntry> ledger;   // chip movements made by this call
    std::optional<RoundEnd> roundEnd;  // set when this call ended the deal
    std::vector<int> standUpDue;       // players whose automatic packs reached the limit
    std::vector<int> notDealt;         // players left out of a new deal for want of the boot
    bool ok() const { return refusal == Refusal::None; }
};

struct SeatRequest {
    int playerId = 0;
    std::int64_t userId = 0;
    std::string username;
    std::string avatar;
    Chips balance = 0;
};

// A read-only copy of one seat.
struct PlayerView {
    int playerId = 0;
    std::int64_t userId = 0;
    std::string username;
    Chips balance = 0;
    bool inDeal = false, packed = false, seen = false, left = false;
    int blindsPlayed = 0;
    int autoPackedCnt = 0;
    std::string lastAction;
    Chips putIn = 0;  // chips put into this deal's pot
};

// What a seat may know, for bots: its own cards only once seen, the public state, the open cards of the
// others.
struct BotView {
    int playerId = 0;
    bool inDeal = false;
    bool myTurn = false;
    bool mustAnswerSideShow = false;
    bool seen = false;
    bool canSeeCards = false;
    std::vector<Card> ownCards;  // empty while blind
    std::vector<std::vector<Card>> othersOpenCards;
    HandRules rules;
    Chips balance = 0, pot = 0, stake = 0;
    ComputeVal computeVal;
    bool showPossible = false, sideShowPossible = false, raiseAllowed = false;
    bool isLimit = true;
    int maxXFactor = 1;
    int maxRaiseX = 0;  // largest multiple a raise is accepted with now; 0 = no raise
    int maxBlindX = 0;  // the same for a blind stake
    int activePlayers = 0;
};

// One table: seats, the deal in progress and its records. Every request returns a Result; none throws.
// Total chips (balances plus pot) change only through addChips (grants) and departures of leaving players.
class Table {
  public:
    explicit Table(TableConfig config, std::uint64_t seed = 0);

    const TableConfig& config() const { return cfg_; }

    // Seating. A player seated during a deal waits for the next one.
    Result seat(const SeatRequest& request);
    // Leaves the table (Leave: "leave", StandUp: "standUpUser", AutoPacked: "autoPackedExitUser"). Inside a
    // deal the player packs first; his balance leaves with him (a Departure entry).
    Result unseat(int playerId, LeaveKind kind);
    // Chips bought during play.
    Result addChips(int playerId, Chips amount);

    // Starts a deal: boot, dealer rotation, shuffle from `seed` (drawn from the table's own generator when
    // absent), cards per variation (the table's default when the code is empty).
    Result startDeal(std::optional<std::uint64_t> seed = std::nullopt, const std::string& variationCode = "");
    // The same with the deck in the given order (the 52 cards; top first), for replays and tests. Cards go
    // round the table from the seat after the dealer, one at a time; a table card follows the hands.
    Result startDealWithDeck(const std::vector<Card>& deck, const std::string& variationCode = "");

    // The action of the player whose turn it is: "packed", "blind", "chaal", "raise", "show", "side-show".
    Result act(int playerId, std::string_view action, int xFactor);
    Result act(int playerId, ActionWord action, int xFactor);
    // The player looks at his cards; `reply` is his hand record (the acknowledgement); everybody is told
    // with `cardSeenPlayer` and `action`. Asking again answers the same record and tells nobody.
    Result seeCards(int playerId);
    // The asked player's answer to a side-show request.
    Result answerSideShow(int playerId, bool accept);
    // The awaited player's time ran out: an unanswered side show is declined, a turn is packed.
    Result timeout(int playerId);
    // Calls the deal in progress off: every stake goes back to its player (a Return entry each, also for
    // those who left; their seats take nothing), nobody wins, and the table waits for the next deal.
    Result voidDeal();

    // The full table-state record (`tableInit`, `roundInit`). Entries of `players` are keyed by the player id
    // as text, in seat order. An entry's `mode` is "playing" (in the deal), "packed" (dealt in, packed),
    // "waiting" (seated, not dealt in) or "exit" (left during this deal; the entry goes with the deal). Its
    // `lastAction` is "no-action", "Blind", "Chaal", "Raise", "Packed", "Show", "SideShow" or
    // "WaitingToJoin"; `cards` appears at the round end only, for the hands shown (and a blank one for a
    // winner nobody saw). Beyond the keys the client reads it carries `variationCode`, `dealType` and
    // `dealCardCount`.
    Json tableState() const;
    // A player's hand record, or null when he has no cards he may see.
    Json handRecord(int playerId) const;
    // `timer` payload for the awaited player.
    Json timerPayload() const;
    // `tableCards` and `faceup` events of the deal in progress, as a player joining late must receive them.
    std::vector<Outgoing> openCardEvents(int forPlayerId) const;

    Phase phase() const { return phase_; }
    bool dealRunning() const { return phase_ == Phase::Betting || phase_ == Phase::SideShowPending; }
    int currentPlayerId() const { return currentId_; }
    // The player the table waits for: the asked player while a side show is pending, else the current one.
    int awaitedPlayerId() const;
    int dealerId() const { return dealerId_; }
    Chips pot() const { return pot_; }
    Chips stake() const { return stake_; }
    std::uint64_t dealSeed() const { return dealSeed_; }
    // The players of the deal in the order the cards went round (from the seat after the dealer).
    const std::vector<int>& dealtOrder() const { return dealtOrder_; }
    const Variation& variation() const { return cfg_.catalogue[variationIndex_]; }
    const HandRules& dealRules() const { return rules_; }
    const std::vector<Card>& tableCards() const { return tableCards_; }
    const std::vector<LedgerEntry>& dealLedger() const { return dealLedger_; }
    std::optional<PlayerView> player(int playerId) const;
    std::vector<int> seatedIds() const;
    std::vector<int> activeIds() const;  // dealt in, not packed, in seat order
    // The dealt cards of a player (server side only; never sent to others).
    std::vector<Card> cardsOf(int playerId) const;
    ComputeVal computeVal(int playerId) const;
    // Whether the player may ask for a show / side show now (on his turn).
    bool isShowPossible(int playerId) const;
    bool isSideShowPossible(int playerId) const;
    int blindCnt(int playerId) const;
    // Balances of seated players plus the pot.
    Chips totalChips() const;

    BotView botView(int playerId) const;

    // Off: requests still change the state and report ledgers and round ends, but build no event payloads.
    void setEmitEvents(bool on) { emit_ = on; }

  private:
    struct Player {
        int id = 0;
        std::int64_t userId = 0;
        std::string name, avatar;
        Chips balance = 0;
        bool inDeal = false, packed = false, seen = false, left = false;
        int blindsPlayed = 0;
        int autoPackedCnt = 0;
        std::string lastAction = "no-action";
        std::vector<Card> hand;
        HandValue value;
        enum class Reveal : std::uint8_t { None, Blank, Hand } reveal = Reveal::None;  // `cards` at round end
        Chips putIn = 0;
    };

    Player* find(int id);
    const Player* find(int id) const;
    bool active(const Player& p) const { return p.inDeal && !p.packed && !p.left; }
    int activeCount() const;
    int nextActive(int fromId) const;
    int prevActive(int fromId) const;
    Chips chaalCap() const;
    std::string modeOf(const Player& p) const;
    Json playerEntry(const Player& p) const;
    Json handJson(const Player& p) const;
    Json handRecordOf(const Player& p) const;

    void ledger(Result& r, LedgerKind kind, const Player& p, Chips amount, std::string note = {});
    void pay(Result& r, Player& p, Chips amount, ActionWord word);
    void publishAction(Result& r);
    void emitTimer(Result& r);
    void emitSeen(Result& r, const Player& p);
    void packOut(Player& p);
    void afterStake(Result& r, Player& actor);
    void advanceFrom(Result& r, int fromId);
    void finish(Result& r, std::vector<int> contenders, bool showdown, int askerId);
    void removeLeft();
    Result refuse(Refusal why) const;
    Result begin(const std::vector<Card>* deck, std::optional<std::uint64_t> seed, const std::string& code);
    Refusal checkStake(const Player& p, ActionWord word, int xFactor, Chips& amount, Chips& newStake) const;
    void applyStake(Result& r, Player& p, ActionWord word, int xFactor);
    void cancelSideShow(Result& r);

    TableConfig cfg_;
    Rng seeds_;
    bool emit_ = true;
    std::array<std::optional<Player>, kSeatCount> seats_;
    Phase phase_ = Phase::Idle;
    std::size_t variationIndex_ = 0;
    HandRules rules_;
    std::vector<Card> tableCards_;
    std::uint64_t dealSeed_ = 0;
    std::vector<int> dealtOrder_;
    int dealerId_ = 0;
    int currentId_ = 0;
    int actionId_ = 0;
    int sideShowWho_ = 0;
    int sideShowWhom_ = 0;
    Chips pot_ = 0;
    Chips stake_ = 0;
    std::vector<LedgerEntry> dealLedger_;
    Json published_;  // the record as the clients hold it after the last event
};

// Differences from `before` to `after` as a partial table-state record, the shape the client merges:
// top-level keys that changed, and per player entry the fields that changed (`computeVal` down to its own
// keys).
Json recordDiff(const Json& before, const Json& after);

}  // namespace mirvo::engine
