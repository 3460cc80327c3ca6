#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Task.h"

namespace mirvo::bot {

// A task made of steps that wait for the lobby: planned once the lobby is in front with a loaded profile,
// then each step runs every frame until it holds; a step that does not hold within kStepSeconds, or that
// sets the failure, fails the task.
class StepsTask : public BotTask {
  public:
    static constexpr double kStepSeconds = 20;

    TaskState Step(BotContext& ctx) override;
    std::string FailureReason() const override { return failure_; }

  protected:
    using StepFn = std::function<bool(BotContext&)>;
    // Adds the steps; false (with the failure set) when the task cannot be done.
    virtual bool Plan(BotContext& ctx) = 0;
    void Add(std::string what, StepFn fn) { steps_.emplace_back(std::move(what), std::move(fn)); }
    void AddTap(const std::string& button);
    void AddWaitShown(const std::string& element);
    void AddType(const std::string& field, const std::string& text);
    // Opens the profile popup from the lobby's avatar.
    void AddOpenProfile();
    // The lobby's message box: its text, then it is closed.
    void AddMessageBox(const std::string& label);
    void Fail(std::string why) { failure_ = std::move(why); }

  private:
    std::vector<std::pair<std::string, StepFn>> steps_;
    bool planned_ = false;
    std::size_t next_ = 0;
    double stepSince_ = -1;
    std::string failure_;
};

// Taps an element of the stage the way the window does; false when it is not on screen or usable.
bool TapElement(Element* e);

}  // namespace mirvo::bot
