/*
 * Serves a small Graph-style social API from configured users and friendships plus two database
 * tables, one for tokens and one for feed posts. Sign-in writes a token row, and later calls
 * present that token, which Verify turns into a Grant of user id and permissions. Handle strips
 * the path prefix and routes: sign-in and pictures come before the token check, while profile,
 * permissions and feed come after it. Failures return a JSON error body built by GraphError, and
 * pictures are PNG images drawn on demand from the user id.
 */
#include "mirvo/server/SocialProvider.h"

#include "../Util.h"
#include "mirvo/server/Accounts.h"
#include "mirvo/server/WebService.h"

#include <QtCore/QByteArray>

#include <algorithm>
#include <array>

namespace mirvo::server {

using nlohmann::ordered_json;

namespace {

// Computes the CRC-32 that PNG uses over data from index "from" to the end. The table is built
// once, on the first call.
std::uint32_t Crc32(const std::string& data, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // The low bit leaves first, so this is the reflected form of the polynomial and the
            // main loop must shift right as well.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends v with the most significant byte first, as PNG requires: 200 becomes 00 00 00 C8.
void Put32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, but the
// checksum covers type and data, so start is taken after the length is written. The type must have
// four characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    Put32(out, Crc32(out, start));
}

// The HTTP status and the code inside the body are separate values. The log note carries only the
// code, so message text, which may echo client input, stays out of it.
WebReply GraphError(int http, int code, const std::string& message) {
    WebReply r;
    r.httpStatus = http;
    r.body =
        ordered_json{{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}}.dump();
    r.logNote = "graph error " + std::to_string(code);
    return r;
}

WebReply JsonReply(const ordered_json& j) {
    WebReply r;
    // The replace handler turns invalid UTF-8 into the replacement character, where the default
    // handler would throw. Feed text comes from clients, so such bytes can reach this point.
    r.body = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return r;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Splits "a,b.fields(c,d),e" at the commas outside parentheses.
std::vector<std::string> SplitFields(std::string_view text) {
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!Trim(cur).empty()) out.push_back(Trim(cur));
    return out;
}

// Builds the comma-separated form that Verify splits again, so a permission name must not contain
// a comma.
std::string JoinPermissions(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& p : list) out += (out.empty() ? "" : ",") + p;
    return out;
}

}  // namespace

// Draws a square RGB image of a light disc on a coloured ground. The same seed and size give the
// same pixels. Size must be positive.
std::string GeneratePng(std::string_view seed, int size) {
    std::uint32_t h = 2166136261u;
    // This is the 32-bit FNV-1a hash. The cast keeps bytes above 127 from being sign-extended,
    // which would change the colours where char is signed.
    for (char c : seed) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Each channel takes seven bits of the hash and lands in 64 to 191.
    const unsigned char r = static_cast<unsigned char>(64 + (h & 0x7F));
    const unsigned char g = static_cast<unsigned char>(64 + ((h >> 8) & 0x7F));
    const unsigned char b = static_cast<unsigned char>(64 + ((h >> 16) & 0x7F));
    std::string raw;
    raw.reserve(static_cast<std::size_t>(size) * (static_cast<std::size_t>(size) * 3 + 1));
    const double c = (size - 1) / 2.0, radius = size * 0.3;
    for (int y = 0; y < size; ++y) {
        // Every PNG row starts with a filter byte, and 0 means unfiltered. This is the extra 1 in
        // the reserve above: size 50 needs 50 * 151 = 7550 bytes.
        raw.push_back('\0');
        for (int x = 0; x < size; ++x) {
            // The disc sits a little above the middle. At size 50 its centre is x 24.5, y 19.6 and
            // its radius 15.
            bool disc = (x - c) * (x - c) + (y - c * 0.8) * (y - c * 0.8) < radius * radius;
            // Inside the disc the distance to white shrinks to a third, so a channel of 64 becomes
            // 192.
            raw.push_back(static_cast<char>(disc ? 255 - (255 - r) / 3 : r));
            raw.push_back(static_cast<char>(disc ? 255 - (255 - g) / 3 : g));
            raw.push_back(static_cast<char>(disc ? 255 - (255 - b) / 3 : b));
        }
    }
    // qCompress puts a four-byte length before the zlib stream. IDAT must hold the bare stream, so
    // those bytes are cut off.
    QByteArray z = qCompress(QByteArray(raw.data(), static_cast<qsizetype>(raw.size())), 9).mid(4);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(size));
    Put32(ihdr, static_cast<std::uint32_t>(size));
    // The explicit length is needed because the zero bytes would otherwise end the string early.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", std::string(z.constData(), static_cast<std::size_t>(z.size())));
    Chunk(png, "IEND", "");
    return png;
}

// Returns a pointer into config.socialUsers, or null for an unknown id. The pointer holds only
// while that list is unchanged.
const SocialUser* SocialProvider::FindUser(std::string_view id) const {
    for (const auto& u : config.socialUsers)
        if (u.id == id) return &u;
    return nullptr;
}

