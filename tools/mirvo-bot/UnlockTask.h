#pragma once

#include <string>
#include <utility>
#include <vector>

#include "StepsTask.h"

namespace mirvo::bot {

// Buys locked variations in the lobby, as a user does: the unlock button, the variation's box in the
// unlock popup, the buy button, the confirmation; then waits for the server's reply to list the code and
// closes the popup. Prints "unlocked: NAME, balance B" for each, or "unlock refused: not enough chips" when
// the lobby offers the insufficient-balance popup instead (the task then fails).
class UnlockTask : public StepsTask {
  public:
    explicit UnlockTask(std::vector<std::string> codes) : codes_(std::move(codes)) {}
    std::string Name() const override { return "unlock"; }

  private:
    // The lobby with the catalogue.
    bool Ready(BotContext& ctx) override;
    bool Plan(BotContext& ctx) override;

    std::vector<std::string> codes_;
};

}  // namespace mirvo::bot
