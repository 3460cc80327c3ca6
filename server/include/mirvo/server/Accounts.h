#pragma once

#include "mirvo/server/Clock.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace mirvo::server {

struct UserRecord {
    std::int64_t id = 0;
    std::string userType;  // "guest", "email" or "facebook"
    std::string username;
    std::string email;
    std::string passwordHash;
    std::string tempHash;
    std::int64_t tempExpiresAt = 0;
    int tempPass = 0;
    std::string fbId;
    std::string deviceUniqueId;
    std::string deviceId;
    std::string aliasname;
    std::string country;
    std::string avatar;
    std::int64_t balance = 0;
    std::int64_t reputation = 0;
    std::int64_t maxChipLevel = 0;
    std::int64_t gameWonCount = 0;
    std::int64_t gamesPlayed = 0;
    std::int64_t bestHandId = 0;
    std::int64_t totalChipsBet = 0;
    std::int64_t totalBetCount = 0;
    std::string referCode;
    int referUsed = 0;
    std::string unlockedVariations;
    std::string debugUser;
    bool disabled = false;
    bool deleted = false;
    std::optional<std::int64_t> lastRedeemAt;
    std::optional<std::int64_t> lastVideoAt;
    std::int64_t createdAt = 0;
};

struct NewUser {
    std::string userType;
    std::string username;
    std::string email;
    std::string passwordHash;
    std::string fbId;
    std::string deviceUniqueId;
    std::string deviceId;
    std::string aliasname;
    std::string avatar = "GuestProfilePic_1";
};

// Argon2id hashes (libsodium's string form) with limits from the config.
std::optional<std::string> HashPassword(std::string_view password, unsigned long long opsLimit,
                                        std::size_t memLimitBytes);
bool VerifyPassword(std::string_view hash, std::string_view password);
// Random token of 32 bytes as 64 hex digits, and the hash under which it is stored.
std::string NewToken();
std::string TokenHash(std::string_view token);

// Failed sign-ins counted per account and per address, with a lock that grows with each failure past the
// free ones (see SignInLimits). Every attempt counts as failed from the moment it starts, so parallel
// attempts cannot outrun the count; `Passed` takes a right one back. Used on the event-loop thread only.
// With a database, every lock (set, grown or lifted) is kept in its `signin_locks` table and read back at
// start, so a restart does not free a locked account or address.
class SignInThrottle {
  public:
    SignInThrottle(const SignInLimits& limits, const Clock& clock, Database* db = nullptr);

    // Counts an attempt for the account (and the address, when not empty) and returns 0; or, when either
    // is locked, counts nothing and returns the seconds left to wait.
    std::int64_t Begin(const std::string& account, const std::string& address);
    // The attempt was right: the account's count is cleared and the address's attempt taken back.
    void Passed(const std::string& account, const std::string& address);
    // The attempt was never checked (refused as busy): taken back from both.
    void Dropped(const std::string& account, const std::string& address);
    // Seconds the account or address must still wait (0: none).
    std::int64_t AccountWait(const std::string& account) const;
    std::int64_t AddressWait(const std::string& address) const;

  private:
    struct Entry {
        int failures = 0;
        std::int64_t lockedUntil = 0;
        std::int64_t lastAt = 0;
    };
    using Map = std::unordered_map<std::string, Entry>;
    static std::int64_t Left(const Map& map, const std::string& key, std::int64_t now);
    void Count(Map& map, const std::string& key, int freeAttempts, std::int64_t now);
    void TakeBack(Map& map, const std::string& key, int freeAttempts);
    void Prune(Map& map, std::int64_t now);
    // Writes the entry's lock (nullptr: no entry) when the database is there; a fault is logged only.
    void Keep(const Map& map, const std::string& key, const Entry* entry);

    const SignInLimits& limits;
    const Clock& clock;
    Database* db;
    Map accounts;
    Map addresses;
};

// Requests of one kind counted per key (an e-mail address, a client address) over a sliding window, for the
// floods of RequestLimits. Used on the event-loop thread only.
class RequestCounter {
  public:
    RequestCounter(const std::int64_t& windowSeconds, const Clock& clock)
        : window(windowSeconds), clock(clock) {}

