/*
 * Runs the card tables of the server: it seats people and bots, leads each room through pause,
 * variation pick and deal, and turns client events into engine calls whose results go out through
 * the hooks. A step that moves chips copies the engine's table first, posts the engine's ledger
 * entries, and sends the events after the posting held; otherwise the copy is put back. Timers
 * keep a room's id and look the room up again when they fire, because it may be gone by then.
 * Private tables, invitations and replay records are also stored once UsePersistence has set the
 * database.
 */
#include "mirvo/server/game/TableManager.h"

#include "../Util.h"
#include "../admin/DealRecords.h"
#include "mirvo/engine/Bot.h"
#include "mirvo/fair/FairDeal.h"
#include "mirvo/msgcode/MessageCode.h"
#include "mirvo/server/AppStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>
#include <utility>

namespace mirvo::server::game {

using engine::LeaveKind;
using namespace mirvo::literals;
using engine::Recipients;
using engine::Refusal;

namespace {

// The house's bots: each name with the guest picture of its person (pictures 1, 3, 5, 7, 8 and 9 show men,
// 2, 4, 6 and 10 women; tools/assetgen/Avatars.cpp).
struct BotPerson {
    const char* name;
    int picture;
};
constexpr BotPerson kBots[] = {{"Arjun", 1}, {"Kavya", 2}, {"Rohan", 3}, {"Isha", 4},   {"Vikram", 5},
                               {"Neha", 6},  {"Dev", 7},   {"Kabir", 8}, {"Sameer", 9}, {"Priya", 10}};

std::string BotPicture(const BotPerson& b) {
    return "GuestProfilePic_" + std::to_string(b.picture);
}

// Reads a whole number leniently: integers as they are, floats cut toward zero (2.9 gives 2), and
// text that parses after trimming. Everything else gives the fallback. Handlers that compare the
// result with a seat, user or table id pass -1, so that a missing field does not match.
std::int64_t IntOf(const Json& payload, const char* key, std::int64_t fallback = 0) {
    if (!payload.is_object()) return fallback;
    auto it = payload.find(key);
    if (it == payload.end()) return fallback;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // The bound keeps the cast within the range of the integer type and stays just under 2^53,
        // beyond which a double can no longer hold every whole number.
        if (std::isfinite(d) && std::abs(d) < 9e15) return static_cast<std::int64_t>(d);
        return fallback;
    }
    if (it->is_string()) {
        if (auto v = ParseInt(Trim(it->get<std::string>()))) return *v;
    }
    return fallback;
}

// Booleans and numbers come back as their text, so a side-show answer of true and one of "true"
// read the same. A missing key, null, an array or an object gives empty text.
std::string TextOf(const Json& payload, const char* key) {
    if (!payload.is_object()) return {};
    auto it = payload.find(key);
    if (it == payload.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_boolean()) return it->get<bool>() ? "true" : "false";
    if (it->is_number()) return it->dump();
    return {};
}

// The multiple of a blind or raise: a whole number from 1 to 1000 (1 when not given). Text, fractions,
// NaN, infinities and numbers out of range are refused, never taken as 1.
std::optional<int> XFactorOf(const Json& payload) {
    if (!payload.is_object()) return std::nullopt;
    auto it = payload.find("xFactor");
    if (it == payload.end()) return 1;
    std::optional<std::int64_t> v;
    if (it->is_number_integer()) {
        // Checked while still unsigned: a value above the signed range would turn negative in the
        // conversion below.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > 1000) return std::nullopt;
        v = it->get<std::int64_t>();
    } else if (it->is_number_float()) {
        const double d = it->get<double>();
        // 2.5, NaN and infinities leave v empty, which the last check refuses. 3.0 passes as 3.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) <= 1000) v = static_cast<std::int64_t>(d);
    } else if (it->is_string()) {
        v = ParseInt(Trim(it->get<std::string>()));
    }
    if (!v || *v < 1 || *v > 1000) return std::nullopt;
    return static_cast<int>(*v);
}

// Tests for an object first, so callers may index the payload with the key after a true answer.
// Indexing a const Json with a missing key is not allowed.
bool Has(const Json& payload, const char* key) {
    return payload.is_object() && payload.contains(key);
}

// An acknowledgement is an array holding one status object. OnEvent puts this one in when a
// refused handler left its own acknowledgement empty.
Json Refused(const std::string& why) {
    return Json::array({Json{{"status", false}, {"message", why}}});
}

Json Accepted() {
    return Json::array({Json{{"status", true}}});
}

// Whether a comma-separated list of variation codes holds `code`.
bool HasCode(const std::string& list, const std::string& code) {
    std::size_t pos = 0;
    // Whole trimmed pieces are compared: in "1, 12" the code "12" matches the second piece, while
    // "2" matches none. After the last piece pos is size + 1, which ends the loop. An empty list
    // is one empty piece.
    while (pos <= list.size()) {
        std::size_t end = list.find(',', pos);
        if (end == std::string::npos) end = list.size();
        if (Trim(std::string_view(list).substr(pos, end - pos)) == code) return true;
        pos = end + 1;
    }
    return false;
}

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- settings ----

RealtimeSettings RealtimeSettings::FromConfig(const ServerConfig& config, std::string* error) {
    // Starts from the defaults and overwrites them key by key, so a missing section or key keeps
    // its default. A numeric setting that is no number or lies outside its range also keeps its
    // default and adds a line to the error text, joined by "; ", and reading goes on.
    RealtimeSettings s;
    const auto it = config.raw.find("realtime");
    if (it == config.raw.end() || !it->is_object()) return s;
    const Json& r = *it;
    auto num = [&](const char* key, double& out, double lo, double hi) {
        auto f = r.find(key);
        if (f == r.end()) return;
        if (!f->is_number() || f->get<double>() < lo || f->get<double>() > hi) {
            if (error)
                *error += std::string(error->empty() ? "" : "; ") + "realtime." + key + " out of range";
            return;
        }
        out = f->get<double>();
    };
    // Passes an integer setting through num as a double, then converts it back to its own type. A
    // fraction is cut, so 2.7 becomes 2; after a missing or bad value the old setting makes the
    // round trip unchanged.
    auto whole = [&](const char* key, auto& out, double lo, double hi) {
        double v = static_cast<double>(out);
        num(key, v, lo, hi);
        out = static_cast<std::decay_t<decltype(out)>>(v);
    };
    whole("pingIntervalMs", s.pingIntervalMs, 10, 3'600'000);
    whole("pingTimeoutMs", s.pingTimeoutMs, 10, 3'600'000);
    whole("maxFrameBytes", s.maxFrameBytes, 1024, 100'000'000);
    whole("maxConnections", s.maxConnections, 1, 1'000'000);
    num("timeScale", s.timeScale, 0.0001, 100);
    num("turnSeconds", s.turnSeconds, 0.01, 3600);
    num("betweenDealsSeconds", s.betweenDealsSeconds, 0, 3600);
    num("variationPickSeconds", s.variationPickSeconds, 1, 3600);
    num("botThinkSeconds", s.botThinkSeconds, 0, 3600);
    whole("botsPerTable", s.botsPerTable, 0, 4);
    whole("botBalance", s.botBalance, 1, 1e15);
    whole("autoPackLimit", s.autoPackLimit, 1, 100);
    whole("maxChatChars", s.maxChatChars, 1, 10000);
    num("seatGraceSeconds", s.seatGraceSeconds, 0, 3600);
    num("invitationSeconds", s.invitationSeconds, 1, 30 * 24 * 3600);
    // Taken only when the JSON number is a whole number without a sign; any other kind is passed
    // over without an error text. Setting it switches StartDeal from fair decks to the repeatable
    // sequence.
    if (auto f = r.find("seed"); f != r.end() && f->is_number_unsigned()) s.seed = f->get<std::uint64_t>();
    if (auto f = r.find("unfairTest"); f != r.end() && f->is_boolean()) s.unfairTest = f->get<bool>();
    if (auto f = r.find("storePacks"); f != r.end() && f->is_array()) {
        std::vector<StorePack> packs;
        for (const auto& p : *f) {
            // One bad entry rejects the list as a whole: the packs gathered so far are cleared and
            // the default packs stay. An empty array leaves the defaults too, as the check after
            // the loop shows.
            if (!p.is_object() || !p.contains("productId") || !p["productId"].is_string() ||
                !p.contains("chips") || !p["chips"].is_number_integer() || p["chips"].get<Chips>() <= 0) {
                if (error)
                    *error += std::string(error->empty() ? "" : "; ") + "realtime.storePacks malformed";
                packs.clear();
                break;
            }
            packs.push_back({p["productId"].get<std::string>(), p["chips"].get<Chips>()});
        }
        if (!packs.empty()) s.storePacks = std::move(packs);
    }
    return s;
}

// ---- rooms ----

struct TableManager::Room {
    // A room goes from Waiting to Pause while the timer between deals runs, back to Waiting in
    // BeginDeal, then through Picking where a variation is chosen, to Playing, and to Waiting
    // again when the deal ends. ScheduleNextDeal acts in Waiting alone, so code that ends a stage
    // must set Waiting before calling it.
    enum class Stage { Waiting, Pause, Picking, Playing };
    // The room's own view of a seat, kept beside the engine's. The two differ on purpose for a
    // while: a pending occupant is known here but the engine still holds the player who left that
    // seat during the deal.
    struct Occupant {
        std::int64_t userId = 0;
        bool bot = false;
        bool pending = false;  // reserved; seated when the deal in progress ends
        std::string name;
        std::string avatar;
    };
    // Running totals of the seat's present occupant, reset when someone new sits down. They feed
    // the recalculation record.
    struct Stats {
        int handsPlayed = 0, handsWon = 0, betCount = 0;
        Chips betAmount = 0, wonAmount = 0;
    };
    using Key = std::tuple<std::string, int, Chips, Chips, Chips, bool>;

    std::int64_t id = 0;
    std::string mode;
    bool isPrivate = false;
    std::int64_t ownerId = 0;
    // Stakes and mode in one comparable value. SeatPlayer and Balance treat public rooms with
    // equal keys as interchangeable. The two limits are stored as 0 for tables without a limit, so
    // that stray values in a request do not split such tables.
    Key key;
    std::string defaultCode = engine::kClassicCode;
    bool allVariations = true;
    // Steps that may have to be undone copy the table object and assign the copy back through this
    // pointer, so the pointer itself stays the same for the room's life.
    std::unique_ptr<engine::Table> table;
    // Drives the room's own choices: which bot sits down, what it decides, how long it thinks and
    // which variation it picks. The cards come from elsewhere, from the engine's seed or from
    // FairDeck.
    engine::Rng rng{1};
    std::map<int, Occupant> seats;
    // A count instead of a flag, because one user may hold several connections to the table.
    // SetConnected reacts when it reaches or leaves 0.
    std::map<std::int64_t, int> connections;  // user -> live table connections
    struct Grace {
        double until = 0;  // game seconds
        Scheduler::Id timer = 0;
    };
    std::map<std::int64_t, Grace> dropped;  // user -> the grace window of his dropped connection
    std::map<int, Stats> stats;
    std::vector<int> dealOrder;  // the players of the deal's roundInit record, in its order
    Stage stage = Stage::Waiting;
    // Zero means no timer is set. The stage timer serves both the pause between deals and the
    // ticks of a variation pick, and the bot timer serves both a bot's move and its pick. A
    // callback clears its own id first, since the code that follows may set the timer anew.
    Scheduler::Id turnTimer = 0, botTimer = 0, stageTimer = 0;
    double turnEndsAt = 0;  // game seconds at which the turn timer runs out
    int chooser = 0;
    // Kept after the pick so that the next one goes to the following seat.
    int lastChooser = 0;
    double pickLeft = 0;
    std::uint64_t dealNo = 0;
    std::int64_t openDeal = 0;  // the ledger's open record of the deal in progress (0: no stake of a person)
    int dbFailures = 0;         // requests of the deal in progress the ledger failed to take, in a row
    int startFailures = 0;      // deal starts the ledger failed to take, in a row
    std::map<std::int64_t, std::string> clientSeeds;  // user -> the seed of his last assignSocket
    std::map<int, std::string> fairClientSeeds;       // player -> the seed in the deal in progress
    std::string fairSeed;                             // the deal's secret, revealed at its end
    Json fairDeal;                                    // the deal's `fairDeal`, for players who join during it
    std::int64_t dealRecord = 0;                      // the deal's row in `deal_records` (0: none)

