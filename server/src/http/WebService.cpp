/*
 * Answers the game's web requests: it finds a handler by path and method, checks the session token
 * where the route needs one and wraps the result in a JSON envelope. A handler yields an Outcome,
 * which is either a finished reply or two steps. The first, offLoop, hashes passwords on a worker
 * thread using only data it owns; the second, onLoop, runs back on the loop, where the database is
 * used. Other requests may run in between, so the second step checks again what the handler found
 * earlier. Changes that belong together share a transaction that is committed last.
 */
#include "mirvo/server/WebService.h"

#include "../Util.h"
#include "../accounts/OutboxSeal.h"
#include "mirvo/cipher/AesCryptor.h"
#include "mirvo/msgcode/MessageCode.h"
#include "mirvo/server/Rewards.h"

#include <sodium.h>

#include <fstream>
#include <system_error>

namespace mirvo::server {

using namespace mirvo::literals;
using nlohmann::ordered_json;

namespace {

// Longer device ids, subjects and forwarded addresses are cut to this size; only the guest's
// device_unique_id is refused instead.
constexpr std::size_t kMaxFieldBytes = 256;
// Applies to the password itself, after decryption. The encrypted field is longer and has its own
// cap of 1024 bytes.
constexpr std::size_t kMaxPasswordBytes = 128;
constexpr std::size_t kMaxMessageBytes = 64 * 1024;

// Bytes that are not valid UTF-8 are replaced in the output. The library's default is to throw,
// which would turn one odd user name into a failed reply.
std::string Dump(const ordered_json& j) {
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The log note is the message code, or "ok" or "refused" when the code is empty. Handlers add to
// it or replace it before the front logs it.
WebReply Reply(int http, bool status, std::string_view code, ordered_json data = ordered_json::object()) {
    WebReply r;
    r.httpStatus = http;
    r.body = Dump(Envelope(status, code, std::move(data)));
    r.logNote = code.empty() ? std::string(status ? "ok" : "refused") : std::string(code);
    return r;
}

WebReply Ok(std::string_view code, ordered_json data = ordered_json::object()) {
    return Reply(200, true, code, std::move(data));
}
// A refusal by the game's rules is still HTTP 200; the client learns of it from the false status
// and the code. HTTP error statuses are kept for requests that are malformed, unknown or failed
// unexpectedly.
WebReply Refuse(std::string_view code) {
    return Reply(200, false, code);
}

// Accepts the prefix followed by one to three digits without a leading zero, so GuestProfilePic_1
// to GuestProfilePic_999. Callers treat any other text in an upload's avatar field as a Base64
// picture.
bool IsBuiltInAvatar(std::string_view a) {
    const std::string_view prefix = "GuestProfilePic_";
    if (a.size() <= prefix.size() || a.size() > prefix.size() + 3 || a.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : a.substr(prefix.size()))
        if (c < '0' || c > '9') return false;
    // Refuses a leading zero, which rules out "0" as well as "012", so each picture has one
    // spelling.
    return a[prefix.size()] != '0';
}

// Checks the eight signature bytes and that the first chunk is IHDR, whose type sits at offset 12
// after the signature and a four-byte length. Signature and IHDR chunk take 8 + 25 = 33 bytes, so
// something must follow them. The image itself is not decoded.
bool IsPng(const std::string& bytes) {
    return bytes.size() > 33 && bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0 &&
           bytes.compare(12, 4, "IHDR") == 0;
}

// A picture file just written, removed again unless the change that names it is kept.
struct NewPicture {
    explicit NewPicture(const std::filesystem::path& dir) : dir(dir) {}
    ~NewPicture() {
        // "/avatars/" has nine characters, so an empty path, meaning nothing was written or the
        // picture was kept, removes nothing. The rest of the path is the file name.
        if (path.size() <= 9) return;
        std::error_code ec;
        std::filesystem::remove(dir / path.substr(9), ec);
    }
    NewPicture(const NewPicture&) = delete;
    NewPicture& operator=(const NewPicture&) = delete;
    // Call this only once the change that names the file is stored; until then every return and
    // every exception deletes the file.
    void Keep() { path.clear(); }

    // Only a reference: the directory passed in must outlive this object, as the service's own
    // member does.
    const std::filesystem::path& dir;
    std::string path;  // "/avatars/<file>"
};

}  // namespace

// The keys keep this order in the output because the JSON type is the ordered one. The front
// builds its 413 answer with this function too.
ordered_json Envelope(bool status, std::string_view message, ordered_json data) {
    return ordered_json{{"status", status}, {"message", std::string(message)}, {"data", std::move(data)}};
}

// What one request's handler works with. It lives only while Dispatch runs, and so does the
// request it refers to, so steps that run later must copy what they need out of it.
struct WebService::Context {
    const WebRequest& request;
    std::map<std::string, std::string> form;
    // Stays 0 on routes that need no token.
    std::int64_t userId = 0;
    std::string token;

