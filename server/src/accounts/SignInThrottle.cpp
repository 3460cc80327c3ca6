#include "mirvo/server/Accounts.h"

#include <algorithm>

namespace mirvo::server {

namespace {
// Beyond this many keys in one map, the ones not locked are forgotten first.
constexpr std::size_t kMaxKeys = 100000;
}  // namespace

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

void SignInThrottle::Count(Map& map, const std::string& key, int freeAttempts, std::int64_t now) {
    if (map.size() >= kMaxKeys) Prune(map, now);
    Entry& e = map[key];
    if (e.failures > 0 && e.lockedUntil <= now && now - e.lastAt >= limits.forgetSeconds) e = Entry{};
    ++e.failures;
    e.lastAt = now;
    if (e.failures < freeAttempts) return;
    const int doublings = std::min(e.failures - freeAttempts, 40);
    std::int64_t lock = limits.firstLockSeconds;
    for (int i = 0; i < doublings && lock < limits.maxLockSeconds; ++i) lock *= 2;
    e.lockedUntil = now + std::min(lock, limits.maxLockSeconds);
}

void SignInThrottle::TakeBack(Map& map, const std::string& key, int freeAttempts) {
    auto it = map.find(key);
    if (it == map.end()) return;
    Entry& e = it->second;
    if (e.failures > 0) --e.failures;
    if (e.failures < freeAttempts) e.lockedUntil = 0;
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

std::int64_t SignInThrottle::Begin(const std::string& account, const std::string& address) {
    const std::int64_t now = clock.Now();
    const std::int64_t wait =
        std::max(Left(accounts, account, now), address.empty() ? 0 : Left(addresses, address, now));
    if (wait > 0) return wait;
    Count(accounts, account, limits.accountAttempts, now);
    if (!address.empty()) Count(addresses, address, limits.addressAttempts, now);
    return 0;
}

void SignInThrottle::Passed(const std::string& account, const std::string& address) {
    accounts.erase(account);
    if (!address.empty()) TakeBack(addresses, address, limits.addressAttempts);
}

void SignInThrottle::Dropped(const std::string& account, const std::string& address) {
    TakeBack(accounts, account, limits.accountAttempts);
    if (!address.empty()) TakeBack(addresses, address, limits.addressAttempts);
}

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
        job();
    }
}

}  // namespace mirvo::server