// Looks the token up by its hash, since the table does not hold the token itself. A token whose
// expiry equals the current time no longer counts.
std::optional<SocialProvider::Grant> SocialProvider::Verify(std::string_view accessToken) {
    if (accessToken.empty() || accessToken.size() > 128) return std::nullopt;
    auto st =
        db.Query("SELECT social_id, permissions FROM social_tokens WHERE token_hash = ? AND expires_at > ?",
                 TokenHash(accessToken), clock.Now());
    if (!st.Step()) return std::nullopt;
    Grant g;
    g.userId = st.Text(0);
    std::string perms = st.Text(1);
    std::size_t pos = 0;
    while (pos < perms.size()) {
        std::size_t end = perms.find(',', pos);
        if (end == std::string::npos) end = perms.size();
        if (end > pos) g.permissions.push_back(perms.substr(pos, end - pos));
        pos = end + 1;
    }
    // A user removed from the configuration loses access even with an unexpired token. Handle
    // relies on this check when it uses the user pointer without testing it.
    if (!FindUser(g.userId)) return std::nullopt;
    return g;
}

// GET returns the newest 25 posts of the grant's user, and any other method is treated as a new
// post. Handle lets only GET and POST through.
WebReply SocialProvider::Feed(const WebRequest& request, const Grant& grant) {
    if (request.method == "GET") {
        ordered_json data = ordered_json::array();
        auto st = db.Query(
            "SELECT id, link, name, caption, description, picture, created_at FROM social_feed_posts "
            "WHERE social_id = ? ORDER BY id DESC LIMIT 25",
            grant.userId);
        while (st.Step())
            data.push_back({{"id", grant.userId + "_" + std::to_string(st.Int(0))},
                            {"link", st.Text(1)},
                            {"name", st.Text(2)},
                            {"caption", st.Text(3)},
                            {"description", st.Text(4)},
                            {"picture", st.Text(5)},
                            {"created_time", st.Int(6)}});
        return JsonReply({{"data", data}});
    }
    auto form = ParseForm(request.body);
    if (!form) return GraphError(400, 100, "Malformed form");
    // Posts go to the user's own feed only.
    const std::string to = (*form)["to"];
    if (!to.empty() && to != grant.userId)
        return GraphError(403, 200, "Posting to another feed is not allowed");
    const std::string link = (*form)["link"], name = (*form)["name"], caption = (*form)["caption"],
                      description = (*form)["description"], picture = (*form)["picture"];
    // A name, description or picture alone is not enough. Trimming serves only this test, and the
    // fields are stored as received.
    if (Trim(link).empty() && Trim(caption).empty())
        return GraphError(400, 100, "A post needs a link or a caption");
    for (const std::string* field : {&link, &name, &caption, &description, &picture})
        if (field->size() > kMaxFeedFieldBytes)
            return GraphError(400, 100, "A field of the post is too long");
    db.Run(
        "INSERT INTO social_feed_posts (social_id, link, name, caption, description, picture, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        grant.userId, link, name, caption, description, picture, clock.Now());
    // Has the same "<user id>_<row id>" shape as the ids in the GET listing. The row id must be
    // read before another insert on this connection.
    return JsonReply({{"id", grant.userId + "_" + std::to_string(db.LastInsertId())}});
}

WebReply SocialProvider::Handle(const WebRequest& request, const std::string& baseUrl) {
    // The path must begin with config.graphPrefix. A path shorter than the prefix would make
    // substr throw.
    const std::string sub = request.path.substr(config.graphPrefix.size());
    auto query = ParseForm(request.query);
    if (!query) return GraphError(400, 100, "Malformed query");

    if (sub == "/signin") {
        if (request.method != "POST") return GraphError(405, 100, "Use POST");
        auto form = ParseForm(request.body);
        if (!form) return GraphError(400, 100, "Malformed form");
        const SocialUser* user = FindUser((*form)["id"]);
        if (!user) return GraphError(400, 190, "Unknown user");
        // The secret is compared only for users that have one configured.
        if (!user->secret.empty() && (*form)["secret"] != user->secret)
            return GraphError(401, 190, "Wrong secret");
        // Requested permissions the user lacks are dropped without an error, and repeats are
        // merged. If the user has only "email", the scope "email,email,user_friends" yields
        // public_profile and email, so the client must read the list in the reply.
        std::vector<std::string> granted{"public_profile"};
        for (const auto& p : SplitFields((*form)["scope"]))
            if (Has(user->permissions, p) && !Has(granted, p)) granted.push_back(p);
        std::string token = NewToken();
        db.Run(
            "INSERT INTO social_tokens (token_hash, social_id, permissions, expires_at) VALUES (?, ?, ?, ?)",
            TokenHash(token), user->id, JoinPermissions(granted),
            clock.Now() + config.graphTokenLifetimeSeconds);
        // The plain token appears only in this reply, as the row above keeps its hash.
        return JsonReply({{"access_token", token},
                          {"token_type", "bearer"},
                          {"expires_in", config.graphTokenLifetimeSeconds},
                          {"user_id", user->id},
                          {"permissions", granted}});
    }

    // Picture addresses need no token: "/<id>/picture?type=large".
    const std::string pictureSuffix = "/picture";
    // The extra 1 demands at least one character of id between the slashes. For "/12/picture" the
    // length is 11, so the id is the 2 characters from index 1.
    if (sub.size() > pictureSuffix.size() + 1 &&
        sub.compare(sub.size() - pictureSuffix.size(), pictureSuffix.size(), pictureSuffix) == 0) {
        std::string id = sub.substr(1, sub.size() - pictureSuffix.size() - 1);
        // No token has been checked at this point, so "me" cannot be resolved to a user.
        if (id == "me" || !FindUser(id)) return GraphError(404, 803, "Unknown user");
        const std::string type = (*query)["type"];
        int size = type == "large" ? 200 : type == "normal" ? 100 : 50;
        WebReply r;
        r.contentType = "image/png";
        r.body = GeneratePng(id, size);
        return r;
    }

    const bool feed = sub == "/me/feed";
    if (request.method != "GET" && !(feed && request.method == "POST"))
        return GraphError(405, 100, "Use GET");
    // A token in the query wins over the Authorization header. If both are missing, Verify rejects
    // the empty string.
    std::string token = (*query)["access_token"];
    if (token.empty() && request.authorization.rfind("Bearer ", 0) == 0)
        token = request.authorization.substr(7);
    auto grant = Verify(token);
    if (!grant) return GraphError(401, 190, "Invalid OAuth access token");
    const SocialUser* user = FindUser(grant->userId);

    if (sub == "/me/permissions") {
        ordered_json data = ordered_json::array();
        for (const auto& p : grant->permissions) data.push_back({{"permission", p}, {"status", "granted"}});
        return JsonReply({{"data", data}});
    }
    if (feed) return Feed(request, *grant);
    if (sub != "/me") return GraphError(404, 100, "Unknown path");

    std::string fields = (*query)["fields"];
    if (fields.empty()) fields = "id,name";
    // The ordered object keeps insertion order, so the reply lists fields in the order they were
    // requested.
    ordered_json out = ordered_json::object();
    for (const auto& field : SplitFields(fields)) {
        if (field == "id") {
            out["id"] = user->id;
        } else if (field == "name") {
            out["name"] = user->name;
        } else if (field == "first_name") {
            out["first_name"] = user->firstName;
        } else if (field == "email") {
            // Without the email permission the field is left out and the request still succeeds.
            if (Has(grant->permissions, "email")) out["email"] = user->email;
        } else if (field == "picture") {
            out["picture"] = {
                {"data", {{"url", baseUrl + config.graphPrefix + "/" + user->id + "/picture"}}}};
        } else if (field.rfind("friends", 0) == 0) {
            // This list hides the outer path variable of the same name. For
            // "friends.fields(id,first_name)" the prefix takes 15 of 29 characters, and the 13
            // between the parentheses are split.
            std::vector<std::string> sub{"id", "name"};
            const std::string prefix = "friends.fields(";
            if (field.rfind(prefix, 0) == 0 && field.back() == ')')
                sub = SplitFields(
                    std::string_view(field).substr(prefix.size(), field.size() - prefix.size() - 1));
            else if (field != "friends")
                return GraphError(400, 100, "Unknown field " + field);
            ordered_json list = ordered_json::array();
            std::size_t total = 0;
            for (const auto& [a, b] : config.friendships) {
                // A friendship is stored once but holds in both directions, so the user may be on
                // either side of the pair. Pairs naming an unconfigured user are skipped.
                const std::string* other = a == user->id ? &b : b == user->id ? &a : nullptr;
                const SocialUser* friendUser = other ? FindUser(*other) : nullptr;
                if (!friendUser) continue;
                // Counting comes before the permission check. With three friends and no
                // user_friends permission, data is empty while total_count is 3.
                ++total;
                if (!Has(grant->permissions, "user_friends")) continue;
                ordered_json entry = ordered_json::object();
                for (const auto& f : sub) {
                    if (f == "id")
                        entry["id"] = friendUser->id;
                    else if (f == "name")
                        entry["name"] = friendUser->name;
                    else if (f == "first_name")
                        entry["first_name"] = friendUser->firstName;
                    else
                        return GraphError(400, 100, "Unknown field " + f);
                }
                list.push_back(entry);
            }
            out["friends"] = {{"data", list}, {"summary", {{"total_count", total}}}};
        } else {
            return GraphError(400, 100, "Unknown field " + field);
        }
    }
    return JsonReply(out);
}

}  // namespace mirvo::server
