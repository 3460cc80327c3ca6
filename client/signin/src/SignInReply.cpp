#include "mirvo/signin/SignInReply.h"

#include "mirvo/core/Decode.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

bool ApplySignInReply(GLOBALS& g, const WebReply& reply, std::string_view what, const SignInSteps& steps) {
    const Json* user = json::Find(reply.data, "user");
    const std::string token = user && user->is_object() ? json::Text(*user, "token") : std::string();
    if (token.empty()) {
        g.LogException(std::string(what) + " reply without a user record");
        return false;
    }
    g.myUserId = Int32(*user, "id");
    g.sessionToken.SignIn(token);
    Set(g.store(), keys::isDefaultWatchVideoBtnUISet, 1);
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

}  // namespace mirvo