    // Gives the seat number of a user, or 0 when he has no seat here. Seats count from 1, so the
    // result can be tested as a condition. Pending occupants are found too, and callers that need
    // a seat known to the engine check that flag themselves.
    int PlayerOf(std::int64_t userId) const {
        for (const auto& [pid, o] : seats)
            if (o.userId == userId) return pid;
        return 0;
    }
    bool IsBot(int pid) const {
        auto it = seats.find(pid);
        return it != seats.end() && it->second.bot;
    }
};

TableManager::TableManager(RealtimeSettings settings, const ServerConfig& config, Ledger& ledger,
                           Accounts& accounts, Scheduler& scheduler, Hooks hooks)
    : settings(std::move(settings)),
      config(config),
      ledger(ledger),
      accounts(accounts),
      scheduler(scheduler),
      hooks(std::move(hooks)) {
    // The wall clock is held as a replaceable function. Now reads it for invitations and stored
    // records, while turns and pauses run on the scheduler's clock.
    nowSeconds = [] { return NowSeconds(); };
    // The tables deal what the web service offers: its entries in its order, on the rules of the built-in
    // variation with the same code, with the offer's lock and price.
    auto load = engine::catalogueFromJson(config.variations);
    // A catalogue that reads without error is used whole. Otherwise each config entry is matched
    // by its code with a built-in variation, which supplies the rules, and the entry supplies
    // name, lock and price.
    if (load.error.empty() && !load.variations.empty()) {
        catalogue = std::move(load.variations);
    } else if (config.variations.is_array() && !config.variations.empty()) {
        for (const auto& entry : config.variations) {
            const std::string code = entry.is_object() ? entry.value("code", std::string()) : std::string();
            const engine::Variation* rules = engine::findVariation(engine::builtInVariations(), code);
            if (!rules) {
                Log("variation " + code + " of the config has no rules at the tables; left out");
                continue;
            }
            engine::Variation v = *rules;
            if (entry.contains("name") && entry["name"].is_string()) v.variationName = entry["name"];
            // Only the exact text "Locked" locks a variation. A missing or different status leaves
            // it open to people.
            v.lockStatus = entry.value("eIsLocked", std::string()) == "Locked" ? "Locked" : "Unlocked";
            // A price that does not parse as a whole number leaves the built-in price in place.
            if (auto price = ParseInt(Trim(entry.value("iChipsToUnlock", std::string("0")))))
                v.chipsForUnlock = *price;
            catalogue.push_back(std::move(v));
        }
        Log("variations of the config differ from the rules (" + load.error + "); the tables use the rules");
    }
    if (catalogue.empty()) catalogue = engine::builtInVariations();
    // The classic variation has to be present: it is the default code of a new room and the one
    // private tables deal when their owner turned the other variations off. It goes to the front
    // when the config left it out.
    if (!engine::findVariation(catalogue, engine::kClassicCode)) {
        if (const auto* classic = engine::findVariation(engine::builtInVariations(), engine::kClassicCode))
            catalogue.insert(catalogue.begin(), *classic);
    }
}

// The callbacks of the rooms' timers hold a pointer to this manager, so they are cancelled before
// the rooms go.
TableManager::~TableManager() {
    for (auto& [id, room] : rooms) CancelTimers(*room);
}

TableManager::Room* TableManager::Find(std::int64_t tableId) {
    auto it = rooms.find(tableId);
    return it == rooms.end() ? nullptr : it->second.get();
}

const TableManager::Room* TableManager::Find(std::int64_t tableId) const {
    auto it = rooms.find(tableId);
    return it == rooms.end() ? nullptr : it->second.get();
}

// True while the user still has a live hand: dealt in, neither packed nor gone, in a deal that is
// running. Someone who sits and waits for the next deal gives false.
bool TableManager::InRunningDeal(std::int64_t userId) const {
    auto seat = SeatOf(userId);
    if (!seat) return false;
    const Room* room = Find(seat->tableId);
    if (!room || !room->table->dealRunning()) return false;
    auto p = room->table->player(seat->playerIndex);
    return p && p->inDeal && !p->packed && !p->left;
}

bool TableManager::HasTable(std::int64_t tableId) const {
    return Find(tableId) != nullptr;
}

// A public table is open to everybody. A private one lets in the people already seated, its owner,
// and holders of an invitation that has not run out. An expired invitation is passed over here and
// removed later by DropExpired.
bool TableManager::MayJoin(std::int64_t tableId, std::int64_t userId) const {
    const Room* room = Find(tableId);
    if (!room) return false;
    if (!room->isPrivate || room->PlayerOf(userId) || room->ownerId == userId) return true;
    auto it = invitations.find(userId);
    return it != invitations.end() &&
           std::any_of(it->second.begin(), it->second.end(),
                       [&](const Invitation& i) { return i.tableId == tableId && !Expired(i); });
}

// An empty text means the user may join.
std::string TableManager::JoinRefusal(std::int64_t tableId, std::int64_t userId) {
    // An unknown namespace gets Socket.IO's own answer.
    if (!Find(tableId)) return "Invalid namespace";
    return MayJoin(tableId, userId) ? std::string() : std::string("not_invited_to_private_table");
}

std::int64_t TableManager::Now() const {
    return nowSeconds ? nowSeconds() : NowSeconds();
}

// The last moment counts as expired: with 60 seconds allowed and an invitation made at 1000, 1059
// is still good and 1060 is not. These are wall seconds, untouched by the time scale.
bool TableManager::Expired(const Invitation& i) const {
    return static_cast<double>(Now() - i.createdAtSeconds) >= settings.invitationSeconds;
}

// Deletes the stored rows first, while the list still tells which tables they belong to, and then
// shortens the list. The user's entry in the map stays even when its list becomes empty, so this
// may be called while walking the map.
void TableManager::DropExpired(std::int64_t userId) {
    auto it = invitations.find(userId);
    if (it == invitations.end()) return;
    auto& list = it->second;
    for (const auto& i : list)
        if (Expired(i)) ForgetInvitation(userId, i.tableId);
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Invitation& i) { return Expired(i); }),
               list.end());
}

// ---- the stored private tables ----

void TableManager::SavePrivateTable(const Room& room, const SeatRequest& r) {
    // Without a database the private tables live in memory alone, and the storing methods do
    // nothing.
    if (!db) return;
    try {
        db->Run(
            "INSERT OR REPLACE INTO private_tables (id, owner_id, max_blind, boot, max_bet, pot_limit, "
            "is_limit, "
            "all_variations, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            room.id, room.ownerId, static_cast<std::int64_t>(r.maxBlind), r.bootAmount, r.maxBet, r.potLimit,
            static_cast<std::int64_t>(r.isLimit ? 1 : 0),
            static_cast<std::int64_t>(room.allVariations ? 1 : 0), Now());
    } catch (const DbError& e) {
        // A failed write is logged and the table plays on. It is then missing from the rows a
        // later start restores.
        Log(std::string("private table ") + std::to_string(room.id) + " not stored: " + e.what());
    }
}

void TableManager::ForgetPrivateTable(std::int64_t tableId) {
    if (!db) return;
    try {
        // Both deletes share one transaction, so that a failure between them cannot leave a
        // table's row without its invitations or the other way round.
        Database::Transaction tx(*db);
        db->Run("DELETE FROM pvt_invitations WHERE table_id = ?", tableId);
        db->Run("DELETE FROM private_tables WHERE id = ?", tableId);
        tx.Commit();
    } catch (const DbError& e) {
        Log(std::string("private table ") + std::to_string(tableId) + " not forgotten: " + e.what());
    }
}

