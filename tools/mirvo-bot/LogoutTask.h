#pragma once

#include "StepsTask.h"

namespace mirvo::bot {

// Logs out from the lobby as a user does: the power button, then Yes; waits for the launch screen and prints
// "logged out".
class LogoutTask : public StepsTask {
  public:
    std::string Name() const override { return "logout"; }

  protected:
    bool Plan(BotContext& ctx) override;
};

}  // namespace mirvo::bot
