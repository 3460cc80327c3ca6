#pragma once

#include "mirvo/server/Database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The replayable record of every deal (`deal_records`): written by the tables when a deal starts and when
// it ends, read by `admin deals` and `admin replay`. The server's seed is written only at the deal's end.
namespace mirvo::server::deals {

using Json = nlohmann::ordered_json;

// The `algorithm` of a deal dealt from the config's fixed `realtime.seed` (no fair deal announced).
inline constexpr std::string_view kFixedSeed = "fixed-test-seed";

// What a deal's start knows. `record` holds: mode, private, isLimit, boot, maxBlind, maxBet, potLimit,
// variation, variationName, algorithm, order, cardsEach, tableCards, seats ([{seat, userId, name, bot,
// clientSeed?}]), and engineSeed (fixed-seed deals) or unfairTest (a server dealing unfairly on purpose).
struct DealStart {
    std::int64_t tableId = 0;
    std::uint64_t dealNo = 0;
    Json record;
    std::string commitment;    // empty for a fixed-seed deal
    std::int64_t potDeal = 0;  // the pot's open record in the ledger; 0 when no person staked
    std::int64_t now = 0;
};
// The new row (state "running", no seed); its id. Throws DbError.
std::int64_t RecordStart(Database& db, const DealStart& start);

// The deal is over: "settled", "called off" or "left without people"; the seed (empty for a fixed-seed
// deal) and the deal's chip movements (`result`: {moves: [{kind, seat, userId, amount, note}], winners,
// pot}). Throws DbError.
void RecordEnd(Database& db, std::int64_t id, std::string_view state, const std::string& serverSeed,
               const Json& result, std::int64_t now);

// At start-up: deals still "running" were cut off by a stop or crash, their seeds never revealed. Returns
// how many. Throws DbError.
int MarkCutOff(Database& db, std::int64_t now);

// `admin deals [--table T] [--last N]` and `admin replay DEAL`: exit code 0, 1 (a deal that cannot be
// replayed, or does not balance) or 2 (usage).
int RunDealCommand(Database& db, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace mirvo::server::deals
