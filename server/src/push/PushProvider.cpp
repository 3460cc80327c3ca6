/*
 * Serves the push service's two form-encoded endpoints and stores the notifications they hand out.
 * Handle checks path, method, headers, application and key in that order, then either registers
 * the installation or answers its inbox. An installation proves itself by its key alone, which is
 * looked up and stored as a hash. Queue is the server's own way in: it adds rows that a later
 * inbox request returns and marks as fetched.
 */
#include "mirvo/server/PushProvider.h"

#include "../Util.h"
#include "mirvo/server/Accounts.h"
#include "mirvo/server/WebService.h"

namespace mirvo::server {

using nlohmann::ordered_json;

namespace {

constexpr std::size_t kMinKeyBytes = 16;
constexpr std::size_t kMaxKeyBytes = 128;
constexpr int kMaxFetched = 50;  // notifications answered per inbox request

WebReply Error(int http, const std::string& code, const std::string& message) {
    WebReply r;
    r.httpStatus = http;
    r.body = ordered_json{{"error", {{"code", code}, {"message", message}}}}.dump();
    r.logNote = "push " + code;
    return r;
}

WebReply JsonReply(const ordered_json& j, std::string note) {
    WebReply r;
    // Queue cuts texts by bytes, which can split a UTF-8 character; replacing invalid bytes keeps
    // dump from throwing on such a text.
    r.body = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    r.logNote = std::move(note);
    return r;
}

bool IsKey(const std::string& key) {
    if (key.size() < kMinKeyBytes || key.size() > kMaxKeyBytes) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
              c == '_'))
            return false;
    return true;
}

}  // namespace

std::optional<std::string> PushProvider::FindUser(const std::string& keyHash) {
    auto st = db.Query("SELECT push_user_id, push_token FROM push_installations WHERE key_hash = ?", keyHash);
    if (!st.Step()) return std::nullopt;
    return st.Text(0);
}

WebReply PushProvider::Handle(const WebRequest& request) {
    // The path must begin with kPrefix; substr throws when it is shorter than that.
    const std::string sub = request.path.substr(std::string(kPrefix).size());
    if (sub != "/v1/register" && sub != "/v1/inbox") return Error(404, "unknown_path", "Unknown path");
    if (request.method != "POST") return Error(405, "method", "Use POST");
    if (!request.authorization.empty())
        return Error(400, "credentials", "The push service takes no credentials of the game");
    auto form = ParseForm(request.body);
    if (!form) return Error(400, "malformed", "Malformed form");
    if ((*form)["app"] != config.appId) return Error(403, "unknown_app", "Unknown application");
    const std::string& key = (*form)["key"];
    if (!IsKey(key)) return Error(400, "bad_key", "The installation key is missing or malformed");
    const std::string keyHash = TokenHash(key);

    if (sub == "/v1/register") {
        // The lookup and the insert share one transaction. A key that is already registered gets
        // its stored ids back, so a client may repeat the request.
        Database::Transaction txn(db);
        auto st =
            db.Query("SELECT push_user_id, push_token FROM push_installations WHERE key_hash = ?", keyHash);
        if (st.Step()) {
            ordered_json j{{"userId", st.Text(0)}, {"pushToken", st.Text(1)}};
            return JsonReply(j, "push registered again");
        }
        const std::string token = NewToken();
        // The user id takes the first 32 characters of the token and the push token takes the
        // rest, so knowing the id tells nothing of the push token.
        const std::string userId = "psu-" + token.substr(0, 32);
        const std::string pushToken = "pst-" + token.substr(32);
        db.Query(
              "INSERT INTO push_installations (push_user_id, key_hash, push_token, registered_at) "
              "VALUES (?, ?, ?, ?)",
              userId, keyHash, pushToken, clock.Now())
            .Run();
        txn.Commit();
        return JsonReply({{"userId", userId}, {"pushToken", pushToken}}, "push registered");
    }

    auto user = FindUser(keyHash);
    if (!user) return Error(404, "not_registered", "The installation is not registered");
    Database::Transaction txn(db);
    auto st = db.Query(
        "SELECT id, title, body FROM push_notifications WHERE push_user_id = ? AND fetched_at IS NULL "
        "ORDER BY id LIMIT ?",
        *user, kMaxFetched);
    ordered_json list = ordered_json::array();
    std::int64_t last = 0;
    while (st.Step()) {
        last = st.Int(0);
        list.push_back({{"id", "push-" + std::to_string(last)}, {"title", st.Text(1)}, {"body", st.Text(2)}});
    }
    // Marks just what was read. With 60 unread, the 50 oldest are returned, `last` is the id of
    // the 50th, and the other ten stay unread for the next request. With none read, `last` is
    // still 0 and nothing is updated.
    if (last)
        db.Query(
              "UPDATE push_notifications SET fetched_at = ? WHERE push_user_id = ? AND fetched_at IS NULL "
              "AND id <= ?",
              clock.Now(), *user, last)
            .Run();
    txn.Commit();
    return JsonReply({{"notifications", list}}, "push inbox " + std::to_string(list.size()));
}

bool PushProvider::Queue(const std::string& pushUserId, const std::string& title, const std::string& body) {
    auto st = db.Query("SELECT 1 FROM push_installations WHERE push_user_id = ?", pushUserId);
    // False means that no such installation exists and nothing was stored.
    if (pushUserId.empty() || !st.Step()) return false;
    db.Query("INSERT INTO push_notifications (push_user_id, title, body, created_at) VALUES (?, ?, ?, ?)",
             pushUserId, title.substr(0, kMaxTitleBytes), body.substr(0, kMaxBodyBytes), clock.Now())
        .Run();
    return true;
}

}  // namespace mirvo::server