void TableManager::SaveInvitation(std::int64_t userId, const Invitation& i) {
    if (!db) return;
    try {
        db->Run(
            "INSERT OR REPLACE INTO pvt_invitations (user_id, table_id, owner_id, username, avatar, boot, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            userId, i.tableId, i.ownerId, i.username, i.avatar, i.boot, i.createdAtSeconds);
    } catch (const DbError& e) {
        Log(std::string("invitation to table ") + std::to_string(i.tableId) + " not stored: " + e.what());
    }
}

void TableManager::ForgetInvitation(std::int64_t userId, std::int64_t tableId) {
    if (!db) return;
    try {
        db->Run("DELETE FROM pvt_invitations WHERE user_id = ? AND table_id = ?", userId, tableId);
    } catch (const DbError& e) {
        Log(std::string("invitation to table ") + std::to_string(tableId) + " not forgotten: " + e.what());
    }
}

// Call this once the manager is ready to seat people. It marks the deals that were cut off,
// restores the private tables, and then loads the invitations, which needs the tables to be there
// already. The result is the number of tables restored; it is 0 when their rows cannot be read,
// and the invitations are then not loaded either.
std::size_t TableManager::UsePersistence(Database& database) {
    db = &database;
    try {
        // Deals a stop or crash cut off never revealed their seeds: they cannot be replayed.
        if (const int n = deals::MarkCutOff(*db, Now()))
            Log(std::to_string(n) + " deal(s) cut off by the last stop");
    } catch (const DbError& e) {
        Log(std::string("deals cut off by the last stop not marked: ") + e.what());
    }
    std::size_t restored = 0;
    struct Stored {
        std::int64_t id, owner;
        SeatRequest request;
        bool allVariations;
    };
    // The rows are gathered before any table is built. Restoring may delete rows of the same table
    // through ForgetPrivateTable, and by then the reading statement has been closed.
    std::vector<Stored> tables;
    try {
        auto st = db->Prepare(
            "SELECT id, owner_id, max_blind, boot, max_bet, pot_limit, is_limit, all_variations FROM "
            "private_tables "
            "ORDER BY id");
        while (st.Step()) {
            Stored t{st.Int(0), st.Int(1), {}, st.Int(7) != 0};
            t.request.userId = t.owner;
            // The rows hold private tables only, so the mode is a constant. Create derives the
            // private flag and the owner from it and from the request's user.
            t.request.gameMode = "PrivateYaarDost";
            t.request.maxBlind = static_cast<int>(st.Int(2));
            t.request.bootAmount = st.Int(3);
            t.request.maxBet = st.Int(4);
            t.request.potLimit = st.Int(5);
            t.request.isLimit = st.Int(6) != 0;
            tables.push_back(t);
        }
    } catch (const DbError& e) {
        Log(std::string("private tables not read: ") + e.what());
        return 0;
    }
    for (const Stored& t : tables) {
        // Done before anything can skip the row, so a new table does not get a stored id: after
        // rows 3 and 7 the next id is at least 8.
        nextTableId = std::max(nextTableId, t.id + 1);
        if (Find(t.id)) continue;
        Room& room = Create(t.request, t.id);
        // A seat request does not carry this choice, so it is set on the room after Create.
        room.allVariations = t.allVariations;
        if (!SeatHuman(room, t.owner)) {
            // The owner can no longer play (deleted, disabled): the table and its invitations go.
            Log("private table " + std::to_string(t.id) + " not restored: its owner cannot be seated");
            CancelTimers(room);
            rooms.erase(t.id);
            ForgetPrivateTable(t.id);
            continue;
        }
        FillBots(room);
        ScheduleNextDeal(room);
        ++restored;
    }
    try {
        auto st = db->Prepare(
            "SELECT user_id, table_id, owner_id, username, avatar, boot, created_at FROM pvt_invitations "
            "ORDER BY "
            "created_at, table_id");
        while (st.Step()) {
            Invitation i;
            const std::int64_t user = st.Int(0);
            i.tableId = st.Int(1);
            i.ownerId = st.Int(2);
            i.username = st.Text(3);
            i.avatar = st.Text(4);
            i.boot = st.Int(5);
            i.createdAtSeconds = st.Int(6);
            i.createdAt = FormatUtc(i.createdAtSeconds);
            // An invitation to a table that was not restored is not loaded, since it could not be
            // accepted.
            if (!Find(i.tableId)) continue;
            invitations[user].push_back(std::move(i));
        }
    } catch (const DbError& e) {
        Log(std::string("invitations not read: ") + e.what());
    }
    // Restored invitations may have run out while the server was down. This shortens lists but
    // adds or removes no map entry, so the loop stays valid.
    for (auto& [user, list] : invitations) DropExpired(user);
    if (restored) Log("restored " + std::to_string(restored) + " private table(s)");
    return restored;
}

int TableManager::PlayerIdOf(std::int64_t tableId, std::int64_t userId) const {
    const Room* room = Find(tableId);
    return room ? room->PlayerOf(userId) : 0;
}

// Searches the rooms one after the other and gives the first seat found. A user is meant to have
// one seat at a time, so the paths that seat a person at another table take him off the old one
// first.
std::optional<Seat> TableManager::SeatOf(std::int64_t userId) const {
    for (const auto& [id, room] : rooms)
        if (int pid = room->PlayerOf(userId)) return Seat{id, pid};
    return std::nullopt;
}

std::vector<std::int64_t> TableManager::TableIds() const {
    std::vector<std::int64_t> ids;
    for (const auto& [id, room] : rooms) ids.push_back(id);
    return ids;
}

const engine::Table* TableManager::EngineTable(std::int64_t tableId) const {
    const Room* room = Find(tableId);
    return room ? room->table.get() : nullptr;
}

int TableManager::Humans(const Room& room) const {
    int n = 0;
    for (const auto& [pid, o] : room.seats) n += !o.bot;
    return n;
}

// Adds up the chips that no account holds: the bots' bank, the pots, and the balances of seated
// bots. The balance at a person's seat is left out because it mirrors his account, and counting it
// would count those chips twice.
Chips TableManager::ChipsOutsideLedger() const {
    Chips total = botBank;
    for (const auto& [id, room] : rooms) {
        total += room->table->pot();
        for (const auto& [pid, o] : room->seats)
            if (o.bot)
                if (auto p = room->table->player(pid)) total += p->balance;
    }
    return total;
}

// Stops the three room timers and the grace timers and forgets their ids. It has to run before a
// room is erased.
void TableManager::CancelTimers(Room& room) {
    for (auto* t : {&room.turnTimer, &room.botTimer, &room.stageTimer}) {
        if (*t) scheduler.Cancel(*t);
        *t = 0;
    }
    for (auto& [user, grace] : room.dropped)
        if (grace.timer) scheduler.Cancel(grace.timer);
    room.dropped.clear();
}

// Builds a room and its engine table but seats nobody, so the caller must seat a person or remove
// the room again. An id above 0 is used as it stands, for restored tables; otherwise the next free
// one is taken.
TableManager::Room& TableManager::Create(const SeatRequest& r, std::int64_t id) {
    auto room = std::make_unique<Room>();
    room->id = id > 0 ? id : nextTableId++;
    room->mode = r.gameMode;
    room->isPrivate = r.gameMode == "PrivateYaarDost";
    room->ownerId = room->isPrivate ? r.userId : 0;
    room->key =
        Room::Key{r.gameMode, r.maxBlind, r.bootAmount, r.isLimit ? r.maxBet : 0, r.isLimit ? r.potLimit : 0,
                  r.isLimit};
    // The requested variation counts only in this mode and only when the catalogue holds it. In
    // other cases the room keeps the classic default.
    if (r.gameMode == "VariationsDhamaal" && engine::findVariation(catalogue, r.variationId))
        room->defaultCode = r.variationId;
    // Adding the table id gives tables different but repeatable seeds: a configured seed of 100
    // makes 103 for table 3. Without a configured seed the clock takes its place.
    const std::uint64_t seed = settings.seed ? *settings.seed + static_cast<std::uint64_t>(room->id)
                                             : static_cast<std::uint64_t>(NowSeconds()) * 7919u +
                                                   static_cast<std::uint64_t>(room->id);
    // The engine gets the plain seed below. Changing it here keeps the room's choices from
    // following the same random sequence as the engine.
    room->rng = engine::Rng(seed ^ 0x9e3779b97f4a7c15ull);
    engine::TableConfig cfg;
    cfg.tableId = room->id;
    cfg.isLimit = r.isLimit;
    cfg.boot = r.bootAmount;
    cfg.maxBet = r.isLimit ? r.maxBet : 0;
    cfg.potLimit = r.isLimit ? r.potLimit : 0;
    cfg.maxBlind = r.maxBlind;
    cfg.maxChaal = std::max<Chips>(0, config.Setting("MAX_CHAAL"));
    cfg.autoPackLimit = settings.autoPackLimit;
    cfg.ownerId = room->ownerId;
    cfg.variationCode = room->defaultCode;
    cfg.catalogue = catalogue;
    room->table = std::make_unique<engine::Table>(std::move(cfg), seed);
    room->table->setEmitEvents(settings.tableRecords);
    // Taken before the pointer moves into the map. The room object itself does not move, so the
    // reference stays good.
    Room& ref = *room;
    rooms.emplace(ref.id, std::move(room));
    return ref;
}

// ---- seating ----

std::optional<Seat> TableManager::SeatPlayer(const SeatRequest& r) {
    // Built with the same zeroing of unused limits as in Create, otherwise a request would not
    // match a room made for the same stakes.
    const Room::Key key{
        r.gameMode, r.maxBlind, r.bootAmount, r.isLimit ? r.maxBet : 0, r.isLimit ? r.potLimit : 0,
        r.isLimit};
    if (auto seat = SeatOf(r.userId)) {
        Room* current = Find(seat->tableId);
        // A user already at a public table of these stakes keeps his seat, so asking twice is
        // harmless. From a private table or other stakes he is removed before a new seat is
        // sought.
        if (current && !current->isPrivate && current->key == key) return seat;
        if (current) RemoveHuman(*current, r.userId, LeaveKind::Leave);
    }
    Room* best = nullptr;
    if (r.gameMode != "PrivateYaarDost") {
        // The fullest table of these stakes that still has room for a person.
        for (auto& [id, room] : rooms) {
            // Only people are counted: a table full of bots still has room, because SeatHuman
            // makes a bot give way. The strict comparison below lets the first of equally full
            // tables win.
            if (room->isPrivate || room->key != key || Humans(*room) >= engine::kSeatCount) continue;
            if (!best || Humans(*room) > Humans(*best)) best = room.get();
        }
    }
    Room& room = best ? *best : Create(r);
    auto pid = SeatHuman(room, r.userId);
    if (!pid) {
        // A room just made for this request would be left without people. DropIfEmpty checks that
        // itself, so an existing table with people in it is not touched.
        DropIfEmpty(room.id);
        return std::nullopt;
    }
    // Stored after the owner has his seat, so a refused request leaves no row behind.
    if (room.isPrivate && !best) SavePrivateTable(room, r);
    FillBots(room);
    ScheduleNextDeal(room);
    return Seat{room.id, *pid};
}

// Gives a person the lowest free seat, or else the highest one held by a bot, and returns its
// number. When the engine still holds the former player of that seat, the newcomer is marked
// pending and SyncSeats seats him between deals. Nothing is returned for an account that is
// unknown, disabled, deleted or unreadable, or when people hold all the seats. A user already
// seated gets his present seat back.
std::optional<int> TableManager::SeatHuman(Room& room, std::int64_t userId) {
    if (int pid = room.PlayerOf(userId)) return pid;
    std::optional<UserRecord> user;
    Chips account = 0;
    try {
        user = accounts.Find(userId);
        account = user ? ledger.Balance(userId) : 0;
    } catch (const DbError& e) {
        Log("seat refused at table " + std::to_string(room.id) + ": " + e.what());
        return std::nullopt;
    }
    if (!user || user->disabled || user->deleted) return std::nullopt;
    int pid = 0;
    for (int id = 1; id <= engine::kSeatCount && !pid; ++id)
        if (!room.seats.count(id)) pid = id;
    if (!pid) {
        // A bot gives way to a person.
        for (auto it = room.seats.rbegin(); it != room.seats.rend() && !pid; ++it)
            if (it->second.bot) pid = it->first;
        if (!pid) return std::nullopt;
        const int botId = pid;
        // The bot leaves the room's map before the engine is told, so whatever Unseat sets off,
        // even the end of a deal, no longer finds it among the occupants.
        room.seats.erase(botId);
        Unseat(room, botId, LeaveKind::Leave);
    }
    Room::Occupant o;
    o.userId = userId;
    o.name = user->username;
    o.avatar = user->avatar;
    // The engine keeps a player who left mid-deal until the deal is over, so a seat that is free
    // in the room's map may still be taken there.
    const bool stillHeld = room.table->player(pid).has_value();  // left during the deal in progress
    o.pending = stillHeld;
    room.seats[pid] = o;
    room.stats[pid] = {};
    if (!stillHeld) {
        // The seat mirrors the account up to the engine's largest balance. An account above that
        // shows the cap and keeps the rest.
        const Chips balance = std::clamp<Chips>(account, 0, engine::kMaxBalance);
        auto res = room.table->seat({pid, userId, o.name, o.avatar, balance});
        if (!res.ok()) {
            Log("seat refused at table " + std::to_string(room.id) + ": " + engine::refusalName(res.refusal));
            // The occupant was entered before the engine agreed, so its refusal has to take him
            // out again.
            room.seats.erase(pid);
            return std::nullopt;
        }
    }
    return pid;
}

// Takes a person off the table for good: ends his grace window, frees the seat, tells the engine,
// and fills up with bots. It does nothing for a user without a seat here.
void TableManager::RemoveHuman(Room& room, std::int64_t userId, LeaveKind kind) {
    const int pid = room.PlayerOf(userId);
    if (!pid) return;
    if (auto g = room.dropped.find(userId); g != room.dropped.end()) {
        if (g->second.timer) scheduler.Cancel(g->second.timer);
        room.dropped.erase(g);
    }
    // Read before the entry is erased. The engine does not know a pending person yet, and
    // unseating his number would hit the former player whose hand it still holds.
    const bool pending = room.seats[pid].pending;
    room.seats.erase(pid);
    if (!pending) Unseat(room, pid, kind);
    FillBots(room);
    const std::int64_t id = room.id;
    // Put off with a zero delay because dropping destroys the room, and the callers further up
    // still use their reference to it.
    After(0, [this, id] { DropIfEmpty(id); });
}

// Brings the number of bots to the configured one, or to the seats people leave free if that is
// lower: with botsPerTable 4 and two free seats it aims for 2. Without people it changes nothing.
// It is called after seat changes, and calling it again at the right number is harmless unless a
// bot shares a person's picture.
void TableManager::FillBots(Room& room) {
    const int humans = Humans(room);
    if (humans == 0) return;
    const int want = std::min(settings.botsPerTable, engine::kSeatCount - humans);
    // A bot out of the deal that shows a person's picture gives its seat up (another takes it below).
    std::vector<int> lookalikes;
    for (const auto& [pid, o] : room.seats) {
        if (!o.bot) continue;
        auto p = room.table->player(pid);
        if (p && p->inDeal) continue;
        for (const auto& [other, person] : room.seats)
            if (!person.bot && person.avatar == o.avatar) lookalikes.push_back(pid);
    }
    for (int pid : lookalikes) {
        // Two people with the same picture put one bot on the list twice; the second time its seat
        // is already gone. The list exists because seats cannot be erased while the loops above
        // walk them.
        if (!room.seats.count(pid)) continue;
        room.seats.erase(pid);
        Unseat(room, pid, LeaveKind::Leave);
    }
    int bots = 0;
    for (const auto& [pid, o] : room.seats) bots += o.bot;
    while (bots > want) {
        int victim = 0;
        for (const auto& [pid, o] : room.seats) {
            if (!o.bot) continue;
            auto p = room.table->player(pid);
            // The first bot found is the fallback, and any bot outside the deal replaces it. So a
            // bot in the middle of a hand is taken only when no other is left.
            if (!victim || (p && !p->inDeal)) victim = pid;
        }
        room.seats.erase(victim);
        Unseat(room, victim, LeaveKind::Leave);
        --bots;
    }
    // Bots sit from the top seat down, people from seat 1 up.
    for (int pid = engine::kSeatCount; pid >= 1 && bots < want; --pid) {
        // The second test skips a seat whose former player the engine still holds until the deal
        // ends.
        if (room.seats.count(pid) || room.table->player(pid)) continue;
        Room::Occupant o;
        o.bot = true;
        // Ids count downwards, so no two bots of this manager share one.
        o.userId = nextBotId--;
        // A bot whose name and picture nobody at the table has (there are more bots than seats).
        std::vector<const BotPerson*> free;
        for (const BotPerson& b : kBots) {
            bool taken = false;
            for (const auto& [other, occupant] : room.seats)
                taken = taken || occupant.name == b.name || occupant.avatar == BotPicture(b);
            if (!taken) free.push_back(&b);
        }
        const BotPerson& who =
            free.empty() ? kBots[room.rng.below(std::size(kBots))] : *free[room.rng.below(free.size())];
        o.name = who.name;
        o.avatar = BotPicture(who);
        Chips balance = settings.botBalance;
        // The bank lends the bot its chips. If it holds 300 and the bot needs 1000, 700 are
        // granted and counted in botGrants, and the bank then goes down to 0. New chips therefore
        // leave a trace.
        if (botBank < balance) {
            botGrants += balance - botBank;
            botBank = balance;
        }
        botBank -= balance;
        if (!room.table->seat({pid, o.userId, o.name, o.avatar, balance}).ok()) {
            // The engine refused the seat, so the loan returns to the bank and the next seat is
            // tried.
            botBank += balance;
            continue;
        }
        room.seats[pid] = o;
        room.stats[pid] = {};
        ++bots;
    }
}

// Removes a table without people and returns the bots' chips to the bank. The count is taken again
// here because the call usually comes later through a timer, and someone may have sat down
// meanwhile.
void TableManager::DropIfEmpty(std::int64_t tableId) {
    Room* room = Find(tableId);
    if (!room || Humans(*room) > 0) return;
    CancelTimers(*room);
    for (const auto& [pid, o] : room->seats)
        if (o.bot)
            if (auto p = room->table->player(pid)) botBank += p->balance;
    // A pot left without people goes back to the bots' bank, so no chip is lost, and the deal is over. When
    // the ledger cannot record that, the deal is called off instead: the people's stakes go back to them
    // once the database takes writes again, and only the bots' stay with the bank.
    Chips botStakes = 0;
    // Adds up what the bots staked in this deal. The ledger needs that figure as the house's part,
    // and it is the bots' share if the deal is called off.
    for (const auto& e : room->table->dealLedger())
        if (e.userId <= 0 && (e.kind == engine::LedgerKind::Boot || e.kind == engine::LedgerKind::Bet))
            botStakes += e.amount;
    if (room->openDeal) {
        try {
            Ledger::Batch batch(ledger);
            ledger.PostHouse(room->openDeal,
                             "table " + std::to_string(tableId) + " deal " + std::to_string(room->dealNo),
                             botStakes, room->table->pot());
            ledger.CloseDeal(room->openDeal);
            // The bank is credited after the commit, so an exception skips that step and the other
            // branch decides what the bank gets.
            batch.Commit();
            botBank += room->table->pot();
        } catch (const DbError& e) {
            Log("table " + std::to_string(tableId) + " deal " + std::to_string(room->dealNo) +
                " left without people is called off: " + e.what());
            pendingRefunds.push_back(room->openDeal);
            // With a pot of 500, of which 200 came from bots, the bank takes 200, and the people's
            // 300 wait in the list of refunds.
            botBank += std::min(botStakes, room->table->pot());
        }
    } else {
        botBank += room->table->pot();
    }
    for (auto& [user, list] : invitations)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [tableId](const Invitation& i) { return i.tableId == tableId; }),
                   list.end());
    if (room->isPrivate) ForgetPrivateTable(tableId);
    // Has to come before the room is erased, because the record is written from the room's deal
    // ledger and seed.
    RecordDealEnd(*room, "left without people");
    rooms.erase(tableId);
}

// ---- results ----

void TableManager::Send(Room& room, const std::string& event, Json payload, Recipients to,
                        std::int64_t exceptUser) {
    if (!hooks.toTable) return;
    TableMessage m;
    m.tableId = room.id;
    m.event = event;
    m.payload = std::move(payload);
    m.to = std::move(to);
    m.exceptUser = exceptUser;
    hooks.toTable(m);
}

// Posts the entries of one engine step to the ledger and then updates the seat statistics and the
// bots' bank. The engine has already taken the step, so on a result that is not ok the caller must
// put the earlier table back. The flag settles says that the step ends the deal.
TableManager::Posting TableManager::PostLedger(Room& room, const std::vector<engine::LedgerEntry>& entries,
                                               bool settles) {
    using engine::LedgerKind;
    Posting out;
    const std::string ref = "table " + std::to_string(room.id) + " deal " + std::to_string(room.dealNo);
    auto isStake = [](const engine::LedgerEntry& e) {
        return e.kind == LedgerKind::Boot || e.kind == LedgerKind::Bet;
    };
    // The database is needed when a person stakes or wins, or when an open record must be closed.
    // A step that concerns bots alone passes without it, even while the database is busy.
    bool posts = settles && room.openDeal;
    for (const auto& e : entries)
        posts = posts || (e.userId > 0 && (isStake(e) || e.kind == LedgerKind::Win));
    if (posts && scheduler.Now() < busyUntil) {
        // Another writer held the database a moment ago: refused at once rather than waiting on it again,
        // which would hold every table and request up.
        out.status = Posting::Status::Failed;
        out.transient = true;
        out.error = "database is locked (a moment before trying again)";
        return out;
    }
    if (posts) {
        // A person's seat mirrors his account: his stakes and wins are posted, with the deal's pot, and on a
        // settlement the bots' part and the end of the open record too, all in one transaction. A deal is
        // either returned after a crash or paid out, never both.
        std::int64_t openDeal = room.openDeal;
        // The block works on its own copy of the open record's id. The room takes it over after
        // the commit, so a failed or refused posting leaves the room on the record it had.
        try {
            Ledger::Batch batch(ledger);
            Chips lostWins = 0;
            for (const auto& e : entries) {
                if (e.userId <= 0) continue;
                if (isStake(e)) {
                    // The first stake of a person opens the record. A deal played by bots alone
                    // does not get one.
                    if (!openDeal) openDeal = ledger.OpenDeal(ref);
                    // The loop goes on after a refusal, so StartDeal learns in one go of everyone
                    // who cannot pay his boot.
                    if (!ledger.PostStake(openDeal, e.userId, e.amount, ref).ok())
                        out.refusedUsers.push_back(e.userId);
                } else if (e.kind == LedgerKind::Win) {
                    if (!ledger.PostPayout(openDeal, e.userId, e.amount, ref).ok()) {
                        // The winner's account is gone: the house keeps his win.
                        Log("table " + std::to_string(room.id) + ": the win of user " +
                            std::to_string(e.userId) + " at " + ref +
                            " stays with the house: the account is gone");
                        lostWins += e.amount;
                    }
                }
            }
            // Returns before the commit, so stakes accepted earlier in this loop do not stand
            // either.
            if (!out.refusedUsers.empty()) {
                out.status = Posting::Status::Refused;
                return out;
            }
            if (settles && openDeal) {
                // The stakes are read from the whole deal, the wins from this last step. If bots
                // staked 200, people 300 and a bot wins the pot, the house is posted 200 in and
                // 500 out; if a person wins, it is 200 and 0.
                Chips botStakes = 0, botWins = lostWins;
                for (const auto& e : room.table->dealLedger())
                    if (e.userId <= 0 && isStake(e)) botStakes += e.amount;
                for (const auto& e : entries)
                    if (e.userId <= 0 && e.kind == LedgerKind::Win) botWins += e.amount;
                ledger.PostHouse(openDeal, ref, botStakes, botWins);
                ledger.CloseDeal(openDeal);
                openDeal = 0;
            }
            batch.Commit();
        } catch (const DbError& e) {
            out.status = Posting::Status::Failed;
            out.transient = e.Busy();
            out.error = e.what();
            // The pause belongs to the manager, not the room: after one table met a locked
            // database, the others skip their postings for that time too.
            if (e.Busy()) busyUntil = scheduler.Now() + kBusyPauseSeconds;
            return out;
        }
        room.openDeal = openDeal;
    }
    // Reached only when the posting held or none was needed, so the counters do not include a step
    // that was undone. A boot raises the amount staked but not the number of bets.
    for (const auto& e : entries) {
        auto& st = room.stats[e.playerId];
        if (isStake(e)) {
            st.betAmount += e.amount;
            if (e.kind == LedgerKind::Bet) ++st.betCount;
        } else if (e.kind == LedgerKind::Win) {
            st.wonAmount += e.amount;
        }
        // What a leaving bot still had goes back to the bank. A person's chips need no such step,
        // because his account already holds them.
        if (e.userId <= 0 && e.kind == LedgerKind::Departure) botBank += e.amount;
    }
    return out;
}

