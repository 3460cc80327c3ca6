#pragma once

// The table the client benchmarks play at: five players at a no-limit table, as the server's full
// table-state record describes it.

#include <string>

#include "mirvo/platform/Json.h"

namespace mirvo::bench {

inline constexpr int kBusyTableSeats = 5;
inline constexpr const char* kBusyTableNames[kBusyTableSeats] = {"Meera", "Ravi", "Asha", "Kiran", "Dev"};

// Player `id` (1..5) of the table: user 70 + id, a six-figure balance, the usual stakes.
inline Json BusyTableSeat(int id) {
    Json p = Json::object();
    p["id"] = id;
    p["table_id"] = 52;
    p["user_id"] = 70 + id;
    p["username"] = kBusyTableNames[id - 1];
    p["avatar"] = "GuestProfilePic_" + std::to_string(id);
    p["balance"] = 100000 + id * 1000;
    p["mode"] = "playing";
    p["lastAction"] = "no-action";
    p["isCardSeen"] = false;
    p["isShowPossible"] = false;
    p["isSideShowPossible"] = false;
    p["blindCnt"] = 1;
    p["autoPackedCnt"] = 0;
    p["computeVal"] = Json{{"blind", 50}, {"chaal", 100}, {"raise", 200}, {"show", 100}, {"sideshow", 100}};
    return p;
}

// The whole record, with `currentPlayerId` to act; `seat` may change each player's entry.
template <class SeatEdit>
Json BusyTableRecord(int currentPlayerId, SeatEdit seat) {
    Json record = Json::object();
    record["isLimit"] = 0;
    record["bet"] = 6400;
    record["pot"] = 51200;
    record["boot"] = 50;
    record["blind"] = 4;
    record["chaal"] = 8;
    record["potValue"] = 250;
    record["betAmount"] = 50;
    record["currentPlayerId"] = currentPlayerId;
    record["dealerId"] = 5;
    record["players"] = Json::object();
    for (int id = 1; id <= kBusyTableSeats; ++id) {
        Json entry = BusyTableSeat(id);
        seat(id, entry);
        record["players"][std::to_string(id)] = std::move(entry);
    }
    return record;
}

inline Json BusyTableRecord(int currentPlayerId) {
    return BusyTableRecord(currentPlayerId, [](int, Json&) {});
}

}  // namespace mirvo::bench
