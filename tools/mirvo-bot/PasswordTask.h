#pragma once

#include <string>

#include "StepsTask.h"

namespace mirvo::bot {

// Changes the password of an e-mail account in the lobby, as a user does: the avatar, the account-info
// button, the change-password button, the three fields, then Save. Prints "password changed: TEXT" (the
// message box), or "password alert: TEXT" when the popup refuses (the task then fails). Passwords are never
// printed.
class PasswordTask : public StepsTask {
  public:
    PasswordTask(std::string current, std::string next)
        : current_(std::move(current)), next_(std::move(next)) {}
    std::string Name() const override { return "password"; }

  protected:
    bool Plan(BotContext& ctx) override;

  private:
    std::string current_;
    std::string next_;
};

}  // namespace mirvo::bot