// Finishes an engine step: post it, then act on its events. On a failed posting it assigns the
// earlier copy back and sends nothing, so the clients do not see a step that was undone. The
// caller must take the copy before it calls the engine.
TableManager::Posting TableManager::Commit(Room& room, engine::Table&& before, engine::Result r) {
    Posting posting = PostLedger(room, r.ledger, r.roundEnd.has_value());
    if (!posting.ok()) {
        *room.table = std::move(before);
        return posting;
    }
    room.dbFailures = 0;
    Process(room, std::move(r));
    return posting;
}

void TableManager::Process(Room& room, engine::Result r) {
    for (auto& ev : r.events) {
        // The secret behind the commitment goes out with the record that ends the deal. With a
        // fixed seed the text is empty and nothing is added.
        if (ev.event == "roundComplete" && !room.fairSeed.empty())
            ev.payload["fairReveal"] = Json{{"dealNo", room.dealNo}, {"serverSeed", room.fairSeed}};
        Send(room, ev.event, std::move(ev.payload), std::move(ev.to));
    }
    // Runs before the stand-ups below, because the play statistics need the occupants who played
    // the deal.
    if (r.roundEnd) AfterDeal(room, *r.roundEnd);
    for (int pid : r.standUpDue) {
        auto it = room.seats.find(pid);
        // A seat may have changed hands by now. A pending occupant is a newcomer, not the player
        // the engine wants to stand up.
        if (it == room.seats.end() || it->second.pending) continue;
        const auto userId = it->second.userId;
        const bool bot = it->second.bot;
        room.seats.erase(it);
        Unseat(room, pid, LeaveKind::AutoPacked);
        if (!bot) {
            Log("user " + std::to_string(userId) + " stood up at table " + std::to_string(room.id) +
                " after automatic packs");
            const std::int64_t id = room.id;
            After(0, [this, id] { DropIfEmpty(id); });
        }
    }
    if (room.table->dealRunning()) {
        room.stage = Room::Stage::Playing;
        ScheduleTurn(room);
    } else if (room.stage == Room::Stage::Playing) {
        // The deal is over, so its timers stop. An Unseat in the loop above runs this method again
        // for itself and may already have moved the room on to the pause; the stage test then
        // skips this branch.
        if (room.turnTimer) scheduler.Cancel(room.turnTimer);
        if (room.botTimer) scheduler.Cancel(room.botTimer);
        room.turnTimer = room.botTimer = 0;
        room.stage = Room::Stage::Waiting;
        ScheduleNextDeal(room);
    }
}

// Takes a player out of the engine's table and handles what follows, including a deal that ends
// because he left. Callers free the seat in the room's map first. A refusal by the engine ends it
// without an effect.
void TableManager::Unseat(Room& room, int playerId, LeaveKind kind) {
    engine::Table before = *room.table;
    engine::Result r = room.table->unseat(playerId, kind);
    if (!r.ok()) return;
    const Posting posting = Commit(room, std::move(before), std::move(r));
    if (posting.ok()) return;
    // His leaving would end the deal, which the ledger cannot settle now: the deal is called off, and he
    // leaves a table between deals.
    VoidDeal(room, posting.error);
    // The first copy was moved away and the table has changed, so a fresh one is needed for the
    // second try. With no deal running, the leaving settles nothing any more.
    engine::Table idle = *room.table;
    Commit(room, std::move(idle), room.table->unseat(playerId, kind));
}

// Ends the deal with no winner. The engine gives the stakes back at the seats, the ledger refunds
// the people's accounts, the clients get the new balances and a notice, and the next deal is
// scheduled. It returns without effect when the engine has no deal to void.
void TableManager::VoidDeal(Room& room, const std::string& why) {
    engine::Result r = room.table->voidDeal();
    if (!r.ok()) return;
    RecordDealEnd(room, "called off");
    // The stakes of bots that left during the deal go back to the bots' bank; those seated have them back.
    for (const auto& e : r.ledger) {
        if (e.userId > 0) continue;
        auto seat = room.seats.find(e.playerId);
        if (seat == room.seats.end() || seat->second.userId != e.userId) botBank += e.amount;
    }
    const std::string ref = "table " + std::to_string(room.id) + " deal " + std::to_string(room.dealNo);
    if (room.openDeal) {
        try {
            ledger.RefundDeal(room.openDeal);
            Log(ref + " called off (" + why + "): every stake returned");
        } catch (const DbError& e) {
            // The refund is kept for RetryRefunds, which BeginDeal calls before the next deal.
            pendingRefunds.push_back(room.openDeal);
            Log(ref + " called off (" + why +
                "): the people's stakes go back once the database takes writes (" + e.what() + ")");
        }
        // Cleared whether the refund worked or waits in the list, so the next deal opens a record
        // of its own.
        room.openDeal = 0;
    } else {
        Log(ref + " called off (" + why + ")");
    }
    room.dbFailures = 0;
    for (auto& ev : r.events) Send(room, ev.event, std::move(ev.payload), std::move(ev.to));
    SendRecalculate(room);
    Notice(room, "deal_called_off"_msg);
    for (auto* t : {&room.turnTimer, &room.botTimer}) {
        if (*t) scheduler.Cancel(*t);
        *t = 0;
    }
    room.stage = Room::Stage::Waiting;
    ScheduleNextDeal(room);
}

// Decides what follows a step the ledger did not take. A refusal or a lasting error calls the deal
// off at once. A busy database is given two chances: the first and second failure in a row keep
// the deal alive, the third voids it. A successful commit sets the count back to 0.
void TableManager::AfterFailedPosting(Room& room, const Posting& posting, bool giveTurnAgain) {
    const bool lasting = !posting.transient || posting.status == Posting::Status::Refused;
    ++room.dbFailures;
    Log("table " + std::to_string(room.id) + " deal " + std::to_string(room.dealNo) +
        ": the ledger did not take a request (" +
        (posting.error.empty() ? std::string("refused") : posting.error) + ")");
    if (lasting || room.dbFailures >= 3) {
        VoidDeal(room, posting.error.empty() ? std::string("the ledger refused it") : posting.error);
        return;
    }
    // A person's request passes false: his turn timer was not touched, so he can try again within
    // the time he has left.
    if (!giveTurnAgain) return;
    // The table goes on: the awaited player's turn (a bot's move, a person's time) starts again.
    ScheduleTurn(room);
    // Tells the clients to start their countdown afresh, in step with the new timer.
    if (room.table->dealRunning()) Send(room, "timer", room.table->timerPayload());
}

// Pays back the deals that were called off while the database took no writes, oldest first. A
// record leaves the list after its refund went through; the first failure ends the round and keeps
// the rest.
void TableManager::RetryRefunds() {
    while (!pendingRefunds.empty()) {
        try {
            const RefundedDeal deal = ledger.RefundDeal(pendingRefunds.front());
            std::string line = "returned the stakes of " + deal.ref + " (open deal " +
                               std::to_string(deal.dealId) + ") called off:";
            for (const auto& [user, chips] : deal.refunds)
                line += " user " + std::to_string(user) + " " + std::to_string(chips);
            Log(line);
        } catch (const DbError&) {
            return;  // the next deal start tries again
        }
        pendingRefunds.erase(pendingRefunds.begin());
    }
}

void TableManager::Notice(Room& room, std::string_view code) {
    Send(room, "dealerMsg",
         Json{{"msg", std::string(code)}, {"name1", ""}, {"name2", ""}, {"isDisplayOnTop", true}});
}

// Wraps the call so that an exception is logged here instead of leaving through the scheduler,
// where it could stop the loop that serves the other tables. The timers of this class are set
// through it.
Scheduler::Id TableManager::After(double seconds, std::function<void()> fn) {
    return scheduler.After(seconds, [fn = std::move(fn)] {
        try {
            fn();
        } catch (const std::exception& e) {
            Log(std::string("fault in a table timer: ") + e.what());
        }
    });
}

// ---- the deal loop ----

void TableManager::ScheduleNextDeal(Room& room) {
    // These tests make the call repeatable, so it may follow each change of seats: while a pause,
    // a pick or a deal is under way it does nothing. Even a pause of 0 seconds goes through the
    // scheduler, so the deal does not start inside the caller.
    if (room.stage != Room::Stage::Waiting || room.stageTimer || room.table->dealRunning()) return;
    if (Humans(room) == 0) return;
    room.stage = Room::Stage::Pause;
    const std::int64_t id = room.id;
    room.stageTimer = After(settings.betweenDealsSeconds, [this, id] {
        if (Room* r = Find(id)) {
            // Cleared first, because ScheduleNextDeal takes a timer id that is not 0 for a pause
            // still running and would not set another.
            r->stageTimer = 0;
            BeginDeal(*r);
        }
    });
}

// Brings the engine's seats into line with the accounts. It must run between deals, since it
// seats, unseats and adds chips. BeginDeal calls it, and StartDeal again, because a variation pick
// may lie between them.
void TableManager::SyncSeats(Room& room) {
    // Seats reserved during the last deal, then every person's seat checked against his account.
    for (auto& [pid, o] : room.seats) {
        if (!o.pending) continue;
        std::optional<Chips> account;
        try {
            account = ledger.Balance(o.userId);
        } catch (const DbError& e) {
            // An unreadable account keeps this person waiting until the next sync, and the other
            // seats are still handled.
            Log("seat of user " + std::to_string(o.userId) + " kept waiting: " + e.what());
            continue;
        }
        o.pending = false;
        const Chips balance = std::clamp<Chips>(*account, 0, engine::kMaxBalance);
        if (!room.table->seat({pid, o.userId, o.name, o.avatar, balance}).ok()) o.pending = true;
    }
    // A person whose account no longer covers the boot loses his seat.
    std::vector<std::int64_t> short_;
    for (auto& [pid, o] : room.seats) {
        auto p = room.table->player(pid);
        if (!p || o.pending) continue;
        if (o.bot) {
            // A bot that cannot pay the boot is refilled from the bank: with 30 left and a bot
            // balance of 1000 it gets 970. If the bank is short, it is granted the difference
            // first, as in FillBots.
            if (p->balance < room.table->config().boot) {
                const Chips top = settings.botBalance - p->balance;
                if (botBank < top) {
                    botGrants += top - botBank;
                    botBank = top;
                }
                botBank -= top;
                room.table->addChips(pid, top);
            }
            continue;
        }
        Chips account = 0;
        try {
            account = std::clamp<Chips>(ledger.Balance(o.userId), 0, engine::kMaxBalance);
        } catch (const DbError& e) {
            Log("seat of user " + std::to_string(o.userId) + " not checked: " + e.what());
            continue;
        }
        if (account < room.table->config().boot) {
            short_.push_back(o.userId);
        } else if (account > p->balance) {
            // Chips credited outside the table reach the seat here: an account of 1000 against a
            // seat of 800 adds 200.
            room.table->addChips(pid, account - p->balance);
        } else if (account < p->balance) {
            // Lowered outside the table (a variation bought, an administrator's edit): the seat is taken
            // again with the account's balance, quietly, between deals.
            room.table->setEmitEvents(false);
            room.table->unseat(pid, LeaveKind::Leave);
            if (!room.table->seat({pid, o.userId, o.name, o.avatar, account}).ok())
                short_.push_back(o.userId);
            room.table->setEmitEvents(settings.tableRecords);
        }
    }
    // Left until after the loop, because standing up erases entries of the map the loop walks.
    for (auto user : short_) ForceStandUp(room, user);
}

// Stands a person up whose account cannot pay the boot. The table sees a normal stand-up, while he
// gets messages of his own. SyncSeats and a refused boot in StartDeal lead here, both between
// deals.
void TableManager::ForceStandUp(Room& room, std::int64_t userId) {
    const int pid = room.PlayerOf(userId);
    if (!pid) return;
    // A copy, since the entry is erased on the next line and the name is needed further down.
    const Room::Occupant who = room.seats[pid];
    room.seats.erase(pid);
    // The others see an ordinary stand-up; the person himself is told with "uiStandup", which also takes
    // his panels down, and is offered chips.
    if (room.table->player(pid)) {
        engine::Table before = *room.table;
        engine::Result r = room.table->unseat(pid, LeaveKind::StandUp);
        // The events are taken out before Commit, which would send them to him as well. They go
        // out below with his user id as the exception.
        auto events = std::move(r.events);
        r.events.clear();
        // Between deals: nothing of it goes to the ledger.
        Commit(room, std::move(before), std::move(r));
        for (auto& ev : events) Send(room, ev.event, std::move(ev.payload), std::move(ev.to), userId);
    } else if (settings.tableRecords) {
        // The engine did not know this seat, as with a person still pending, and so produced no
        // event. The record is put together by hand.
        Send(room, "standUpUser",
             Json{{"playerId", pid},
                  {"userId", userId},
                  {"userName", who.name.empty() ? std::string("null") : who.name},
                  {"mode", "exit"},
                  {"playerCount", static_cast<int>(room.table->seatedIds().size())}},
             Recipients::all(), userId);
    }
    if (hooks.toSeat) {
        hooks.toSeat(room.id, userId, "uiStandup", Json{{"playerId", pid}});
        hooks.toSeat(room.id, userId, "notEnoughBalance", Json{{"playerId", pid}});
    }
    Log("user " + std::to_string(userId) + " stood up at table " + std::to_string(room.id) +
        ": the account no longer covers the boot of " + std::to_string(room.table->config().boot));
    FillBots(room);
    const std::int64_t id = room.id;
    After(0, [this, id] { DropIfEmpty(id); });
}

