#pragma once

#include <string>
#include <string_view>

namespace mirvo {

// The platform log (the console / log file of the application), not the per-user debug log of the session.
class Logger {
  public:
    virtual ~Logger() = default;
    virtual void Write(std::string_view line) = 0;
};

// Writes to standard error.
class StderrLogger : public Logger {
  public:
    void Write(std::string_view line) override;
};

}  // namespace mirvo
