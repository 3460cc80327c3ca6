#pragma once

#include <string>

#include "Reporter.h"
#include "mirvo/app/ClientApplication.h"

namespace mirvo::bot {

enum class TaskState { Running, Succeeded, Failed };

// What a task works with: the running client and the report.
struct BotContext {
    ClientApplication& app;
    Reporter& out;
    double now = 0;  // seconds since the bot started
};

// One thing the bot does through the screens (sign in, later: play rounds). Tasks run one after the other;
// Step is called once a frame until the task succeeds or fails. A task acts only as a user would: it taps
// buttons that are on screen and types into the input fields.
class BotTask {
  public:
    virtual ~BotTask() = default;
    virtual std::string Name() const = 0;
    virtual TaskState Step(BotContext& ctx) = 0;
    // Why the task failed, for the last line of the report.
    virtual std::string FailureReason() const { return {}; }
};

// Taps a button the way the window does: only when it is on screen and can be used.
bool TapElement(Element* e);
bool Tap(UIView& view, const std::string& button);
// The element `name` inside the element `parent` of a screen, or null.
Element* Inside(UIView& view, const std::string& parent, const std::string& name);
// Types into an input field of a screen (replacing its text); false when it is not on screen.
bool Type(UIView& view, const std::string& field, const std::string& text);
bool IsShown(UIView& view, const std::string& element);

}  // namespace mirvo::bot