// The order matters. Refunds come first, so returned stakes count when SyncSeats checks the
// accounts; then a lone person may be moved to a fuller table; then bots fill the gaps. After the
// steps that can take people away, the room is looked up and counted again.
void TableManager::BeginDeal(Room& room) {
    room.stage = Room::Stage::Waiting;
    const std::int64_t id = room.id;
    RetryRefunds();
    SyncSeats(room);
    if (!Find(id) || Humans(room) == 0) return;
    Balance(room);
    if (!Find(id) || Humans(room) == 0) return;
    FillBots(room);
    // A pick is held in the variations mode and at private tables whose owner allows all
    // variations. Other private tables deal the classic one, and other public tables deal their
    // default.
    const bool pick = room.mode == "VariationsDhamaal" || (room.isPrivate && room.allVariations);
    if (pick) {
        StartPick(room);
    } else {
        StartDeal(room, room.isPrivate ? engine::kClassicCode : room.defaultCode);
    }
}

// Chooses who picks the next variation and opens the pick. Only seats the engine knows and that
// can pay the boot take part. With fewer than two of them the room goes back to Waiting without a
// timer, until a change of seats schedules a deal again.
void TableManager::StartPick(Room& room) {
    std::vector<int> candidates;
    for (const auto& [pid, o] : room.seats) {
        auto p = room.table->player(pid);
        if (p && !o.pending && p->balance >= room.table->config().boot) candidates.push_back(pid);
    }
    if (candidates.size() < 2) {
        room.stage = Room::Stage::Waiting;
        return;
    }
    // The turn to choose goes round: with candidates 1, 3 and 5, seat 5 follows seat 3, and after
    // seat 5 no higher one is found, so the first candidate is taken again.
    int chooser = candidates.front();
    for (int pid : candidates)
        if (pid > room.lastChooser) {
            chooser = pid;
            break;
        }
    room.chooser = room.lastChooser = chooser;
    room.stage = Room::Stage::Picking;
    room.pickLeft = settings.variationPickSeconds;
    const auto& o = room.seats[chooser];
    Send(room, "openVariationPopup",
         Json{{"playerIndex", chooser}, {"playerName", o.name}, {"avatar", o.avatar}});
    const std::int64_t id = room.id;
    if (o.bot) {
        // The house's bots may deal any variation of the catalogue; locks hold for people only.
        const std::string code = catalogue[room.rng.below(catalogue.size())].variationCode;
        // The bot's pick runs beside the countdown started below. Whichever comes first calls
        // FinishPick, which cancels the other timer.
        room.botTimer = After(settings.botThinkSeconds, [this, id, code] {
            if (Room* r = Find(id)) {
                r->botTimer = 0;
                if (r->stage == Room::Stage::Picking) FinishPick(*r, code);
            }
        });
    }
    PickTick(room);
}

// Counts the pick down in steps of at most one second and deals the default variation when time is
// up. With 2.5 seconds the clients are sent 3, 2 and 1, and the last step lasts half a second.
void TableManager::PickTick(Room& room) {
    room.stageTimer = 0;
    if (room.stage != Room::Stage::Picking) return;
    if (room.pickLeft <= 0) {
        FinishPick(room, room.defaultCode);
        return;
    }
    Send(room, "variationPopupTimer", Json{{"timer", static_cast<int>(std::ceil(room.pickLeft))}});
    const double step = std::min(1.0, room.pickLeft);
    room.pickLeft -= step;
    const std::int64_t id = room.id;
    room.stageTimer = After(step, [this, id] {
        if (Room* r = Find(id)) PickTick(*r);
    });
}

// Closes the pick for a person's choice, a bot's choice or a countdown that ran out, then starts
// the deal. Leaving the Picking stage makes a late choice fail in SelectVariation.
void TableManager::FinishPick(Room& room, const std::string& code) {
    for (auto* t : {&room.stageTimer, &room.botTimer}) {
        if (*t) scheduler.Cancel(*t);
        *t = 0;
    }
    room.stage = Room::Stage::Waiting;
    Send(room, "closeVariationPopup", Json::object());
    const auto parsed = ParseInt(code);
    // The clients get the code as a number, with 1 standing in for a code that is not one. The
    // deal below uses the code as given.
    Send(room, "changedVariation", Json{{"variationId", parsed ? *parsed : 1}});
    StartDeal(room, code);
}

void TableManager::StartDeal(Room& room, const std::string& code) {
    // Accounts may have changed during the variation pick.
    SyncSeats(room);
    // The boots go to the ledger before the deal is dealt; a person whose account cannot pay his any more
    // stands up and the others are dealt again.
    for (int attempt = 0; attempt <= engine::kSeatCount; ++attempt) {
        // A configured seed makes the decks repeatable, and the counter gives each attempt its
        // own: with seed 7 and a counter of 0 the engine gets 7000021, then 7000022. Without one
        // this stays empty and FairDeck supplies the cards.
        std::optional<std::uint64_t> seed;
        if (settings.seed) seed = *settings.seed * 1'000'003u + seedCounter++;
        // Raised before the deck is made, because the number is part of the deal key and of the
        // commitment. A failed posting takes it back below.
        ++room.dealNo;
        // A fixed seed deals the replayable sequence of that seed, with no fair deal announced.
        room.fairSeed.clear();
        room.fairDeal = Json();
        engine::Table before = *room.table;
        engine::Result r =
            seed ? room.table->startDeal(seed, code) : room.table->startDealWithDeck(FairDeck(room), code);
        // Too few players is an ordinary state and goes without a log line. No timer is set here;
        // the next change of seats schedules a deal.
        if (!r.ok()) {
            room.stage = Room::Stage::Waiting;
            if (r.refusal != Refusal::NotEnoughPlayers)
                Log("deal not started at table " + std::to_string(room.id) + ": " +
                    engine::refusalName(r.refusal));
            return;
        }
        // The engine has dealt in memory, but nothing has been sent yet. Until the boots are
        // posted the deal can be undone without a client noticing.
        const Posting posting = PostLedger(room, r.ledger, false);
        if (!posting.ok()) {
            *room.table = std::move(before);
            --room.dealNo;
        }
        if (posting.status == Posting::Status::Refused) {
            // A refused boot means the account no longer holds it. These people stand up, and the
            // next round of the loop deals to those who remain.
            for (auto user : posting.refusedUsers) ForceStandUp(room, user);
            continue;
        }
        if (posting.status == Posting::Status::Failed) {
            // Nothing was dealt: the table tries again after the pause between deals.
            if (room.startFailures++ % 10 == 0)
                Log("deal not started at table " + std::to_string(room.id) + " (" +
                    std::to_string(room.startFailures) + " time(s)): " + posting.error);
            // Players are told at the first failure alone, while the log above takes the 1st,
            // 11th, 21st and so on, so a long outage floods neither.
            if (room.startFailures == 1)
                Notice(room, posting.transient ? "server_busy"_msg : "server_cannot_save"_msg);
            room.stage = Room::Stage::Waiting;
            ScheduleNextDeal(room);
            return;
        }
        if (room.startFailures) {
            Log("table " + std::to_string(room.id) + " deals again after " +
                std::to_string(room.startFailures) + " failed start(s)");
            room.startFailures = 0;
        }
        room.dbFailures = 0;
        // Must come before Process: it writes the commitment into the deal's opening record, which
        // Process then sends.
        if (!seed) AnnounceFairDeal(room, r);
        RecordDealStart(room, seed);
        // Fixed now, before the events are handled, so that the recalculation record and the
        // statistics keep this order even if players leave during the deal.
        room.dealOrder.clear();
        for (int pid : room.table->seatedIds()) room.dealOrder.push_back(pid);
        for (int pid : room.dealOrder) {
            auto p = room.table->player(pid);
            if (p && p->inDeal) ++room.stats[pid].handsPlayed;
        }
        room.stage = Room::Stage::Playing;
        Process(room, std::move(r));
        // If the deal already ended inside Process, AfterDeal has sent the settled figures, and
        // this record would come too late.
        if (room.stage == Room::Stage::Playing && room.table->dealRunning()) SendRecalculate(room);
        return;
    }
    room.stage = Room::Stage::Waiting;
}

// Makes the deck for a deal whose fairness players can check. It draws a new secret, takes the
// seeds of the people seated, and shuffles from a key made of the secret, the deal number and
// those seeds. The deal number must be set before the call. The same three inputs give the deck
// again once the secret is revealed.
std::vector<engine::Card> TableManager::FairDeck(Room& room) {
    room.fairSeed = fair::RandomSeed();
    room.fairClientSeeds.clear();
    // Seeds are kept by user but enter the key by seat number. Bots and people who sent none are
    // left out. A seed that arrives later counts from the next deal.
    for (const auto& [pid, o] : room.seats)
        if (auto it = room.clientSeeds.find(o.userId); !o.bot && it != room.clientSeeds.end())
            room.fairClientSeeds[pid] = it->second;
    // In the test mode the cards come from another seed than the one committed to, so a player's
    // check of the revealed secret does not match the deck.
    const std::string dealtSeed =
        settings.unfairTest ? fair::Sha256Hex(room.fairSeed + ":unfair") : room.fairSeed;
    std::vector<engine::Card> deck;
    for (int code : fair::ShuffledDeck(fair::DealKey(dealtSeed, room.dealNo, room.fairClientSeeds)))
        deck.push_back(engine::Card{fair::RankOf(code), static_cast<engine::Suit>(fair::SuitOf(code))});
    return deck;
}

// Adds to the opening record what a client needs to check the deal later. The commitment binds the
// server to its secret before play, and the secret itself is not included. A copy stays in the
// room for people who join during the deal.
void TableManager::AnnounceFairDeal(Room& room, engine::Result& started) {
    const engine::Variation& v = room.table->variation();
    Json seeds = Json::object();
    for (const auto& [pid, seed] : room.fairClientSeeds) seeds[std::to_string(pid)] = seed;
    Json announced{{"algorithm", fair::kAlgorithm},
                   {"dealNo", room.dealNo},
                   {"commitment", fair::Commitment(room.fairSeed, room.dealNo)},
                   {"order", room.table->dealtOrder()},
                   {"cardsEach", v.dealCardCount},
                   {"tableCards", v.tableCard == engine::TableCardRole::None ? 0 : 1},
                   {"clientSeeds", std::move(seeds)}};
    for (auto& ev : started.events)
        if (ev.event == "roundInit") ev.payload["fairDeal"] = announced;
    room.fairDeal = std::move(announced);
}

// Stores the start of a deal for later replay. It is called after the boots are posted, so the
// room's open record is known. The record number stays 0 if nothing could be stored, and
// RecordDealEnd then has nothing to finish.
void TableManager::RecordDealStart(Room& room, std::optional<std::uint64_t> engineSeed) {
    room.dealRecord = 0;
    if (!db) return;
    // Unpacks the room's key in the order of its type, so a change to that tuple has to be
    // followed here.
    const auto& [mode, maxBlind, boot, maxBet, potLimit, isLimit] = room.key;
    const engine::Variation& v = room.table->variation();
    Json seats = Json::array();
    for (int pid : room.table->dealtOrder()) {
        auto o = room.seats.find(pid);
        auto p = room.table->player(pid);
        Json seat{{"seat", pid},
                  {"userId", p ? p->userId : 0},
                  {"name", o != room.seats.end() ? o->second.name : std::string()},
                  {"bot", o != room.seats.end() && o->second.bot}};
        if (auto c = room.fairClientSeeds.find(pid); c != room.fairClientSeeds.end())
            seat["clientSeed"] = c->second;
        seats.push_back(std::move(seat));
    }
    Json record{{"mode", mode},
                {"private", room.isPrivate},
                {"isLimit", isLimit},
                {"boot", boot},
                {"maxBlind", maxBlind},
                {"maxBet", maxBet},
                {"potLimit", potLimit},
                {"variation", v.variationCode},
                {"variationName", v.variationName},
                {"algorithm", engineSeed ? deals::kFixedSeed : fair::kAlgorithm},
                {"order", room.table->dealtOrder()},
                {"cardsEach", v.dealCardCount},
                {"tableCards", v.tableCard == engine::TableCardRole::None ? 0 : 1},
                {"seats", std::move(seats)}};
    // With a fixed seed the engine's seed is stored in the clear and the commitment stays empty.
    // For a fair deal the start record holds the commitment, and the secret follows at the end.
    if (engineSeed) record["engineSeed"] = *engineSeed;
    if (!engineSeed && settings.unfairTest) record["unfairTest"] = true;
    // Kept beside the deal, never in its way: a failure is logged and the deal goes on unrecorded; a
    // database another writer held a moment ago is not waited on.
    const std::string ref = "table " + std::to_string(room.id) + " deal " + std::to_string(room.dealNo);
    if (scheduler.Now() < busyUntil) {
        Log(ref + ": its replay record not stored: the database was locked a moment ago");
        return;
    }
    try {
        room.dealRecord = deals::RecordStart(
            *db, {room.id, room.dealNo, std::move(record),
                  engineSeed ? std::string() : fair::Commitment(room.fairSeed, room.dealNo), room.openDeal,
                  Now()});
    } catch (const DbError& e) {
        Log(ref + ": its replay record not stored: " + e.what());
    }
}

void TableManager::RecordDealEnd(Room& room, const char* state) {
    if (!db || !room.dealRecord) return;
    // Taking the number and setting it to 0 in one step closes a record at most once. A settled
    // deal whose table is dropped afterwards keeps its first ending.
    const std::int64_t id = std::exchange(room.dealRecord, 0);
    const std::string ref = "table " + std::to_string(room.id) + " deal " + std::to_string(room.dealNo);
    if (scheduler.Now() < busyUntil) {
        Log(ref + ": the end of its replay record not stored: the database was locked a moment ago");
        return;
    }
    // Indexed by the value of the ledger kind, so the names must stay in the order of that enum.
    static const char* const kKinds[] = {"boot", "bet", "win", "departure", "grant", "return"};
    Json moves = Json::array();
    for (const auto& e : room.table->dealLedger())
        moves.push_back(Json{{"kind", kKinds[static_cast<int>(e.kind)]},
                             {"seat", e.playerId},
                             {"userId", e.userId},
                             {"amount", e.amount},
                             {"note", e.note}});
    try {
        deals::RecordEnd(*db, id, state, room.fairSeed, Json{{"moves", std::move(moves)}}, Now());
    } catch (const DbError& e) {
        Log(ref + ": the end of its replay record not stored: " + e.what());
    }
}

