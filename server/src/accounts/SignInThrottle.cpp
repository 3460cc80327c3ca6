/*
 * Slows down repeated sign-ins, limits requests per time window and runs queued jobs on a pool of
 * threads. SignInThrottle counts an attempt as a failure in Begin, before its outcome is known;
 * Passed or Dropped takes it back, and without either call it stands. Counts live in memory per
 * account and per address, and entries that reach a lock are also stored in signin_locks, from
 * which the constructor restores them. In RequestCounter, Wait asks and Count records.
 */
#include "mirvo/server/Accounts.h"

#include "../Util.h"

#include <algorithm>

namespace mirvo::server {

namespace {
// Beyond this many keys in one map, the ones not locked are forgotten first.
constexpr std::size_t kMaxKeys = 100000;
}  // namespace

SignInThrottle::SignInThrottle(const SignInLimits& limits, const Clock& clock, Database* db)
    : limits(limits), clock(clock), db(db) {
    if (!db) return;
    try {
        const std::int64_t now = clock.Now();
        // An expired lock with a recent failure is kept, so its count survives a restart and the
        // next failure still brings a longer lock.
        db->Run("DELETE FROM signin_locks WHERE locked_until <= ? AND last_at <= ?", now,
                now - limits.forgetSeconds);
        auto st = db->Query("SELECT kind, key, failures, locked_until, last_at FROM signin_locks");
        while (st.Step()) {
            Map& map = st.Text(0) == "address" ? addresses : accounts;
            map[st.Text(1)] = Entry{static_cast<int>(st.Int(2)), st.Int(3), st.Int(4)};
        }
    } catch (const std::exception& e) {
        Log(std::string("sign-in locks not read: ") + e.what());
    }
}

// The map must be the member itself, not a copy, because its address decides the kind. A null
// entry deletes the row. Database errors are only logged, so throttling goes on from memory.
void SignInThrottle::Keep(const Map& map, const std::string& key, const Entry* entry) {
    if (!db) return;
    const char* kind = &map == &addresses ? "address" : "account";
    try {
        if (entry)
            db->Run(
                "INSERT INTO signin_locks (kind, key, failures, locked_until, last_at) VALUES (?, ?, ?, ?, "
                "?) "
                "ON CONFLICT (kind, key) DO UPDATE SET failures = excluded.failures, "
                "locked_until = excluded.locked_until, last_at = excluded.last_at",
                kind, key, entry->failures, entry->lockedUntil, entry->lastAt);
        else
            db->Run("DELETE FROM signin_locks WHERE kind = ? AND key = ?", kind, key);
    } catch (const std::exception& e) {
        Log(std::string("sign-in lock not kept: ") + e.what());
    }
}

std::int64_t SignInThrottle::Left(const Map& map, const std::string& key, std::int64_t now) {
    auto it = map.find(key);
    if (it == map.end()) return 0;
    return std::max<std::int64_t>(0, it->second.lockedUntil - now);
}

std::int64_t SignInThrottle::AccountWait(const std::string& account) const {
    return Left(accounts, account, clock.Now());
}

std::int64_t SignInThrottle::AddressWait(const std::string& address) const {
    return address.empty() ? 0 : Left(addresses, address, clock.Now());
}

// With 5 free attempts, a first lock of 60 seconds and a maximum of 200, failure 5 locks for 60,
// failure 6 for 120 and failure 7 for 200, since 240 is cut. Below the free number nothing is
// stored. An unlocked entry idle for forgetSeconds starts again from 0.
void SignInThrottle::Count(Map& map, const std::string& key, int freeAttempts, std::int64_t now) {
    if (map.size() >= kMaxKeys) Prune(map, now);
    // Taken after Prune, which could otherwise erase the entry this reference points to.
    Entry& e = map[key];
    if (e.failures > 0 && e.lockedUntil <= now && now - e.lastAt >= limits.forgetSeconds) e = Entry{};
    ++e.failures;
    e.lastAt = now;
    if (e.failures < freeAttempts) return;
    const int doublings = std::min(e.failures - freeAttempts, 40);
    std::int64_t lock = limits.firstLockSeconds;
    for (int i = 0; i < doublings && lock < limits.maxLockSeconds; ++i) lock *= 2;
    e.lockedUntil = now + std::min(lock, limits.maxLockSeconds);
    Keep(map, key, &e);
}

// A nonzero lockedUntil means a row was stored, even if the lock has since run out. With 5 free
// attempts, going from 5 to 4 lifts the lock and deletes the row; going from 7 to 6 keeps the
// lock's end and stores the lower count.
void SignInThrottle::TakeBack(Map& map, const std::string& key, int freeAttempts) {
    auto it = map.find(key);
    if (it == map.end()) return;
    Entry& e = it->second;
    const bool wasLocked = e.lockedUntil != 0;
    if (e.failures > 0) --e.failures;
    if (e.failures < freeAttempts) e.lockedUntil = 0;
    if (wasLocked) Keep(map, key, e.lockedUntil != 0 ? &e : nullptr);
    if (e.failures == 0) map.erase(it);
}

void SignInThrottle::Prune(Map& map, std::int64_t now) {
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.lockedUntil <= now)
            it = map.erase(it);
        else
            ++it;
    }
}

