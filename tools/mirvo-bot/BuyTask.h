#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Task.h"

namespace mirvo::bot {

// Buys chip pack `pack` (1 = the shop's first) in the lobby through the simulated store, as a user does: the
// shop button, the pack's buy button, then Buy in the store's dialog; waits for the server to credit the
// pack. Prints "store dialog: PRICE" and "bought: pack N, C chips, balance B", or "buy refused: TEXT" when
// the lobby says the purchase did not go through (the task then fails).
class BuyTask : public BotTask {
  public:
    explicit BuyTask(int pack) : pack_(pack) {}
    std::string Name() const override { return "buy"; }
    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  private:
    using StepFn = std::function<bool(BotContext&)>;
    bool Plan(BotContext& ctx);

    int pack_;
    std::vector<std::pair<std::string, StepFn>> steps_;
    bool planned_ = false;
    std::size_t next_ = 0;
    double stepSince_ = -1;
    std::int64_t balanceBefore_ = 0;
    std::string failure_;
};

}  // namespace mirvo::bot
