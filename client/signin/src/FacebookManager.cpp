// The social sign-in manager: service set-up, sign-in and registration with the game server, permission
// queries, the friends list and users' pictures.

#include "mirvo/signin/FacebookManager.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "mirvo/core/StoredKeys.h"
#include "mirvo/lobby/ViewLobbyScreen.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/signin/SignInReply.h"
#include "mirvo/signin/ViewLaunchScreen.h"

namespace mirvo {

namespace {

// A token with only the basic profile permission grants nothing.
constexpr std::size_t kMinGrantedPermissions = 2;

constexpr const char* kFriendsQuery = "/me?fields=email,friends.fields(id,first_name,name)";
constexpr const char* kMeQuery = "me?fields=id,name,email,first_name";
constexpr const char* kRegistrationPath = "fbregistration";

// Social user ids go into a picture address: digits, letters, '_' and '-' only.
bool SafeId(const std::string& id) {
    // An id must have 1 to 64 characters. The lambda takes unsigned char because std::isalnum is
    // undefined for negative values, which a plain char above 127 can be.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

// Tells a picture by its leading bytes, so an error page sent with a success status is not taken
// for one. In the WebP case bytes 4 to 7 hold a length that varies, so "RIFF" and "WEBP" are
// compared separately; the size test comes first and keeps compare(8, ...) inside the string.
bool LooksLikePicture(const std::string& bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xFF\xD8\xFF") ||
           bytes.starts_with("GIF8") ||
           (bytes.size() > 12 && bytes.starts_with("RIFF") && bytes.compare(8, 4, "WEBP") == 0);
}

}  // namespace

// Points at the manager constructed last. It is null before the first one and after that one is
// destroyed, so callers must test it.
FacebookManager* FacebookManager::instance = nullptr;

FacebookManager::FacebookManager(CoreApplication& app, SocialService* service)
    : app_(app), service_(service) {
    instance = this;
    InitializeService();
}

FacebookManager::~FacebookManager() {
    // The routines started for this object use its members after each wait, so they must end
    // before the members go. That includes the FacebookConnect routine the launch screen starts
    // with this manager as owner.
    app_.services().loop.StopRoutines(this);
    // A newer manager may already have taken the pointer; clearing it without the test would hide
    // that one.
    if (instance == this) instance = nullptr;
}

void FacebookManager::InitializeService() {
    // Makes repeated calls harmless: the constructor, the return from a pause and ShareMTPLink all
    // come through here, and an initialized service is left alone.
    if (!service_ || service_->IsInitialized()) return;
    // The second callback follows the visibility of the application: timeScale drops to 0 while it
    // is covered and returns to 1 when it is shown again.
    service_->Initialize([] {},
                         [this](bool applicationShown) { timeScale = applicationShown ? 1.0f : 0.0f; });
}

void FacebookManager::OnApplicationPause(bool paused) {
    // Coming back to the foreground is a second chance for a service whose set-up had not
    // completed.
    if (!paused) InitializeService();
}

// ---- Permissions

bool FacebookManager::Permissions::GetPermission(std::string_view permission) const {
    // Works on one snapshot of the granted list. With just "public_profile" granted the size is 1,
    // below the minimum of 2, so even that name is answered with false; with "public_profile" and
    // "email" the search runs and "email" is found.
    const std::vector<std::string> granted = Get();
    if (granted.size() < kMinGrantedPermissions) return false;
    return std::find(granted.begin(), granted.end(), permission) != granted.end();
}

std::vector<std::string> FacebookManager::Permissions::Get() const {
    // Signed out reads as an empty list, which GetPermission turns into false. The service pointer
    // is used unchecked on the next line, so IsSignedIn has to be false when there is no service.
    if (!owner_.IsSignedIn()) return {};
    return owner_.service_->GrantedPermissions();
}

// ---- Sign-in

void FacebookManager::RefreshLobbyUserLabels() {
    if (ViewLobbyScreen* lobby = ViewLobbyScreen::instance) lobby->RefreshScreenUI();
}

// Picks the popup by the screen in front. The lobby shows the text when the current screen is not
// the launch screen; the launch screen shows it otherwise, and also when no lobby exists. With
// neither object the text is dropped.
void FacebookManager::ShowOnCurrentScreen(const std::string& text) {
    ViewLaunchScreen* launch = ViewLaunchScreen::instance;
    ViewLobbyScreen* lobby = ViewLobbyScreen::instance;
    if (app_.globals().currentScreenName != ScreenName::LaunchScreen && lobby) {
        lobby->ShowSuccessPopup(text);
    } else if (launch) {
        launch->SetSuccessPopupMsgText(text);
        launch->ShowSuccessPopup();
    }
}

// Signs in with the social service, then passes both callbacks to LoadFacebookData, which reads
// the profile and registers with the game server. Each way out calls isFinished once with true,
// failures included, so a waiting caller is released; success or failure has to be read from
// whether error was called.
Routine FacebookManager::FacebookConnect(FinishedCallback isFinished, ErrorCallback error,
                                         bool checkEMailAndFriendsPermissions) {
    auto finish = [&] {
        if (isFinished) isFinished(true);
    };
    auto fail = [&](const std::string& text) {
        app_.services().logger.Write("Social sign-in failed: " + text);
        if (error) error(text);
    };
    if (!service_) {
        fail("No social service");
        finish();
        co_return;
    }
    // Read before the sign-in request, because the request can change it. It decides below which
    // permissions are asked for and how a cancelled dialog is treated.
    const bool wasSignedIn = IsSignedIn();
    // No value means that no permission list was worked out, which differs from an empty list. The
    // list is created just for the permission check.
    std::optional<std::vector<std::string>> ask;
    if (checkEMailAndFriendsPermissions) {
        ask.emplace();
        if (wasSignedIn) {
            const bool email = FacebookPermissions.EmailPermitted();
            const bool friends = FacebookPermissions.FriendsPermitted();
            // Nothing is missing, so no dialog is opened and the user is not registered again.
            if (email && friends) {
                RefreshLobbyUserLabels();
                finish();
                co_return;
            }
            if (!email) ask->push_back("email");
            if (!friends) ask->push_back("user_friends");
        } else {
            // A signed-out user is asked for the e-mail address until
            // EMailAndFriendsPermissionsRequested is set; after that just the friends permission
            // is requested. The flag is set by the private table check.
            if (Get(app_.globals().store(), keys::EMailAndFriendsPermissionsRequested) == 0)
                ask->push_back("email");
            ask->push_back("user_friends");
        }
    }
    // A user already signed in without the permission check is signed in to the game server again as well,
    // so a registration that failed can be retried with the same button.

    auto result = std::make_shared<std::optional<SocialSignInResult>>();
    // The callback writes into shared storage instead of this routine's frame, so a reply that
    // arrives after the routine was stopped still has a valid place to go. The same pattern is
    // used for each service call in this class.
    service_->SignIn(std::move(ask), [result](const SocialSignInResult& r) { *result = r; });
    while (!*result) co_await NextFrame();

    const SocialSignInResult& r = **result;
    // Cancelling ends the attempt for a user who was signed out. One who was signed in before
    // still has that session, so the code goes on and loads the profile with it.
    if (r.cancelled() && !wasSignedIn) {
        if (error) error("Cancelled");
        finish();
        ShowOnCurrentScreen(app_.globals().GetLangMessage("failed_connect_with_facebook_alert"_msg));
        co_return;
    }
    if (r.failed()) {
        fail(r.error);
        RefreshLobbyUserLabels();
        finish();
        co_return;
    }
    RefreshLobbyUserLabels();
    // Both callbacks are moved away here, so finish and fail must not be used after this line;
    // LoadFacebookData reports the end from now on.
    co_await LoadFacebookData(std::move(isFinished), std::move(error));
}

// Runs one graph query and leaves the parsed object in out. On failure it logs, calls error and
// then isFinished, and out stays empty; on success it calls neither, because the caller still has
// work to do. Callers therefore test out and simply return when it is empty. The parameters are
// taken by value since they must outlive the waits.
Routine FacebookManager::GraphObject(std::string query, std::string what, bool needsId,
                                     std::shared_ptr<std::optional<Json>> out, FinishedCallback isFinished,
                                     ErrorCallback error) {
    auto failed = [&](const std::string& text) {
        app_.services().logger.Write("Social " + what + " request failed: " + text);
        if (error) error(text);
        if (isFinished) isFinished(true);
    };
    if (!service_) {
        failed("No social service");
        co_return;
    }
    auto result = std::make_shared<std::optional<SocialGraphResult>>();
    service_->GraphGet(query, [result](const SocialGraphResult& r) { *result = r; });
    while (!*result) co_await NextFrame();
    if (!(*result)->ok()) {
        failed((*result)->error);
        co_return;
    }
    // A transfer can succeed and still carry text that is not JSON, or JSON that is an array or a
    // plain value. Both are refused here so that callers can look up fields without checking
    // again.
    auto reply = json::Parse((*result)->rawResult);
    if (!reply || !reply->is_object()) {
        failed("The " + what + " reply is not a JSON object");
        co_return;
    }
    if (needsId && json::Text(*reply, "id").empty()) {
        failed("The " + what + " reply holds no user");
        co_return;
    }
    *out = std::move(*reply);
}

// Copies the profile into the globals and myFBUser, starts the picture download, and then
// registers the user. The picture is not waited for, so a slow or failed download does not hold up
// the sign-in.
Routine FacebookManager::LoadFacebookData(FinishedCallback isFinished, ErrorCallback error) {
    auto reply = std::make_shared<std::optional<Json>>();
    co_await GraphObject(kMeQuery, "user data", true, reply, isFinished, error);
    // GraphObject has already reported the failure through both callbacks; calling them again here
    // would report it twice.
    if (!*reply) co_return;
    const Json& user = **reply;
    auto& g = app_.globals();
    g.myFBUserId = json::Text(user, "id");
    g.myAliasName = json::Text(user, "name");
    g.myUserName = json::Text(user, "first_name");
    g.myEmail = json::Text(user, "email");
    myFBUser = FBUser(g.myFBUserId, g.myAliasName, g.myEmail);
    myFBUser.firstName = g.myUserName;

    const std::string id = myFBUser.id;
    // A download for an earlier sign-in is stopped first, so one picture routine runs at a time.
    app_.services().loop.StopRoutine(this, "GetMyProfilePicture");
    app_.services().loop.StartRoutine(this, "GetMyProfilePicture",
                                      GetProfilePicture(id, {}, [this, id](const Picture& picture) {
                                          // The picture belongs to the id it was requested for. If
                                          // another user has signed in meanwhile, it is dropped
                                          // instead of being shown as theirs.
                                          if (myFBUser.id != id) return;
                                          myFBUser.profilePicTexture = picture;
                                          myFBUser.profilePicUrl = PictureUrl(id);
                                          app_.globals().myAvatarTexture = picture;
                                      }));
    // A caller may see "finished" before the server has answered. No wait lies between this call
    // and the setting of registrationPending_ in SendFBLoginDataToServer, so a routine that polls
    // on later frames finds the flag already raised.
    if (isFinished) isFinished(true);
    SendFBLoginDataToServer(myFBUser);
}

// Builds the registration form and starts the routine that posts it. The stored custom avatar
// address is sent if one was set, otherwise the address of the social picture. A second call
// replaces a registration still under way, so a late reply to the first is not applied.
void FacebookManager::SendFBLoginDataToServer(const FBUser& fbUser) {
    auto& g = app_.globals();
    auto& store = g.store();
    const std::string avatar = Get(store, keys::isSetFBCustomAvatar) != 0
                                   ? Get(store, keys::FBCustomAvatarUrl)
                                   : PictureUrl(fbUser.id);
    std::vector<std::pair<std::string, std::string>> form{
        {"device_unique_id", g.device().UniqueDeviceId()},
        {"fb_username", fbUser.firstName},
        {"fb_id", fbUser.id},
        {"fb_email", fbUser.email},
        {"fb_avatar", avatar},
        {"device_id", g.myDeviceToken},
        {"fb_access_token", service_ ? service_->AccessToken() : std::string()}};
    auto& loop = app_.services().loop;
    loop.StopRoutine(this, "WaitForSendFBLoginDataToServerResponse");
    // Raised before the routine starts, because the private table check waits on it. The routine
    // lowers it when the reply has been handled or the transfer has failed.
    registrationPending_ = true;
    loop.StartRoutine(this, "WaitForSendFBLoginDataToServerResponse",
                      WaitForSendFBLoginDataToServerResponse(kRegistrationPath, std::move(form)));
}

Routine FacebookManager::WaitForSendFBLoginDataToServerResponse(
    std::string reqURI, std::vector<std::pair<std::string, std::string>> formData) {
    WebRequest request;
    request.method = HttpRequest::Method::Post;
    request.path = std::move(reqURI);
    request.form = std::move(formData);
    request.authorized = false;
    request.handlingDelay = kRegistrationReplyDelaySeconds;
    auto reply = std::make_shared<std::optional<WebReply>>();
    app_.globals().web().Send(request, [reply](const WebReply& r) { *reply = r; });
    // The form holds the access token, and this frame lives until the reply arrives, so the
    // routine's own copy is emptied now.
    request.form.clear();
    while (!*reply) co_await NextFrame();
    // A failed transfer was logged by the web-service client.
    if (!(*reply)->failed) OnFBLoginReply(**reply);
    // Lowered after OnFBLoginReply, not before: whoever waits for it goes on to read myUserId and
    // isFBLoginDone, which that call updates.
    registrationPending_ = false;
}

void FacebookManager::OnFBLoginReply(const WebReply& reply) {
    auto& g = app_.globals();
    // A refused registration shows the server's message and leaves the stored session as it was.
    if (json::Text(reply.body, "status") != "true") {
        ShowOnCurrentScreen(g.GetLangMessage(reply.message));
        return;
    }
    const bool applied =
        ApplySignInReply(g, reply, kRegistrationPath,
                         {.signedIn =
                              [this, &g](const Json& user) {
                                  auto& store = g.store();
                                  Set(store, keys::userLastClickedBtnType, "fbBtn");
                                  const std::string avatar = json::Text(user, "avatar");
                                  Set(store, keys::myAvatarUrl, avatar);
                                  g.myAvatarUrl = avatar;
                                  RefreshLobbyUserLabels();
                              },
                          .profileApplied = nullptr,
                          .toLobby =
                              [] {
                                  // The launch screen goes first because its GoToLobbyScreen also
                                  // takes itself off the display. Without a launch screen the
                                  // lobby is shown directly.
                                  if (ViewLaunchScreen* launch = ViewLaunchScreen::instance) {
                                      launch->GoToLobbyScreen();
                                  } else if (ViewLobbyScreen* lobby = ViewLobbyScreen::instance) {
                                      lobby->Show();
                                  }
                              }});
    if (!applied) {
        // Accepted without a user record or token: nobody is signed in.
        ShowOnCurrentScreen(g.GetLangMessage("request_failed"_msg));
        return;
    }
    isFBLoginDone = true;
}

void FacebookManager::FacebookLogout() {
    if (service_) service_->SignOut();
}

// ---- Private tables

void FacebookManager::SetInFacebookLogin(bool on) {
    // The launch screen keeps its own copy of the flag and refuses to open the new account popup
    // while it is set, so both are changed together.
    inFacebookLogin = on;
    if (ViewLaunchScreen* launch = ViewLaunchScreen::instance) launch->inFacebookLogin = on;
}

// Entry point of the permission check, used both for creating a private table and for joining one
// from a notification. It stores what the later steps need, passes it to the screens and starts
// the routine. The state is stored before the connectivity test, so it is kept even when the check
// cannot start.
void FacebookManager::FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(
    bool fromTableCreatorIn, bool fromAllowPermissions, const Json& notificationRecipientDataIn) {
    fromTableCreator = fromTableCreatorIn;
    // The allow button keeps the record of the check that showed its popup.
    if (!fromAllowPermissions) notificationRecipientData = notificationRecipientDataIn;
    if (ViewLaunchScreen* launch = ViewLaunchScreen::instance) {
        launch->fromTableCreator = fromTableCreator;
        launch->notificationRecipientData = notificationRecipientData;
    }
    if (ViewLobbyScreen* lobby = ViewLobbyScreen::instance)
        lobby->privateTables().fromTableCreator = fromTableCreator;
    if (!app_.globals().CheckingForInternetConnectivity()) return;
    auto& loop = app_.services().loop;
    // A repeated request replaces the running check, so two of them do not open popups or tables
    // side by side.
    loop.StopRoutine(this, "PrivateTablePermissions");
    loop.StartRoutine(
        this, "PrivateTablePermissions",
        FBCheckEMailAndFriendsPermissionsFromPrivateTableCreationCoroutine(fromAllowPermissions));
}

Routine FacebookManager::FBCheckEMailAndFriendsPermissionsFromPrivateTableCreationCoroutine(
    bool fromAllowPermissions) {
    using Popup = PrivateTableEntryPart::PermissionPopup;
    auto popup = [](Popup which) {
        if (ViewLobbyScreen* lobby = ViewLobbyScreen::instance)
            lobby->privateTables().ShowPermissionPopup(which);
    };
    // A signed-in user on the first pass is judged by the permissions already granted and leaves
    // inside this block. A signed-out user, or one who pressed the allow button, goes on to the
    // sign-in below.
    if (!fromAllowPermissions && IsSignedIn()) {
        const bool email = FacebookPermissions.EmailPermitted();
        const bool friends = FacebookPermissions.FriendsPermitted();
        if (email && friends) {
            CreatePrivateTableAndOrGetFriends();
            co_return;
        }
        auto& store = app_.globals().store();
        // Read before the flag is set, so the first check can be told from later ones. The e-mail
        // permission is asked for once and its refusal is then accepted.
        const bool asked = Get(store, keys::EMailAndFriendsPermissionsRequested) != 0;
        if (!asked) Set(store, keys::EMailAndFriendsPermissionsRequested, 1);
        // A creator cannot go on without the friends permission. For example, with friends granted
        // but no e-mail, the first check shows the e-mail popup and the second opens the table;
        // without friends a popup comes up each time.
        if (fromTableCreator) {
            if ((asked || email) && friends)
                CreatePrivateTableAndOrGetFriends();
            else if (friends)
                popup(Popup::Email);
            else
                popup(email ? Popup::Friends : Popup::EmailAndFriends);
        } else {
            // Someone joining needs no friends list, so a refusal is accepted once the question
            // has been put: the first check shows a popup, the next one joins the table.
            if (asked || friends)
                CreatePrivateTableAndOrGetFriends();
            else
                popup(email ? Popup::Friends : Popup::EmailAndFriends);
        }
        co_return;
    }

    SetInFacebookLogin(true);
    // Remembered now because the registration reply overwrites myUserId; the comparison further
    // down needs the old value.
    const std::int32_t userBefore = app_.globals().myUserId;
    auto finished = std::make_shared<bool>(false);
    auto errorText = std::make_shared<std::string>();
    // The sign-in runs as its own routine and reports through shared values. It sets finished on
    // failure too, so the loop below ends in either case and errorText tells the two apart.
    app_.services().loop.StartRoutine(
        this, "PrivateTableSignIn",
        FacebookConnect([finished](bool f) { *finished = f; },
                        [errorText](const std::string& e) { *errorText = e; }, true));
    while (!*finished) co_await NextFrame();
    // The table is asked for with the account the sign-in registers, so its reply is awaited.
    while (registrationPending_) co_await NextFrame();
    SetInFacebookLogin(false);
    if (!errorText->empty()) {
        app_.services().logger.Write("Social sign-in for a private table: " + *errorText);
        co_return;
    }
    // Both sessions are needed from here on: the social one for the friends list, and a
    // registration applied by the game server for the table.
    if (!IsSignedIn() || !isFBLoginDone) co_return;
    GLOBALS& g = app_.globals();
    if (g.myUserId != userBefore) {
        // The lobby channel speaks for the account now signed in.
        if (MySocketManager* m = MySocketManager::instance) {
            m->DisconnectMyGlobalSocket();
            m->ResetGlobalSocketManager();
            m->isGlobalConnectDone = false;
        }
        if (ViewLobbyScreen* lobby = ViewLobbyScreen::instance) lobby->ConnectWithGlobalSocket();
    }
    // The user may have signed in but declined the friends permission. A creator is then told why
    // it is needed, while someone joining goes ahead without it.
    if (FacebookPermissions.FriendsPermitted())
        CreatePrivateTableAndOrGetFriends();
    else if (fromTableCreator)
        popup(Popup::FriendsMessage);
    else
        CreatePrivateTableAndOrGetFriends();
}

void FacebookManager::CreatePrivateTableAndOrGetFriends() {
    ViewLobbyScreen* lobby = ViewLobbyScreen::instance;
    if (fromTableCreator) {
        if (lobby) lobby->privateTables().GetPrivateTableInfo();
        GetMyFBFriends();
    } else {
        GetMyFBFriends();
        if (lobby) lobby->privateTables().JoinPrivateTable(notificationRecipientData);
    }
    // The list is fetched once more at the end.
    GetMyFBFriends();
}

// ---- Addresses

std::string FacebookManager::GraphBase() const {
    // The graph address depends on whether the live or the local server is selected, so it is
    // worked out on each call and follows a switch of server.
    const GLOBALS& g = app_.globals();
    return app_.services().config.GraphBase(g.isServerLive ? g.serverURI : g.localURI);
}

// An id of 1234 gives the graph base followed by "/1234/picture?type=large". The id is inserted
// without escaping, which is why GetProfilePicture and BindFriendRows test it with SafeId first.
std::string FacebookManager::PictureUrl(const std::string& fbUserId) const {
    return GraphBase() + "/" + fbUserId + "/picture?type=large";
}

// ---- Friends

void FacebookManager::GetMyFBFriends() {
    // The recorded outcome is the latest fetch's; an earlier one still waiting is dropped.
    app_.services().loop.StopRoutine(this, "GetFriends");
    // Cleared before the new fetch starts, so a reader does not take the outcome of an earlier
    // fetch for this one.
    isGetFriendsFinished = false;
    getFriendsError.clear();
    app_.services().loop.StartRoutine(
        this, "GetFriends",
        GetFriends([this](bool finished) { isGetFriendsFinished = finished; },
                   [this](const std::string& error) { getFriendsError = error; }));
}

Routine FacebookManager::GetFriends(FinishedCallback isFinished, ErrorCallback error) {
    auto reply = std::make_shared<std::optional<Json>>();
    // The id test is off because this query does not ask for the user's own id.
    co_await GraphObject(kFriendsQuery, "friends", false, reply, isFinished, error);
    if (!*reply) co_return;
    app_.globals().myEmail = json::Text(**reply, "email");
    if (isFinished) isFinished(true);
    const Json* friends = json::Find(**reply, "friends");
    // A reply without a friends field becomes an empty object, so the view and the row binding
    // still run and replace an older list.
    const Json list = friends ? *friends : Json::object();
    // The rows must exist before BindFriendRows asks for them, so the view is filled first.
    if (friendsView) friendsView->ShowFriends(list);
    BindFriendRows(list);
}

// Rebuilds myFBFriendsList from the reply and ties each friend to the row that shows it. The old
// list is cleared before the data is tested, so a reply without an array leaves it empty.
void FacebookManager::BindFriendRows(const Json& friends) {
    myFBFriendsList.clear();
    const std::vector<Element*> rows = friendsView ? friendsView->FriendRows() : std::vector<Element*>{};
    const Json* data = json::Find(friends, "data");
    if (!data || !data->is_array()) return;
    // The view makes one row for each entry with an id, in order.
    for (const Json& f : *data) {
        if (!f.is_object() || json::Text(f, "id").empty()) continue;
        FBUserData entry;
        entry.id = json::Text(f, "id");
        entry.fullName = json::Text(f, "name");
        entry.firstName = json::Text(f, "first_name");
        // A friend whose id cannot go into an address is kept without a picture address. Leaving
        // the entry out would shift the rows of those after it.
        if (SafeId(entry.id)) entry.profilePicUrl = PictureUrl(entry.id);
        // The size of the list doubles as the row number, since skipped entries add nothing. With
        // three entries of which the second has no id, the third is bound to row 1. Friends beyond
        // the last row are listed without buttons.
        if (myFBFriendsList.size() < rows.size()) {
            Element* row = rows[myFBFriendsList.size()];
            // The view owns its rows, so the list holds weak references and must lock them before
            // use; they expire when the view drops the row.
            if (Element* send = row->Child(2)) entry.sendRequestBtn = send->weak_from_this();
            if (Element* sent = row->Child(3)) entry.sendReqSuccessImage = sent->weak_from_this();
        }
        myFBFriendsList.push_back(std::move(entry));
    }
}

// ---- Sharing

Routine FacebookManager::ShareMTPLink(FinishedCallback isFinished, ErrorCallback error,
                                      std::string sharableLink, std::string myReferralCode,
                                      std::string msgForShare, std::string imgPathLink) {
    GLOBALS& g = app_.globals();
    // Common exit. A non-empty text is a failure: it is logged, passed to error and shown to the
    // user. An empty text ends quietly, which is how a cancelled dialog is handled. isFinished is
    // called either way.
    auto finish = [&](const std::string& failure) {
        if (!failure.empty()) {
            app_.services().logger.Write("Social feed share failed: " + failure);
            if (error) error(failure);
            ShowOnCurrentScreen(g.GetLangMessage("share_feed_failed"_msg));
        }
        if (isFinished) isFinished(true);
    };
    if (!service_) {
        finish("No social service");
        co_return;
    }
    if (!service_->IsInitialized()) {
        InitializeService();
        while (!service_->IsInitialized()) co_await NextFrame();
    }
    // Remembers that the session was opened for this post, so it can be closed afterwards and a
    // user who was signed out ends up signed out again.
    bool signedInForThisPost = false;
    if (!service_->IsSignedIn()) {
        auto signIn = std::make_shared<std::optional<SocialSignInResult>>();
        service_->SignIn(std::nullopt, [signIn](const SocialSignInResult& r) { *signIn = r; });
        while (!*signIn) co_await NextFrame();
        if (!(*signIn)->succeeded()) {
            // A failed sign-in carries its error text; a cancelled one passes an empty string, so
            // no failure message appears.
            finish((*signIn)->failed() ? (*signIn)->error : std::string());
            co_return;
        }
        signedInForThisPost = true;
    }
    SocialFeedPost post;
    post.link = std::move(sharableLink);
    // The title depends on the button used last: a guest's post carries a fixed title, and other
    // players' posts carry their referral code.
    post.linkName = Get(g.store(), keys::userLastClickedBtnType) == "guestBtn"
                        ? "Mirvo Teen Patti"
                        : "Use My Referral Code : " + myReferralCode;
    post.linkCaption = std::move(msgForShare);
    post.linkDescription = "Best Teen Patti Game Ever!";
    post.picture = std::move(imgPathLink);
    auto shared = std::make_shared<std::optional<SocialShareResult>>();
    service_->FeedShare(post, [shared](const SocialShareResult& r) { *shared = r; });
    while (!*shared) co_await NextFrame();
    // Done before the outcome is examined, so a failed or cancelled share closes the temporary
    // session too.
    if (signedInForThisPost) service_->SignOut();
    if ((*shared)->failed()) {
        finish((*shared)->error);
        co_return;
    }
    if (!(*shared)->cancelled) ShowOnCurrentScreen(g.GetLangMessage("share_feed_posted"_msg));
    finish({});
}

// ---- Pictures

Routine FacebookManager::GetProfilePicture(std::string fbUserId, ErrorCallback error,
                                           PictureCallback picture) {
    // Unlike the other requests, this one has no isFinished: a caller learns of success through
    // picture and of failure through error.
    auto failed = [&](const std::string& text) {
        app_.services().logger.Write("Social picture download failed: " + text);
        if (error) error(text);
    };
    if (!SafeId(fbUserId)) {
        failed("Not a social user id");
        co_return;
    }
    const std::string url = PictureUrl(fbUserId);
    HttpRequest request;
    request.url = url;
    auto response = std::make_shared<std::optional<HttpResponse>>();
    auto& http = app_.services().http;
    const int id = http.Send(request, [response](const HttpResponse& r) { *response = r; });
    // Stopping the routine drops the download.
    struct CancelOnExit {
        HttpClient& http;
        int id;
        std::shared_ptr<std::optional<HttpResponse>> response;
        // Runs on each way out of the routine, including when its frame is destroyed during the
        // wait. Once a response has arrived there is nothing left to cancel.
        ~CancelOnExit() {
            if (!*response) http.Cancel(id);
        }
    } cancel{http, id, response};
    while (!*response) co_await NextFrame();

    const HttpResponse& r = **response;
    // The transfer itself failed, so there is no status to judge. A server that answered with an
    // error is caught by the status test that follows.
    if (!r.ok()) {
        failed(r.transportError);
        co_return;
    }
    if (r.status < 200 || r.status >= 300) {
        failed("HTTP " + std::to_string(r.status));
        co_return;
    }
    if (!LooksLikePicture(r.body)) {
        failed("The reply is not a picture");
        co_return;
    }
    // The address with "url:" in front serves as the sprite name and as the key in
    // downloadedPictures, so the bytes can be found again from the name alone.
    Picture downloaded{"url:" + url, r.body};
    app_.globals().downloadedPictures[downloaded.sprite] = r.body;
    if (picture) picture(downloaded);
}

}  // namespace mirvo