// Both waits are read before either count changes, so a refused attempt does not lengthen its own
// lock. The attempt that reaches the limit still gets 0 and may proceed; the lock it sets holds
// back the ones after it.
std::int64_t SignInThrottle::Begin(const std::string& account, const std::string& address) {
    const std::int64_t now = clock.Now();
    const std::int64_t wait =
        std::max(Left(accounts, account, now), address.empty() ? 0 : Left(addresses, address, now));
    if (wait > 0) return wait;
    Count(accounts, account, limits.accountAttempts, now);
    if (!address.empty()) Count(addresses, address, limits.addressAttempts, now);
    return 0;
}

// The account's count is cleared completely, but the address loses only this attempt, so one good
// sign-in does not wipe out failures made from there on other accounts.
void SignInThrottle::Passed(const std::string& account, const std::string& address) {
    if (auto it = accounts.find(account); it != accounts.end()) {
        if (it->second.lockedUntil != 0) Keep(accounts, account, nullptr);
        accounts.erase(it);
    }
    if (!address.empty()) TakeBack(addresses, address, limits.addressAttempts);
}

void SignInThrottle::Dropped(const std::string& account, const std::string& address) {
    TakeBack(accounts, account, limits.accountAttempts);
    if (!address.empty()) TakeBack(addresses, address, limits.addressAttempts);
}

std::int64_t RequestCounter::Wait(const std::string& key, int limit) const {
    if (limit <= 0) return 0;
    auto it = times.find(key);
    if (it == times.end() || it->second.size() < static_cast<std::size_t>(limit)) return 0;
    // The oldest of the last `limit` requests leaves the window first.
    const auto& list = it->second;
    // With limit 3, a window of 60 and requests at 10, 20 and 30, a call at 50 looks at index 3 -
    // 3 = 0 and gives 10 + 60 - 50 = 20.
    return std::max<std::int64_t>(0, list[list.size() - limit] + window - clock.Now());
}

void RequestCounter::Count(const std::string& key, int limit) {
    if (limit <= 0) return;
    const std::int64_t now = clock.Now();
    if (times.size() >= kMaxKeys) Prune(now);
    auto& list = times[key];
    list.push_back(now);
    while (list.size() > static_cast<std::size_t>(limit) || (!list.empty() && list.front() + window <= now))
        list.pop_front();
}

void RequestCounter::Prune(std::int64_t now) {
    for (auto it = times.begin(); it != times.end();) {
        if (it->second.empty() || it->second.back() + window <= now)
            it = times.erase(it);
        else
            ++it;
    }
}

// Waiting jobs are discarded, while a running one is finished because join waits for it. The lock
// is released before joining, since the workers need it to see `stopping`.
HashWorkers::~HashWorkers() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    for (auto& t : pool) t.join();
}

bool HashWorkers::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (stopping || jobs.size() >= queueLimit) return false;
        jobs.push_back(std::move(job));
        // The threads start with the first job, under the lock, so two callers cannot both start
        // the pool.
        if (pool.empty())
            for (int i = 0; i < threads; ++i) pool.emplace_back([this] { Run(); });
    }
    wake.notify_one();
    return true;
}

void HashWorkers::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // Runs without the lock so that others can submit or take jobs meanwhile. A job must not
        // throw: an exception leaving a thread's function ends the process.
        job();
    }
}

}  // namespace mirvo::server
