#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "mirvo/platform/Clock.h"
#include "mirvo/platform/HandHistory.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

// Records the deals the user is dealt into from the table connection's incoming events, and stores each
// finished one in the hand history. A deal starts at `roundInit` and ends at `roundComplete`; a deal the user
// has no seat in, or one cut short by another `roundInit` or `tableInit`, is not kept. The events of the
// kTrailSeconds after `roundComplete` (the settled balances) are added to the stored deal as they come.
//
// The record keeps every event of the deal as received (name, arguments, seconds since `roundInit`), led by
// the last `tableInit` of the table, and a summary for the history list:
//   {"tableId", "seat", "userName", "variationCode", "boot", "startBalance" (after the boot), "stake", "won",
//    "net",
//    "cards": [{"rank","suit"}...], "shown": [{"seat","name","cards"}...], "winners": [name...],
//    "winnerSeats": [seat...], "fair": {every field named *seed* or *commit* of the deal's events}}
class HandRecorder {
  public:
    static constexpr double kTrailSeconds = 2.0;

    HandRecorder(HandHistory& history, const Clock& clock, std::function<std::int64_t()> userId);

    void OnTableEvent(std::string_view event, const Json& args);
    bool recording() const { return deal_.has_value(); }

    // The summary a deal's events make; null when the user was not dealt in.
    static Json Summarize(const Json& events, std::int64_t userId);

  private:
    HandHistory& history_;
    const Clock& clock_;
    std::function<std::int64_t()> userId_;
    std::optional<Json> tableInit_;
    struct Deal {
        double startedAt = 0;
        Json events = Json::array();
    };
    std::optional<Deal> deal_;
    // The stored deal still taking the events that follow its end.
    struct Trail {
        HandRecord record;
        Json events;
        double startedAt = 0;
        double endedAt = 0;
    };
    std::optional<Trail> trail_;
};

}  // namespace mirvo
