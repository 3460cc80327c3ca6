/*
 * Turns a table's event stream into hand history entries. OnTableEvent gathers events from
 * roundInit to roundComplete, each with its seconds since the deal began and with the latest
 * tableInit in front. At the end Summarize replays the list from one user's point of view, and the
 * result is added to the history. Events that follow shortly after are appended to the stored
 * entry as a trail. `deal_`, `trail_` and `tableInit_` carry the state between calls, and a deal
 * and a trail are never open together.
 */
#include "mirvo/net/HandRecorder.h"

#include <cctype>
#include <map>
#include <string>

namespace mirvo {

namespace {

// Gives the first argument, or the value itself when it is no array. An empty array gives a static
// null, which the caller's object test then rejects.
const Json& PayloadOf(const Json& args) {
    static const Json kNull;
    if (args.is_array()) return args.empty() ? kNull : args[0];
    return args;
}

// Reads the `playerHands` list of a hand and keeps rank and suit only. Any other shape gives an
// empty array, which callers take as "no cards known" and never store over known ones.
Json Cards(const Json& hand) {
    Json out = Json::array();
    const Json* cards = hand.is_object() ? json::Find(hand, "playerHands") : nullptr;
    if (!cards || !cards->is_array()) return out;
    for (const Json& c : *cards)
        if (c.is_object())
            out.push_back(Json{{"rank", json::Int(c, "rank")}, {"suit", json::Int(c, "suit")}});
    return out;
}

// Keeps top-level fields whose name contains "seed" or "commit" in any letter case, under their
// original spelling. A later event with the same key replaces the earlier value.
void CollectFair(const Json& value, Json& fair) {
    if (!value.is_object()) return;
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string key = it.key();
        for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (key.find("seed") != std::string::npos || key.find("commit") != std::string::npos)
            fair[it.key()] = it.value();
    }
}

}  // namespace

HandRecorder::HandRecorder(HandHistory& history, const Clock& clock, std::function<std::int64_t()> userId)
    : history_(history), clock_(clock), userId_(std::move(userId)) {}

void HandRecorder::OnTableEvent(std::string_view event, const Json& args) {
    const bool starts = event == "tableInit" || event == "roundInit";
    // The trail ends with a new table or round, or once kTrailSeconds have passed. The event then
    // continues below, where a late one that starts nothing finds no deal and is ignored.
    if (trail_ && (starts || clock_.Now() - trail_->endedAt > kTrailSeconds)) trail_.reset();
    if (trail_) {
        // Times still count from the start of the deal, so the trail continues the same time line.
        trail_->events.push_back(
            Json{{"t", clock_.Now() - trail_->startedAt}, {"event", event}, {"args", args}, {"trail", true}});
        trail_->record.events = json::Dump(trail_->events);
        // The record kept its id from Add, and its event list is written out whole each time. The
        // summary stays as it was at the end of the deal.
        history_.Update(trail_->record);
        return;
    }
    if (event == "tableInit") {
        // Kept after use, so each later deal at this table starts with a copy of it. A deal still
        // under way is given up.
        tableInit_ = Json{{"t", 0.0}, {"event", "tableInit"}, {"args", args}, {"prelude", true}};
        deal_.reset();
        return;
    }
    if (event == "roundInit") {
        // A second roundInit replaces a deal that never reached its end.
        deal_ = Deal{clock_.Now(), Json::array()};
        if (tableInit_) deal_->events.push_back(*tableInit_);
    }
    // Joining in the middle of a round brings events without a roundInit; they are not recorded.
    if (!deal_) return;
    deal_->events.push_back(Json{{"t", clock_.Now() - deal_->startedAt}, {"event", event}, {"args", args}});
    if (event != "roundComplete") return;
    // Taken out first, so the recorder is ready for the next deal even if nothing gets stored
    // below.
    Deal done = std::move(*deal_);
    deal_.reset();
    // Without a user id source the id is 0, for which Summarize returns null, and the deal is not
    // stored.
    Json summary = Summarize(done.events, userId_ ? userId_() : 0);
    if (summary.is_null()) return;
    HandRecord record{0, clock_.UtcMillis() / 1000, json::Dump(summary), json::Dump(done.events)};
    record.id = history_.Add(record);
    // A trail needs a stored entry to update, so it opens only for a positive id. The events can
    // be moved now because they were already dumped into the record.
    if (record.id > 0)
        trail_ = Trail{std::move(record), std::move(done.events), done.startedAt, clock_.Now()};
}

