#pragma once

#include "mirvo/engine/Table.h"
#include "mirvo/server/Accounts.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/TableRegistry.h"
#include "mirvo/server/game/Scheduler.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvo::server::game {

using Json = nlohmann::ordered_json;
using Chips = std::int64_t;

struct StorePack {
    std::string productId;
    Chips chips = 0;
};

// The "realtime" section of the server config, with its defaults.
struct RealtimeSettings {
    int pingIntervalMs = 25000;
    int pingTimeoutMs = 20000;
    std::size_t maxFrameBytes = 1'000'000;
    int maxConnections = 5000;
    double timeScale = 1.0;  // wall seconds per game second
    double turnSeconds = 15;
    double betweenDealsSeconds = 5;
    double variationPickSeconds = 19;
    double botThinkSeconds = 1.5;
    int botsPerTable = 2;
    Chips botBalance = 1'000'000;
    int autoPackLimit = 2;
    std::size_t maxChatChars = 300;
    // How long the seat of a player whose connection dropped mid-deal waits for him (0: not at all).
    double seatGraceSeconds = 30;
    // How long an invitation to a private table can be accepted.
    double invitationSeconds = 1800;
    // The store's packs: a purchase is credited only for one of these amounts.
    std::vector<StorePack> storePacks = {
        {"chips_100k", 100'000}, {"chips_500k", 500'000}, {"chips_1m", 1'000'000}, {"chips_5m", 5'000'000}};
    std::optional<std::uint64_t> seed;  // fixed seed of the deal generators, for replays
    bool tableRecords = true;           // off: the rules build no event payloads (in-process soak runs)
    bool unfairTest = false;            // deals from another seed than the one committed to (tests only)

    // The packs as (product id, chips), for checking a store receipt.
    std::vector<std::pair<std::string, Chips>> Packs() const {
        std::vector<std::pair<std::string, Chips>> out;
        for (const auto& p : storePacks) out.emplace_back(p.productId, p.chips);
        return out;
    }

    static RealtimeSettings FromConfig(const ServerConfig& config, std::string* error = nullptr);
};

// One table-channel message for the connections on a table's namespace.
struct TableMessage {
    std::int64_t tableId = 0;
    std::string event;
    Json payload;
    engine::Recipients to;
    std::int64_t exceptUser = 0;  // a relay is not echoed to its sender
};

struct DealReport {
    std::int64_t tableId = 0;
    engine::RoundEnd end;
    std::vector<engine::LedgerEntry> ledger;  // every chip movement of the deal
    Chips potAfter = 0;
};

// The tables: seating for "me/getTable", bots, the deal loop on the scheduler, every table-channel request
// and the private-table invitations. Single-threaded: everything runs on the caller's loop.
class TableManager final : public TableRegistry {
  public:
    struct Hooks {
        std::function<void(const TableMessage&)> toTable;
        // One user's connections on one table's namespace.
        std::function<void(std::int64_t tableId, std::int64_t userId, const std::string&, const Json&)>
            toSeat;
        // One user's global connections.
        std::function<void(std::int64_t userId, const std::string&, const Json&)> toUser;
        std::function<void(const DealReport&)> onDealEnd;
        // A user was invited to a private table (after his global connections were told).
        std::function<void(std::int64_t inviteeId, const std::string& senderName)> invited;
    };

    TableManager(RealtimeSettings settings, const ServerConfig& config, Ledger& ledger, Accounts& accounts,
                 Scheduler& scheduler, Hooks hooks);
    ~TableManager() override;

    std::optional<Seat> SeatPlayer(const SeatRequest& request) override;

    struct Outcome {
        bool ok = true;
        std::string refusal;                               // short reason when refused
        Json ack = Json::array();                          // acknowledgement arguments
        std::vector<std::pair<std::string, Json>> direct;  // events for the asking connection only
    };
    // A table-channel event from the authenticated `userId` on the namespace of `tableId`.
    Outcome OnEvent(std::int64_t tableId, std::int64_t userId, const std::string& event, const Json& payload);
    // `keepSeat` false: the connection went with its session (the token was revoked), so the seat is not
    // kept for it; the player is then waited for no longer than anyone's turn.
    void SetConnected(std::int64_t tableId, std::int64_t userId, bool connected, bool keepSeat = true);
    // The last table connection of a user went (SetConnected calls these): a player in the deal keeps his
    // seat for the grace window, marked on every screen by "seatReconnecting"; his turn waits for him.
    void SeatDisconnected(std::int64_t tableId, std::int64_t userId);
    // A connection of his came back: the mark goes and a turn of his that waited runs again.
    void SeatReconnected(std::int64_t tableId, std::int64_t userId);
    // The player's seat waits for his connection to come back.
    bool Reconnecting(std::int64_t tableId, std::int64_t userId) const;

