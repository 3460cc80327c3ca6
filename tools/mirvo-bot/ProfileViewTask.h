#pragma once

#include "StepsTask.h"

namespace mirvo::bot {

// Opens the lobby's profile popup, waits for the profile it reads and prints its texts, one line each:
// "profile name", "profile chips", "profile picture" (the picture's reference and, for a picture of the
// server's, its size), "profile best hand", "profile games played", "profile hands won", "profile average
// bet", "profile highest chips level" and "profile total chips bet"; then closes it.
class ProfileViewTask : public StepsTask {
  public:
    std::string Name() const override { return "profile"; }

  protected:
    bool Plan(BotContext& ctx) override;
};

}  // namespace mirvo::bot
