#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Task.h"

namespace mirvo::bot {

// The ways in of the launch screen, done by tapping through its popups.
struct SignInPlan {
    enum class Way { Guest, Email, Register, Forgot };
    Way way = Way::Guest;
    std::string name;  // guest or new-account name
    std::string email;
    std::string password;  // never printed
    int guestPicture = 0;  // 1.. to choose a built-in guest picture; 0 keeps the stored one
};

// Signs in as the plan says and succeeds once the lobby is in front (for Forgot: once the temporary
// password was sent). A stored token that the start-up accepts goes to the lobby without any of it.
class SignInTask : public BotTask {
  public:
    explicit SignInTask(SignInPlan plan);
    std::string Name() const override { return "sign-in"; }
    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  private:
    // A step acts or waits; it returns true when it is done and the next one may start.
    using StepFn = std::function<bool(BotContext&)>;
    void Plan();
    void AddTap(const std::string& button);
    void AddWaitFor(const std::string& element);
    void AddSignInSteps();
    // Refusals and failures the screens show while a request runs.
    bool Refused(BotContext& ctx);

    SignInPlan plan_;
    std::vector<std::pair<std::string, StepFn>> steps_;
    std::size_t next_ = 0;
    bool waitingForReply_ = false;
    bool messageBoxIsTheAnswer_ = false;  // the new-account reply comes in the message box
    std::string failure_;
};

}  // namespace mirvo::bot