    bool HasTable(std::int64_t tableId) const;
    // Anybody may watch a public table; a private one only its people and those invited to it.
    bool MayJoin(std::int64_t tableId, std::int64_t userId) const;
    // The user's player id at the table (0: none; a seat waiting for the deal to end counts).
    int PlayerIdOf(std::int64_t tableId, std::int64_t userId) const;
    std::optional<Seat> SeatOf(std::int64_t userId) const;
    // The user still plays in a deal in progress (dealt in, not packed): his seat holds chips at stake.
    bool InRunningDeal(std::int64_t userId) const;
    std::vector<std::int64_t> TableIds() const;
    const engine::Table* EngineTable(std::int64_t tableId) const;

    // Private tables and their invitations are kept in `db` from now on; those it holds already are brought
    // back, each owner seated again at his table. Returns how many tables came back.
    std::size_t UsePersistence(Database& db);
    // The clock of the invitations (epoch seconds); the wall clock by default.
    std::function<std::int64_t()> nowSeconds;

    // Private-table invitations (global channel); expired ones are left out and forgotten.
    Json InvitationsOf(std::int64_t userId);
    // "accepted": seats the user; the reply is the `pvtInviteResponseACK` payload, a refusal with its
    // `message` (invitation_expired, not_invited_to_private_table, private_table_gone, private_table_full,
    // not_enough_balance). "declined": the invitation goes, the table stays as it was; the reply is null.
    Json RespondToInvitation(std::int64_t userId, std::int64_t tableId, bool accept);
    // Why a user may not enter the namespace of `tableId` (empty: he may).
    std::string JoinRefusal(std::int64_t tableId, std::int64_t userId);
    // Chips credited to a seated user outside the table (rewards, purchases in the lobby) reach the seat.
    void CreditSeat(std::int64_t userId, Chips amount);

    // Bot chips at tables plus the bots' bank plus every pot; with the humans' ledger balances this total
    // changes only by grants.
    Chips ChipsOutsideLedger() const;
    Chips BotGrants() const { return botGrants; }
    std::uint64_t DealsPlayed() const { return dealsPlayed; }

  private:
    struct Room;
    struct Invitation {
        std::int64_t tableId = 0;
        std::int64_t ownerId = 0;
        std::string username;
        std::string avatar;
        Chips boot = 0;
        std::string createdAt;
        std::int64_t createdAtSeconds = 0;
    };

