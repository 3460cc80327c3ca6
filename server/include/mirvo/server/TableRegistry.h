#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace mirvo::server {

// A seat request of "me/getTable", already checked against the signed-in user.
struct SeatRequest {
    std::int64_t userId = 0;
    std::string gameMode;  // "PureTeenPatti", "VariationsDhamaal" or "PrivateYaarDost"
    std::string variationId;
    int tableNum = 1;
    int deckNum = 1;
    int maxBlind = 0;
    std::int64_t bootAmount = 0;
    std::int64_t maxBet = 0;
    std::int64_t potLimit = 0;
    bool isLimit = false;
};

struct Seat {
    std::int64_t tableId = 0;
    int playerIndex = 0;
};

// Where "me/getTable" finds a seat. The real-time table manager installs its own registry; until then
// SimpleTableRegistry groups requests by their stakes into tables of five seats.
class TableRegistry {
  public:
    virtual ~TableRegistry() = default;
    // nullopt: no seat could be given.
    virtual std::optional<Seat> SeatPlayer(const SeatRequest& request) = 0;
};

class SimpleTableRegistry final : public TableRegistry {
  public:
    static constexpr int kSeatsPerTable = 5;
    std::optional<Seat> SeatPlayer(const SeatRequest& request) override;
    // Frees the user's seat (the table side calls this when a player leaves).
    void Leave(std::int64_t userId);

  private:
    struct Table {
        std::int64_t id = 0;
        std::tuple<std::string, std::string, int, std::int64_t, std::int64_t, std::int64_t, bool> key;
        std::vector<std::int64_t> players;  // index + 1 = player index; 0 = free
    };
    std::recursive_mutex mutex;
    std::vector<Table> tables;
    std::int64_t nextId = 1;
};

}  // namespace mirvo::server
