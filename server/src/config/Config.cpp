/*
 * Builds the server's settings from one or more JSON files. Load merges the files in order, so
 * later ones win, and hands the result to FromJson, which checks each section it knows and copies
 * it over the defaults of ServerConfig. The first bad value ends the reading with a message that
 * names the setting, and the half-filled configuration is dropped. A setting that is absent keeps
 * its default.
 */
#include "mirvo/server/Config.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace mirvo::server {

using nlohmann::ordered_json;

// Objects are merged key by key, and everything else, lists included, is replaced as a whole.
// Laying {"a": {"y": 3}} over {"a": {"x": 1, "y": 2}} gives {"a": {"x": 1, "y": 3}}, while a list
// of one entry laid over a list of five leaves one entry.
void MergeJson(ordered_json& base, const ordered_json& overlay) {
    if (base.is_object() && overlay.is_object()) {
        for (auto it = overlay.begin(); it != overlay.end(); ++it) {
            if (base.contains(it.key()))
                MergeJson(base[it.key()], it.value());
            else
                base[it.key()] = it.value();
        }
        return;
    }
    base = overlay;
}

namespace {

// A missing key counts as success and leaves out unchanged, which is how defaults survive. Since
// contains is also false for a value that is not an object, callers must test is_object
// themselves, or a wrong type would pass as "nothing set".
template <typename T>
bool ReadInt(const ordered_json& j, const char* key, T& out, long long min, long long max,
             std::string* error) {
    if (!j.contains(key)) return true;
    const auto& v = j.at(key);
    if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max) {
        *error = std::string("setting \"") + key + "\" must be a whole number from " + std::to_string(min) +
                 " to " + std::to_string(max);
        return false;
    }
    // The cast does not check anything, so the caller's min and max must fit into T.
    out = static_cast<T>(v.get<long long>());
    return true;
}

// Follows ReadInt: a missing key is success and out stays as it was. An empty text is accepted, so
// callers that need content test for it afterwards.
bool ReadText(const ordered_json& j, const char* key, std::string& out, std::string* error) {
    if (!j.contains(key)) return true;
    if (!j.at(key).is_string()) {
        *error = std::string("setting \"") + key + "\" must be a text";
        return false;
    }
    out = j.at(key).get<std::string>();
    return true;
}

// Accepts 64 digits in upper or lower case, which spell 32 bytes.
bool IsHexKey(const std::string& text) {
    if (text.size() != 64) return false;
    // The cast is needed because isxdigit is undefined for negative values, which a plain char may
    // hold.
    for (char ch : text)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

bool ReadAppStore(const ordered_json& a, AppStoreConfig& out, std::string* error) {
    // The opening quote is added here and the closing one belongs to the reason, so "appId\" must
    // be..." becomes: setting "appStore.appId" must be...
    auto fail = [&](const std::string& why) {
        *error = "setting \"appStore." + why;
        return false;
    };
    if (!a.is_object()) {
        *error = "setting \"appStore\" must be an object";
        return false;
    }
    // ReadText would name the key without its section, so its message is thrown away and fail
    // writes the full name.
    std::string ignored;
    if (!ReadText(a, "appId", out.appId, &ignored) || out.appId.empty())
        return fail("appId\" must be a text that is not empty");
    // The seed may be absent or empty; only a text with content has to be a key.
    if (!ReadText(a, "secretSeed", out.secretSeed, &ignored) ||
        (!out.secretSeed.empty() && !IsHexKey(out.secretSeed)))
        return fail("secretSeed\" must be 64 hex digits");
    if (!ReadText(a, "defaultCountry", out.defaultCountry, &ignored) || out.defaultCountry.empty())
        return fail("defaultCountry\" must be a country code");
    if (a.contains("answer")) {
        const auto& v = a.at("answer");
        if (!v.is_string() || (v != "pay" && v != "decline" && v != "pending"))
            return fail("answer\" must be \"pay\", \"decline\" or \"pending\"");
        out.answer = v.get<std::string>();
    }
    if (a.contains("declineChance")) {
        const auto& v = a.at("declineChance");
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1)
            return fail("declineChance\" must be a number from 0 to 1");
        out.declineChance = v.get<double>();
    }
    if (a.contains("products")) {
        const auto& list = a.at("products");
        bool ok = list.is_array();
        std::vector<StoreProduct> products;
        // Anything but a list is swapped for an empty one, so the loop body does not run and ok,
        // already false, leads to the error below.
        for (const auto& item : ok ? list : ordered_json::array()) {
            StoreProduct p;
            // The tests run from left to right, each making the next one possible: at("id") is
            // reached only when the key is there.
            ok = ok && item.is_object() && item.contains("id") && item.at("id").is_string() &&
                 item.contains("prices") && item.at("prices").is_object();
            if (!ok) break;
            p.id = item.at("id").get<std::string>();
            ok = ReadText(item, "title", p.title, &ignored);
            if (!ok) break;
            // Turns {"IN": "80", "US": "1"} into two pairs of country and price, in the order of
            // the file. Prices stay texts and are not read as numbers.
            for (auto it = item.at("prices").begin(); it != item.at("prices").end(); ++it) {
                ok = ok && it.value().is_string() && !it.key().empty();
                if (ok) p.prices.emplace_back(it.key(), it.value().get<std::string>());
            }
            ok = ok && !p.id.empty() && !p.prices.empty();
            products.push_back(std::move(p));
        }
        if (!ok) return fail("products\" must be a list of {id, prices: {country: text}}");
        // The list replaces the earlier products as a whole, and only after every entry has
        // passed. An empty list is valid and leaves no products.
        out.products = std::move(products);
    }
    return true;
}

