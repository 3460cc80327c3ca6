#pragma once

#include <cstdint>

#include "mirvo/core/Owned.h"

namespace mirvo {

// The one writer of the seat indices of the session record: the user's table and seat
// (GLOBALS.runningGameTableId, myPlayerIndex, myPlayerSeatIndex) and the turn copied from the table state the
// screen holds (currPlayerIndex, dealerPlayerIndex, actionPlayerIndex). Each operation names what happened.
class Seating {
  public:
    using Index = Owned<std::int32_t, Seating>;

    // The user's player index once the table has taken his seat away.
    static constexpr std::int32_t kNoPlayer = -100;

    Seating(Index& tableId, Index& playerIndex, Index& seatIndex, Index& current, Index& dealer,
            Index& action)
        : tableId_(tableId),
          playerIndex_(playerIndex),
          seatIndex_(seatIndex),
          current_(current),
          dealer_(dealer),
          action_(action) {}
    Seating(const Seating&) = delete;
    Seating& operator=(const Seating&) = delete;

    // The lobby's seat reply or a change of table: the table and the user's player index on it.
    void JoinedTable(std::int32_t tableId, std::int32_t playerIndex) {
        tableId_.Set(tableId);
        playerIndex_.Set(playerIndex);
    }
    // The table's seat-in reply: the user's player index; the table stays.
    void SeatAssigned(std::int32_t playerIndex) { playerIndex_.Set(playerIndex); }
    // The seat the user takes (or asks for) on the screen.
    void SatAt(std::int32_t seatIndex) { seatIndex_.Set(seatIndex); }
    // The real-time connection follows a switched player to his new table; the player index stays.
    void SwitchedTable(std::int32_t tableId) { tableId_.Set(tableId); }
    // The lobby's reset on signing out: no player index (0); the table and seat stay.
    void LeftTable() { playerIndex_.Set(0); }
    // The table lost the user's seat: kNoPlayer; the table and seat stay.
    void StoodUp() { playerIndex_.Set(kNoPlayer); }

    // A whole table record: whose turn it is and the dealer; who acted last stays.
    void Dealt(std::int32_t current, std::int32_t dealer) {
        current_.Set(current);
        dealer_.Set(dealer);
    }
    // A recalculation: whose turn it is and who acted last; the dealer stays.
    void Turn(std::int32_t current, std::int32_t action) {
        current_.Set(current);
        action_.Set(action);
    }

  private:
    Index& tableId_;
    Index& playerIndex_;
    Index& seatIndex_;
    Index& current_;
    Index& dealer_;
    Index& action_;
};

}  // namespace mirvo
