#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Task.h"

namespace mirvo::bot {

// Buys locked variations in the lobby, as a user does: the unlock button, the variation's box in the
// unlock popup, the buy button, the confirmation; then waits for the server's reply to list the code and
// closes the popup. Prints "unlocked: NAME, balance B" for each, or "unlock refused: not enough chips" when
// the lobby offers the insufficient-balance popup instead (the task then fails).
class UnlockTask : public BotTask {
  public:
    explicit UnlockTask(std::vector<std::string> codes) : codes_(std::move(codes)) {}
    std::string Name() const override { return "unlock"; }
    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  private:
    // A step acts or waits; it returns true when it is done and the next one may start.
    using StepFn = std::function<bool(BotContext&)>;
    bool Plan(BotContext& ctx);

    std::vector<std::string> codes_;
    std::vector<std::pair<std::string, StepFn>> steps_;
    bool planned_ = false;
    std::size_t next_ = 0;
    double stepSince_ = -1;
    std::string failure_;
};

}  // namespace mirvo::bot