// Works like ReadAppStore: it overwrites the defaults in out piece by piece and stops at the first
// bad value. After a failure out may be partly changed, so the caller must not go on using it.
bool ReadAdNetwork(const ordered_json& a, AdNetworkConfig& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        *error = "setting \"adNetwork." + why;
        return false;
    };
    if (!a.is_object()) {
        *error = "setting \"adNetwork\" must be an object";
        return false;
    }
    if (a.contains("appId") && (!a.at("appId").is_string() || a.at("appId").get<std::string>().empty()))
        return fail("appId\" must be a text that is not empty");
    if (a.contains("appId")) out.appId = a.at("appId").get<std::string>();
    if (a.contains("units")) {
        const auto& units = a.at("units");
        if (!units.is_object())
            return fail("units\" must map each ad unit to banner, interstitial or rewarded");
        // Configured units replace the defaults instead of adding to them, so an empty object
        // leaves no unit at all.
        out.units.clear();
        for (auto it = units.begin(); it != units.end(); ++it) {
            const auto& f = it.value();
            if (it.key().empty() || !f.is_string() ||
                (f != "banner" && f != "interstitial" && f != "rewarded"))
                return fail("units\" must map each ad unit to banner, interstitial or rewarded");
            out.units.emplace_back(it.key(), f.get<std::string>());
        }
    }
    if (a.contains("answer")) {
        const auto& v = a.at("answer");
        if (!v.is_string() || (v != "fill" && v != "noFill" && v != "fail"))
            return fail("answer\" must be \"fill\", \"noFill\" or \"fail\"");
        out.answer = v.get<std::string>();
    }
    if (a.contains("videoSeconds")) {
        const auto& v = a.at("videoSeconds");
        // Fractions are allowed: 0.5 and 600 pass, 0 and 600.5 do not.
        if (!v.is_number() || v.get<double>() <= 0 || v.get<double>() > 600)
            return fail("videoSeconds\" must be a number of seconds above 0, at most 600");
        out.videoSeconds = v.get<double>();
    }
    if (a.contains("creatives")) {
        const auto& list = a.at("creatives");
        bool ok = list.is_array() && !list.empty();
        std::vector<AdCreative> creatives;
        for (const auto& item : ok ? list : ordered_json::array()) {
            AdCreative c;
            // The headline is tested here for its presence because ReadText treats a missing key
            // as fine. That leniency is wanted for body and action, which are optional.
            ok = ok && item.is_object() && item.contains("headline") && item.at("headline").is_string();
            std::string ignored;
            ok = ok && ReadText(item, "headline", c.headline, &ignored) &&
                 ReadText(item, "body", c.body, &ignored) && ReadText(item, "action", c.action, &ignored);
            creatives.push_back(std::move(c));
        }
        if (!ok) return fail("creatives\" must be a non-empty list of {headline, body, action} texts");
        out.creatives = std::move(creatives);
    }
    return true;
}

}  // namespace

