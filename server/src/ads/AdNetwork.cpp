/*
 * Answers ad requests over HTTP from the configured units and creatives. Handle turns away bad
 * requests first, then applies the configured answer, and only then takes the next creative in
 * rotation, counting what it has served.
 */
#include "mirvo/server/AdNetwork.h"

#include "../Util.h"
#include "mirvo/server/WebService.h"

namespace mirvo::server {

using nlohmann::ordered_json;

namespace {

// Served when the config lists no creatives.
const AdCreative kFallbackCreative{"Mirvo Teen Patti", "Play with friends at a private table.", "Play now"};

// The code goes to the client and into the log note, while the message goes to the client only.
WebReply Error(int http, const std::string& code, const std::string& message) {
    WebReply r;
    r.httpStatus = http;
    r.body = ordered_json{{"error", {{"code", code}, {"message", message}}}}.dump();
    r.logNote = "ad " + code;
    return r;
}

// Bytes that are not valid UTF-8 are replaced in the output; by default dump would throw on them,
// and the creatives' texts come from the config.
WebReply JsonReply(const ordered_json& j, std::string note) {
    WebReply r;
    r.body = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    r.logNote = std::move(note);
    return r;
}

}  // namespace

// The path must already start with kPrefix, as the part behind it is cut off by length.
WebReply AdNetwork::Handle(const WebRequest& request) {
    const std::string sub = request.path.substr(std::string(kPrefix).size());
    if (sub != "/v1/fill") return Error(404, "unknown_path", "Unknown path");
    if (request.method != "GET") return Error(405, "method", "Use GET");
    if (!request.authorization.empty())
        return Error(400, "credentials", "The ad network takes no credentials of the game");
    auto query = ParseForm(request.query);
    if (!query) return Error(400, "malformed", "Malformed query");
    if ((*query)["app"] != config.appId) return Error(403, "unknown_app", "Unknown application");
    const std::string& unit = (*query)["unit"];
    // Points at the format inside config.units and stays null for an unknown unit.
    const std::string* format = nullptr;
    for (const auto& [id, f] : config.units)
        if (id == unit) format = &f;
    if (!format) return Error(400, "unknown_unit", "Unknown ad unit");
    // The format is optional in the request; if given, it must match the unit's own.
    const std::string& asked = (*query)["format"];
    if (!asked.empty() && asked != *format)
        return Error(400, "wrong_format", "The unit serves " + *format + " ads");

    if (config.answer == "fail") return Error(503, "failure", "The ad server failed (as configured)");
    if (config.answer == "noFill") return JsonReply({{"fill", false}}, "ad no fill");

    // The count before this ad picks the creative: with two creatives, the first and third ads use
    // the first one and are numbered sim-ad-1 and sim-ad-3. Refusals and "no fill" answers do not
    // move the rotation.
    const AdCreative& c =
        config.creatives.empty() ? kFallbackCreative : config.creatives[served % config.creatives.size()];
    ++served;
    ordered_json ad{{"id", "sim-ad-" + std::to_string(served)},
                    {"format", *format},
                    {"headline", c.headline},
                    {"body", c.body},
                    {"action", c.action}};
    if (*format == "rewarded") ad["videoSeconds"] = config.videoSeconds;
    return JsonReply({{"fill", true}, {"ad", ad}}, "ad fill");
}

}  // namespace mirvo::server
