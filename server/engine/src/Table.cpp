/*
 * Runs the rounds of a card table: seating, dealing, stakes, side shows and the payout. begin sets
 * up a deal; then act, seeCards, answerSideShow, timeout and unseat each check the request, change
 * the seats and the pot, and end either in passing the turn on or in finish. Their Result carries
 * the refusal, or the events for clients and the ledger entries for chips that moved. Phase,
 * current player, stake and pot are shared by them all, and published_ holds the record that the
 * next difference is taken from, so state must be changed before it is published.
 */
#include "mirvo/engine/Table.h"

#include <algorithm>
#include <limits>

namespace mirvo::engine {

namespace {

// Stands for "no cap": taking the minimum with it leaves the other limit unchanged.
constexpr Chips kNoCap = std::numeric_limits<Chips>::max();

// Hand records carry these flags as text, while the player entries of the table state carry JSON
// booleans.
const char* trueFalse(bool b) {
    return b ? "true" : "false";
}

// The builtin reports overflow, so the negated result is true when the product fits and out may be
// used.
bool mulChips(Chips a, Chips b, Chips& out) {
    return !__builtin_mul_overflow(a, b, &out);
}

// These spellings appear as lastAction in the table state and differ from the request words of
// actionWordText, for example "SideShow" against "side-show".
const char* lastActionOf(ActionWord w) {
    switch (w) {
        case ActionWord::Packed:
            return "Packed";
        case ActionWord::Blind:
            return "Blind";
        case ActionWord::Chaal:
            return "Chaal";
        case ActionWord::Raise:
            return "Raise";
        case ActionWord::Show:
            return "Show";
        case ActionWord::SideShow:
            return "SideShow";
    }
    return "no-action";
}

Json computeValJson(const ComputeVal& cv) {
    Json j = objectWithRoom(5);
    j["blind"] = cv.blind;
    j["chaal"] = cv.chaal;
    j["raise"] = cv.raise;
    j["show"] = cv.show;
    j["sideshow"] = cv.sideshow;
    return j;
}

// Has the same shape as handJson but with no cards, so a contender's entry can have its "cards"
// field without giving the hand away.
Json noHand() {
    Json finalHands = objectWithRoom(4);
    finalHands["cards"] = Json::array();
    finalHands["modifiedHand"] = "false";
    finalHands["displayValue"] = 0;
    finalHands["handType"] = static_cast<int>(HandType::None);
    Json j = objectWithRoom(2);
    j["playerHands"] = Json::array();
    j["finalHands"] = finalHands;
    return j;
}

}  // namespace

const char* refusalName(Refusal r) {
    switch (r) {
        case Refusal::None:
            return "none";
        case Refusal::InvalidSeat:
            return "invalid_seat";
        case Refusal::SeatTaken:
            return "seat_taken";
        case Refusal::UserAlreadySeated:
            return "user_already_seated";
        case Refusal::InvalidAmount:
            return "invalid_amount";
        case Refusal::NotSeated:
            return "not_seated";
        case Refusal::DealInProgress:
            return "deal_in_progress";
        case Refusal::NotEnoughPlayers:
            return "not_enough_players";
        case Refusal::UnknownVariation:
            return "unknown_variation";
        case Refusal::NoDeal:
            return "no_deal";
        case Refusal::NotInDeal:
            return "not_in_deal";
        case Refusal::NotYourTurn:
            return "not_your_turn";
        case Refusal::SideShowPending:
            return "side_show_pending";
        case Refusal::UnknownAction:
            return "unknown_action";
        case Refusal::InvalidXFactor:
            return "invalid_x_factor";
        case Refusal::NotBlind:
            return "not_blind";
        case Refusal::NotSeen:
            return "not_seen";
        case Refusal::CannotSeeCards:
            return "cannot_see_cards";
        case Refusal::StakeLimit:
            return "stake_limit";
        case Refusal::InsufficientBalance:
            return "not_enough_balance";
        case Refusal::ShowNotPossible:
            return "show_not_possible";
        case Refusal::SideShowNotPossible:
            return "side_show_not_possible";
        case Refusal::NoSideShowRequest:
            return "no_side_show_request";
        case Refusal::NotAskedPlayer:
            return "not_asked_player";
        case Refusal::InvalidDeck:
            return "invalid_deck";
    }
    return "unknown";
}

// The match is exact and case-sensitive. An unknown word leaves out untouched, so the caller must
// test the result before using it.
bool parseActionWord(std::string_view text, ActionWord& out) {
    static constexpr std::pair<std::string_view, ActionWord> kWords[] = {
        {"packed", ActionWord::Packed}, {"blind", ActionWord::Blind}, {"chaal", ActionWord::Chaal},
        {"raise", ActionWord::Raise},   {"show", ActionWord::Show},   {"side-show", ActionWord::SideShow}};
    for (const auto& [word, value] : kWords)
        if (word == text) {
            out = value;
            return true;
        }
    return false;
}

// The inverse of parseActionWord. The same words are written as the note of a bet in the ledger.
const char* actionWordText(ActionWord a) {
    switch (a) {
        case ActionWord::Packed:
            return "packed";
        case ActionWord::Blind:
            return "blind";
        case ActionWord::Chaal:
            return "chaal";
        case ActionWord::Raise:
            return "raise";
        case ActionWord::Show:
            return "show";
        case ActionWord::SideShow:
            return "side-show";
    }
    return "";
}

// With an empty list, Only reaches nobody and AllBut reaches everybody.
bool Recipients::includes(int playerId) const {
    const bool named = std::find(players.begin(), players.end(), playerId) != players.end();
    switch (kind) {
        case Kind::All:
            return true;
        case Kind::Only:
            return named;
        case Kind::AllBut:
            return !named;
    }
    return false;
}

namespace {

// The entry of `key` in `obj`, looked for first at `hint`: records being compared hold their keys in the same
// order, so the lookup is mostly one comparison.
Json::const_iterator findFrom(const Json& obj, Json::const_iterator& hint, const std::string& key) {
    // The end test must come first, since an end iterator has no key to read. After a miss the
    // hint stays put, so a key that is new in one record does not spoil the direct match for the
    // next one.
    Json::const_iterator found = hint != obj.end() && hint.key() == key ? hint : obj.find(key);
    if (found != obj.end()) {
        hint = found;
        ++hint;
    }
    return found;
}

// Appends a key known to be new.
void append(Json& obj, const std::string& key, Json value) {
    // emplace_back skips the search for an existing key that a normal insert would do; a key
    // already present would end up in the object twice.
    obj.get_ref<Json::object_t&>().emplace_back(key, std::move(value));
}

}  // namespace

// Returns the keys of `after` whose values are new or changed. Players are compared one by one,
// their fields one by one, and computeVal number by number, so if only player 2's balance and the
// pot moved, the result holds just potValue and players/2/balance. Keys found only in `before` are
// not reported. Without an earlier record the whole new one is returned.
Json recordDiff(const Json& before, const Json& after) {
    Json d = objectWithRoom(after.size());
    if (!after.is_object()) return d;
    if (!before.is_object()) return after;
    Json::const_iterator hint = before.begin();
    for (auto it = after.begin(); it != after.end(); ++it) {
        const std::string& key = it.key();
        const auto old = findFrom(before, hint, key);
        const bool had = old != before.end();
        // The order of the tests matters: old may be dereferenced only once had is known to be
        // true.
        if (key != "players" || !it->is_object() || !had || !old->is_object()) {
            if (!had || *old != *it) append(d, key, *it);
            continue;
        }
        Json players = objectWithRoom(it->size());
        Json::const_iterator entryHint = old->begin();
        for (auto pe = it->begin(); pe != it->end(); ++pe) {
            const auto op = findFrom(*old, entryHint, pe.key());
            // A player with no earlier entry is sent whole, so clients get all the fields at once.
            if (op == old->end() || !op->is_object() || !pe->is_object()) {
                append(players, pe.key(), *pe);
                continue;
            }
            Json fields = objectWithRoom(pe->size());
            Json::const_iterator fieldHint = op->begin();
            for (auto f = pe->begin(); f != pe->end(); ++f) {
                const auto of = findFrom(*op, fieldHint, f.key());
                if (f.key() == "computeVal" && of != op->end() && of->is_object() && f->is_object()) {
                    Json cv = objectWithRoom(f->size());
                    Json::const_iterator cvHint = of->begin();
                    for (auto c = f->begin(); c != f->end(); ++c) {
                        const auto oc = findFrom(*of, cvHint, c.key());
                        if (oc == of->end() || *oc != *c) append(cv, c.key(), *c);
                    }
                    if (!cv.empty()) append(fields, f.key(), std::move(cv));
                } else if (of == op->end() || *of != *f) {
                    append(fields, f.key(), *f);
                }
            }
            // A player without changes is left out altogether, and so is the whole players object
            // when no player changed.
            if (!fields.empty()) append(players, pe.key(), std::move(fields));
        }
        if (!players.empty()) append(d, key, std::move(players));
    }
    return d;
}

Table::Table(TableConfig config, std::uint64_t seed) : cfg_(std::move(config)), seeds_(seed) {
    // Out-of-range settings fall back to the nearest workable value.
    cfg_.boot = std::max<Chips>(cfg_.boot, 1);
    // Zero means "no limit" for these settings, so negative values become 0.
    cfg_.maxBet = std::max<Chips>(cfg_.maxBet, 0);
    cfg_.potLimit = std::max<Chips>(cfg_.potLimit, 0);
    cfg_.maxChaal = std::max<Chips>(cfg_.maxChaal, 0);
    cfg_.maxBlind = std::max(cfg_.maxBlind, 0);
    cfg_.maxXFactor = std::max(cfg_.maxXFactor, 1);
    cfg_.autoPackLimit = std::max(cfg_.autoPackLimit, 1);
    // The first chaal of a deal costs twice the boot, so a cap below that would not even cover the
    // opening price. With a boot of 10, a maxBet of 15 becomes 20, while 0 stays 0.
    if (cfg_.maxBet > 0) cfg_.maxBet = std::max(cfg_.maxBet, 2 * cfg_.boot);
    if (cfg_.maxChaal > 0) cfg_.maxChaal = std::max(cfg_.maxChaal, 2 * cfg_.boot);
    if (cfg_.catalogue.empty()) cfg_.catalogue = builtInVariations();
    // An unknown configured code falls back to the first entry. The code is then written back from
    // the chosen entry, so begin can find it when no code is given.
    variationIndex_ = 0;
    for (std::size_t i = 0; i < cfg_.catalogue.size(); ++i)
        if (cfg_.catalogue[i].variationCode == cfg_.variationCode) variationIndex_ = i;
    cfg_.variationCode = cfg_.catalogue[variationIndex_].variationCode;
    rules_ = variation().rules;
    // Gives the first difference a record to be compared with.
    published_ = tableState();
}

Result Table::refuse(Refusal why) const {
    Result r;
    r.refusal = why;
    return r;
}

// Seat numbers start at 1 and the array at 0. A player who has left during a deal is still found,
// so callers that need a present player also test `left`. The pointer is good only until the seat
// is reset.
Table::Player* Table::find(int id) {
    if (id < 1 || id > kSeatCount || !seats_[id - 1]) return nullptr;
    return &*seats_[id - 1];
}

const Table::Player* Table::find(int id) const {
    if (id < 1 || id > kSeatCount || !seats_[id - 1]) return nullptr;
    return &*seats_[id - 1];
}

int Table::activeCount() const {
    int n = 0;
    for (const auto& s : seats_)
        if (s && active(*s)) ++n;
    return n;
}

// Walks upwards round the table and returns 0 when no other seat is active. fromId need not be
// active itself, so the walk also works from a seat that has just packed. From 0, before any
// dealer exists, the first seat looked at is 1.
int Table::nextActive(int fromId) const {
    for (int k = 1; k <= kSeatCount; ++k) {
        const int id = (fromId - 1 + k + kSeatCount) % kSeatCount + 1;
        const Player* p = find(id);
        if (p && active(*p) && id != fromId) return id;
    }
    return 0;
}

int Table::prevActive(int fromId) const {
    for (int k = 1; k <= kSeatCount; ++k) {
        // The remainder of a negative number is negative in C++, so the seat count is added before
        // the second remainder. One step back from seat 1 gives the last seat.
        const int id = ((fromId - 1 - k) % kSeatCount + kSeatCount) % kSeatCount + 1;
        const Player* p = find(id);
        if (p && active(*p) && id != fromId) return id;
    }
    return 0;
}

// While a side show waits for its answer, currentId_ stays with the asker but the clock runs for
// the player who was asked.
int Table::awaitedPlayerId() const {
    if (phase_ == Phase::SideShowPending) return sideShowWhom_;
    return phase_ == Phase::Betting ? currentId_ : 0;
}

// The cap applies to what a chaal costs, that is twice the stake. maxBet counts only at a limit
// table; when both limits are set, the smaller one holds.
Chips Table::chaalCap() const {
    Chips cap = kNoCap;
    if (cfg_.isLimit && cfg_.maxBet > 0) cap = std::min(cap, cfg_.maxBet);
    if (cfg_.maxChaal > 0) cap = std::min(cap, cfg_.maxChaal);
    return cap;
}

// Players who left during the deal keep their seat until it ends but are not counted here.
std::vector<int> Table::seatedIds() const {
    std::vector<int> ids;
    for (const auto& s : seats_)
        if (s && !s->left) ids.push_back(s->id);
    return ids;
}

std::vector<int> Table::activeIds() const {
    std::vector<int> ids;
    for (const auto& s : seats_)
        if (s && active(*s)) ids.push_back(s->id);
    return ids;
}

// A copy taken at the time of the call; later actions do not change it.
std::optional<PlayerView> Table::player(int playerId) const {
    const Player* p = find(playerId);
    if (!p) return std::nullopt;
    PlayerView v;
    v.playerId = p->id;
    v.userId = p->userId;
    v.username = p->name;
    v.balance = p->balance;
    v.inDeal = p->inDeal;
    v.packed = p->packed;
    v.seen = p->seen;
    v.left = p->left;
    v.blindsPlayed = p->blindsPlayed;
    v.autoPackedCnt = p->autoPackedCnt;
    v.lastAction = p->lastAction;
    v.putIn = p->putIn;
    return v;
}

// Returns the hand whether or not its owner has looked at it, so the caller decides who may be
// shown it.
std::vector<Card> Table::cardsOf(int playerId) const {
    const Player* p = find(playerId);
    return p ? p->hand : std::vector<Card>{};
}

// Boot, bets and wins only move chips between balances and the pot and leave this sum as it was.
// Seating, grants and departures change it.
Chips Table::totalChips() const {
    Chips total = pot_;
    for (const auto& s : seats_)
        if (s) total += s->balance;
    return total;
}

ComputeVal Table::computeVal(int playerId) const {
    ComputeVal cv;
    const Player* p = find(playerId);
    if (!p || !active(*p) || !dealRunning()) return cv;
    // stake_ is the price of a blind bet, and a player who has seen his cards pays double. At a
    // stake of 10, blind is 10 and chaal 20, a raise costs 20 unseen or 40 seen, and a show 10 or
    // 20. These must agree with checkStake at an xFactor of 1.
    cv.blind = stake_;
    cv.chaal = 2 * stake_;
    cv.raise = p->seen ? 4 * stake_ : 2 * stake_;
    cv.show = p->seen ? 2 * stake_ : stake_;
    cv.sideshow = 2 * stake_;
    return cv;
}

bool Table::isShowPossible(int playerId) const {
    const Player* p = find(playerId);
    // Tells only whether the rules allow a show; whether the player can pay for it is tested in
    // checkStake.
    return phase_ == Phase::Betting && p && active(*p) && currentId_ == playerId && activeCount() == 2;
}

bool Table::isSideShowPossible(int playerId) const {
    const Player* p = find(playerId);
    if (phase_ != Phase::Betting || !p || !active(*p) || currentId_ != playerId || !p->seen ||
        activeCount() < 3)
        return false;
    // The one asked is the nearest active player before the asker, and he too must have seen his
    // cards. act picks him with the same prevActive call, so both must keep using the same walk.
    const Player* prev = find(prevActive(playerId));
    return prev && prev->seen;
}

int Table::blindCnt(int playerId) const {
    const Player* p = find(playerId);
    if (!p || !active(*p) || p->seen || !dealRunning()) return 0;
    // With no blind limit, or when cards may never be looked at, the count stays at 1 for as long
    // as the player is blind.
    if (!variation().canSeeCards || cfg_.maxBlind == 0) return 1;
    // With a limit of 4 and one blind stake played, 3 remain.
    return std::max(1, cfg_.maxBlind - p->blindsPlayed);
}

std::string Table::modeOf(const Player& p) const {
    // Tested first because a player who leaves during a deal still counts as dealt in and packed.
    if (p.left) return "exit";
    if (!p.inDeal) return "waiting";
    return p.packed ? "packed" : "playing";
}

Json Table::playerEntry(const Player& p) const {
    const ComputeVal cv = computeVal(p.id);
    // The fields are written in a fixed order, which lets recordDiff find most of them at its
    // hint.
    Json e = objectWithRoom(15);
    e["id"] = p.id;
    e["table_id"] = cfg_.tableId;
    e["user_id"] = p.userId;
    e["username"] = p.name;
    e["avatar"] = p.avatar;
    e["balance"] = p.balance;
    e["mode"] = modeOf(p);
    e["lastAction"] = p.lastAction;
    e["isCardSeen"] = p.seen;
    e["isShowPossible"] = isShowPossible(p.id);
    e["isSideShowPossible"] = isSideShowPossible(p.id);
    e["blindCnt"] = blindCnt(p.id);
    e["autoPackedCnt"] = p.autoPackedCnt;
    e["computeVal"] = computeValJson(cv);
    // finish sets reveal and begin clears it, so no cards appear here while a deal is being
    // played.
    if (p.reveal != Player::Reveal::None)
        e["cards"] = p.reveal == Player::Reveal::Hand ? handJson(p) : noHand();
    return e;
}

// Serves both as the full record sent at the start of a deal and as the basis for each difference.
// It goes to everybody, so it must not hold cards that are still hidden.
Json Table::tableState() const {
    Json players = objectWithRoom(kSeatCount);
    for (const auto& s : seats_)
        if (s) players[std::to_string(s->id)] = playerEntry(*s);
    Json j = objectWithRoom(17);
    j["players"] = std::move(players);
    j["currentPlayerId"] = currentId_;
    j["dealerId"] = dealerId_;
    j["actionPlayerId"] = actionId_;
    j["potValue"] = pot_;
    j["betAmount"] = stake_;
    j["ownerId"] = cfg_.ownerId;
    j["preSideShowRequest"] = phase_ == Phase::SideShowPending;
    j["isLimit"] = cfg_.isLimit ? 1 : 0;
    j["bet"] = cfg_.maxBet;
    j["pot"] = cfg_.potLimit;
    j["boot"] = cfg_.boot;
    j["blind"] = cfg_.maxBlind;
    j["chaal"] = cfg_.maxChaal;
    j["variationCode"] = variation().variationCode;
    j["dealType"] = variation().dealType;
    j["dealCardCount"] = variation().dealCardCount;
    return j;
}

// playerHands holds the cards as dealt; finalHands holds the ones that count, with wild cards
// already replaced and the unused cards dropped.
Json Table::handJson(const Player& p) const {
    Json finalHands = objectWithRoom(4);
    finalHands["cards"] = cardsToJson(p.value.cards);
    finalHands["modifiedHand"] = trueFalse(p.value.modified);
    finalHands["displayValue"] = p.value.displayValue;
    finalHands["handType"] = static_cast<int>(p.value.reportedType);
    Json j = objectWithRoom(2);
    j["playerHands"] = cardsToJson(p.hand);
    j["finalHands"] = std::move(finalHands);
    return j;
}

// Holds the player's full hand, so it may go only to him.
Json Table::handRecordOf(const Player& p) const {
    const ComputeVal cv = computeVal(p.id);
    Json j = objectWithRoom(5);
    j["playerId"] = p.id;
    j["cards"] = handJson(p);
    j["computeVal"] = computeValJson(cv);
    j["isShowPossible"] = trueFalse(isShowPossible(p.id));
    j["isSideShowPossible"] = trueFalse(isSideShowPossible(p.id));
    return j;
}

Json Table::handRecord(int playerId) const {
    const Player* p = find(playerId);
    // nullptr becomes JSON null. A player who has not looked at his cards gets nothing from here.
    if (!p || !p->inDeal || p->hand.empty() || !p->seen) return nullptr;
    return handRecordOf(*p);
}

Json Table::timerPayload() const {
    Json j;
    j["currentPlayerId"] = currentId_;
    // The two ids are the same during betting and differ while a side show is pending.
    j["playerId"] = awaitedPlayerId();
    j["preSideShowRequest"] = phase_ == Phase::SideShowPending;
    return j;
}

std::vector<Outgoing> Table::openCardEvents(int forPlayerId) const {
    std::vector<Outgoing> out;
    // Also answers after the round has ended, when the open cards still lie on the table.
    if (!dealRunning() && phase_ != Phase::Finished) return out;
    if (!tableCards_.empty()) out.push_back({"tableCards", cardsToJson(tableCards_), Recipients::all()});
    const Variation& v = variation();
    if (v.openCards <= 0) return out;
    for (const auto& s : seats_) {
        if (!s || !s->inDeal || s->hand.empty()) continue;
        // forPlayerId is the player the events are meant for. begin passes 0, which matches no
        // seat, and relies on the recipients of each event to keep the cards from their owner.
        if (v.openToOthersOnly && s->id == forPlayerId) continue;
        std::vector<Card> open;
        for (const Card& c : s->hand)
            if (c.isOpen) open.push_back(c);
        Json j;
        j["playerIndex"] = s->id;
        j["cards"] = cardsToJson(open);
        out.push_back(
            {"faceup", std::move(j), v.openToOthersOnly ? Recipients::allBut({s->id}) : Recipients::all()});
    }
    return out;
}

void Table::ledger(Result& r, LedgerKind kind, const Player& p, Chips amount, std::string note) {
    LedgerEntry e{kind, p.id, p.userId, amount, std::move(note)};
    // The entry goes to the caller's Result and to the list for the whole deal, which begin
    // clears. The copy has to be made before the move below. Amounts are never negative; the kind
    // tells which way the chips went.
    r.ledger.push_back(e);
    dealLedger_.push_back(std::move(e));
}

void Table::publishAction(Result& r) {
    if (!emit_) return;
    Json now = tableState();
    // Deals of the full-record type send the complete state; the others send just what changed
    // since published_.
    Json payload = variation().dealType == kDealTypeFullRecord ? now : recordDiff(published_, now);
    r.events.push_back({"action", std::move(payload), Recipients::all()});
    // Must follow each record sent. If it lagged behind, the next difference would repeat old
    // changes; if it ran ahead, clients would miss some.
    published_ = std::move(now);
}

void Table::emitTimer(Result& r) {
    if (emit_ && dealRunning()) r.events.push_back({"timer", timerPayload(), Recipients::all()});
}

void Table::emitSeen(Result& r, const Player& p) {
    if (!emit_) return;
    // The hand goes to its owner alone, while the others learn just that he has looked.
    r.events.push_back({"card-seen", handRecordOf(p), Recipients::only({p.id})});
    r.events.push_back({"cardSeenPlayer", Json{{"playerId", p.id}}, Recipients::all()});
}

// Only marks the player. The caller must then see whether one contender is left and either finish
// the deal or pass the turn on.
void Table::packOut(Player& p) {
    p.packed = true;
    p.lastAction = "Packed";
}

// May run only when no deal is going on, because chips already put in by a departed player are
// still tracked at his seat. It destroys those players, so pointers to them must not be used
// afterwards.
void Table::removeLeft() {
    for (auto& s : seats_)
        if (s && s->left) s.reset();
}

// ---- seating ---------------------------------------------------------------------------------------------

Result Table::seat(const SeatRequest& req) {
    // The seat number has to be checked first, since it indexes the array below.
    if (req.playerId < 1 || req.playerId > kSeatCount) return refuse(Refusal::InvalidSeat);
    if (req.balance < 0 || req.balance > kMaxBalance) return refuse(Refusal::InvalidAmount);
    if (seats_[req.playerId - 1]) {
        // A departed player's seat stays taken until the deal is over.
        if (!seats_[req.playerId - 1]->left || dealRunning()) return refuse(Refusal::SeatTaken);
        seats_[req.playerId - 1].reset();
    }
    // One user may hold one seat; an entry marked as left does not block him from sitting down
    // again.
    for (const auto& s : seats_)
        if (s && !s->left && s->userId == req.userId) return refuse(Refusal::UserAlreadySeated);
    Player p;
    p.id = req.playerId;
    p.userId = req.userId;
    p.name = req.username;
    p.avatar = req.avatar;
    p.balance = req.balance;
    p.lastAction = dealRunning() ? "WaitingToJoin" : "no-action";
    seats_[req.playerId - 1] = std::move(p);
    return Result{};
}

Result Table::addChips(int playerId, Chips amount) {
    Player* p = find(playerId);
    if (!p || p->left) return refuse(Refusal::NotSeated);
    // Comparing with the room that is left, rather than adding first, keeps the test itself from
    // overflowing.
    if (amount < 0 || amount > kMaxBalance - p->balance) return refuse(Refusal::InvalidAmount);
    Result r;
    p->balance += amount;
    ledger(r, LedgerKind::Grant, *p, amount);
    return r;
}

// Returns to betting without moving the turn, which the caller must do. The stake paid for the
// request stays in the pot.
void Table::cancelSideShow(Result& r) {
    phase_ = Phase::Betting;
    sideShowWho_ = sideShowWhom_ = 0;
    if (emit_) r.events.push_back({"side-show-close", Json::object(), Recipients::all()});
}

Result Table::unseat(int playerId, LeaveKind kind) {
    Player* p = find(playerId);
    if (!p || p->left) return refuse(Refusal::NotSeated);
    Result r;
    const bool running = dealRunning();
    // Must be taken before the player is packed, because afterwards he no longer counts as active.
    const bool wasActive = running && active(*p);
    int resumeFrom = 0;  // the turn moves on from this seat
    if (wasActive) {
        // If either side of a pending side show leaves, the request falls and play goes on after
        // the asker. If a bystander leaves, the request stands.
        if (phase_ == Phase::SideShowPending && (playerId == sideShowWho_ || playerId == sideShowWhom_)) {
            resumeFrom = sideShowWho_;
            cancelSideShow(r);
        } else if (currentId_ == playerId) {
            resumeFrom = playerId;
        }
        packOut(*p);
        actionId_ = playerId;
    }
    // The ledger records the chips he takes away before the balance is cleared. What he has put
    // into the pot stays there.
    if (p->balance > 0) ledger(r, LedgerKind::Departure, *p, p->balance);
    p->balance = 0;
    p->left = true;
    if (emit_) {
        Json rec;
        if (kind == LeaveKind::AutoPacked) {
            rec["playerId"] = playerId;
        } else {
            rec["playerId"] = playerId;
            rec["userId"] = p->userId;
            rec["userName"] = p->name.empty() ? std::string("null") : p->name;
            rec["mode"] = "exit";
            // left is already set, so the count no longer includes the leaver.
            rec["playerCount"] = static_cast<int>(seatedIds().size());
        }
        // Indexed by the numeric value of LeaveKind, so the order must follow that enum.
        const char* names[] = {"leave", "standUpUser", "autoPackedExitUser"};
        // Placed at the front so that clients hear of the departure before the side-show-close
        // that cancelSideShow may have added.
        r.events.insert(r.events.begin(), {names[static_cast<int>(kind)], std::move(rec), Recipients::all()});
    }
    if (!running) {
        // Outside a deal the seat is freed at once; p points to nothing after this.
        seats_[playerId - 1].reset();
        return r;
    }
    // The last player in takes the pot without showing his hand.
    if (wasActive && activeCount() <= 1) {
        finish(r, activeIds(), false, 0);
    } else if (resumeFrom) {
        advanceFrom(r, resumeFrom);
    } else {
        // He was neither to act nor part of a side show, so the turn and its timer stay as they
        // are.
        publishAction(r);
    }
    return r;
}

// ---- dealing ---------------------------------------------------------------------------------------------

Result Table::startDeal(std::optional<std::uint64_t> seed, const std::string& variationCode) {
    return begin(nullptr, seed, variationCode);
}

Result Table::startDealWithDeck(const std::vector<Card>& deck, const std::string& variationCode) {
    if (dealRunning()) return refuse(Refusal::DealInProgress);
    // Each valid card marks slot suit * 16 + rank, at most 3 * 16 + 14 = 62. A deck of 52 cards
    // that fills 52 slots holds each card exactly once.
    std::vector<bool> present(64, false);
    for (const Card& c : deck)
        if (c.rank >= 2 && c.rank <= kAce && static_cast<int>(c.suit) < 4)
            present[static_cast<std::size_t>(static_cast<int>(c.suit) * 16 + c.rank)] = true;
    int distinct = 0;
    for (bool b : present) distinct += b;
    if (deck.size() != 52 || distinct != 52) return refuse(Refusal::InvalidDeck);
    return begin(&deck, std::nullopt, variationCode);
}

Result Table::begin(const std::vector<Card>* givenDeck, std::optional<std::uint64_t> seed,
                    const std::string& variationCode) {
    if (dealRunning()) return refuse(Refusal::DealInProgress);
    const std::string code = variationCode.empty() ? cfg_.variationCode : variationCode;
    // An index equal to the catalogue size means "not found".
    std::size_t index = cfg_.catalogue.size();
    for (std::size_t i = 0; i < cfg_.catalogue.size(); ++i)
        if (cfg_.catalogue[i].variationCode == code) index = i;
    if (index == cfg_.catalogue.size()) return refuse(Refusal::UnknownVariation);
    int eligible = 0;
    // Refusals come before the first change, so a refused start leaves the last round's state as
    // it was.
    for (const auto& s : seats_)
        if (s && !s->left && s->balance >= cfg_.boot) ++eligible;
    if (eligible < 2) return refuse(Refusal::NotEnoughPlayers);

    Result r;
    removeLeft();
    variationIndex_ = index;
    const Variation& v = variation();
    dealLedger_.clear();
    pot_ = 0;
    stake_ = cfg_.boot;
    sideShowWho_ = sideShowWhom_ = 0;
    actionId_ = 0;
    tableCards_.clear();
    for (auto& s : seats_) {
        if (!s) continue;
        Player& p = *s;
        // A player who cannot pay the boot stays seated but sits this deal out, and is listed in
        // notDealt.
        p.inDeal = p.balance >= cfg_.boot;
        p.packed = p.seen = false;
        p.blindsPlayed = 0;
        p.hand.clear();
        p.value = HandValue{};
        p.reveal = Player::Reveal::None;
        p.putIn = 0;
        p.lastAction = p.inDeal ? "no-action" : "WaitingToJoin";
        if (!p.inDeal) r.notDealt.push_back(p.id);
    }
    phase_ = Phase::Betting;  // makes the dealt players active for the seat walks below
    // The deal passes to the next seat that takes part; in the first deal the search starts at
    // seat 1.
    dealerId_ = nextActive(dealerId_);

    // A given deck is recorded with seed 0. Otherwise the caller's seed is used, or the next one
    // from the table's own generator, and it is reported when the round ends.
    dealSeed_ = givenDeck ? 0 : seed ? *seed : seeds_.next();
    std::vector<Card> deck = givenDeck ? *givenDeck : shuffledDeck(dealSeed_);
    for (Card& c : deck) c.isJoker = c.isBurst = c.isOpen = false;
    std::size_t top = 0;
    std::vector<int> order;
    // Starts after the dealer and stops on coming back to the first seat, so the dealer is last.
    // The check for two eligible players ensures that the walk finds somebody each time.
    for (int id = nextActive(dealerId_); order.empty() || id != order.front(); id = nextActive(id))
        order.push_back(id);
    dealtOrder_ = order;
    // One card to each player per round, from the front of the deck. Three players with three
    // cards use deck[0] to deck[8], and the table card is deck[9].
    for (int round = 0; round < v.dealCardCount; ++round)
        for (int id : order) find(id)->hand.push_back(deck[top++]);

    // A copy for this deal: the rank of the table card is added to it below and must not get into
    // the catalogue.
    rules_ = v.rules;
    if (v.tableCard != TableCardRole::None) {
        Card c = deck[top++];
        c.isOpen = true;
        if (v.tableCard == TableCardRole::Joker) {
            rules_.wildRanks |= HandRules::rankBit(c.rank);
            c.isJoker = true;
        } else {
            rules_.burstRanks |= HandRules::rankBit(c.rank);
            c.isBurst = true;
        }
        tableCards_.push_back(c);
    }
    for (int id : order) {
        Player& p = *find(id);
        // Hands are marked and valued only now because the table card may have made a rank wild or
        // burst.
        markCards(p.hand, rules_);
        for (int i = 0; i < v.openCards && i < static_cast<int>(p.hand.size()); ++i)
            p.hand[p.hand.size() - 1 - static_cast<std::size_t>(i)].isOpen = true;
        // Worked out once per deal; side shows and the showdown compare this stored value. The
        // open flags are set before it because the value keeps copies of the cards.
        p.value = evaluate(p.hand, rules_);
    }
    // Boot, in seat order.
    for (auto& s : seats_) {
        if (!s || !s->inDeal) continue;
        s->balance -= cfg_.boot;
        s->putIn += cfg_.boot;
        pot_ += cfg_.boot;
        ledger(r, LedgerKind::Boot, *s, cfg_.boot);
    }
    // The first player after the dealer opens the betting.
    currentId_ = order.front();

    if (emit_) {
        // With 100 chips and a boot of 10, the opening record shows 100, and the first difference
        // after it brings the new balance.
        published_ = tableState();
        // The deal's full record shows the balances the players brought to it: clients count what each puts
        // in from there (the boot included) and take the balances after the boot from the next records.
        for (const auto& s : seats_)
            if (s && s->inDeal)
                published_["players"][std::to_string(s->id)]["balance"] = s->balance + cfg_.boot;
        r.events.push_back({"roundInit", published_, Recipients::all()});
        for (Outgoing& o : openCardEvents(0)) r.events.push_back(std::move(o));
        for (int id : r.notDealt)
            r.events.push_back({"notEnoughBalance", Json{{"playerId", id}}, Recipients::only({id})});
        emitTimer(r);
    }
    return r;
}

// ---- betting ---------------------------------------------------------------------------------------------

Refusal Table::checkStake(const Player& p, ActionWord word, int xFactor, Chips& amount,
                          Chips& newStake) const {
    // Works out the price and the new stake without changing the table, so botView can use it to
    // try out moves. The outputs may be filled even when the move is refused.
    amount = 0;
    newStake = stake_;
    const bool multiple = word == ActionWord::Blind || word == ActionWord::Raise;
    // Only blind and raise take a multiple, and not at a limit table.
    const int maxX = multiple && !cfg_.isLimit ? cfg_.maxXFactor : 1;
    if (xFactor < 1 || xFactor > maxX) return Refusal::InvalidXFactor;
    switch (word) {
        case ActionWord::Packed:
            return Refusal::None;
        case ActionWord::Blind:
            if (p.seen) return Refusal::NotBlind;
            if (!mulChips(stake_, xFactor, amount)) return Refusal::InsufficientBalance;
            newStake = amount;
            break;
        case ActionWord::Chaal:
            if (!p.seen) return Refusal::NotSeen;
            // A chaal matches the stake at the seen player's double price and leaves the stake as
            // it is.
            amount = 2 * stake_;
            break;
        case ActionWord::Raise: {
            Chips base = 0;
            // A raise at least doubles the stake. With a stake of 10 and an xFactor of 3 the new
            // stake is 60; a blind player pays 60 and a seen one 120.
            if (!mulChips(stake_, 2 * static_cast<Chips>(xFactor), base)) return Refusal::InsufficientBalance;
            newStake = base;
            if (p.seen) {
                if (!mulChips(base, 2, amount)) return Refusal::InsufficientBalance;
            } else {
                amount = base;
            }
            break;
        }
        case ActionWord::Show:
            if (!isShowPossible(p.id)) return Refusal::ShowNotPossible;
            amount = p.seen ? 2 * stake_ : stake_;
            break;
        case ActionWord::SideShow:
            if (!p.seen) return Refusal::NotSeen;
            if (!isSideShowPossible(p.id)) return Refusal::SideShowNotPossible;
            amount = 2 * stake_;
            break;
    }
    // Only a growing stake is tested, so plain blind and chaal bets go through even at the cap.
    // With a cap of 100 and a stake of 20, a new stake of 40 passes as 80, and 80 fails as 160.
    // The limit of a quarter of the largest value keeps the fourfold price in computeVal from
    // overflowing, and must be tested before doubling.
    if (newStake > stake_ && (newStake > kNoCap / 4 || 2 * newStake > chaalCap())) return Refusal::StakeLimit;
    if (amount > p.balance) return Refusal::InsufficientBalance;
    return Refusal::None;
}

void Table::applyStake(Result& r, Player& p, ActionWord word, int xFactor) {
    Chips amount = 0, newStake = stake_;
    // Repeats the sum for its outputs and ignores the verdict, so act must have accepted the move
    // before.
    checkStake(p, word, xFactor, amount, newStake);
    // Packing costs nothing and so leaves no ledger entry.
    if (amount > 0) {
        p.balance -= amount;
        p.putIn += amount;
        pot_ += amount;
        ledger(r, LedgerKind::Bet, p, amount, actionWordText(word));
    }
    stake_ = std::max(stake_, newStake);
    // An unseen raise uses up one of the allowed blind stakes just as a blind bet does.
    if (!p.seen && (word == ActionWord::Blind || word == ActionWord::Raise)) ++p.blindsPlayed;
    p.lastAction = lastActionOf(word);
    actionId_ = p.id;
}

Result Table::act(int playerId, std::string_view action, int xFactor) {
    ActionWord word;
    if (!parseActionWord(action, word)) {
        // An empty seat is reported before an unknown word.
        if (!find(playerId)) return refuse(Refusal::NotSeated);
        return refuse(Refusal::UnknownAction);
    }
    return act(playerId, word, xFactor);
}

Result Table::act(int playerId, ActionWord word, int xFactor) {
    Player* p = find(playerId);
    if (!p || p->left) return refuse(Refusal::NotSeated);
    if (!dealRunning()) return refuse(Refusal::NoDeal);
    if (!active(*p)) return refuse(Refusal::NotInDeal);
    // While an answer is awaited nobody may act, not even the asker, whose turn it still is.
    if (phase_ == Phase::SideShowPending) return refuse(Refusal::SideShowPending);
    if (currentId_ != playerId) return refuse(Refusal::NotYourTurn);
    Chips amount = 0, newStake = 0;
    // The last test before anything changes; from here on the action goes through.
    if (const Refusal why = checkStake(*p, word, xFactor, amount, newStake); why != Refusal::None)
        return refuse(why);

    Result r;
    // An action of his own ends a player's series of timeouts.
    p->autoPackedCnt = 0;
    applyStake(r, *p, word, xFactor);
    switch (word) {
        case ActionWord::Packed:
            // applyStake has set only the last action; this takes the player out of the contest.
            packOut(*p);
            if (activeCount() <= 1) {
                finish(r, activeIds(), false, 0);
            } else {
                advanceFrom(r, playerId);
            }
            break;
        case ActionWord::Show:
            // Passing the asker's id makes him lose a tie.
            finish(r, activeIds(), true, playerId);
            break;
        case ActionWord::SideShow:
            // If the price of the side show fills the pot to its limit, the deal ends in a
            // showdown of all active players and the request is never made.
            if (cfg_.potLimit > 0 && pot_ >= cfg_.potLimit) {
                finish(r, activeIds(), true, 0);
                break;
            }
            // Set before publishing so that the record reports the request as pending. currentId_
            // stays with the asker, as the turn later moves on from him.
            phase_ = Phase::SideShowPending;
            sideShowWho_ = playerId;
            sideShowWhom_ = prevActive(playerId);
            publishAction(r);
            if (emit_) {
                Json req;
                req["who"] = sideShowWho_;
                req["whom"] = sideShowWhom_;
                req["whoBalance"] = p->balance;
                r.events.push_back({"side-show-request", std::move(req), Recipients::all()});
            }
            emitTimer(r);
            break;
        default:
            // Blind, chaal and raise end up here.
            afterStake(r, *p);
            break;
    }
    return r;
}

void Table::afterStake(Result& r, Player& actor) {
    // Having put in his last allowed blind stake, the player is shown his cards.
    const bool forcedSee =
        !actor.seen && variation().canSeeCards && cfg_.maxBlind > 0 && actor.blindsPlayed >= cfg_.maxBlind;
    // Set before the state is published, so that the record already shows the player as seen and
    // with the doubled prices.
    if (forcedSee) actor.seen = true;
    if (cfg_.potLimit > 0 && pot_ >= cfg_.potLimit) {
        // A full pot forces a showdown in which nobody asked, so equal best hands share the pot.
        finish(r, activeIds(), true, 0);
        return;
    }
    // The turn must move before the state is published, or clients would still see the old player
    // to act.
    currentId_ = nextActive(actor.id);
    publishAction(r);
    if (forcedSee) emitSeen(r, actor);
    emitTimer(r);
}

void Table::advanceFrom(Result& r, int fromId) {
    currentId_ = nextActive(fromId);
    publishAction(r);
    emitTimer(r);
}

Result Table::seeCards(int playerId) {
    Player* p = find(playerId);
    if (!p || p->left) return refuse(Refusal::NotSeated);
    if (!dealRunning()) return refuse(Refusal::NoDeal);
    if (!active(*p)) return refuse(Refusal::NotInDeal);
    if (!variation().canSeeCards) return refuse(Refusal::CannotSeeCards);
    // It need not be the player's turn, and he may look while a side show is pending.
    Result r;
    // Asking again returns the hand without telling the table a second time.
    if (!p->seen) {
        p->seen = true;
        if (emit_) r.events.push_back({"cardSeenPlayer", Json{{"playerId", p->id}}, Recipients::all()});
        publishAction(r);
    }
    // The hand goes back as the reply to the request, not as an event, so other players do not
    // receive it.
    if (emit_) r.reply = handRecordOf(*p);
    return r;
}

Result Table::answerSideShow(int playerId, bool accept) {
    if (!find(playerId)) return refuse(Refusal::NotSeated);
    if (phase_ != Phase::SideShowPending) return refuse(Refusal::NoSideShowRequest);
    if (playerId != sideShowWhom_) return refuse(Refusal::NotAskedPlayer);
    Result r;
    const int who = sideShowWho_;
    const int whom = sideShowWhom_;
    if (!accept) {
        cancelSideShow(r);
        // A refusal costs nobody his hand: both stay in, and the turn passes on from the asker.
        advanceFrom(r, who);
        return r;
    }
    // Both seats are still filled and active, because unseat cancels the request when either one
    // leaves.
    Player& a = *find(who);
    Player& b = *find(whom);
    // The asker loses a tie.
    Player& winner = compareHands(a.value, b.value) > 0 ? a : b;
    Player& loser = &winner == &a ? b : a;
    packOut(loser);
    // The request must be closed before finish or publishAction, or the record would still show it
    // as pending.
    phase_ = Phase::Betting;
    sideShowWho_ = sideShowWhom_ = 0;
    if (emit_) {
        Json cards = Json::object();
        cards[std::to_string(a.id)] = handJson(a);
        cards[std::to_string(b.id)] = handJson(b);
        Json priv;
        priv["winnerPlayerId"] = winner.id;
        priv["cards"] = std::move(cards);
        Json pub;
        pub["winnerPlayerId"] = winner.id;
        pub["cards"] = Json::object();
        // The two players see both hands; the rest learn only who won.
        r.events.push_back({"side-show-server-response", std::move(priv), Recipients::only({a.id, b.id})});
        r.events.push_back({"side-show-server-response", std::move(pub), Recipients::allBut({a.id, b.id})});
    }
    if (emit_) r.events.push_back({"side-show-close", Json::object(), Recipients::all()});
    // Somebody may have left while the answer was awaited: the winner can be the last one in.
    if (activeCount() <= 1) {
        finish(r, activeIds(), false, 0);
        return r;
    }
    // The turn goes on from the asker whichever of the two has lost.
    currentId_ = nextActive(who);
    publishAction(r);
    emitTimer(r);
    return r;
}

Result Table::timeout(int playerId) {
    Player* p = find(playerId);
    if (!p || p->left) return refuse(Refusal::NotSeated);
    if (!dealRunning()) return refuse(Refusal::NoDeal);
    if (phase_ == Phase::SideShowPending) {
        if (playerId != sideShowWhom_) return refuse(Refusal::NotYourTurn);
        // Silence counts as a refusal of the side show. It does not pack the player or add to his
        // timeouts.
        return answerSideShow(playerId, false);
    }
    if (playerId != currentId_) return refuse(Refusal::NotYourTurn);
    Result r;
    ++p->autoPackedCnt;
    // Only reports that the player is due to stand up; the caller has to unseat him.
    if (p->autoPackedCnt >= cfg_.autoPackLimit) r.standUpDue.push_back(playerId);
    packOut(*p);
    actionId_ = playerId;
    if (activeCount() <= 1) {
        finish(r, activeIds(), false, 0);
    } else {
        advanceFrom(r, playerId);
    }
    return r;
}

Result Table::voidDeal() {
    if (!dealRunning()) return refuse(Refusal::NoDeal);
    Result r;
    if (phase_ == Phase::SideShowPending) cancelSideShow(r);
    for (auto& s : seats_) {
        // putIn is tracked for everybody who paid into this deal, the departed included, so these
        // returns bring the pot back to 0.
        if (!s || s->putIn <= 0) continue;
        // A departed player's balance has already been paid out and cleared, so his share is
        // recorded only in the ledger.
        if (!s->left) s->balance += s->putIn;
        pot_ -= s->putIn;
        ledger(r, LedgerKind::Return, *s, s->putIn);
        s->putIn = 0;
    }
    currentId_ = 0;
    phase_ = Phase::Finished;
    publishAction(r);
    // Comes after publishing, so that the last record still lists those who left.
    removeLeft();
    return r;
}

// ---- round end -------------------------------------------------------------------------------------------

void Table::finish(Result& r, std::vector<int> contenders, bool showdown, int askerId) {
    // The last action is shown with nobody to act; the round-end record then names the winner.
    currentId_ = 0;
    phase_ = Phase::Finished;
    publishAction(r);

    std::vector<int> winners;
    if (!showdown || contenders.size() == 1) {
        // A showdown with one contender is no showdown: his hand stays hidden and the win is
        // recorded without a hand type.
        showdown = showdown && contenders.size() > 1;
        winners = contenders;
    } else if (askerId != 0 && contenders.size() == 2) {
        const int other = contenders[0] == askerId ? contenders[1] : contenders[0];
        // A tie goes to the player who was asked to show, so in this case the pot is never split.
        winners.push_back(compareHands(find(askerId)->value, find(other)->value) > 0 ? askerId : other);
    } else {
        std::int64_t best = std::numeric_limits<std::int64_t>::min();
        for (int id : contenders) best = std::max(best, find(id)->value.strength);
        // All hands equal to the best one win together.
        for (int id : contenders)
            if (find(id)->value.strength == best) winners.push_back(id);
    }
    // Payout order: from the seat after the dealer round the table.
    std::stable_sort(winners.begin(), winners.end(), [this](int x, int y) {
        // The seat after the dealer has distance 0 and the dealer himself the largest one.
        auto dist = [this](int id) { return (id - dealerId_ - 1 + kSeatCount) % kSeatCount; };
        return dist(x) < dist(y);
    });

    for (int id : contenders) {
        Player& p = *find(id);
        // Must be set before tableState below, which puts the hands, or blank ones, into the
        // closing record. Players who packed show nothing.
        p.reveal = showdown ? Player::Reveal::Hand : Player::Reveal::Blank;
    }
    if (emit_ && showdown) {
        Json list = Json::array();
        for (int id : contenders) {
            const Player& p = *find(id);
            Json e;
            e["id"] = id;
            Json hand = handJson(p);
            e["playerHands"] = std::move(hand["playerHands"]);
            e["finalHands"] = std::move(hand["finalHands"]);
            list.push_back(std::move(e));
        }
        Json all;
        all["cards"] = std::move(list);
        all["winnerPlayerId"] = winners;
        r.events.push_back({"allCards", std::move(all), Recipients::all()});
    }

    RoundEnd end;
    end.showdown = showdown;
    end.pot = pot_;
    end.seed = dealSeed_;
    // Split pots: every winner gets pot / n; the remainder goes one chip each to the first winners in payout
    // order.
    const Chips n = static_cast<Chips>(winners.size());
    // A pot of 100 with three winners pays 34, 33 and 33. The test of n avoids dividing by zero.
    const Chips share = n ? pot_ / n : 0;
    Chips remainder = n ? pot_ % n : 0;
    for (int id : winners) {
        Player& p = *find(id);
        const Chips amount = share + (remainder > 0 ? 1 : 0);
        if (remainder > 0) --remainder;
        p.balance += amount;
        ledger(r, LedgerKind::Win, p, amount);
        const HandType type = showdown ? p.value.reportedType : HandType::None;
        end.winners.push_back({id, p.userId, amount, type});
    }
    if (!winners.empty()) pot_ = 0;
    // The first winner in payout order is named as current player until the next deal.
    currentId_ = winners.empty() ? 0 : winners.front();

    if (emit_) {
        Json now = tableState();
        Json payload = recordDiff(published_, now);
        // Written in any case, because the difference leaves the field out when it has not
        // changed.
        payload["currentPlayerId"] = currentId_;
        Json list = Json::array();
        for (const Winner& w : end.winners)
            list.push_back(
                Json{{"id", w.playerId}, {"amount", w.amount}, {"handType", static_cast<int>(w.handType)}});
        payload["winners"] = std::move(list);
        r.events.push_back({"roundComplete", std::move(payload), Recipients::all()});
        published_ = std::move(now);
    }
    r.roundEnd = std::move(end);
    // Has to be last, since the closing record still lists the players who left during the deal.
    removeLeft();
}

// ---- bots ------------------------------------------------------------------------------------------------

BotView Table::botView(int playerId) const {
    // Collects what a person in this seat could know, so that a bot does not play with hidden
    // cards. An empty seat gives the default view.
    BotView v;
    v.playerId = playerId;
    const Player* p = find(playerId);
    if (!p) return v;
    v.balance = p->balance;
    v.pot = pot_;
    v.stake = stake_;
    v.isLimit = cfg_.isLimit;
    v.maxXFactor = cfg_.isLimit ? 1 : cfg_.maxXFactor;
    v.activePlayers = activeCount();
    v.rules = rules_;
    v.inDeal = dealRunning() && active(*p);
    // Without a part in the deal, the fields below keep their defaults and decideBot makes no
    // move.
    if (!v.inDeal) return v;
    const Variation& var = variation();
    v.myTurn = phase_ == Phase::Betting && currentId_ == playerId;
    v.mustAnswerSideShow = phase_ == Phase::SideShowPending && sideShowWhom_ == playerId;
    v.seen = p->seen;
    v.canSeeCards = var.canSeeCards;
    for (const Card& c : p->hand)
        if (p->seen || (c.isOpen && !var.openToOthersOnly)) v.ownCards.push_back(c);
    for (const auto& s : seats_) {
        // Open cards of players who have packed are left out, as they no longer compete.
        if (!s || s->id == playerId || !active(*s)) continue;
        std::vector<Card> open;
        for (const Card& c : s->hand)
            if (c.isOpen) open.push_back(c);
        if (!open.empty()) v.othersOpenCards.push_back(std::move(open));
    }
    v.computeVal = computeVal(playerId);
    v.showPossible = isShowPossible(playerId);
    v.sideShowPossible = isSideShowPossible(playerId);
    Chips amount = 0, newStake = 0;
    // Tries the multiples from the largest down and stops at the first accepted one. Balance and
    // stake cap are part of that test, and smaller multiples cost less, so the bot may choose any
    // value up to it. 0 means that no raise is possible.
    for (int x = v.maxXFactor; x >= 1 && !v.maxRaiseX; --x)
        if (checkStake(*p, ActionWord::Raise, x, amount, newStake) == Refusal::None) v.maxRaiseX = x;
    // A player who has seen his cards cannot bet blind, so the loop does not run for him.
    for (int x = v.maxXFactor; x >= 1 && !v.maxBlindX && !p->seen; --x)
        if (checkStake(*p, ActionWord::Blind, x, amount, newStake) == Refusal::None) v.maxBlindX = x;
    v.raiseAllowed = v.maxRaiseX > 0;
    return v;
}

}  // namespace mirvo::engine
