/*
 * Turns the server's answer to a sign-in into a session or into a text for the user. Password,
 * guest and social sign-in share the accepting path and hook in their own work through callbacks,
 * which run at fixed points between the steps.
 */
#include "mirvo/signin/SignInReply.h"

#include "mirvo/core/Decode.h"
#include "mirvo/core/Format.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/msgcode/MessageCode.h"

#include <cmath>

namespace mirvo {

bool ApplySignInReply(GLOBALS& g, const WebReply& reply, std::string_view what, const SignInSteps& steps) {
    const Json* user = json::Find(reply.data, "user");
    // The token decides. Without one the function returns before changing any state, and the
    // caller reports the failure.
    const std::string token = user && user->is_object() ? json::Text(*user, "token") : std::string();
    if (token.empty()) {
        g.LogException(std::string(what) + " reply without a user record");
        return false;
    }
    g.myUserId = Int32(*user, "id");
    g.sessionToken.SignIn(token);
    Set(g.store(), keys::isDefaultWatchVideoBtnUISet, 1);
    // The id and token are already in place here, but the profile is not yet.
    if (steps.signedIn) steps.signedIn(*user);

    g.SetMyProfile(*user, true);
    if (const Json* settings = json::Find(reply.data, "generalSettings")) g.SetGeneralSettings(*settings);
    if (const Json* variations = json::Find(reply.data, "variations")) g.SetVariationsSettings(*variations);
    if (steps.profileApplied) steps.profileApplied(*user);

    g.SeedCountdownsFromProfile(*user);
    g.currentScreenName = ScreenName::LobbyScreen;
    if (steps.toLobby) steps.toLobby();
    return true;
}

std::string SignInRefusalText(GLOBALS& g, const WebReply& reply) {
    using namespace mirvo::literals;
    const bool lockout = reply.message == "too_many_signin_attempts"_msg.code;
    const bool flood = reply.message == "too_many_requests"_msg.code;
    if (!lockout && !flood) return g.GetLangMessage(reply.message);
    const Json* wait = json::Find(reply.data, "retry_after_sec");
    // A whole number of seconds, at most a year; a fraction is rounded up.
    const double seconds = wait && wait->is_number() ? wait->get<double>() : -1;
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 365.0 * 86400) {
        if (flood) return g.GetLangMessage(reply.message);  // its text asks for a moment's wait
        g.LogException("sign-in lockout without its seconds to wait");
        return g.GetLangMessage("server_busy"_msg);
    }
    // A wait of 12.2 seconds is shown as 13, so the user is not told to return too early.
    const auto whole = static_cast<std::int64_t>(std::ceil(seconds));
    const std::string text =
        g.GetLangMessage(lockout ? "too_many_signin_attempts"_msg : "too_many_requests_retry_@@"_msg);
    return ReplacePlaceholders(text, {.firstUser = std::to_string(whole)});
}

}  // namespace mirvo