// Files are laid over each other in the given order before anything is checked, so one file may
// hold only the few settings it changes, and a value overridden later is not checked.
std::optional<ServerConfig> ServerConfig::Load(const std::vector<std::string>& files, std::string* error) {
    ordered_json merged = ordered_json::object();
    for (const auto& file : files) {
        std::ifstream in(file);
        if (!in) {
            *error = "cannot read config file " + file;
            return std::nullopt;
        }
        std::stringstream text;
        text << in.rdbuf();
        ordered_json part = ordered_json::parse(text.str(), nullptr, false);
        // The object test protects the merge as well: MergeJson would let a file holding a list or
        // a number replace everything read so far.
        if (part.is_discarded() || !part.is_object()) {
            *error = "config file " + file + " is not a JSON object";
            return std::nullopt;
        }
        MergeJson(merged, part);
    }
    return FromJson(merged, error);
}

// Expects the merged settings as one object. It works on a local copy, which is returned only when
// all sections have passed, so a caller never gets a partly read configuration.
std::optional<ServerConfig> ServerConfig::FromJson(const ordered_json& j, std::string* error) {
    ServerConfig c;
    // Keeps the whole input, including keys that are not read here.
    c.raw = j;
    // Stays empty until a reader fails. The sections below use this to tell a bad field, which has
    // its message already, from a section that is not an object, which still needs one.
    std::string err;
    auto fail = [&]() -> std::optional<ServerConfig> {
        *error = err;
        return std::nullopt;
    };
    // The chain stops at the first reader that returns false, so err describes the first bad
    // setting in this order.
    if (!ReadInt(j, "port", c.port, 0, 65535, &err) || !ReadText(j, "cipherKey", c.cipherKey, &err) ||
        !ReadText(j, "publicBaseUrl", c.publicBaseUrl, &err) ||
        !ReadInt(j, "tokenLifetimeSeconds", c.tokenLifetimeSeconds, 1, 10LL * 365 * 86400, &err) ||
        !ReadInt(j, "tempPasswordLifetimeSeconds", c.tempPasswordLifetimeSeconds, 1, 365LL * 86400, &err) ||
        !ReadInt(j, "maxBodyBytes", c.maxBodyBytes, 1024, 64LL << 20, &err) ||
        !ReadInt(j, "maxAvatarBytes", c.maxAvatarBytes, 64, 16LL << 20, &err) ||
        !ReadInt(j, "busyTimeoutMs", c.busyTimeoutMs, 0, 600000, &err) ||
        !ReadInt(j, "leaderboardSize", c.leaderboardSize, 1, 1000, &err) ||
        !ReadInt(j, "activityLimit", c.activityLimit, 1, 10000, &err) ||
        !ReadText(j, "supportAddress", c.supportAddress, &err))
        return fail();
    if (!ReadInt(j, "databaseMaxPages", c.databaseMaxPages, 0, 1LL << 31, &err)) return fail();
    if (c.cipherKey.empty()) {
        err = "setting \"cipherKey\" is missing";
        return fail();
    }
    if (j.contains("passwordHash")) {
        const auto& h = j.at("passwordHash");
        // Starts from the present limit in KiB, so a section without memLimitKiB gives the same
        // limit back, rounded down to whole KiB. A value of 65536 becomes 65536 << 10 = 67108864
        // bytes.
        std::size_t memKiB = c.hashMemLimitBytes >> 10;
        if (!h.is_object() || !ReadInt(h, "opsLimit", c.hashOpsLimit, 1, 100, &err) ||
            !ReadInt(h, "memLimitKiB", memKiB, 8, 4LL << 20, &err) ||
            !ReadInt(h, "workers", c.hashWorkers, 1, 64, &err) ||
            !ReadInt(h, "queue", c.hashQueue, 1, 100000, &err)) {
            if (err.empty()) err = "setting \"passwordHash\" must be an object";
            return fail();
        }
        c.hashMemLimitBytes = memKiB << 10;
    }
    if (j.contains("signInLimits")) {
        const auto& l = j.at("signInLimits");
        auto& out = c.signInLimits;
        if (!l.is_object() || !ReadInt(l, "accountAttempts", out.accountAttempts, 1, 1000, &err) ||
            !ReadInt(l, "addressAttempts", out.addressAttempts, 1, 100000, &err) ||
            !ReadInt(l, "firstLockSeconds", out.firstLockSeconds, 1, 86400, &err) ||
            !ReadInt(l, "maxLockSeconds", out.maxLockSeconds, 1, 30LL * 86400, &err) ||
            !ReadInt(l, "forgetSeconds", out.forgetSeconds, 1, 365LL * 86400, &err)) {
            if (err.empty()) err = "setting \"signInLimits\" must be an object";
            return fail();
        }
        if (l.contains("trustForwardedFor")) {
            if (!l.at("trustForwardedFor").is_boolean()) {
                err = "setting \"signInLimits.trustForwardedFor\" must be true or false";
                return fail();
            }
            out.trustForwardedFor = l.at("trustForwardedFor").get<bool>();
        }
        // Compared only after both have been read, since either may still be a default. Raising
        // firstLockSeconds alone can therefore fail here until maxLockSeconds is raised too.
        if (out.maxLockSeconds < out.firstLockSeconds) {
            err = "setting \"signInLimits.maxLockSeconds\" must not be below firstLockSeconds";
            return fail();
        }
    }
    if (j.contains("requestLimits")) {
        const auto& l = j.at("requestLimits");
        auto& out = c.requestLimits;
        // The window must last at least a second, while the three counts may be 0.
        if (!l.is_object() || !ReadInt(l, "windowSeconds", out.windowSeconds, 1, 30LL * 86400, &err) ||
            !ReadInt(l, "resetMailsPerEmail", out.resetMailsPerEmail, 0, 100000, &err) ||
            !ReadInt(l, "resetMailsPerAddress", out.resetMailsPerAddress, 0, 100000, &err) ||
            !ReadInt(l, "newAccountsPerAddress", out.newAccountsPerAddress, 0, 1000000, &err)) {
            if (err.empty()) err = "setting \"requestLimits\" must be an object";
            return fail();
        }
    }
    if (j.contains("generalSettings")) {
        const auto& g = j.at("generalSettings");
        if (!g.is_object()) {
            err = "setting \"generalSettings\" must be an object";
            return fail();
        }
        // The names of the settings are not checked against a list; only their values must be
        // whole numbers, negative ones included.
        for (auto it = g.begin(); it != g.end(); ++it) {
            if (!it.value().is_number_integer()) {
                err = "general setting \"" + it.key() + "\" must be a whole number";
                return fail();
            }
        }
        // Replaces the default settings as a whole. A default that is missing from the files is
        // gone afterwards, and Setting then gives 0 for it.
        c.generalSettings = g;
    }
    if (j.contains("privateTablePotLevels")) {
        const auto& p = j.at("privateTablePotLevels");
        bool ok = p.is_array() && !p.empty();
        if (ok) {
            for (const auto& level : p) {
                // Once false, ok stays false, and the later tests are skipped, so contains and at
                // are not tried on an entry of the wrong type.
                ok = ok && level.is_object();
                for (const char* k : {"boot", "bet", "pot"})
                    ok = ok && level.contains(k) && level.at(k).is_number_integer() &&
                         level.at(k).get<long long>() >= 0;
            }
        }
        if (!ok) {
            err = "setting \"privateTablePotLevels\" must be a non-empty list of {boot, bet, pot}";
            return fail();
        }
        // Each level is rebuilt from its three known keys, so other keys in the file do not get
        // into potLevels.
        c.potLevels = ordered_json::array();
        for (const auto& level : p)
            c.potLevels.push_back(
                {{"boot", level.at("boot")}, {"bet", level.at("bet")}, {"pot", level.at("pot")}});
    }
    if (j.contains("variations")) {
        const auto& v = j.at("variations");
        bool ok = v.is_array();
        if (ok) {
            for (const auto& item : v) {
                ok = ok && item.is_object();
                // These fields are texts throughout, eIsLocked and iChipsToUnlock included, so
                // true or 500 without quotes is refused.
                for (const char* k : {"code", "name", "description", "description_hindi",
                                      "description_gujarati", "eIsLocked", "iChipsToUnlock"})
                    ok = ok && item.contains(k) && item.at(k).is_string();
                for (const char* k : {"deal_type", "deal_card_count"})
                    ok = ok && item.contains(k) && item.at(k).is_number_integer();
            }
        }
        if (!ok) {
            err = "setting \"variations\" must be a list of variation records";
            return fail();
        }
        // The records are taken over as they stand, with any further keys they carry. An empty
        // list is accepted here, unlike for the pot levels.
        c.variations = v;
    }
    if (j.contains("socialProvider")) {
        const auto& s = j.at("socialProvider");
        if (!s.is_object() || !ReadText(s, "pathPrefix", c.graphPrefix, &err) ||
            !ReadInt(s, "tokenLifetimeSeconds", c.graphTokenLifetimeSeconds, 1, 365LL * 86400, &err)) {
            if (err.empty()) err = "setting \"socialProvider\" must be an object";
            return fail();
        }
        // The length is tested first so that front and back are not called on an empty text.
        // rfind(x, 0) == 0 means "starts with x", so "/ws" also rules out "/wsx", whereas for
        // "/ads" only the path itself and those below it are refused. "/graph" passes and
        // "/graph/" does not.
        if (c.graphPrefix.size() < 2 || c.graphPrefix.front() != '/' || c.graphPrefix.back() == '/' ||
            c.graphPrefix.rfind("/ws", 0) == 0 || c.graphPrefix.rfind("/socket.io", 0) == 0 ||
            c.graphPrefix == "/ads" || c.graphPrefix.rfind("/ads/", 0) == 0) {
            err = "setting \"socialProvider.pathPrefix\" must look like /graph";
            return fail();
        }
        if (s.contains("users")) {
            if (!s.at("users").is_array()) {
                err = "setting \"socialProvider.users\" must be a list";
                return fail();
            }
            for (const auto& u : s.at("users")) {
                SocialUser user;
                // Only the id is required. The other fields may be missing and then keep the
                // defaults of SocialUser.
                if (!u.is_object() || !ReadText(u, "id", user.id, &err) ||
                    !ReadText(u, "name", user.name, &err) ||
                    !ReadText(u, "first_name", user.firstName, &err) ||
                    !ReadText(u, "email", user.email, &err) || !ReadText(u, "secret", user.secret, &err) ||
                    user.id.empty()) {
                    if (err.empty()) err = "each social user needs at least an \"id\"";
                    return fail();
                }
                if (u.contains("permissions")) {
                    if (!u.at("permissions").is_array()) {
                        err = "social user permissions must be a list";
                        return fail();
                    }
                    // Entries that are not texts are passed over without an error.
                    for (const auto& p : u.at("permissions"))
                        if (p.is_string()) user.permissions.push_back(p.get<std::string>());
                }
                c.socialUsers.push_back(std::move(user));
            }
        }
        if (s.contains("friendships")) {
            bool ok = s.at("friendships").is_array();
            if (ok) {
                for (const auto& f : s.at("friendships")) {
                    // Each entry must be a list of exactly two texts, such as ["u1", "u2"]. The
                    // ids are not compared with the users read above.
                    ok = ok && f.is_array() && f.size() == 2 && f[0].is_string() && f[1].is_string();
                    if (ok) c.friendships.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
                }
            }
            if (!ok) {
                err = "setting \"socialProvider.friendships\" must be a list of id pairs";
                return fail();
            }
        }
    }
    if (j.contains("adNetwork") && !ReadAdNetwork(j.at("adNetwork"), c.adNetwork, &err)) return fail();
    if (j.contains("pushService")) {
        const auto& p = j.at("pushService");
        // A section that is not an object and a bad appId share one message. The appId itself is
        // optional.
        if (!p.is_object() || (p.contains("appId") &&
                               (!p.at("appId").is_string() || p.at("appId").get<std::string>().empty()))) {
            err = "setting \"pushService.appId\" must be a text that is not empty";
            return fail();
        }
        if (p.contains("appId")) c.pushService.appId = p.at("appId").get<std::string>();
    }
    if (j.contains("appStore") && !ReadAppStore(j.at("appStore"), c.appStore, &err)) return fail();
    if (!ReadText(j, "storePublicKey", c.storePublicKey, &err)) return fail();
    // Empty means that no key is set, and it is accepted; anything else has to be a full key.
    if (!c.storePublicKey.empty() && !IsHexKey(c.storePublicKey)) {
        err = "setting \"storePublicKey\" must be 64 hex digits";
        return fail();
    }
    return c;
}

// Gives 0 both for a setting that is absent and for one stored as 0, so callers cannot tell the
// two apart.
std::int64_t ServerConfig::Setting(const std::string& key) const {
    auto it = generalSettings.find(key);
    if (it == generalSettings.end() || !it->is_number_integer()) return 0;
    return it->get<std::int64_t>();
}

}  // namespace mirvo::server