// Starts the time of the awaited player afresh and drops the former turn's timers. Without a
// running deal it only clears them.
void TableManager::ScheduleTurn(Room& room) {
    for (auto* t : {&room.turnTimer, &room.botTimer}) {
        if (*t) scheduler.Cancel(*t);
        *t = 0;
    }
    if (!room.table->dealRunning()) return;
    const int awaited = room.table->awaitedPlayerId();
    const std::int64_t id = room.id;
    if (room.IsBot(awaited)) {
        // Half the configured time plus a random share of it, so bots do not answer at an even
        // pace.
        const double think = settings.botThinkSeconds * (0.5 + room.rng.unit());
        room.botTimer = After(think, [this, id] {
            if (Room* r = Find(id)) {
                r->botTimer = 0;
                BotMove(*r);
            }
        });
    }
    // Bots get the turn limit as well, so a turn still ends if the bot's own timer brings no move.
    // The end time is kept for clients that join mid-turn.
    room.turnEndsAt = scheduler.Now() + settings.turnSeconds;
    // The awaited player goes along with the timer, and TurnTimeout ignores it if someone else is
    // awaited by then.
    room.turnTimer = After(settings.turnSeconds, [this, id, awaited] {
        if (Room* r = Find(id)) {
            r->turnTimer = 0;
            TurnTimeout(*r, awaited);
        }
    });
}

// A person's client asks every table screen to fly its stake to the pot (and names a show) before it acts;
// a bot's stake gets the same animations, from the table.
void TableManager::BroadcastBotStake(Room& room, int pid, const engine::Result& r) {
    if (!r.ok()) return;
    for (const auto& e : r.ledger) {
        // A step may also hold boots, wins or other players' entries; the animation is for the
        // bot's own bet.
        if (e.kind != engine::LedgerKind::Bet || e.playerId != pid) continue;
        Send(room, "animationBroadcast",
             Json{{"playerIndex", pid},
                  {"animationType", "BetAmountBoxAnim"},
                  {"animData", {{"betAmount", static_cast<double>(e.amount)}}}},
             Recipients::all());
        auto seat = room.seats.find(pid);
        if (e.note == engine::actionWordText(engine::ActionWord::Show) && seat != room.seats.end())
            Send(room, "animationBroadcast",
                 Json{{"playerIndex", pid},
                      {"animationType", "ShowActionAnim"},
                      {"animData", {{"showActionUserName", seat->second.name}}}},
                 Recipients::all());
    }
}

// Plays one turn for a bot. It may look at its cards and decide again, up to three decisions, and
// it packs if the engine refuses its choice or if it has still not acted.
void TableManager::BotMove(Room& room) {
    const int pid = room.table->awaitedPlayerId();
    if (!room.IsBot(pid)) return;
    engine::Table before = *room.table;
    engine::Result r;
    bool decided = false;
    for (int step = 0; step < 3 && !decided; ++step) {
        const engine::BotChoice choice = engine::decideBot(room.table->botView(pid), room.rng);
        decided = true;
        switch (choice.kind) {
            case engine::BotChoice::Kind::SeeCards:
                r = room.table->seeCards(pid);
                if (r.ok()) {
                    // Looking moves no chips: it is told at once and the bot decides again.
                    for (auto& ev : r.events) Send(room, ev.event, std::move(ev.payload), std::move(ev.to));
                    // The look was already announced, so the rollback point moves past it. A
                    // failed posting then undoes the move but not the look.
                    before = *room.table;
                    decided = false;
                    continue;
                }
                r = room.table->act(pid, engine::ActionWord::Packed, 1);
                break;
            case engine::BotChoice::Kind::Act:
                r = room.table->act(pid, choice.action, choice.xFactor);
                if (!r.ok()) r = room.table->act(pid, engine::ActionWord::Packed, 1);
                break;
            case engine::BotChoice::Kind::AnswerSideShow:
                r = room.table->answerSideShow(pid, choice.accept);
                break;
            case engine::BotChoice::Kind::Wait:
                // Waiting is played as a turn that ran out.
                r = room.table->timeout(pid);
                break;
        }
    }
    if (!decided) r = room.table->act(pid, engine::ActionWord::Packed, 1);
    if (!r.ok()) return;
    // Posts and processes in separate steps instead of using Commit, because the stake animation
    // has to go out between them, ahead of the events of the move.
    const Posting posting = PostLedger(room, r.ledger, r.roundEnd.has_value());
    if (!posting.ok()) {
        *room.table = std::move(before);
        AfterFailedPosting(room, posting, true);
        return;
    }
    room.dbFailures = 0;
    BroadcastBotStake(room, pid, r);
    Process(room, std::move(r));
}

// Handles a turn whose time is up. The first test drops a timer that no longer fits the awaited
// player or deal. A player with an open grace window is waited for; otherwise the engine decides
// what the missed turn means.
void TableManager::TurnTimeout(Room& room, int playerId) {
    if (!room.table->dealRunning() || room.table->awaitedPlayerId() != playerId) return;
    auto it = room.seats.find(playerId);
    if (it != room.seats.end()) {
        // A player whose connection dropped is waited for until his grace window ends.
        auto g = room.dropped.find(it->second.userId);
        if (g != room.dropped.end() && g->second.until > scheduler.Now()) {
            const std::int64_t id = room.id;
            // If the turn runs out at 100 and the grace window ends at 115, the timer is set for
            // 15 more seconds. The end time moves along, so that TableInit reports the true rest.
            room.turnEndsAt = g->second.until;
            room.turnTimer = After(g->second.until - scheduler.Now(), [this, id, playerId] {
                if (Room* r = Find(id)) {
                    r->turnTimer = 0;
                    TurnTimeout(*r, playerId);
                }
            });
            return;
        }
    }
    if (it != room.seats.end() && !it->second.bot && hooks.toSeat)
        hooks.toSeat(room.id, it->second.userId, "packPing",
                     Json{{"userId", it->second.userId}, {"playerId", playerId}, {"tableId", room.id}});
    engine::Table before = *room.table;
    engine::Result r = room.table->timeout(playerId);
    if (!r.ok()) return;
    const Posting posting = Commit(room, std::move(before), std::move(r));
    // Passing true sets a new turn timer, since the old one has fired and the turn would otherwise
    // have no end.
    if (!posting.ok()) AfterFailedPosting(room, posting, true);
}

// The recalculation record, entry by entry in the order of the deal's full record. Sent when betting opens
// (it names the first player to act, whose action panel opens on it) and again when the deal is settled.
void TableManager::SendRecalculate(Room& room) {
    Json players = Json::array();
    for (int pid : room.dealOrder) {
        // A player who left may be unknown to the engine by now. His entry is still sent, with a
        // balance of 0, so the order of the deal's record holds.
        auto p = room.table->player(pid);
        const auto& st = room.stats[pid];
        auto occ = room.seats.find(pid);
        Json e;
        e["id"] = pid;
        e["out_balance"] = p ? p->balance : 0;
        e["hands_played"] = st.handsPlayed;
        e["hands_won"] = st.handsWon;
        e["total_bet_count"] = st.betCount;
        e["total_bet_amount"] = st.betAmount;
        e["total_won_amount"] = st.wonAmount;
        e["balance"] = p ? p->balance : 0;
        e["round_user_id"] = occ != room.seats.end() ? occ->second.userId : (p ? p->userId : 0);
        players.push_back(std::move(e));
    }
    // Once the deal is settled nobody is to act: a current player there would open his action panel again.
    Send(room, "recalculate",
         Json{{"currentPlayerId", room.table->dealRunning() ? room.table->currentPlayerId() : 0},
              {"potValue", room.table->pot()},
              {"players", std::move(players)}});
}

// Does the bookkeeping of a settled deal: it closes the replay record, counts wins, stores the
// play statistics of people, reports to the hook and sends the final figures. Process calls it
// before it schedules the next deal.
void TableManager::AfterDeal(Room& room, const engine::RoundEnd& end) {
    ++dealsPlayed;
    RecordDealEnd(room, "settled");
    Log("table " + std::to_string(room.id) + " deal " + std::to_string(room.dealNo) + " seed " +
        (room.fairSeed.empty() ? std::to_string(end.seed) : room.fairSeed) + " pot " +
        std::to_string(end.pot));
    for (const auto& w : end.winners) ++room.stats[w.playerId].handsWon;
    // Play statistics of the people dealt in.
    for (int pid : room.dealOrder) {
        auto occ = room.seats.find(pid);
        auto p = room.table->player(pid);
        // A pending occupant took the seat during the deal, so the result belongs to the player
        // before him and must not go into the newcomer's statistics.
        if (occ == room.seats.end() || occ->second.bot || occ->second.pending || !p) continue;
        bool won = false;
        int hand = 0;
        for (const auto& w : end.winners)
            if (w.playerId == pid) {
                won = true;
                hand = static_cast<int>(w.handType);
            }
        int bets = 0;
        Chips chips = 0;
        // Adds up what this seat staked. A boot of 10 and two bets of 20 give 50 chips and 2 bets,
        // since a boot is no bet.
        for (const auto& e : room.table->dealLedger())
            if (e.playerId == pid &&
                (e.kind == engine::LedgerKind::Bet || e.kind == engine::LedgerKind::Boot)) {
                chips += e.amount;
                bets += e.kind == engine::LedgerKind::Bet;
            }
        if (chips <= 0) continue;
        try {
            accounts.RecordRound(occ->second.userId, chips, bets, won, hand);
        } catch (const DbError& e) {
            Log("play statistics of user " + std::to_string(occ->second.userId) + " not kept: " + e.what());
        }
    }
    if (hooks.onDealEnd) {
        DealReport report;
        report.tableId = room.id;
        report.end = end;
        report.ledger = room.table->dealLedger();
        report.potAfter = room.table->pot();
        hooks.onDealEnd(report);
    }
    SendRecalculate(room);
    std::vector<int> people;
    for (const auto& [pid, o] : room.seats)
        if (!o.bot) people.push_back(pid);
    if (!people.empty()) Send(room, "leaveFuncPing", Json::object(), Recipients::only(people));
}

// Brings lone people together. If this public table has exactly one person, he moves to the
// fullest other table of the same stakes that has people and a seat left. It runs between deals,
// from BeginDeal. A person who is still pending is not moved.
void TableManager::Balance(Room& room) {
    if (room.isPrivate || Humans(room) != 1) return;
    std::int64_t userId = 0;
    for (const auto& [pid, o] : room.seats)
        if (!o.bot) userId = o.pending ? 0 : o.userId;
    if (!userId) return;
    Room* target = nullptr;
    for (auto& [id, other] : rooms) {
        if (other.get() == &room || other->isPrivate || other->key != room.key) continue;
        const int h = Humans(*other);
        if (h < 1 || h >= engine::kSeatCount) continue;
        // With lone people at tables 4 and 9, table 4 skips 9 and table 9 moves its person to 4,
        // so the two do not swap places.
        if (h == 1 && other->id > room.id) continue;  // two single tables: the later one moves
        if (!target || h > Humans(*target)) target = other.get();
    }
    if (!target) return;
    const int oldPid = room.PlayerOf(userId);
    // He leaves the old table before he is seated at the new one, which keeps him to one seat.
    room.seats.erase(oldPid);
    Unseat(room, oldPid, LeaveKind::Leave);
    auto pid = SeatHuman(*target, userId);
    if (!pid) {
        // No seat after all: back to the old table.
        SeatHuman(room, userId);
        return;
    }
    Log("user " + std::to_string(userId) + " moved from table " + std::to_string(room.id) + " to table " +
        std::to_string(target->id));
    // Sent through the old table, where his client is still connected, with the table and seat he
    // now has.
    if (hooks.toSeat)
        hooks.toSeat(room.id, userId, "changeTable", Json{{"table_id", target->id}, {"playerIndex", *pid}});
    Send(room, "leaveSwitchedPlayer", Json{{"userId", userId}, {"table_id", target->id}}, Recipients::all(),
         userId);
    FillBots(*target);
    ScheduleNextDeal(*target);
    const std::int64_t id = room.id;
    After(0, [this, id] { DropIfEmpty(id); });
}

// ---- table-channel requests ----

Json TableManager::TableInit(const Room& room) const {
    // The engine's state of the table, to which the room adds what the engine does not know: grace
    // time, stakes so far and the rest of the turn. Times are multiplied by the time scale to give
    // real seconds, so 30 game seconds at 0.5 are sent as 15.
    Json state = room.table->tableState();
    // How long a seat waits for a dropped connection, so the client keeps trying as long.
    state["seatGraceSeconds"] = settings.seatGraceSeconds * settings.timeScale;
    // What each player of the running deal has put into its pot, so that a table entered mid-deal (a kept
    // seat rejoined) shows every seat's stake so far.
    if (room.table->dealRunning()) {
        Json putIn = Json::object();
        for (const auto& [key, entry] : state["players"].items()) {
            const auto p = room.table->player(entry.value("id", 0));
            // Players outside the deal get no entry, so a client can tell them from one who staked
            // 0.
            if (p && p->inDeal) putIn[key] = p->putIn;
        }
        state["putIn"] = std::move(putIn);
        // How long the current turn still runs (wall seconds, as the client counts), so that a table entered
        // mid-turn draws the turn's time as it stands.
        if (room.turnTimer)
            state["turnSecondsLeft"] = std::max(0.0, room.turnEndsAt - scheduler.Now()) * settings.timeScale;
    }
    return state;
}

// The variations a person may choose: the unlocked ones and those he has bought. If his purchases
// cannot be read, the unlocked ones remain and the pick still works.
std::vector<std::string> TableManager::AllowedCodes(const Room&, std::int64_t chooserUserId) const {
    std::string unlocked;
    try {
        if (auto user = accounts.Find(chooserUserId)) unlocked = user->unlockedVariations;
    } catch (const DbError& e) {
        Log(std::string("variations bought not read: ") + e.what());
    }
    std::vector<std::string> codes;
    for (const auto& v : catalogue)
        if (v.lockStatus != "Locked" || HasCode(unlocked, v.variationCode)) codes.push_back(v.variationCode);
    return codes;
}