    // Seconds until `key` may make one more request under `limit` (0: now; a limit of 0 never waits).
    std::int64_t Wait(const std::string& key, int limit) const;
    // Counts a request of `key`.
    void Count(const std::string& key, int limit);

  private:
    void Prune(std::int64_t now);

    const std::int64_t& window;
    const Clock& clock;
    // Each key's latest requests, oldest first.
    std::unordered_map<std::string, std::deque<std::int64_t>> times;
};

// A few threads that hash and verify passwords, so that the event loop never waits for one. A job must touch
// nothing but what it holds.
class HashWorkers {
  public:
    HashWorkers(int threads, std::size_t queueLimit) : threads(threads), queueLimit(queueLimit) {}
    ~HashWorkers();  // drops the jobs not started and waits for the running ones
    HashWorkers(const HashWorkers&) = delete;
    HashWorkers& operator=(const HashWorkers&) = delete;

    // Queues a job (the threads start with the first); false when `queueLimit` jobs already wait.
    bool Submit(std::function<void()> job);

  private:
    void Run();

    const int threads;
    const std::size_t queueLimit;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> pool;
    bool stopping = false;
};

class Accounts {
  public:
    Accounts(Database& db, Ledger& ledger, const ServerConfig& config, const Clock& clock)
        : db(db), ledger(ledger), config(config), clock(clock) {}

    std::optional<UserRecord> Find(std::int64_t id);
    std::optional<UserRecord> FindByEmail(std::string_view email);
    std::optional<UserRecord> FindByFbId(std::string_view fbId);
    std::optional<UserRecord> FindGuestByDevice(std::string_view deviceUniqueId);

    // Creates the user with a unique referral code and posts the welcome grant (plus `bonus`), in one
    // transaction. Throws DbError (a constraint failure when the e-mail or social id is taken).
    std::int64_t Create(const NewUser& user, std::int64_t bonus = 0, std::string_view bonusNote = {});

    // Issues a bearer token for the user; only its hash is stored.
    std::string IssueToken(std::int64_t userId);
    // The user a token belongs to, for an "Authorization" value ("Bearer <token>") or a bare token.
    // Unknown, expired, disabled and deleted all give nullopt.
    std::optional<std::int64_t> Authenticate(std::string_view authorization);
    void RevokeTokens(std::int64_t userId);
    // Ends every session of the account but the one of `keepToken` (a password change).
    void RevokeOtherTokens(std::int64_t userId, std::string_view keepToken);
    // True when the token is known but past its lifetime.
    bool Expired(std::string_view authorization);
    // Called with the user whenever sessions of his end (tokens revoked), inside the change's transaction:
    // the real-time side closes the connections whose token no longer signs in once it is over.
    void OnSessionsEnded(std::function<void(std::int64_t userId)> hook) { sessionsEnded = std::move(hook); }

    bool SetPasswordHash(std::int64_t userId, const std::string& hash);
    void SetTempPassword(std::int64_t userId, const std::string& hash, std::int64_t expiresAt);
    void ClearTempPassword(std::int64_t userId);
    void MarkTempSignIn(std::int64_t userId);
    void UpdateDevice(std::int64_t userId, std::string_view deviceId);
    void UpdateProfile(std::int64_t userId, std::string_view username, std::optional<std::string> avatar);
    void SetDisabled(std::int64_t userId, bool disabled);
    void MarkDeleted(std::int64_t userId);
    void ConvertGuestToFacebook(std::int64_t userId, std::string_view fbId, std::string_view email,
                                std::string_view name, std::string_view avatar);
    void SetLastVideo(std::int64_t userId, std::int64_t at);
    void SetLastRedeem(std::int64_t userId, std::int64_t at);
    void SetReferUsed(std::int64_t userId);
    // Play statistics of one finished round for one player (the chips themselves go through the ledger).
    // The best hand kept is the highest `handId` won, so hand numbers must rank better hands higher.
    void RecordRound(std::int64_t userId, std::int64_t chipsBet, std::int64_t betCount, bool won, int handId);

    Database& database() { return db; }

  private:
    Database& db;
    Ledger& ledger;
    const ServerConfig& config;
    const Clock& clock;
    std::function<void(std::int64_t)> sessionsEnded;
};

}  // namespace mirvo::server