    // Tells an absent field (null) from one sent empty; Text below gives an empty string for both.
    const std::string* Get(const std::string& name) const {
        auto it = form.find(name);
        return it == form.end() ? nullptr : &it->second;
    }
    std::string Text(const std::string& name) const {
        auto p = Get(name);
        return p ? *p : std::string();
    }
};

// The three request counters use the same window length but count separately: reset mails by
// recipient, reset mails by client address, and new accounts by client address.
WebService::WebService(const ServerConfig& config, Database& db, const Clock& clock,
                       std::filesystem::path avatarDir)
    : config(config),
      db(db),
      clock(clock),
      avatarDir(std::move(avatarDir)),
      ledgerStore(db, clock),
      accountsStore(db, ledgerStore, config, clock),
      events(db, clock),
      provider(config, db, clock),
      ads(config.adNetwork),
      push(config.pushService, db, clock),
      store(config.appStore),
      tables(std::make_shared<SimpleTableRegistry>()),
      throttle(config.signInLimits, clock, &db),
      resetMailsByEmail(config.requestLimits.windowSeconds, clock),
      resetMailsByAddress(config.requestLimits.windowSeconds, clock),
      newAccountsByAddress(config.requestLimits.windowSeconds, clock),
      workers(std::make_unique<HashWorkers>(config.hashWorkers, config.hashQueue)) {
    AddRoutes();
}

// The flag has to fall before the wait, because a job that ends during the wait still posts its
// second step to the loop.
WebService::~WebService() {
    *alive = false;   // results still on their way to the loop are dropped there
    workers.reset();  // waits for the hashes running
}

void WebService::AddRoutes() {
    // Handlers return either a WebReply or an Outcome; wrapping the result in Outcome lets one
    // table hold both. The third argument of add tells whether the route needs a token.
    auto add = [this](const std::string& path, const std::string& method, bool token, auto fn) {
        routes[path].push_back({method, token, [this, fn](Context& c) { return Outcome((this->*fn)(c)); }});
    };
    add("auth", "POST", false, &WebService::Auth);
    add("registration", "POST", false, &WebService::Registration);
    add("guestuser", "POST", false, &WebService::GuestUser);
    add("forgot", "POST", false, &WebService::Forgot);
    add("supportEmail", "POST", false, &WebService::SupportEmail);
    add("fbregistration", "POST", false, &WebService::FbRegistration);
    // Paths are stored without the leading "/ws/", which Dispatch cuts off. One path may have
    // several entries, as me/profile has for GET and POST.
    add("me/profileWithSettingsAndVariations", "GET", true, &WebService::ProfileWithSettingsAndVariations);
    add("me/profile", "GET", true, &WebService::ProfileRead);
    add("me/profile", "POST", true, &WebService::ProfileUpdate);
    add("me/generalsettings", "GET", true, &WebService::GeneralSettings);
    add("me/variations", "GET", true, &WebService::Variations);
    add("me/getTable", "POST", true, &WebService::GetTable);
    add("me/privatetableinfo", "GET", true, &WebService::PrivateTableInfo);
    add("me/changepassword", "POST", true, &WebService::ChangePassword);
    add("watchVideoCompleted", "POST", true, &WebService::WatchVideoCompleted);
    add("getReferralBonus", "POST", true, &WebService::GetReferralBonus);
    add("leaderboard", "GET", true, &WebService::Leaderboard);
    add("userActivity", "POST", true, &WebService::UserActivity);
}

namespace {

// The refusal for the exception being handled.
WebReply FromException(const std::string& path) {
    try {
        // Rethrows the exception being handled in order to sort it by type, so this may only be
        // called from inside a catch block; elsewhere the throw would end the program.
        throw;
    } catch (const DbError& e) {
        Log("database error on " + path + ": " + e.what());
        // Database errors go out as ordinary refusals whose code separates a busy database from
        // one that cannot be written. Other exceptions fall through to the 500 below.
        return Refuse(e.Busy()          ? "server_busy"_msg
                      : e.CannotWrite() ? "server_cannot_save"_msg
                                        : "server_error"_msg);
    } catch (const std::exception& e) {
        Log("error on " + path + ": " + e.what());
    } catch (...) {
        Log("error on " + path);
    }
    return Reply(500, false, "server_error"_msg);
}

}  // namespace

// First step of every request. Exceptions become replies here, so callers always get an Outcome
// back.
WebService::Outcome WebService::Start(const WebRequest& request) {
    try {
        return Dispatch(request);
    } catch (...) {
        return FromException(request.path);
    }
}

// Second step, run on the loop after the hashing has succeeded, with the same translation of
// exceptions.
WebReply WebService::Finish(const std::string& path, const Outcome& outcome) {
    try {
        return outcome.onLoop();
    } catch (...) {
        return FromException(path);
    }
}

// Runs both steps one after the other on the calling thread, hashing included, so it blocks for as
// long as the hash takes.
WebReply WebService::Handle(const WebRequest& request) {
    Outcome outcome = Start(request);
    if (outcome.reply) return std::move(*outcome.reply);
    try {
        outcome.offLoop();
    } catch (...) {
        // onLoop will not run, so dropped gives the handler its chance to report that the attempt
        // it opened came to nothing.
        if (outcome.dropped) outcome.dropped();
        return FromException(request.path);
    }
    return Finish(request.path, outcome);
}

// Until this is called, HandleAsync does everything in place. The function given must run its
// argument on the loop's thread.
void WebService::SetLoopPost(LoopPost post) {
    loopPost = std::move(post);
}

// The callback may run before this returns, when the reply needs no hashing or the queue is full,
// or later from the loop. If the service is destroyed first, it is not called at all.
void WebService::HandleAsync(WebRequest request, std::function<void(WebReply)> done) {
    if (!loopPost) {
        done(Handle(request));
        return;
    }
    Outcome outcome = Start(request);
    if (outcome.reply) {
        done(std::move(*outcome.reply));
        return;
    }
    // Both are shared because a job refused by the queue still needs them below, to drop the
    // attempt and to answer.
    auto job = std::make_shared<Outcome>(std::move(outcome));
    auto reply = std::make_shared<std::function<void(WebReply)>>(std::move(done));
    // The worker hands everything it holds over to the loop, so nothing of the reply is freed on its thread.
    const bool queued =
        workers->Submit([this, job, reply, post = loopPost, path = request.path, flag = alive]() mutable {
            std::string failure;
            try {
                job->offLoop();
            } catch (const std::exception& e) {
                // An empty failure text means success further down, so an exception with an empty
                // message is given a word of its own.
                failure = e.what()[0] ? e.what() : "failed";
            } catch (...) {
                failure = "failed";
            }
            post([this, job = std::move(job), reply = std::move(reply), path, flag, failure] {
                // The flag is tested on the loop, where the destructor clears it, and before
                // anything of this object is touched.
                if (!*flag) return;
                if (!failure.empty()) {
                    Log("password hashing on " + path + ": " + failure);
                    if (job->dropped) job->dropped();
                    (*reply)(Reply(500, false, "server_error"_msg));
                    return;
                }
                (*reply)(Finish(path, *job));
            });
        });
    // The job was not taken, so neither step will run. The client is told to come back instead of
    // waiting behind a long queue.
    if (!queued) {
        Log("password hashing queue full: refused " + request.path);
        if (job->dropped) job->dropped();
        (*reply)(Refuse("server_busy"_msg));
    }
}

// Gives the address under which sign-in attempts, reset mails and new accounts are counted.
std::string WebService::ClientAddress(const WebRequest& request) const {
    if (config.signInLimits.trustForwardedFor && !request.forwardedFor.empty()) {
        // Takes the last entry, which is the one the nearest proxy appended; those before it can
        // be whatever the client sent. From "a, b" it takes "b". If the last entry is blank, as in
        // "a, ", the socket's address is used.
        const std::size_t comma = request.forwardedFor.rfind(',');
        const std::string last =
            Trim(comma == std::string::npos ? request.forwardedFor : request.forwardedFor.substr(comma + 1));
        if (!last.empty()) return last.substr(0, kMaxFieldBytes);
    }
    return request.peerAddress;
}

// The seconds left go to the client in retry_after_sec and into the log note behind the code, as
// in "30 s". TooMany has the same form with its own code.
WebReply WebService::Locked(std::int64_t waitSeconds) {
    WebReply r = Reply(200, false, "too_many_signin_attempts"_msg, {{"retry_after_sec", waitSeconds}});
    r.logNote += " " + std::to_string(waitSeconds) + " s";
    return r;
}

WebReply WebService::TooMany(std::int64_t waitSeconds) {
    WebReply r = Reply(200, false, "too_many_requests"_msg, {{"retry_after_sec", waitSeconds}});
    r.logNote += " " + std::to_string(waitSeconds) + " s";
    return r;
}

// The prefix tests include the closing slash, so a path that merely starts with the same letters
// does not match. Requests for the providers, the store and pictures branch off before the form
// and token checks, which apply only to "/ws/".
WebService::Outcome WebService::Dispatch(const WebRequest& request) {
    const std::string& path = request.path;
    if (path.rfind(config.graphPrefix + "/", 0) == 0) return provider.Handle(request, baseUrl);
    if (path.rfind(std::string(AdNetwork::kPrefix) + "/", 0) == 0) return ads.Handle(request);
    if (path.rfind(std::string(PushProvider::kPrefix) + "/", 0) == 0) return push.Handle(request);
    if (path.rfind(std::string(AppStore::kPrefix) + "/", 0) == 0) return store.Handle(request);
    if (path.rfind("/avatars/", 0) == 0) return Avatar(request);
    if (path.rfind("/ws/", 0) != 0) return Reply(404, false, "unknown_request"_msg);

    auto found = routes.find(path.substr(4));
    if (found == routes.end()) return Reply(404, false, "unknown_request"_msg);
    // A known path with another method is told apart from an unknown path: it gets 405 and not
    // 404.
    const Route* route = nullptr;
    for (const auto& r : found->second)
        if (r.method == request.method) route = &r;
    if (!route) {
        WebReply r = Reply(405, false, "method_not_allowed"_msg);
        return r;
    }

    // The fields come from the query for a GET and from the body for any other method; a query
    // sent with a POST is ignored.
    Context c{request, {}, 0, {}};
    auto form =
        ParseForm(request.method == "GET" ? std::string_view(request.query) : std::string_view(request.body));
    if (!form) return Reply(400, false, "malformed_request"_msg);
    c.form = std::move(*form);
    // Compares only the start of the type, so a charset behind it does no harm. A POST without a
    // body needs no content type.
    if (request.method == "POST" && !request.body.empty() &&
        ToLower(request.contentType).rfind("application/x-www-form-urlencoded", 0) != 0)
        return Reply(400, false, "malformed_request"_msg);

    if (route->needsToken) {
        auto user = accountsStore.Authenticate(request.authorization);
        // Expired is asked only after the token has been turned down, to choose between the two
        // codes.
        if (!user)
            return Refuse(accountsStore.Expired(request.authorization) ? "session_expired"_msg
                                                                       : "invalid_token"_msg);
        c.userId = *user;
        std::string_view t = request.authorization;
        // Keeps the bare token, without the seven characters of the scheme. Profile replies send
        // it back, and ChangePassword needs it to spare the current session.
        if (t.rfind("Bearer ", 0) == 0 || t.rfind("bearer ", 0) == 0) t.remove_prefix(7);
        c.token = Trim(t);
        // A request that names a user acts only for the token's user.
        if (auto named = c.Get("userId")) {
            // The field may be absent here; handlers that insist on it test for it themselves.
            auto id = ParseInt(Trim(*named));
            if (!id) return Refuse("invalid_field_value"_msg);
            if (*id != c.userId) return Refuse("user_mismatch"_msg);
        }
    }
    // The outcome must not refer to the context, which ends with this function while the outcome's
    // steps may run much later.
    Outcome outcome = route->handler(c);
    // Only finished replies get the user added here. Replies made in a later onLoop write their
    // own notes.
    if (c.userId && outcome.reply) outcome.reply->logNote += " user " + std::to_string(c.userId);
    return outcome;
}

// ---------------------------------------------------------------------------------------------------------
// Records

ordered_json WebService::ProfileJson(const UserRecord& u, const std::string& token) {
    const std::int64_t now = clock.Now();
    // The setting is in minutes, the value sent in seconds.
    const std::int64_t redeemInterval = config.Setting("REDEEM_BONUS_CHIP_TIMING") * 60;
    const std::int64_t videoInterval = config.Setting("WATCHING_VIDEO_INTERVAL") * 60;
    // Gives the seconds since the last claim, at most the whole interval, which therefore means
    // "ready". With an interval of 3600, a claim 600 seconds ago gives 600, one 5000 seconds ago
    // gives 3600, and so does no claim at all. A clock set back gives 0 instead of a negative
    // number.
    auto since = [now](const std::optional<std::int64_t>& at, std::int64_t interval) {
        if (!at) return interval;
        return std::clamp<std::int64_t>(now - *at, 0, interval);
    };
    return ordered_json{{"country", u.country},
                        {"id", u.id},
                        {"fb_id", u.fbId},
                        {"user_type", u.userType},
                        {"email", u.email},
                        {"aliasname", u.aliasname},
                        {"reputation", u.reputation},
                        {"balance", u.balance},
                        {"max_chip_level", u.maxChipLevel},
                        {"game_won_count", u.gameWonCount},
                        {"games_played", u.gamesPlayed},
                        {"best_hand_id", u.bestHandId},
                        {"total_chips_bet", u.totalChipsBet},
                        {"total_bet_count", u.totalBetCount},
                        {"token", token},
                        {"vReferCode", u.referCode},
                        {"bReferUsed", u.referUsed},
                        {"vUnlockedVariations", u.unlockedVariations},
                        {"debug_user", u.debugUser},
                        {"username", u.username},
                        {"avatar", u.avatar},
                        {"redeem_bonus_sec", since(u.lastRedeemAt, redeemInterval)},
                        {"watch_video_sec", since(u.lastVideoAt, videoInterval)},
                        {"temp_pass", u.tempPass}};
}

ordered_json WebService::VariationsJson(const UserRecord& u) {
    std::vector<std::string> unlocked;
    std::size_t pos = 0;
    // The test includes the end position so that the last piece is taken too. For "A,B" the pieces
    // start at 0 and 2; then pos is 4, past the size of 3, and the loop ends.
    while (pos <= u.unlockedVariations.size()) {
        std::size_t end = u.unlockedVariations.find(',', pos);
        if (end == std::string::npos) end = u.unlockedVariations.size();
        unlocked.push_back(u.unlockedVariations.substr(pos, end - pos));
        pos = end + 1;
    }
    ordered_json out = ordered_json::array();
    // Each entry is copied, because the unlocked mark belongs to this user and must not reach the
    // shared configuration.
    for (auto v : config.variations) {
        const std::string code = v.value("code", "");
        // This only ever unlocks. A variation the user has not unlocked keeps the state the
        // configuration gives it.
        if (std::find(unlocked.begin(), unlocked.end(), code) != unlocked.end()) v["eIsLocked"] = "Unlocked";
        out.push_back(std::move(v));
    }
    return out;
}

ordered_json WebService::SignInData(const UserRecord& u, const std::string& token) {
    return ordered_json{{"user", ProfileJson(u, token)},
                        {"generalSettings", config.generalSettings},
                        {"variations", VariationsJson(u)}};
}

// Issues a new token and answers with the full sign-in data. Callers run it inside their
// transaction after their own changes, so the record read here shows them, and the token is
// committed together with them.
WebReply WebService::SignInReply(std::int64_t userId, const char* note) {
    std::string token = accountsStore.IssueToken(userId);
    auto user = accountsStore.Find(userId);
    if (!user) return Refuse("server_error"_msg);
    WebReply r = Ok("", SignInData(*user, token));
    r.logNote = std::string(note) + " user " + std::to_string(userId);
    return r;
}

// Decodes a Base64 PNG and stores it as the user's picture; returns the path to serve it under.
std::optional<std::string> WebService::StoreAvatar(std::int64_t userId, const std::string& base64,
                                                   std::string* code) {
    // Refuses text that is too long before decoding it. Base64 uses four characters for three
    // bytes, and the extra four leave room for rounding and padding: a limit of 300 bytes allows
    // 404 characters. The exact size is checked after decoding.
    if (base64.size() > config.maxAvatarBytes * 4 / 3 + 4) {
        *code = "invalid_avatar"_msg.str();
        return std::nullopt;
    }
    auto bytes = Base64Decode(base64);
    if (!bytes || !IsPng(*bytes) || bytes->size() > config.maxAvatarBytes) {
        *code = "invalid_avatar"_msg.str();
        return std::nullopt;
    }
    unsigned char rnd[8];
    // The random part gives each upload a name of its own, so the old picture is not overwritten
    // and can stay until the change is stored.
    randombytes_buf(rnd, sizeof rnd);
    char name[64];
    // The name begins with "u", the user's id and an underscore; OwnAvatar relies on exactly this
    // form.
    std::snprintf(name, sizeof name, "u%lld_%02x%02x%02x%02x%02x%02x%02x%02x.png",
                  static_cast<long long>(userId), rnd[0], rnd[1], rnd[2], rnd[3], rnd[4], rnd[5], rnd[6],
                  rnd[7]);
    std::error_code ec;
    // The error is not looked at: if the directory cannot be made, writing the file fails and is
    // reported below.
    std::filesystem::create_directories(avatarDir, ec);
    const auto file = avatarDir / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Closing before the test flushes the data, so a disk that fills up at the last moment is
    // noticed as well.
    out.close();
    if (!out) {
        Log("cannot write avatar file " + file.string());
        *code = "server_error"_msg.str();
        return std::nullopt;
    }
    // The file now exists although no record names it yet. The caller puts the path into a
    // NewPicture to have it removed if the rest fails.
    return "/avatars/" + std::string(name);
}

// The underscore ends the id, so user 1 does not match "/avatars/u12_...". Refusing another slash
// keeps the rest a plain file name.
bool WebService::OwnAvatar(std::int64_t userId, const std::string& avatar) const {
    const std::string prefix = "/avatars/u" + std::to_string(userId) + "_";
    return avatar.rfind(prefix, 0) == 0 && avatar.find('/', prefix.size()) == std::string::npos;
}

// Does nothing for built-in pictures, outside links and other users' files, so callers may pass
// whatever the record held. A file already gone is ignored.
void WebService::RemoveAvatar(std::int64_t userId, const std::string& avatar) {
    if (!OwnAvatar(userId, avatar)) return;
    std::error_code ec;
    std::filesystem::remove(avatarDir / avatar.substr(9), ec);
}

WebReply WebService::Avatar(const WebRequest& request) {
    if (request.method != "GET") return Reply(405, false, "method_not_allowed"_msg);
    const std::string name = request.path.substr(9);
    // Only names of 5 to 79 characters ending in ".png" and made of letters, digits, underscores
    // and dots go on to the file system. Without slashes and without ".." a name cannot point
    // outside the picture directory.
    bool ok = name.size() > 4 && name.size() < 80 && name.compare(name.size() - 4, 4, ".png") == 0;
    for (char c : name)
        ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.');
    ok = ok && name.find("..") == std::string::npos;
    if (!ok) return Reply(404, false, "unknown_request"_msg);
    std::ifstream in(avatarDir / name, std::ios::binary);
    if (!in) return Reply(404, false, "unknown_request"_msg);
    // Built by hand and not through Reply, because the body is the raw file and not a JSON
    // envelope.
    WebReply r;
    r.contentType = "image/png";
    r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    r.logNote = "avatar";
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Sign-in and accounts

namespace {

// The password field as the client's cipher sent it; nullopt when it does not decrypt.
std::optional<std::string> DecryptPassword(const ServerConfig& config, const std::string& field) {
    // A configured key that does not parse also gives nullopt, and callers cannot tell that from a
    // bad field. The result may be an empty string, which callers have to check where it matters.
    auto key = AesCryptor::ParseKey(config.cipherKey);
    if (!key || field.empty() || field.size() > 1024) return std::nullopt;
    std::string error;
    auto plain = AesCryptor(*key).Decrypt(field, &error);
    if (!plain || plain->size() > kMaxPasswordBytes) return std::nullopt;
    return plain;
}

}  // namespace

// Signs in with an e-mail address and either the normal or a temporary password. The fields are
// checked and the attempt is opened first, the hash is compared on a worker, and the session is
// issued on the loop.
WebService::Outcome WebService::Auth(Context& c) {
    const std::string email = Trim(c.Text("username"));
    if (email.empty()) return Refuse("empty_email"_msg);
    if (!IsValidEmail(email)) return Refuse("invalid_email"_msg);
    if (c.Text("password").empty()) return Refuse("empty_pass"_msg);
    auto password = DecryptPassword(config, c.Text("password"));
    if (!password) {
        Log("auth: password field does not decrypt");
        return Refuse("invalid_login_details"_msg);
    }
    auto user = accountsStore.FindByEmail(email);
    // Guest and Facebook accounts do not sign in with a password, so they are treated like an
    // unknown address.
    const bool known = user && user->userType == "email";
    if (known && user->disabled) return Refuse("account_inactive_by_admin"_msg);
    const std::string account = ToLower(email), address = ClientAddress(c.request);
    // Comes before the hashing, so a locked account or address costs no hash. From here a right
    // password reports Passed and a job that could not be run reports Dropped; a wrong password
    // reports nothing more.
    if (auto wait = throttle.Begin(account, address)) return Locked(wait);

    // Shared by the two steps: the worker fills in main and temp, and the loop reads them
    // afterwards. It holds copies, so the worker needs neither the database nor the configuration.
    struct Check {
        std::int64_t userId = 0;
        std::string password, mainHash, tempHash;
        unsigned long long ops = 0;
        std::size_t mem = 0;
        bool main = false, temp = false;
    };
    auto check = std::make_shared<Check>();
    check->password = std::move(*password);
    check->ops = config.hashOpsLimit;
    check->mem = config.hashMemLimitBytes;
    if (known) {
        check->userId = user->id;
        check->mainHash = user->passwordHash;
        // An expired temporary password is left out here, so the worker never compares against it.
        if (user->tempExpiresAt > clock.Now()) check->tempHash = user->tempHash;
    }
    // Keeps an absent device_id apart from an empty one: only a field that was sent changes the
    // stored device.
    const std::optional<std::string> device =
        c.Get("device_id") ? std::optional<std::string>(c.Text("device_id").substr(0, kMaxFieldBytes))
                           : std::nullopt;
    auto offLoop = [check] {
        // An unknown address costs the same work as a wrong password.
        if (!check->userId) {
            HashPassword(check->password, check->ops, check->mem);
            return;
        }
        check->main = VerifyPassword(check->mainHash, check->password);
        // The temporary password is tried only when the normal one fails, so main and temp are
        // never both true.
        check->temp =
            !check->main && !check->tempHash.empty() && VerifyPassword(check->tempHash, check->password);
    };
    auto onLoop = [this, check, account, address, device]() -> WebReply {
        // An unknown address ends here too, since its check leaves both flags false.
        if (!check->main && !check->temp) return Refuse("invalid_login_details"_msg);
        // What the hash was checked against may have changed meanwhile.
        auto now = accountsStore.Find(check->userId);
        if (!now || now->deleted) return Refuse("invalid_login_details"_msg);
        if (now->disabled) return Refuse("account_inactive_by_admin"_msg);
        // Compares the stored hashes with the copies taken before the work. If the password was
        // changed while the worker was busy, the old one no longer signs in.
        if ((check->main && now->passwordHash != check->mainHash) ||
            (check->temp && (now->tempHash != check->tempHash || now->tempExpiresAt <= clock.Now())))
            return Refuse("invalid_login_details"_msg);
        throttle.Passed(account, address);
        Database::Transaction txn(db);
        // A sign-in with the normal password shows that the temporary one is not needed, so it is
        // withdrawn.
        if (check->main && !now->tempHash.empty()) accountsStore.ClearTempPassword(now->id);
        if (check->temp) {
            accountsStore.MarkTempSignIn(now->id);
            // A reset ends every session the account had; only the one issued below goes on.
            accountsStore.RevokeTokens(now->id);
        }
        if (device) accountsStore.UpdateDevice(now->id, *device);
        WebReply r = SignInReply(now->id, check->temp ? "auth (temporary password)" : "auth");
        // Committed only after the reply is built, so an exception while issuing the token keeps
        // the other changes from being committed alone.
        txn.Commit();
        return r;
    };
    return Outcome(offLoop, onLoop, [this, account, address] { throttle.Dropped(account, address); });
}

// Creates an e-mail account. It issues no token: the client has to sign in afterwards through
// auth.
WebService::Outcome WebService::Registration(Context& c) {
    const std::string username = Trim(c.Text("username"));
    if (auto problem = UsernameProblem(username); !problem.empty()) return Refuse(problem);
    const std::string email = Trim(c.Text("email"));
    if (email.empty()) return Refuse("empty_email"_msg);
    if (!IsValidEmail(email)) return Refuse("invalid_email"_msg);
    if (c.Text("password").empty()) return Refuse("empty_pass"_msg);
    auto password = DecryptPassword(config, c.Text("password"));
    if (!password) return Refuse("invalid_request"_msg);
    if (password->empty()) return Refuse("empty_pass"_msg);
    // The minimum is counted in bytes of the decrypted password, so a letter outside ASCII counts
    // more than once.
    if (password->size() < 6) return Refuse("min_limit_pass"_msg);
    std::string avatar = c.Text("avatar");
    if (avatar.empty()) avatar = "GuestProfilePic_1";
    std::string pendingPng;
    if (!IsBuiltInAvatar(avatar)) {
        // The picture's file name contains the user's id, which does not exist yet. The account
        // starts with a built-in picture and the upload is stored once it has been created.
        pendingPng = avatar;
        avatar = "GuestProfilePic_1";
    }
    // This early test spares the hash for an address already taken. It is made again in onLoop,
    // because another sign-up may finish in between.
    if (accountsStore.FindByEmail(email)) return Refuse("email_already_registered"_msg);
    const std::string address = ClientAddress(c.request);
    const int accountLimit = config.requestLimits.newAccountsPerAddress;
    // Wait only asks; the sign-up is counted after its commit, so failed ones do not use up the
    // address's allowance.
    if (auto wait = newAccountsByAddress.Wait(address, accountLimit)) return TooMany(wait);

    auto nu = std::make_shared<NewUser>();
    nu->userType = "email";
    nu->username = username;
    nu->email = email;
    nu->deviceId = c.Text("device_id").substr(0, kMaxFieldBytes);
    nu->avatar = avatar;
    auto offLoop = [nu, plain = std::move(*password), ops = config.hashOpsLimit,
                    mem = config.hashMemLimitBytes] {
        // The only field the worker writes. If hashing fails it stays empty, and onLoop takes that
        // as the sign of failure.
        if (auto hash = HashPassword(plain, ops, mem)) nu->passwordHash = *hash;
    };
    auto onLoop = [this, nu, address, accountLimit, pendingPng = std::move(pendingPng)]() -> WebReply {
        if (nu->passwordHash.empty()) return Refuse("server_error"_msg);
        if (accountsStore.FindByEmail(nu->email)) return Refuse("email_already_registered"_msg);
        // Sign-ups hashed side by side are counted as each one is made.
        if (auto wait = newAccountsByAddress.Wait(address, accountLimit)) return TooMany(wait);
        Database::Transaction txn(db);
        std::int64_t id = accountsStore.Create(*nu);
        // Deletes the file if any later step returns or throws, including a failed commit.
        NewPicture picture(avatarDir);
        if (!pendingPng.empty()) {
            std::string code;
            auto path = StoreAvatar(id, pendingPng, &code);
            // Returns before the commit, so a bad picture refuses the whole sign-up and not just
            // the picture.
            if (!path) return Refuse(code);
            picture.path = *path;
            accountsStore.UpdateProfile(id, nu->username, *path);
        }
        txn.Commit();
        // Has to follow the commit: kept any earlier, a failed commit would leave a file that no
        // account names.
        picture.Keep();
        newAccountsByAddress.Count(address, accountLimit);
        WebReply r = Ok("registration_success"_msg);
        r.logNote += " user " + std::to_string(id);
        return r;
    };
    return Outcome(offLoop, onLoop);
}

// Signs a device in without a password: device_unique_id finds the account, and an unknown one
// gets a new account. The answer carries a token in both cases.
WebReply WebService::GuestUser(Context& c) {
    const std::string device = Trim(c.Text("device_unique_id"));
    if (device.empty()) return Refuse("missing_field"_msg);
    if (device.size() > kMaxFieldBytes) return Refuse("invalid_field_value"_msg);
    const std::string username = Trim(c.Text("username"));
    if (auto problem = UsernameProblem(username); !problem.empty()) return Refuse(problem);
    std::string avatar = c.Text("avatar");
    // This holds for a returning guest too: without an avatar field the picture goes back to
    // GuestProfilePic_1.
    if (avatar.empty()) avatar = "GuestProfilePic_1";
    const bool builtIn = IsBuiltInAvatar(avatar);

    const std::string address = ClientAddress(c.request);
    const int accountLimit = config.requestLimits.newAccountsPerAddress;

    // Opened before the lookup, so finding the guest and creating a missing one belong to the same
    // transaction.
    Database::Transaction txn(db);
    auto existing = accountsStore.FindGuestByDevice(device);
    std::int64_t id = 0;
    std::string note = existing ? "guestuser (returning)" : "guestuser (new)";
    // Without a value, UpdateProfile below leaves the picture as it is.
    std::optional<std::string> stored = avatar;
    if (existing) {
        if (existing->disabled) return Refuse("account_inactive_by_admin"_msg);
        id = existing->id;
        // The device's id names the account; a picture file takes the account's own token as well.
        if (!builtIn && accountsStore.Authenticate(c.request.authorization) != id) {
            // Only the picture is dropped: the sign-in goes on and the note records why. A
            // built-in picture is accepted without the token.
            stored.reset();
            note += ", picture ignored without the account's token";
        }
    } else {
        // Returning guests are not held up by the limit on new accounts, which is asked only when
        // one has to be made.
        if (auto wait = newAccountsByAddress.Wait(address, accountLimit)) return TooMany(wait);
        NewUser nu;
        nu.userType = "guest";
        nu.username = username;
        nu.deviceUniqueId = device;
        nu.deviceId = c.Text("device_id").substr(0, kMaxFieldBytes);
        id = accountsStore.Create(nu);
    }
    NewPicture picture(avatarDir);
    if (stored && !builtIn) {
        std::string code;
        stored = StoreAvatar(id, avatar, &code);
        if (!stored) return Refuse(code);
        picture.path = *stored;
    }
    // Runs for new accounts as well, because Create above was given no picture.
    accountsStore.UpdateProfile(id, username, stored);
    if (c.Get("device_id")) accountsStore.UpdateDevice(id, c.Text("device_id").substr(0, kMaxFieldBytes));
    WebReply r = SignInReply(id, note.c_str());
    txn.Commit();
    picture.Keep();
    if (!existing) newAccountsByAddress.Count(address, accountLimit);
    // The old file goes only after the commit. If it went first and the commit failed, the record
    // would name a missing picture.
    if (existing && stored && *stored != existing->avatar) RemoveAvatar(id, existing->avatar);
    return r;
}

WebService::Outcome WebService::Forgot(Context& c) {
    const std::string email = Trim(c.Text("email"));
    if (email.empty()) return Refuse("empty_email"_msg);
    if (!IsValidEmail(email)) return Refuse("invalid_email"_msg);
    // Every request counts for the client's address, unknown recipients too (no trying addresses in bulk);
    // the mails count for their recipient.
    const RequestLimits& limits = config.requestLimits;
    const std::string address = ClientAddress(c.request), recipient = ToLower(email);
    if (auto wait = resetMailsByAddress.Wait(address, limits.resetMailsPerAddress)) return TooMany(wait);
    resetMailsByAddress.Count(address, limits.resetMailsPerAddress);
    auto user = accountsStore.FindByEmail(email);
    if (!user || user->userType != "email") return Refuse("email_not_registered"_msg);
    if (user->disabled) return Refuse("account_inactive_by_admin"_msg);
    if (auto wait = resetMailsByEmail.Wait(recipient, limits.resetMailsPerEmail)) return TooMany(wait);
    // Counted before the mail is written, so requests that arrive while the first is still hashing
    // are counted as well.
    resetMailsByEmail.Count(recipient, limits.resetMailsPerEmail);

    // Leaves out the easily confused i, l, o, I, O, 0 and 1, since the user may have to type the
    // password by hand. That leaves 55 characters.
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string temp;
    // The size minus one excludes the string's closing zero byte. libsodium's function returns a
    // value below its bound without favouring some characters, as a plain remainder would.
    for (int i = 0; i < 10; ++i) temp.push_back(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]);
    auto hash = std::make_shared<std::string>();
    auto offLoop = [hash, temp, ops = config.hashOpsLimit, mem = config.hashMemLimitBytes] {
        if (auto h = HashPassword(temp, ops, mem)) *hash = *h;
    };
    auto onLoop = [this, hash, temp, userId = user->id]() -> WebReply {
        if (hash->empty()) return Refuse("server_error"_msg);
        // The record is read again because the account may have been deleted or disabled while the
        // hash ran.
        auto user = accountsStore.Find(userId);
        if (!user || user->deleted || user->userType != "email") return Refuse("email_not_registered"_msg);
        if (user->disabled) return Refuse("account_inactive_by_admin"_msg);
        // The mail holds the temporary password in readable form, so it is encrypted with this key
        // before it enters the outbox, and the row is marked as sealed.
        auto key = OutboxKey(db.Path(), true);
        if (!key) {
            Log("cannot read or create the outbox key beside the database");
            return Refuse("server_error"_msg);
        }
        // The division drops a remainder: a lifetime of 86400 seconds reads as 24 hours, one of
        // 5400 seconds as 1.
        const std::string body = "Hello " + user->username + ",\n\nYour temporary password is: " + temp +
                                 "\nSign in with it and choose a new password. It stays valid for " +
                                 std::to_string(config.tempPasswordLifetimeSeconds / 3600) + " hours.\n";
        // The hash and the mail are stored together, so there is no temporary password that nobody
        // was sent and no mail with one that does not work. The normal password is not touched
        // here.
        Database::Transaction txn(db);
        accountsStore.SetTempPassword(user->id, *hash, clock.Now() + config.tempPasswordLifetimeSeconds);
        db.Run(
            "INSERT INTO outbox (kind, recipient, subject, body, sealed, created_at) VALUES ('password', ?, "
            "?, ?, 1, ?)",
            user->email, "Your temporary password", AesCryptor(*key).Encrypt(body), clock.Now());
        txn.Commit();
        WebReply r = Ok("");
        r.logNote = "temporary password mailed, user " + std::to_string(user->id);
        return r;
    };
    return Outcome(offLoop, onLoop);
}

// Puts a player's message into the outbox, addressed to support with the player's address as the
// reply address. Nothing is sent from here.
WebReply WebService::SupportEmail(Context& c) {
    // The client escapes the address and the body once more before the form encoding.
    auto unescape = [](const std::string& v) { return PercentDecode(v, false).value_or(v); };
    const std::string email = Trim(unescape(c.Text("userEmail")));
    if (email.empty()) return Refuse("empty_email"_msg);
    if (!IsValidEmail(email)) return Refuse("invalid_email"_msg);
    const std::string body = unescape(c.Text("emailBody"));
    if (body.empty()) return Refuse("empty_send_email_message"_msg);
    if (body.size() > kMaxMessageBytes) return Refuse("sendSupportEmail_Failed"_msg);
    std::string subject = Trim(c.Text("emailSubject")).substr(0, kMaxFieldBytes);
    if (subject.empty()) subject = "Need Your Support";
    db.Run(
        "INSERT INTO outbox (kind, recipient, reply_to, subject, body, created_at) VALUES ('support', ?, ?, "
        "?, ?, ?)",
        config.supportAddress, email, subject, body, clock.Now());
    return Ok("sendSupportEmail_Success"_msg);
}

WebReply WebService::FbRegistration(Context& c) {
    const std::string fbId = Trim(c.Text("fb_id"));
    const std::string accessToken = Trim(c.Text("fb_access_token"));
    if (fbId.empty() || accessToken.empty()) return Refuse("facebook_token_invalid"_msg);
    auto grant = provider.Verify(accessToken);
    // The token must belong to the very fb_id in the request. Without this comparison, a valid
    // token of one person could open another person's account.
    if (!grant || grant->userId != fbId) {
        Log("fbregistration: the provider does not vouch for the access token");
        return Refuse("facebook_token_invalid"_msg);
    }
    const SocialUser* social = provider.FindUser(fbId);
    // The address is used only if the user granted it to the app; otherwise the account goes on
    // without one.
    const bool emailGranted =
        std::find(grant->permissions.begin(), grant->permissions.end(), "email") != grant->permissions.end();
    std::string email = emailGranted ? social->email : std::string();
    std::string firstName = social->firstName.empty() ? Trim(c.Text("fb_username")) : social->firstName;
    firstName = firstName.substr(0, 64);
    std::string avatar = Trim(c.Text("fb_avatar"));
    // Uploads are not taken here: the picture is a built-in name, a link or a path already served
    // by this server. Anything else is replaced below by the provider's picture address.
    const bool avatarOk =
        IsBuiltInAvatar(avatar) ||
        (avatar.size() < 512 && (avatar.rfind("http://", 0) == 0 || avatar.rfind("https://", 0) == 0 ||
                                 avatar.rfind("/avatars/", 0) == 0));
    if (!avatarOk) avatar = baseUrl + config.graphPrefix + "/" + fbId + "/picture?type=large";

    Database::Transaction txn(db);
    if (!email.empty()) {
        auto holder = accountsStore.FindByEmail(email);
        if (holder && holder->fbId != fbId) email.clear();  // the address belongs to another account
    }
    std::int64_t id = 0;
    const char* note = "fbregistration";
    // The order decides which account is used: first the one already linked to this fb_id, then a
    // guest on the same device, and only then a new one. A linked account gets no second bonus.
    if (auto existing = accountsStore.FindByFbId(fbId)) {
        if (existing->disabled) return Refuse("account_inactive_by_admin"_msg);
        id = existing->id;
        accountsStore.UpdateProfile(id, existing->username, avatar);  // a name chosen in the game stays
    } else if (auto guest = accountsStore.FindGuestByDevice(Trim(c.Text("device_unique_id")));
               guest && !Trim(c.Text("device_unique_id")).empty() && !guest->disabled) {
        // The guest keeps its id, so what is stored under it stays with the player, and the bonus
        // is posted on top.
        id = guest->id;
        accountsStore.ConvertGuestToFacebook(id, fbId, email, social->name, avatar);
        // Only the name is set; without a value for the picture, the one the conversion has just
        // stored stays.
        accountsStore.UpdateProfile(id, firstName, std::nullopt);
        ledgerStore.Post(id, LedgerKind::Bonus, config.Setting("FB_CONVERT_OR_REGISTER_AMOUNT"),
                         "Facebook bonus");
        note = "fbregistration (guest converted)";
    } else {
        NewUser nu;
        nu.userType = "facebook";
        nu.username = firstName;
        nu.email = email;
        nu.fbId = fbId;
        nu.aliasname = social->name;
        nu.avatar = avatar;
        nu.deviceUniqueId = Trim(c.Text("device_unique_id")).substr(0, kMaxFieldBytes);
        nu.deviceId = c.Text("device_id").substr(0, kMaxFieldBytes);
        // The bonus is handed to Create, while the conversion above posts it itself.
        id = accountsStore.Create(nu, config.Setting("FB_CONVERT_OR_REGISTER_AMOUNT"), "Facebook bonus");
        note = "fbregistration (new)";
    }
    if (c.Get("device_id")) accountsStore.UpdateDevice(id, c.Text("device_id").substr(0, kMaxFieldBytes));
    WebReply r = SignInReply(id, note);
    txn.Commit();
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Signed-in requests

WebReply WebService::ProfileWithSettingsAndVariations(Context& c) {
    auto user = accountsStore.Find(c.userId);
    if (!user) return Refuse("invalid_token"_msg);
    // Sends back the token the request came with; no new one is issued, unlike in SignInReply.
    return Ok("", SignInData(*user, c.token));
}

WebReply WebService::ProfileRead(Context& c) {
    auto user = accountsStore.Find(c.userId);
    if (!user) return Refuse("invalid_token"_msg);
    return Ok("", ProfileJson(*user, c.token));
}

WebReply WebService::ProfileUpdate(Context& c) {
    const std::string username = Trim(c.Text("username"));
    if (auto problem = UsernameProblem(username); !problem.empty()) return Refuse(problem);
    // Read before the change, because afterwards the record no longer tells which old picture has
    // to be deleted.
    auto before = accountsStore.Find(c.userId);
    if (!before) return Refuse("invalid_token"_msg);
    std::optional<std::string> avatar;
    NewPicture picture(avatarDir);
    // An absent or empty field leaves the picture alone, unlike in GuestUser, where it chooses the
    // first built-in one.
    if (auto a = c.Get("avatar"); a && !a->empty()) {
        if (IsBuiltInAvatar(*a)) {
            avatar = *a;
        } else {
            std::string code;
            avatar = StoreAvatar(c.userId, *a, &code);
            if (!avatar) return Refuse(code);
            picture.path = *avatar;
        }
    }
    accountsStore.UpdateProfile(c.userId, username, avatar);
    // The record names the new file from here on, so it must stay. The old file is deleted only
    // after this point.
    picture.Keep();
    if (avatar && *avatar != before->avatar) RemoveAvatar(c.userId, before->avatar);
    // Read again so that the reply shows the profile as it is now stored.
    auto user = accountsStore.Find(c.userId);
    return Ok("profile_update"_msg, ProfileJson(*user, c.token));
}

WebReply WebService::GeneralSettings(Context&) {
    return Ok("", config.generalSettings);
}

WebReply WebService::Variations(Context& c) {
    auto user = accountsStore.Find(c.userId);
    if (!user) return Refuse("invalid_token"_msg);
    return Ok("", VariationsJson(*user));
}

// Checks a request for a seat and passes it to the table registry. The codes depend on the order
// of the checks: form of the fields first, then the variation, then the balance, then a free seat.
WebReply WebService::GetTable(Context& c) {
    auto user = accountsStore.Find(c.userId);
    if (!user) return Refuse("invalid_token"_msg);
    SeatRequest r;
    r.userId = c.userId;
    r.gameMode = c.Text("gameMode");
    if (!c.Get("gameMode")) return Refuse("missing_field"_msg);
    if (r.gameMode != "PureTeenPatti" && r.gameMode != "VariationsDhamaal" && r.gameMode != "PrivateYaarDost")
        return Refuse("invalid_field_value"_msg);
    r.variationId = Trim(c.Text("variationId"));
    // An absent field gives the fallback, while one that is present but no number gives nullopt,
    // so a typing error is not silently replaced by a default.
    auto intField = [&c](const char* name, std::int64_t fallback) -> std::optional<std::int64_t> {
        auto p = c.Get(name);
        if (!p) return fallback;
        return ParseInt(Trim(*p));
    };
    // The fallback of -1 for maxBlind and bootAmount lies outside their ranges, so leaving either
    // out is refused below. The other fields have defaults that pass.
    auto tableNum = intField("tableNum", 1), deckNum = intField("deckNum", 1),
         maxBlind = intField("maxBlind", -1), boot = intField("bootAmount", -1),
         maxBet = intField("maxBet", 0), pot = intField("potLimit", 0), isLimit = intField("isLimit", 0);
    // The tests for a missing value come first in the chain; the comparisons behind them read the
    // values and rely on that.
    if (!tableNum || !deckNum || !maxBlind || !boot || !maxBet || !pot || !isLimit || *tableNum < 1 ||
        *deckNum < 1 || *tableNum > 100 || *deckNum > 100 || *maxBet < 0 || *pot < 0 ||
        (*isLimit != 0 && *isLimit != 1))
        return Refuse("invalid_field_value"_msg);
    if (*maxBlind < 1 || *maxBlind > 8) return Refuse("max_blind_must_greater_zero"_msg);
    // An absent bootAmount arrives here as -1 and is reported as missing; a 0 that was really sent
    // is reported as invalid.
    if (*boot <= 0) return Refuse(c.Get("bootAmount") ? "invalid_field_value"_msg : "missing_field"_msg);
    if (r.gameMode == "VariationsDhamaal") {
        const ordered_json* variation = nullptr;
        // Kept in a variable of its own because variation points into it. It already has this
        // user's unlocked variations marked.
        auto catalogue = VariationsJson(*user);
        for (const auto& v : catalogue)
            if (v.value("code", "") == r.variationId) variation = &v;
        if (!variation) return Refuse("variation_not_found"_msg);
        if (variation->value("eIsLocked", "") == "Locked") return Refuse("variation_locked"_msg);
    }
    // The balance is only compared with the boot amount; nothing is taken from it here.
    if (user->balance < *boot) return Refuse("not_enough_balance"_msg);
    // The casts lose nothing, since the checks above hold these three values to at most 100, 100
    // and 8.
    r.tableNum = static_cast<int>(*tableNum);
    r.deckNum = static_cast<int>(*deckNum);
    r.maxBlind = static_cast<int>(*maxBlind);
    r.bootAmount = *boot;
    r.maxBet = *maxBet;
    r.potLimit = *pot;
    r.isLimit = *isLimit == 1;
    auto seat = tables->SeatPlayer(r);
    if (!seat) return Refuse("cant_play_table_seat_full"_msg);
    return Ok("", ordered_json{{"table_id", seat->tableId}, {"playerIndex", seat->playerIndex}});
}

WebReply WebService::PrivateTableInfo(Context&) {
    return Ok("", config.potLevels);
}

// Replaces the password of an e-mail account. As in Auth, the comparison and the new hash run on a
// worker and the change is stored on the loop.
WebService::Outcome WebService::ChangePassword(Context& c) {
    auto user = accountsStore.Find(c.userId);
    if (!user) return Refuse("invalid_token"_msg);
    if (user->userType != "email") return Refuse("invalid_request"_msg);
    // The change-password popups send the fields as typed; an encrypted field is accepted too.
    auto field = [this, &c](const char* name) {
        std::string v = c.Text(name);
        // The inner optional is empty for a field that is too long. The text is taken as typed
        // only when it does not decrypt and is no longer than a password may be.
        if (v.size() > 1024) return std::optional<std::string>();
        if (auto plain = DecryptPassword(config, v)) return std::optional<std::string>(*plain);
        if (v.size() > kMaxPasswordBytes) return std::optional<std::string>();
        return std::optional<std::string>(v);
    };
    auto current = field("current_password");
    auto next = field("new_password");
    if (!current || !next) return Refuse("invalid_request"_msg);
    if (next->empty()) return Refuse("empty_new_pass"_msg);
    if (next->size() < 6) return Refuse("min_limit_pass"_msg);
    // Only a sign-in with a temporary password may set a new one without the current one.
    if (current->empty() && user->tempPass != 1) return Refuse("empty_current_pass"_msg);
    if (!current->empty() && *current == *next) return Refuse("pass_not_match_with_current_pass"_msg);
    // A current password is a guess like a sign-in's, counted on the same account.
    const std::string account = ToLower(user->email), address = ClientAddress(c.request);
    // An empty current password is no guess, as it gets this far only after a temporary sign-in.
    // No attempt is opened for it, so there is none to close later.
    const bool guess = !current->empty();
    if (guess)
        if (auto wait = throttle.Begin(account, address)) return Locked(wait);

    // Copies for the worker, as in Auth; matches and newHash are its results.
    struct Change {
        std::string current, next, mainHash, tempHash, newHash;
        unsigned long long ops = 0;
        std::size_t mem = 0;
        bool matches = false;
    };
    auto change = std::make_shared<Change>();
    change->current = std::move(*current);
    change->next = std::move(*next);
    change->mainHash = user->passwordHash;
    // A temporary password that is still valid is accepted as the current one; an expired one is
    // left empty and skipped.
    change->tempHash = user->tempExpiresAt > clock.Now() ? user->tempHash : std::string();
    change->ops = config.hashOpsLimit;
    change->mem = config.hashMemLimitBytes;
    auto offLoop = [change] {
        change->matches = change->current.empty() || VerifyPassword(change->mainHash, change->current) ||
                          (!change->tempHash.empty() && VerifyPassword(change->tempHash, change->current));
        // A wrong current password stops here, so the second, equally costly hash is not computed
        // for it.
        if (!change->matches) return;
        if (auto hash = HashPassword(change->next, change->ops, change->mem)) change->newHash = *hash;
    };
    // Id and token are copied in, since the context is gone when this runs.
    auto onLoop = [this, change, account, address, guess, userId = c.userId, token = c.token]() -> WebReply {
        if (!change->matches) return Refuse("pass_not_match_with_current_pass"_msg);
        if (change->newHash.empty()) return Refuse("server_error"_msg);
        // The session may have ended, or the password changed, while the hashes ran.
        if (accountsStore.Authenticate(token) != userId) return Refuse("invalid_token"_msg);
        auto now = accountsStore.Find(userId);
        // The stored hash must still be the one the worker compared against. Otherwise, of two
        // changes running side by side, the later would overwrite the earlier with an outdated
        // check.
        if (!now || now->passwordHash != change->mainHash)
            return Refuse("pass_not_match_with_current_pass"_msg);
        if (guess) throttle.Passed(account, address);
        Database::Transaction txn(db);
        accountsStore.SetPasswordHash(userId, change->newHash);
        // Whoever knew the old password is signed out everywhere else; this session goes on.
        accountsStore.RevokeOtherTokens(userId, token);
        txn.Commit();
        return Ok("success_pass_update"_msg);
    };
    // Stays empty when no attempt was opened; the callers test it before calling.
    std::function<void()> dropped;
    if (guess) dropped = [this, account, address] { throttle.Dropped(account, address); };
    return Outcome(offLoop, onLoop, dropped);
}

WebReply WebService::WatchVideoCompleted(Context& c) {
    // Dispatch has already matched a userId that was sent with the token; this only insists that
    // it was sent.
    if (!c.Get("userId")) return Refuse("missing_field"_msg);
    // Whether the reward is due, and how much it is, is decided in Rewards; this function only
    // translates the result.
    auto result = Rewards(db, ledgerStore, config, clock).ClaimVideoReward(c.userId);
    // A refusal carries the balance as it stands, for the client that counted the chips in already.
    if (!result.ok && result.code == "watch_video_not_ready"_msg)
        return Reply(200, false, result.code, {{"balance", result.balance}});
    if (!result.ok) return Refuse(result.code);
    return Ok(result.code, {{"balance", result.balance}, {"bonusamount", result.amount}});
}

// Credits the caller once for entering another player's code. The owner of the code is only looked
// up; nothing is posted to that account here.
WebReply WebService::GetReferralBonus(Context& c) {
    if (!c.Get("userId")) return Refuse("missing_field"_msg);
    std::string code = Trim(c.Text("vReferCode"));
    if (code.empty()) return Refuse("empty_referralcode"_msg);
    // Changes only the letters a to z, so a code typed in small letters is found in its capital
    // form.
    for (char& ch : code)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    auto user = accountsStore.Find(c.userId);
    if (!user) return Refuse("invalid_token"_msg);
    if (user->referUsed) return Refuse("referral_code_alerady_used"_msg);
    auto owner = db.Query("SELECT id FROM users WHERE refer_code = ? AND deleted = 0", code);
    // The id is read only if a row was found. An unknown code and the user's own code get the same
    // answer.
    if (!owner.Step() || owner.Int(0) == c.userId) return Refuse("invalid_refer_code"_msg);
    const std::int64_t amount = config.Setting("REFERRAL_BONUS_AMOUNT");
    Database::Transaction txn(db);
    // The flag and the payment go together, and only while the flag is still clear.
    db.Run("UPDATE users SET refer_used = 1 WHERE id = ? AND refer_used = 0", c.userId);
    // The update matches a row only while the flag is clear. Of two requests at once, the first
    // changes one row and the second none, so the bonus is paid once.
    if (db.Changes() != 1) return Refuse("referral_code_alerady_used"_msg);
    auto posted = ledgerStore.Post(c.userId, LedgerKind::Bonus, amount, "Referral bonus", code);
    // Returns before the commit, so the flag is not committed without the payment.
    if (!posted.ok()) return Refuse("server_error"_msg);
    txn.Commit();
    return Ok("referal_bonus_added"_msg, {{"bonusamount", amount}, {"balance", posted.balance}});
}

WebReply WebService::Leaderboard(Context&) {
    ordered_json list = ordered_json::array();
    // Equal balances are ordered by id, so players with the same balance do not change places
    // between two calls.
    auto st = db.Query(
        "SELECT id, username, balance, avatar FROM users WHERE deleted = 0 AND disabled = 0 "
        "ORDER BY balance DESC, id ASC LIMIT ?",
        config.leaderboardSize);
    while (st.Step())
        list.push_back(
            {{"id", st.Int(0)}, {"username", st.Text(1)}, {"balance", st.Int(2)}, {"avatar", st.Text(3)}});
    return Ok("", list);
}

WebReply WebService::UserActivity(Context& c) {
    if (!c.Get("userId")) return Refuse("missing_field"_msg);
    if (!c.Get("activityType")) return Refuse("missing_field"_msg);
    // The balance history is the only kind of activity offered; any other type is refused, not
    // answered with an empty list.
    if (c.Text("activityType") != "balance") return Refuse("invalid_field_value"_msg);
    ordered_json list = ordered_json::array();
    for (const auto& e : ledgerStore.Recent(c.userId, config.activityLimit))
        list.push_back({{"msg", e.note}, {"amount", e.amount}, {"created_at", FormatUtc(e.createdAt)}});
    return Ok("", list);
}

}  // namespace mirvo::server
