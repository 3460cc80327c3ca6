/*
 * Limits repeated log lines with one map entry per key and kind: Note opens an entry or counts in
 * it, while Flush and Forget write what is still counted and erase the entry.
 */
#include "RefusalLog.h"

#include "../Util.h"

namespace mirvo::server::net {

void RefusalLog::WriteSuppressed(const Entry& e) {
    Log(e.line + " (" + std::to_string(e.suppressed) + " more like it not logged)");
}

void RefusalLog::Note(std::uint64_t key, const std::string& kind, const std::string& line,
                      Clock::time_point now) {
    auto [it, fresh] = entries.try_emplace({key, kind});
    Entry& e = it->second;
    if (!fresh && now - e.since < interval) {
        ++e.suppressed;
        e.line = line;
        return;
    }
    // The old count has to go out before the entry is replaced below, which sets it back to 0.
    if (!fresh && e.suppressed > 0) WriteSuppressed(e);
    e = Entry{now, line, 0};
    Log(line);
}

void RefusalLog::Flush(Clock::time_point now) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (now - it->second.since < interval) {
            ++it;
            continue;
        }
        if (it->second.suppressed > 0) WriteSuppressed(it->second);
        it = entries.erase(it);
    }
}

void RefusalLog::Forget(std::uint64_t key) {
    // An empty kind sorts before any other, so this finds the key's first entry.
    auto it = entries.lower_bound({key, std::string()});
    while (it != entries.end() && it->first.first == key) {
        if (it->second.suppressed > 0) WriteSuppressed(it->second);
        it = entries.erase(it);
    }
}

}  // namespace mirvo::server::net
