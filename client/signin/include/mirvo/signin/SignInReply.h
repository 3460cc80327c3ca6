#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "mirvo/core/Globals.h"
#include "mirvo/core/WebService.h"

namespace mirvo {

// What a screen adds to the shared handling of an accepted sign-in reply.
struct SignInSteps {
    // After the user id and the token are held and stored: the screen's own popups and stored choices.
    std::function<void(const Json& user)> signedIn;
    // After the profile, the general settings and the variations are applied.
    std::function<void(const Json& user)> profileApplied;
    // The way to the lobby, once the countdowns run and the lobby is the current screen.
    std::function<void()> toLobby;
};

// An accepted reply of a sign-in, a guest registration or a social registration: {"user": {..., "token"},
// "generalSettings", "variations"}. The user id and the session token come first, then the screen's steps,
// the profile, settings and variations, the countdowns and the lobby. Returns false, with
// "<what> reply without a user record" logged and nothing applied, when the reply has no user record or an
// empty token.
bool ApplySignInReply(GLOBALS& g, const WebReply& reply, std::string_view what, const SignInSteps& steps);

// The text of a refused sign-in: its message code's, and for "too_many_signin_attempts" the seconds to wait
// (`data.retry_after_sec`) in its "@@". Without a usable number of seconds, the busy server's text. A refused
// flood of requests ("too_many_requests", for reset mails or new accounts) names its seconds the same way,
// or without them asks for a moment's wait.
std::string SignInRefusalText(GLOBALS& g, const WebReply& reply);

}  // namespace mirvo
