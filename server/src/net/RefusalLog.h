#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace mirvo::server::net {

// Refusal lines, at most one per kind and key (a connection, an address) per interval: the first is
// written at once, the ones after it within the interval are counted, and the count is written when the
// interval is over (at the next refusal of that kind, at Flush, or when the key is forgotten).
class RefusalLog {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RefusalLog(std::chrono::milliseconds interval) : interval(interval) {}

    void Note(std::uint64_t key, const std::string& kind, const std::string& line,
              Clock::time_point now = Clock::now());
    // Writes the counts of every interval that is over.
    void Flush(Clock::time_point now = Clock::now());
    // Writes what is still counted for `key` and forgets it.
    void Forget(std::uint64_t key);

  private:
    struct Entry {
        Clock::time_point since;
        std::string line;
        std::uint64_t suppressed = 0;
    };
    static void WriteSuppressed(const Entry& e);

    std::chrono::milliseconds interval;
    std::map<std::pair<std::uint64_t, std::string>, Entry> entries;
};

}  // namespace mirvo::server::net
