/*
 * Stores user accounts and their sign-in tokens in the database, and hashes passwords and tokens
 * with libsodium. The finders select one shared column list that ReadUser turns into a UserRecord.
 * A token leaves IssueToken in clear once, while the table holds only its hash, so Authenticate
 * and Expired hash what the client sends and look that up. Ending a user's tokens also notifies
 * the sessionsEnded callback, if one is set. Starting chips go through the ledger in the same
 * transaction that creates the user.
 */
#include "mirvo/server/Accounts.h"

#include <sodium.h>

#include <array>

namespace mirvo::server {

namespace {

// ReadUser reads these by position, so a column added, removed or moved here needs the same change
// there. COALESCE turns NULL into an empty string for the optional identities and hashes.
constexpr const char* kUserColumns =
    "id, user_type, username, COALESCE(email, ''), COALESCE(password_hash, ''), COALESCE(temp_hash, ''), "
    "temp_expires_at, temp_pass, COALESCE(fb_id, ''), COALESCE(device_unique_id, ''), device_id, aliasname, "
    "country, avatar, balance, reputation, max_chip_level, game_won_count, games_played, best_hand_id, "
    "total_chips_bet, total_bet_count, refer_code, refer_used, unlocked_variations, debug_user, disabled, "
    "deleted, last_redeem_at, last_video_at, created_at";

UserRecord ReadUser(const Statement& st) {
    UserRecord u;
    int i = 0;
    u.id = st.Int(i++);
    u.userType = st.Text(i++);
    u.username = st.Text(i++);
    u.email = st.Text(i++);
    u.passwordHash = st.Text(i++);
    u.tempHash = st.Text(i++);
    u.tempExpiresAt = st.Int(i++);
    u.tempPass = static_cast<int>(st.Int(i++));
    u.fbId = st.Text(i++);
    u.deviceUniqueId = st.Text(i++);
    u.deviceId = st.Text(i++);
    u.aliasname = st.Text(i++);
    u.country = st.Text(i++);
    u.avatar = st.Text(i++);
    u.balance = st.Int(i++);
    u.reputation = st.Int(i++);
    u.maxChipLevel = st.Int(i++);
    u.gameWonCount = st.Int(i++);
    u.gamesPlayed = st.Int(i++);
    u.bestHandId = st.Int(i++);
    u.totalChipsBet = st.Int(i++);
    u.totalBetCount = st.Int(i++);
    u.referCode = st.Text(i++);
    u.referUsed = static_cast<int>(st.Int(i++));
    u.unlockedVariations = st.Text(i++);
    u.debugUser = st.Text(i++);
    u.disabled = st.Int(i++) != 0;
    u.deleted = st.Int(i++) != 0;
    // NULL leaves the field unset, which keeps "no time recorded" apart from time 0. The index
    // moves on in either case so the next columns stay aligned.
    if (!st.IsNull(i)) u.lastRedeemAt = st.Int(i);
    ++i;
    if (!st.IsNull(i)) u.lastVideoAt = st.Int(i);
    ++i;
    u.createdAt = st.Int(i++);
    return u;
}

std::string Hex(const unsigned char* data, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// Draws 8 characters from 32, leaving out I, O, 0 and 1, which are easily misread. That allows
// 32^8, about 1.1 * 10^12 codes; uniqueness is up to the caller.
std::string NewReferCode() {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code;
    // sizeof counts the terminating zero of the array, hence the - 1.
    for (int i = 0; i < 8; ++i) code.push_back(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]);
    return code;
}

}  // namespace

// The result is a self-contained string holding the salt and both limits, so VerifyPassword needs
// nothing else and older hashes still verify after the limits change. Returns nullopt when
// libsodium fails, typically because the memory asked for could not be had.
std::optional<std::string> HashPassword(std::string_view password, unsigned long long opsLimit,
                                        std::size_t memLimitBytes) {
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), opsLimit, memLimitBytes) != 0)
        return std::nullopt;
    return std::string(out.data());
}

