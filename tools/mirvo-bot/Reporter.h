#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "mirvo/app/ClientApplication.h"

namespace mirvo::bot {

// Prints what the screens show, one plain line per change: the screen in front, alert texts, the message
// box, the loading popup's retry offer, the change-temporary-password popup, the lobby's balance and the
// global connection. Inputs are never printed.
class Reporter {
  public:
    explicit Reporter(std::FILE* out = stdout) : out_(out) {}

    // Looks at the screens once (called every frame).
    void Watch(ClientApplication& app);
    // Prints one line "key: value".
    void Line(const std::string& key, const std::string& value);

    // The screen in front: "splash", "launch", "lobby", "table" or "" before the first.
    static std::string ScreenInFront(ClientApplication& app);

  private:
    // Prints `label: value` when the value watched under `key` changed since the last time (an empty value is
    // remembered, not printed). The label defaults to the key.
    void Changed(const std::string& key, const std::string& value, const std::string& label = "");

    std::FILE* out_;
    std::map<std::string, std::string> last_;
};

}  // namespace mirvo::bot