// Returns null unless the user was playing in the deal. Events are read in order, and later cards
// or balances replace earlier ones.
Json HandRecorder::Summarize(const Json& events, std::int64_t userId) {
    if (!events.is_array() || userId == 0) return nullptr;
    Json summary = Json::object();
    Json fair = Json::object();
    std::map<int, std::string> names;
    std::map<int, Json> shown;
    // 0 means that the user's seat is not known yet.
    int seat = 0;
    std::int64_t startBalance = 0, balance = 0, boot = 0, won = 0;
    Json cards = Json::array(), winnerSeats = Json::array();
    for (const Json& e : events) {
        if (!e.is_object()) continue;
        const std::string name = json::Text(e, "event");
        const Json* args = json::Find(e, "args");
        if (!args) continue;
        const Json& p = PayloadOf(*args);
        if (!p.is_object()) continue;
        CollectFair(p, fair);
        const Json* players = json::Find(p, "players");
        if (name == "roundInit") {
            if (!players || !players->is_object()) return nullptr;
            for (auto it = players->begin(); it != players->end(); ++it) {
                const int id = static_cast<int>(json::AsInt(Json(it.key())));
                // Names are gathered for all seats, as winners and shown hands need them too.
                names[id] = json::Text(it.value(), "username");
                if (json::Int(it.value(), "user_id") == userId &&
                    json::Text(it.value(), "mode") == "playing") {
                    seat = id;
                    startBalance = balance = json::Int(it.value(), "balance");
                    summary["tableId"] = json::Int(it.value(), "table_id");
                }
            }
            if (seat == 0) return nullptr;
            boot = json::Int(p, "boot");
            summary["variationCode"] = json::Text(p, "variationCode");
            continue;
        }
        // Skips the tableInit in front of the deal, though any seeds in it were already collected
        // above.
        if (seat == 0) continue;
        if (players && players->is_object()) {
            for (auto it = players->begin(); it != players->end(); ++it) {
                const int id = static_cast<int>(json::AsInt(Json(it.key())));
                // The balance in roundComplete is left out, because winnings paid into it would
                // make the stake look smaller.
                if (id == seat && it.value().is_object() && it.value().contains("balance") &&
                    name != "roundComplete")
                    balance = json::Int(it.value(), "balance");
                if (name == "roundComplete" && it.value().is_object() && it.value().contains("cards")) {
                    Json hand = Cards(it.value()["cards"]);
                    if (id == seat && !hand.empty()) cards = hand;
                    if (id != seat && !hand.empty()) shown[id] = hand;
                }
            }
        }
        if (name == "card-seen" && json::Int(p, "playerId") == seat) {
            // An empty list does not wipe cards that are already known.
            if (const Json* c = json::Find(p, "cards"); c && !Cards(*c).empty()) cards = Cards(*c);
        }
        // Here the hands are a list with the seat in `id`; in the side-show answer below they are
        // an object keyed by seat.
        if (name == "allCards") {
            if (const Json* all = json::Find(p, "cards"); all && all->is_array())
                for (const Json& h : *all) {
                    const int id = static_cast<int>(json::Int(h, "id"));
                    Json hand = Cards(h);
                    if (hand.empty()) continue;
                    if (id == seat)
                        cards = hand;
                    else
                        shown[id] = hand;
                }
        }
        if (name == "side-show-server-response") {
            if (const Json* c = json::Find(p, "cards"); c && c->is_object())
                for (auto it = c->begin(); it != c->end(); ++it) {
                    const int id = static_cast<int>(json::AsInt(Json(it.key())));
                    Json hand = Cards(it.value());
                    if (hand.empty()) continue;
                    if (id == seat)
                        cards = hand;
                    else
                        shown[id] = hand;
                }
        }
        if (name == "roundComplete") {
            if (const Json* winners = json::Find(p, "winners"); winners && winners->is_array())
                for (const Json& w : *winners) {
                    const int id = static_cast<int>(json::Int(w, "id"));
                    winnerSeats.push_back(id);
                    // Several winner entries for the same seat add up.
                    if (id == seat) won += json::Int(w, "amount");
                }
            break;  // what follows the deal's end is no part of it
        }
    }
    if (seat == 0) return nullptr;
    // With boot 10, a start balance of 1000 and a last balance of 940 the stake is 10 + 60 = 70;
    // winning 150 then gives a net of 80. The boot is added separately, so the start balance is
    // taken as read after the boot was paid.
    const std::int64_t stake = boot + (startBalance - balance);
    summary["seat"] = seat;
    summary["userName"] = names[seat];
    summary["boot"] = boot;
    summary["startBalance"] = startBalance;
    summary["stake"] = stake;
    summary["won"] = won;
    summary["net"] = won - stake;
    summary["cards"] = cards;
    Json shownList = Json::array();
    // The map orders the hands by seat. A seat without a known name gets an empty one.
    for (const auto& [id, hand] : shown)
        shownList.push_back(Json{{"seat", id}, {"name", names[id]}, {"cards", hand}});
    summary["shown"] = shownList;
    Json winnerNames = Json::array();
    for (const Json& id : winnerSeats) winnerNames.push_back(names[static_cast<int>(id.get<std::int64_t>())]);
    summary["winners"] = winnerNames;
    summary["winnerSeats"] = winnerSeats;
    if (!fair.empty()) summary["fair"] = fair;
    return summary;
}

}  // namespace mirvo