    Room* Find(std::int64_t tableId);
    const Room* Find(std::int64_t tableId) const;
    Room& Create(const SeatRequest& request, std::int64_t id = 0);
    std::int64_t Now() const;
    bool Expired(const Invitation& invitation) const;
    // Drops the expired invitations of `userId`.
    void DropExpired(std::int64_t userId);
    // The stored copies; a failing database is logged and play goes on.
    void SavePrivateTable(const Room& room, const SeatRequest& request);
    void ForgetPrivateTable(std::int64_t tableId);
    void SaveInvitation(std::int64_t userId, const Invitation& invitation);
    void ForgetInvitation(std::int64_t userId, std::int64_t tableId);
    std::optional<int> SeatHuman(Room& room, std::int64_t userId);
    void RemoveHuman(Room& room, std::int64_t userId, engine::LeaveKind kind);
    // Between deals, for a person who can no longer cover the boot.
    void ForceStandUp(Room& room, std::int64_t userId);
    void FillBots(Room& room);
    int Humans(const Room& room) const;
    // What became of the chip movements of one engine request: the ledger takes them first.
    struct Posting {
        enum class Status { Done, Refused, Failed } status = Status::Done;
        std::vector<std::int64_t> refusedUsers;  // whose stake the ledger refused (his account lacks it)
        bool transient = false;                  // Failed on a locked database: worth trying again soon
        std::string error;
        bool ok() const { return status == Status::Done; }
    };
    // Posts the chip movements of `result` in one transaction and then sends its events. When the ledger
    // refuses a stake or fails, the table is put back to `before` and nothing of the request happened.
    Posting Commit(Room& room, engine::Table&& before, engine::Result result);
    // After the ledger took the result: events, the round end, stand-ups, the next timer.
    void Process(Room& room, engine::Result result);
    // `settles`: the entries end the deal, whose open record is closed with them. Throws nothing.
    Posting PostLedger(Room& room, const std::vector<engine::LedgerEntry>& entries, bool settles);
    // Takes a seat away, inside a deal too: a deal that cannot be settled now is called off first.
    void Unseat(Room& room, int playerId, engine::LeaveKind kind);
    // Calls the deal in progress off: every stake goes back, the people's in the ledger (or, when the
    // database takes nothing now, as soon as it does again).
    void VoidDeal(Room& room, const std::string& why);
    // A request of the deal in progress that the ledger did not take: the turn is given again, or the deal
    // called off when the database keeps failing or cannot be written at all.
    void AfterFailedPosting(Room& room, const Posting& posting, bool giveTurnAgain);
    // Returns the stakes of deals called off while the database took nothing.
    void RetryRefunds();
    // A message code for the dealer to show at the table.
    void Notice(Room& room, std::string_view code);
    // The scheduler's After; a fault in `fn` is logged and the table goes on.
    Scheduler::Id After(double seconds, std::function<void()> fn);
    void Send(Room& room, const std::string& event, Json payload,
              engine::Recipients to = engine::Recipients::all(), std::int64_t exceptUser = 0);
    void ScheduleNextDeal(Room& room);
    void BeginDeal(Room& room);
    void StartPick(Room& room);
    void PickTick(Room& room);
    void FinishPick(Room& room, const std::string& code);
    void StartDeal(Room& room, const std::string& code);
    // The deal's deck from a fresh server seed and the seated clients' seeds; `fairDeal` of its roundInit.
    std::vector<engine::Card> FairDeck(Room& room);
    void AnnounceFairDeal(Room& room, engine::Result& started);
    // The deal's replay record (`admin replay`): its seats and seeds at the start, the seed at the end.
    void RecordDealStart(Room& room, std::optional<std::uint64_t> engineSeed);
    void RecordDealEnd(Room& room, const char* state);
    void ScheduleTurn(Room& room);
    void BroadcastBotStake(Room& room, int pid, const engine::Result& r);
    void BotMove(Room& room);
    void TurnTimeout(Room& room, int playerId);
    // The seat's grace window ended or its player came back: the mark goes from every screen.
    void EndGrace(Room& room, std::int64_t userId, bool expired);
    void SendReconnecting(Room& room, std::int64_t userId, bool on, std::int64_t exceptUser = 0);
    void AfterDeal(Room& room, const engine::RoundEnd& end);
    void SendRecalculate(Room& room);
    void Balance(Room& room);
    void DropIfEmpty(std::int64_t tableId);
    Json TableInit(const Room& room) const;
    // The codes a person may pick: the catalogue's unlocked variations and those he bought.
    std::vector<std::string> AllowedCodes(const Room& room, std::int64_t chooserUserId) const;
    void CancelTimers(Room& room);
    // Pending seats taken, bots topped up, every person's seat brought to his account's balance.
    void SyncSeats(Room& room);

    Outcome Dispatch(std::int64_t tableId, std::int64_t userId, const std::string& event,
                     const Json& payload);
    // A player's request after the engine took it: refused when the ledger does not take its chips.
    Outcome Committed(Room& room, engine::Table&& before, engine::Result result, int playerId);
    Outcome Assign(Room& room, std::int64_t userId, const Json& payload);
    Outcome Act(Room& room, std::int64_t userId, const Json& payload);
    Outcome CardSeen(Room& room, std::int64_t userId, const Json& payload);
    Outcome SideShowAnswer(Room& room, std::int64_t userId, const Json& payload);
    Outcome StandUp(Room& room, std::int64_t userId, const Json& payload);
    Outcome Leave(Room& room, std::int64_t userId);
    Outcome SeatIn(Room& room, std::int64_t userId, const Json& payload);
    Outcome Relay(Room& room, std::int64_t userId, const std::string& event, const Json& payload);
    Outcome Invite(Room& room, std::int64_t userId, const Json& payload);
    Outcome Purchase(Room& room, std::int64_t userId, const Json& payload);
    Outcome ChangePrivateType(Room& room, std::int64_t userId, const Json& payload);
    Outcome SelectVariation(Room& room, std::int64_t userId, const Json& payload);
    Outcome PackPingAck(Room& room, std::int64_t userId, const Json& payload);

    RealtimeSettings settings;
    const ServerConfig& config;
    Ledger& ledger;
    Accounts& accounts;
    Scheduler& scheduler;
    Hooks hooks;
    std::vector<engine::Variation> catalogue;
    std::map<std::int64_t, std::unique_ptr<Room>> rooms;
    std::map<std::int64_t, std::vector<Invitation>> invitations;  // by invited user
    Database* db = nullptr;
    std::int64_t nextTableId = 1;
    std::int64_t nextBotId = -1;
    Chips botBank = 0;
    Chips botGrants = 0;
    std::uint64_t dealsPlayed = 0;
    std::uint64_t seedCounter = 0;
    std::vector<std::int64_t> pendingRefunds;  // open records of deals called off, stakes not yet returned
    // After a write found the database locked, table writes are refused at once until then (game seconds).
    static constexpr double kBusyPauseSeconds = 1.0;
    double busyUntil = -1;
};

}  // namespace mirvo::server::game