// Counts a user's connections to the table and reacts to the first and the last. With two open,
// closing one goes from 2 to 1 and changes nothing; closing the other opens a grace window if the
// seat is to be kept.
void TableManager::SetConnected(std::int64_t tableId, std::int64_t userId, bool connected, bool keepSeat) {
    Room* room = Find(tableId);
    if (!room) return;
    const int was = room->connections[userId];
    // Held at 0, so a disconnect without a matching connect does not make the next connection
    // count as none.
    const int n = std::max(0, was + (connected ? 1 : -1));
    if (n == 0) {
        room->connections.erase(userId);
    } else {
        room->connections[userId] = n;
    }
    if (was > 0 && n == 0) {
        if (keepSeat) {
            SeatDisconnected(tableId, userId);
        } else {
            Log("user " + std::to_string(userId) + " left table " + std::to_string(tableId) +
                " with his session; seat not kept");
        }
    }
    if (was == 0 && n > 0) SeatReconnected(tableId, userId);
}

// Opens a grace window for a person whose last connection dropped while his hand is live. For
// somebody without a live hand, between deals, or with the grace time set to 0, it does nothing. A
// window already open is not extended.
void TableManager::SeatDisconnected(std::int64_t tableId, std::int64_t userId) {
    Room* room = Find(tableId);
    if (!room || settings.seatGraceSeconds <= 0 || room->dropped.count(userId)) return;
    const int pid = room->PlayerOf(userId);
    if (!pid || room->IsBot(pid) || !room->table->dealRunning()) return;
    auto p = room->table->player(pid);
    if (!p || !p->inDeal || p->packed || p->left) return;
    Room::Grace& grace = room->dropped[userId];
    grace.until = scheduler.Now() + settings.seatGraceSeconds;
    grace.timer = After(settings.seatGraceSeconds, [this, tableId, userId] {
        if (Room* r = Find(tableId)) {
            // The timer has just fired, so its id is cleared before EndGrace, which would
            // otherwise cancel it. The seat itself stays; from now on a missed turn is no longer
            // waited for.
            if (auto g = r->dropped.find(userId); g != r->dropped.end()) g->second.timer = 0;
            EndGrace(*r, userId, true);
        }
    });
    Log("user " + std::to_string(userId) + " dropped at table " + std::to_string(tableId) + "; seat kept");
    SendReconnecting(*room, userId, true);
}

void TableManager::SeatReconnected(std::int64_t tableId, std::int64_t userId) {
    Room* room = Find(tableId);
    if (!room || !room->dropped.count(userId)) return;
    EndGrace(*room, userId, false);
    // A turn of his that waited past its time gets a whole turn again.
    const int pid = room->PlayerOf(userId);
    // Without this the timer would still be the one TurnTimeout set for the rest of the grace
    // window.
    if (pid && room->table->dealRunning() && room->table->awaitedPlayerId() == pid) ScheduleTurn(*room);
}

bool TableManager::Reconnecting(std::int64_t tableId, std::int64_t userId) const {
    const Room* room = Find(tableId);
    return room && room->dropped.count(userId);
}

// Closes a grace window, whether the person came back or the time ran out, and tells the table.
// The entry goes before the message is sent. Without an open window it does nothing, so it may be
// called twice.
void TableManager::EndGrace(Room& room, std::int64_t userId, bool expired) {
    auto g = room.dropped.find(userId);
    if (g == room.dropped.end()) return;
    if (g->second.timer) scheduler.Cancel(g->second.timer);
    room.dropped.erase(g);
    if (expired)
        Log("user " + std::to_string(userId) + " did not come back to table " + std::to_string(room.id));
    SendReconnecting(room, userId, false);
}

void TableManager::SendReconnecting(Room& room, std::int64_t userId, bool on, std::int64_t exceptUser) {
    const int pid = room.PlayerOf(userId);
    if (!pid) return;
    Json payload{{"playerId", pid}, {"userId", userId}, {"reconnecting", on}};
    if (on) {
        // When on is true the window must already be entered in the room, since its end time is
        // read here. The rest is rounded up, so 14.2 seconds are shown as 15.
        const auto& g = room.dropped[userId];
        payload["seconds"] = static_cast<int>(std::ceil(std::max(0.0, g.until - scheduler.Now())));
    }
    Send(room, "seatReconnecting", std::move(payload), Recipients::all(), exceptUser);
}

// Entry point for table requests. It runs the handler, turns a database error into a refusal, logs
// refusals, and fills in the standard acknowledgement where the handler set none. So a request
// gets an answer in either case.
TableManager::Outcome TableManager::OnEvent(std::int64_t tableId, std::int64_t userId,
                                            const std::string& event, const Json& payload) {
    Outcome out;
    try {
        out = Dispatch(tableId, userId, event, payload);
    } catch (const DbError& e) {
        // A read the request needed failed; the table is as it was.
        Log("database error on " + event + " at table " + std::to_string(tableId) + ": " + e.what());
        out = Outcome{};
        out.ok = false;
        out.refusal = std::string(e.Busy() ? "server_busy"_msg : "server_cannot_save"_msg);
    }
    if (!out.ok) {
        Log("refused " + event + " from user " + std::to_string(userId) + " at table " +
            std::to_string(tableId) + ": " + out.refusal);
        if (out.ack.empty()) out.ack = Refused(out.refusal);
    } else if (out.ack.empty()) {
        out.ack = Accepted();
    }
    return out;
}

TableManager::Outcome TableManager::Dispatch(std::int64_t tableId, std::int64_t userId,
                                             const std::string& event, const Json& payload) {
    Room* room = Find(tableId);
    Outcome out;
    if (!room) {
        out.ok = false;
        out.refusal = "table_not_found";
    } else if (event == "assignSocket") {
        out = Assign(*room, userId, payload);
    } else if (event == "action") {
        out = Act(*room, userId, payload);
    } else if (event == "cardSeen") {
        out = CardSeen(*room, userId, payload);
    } else if (event == "side-show-client-response") {
        out = SideShowAnswer(*room, userId, payload);
    } else if (event == "stand-up") {
        out = StandUp(*room, userId, payload);
    } else if (event == "leave") {
        out = Leave(*room, userId);
    } else if (event == "seatInUser") {
        out = SeatIn(*room, userId, payload);
    } else if (event == "chat" || event == "dealerMsg" || event == "animationBroadcast") {
        out = Relay(*room, userId, event, payload);
    } else if (event == "pvtTableInvite") {
        out = Invite(*room, userId, payload);
    } else if (event == "purchaseChips") {
        out = Purchase(*room, userId, payload);
    } else if (event == "changePrivateType") {
        out = ChangePrivateType(*room, userId, payload);
    } else if (event == "selectedVariation") {
        out = SelectVariation(*room, userId, payload);
    } else if (event == "ACK packPing") {
        out = PackPingAck(*room, userId, payload);
    } else if (event == "ACK leaveFuncPing" || event == "roundStart") {
        // Accepted without an effect, since the table does not wait for these.
        out.ack = Accepted();
    } else {
        out.ok = false;
        out.refusal = "unknown_event";
    }
    return out;
}

namespace {
TableManager::Outcome Refuse(const std::string& why) {
    TableManager::Outcome o;
    o.ok = false;
    o.refusal = why;
    return o;
}
}  // namespace

// Answers a client that has just connected to the table with all it needs to draw the present
// state: the table, open cards, his own cards if he has looked at them, a running pick, the turn's
// time and who is reconnecting. It seats nobody, so onlookers get the state too. The messages are
// to be read in this order.
TableManager::Outcome TableManager::Assign(Room& room, std::int64_t userId, const Json& payload) {
    if (Has(payload, "userId") && IntOf(payload, "userId") != userId) return Refuse("names_another_user");
    const int pid = room.PlayerOf(userId);
    const std::int64_t claimed = IntOf(payload, "playerIndex");
    // Refused only if somebody else sits there. A claim to an empty seat is let through, as a
    // client may still name the seat it once had.
    if (claimed > 0 && claimed != pid && room.seats.count(static_cast<int>(claimed)))
        return Refuse("names_another_player");
    // A text that is no valid seed is passed over, and an earlier one stays. The seed enters the
    // next deck made, not the deal in progress.
    if (const std::string seed = TextOf(payload, "clientSeed"); fair::IsSeedText(seed))
        room.clientSeeds[userId] = seed;
    Outcome out;
    out.direct.emplace_back("tableInit", TableInit(room));
    // A player joining during a deal can check it too: the commitment still comes before its reveal.
    if (room.table->dealRunning() && room.fairDeal.is_object())
        out.direct.back().second["fairDeal"] = room.fairDeal;
    if (room.table->dealRunning() || room.table->phase() == engine::Phase::Finished) {
        // The engine gives the events for cards that lie open. Those not meant for this seat are
        // filtered out, which matters for an onlooker with seat number 0.
        for (auto& ev : room.table->openCardEvents(pid))
            if (ev.to.includes(pid)) out.direct.emplace_back(ev.event, std::move(ev.payload));
    }
    if (pid && room.table->dealRunning()) {
        auto p = room.table->player(pid);
        Json hand = room.table->handRecord(pid);
        // A player who comes back after looking at his cards gets them again.
        if (p && p->seen && !hand.is_null()) out.direct.emplace_back("set-cards", std::move(hand));
    }
    if (room.stage == Room::Stage::Picking) {
        const auto& o = room.seats[room.chooser];
        out.direct.emplace_back(
            "openVariationPopup",
            Json{{"playerIndex", room.chooser}, {"playerName", o.name}, {"avatar", o.avatar}});
        // The running tick has already been taken off pickLeft. Having sent 10, it stands at 9, so
        // adding 1 shows the newcomer the same 10 as the others.
        out.direct.emplace_back("variationPopupTimer",
                                Json{{"timer", static_cast<int>(std::ceil(room.pickLeft + 1))}});
    }
    if (room.table->dealRunning()) out.direct.emplace_back("timer", room.table->timerPayload());
    for (const auto& [user, grace] : room.dropped) {
        const int dropped = room.PlayerOf(user);
        if (!dropped || user == userId) continue;
        out.direct.emplace_back(
            "seatReconnecting",
            Json{{"playerId", dropped},
                 {"userId", user},
                 {"reconnecting", true},
                 {"seconds", static_cast<int>(std::ceil(std::max(0.0, grace.until - scheduler.Now())))}});
    }
    return out;
}

// Plays a person's action. The seat is found from his own user id, and the one named in the
// payload must agree with it. The engine judges turn, stake and balance; a refusal there leaves
// nothing to undo.
TableManager::Outcome TableManager::Act(Room& room, std::int64_t userId, const Json& payload) {
    const int pid = room.PlayerOf(userId);
    if (!pid || room.seats[pid].pending) return Refuse("not_seated");
    if (IntOf(payload, "playerId", -1) != pid) return Refuse("names_another_player");
    const std::string action = TextOf(payload, "action");
    const auto x = XFactorOf(payload);
    if (!x) return Refuse(engine::refusalName(Refusal::InvalidXFactor));
    engine::Table before = *room.table;
    engine::Result r = room.table->act(pid, action, *x);
    if (!r.ok()) {
        Outcome out = Refuse(engine::refusalName(r.refusal));
        if (r.refusal == Refusal::InsufficientBalance)
            out.direct.emplace_back("notEnoughBalance", Json{{"playerId", pid}});
        return out;
    }
    return Committed(room, std::move(before), std::move(r), pid);
}

// The common end of requests that change the deal: commit, and turn a failed posting into an
// answer. Commit has then put the earlier table back, so the same request can be sent again.
TableManager::Outcome TableManager::Committed(Room& room, engine::Table&& before, engine::Result r, int pid) {
    const Posting posting = Commit(room, std::move(before), std::move(r));
    if (posting.ok()) return {};
    // Treated like a lack of chips at the table and not counted as a database failure, so the deal
    // goes on for the others.
    if (posting.status == Posting::Status::Refused) {
        // His account no longer holds the stake (lowered outside the table): refused, as at the table.
        Outcome out = Refuse(engine::refusalName(Refusal::InsufficientBalance));
        out.direct.emplace_back("notEnoughBalance", Json{{"playerId", pid}});
        return out;
    }
    // His turn goes on (its timer still runs) unless the deal has to be called off.
    AfterFailedPosting(room, posting, false);
    return Refuse(std::string(posting.transient ? "server_busy"_msg : "server_cannot_save"_msg));
}

TableManager::Outcome TableManager::CardSeen(Room& room, std::int64_t userId, const Json& payload) {
    const int pid = room.PlayerOf(userId);
    if (!pid || room.seats[pid].pending) return Refuse("not_seated");
    if (IntOf(payload, "playerId", -1) != pid) return Refuse("names_another_player");
    engine::Table before = *room.table;
    engine::Result r = room.table->seeCards(pid);
    if (!r.ok()) return Refuse(engine::refusalName(r.refusal));
    // Taken out before the result is moved away below. It becomes the acknowledgement only if the
    // commit held.
    Json reply = r.reply;
    Outcome out = Committed(room, std::move(before), std::move(r), pid);
    if (out.ok) out.ack = Json::array({std::move(reply)});
    return out;
}

TableManager::Outcome TableManager::SideShowAnswer(Room& room, std::int64_t userId, const Json& payload) {
    const int pid = room.PlayerOf(userId);
    if (!pid || room.seats[pid].pending) return Refuse("not_seated");
    const std::string response = TextOf(payload, "response");
    // TextOf turns JSON booleans into these same texts. Anything else is refused, because taking
    // it for a no would decide the side show by mistake.
    if (response != "true" && response != "false") return Refuse("invalid_response");
    engine::Table before = *room.table;
    engine::Result r = room.table->answerSideShow(pid, response == "true");
    if (!r.ok()) return Refuse(engine::refusalName(r.refusal));
    return Committed(room, std::move(before), std::move(r), pid);
}

TableManager::Outcome TableManager::StandUp(Room& room, std::int64_t userId, const Json& payload) {
    const int pid = room.PlayerOf(userId);
    if (!pid) return Refuse("not_seated");
    if (IntOf(payload, "playerId", -1) != pid) return Refuse("names_another_player");
    // A pending person may stand up as well; RemoveHuman knows not to trouble the engine then.
    RemoveHuman(room, userId, LeaveKind::StandUp);
    return {};
}

// Leaving without a seat is accepted, so a client may send it twice.
TableManager::Outcome TableManager::Leave(Room& room, std::int64_t userId) {
    if (room.PlayerOf(userId)) RemoveHuman(room, userId, LeaveKind::Leave);
    return {};
}

