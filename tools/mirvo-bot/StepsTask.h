#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Task.h"

namespace mirvo::bot {

// A task that walks a list of steps through the lobby's popups: planned once its screen is ready, then each
// step acts or waits and returns true when it is done, and the next one may start in the same frame. A step
// that does not hold within `kStepSeconds`, or that sets the failure, fails the task, naming the step.
class StepsTask : public BotTask {
  public:
    // How long one step may wait for the screen, a simulated service or the server.
    static constexpr double kStepSeconds = 20;

    TaskState Step(BotContext& ctx) final;
    std::string FailureReason() const final { return failure_; }

  protected:
    using StepFn = std::function<bool(BotContext&)>;

    // Whether the screen the steps start from is there (default: the lobby in front with a loaded profile,
    // its connection up and no loading popup).
    virtual bool Ready(BotContext& ctx);
    // Adds the steps; false (with Fail called) when the task cannot be done at all.
    virtual bool Plan(BotContext& ctx) = 0;

    void Add(std::string what, StepFn fn) { steps_.emplace_back(std::move(what), std::move(fn)); }
    void AddTap(const std::string& button);
    void AddWaitShown(const std::string& element);
    void AddType(const std::string& field, const std::string& text);
    // Opens the profile popup from the lobby's avatar.
    void AddOpenProfile();
    // The lobby's message box: its text, then it is closed.
    void AddMessageBox(const std::string& label);
    // Ends the task: the report's "NAME: failed: REASON" line follows.
    void Fail(std::string reason) { failure_ = std::move(reason); }

  private:
    std::vector<std::pair<std::string, StepFn>> steps_;
    bool planned_ = false;
    std::size_t next_ = 0;
    double stepSince_ = -1;
    std::string failure_;
};

}  // namespace mirvo::bot