bool VerifyPassword(std::string_view hash, std::string_view password) {
    // An empty hash matches no password, so an account without one, which ReadUser shows as an
    // empty string, cannot pass here.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    // libsodium expects a zero-terminated string, which a string_view does not promise.
    std::string h(hash);
    return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

// 32 random bytes become 64 hex characters, the exact length that Expired and Authenticate insist
// on. Changing the size here means changing both.
std::string NewToken() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return Hex(bytes.data(), bytes.size());
}

// No key and no salt: the same token must always give the same hash, because rows are found by
// comparing it.
std::string TokenHash(std::string_view token) {
    std::array<unsigned char, crypto_generichash_BYTES> out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return Hex(out.data(), out.size());
}

// Unlike the finders below, this one also returns deleted and disabled users, so callers must look
// at those flags themselves.
std::optional<UserRecord> Accounts::Find(std::int64_t id) {
    auto st = db.Query(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?", id);
    if (!st.Step()) return std::nullopt;
    return ReadUser(st);
}

std::optional<UserRecord> Accounts::FindByEmail(std::string_view email) {
    auto st = db.Query(std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ? AND deleted = 0",
                       email);
    if (!st.Step()) return std::nullopt;
    return ReadUser(st);
}

std::optional<UserRecord> Accounts::FindByFbId(std::string_view fbId) {
    auto st =
        db.Query(std::string("SELECT ") + kUserColumns + " FROM users WHERE fb_id = ? AND deleted = 0", fbId);
    if (!st.Step()) return std::nullopt;
    return ReadUser(st);
}

// The user_type condition means a guest who was converted to Facebook is no longer found by his
// device.
std::optional<UserRecord> Accounts::FindGuestByDevice(std::string_view deviceUniqueId) {
    auto st = db.Query(std::string("SELECT ") + kUserColumns +
                           " FROM users WHERE device_unique_id = ? AND user_type = 'guest' AND deleted = 0",
                       deviceUniqueId);
    if (!st.Step()) return std::nullopt;
    return ReadUser(st);
}

std::int64_t Accounts::Create(const NewUser& user, std::int64_t bonus, std::string_view bonusNote) {
    Database::Transaction txn(db);
    std::int64_t id = 0;
    for (int attempt = 0;; ++attempt) {
        std::string code = NewReferCode();
        auto taken = db.Query("SELECT 1 FROM users WHERE refer_code = ?", code);
        // A code already in use is drawn again, at most 20 times; the bound keeps the loop from
        // running forever.
        if (taken.Step() && attempt < 20) continue;
        // Empty identities are passed as empty optionals, so they are stored as NULL rather than
        // as equal empty strings. The balance is not set here; chips arrive through the ledger
        // posts below.
        db.Run(
            "INSERT INTO users (user_type, username, email, password_hash, fb_id, device_unique_id, "
            "device_id, "
            "aliasname, avatar, refer_code, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            user.userType, user.username,
            user.email.empty() ? std::optional<std::string>() : std::optional<std::string>(user.email),
            user.passwordHash.empty() ? std::optional<std::string>()
                                      : std::optional<std::string>(user.passwordHash),
            user.fbId.empty() ? std::optional<std::string>() : std::optional<std::string>(user.fbId),
            user.deviceUniqueId.empty() ? std::optional<std::string>()
                                        : std::optional<std::string>(user.deviceUniqueId),
            user.deviceId, user.aliasname, user.avatar, code, clock.Now());
        id = db.LastInsertId();
        break;
    }
    const std::int64_t initial = config.Setting("INITIAL_USER_BALANCE");
    // Posted before the commit, so the user row and his first ledger entries are committed
    // together. An amount of zero or less makes no entry.
    if (initial > 0) ledger.Post(id, LedgerKind::Grant, initial, "Welcome chips");
    if (bonus > 0) ledger.Post(id, LedgerKind::Bonus, bonus, bonusNote);
    txn.Commit();
    return id;
}

std::string Accounts::IssueToken(std::int64_t userId) {
    std::string token = NewToken();
    const std::int64_t now = clock.Now();
    // Clears out only this user's expired rows. Once a row is gone, Expired no longer recognises
    // that token and answers false.
    db.Run("DELETE FROM tokens WHERE user_id = ? AND expires_at <= ?", userId, now);
    // With now = 1000 and a lifetime of 3600 the row expires at 4600: Authenticate accepts it at
    // 4599, and at 4600 Expired reports it instead.
    db.Run("INSERT INTO tokens (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)",
           TokenHash(token), userId, now, now + config.tokenLifetimeSeconds);
    return token;
}

namespace {
// Accepts a whole header value or the token alone: "Bearer  abc " and "abc" both give "abc". The
// result is a view into the caller's text and must not outlive it.
std::string_view BareToken(std::string_view token) {
    if (token.size() >= 7 && (token.substr(0, 7) == "Bearer " || token.substr(0, 7) == "bearer "))
        token.remove_prefix(7);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    return token;
}
}  // namespace

// Tells a token that ran out from one that is unknown. It does not look at the user, so it can be
// true for a disabled account too.
bool Accounts::Expired(std::string_view authorization) {
    std::string_view token = BareToken(authorization);
    if (token.size() != 64) return false;
    auto st = db.Query("SELECT 1 FROM tokens WHERE token_hash = ? AND expires_at <= ?", TokenHash(token),
                       clock.Now());
    return st.Step();
}

// The join checks the account on every call, so a disabled or deleted user is turned away even if
// a token row of his remains.
std::optional<std::int64_t> Accounts::Authenticate(std::string_view authorization) {
    std::string_view token = BareToken(authorization);
    if (token.size() != 64) return std::nullopt;
    auto st = db.Query(
        "SELECT t.user_id FROM tokens t JOIN users u ON u.id = t.user_id "
        "WHERE t.token_hash = ? AND t.expires_at > ? AND u.disabled = 0 AND u.deleted = 0",
        TokenHash(token), clock.Now());
    if (!st.Step()) return std::nullopt;
    return st.Int(0);
}

void Accounts::RevokeTokens(std::int64_t userId) {
    db.Run("DELETE FROM tokens WHERE user_id = ?", userId);
    if (sessionsEnded) sessionsEnded(userId);
}

// keepToken must be the bare token: no "Bearer " prefix is stripped here, and a prefixed one would
// hash differently and be deleted with the rest. The callback gets only the user id, so its
// receiver has to find out for itself which sessions still hold a valid token.
void Accounts::RevokeOtherTokens(std::int64_t userId, std::string_view keepToken) {
    db.Run("DELETE FROM tokens WHERE user_id = ? AND token_hash != ?", userId, TokenHash(keepToken));
    if (sessionsEnded) sessionsEnded(userId);
}

// A new password also ends any temporary one and its sign-in mark. Returns false when no user has
// this id.
bool Accounts::SetPasswordHash(std::int64_t userId, const std::string& hash) {
    db.Run(
        "UPDATE users SET password_hash = ?, temp_hash = NULL, temp_expires_at = 0, temp_pass = 0 WHERE id = "
        "?",
        hash, userId);
    return db.Changes() == 1;
}

// Leaves password_hash alone, so the regular password keeps working beside the temporary one.
// temp_pass is set separately by MarkTempSignIn.
void Accounts::SetTempPassword(std::int64_t userId, const std::string& hash, std::int64_t expiresAt) {
    db.Run("UPDATE users SET temp_hash = ?, temp_expires_at = ? WHERE id = ?", hash, expiresAt, userId);
}

void Accounts::ClearTempPassword(std::int64_t userId) {
    db.Run("UPDATE users SET temp_hash = NULL, temp_expires_at = 0, temp_pass = 0 WHERE id = ?", userId);
}

void Accounts::MarkTempSignIn(std::int64_t userId) {
    db.Run("UPDATE users SET temp_pass = 1 WHERE id = ?", userId);
}

void Accounts::UpdateDevice(std::int64_t userId, std::string_view deviceId) {
    db.Run("UPDATE users SET device_id = ? WHERE id = ?", deviceId, userId);
}

void Accounts::UpdateProfile(std::int64_t userId, std::string_view username,
                             std::optional<std::string> avatar) {
    // No avatar means keep the stored one; an empty string is a value and overwrites it.
    if (avatar)
        db.Run("UPDATE users SET username = ?, avatar = ? WHERE id = ?", username, *avatar, userId);
    else
        db.Run("UPDATE users SET username = ? WHERE id = ?", username, userId);
}

void Accounts::SetDisabled(std::int64_t userId, bool disabled) {
    Database::Transaction txn(db);
    db.Run("UPDATE users SET disabled = ? WHERE id = ?", disabled ? 1 : 0, userId);
    // Enabling the account again does not bring its tokens back; the user has to sign in anew.
    // RevokeTokens calls sessionsEnded while this transaction is still open.
    if (disabled) RevokeTokens(userId);
    txn.Commit();
}

void Accounts::MarkDeleted(std::int64_t userId) {
    // The row and its ledger stay; the identities are released so they can sign up again.
    Database::Transaction txn(db);
    // device_unique_id stays in the row; FindGuestByDevice passes over it because of the deleted
    // flag.
    db.Run(
        "UPDATE users SET deleted = 1, email = NULL, fb_id = NULL, password_hash = NULL, temp_hash = NULL "
        "WHERE id = ?",
        userId);
    RevokeTokens(userId);
    txn.Commit();
}

// Changes the row in place, so id, balance, statistics and tokens carry over. The username is
// kept; the Facebook name goes to aliasname. Whether the user is a guest is for the caller to
// check.
void Accounts::ConvertGuestToFacebook(std::int64_t userId, std::string_view fbId, std::string_view email,
                                      std::string_view name, std::string_view avatar) {
    db.Run(
        "UPDATE users SET user_type = 'facebook', fb_id = ?, email = ?, aliasname = ?, avatar = ? WHERE id = "
        "?",
        fbId, email.empty() ? std::optional<std::string>() : std::optional<std::string>(std::string(email)),
        name, avatar, userId);
}

void Accounts::SetLastVideo(std::int64_t userId, std::int64_t at) {
    db.Run("UPDATE users SET last_video_at = ? WHERE id = ?", at, userId);
}

void Accounts::SetLastRedeem(std::int64_t userId, std::int64_t at) {
    db.Run("UPDATE users SET last_redeem_at = ? WHERE id = ?", at, userId);
}

// Adds one finished round to the statistics. The sums are done inside a single UPDATE, so no
// earlier read can go stale. The hand counts only on a win: with a stored best of 5 and handId 7,
// a win stores 7 and a loss keeps 5, while a win with handId 3 also keeps 5.
void Accounts::RecordRound(std::int64_t userId, std::int64_t chipsBet, std::int64_t betCount, bool won,
                           int handId) {
    db.Run(
        "UPDATE users SET games_played = games_played + 1, game_won_count = game_won_count + ?, "
        "total_chips_bet = total_chips_bet + ?, total_bet_count = total_bet_count + ?, "
        "best_hand_id = CASE WHEN ? THEN MAX(best_hand_id, ?) ELSE best_hand_id END WHERE id = ?",
        won ? 1 : 0, chipsBet, betCount, won ? 1 : 0, handId, userId);
}

// Sets the mark one way; nothing in this class clears it again.
void Accounts::SetReferUsed(std::int64_t userId) {
    db.Run("UPDATE users SET refer_used = 1 WHERE id = ?", userId);
}

}  // namespace mirvo::server