// Seats a connected person at this table and takes him off any other. A refusal goes out both as
// the acknowledgement and as a seat message with index 0. An exception from reading the balance is
// answered by OnEvent.
TableManager::Outcome TableManager::SeatIn(Room& room, std::int64_t userId, const Json& payload) {
    if (IntOf(payload, "userId", -1) != userId) return Refuse("names_another_user");
    if (IntOf(payload, "tableId", -1) != room.id) return Refuse("names_another_table");
    Outcome out;
    auto refuseSeat = [&](const std::string& why) {
        out.ok = false;
        out.refusal = why;
        out.direct.emplace_back("seatInServerResponse",
                                Json{{"status", "false"}, {"userId", userId}, {"playerIndex", 0}});
        return out;
    };
    // Checked before he leaves his other table, so a lack of chips does not cost him the seat he
    // has.
    if (ledger.Balance(userId) < room.table->config().boot) return refuseSeat("not_enough_balance");
    if (auto seat = SeatOf(userId); seat && seat->tableId != room.id)
        if (Room* other = Find(seat->tableId)) RemoveHuman(*other, userId, LeaveKind::Leave);
    // Noted before seating, so that a repeated request gets its answer but is not announced to the
    // table again.
    const bool already = room.PlayerOf(userId) != 0;
    auto pid = SeatHuman(room, userId);
    if (!pid) return refuseSeat("table_full");
    const auto& o = room.seats[*pid];
    out.direct.emplace_back("seatInServerResponse",
                            Json{{"status", "true"}, {"userId", userId}, {"playerIndex", *pid}});
    if (!already)
        Send(room, "seatInPlayerBroadcast",
             Json{{"userId", userId}, {"playerIndex", *pid}, {"userName", o.name}, {"avatar", o.avatar}},
             Recipients::all(), userId);
    FillBots(room);
    ScheduleNextDeal(room);
    return out;
}

// Passes a client's message on to the whole table. The payload is built anew from checked fields,
// with seat and name taken from the room where they matter, so a client cannot speak for another
// or slip extra fields in.
TableManager::Outcome TableManager::Relay(Room& room, std::int64_t userId, const std::string& event,
                                          const Json& payload) {
    if (!payload.is_object()) return Refuse("invalid_payload");
    const int pid = room.PlayerOf(userId);
    Json out;
    if (event == "chat") {
        if (!pid) return Refuse("not_seated");
        if (IntOf(payload, "senderPlayerIndex", -1) != pid) return Refuse("names_another_player");
        if (!payload.contains("message") || !payload["message"].is_string()) return Refuse("invalid_payload");
        const std::string message = payload["message"].get<std::string>();
        // The size counts bytes, so a letter outside ASCII uses up more than one of the limit.
        if (message.empty() || message.size() > settings.maxChatChars) return Refuse("invalid_payload");
        out =
            Json{{"senderPlayerIndex", pid}, {"senderUserName", room.seats[pid].name}, {"message", message}};
    } else if (event == "dealerMsg") {
        // Only the texts a client sends, from a player of this table, naming nobody but himself: a player
        // who joins from the next deal, or the owner of a private table who changed its variations.
        if (!pid) return Refuse("not_seated");
        const auto msg = payload.find("msg");
        if (msg == payload.end() || !msg->is_string()) return Refuse("invalid_payload");
        const std::string code = msg->get<std::string>();
        const bool joins = code == "@@_will_join_from_new_round"_msg.code;
        const bool variations = code == "changed_pvt_table_with_all_variations"_msg.code ||
                                code == "changed_pvt_table_with_standard_variation"_msg.code;
        if (!joins && !variations) return Refuse("unknown_dealer_message");
        if (variations && (!room.isPrivate || userId != room.ownerId)) return Refuse("not_the_owner");
        for (const char* key : {"name1", "name2"}) {
            const std::string name = TextOf(payload, key);
            // Control characters and names over 100 bytes are refused even though the names sent
            // on do not come from the payload.
            if (name.size() > 100 ||
                std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
                return Refuse("invalid_payload");
        }
        out = Json{{"msg", code},
                   {"name1", joins ? room.seats[pid].name : std::string()},
                   {"name2", ""},
                   {"isDisplayOnTop", payload.value("isDisplayOnTop", false) == true}};
    } else {
        if (!pid) return Refuse("not_seated");
        if (IntOf(payload, "playerIndex", -1) != pid) return Refuse("names_another_player");
        const std::string type = TextOf(payload, "animationType");
        if (type != "BetAmountBoxAnim" && type != "ShowActionAnim" && type != "WinnerAmountBoxAnim")
            return Refuse("invalid_payload");
        Json data = payload.contains("animData") && payload["animData"].is_object() ? payload["animData"]
                                                                                    : Json::object();
        // Measured on the serialized data, so nesting and long keys count towards the limit as
        // well.
        if (data.dump().size() > 1000) return Refuse("invalid_payload");
        out = Json{{"playerIndex", pid}, {"animationType", type}, {"animData", std::move(data)}};
    }
    // The sender's own screen shows his chat line and flies his own stake too; a dealer message is shown
    // by the client that sends it.
    Send(room, event, std::move(out), Recipients::all(), event == "dealerMsg" ? userId : 0);
    return {};
}

// Invites a friend to a private table. The sender must be seated here, and both must have accounts
// linked by a friendship in the config. The invitation is kept in memory, stored, and announced to
// the friend through the hooks.
TableManager::Outcome TableManager::Invite(Room& room, std::int64_t userId, const Json& payload) {
    if (IntOf(payload, "userId", -1) != userId) return Refuse("names_another_user");
    if (IntOf(payload, "tableId", -1) != room.id) return Refuse("names_another_table");
    if (!room.isPrivate) return Refuse("not_a_private_table");
    if (!room.PlayerOf(userId)) return Refuse("not_seated");
    const std::string fbId = TextOf(payload, "fbId");
    auto sender = accounts.Find(userId);
    if (!sender || sender->fbId.empty()) return Refuse("not_a_social_user");
    bool friends = false;
    // A friendship is listed once as a pair, in either order, so both directions are compared.
    for (const auto& [a, b] : config.friendships)
        if ((a == sender->fbId && b == fbId) || (b == sender->fbId && a == fbId)) friends = true;
    if (!friends) return Refuse("not_a_friend");
    auto invitee = accounts.FindByFbId(fbId);
    if (!invitee || invitee->disabled || invitee->deleted) return Refuse("friend_not_registered");
    auto& list = invitations[invitee->id];
    // A new invitation replaces the earlier one to the same table. The friend sees one entry, and
    // its time starts again.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&room](const Invitation& i) { return i.tableId == room.id; }),
               list.end());
    Invitation inv;
    inv.tableId = room.id;
    inv.ownerId = room.ownerId;
    inv.username = sender->username;
    inv.avatar = sender->avatar;
    inv.boot = room.table->config().boot;
    inv.createdAtSeconds = Now();
    inv.createdAt = FormatUtc(inv.createdAtSeconds);
    list.push_back(inv);
    SaveInvitation(invitee->id, inv);
    const Json current = InvitationsOf(invitee->id);
    if (hooks.toUser) {
        hooks.toUser(invitee->id, "pvtTableInvitationsCount", Json{{"count", current.size()}});
        hooks.toUser(invitee->id, "pvtTableInvitations", current);
    }
    if (hooks.invited) hooks.invited(invitee->id, sender->username);
    return {};
}

// Lists a user's open invitations for his client. Expired ones are dropped first, from memory and
// from the database, which is why this reader changes state.
Json TableManager::InvitationsOf(std::int64_t userId) {
    DropExpired(userId);
    Json out = Json::array();
    auto it = invitations.find(userId);
    if (it == invitations.end()) return out;
    for (const auto& i : it->second)
        out.push_back(Json{{"user_id", userId},
                           {"owner_id", i.ownerId},
                           {"table_id", i.tableId},
                           {"username", i.username},
                           {"avatar", i.avatar},
                           {"boot_amount", i.boot},
                           {"created_at", i.createdAt}});
    return out;
}

// Accepts or declines an invitation. Either way it is used up first, so an acceptance that then
// fails for lack of chips or a seat needs a new invitation. Declining returns null; accepting
// returns a status, a seat index and the table's figures.
Json TableManager::RespondToInvitation(std::int64_t userId, std::int64_t tableId, bool accept) {
    auto& list = invitations[userId];
    auto it = std::find_if(list.begin(), list.end(),
                           [tableId](const Invitation& i) { return i.tableId == tableId; });
    const bool invited = it != list.end();
    // Read before the erase below, which makes the iterator invalid.
    const bool expired = invited && Expired(*it);
    if (invited) {
        list.erase(it);
        ForgetInvitation(userId, tableId);
    }
    if (!accept) return nullptr;
    Room* room = Find(tableId);
    // Captures the room pointer by reference, so answers given after the second lookup below
    // describe the table as found then. The status is sent as text, not as a boolean.
    auto reply = [&](bool ok, int pid, const std::string& message) {
        Json r{{"status", ok ? "true" : "false"},
               {"data",
                {{"id", tableId},
                 {"playerIndex", pid},
                 {"players_count", room ? Humans(*room) : 0},
                 {"boot_amount", room ? room->table->config().boot : 0}}}};
        if (!message.empty()) r["message"] = message;
        return r;
    };
    if (!invited) return reply(false, 0, "not_invited_to_private_table");
    if (expired) return reply(false, 0, "invitation_expired");
    if (!room) return reply(false, 0, "private_table_gone");
    // Someone already seated gets his seat back as a success, without a check of his chips.
    if (room->PlayerOf(userId)) return reply(true, room->PlayerOf(userId), "");
    // A table of people only has no seat left; the screen shows its full-table notice.
    if (Humans(*room) >= engine::kSeatCount) return reply(true, 0, "private_table_full");
    // Checked before the other table is left, so a refusal here does not cost him his seat there.
    if (ledger.Balance(userId) < room->table->config().boot) return reply(false, 0, "not_enough_balance");
    if (auto seat = SeatOf(userId); seat && seat->tableId != tableId)
        if (Room* other = Find(seat->tableId)) RemoveHuman(*other, userId, LeaveKind::Leave);
    room = Find(tableId);
    if (!room) return reply(false, 0, "private_table_gone");
    auto pid = SeatHuman(*room, userId);
    if (!pid) return reply(false, 0, "private_table_full");
    FillBots(*room);
    ScheduleNextDeal(*room);
    return reply(true, *pid, "");
}

// Adds chips to a seated person's seat after his account was credited elsewhere; the account is
// not changed here. A pending seat is skipped, since SyncSeats reads the whole account when it
// seats him.
void TableManager::CreditSeat(std::int64_t userId, Chips amount) {
    auto seat = SeatOf(userId);
    if (!seat || amount <= 0) return;
    Room* room = Find(seat->tableId);
    if (!room || room->seats[seat->playerIndex].pending) return;
    room->table->addChips(seat->playerIndex, amount);
}

TableManager::Outcome TableManager::Purchase(Room& room, std::int64_t userId, const Json& payload) {
    if (IntOf(payload, "userId", -1) != userId) return Refuse("names_another_user");
    const int pid = room.PlayerOf(userId);
    if (!pid) return Refuse("not_seated");
    if (IntOf(payload, "playerId", -1) != pid) return Refuse("names_another_player");
    // Chips are credited only for a store receipt of this account, once.
    const auto receipt = Has(payload, "receipt") && payload["receipt"].is_string()
                             ? payload["receipt"].get<std::string>()
                             : std::string();
    // Empty when the client named no amount. An amount that cannot be read becomes -1, so it is
    // still passed on as a claim instead of being taken for none.
    std::optional<Chips> claimed;
    if (Has(payload, "chips")) claimed = IntOf(payload, "chips", -1);
    auto redeemed =
        RedeemStoreReceipt(ledger, config.storePublicKey, settings.Packs(), userId, receipt, claimed);
    if (!redeemed.ok) return Refuse(redeemed.refusal);
    // The account's balance is shown if the seat cannot take the chips now. SyncSeats adds the
    // difference between deals, so they are not lost.
    Chips seatBalance = redeemed.balance;
    if (!room.seats[pid].pending && room.table->addChips(pid, redeemed.chips).ok())
        if (auto p = room.table->player(pid)) seatBalance = p->balance;
    Send(room, "purchaseChips", Json{{"playerId", pid}, {"balance", seatBalance}});
    Outcome out;
    // The buyer is told the balance of his account, while the broadcast above shows the one at his
    // seat. During a deal, or above the seat's cap, the two may differ.
    out.ack = Json::array({Json{{"status", true}, {"balance", redeemed.balance}, {"chips", redeemed.chips}}});
    return out;
}

TableManager::Outcome TableManager::ChangePrivateType(Room& room, std::int64_t userId, const Json& payload) {
    if (!room.isPrivate) return Refuse("not_a_private_table");
    if (userId != room.ownerId) return Refuse("not_the_owner");
    if (!Has(payload, "isAllVariations") || !payload["isAllVariations"].is_boolean())
        return Refuse("invalid_payload");
    // Read by BeginDeal, so a pick or a deal already under way goes on as it began. A failed write
    // below is logged, and the choice then holds in memory alone.
    room.allVariations = payload["isAllVariations"].get<bool>();
    if (db) {
        try {
            db->Run("UPDATE private_tables SET all_variations = ? WHERE id = ?",
                    static_cast<std::int64_t>(room.allVariations ? 1 : 0), room.id);
        } catch (const DbError& e) {
            Log(std::string("private table ") + std::to_string(room.id) + " not updated: " + e.what());
        }
    }
    return {};
}

// Takes the variation chosen by a person. The stage must still be Picking and he must sit in the
// chooser's seat, so a late answer or a newcomer in another seat is refused. The code must be one
// he may use, and a refusal leaves the countdown running.
TableManager::Outcome TableManager::SelectVariation(Room& room, std::int64_t userId, const Json& payload) {
    if (room.stage != Room::Stage::Picking) return Refuse("no_variation_pick");
    const auto chooser = room.seats.find(room.chooser);
    if (chooser == room.seats.end() || chooser->second.userId != userId) return Refuse("not_the_chooser");
    const std::string code = TextOf(payload, "selectedVariationCode");
    const auto codes = AllowedCodes(room, userId);
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) return Refuse("variation_locked");
    FinishPick(room, code);
    return {};
}

// Only checks that the answer names its sender; nothing at the table depends on it. A missing or
// non-positive seat number is let through, because he may have stood up meanwhile.
TableManager::Outcome TableManager::PackPingAck(Room& room, std::int64_t userId, const Json& payload) {
    if (IntOf(payload, "userId", -1) != userId) return Refuse("names_another_user");
    if (IntOf(payload, "tableId", -1) != room.id) return Refuse("names_another_table");
    const std::int64_t pid = IntOf(payload, "playerId", -1);
    if (pid > 0 && pid != room.PlayerOf(userId)) return Refuse("names_another_player");
    return {};
}

}  // namespace mirvo::server::game
