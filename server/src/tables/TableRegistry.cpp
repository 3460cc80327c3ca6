/*
 * Seats players at in-memory tables, matching them by identical settings and opening a new table
 * when no chair is free. A player id of 0 marks a free chair, and seat numbers are the chair index
 * plus one. Both methods hold the same mutex, which must stay recursive because SeatPlayer calls
 * Leave while holding it.
 */
#include "mirvo/server/TableRegistry.h"

#include <algorithm>

namespace mirvo::server {

std::optional<Seat> SimpleTableRegistry::SeatPlayer(const SeatRequest& r) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const auto key =
        std::make_tuple(r.gameMode, r.variationId, r.maxBlind, r.bootAmount, r.maxBet, r.potLimit, r.isLimit);
    // A user already seated keeps the seat.
    for (const auto& t : tables) {
        auto it = std::find(t.players.begin(), t.players.end(), r.userId);
        if (it != t.players.end()) {
            if (t.key == key) return Seat{t.id, static_cast<int>(it - t.players.begin()) + 1};
        }
    }
    // Reached when the user has no seat under this key, so a seat at other settings is given up
    // first. Leave may erase tables and invalidate iterators, so it must not move into either
    // loop.
    Leave(r.userId);
    // Private tables are never shared by seat requests; friends join through invitations.
    if (r.gameMode != "PrivateYaarDost") {
        for (auto& t : tables) {
            if (t.key != key) continue;
            auto it = std::find(t.players.begin(), t.players.end(), 0);
            if (it == t.players.end()) continue;
            *it = r.userId;
            return Seat{t.id, static_cast<int>(it - t.players.begin()) + 1};
        }
    }
    Table t;
    // Ids only count up, so a dropped table's id is not handed out again.
    t.id = nextId++;
    t.key = key;
    t.players.assign(kSeatsPerTable, 0);
    t.players[0] = r.userId;
    tables.push_back(t);
    return Seat{t.id, 1};
}

void SimpleTableRegistry::Leave(std::int64_t userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (auto& t : tables)
        for (auto& p : t.players)
            if (p == userId) p = 0;
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [](const Table& t) {
                                    return std::all_of(t.players.begin(), t.players.end(),
                                                       [](std::int64_t p) { return p == 0; });
                                }),
                 tables.end());
}

}  // namespace mirvo::server
