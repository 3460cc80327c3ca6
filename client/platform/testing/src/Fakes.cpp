/*
 * Implements the test doubles that stand in for time, settings and HTTP. Advance moves the manual
 * clock and ticks the loop in small steps, which is what makes timers, hooks and posted replies
 * run. ScriptedHttp never calls a callback directly: automatic and manual answers alike are posted
 * to the loop, so a test must tick it before a reply arrives. MemoryStore keeps each value with
 * its type and does not convert between types.
 */
#include "mirvo/platform/testing/Fakes.h"

#include <algorithm>
#include <cmath>

namespace mirvo::testing {

// With the clock at 0, seconds 0.05, frame 0.02 and a timer due at 0.03, the ticks fall at 0.02,
// 0.03, 0.04 and 0.05. Zero or negative seconds still give one tick, at the current time.
void Advance(ManualClock& clock, MainLoop& loop, double seconds, double frame) {
    const double end = clock.Now() + std::max(0.0, seconds);
    double nextFrame = clock.Now() + frame;
    // Frame boundaries accumulate rounding; a step this close to the end is the end.
    constexpr double kEps = 1e-9;
    while (true) {
        const double now = clock.Now();
        double target = std::min(nextFrame, end);
        if (end - target < kEps) target = end;
        // A timer due before the next step gets a tick of its own, at its due time. Timers already due now
        // were scheduled during the last tick and run in the next one, so time always moves on.
        const double due = loop.NextDueTime();
        // With an empty queue NextDueTime gives -1, which fails the first test while the clock is
        // not negative.
        if (due > now && due < target) target = due;
        clock.Set(target);
        loop.Tick();
        // A tick made only for a timer leaves the frame boundary where it was.
        if (target >= nextFrame - kEps) nextFrame = target + frame;
        if (target >= end) break;
    }
}

std::int64_t MemoryStore::GetInt(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return 0;
    // A value stored as another type reads as 0, the same as a missing key.
    if (auto* v = std::get_if<std::int64_t>(&it->second)) return *v;
    return 0;
}

double MemoryStore::GetFloat(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return 0.0;
    if (auto* v = std::get_if<double>(&it->second)) return *v;
    return 0.0;
}

std::string MemoryStore::GetString(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return "";
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return "";
}

bool MemoryStore::HasKey(std::string_view key) const {
    return values.find(key) != values.end();
}
void MemoryStore::SetInt(std::string_view key, std::int64_t value) {
    // Replaces the old value together with its type, so a key last set as a float becomes an
    // integer.
    values[std::string(key)] = value;
}
void MemoryStore::SetFloat(std::string_view key, double value) {
    values[std::string(key)] = value;
}
void MemoryStore::SetString(std::string_view key, std::string_view value) {
    values[std::string(key)] = std::string(value);
}
void MemoryStore::DeleteKey(std::string_view key) {
    auto it = values.find(key);
    if (it != values.end()) values.erase(it);
}

int ScriptedHttp::Send(const HttpRequest& request, Callback callback) {
    sent.push_back(request);
    int id = nextId_++;
    for (auto& [suffix, responder] : auto_) {
        // The length test comes first because the unsigned subtraction would wrap for a URL
        // shorter than the suffix. For "/a/login" and "/login" the comparison starts at 8 - 6 = 2.
        if (request.url.size() >= suffix.size() &&
            request.url.compare(request.url.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // The first matching rule in order of registration wins, and its responder runs at
            // once, inside Send.
            HttpResponse response = responder(request);
            loop_.Post([callback = std::move(callback), response] { callback(response); });
            return id;
        }
    }
    pending.push_back(Pending{id, request, std::move(callback)});
    return id;
}

// Removes only a request still waiting in pending, whose callback is then destroyed uncalled; an
// unknown id changes nothing.
void ScriptedHttp::Cancel(int id) {
    pending.erase(
        std::remove_if(pending.begin(), pending.end(), [id](const Pending& p) { return p.id == id; }),
        pending.end());
}

bool ScriptedHttp::Answer(const std::string& suffix, HttpResponse response) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        const auto& url = it->request.url;
        if (suffix.empty() || (url.size() >= suffix.size() &&
                               url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0)) {
            // Moved out first, because erasing the entry destroys its callback and ends the life
            // of `url`.
            auto cb = std::move(it->callback);
            pending.erase(it);
            loop_.Post([cb = std::move(cb), response = std::move(response)] { cb(response); });
            return true;
        }
    }
    return false;
}

bool ScriptedHttp::Reply(int status, const std::string& body, const std::string& suffix) {
    HttpResponse r;
    r.status = status;
    r.body = body;
    return Answer(suffix, std::move(r));
}

bool ScriptedHttp::FailTransport(const std::string& error, const std::string& suffix) {
    HttpResponse r;
    r.transportError = error;
    return Answer(suffix, std::move(r));
}

// Rules are consulted only in Send, so requests already pending still need Reply or FailTransport.
void ScriptedHttp::AutoReply(const std::string& suffix,
                             std::function<HttpResponse(const HttpRequest&)> responder) {
    auto_.emplace_back(suffix, std::move(responder));
}

// The text must lie within a single line; a match is not sought across two.
bool MemoryLogger::Contains(std::string_view text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != l.npos; });
}

}  // namespace mirvo::testing
