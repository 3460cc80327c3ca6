#pragma once

#include <cstdint>
#include <string>

#include "StepsTask.h"

namespace mirvo::bot {

// Buys chip pack `pack` (1 = the shop's first) in the lobby through the simulated store, as a user does: the
// shop button, the pack's buy button, then Buy in the store's dialog; waits for the server to credit the
// pack. Prints "store dialog: PRICE" and "bought: pack N, C chips, balance B", or "buy refused: TEXT" when
// the lobby says the purchase did not go through (the task then fails).
class BuyTask : public StepsTask {
  public:
    explicit BuyTask(int pack) : pack_(pack) {}
    std::string Name() const override { return "buy"; }

  private:
    // The lobby with its connection up and the store's prices read.
    bool Ready(BotContext& ctx) override;
    bool Plan(BotContext& ctx) override;

    int pack_;
    std::int64_t balanceBefore_ = 0;
};

}  // namespace mirvo::bot
