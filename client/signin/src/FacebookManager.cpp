// The social sign-in manager: service set-up, permission queries, the friends list and users' pictures.

#include "mirvo/signin/FacebookManager.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {

// A token with only the basic profile permission grants nothing.
constexpr std::size_t kMinGrantedPermissions = 2;

constexpr const char* kFriendsQuery = "/me?fields=email,friends.fields(id,first_name,name)";

// Social user ids go into a picture address: digits, letters, '_' and '-' only.
bool SafeId(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

bool LooksLikePicture(const std::string& bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xFF\xD8\xFF") ||
           bytes.starts_with("GIF8") ||
           (bytes.size() > 12 && bytes.starts_with("RIFF") && bytes.compare(8, 4, "WEBP") == 0);
}

}  // namespace

FacebookManager* FacebookManager::instance = nullptr;

FacebookManager::FacebookManager(CoreApplication& app, SocialService* service)
    : app_(app), service_(service) {
    instance = this;
    InitializeService();
}

FacebookManager::~FacebookManager() {
    app_.services().loop.StopRoutines(this);
    if (instance == this) instance = nullptr;
}

void FacebookManager::InitializeService() {
    if (!service_ || service_->IsInitialized()) return;
    service_->Initialize([] {},
                         [this](bool applicationShown) { timeScale = applicationShown ? 1.0f : 0.0f; });
}

void FacebookManager::OnApplicationPause(bool paused) {
    if (!paused) InitializeService();
}

// ---- Permissions

bool FacebookManager::Permissions::GetPermission(std::string_view permission) const {
    const std::vector<std::string> granted = Get();
    if (granted.size() < kMinGrantedPermissions) return false;
    return std::find(granted.begin(), granted.end(), permission) != granted.end();
}

std::vector<std::string> FacebookManager::Permissions::Get() const {
    if (!owner_.IsSignedIn()) return {};
    return owner_.service_->GrantedPermissions();
}

// ---- Addresses

std::string FacebookManager::GraphBase() const {
    const GLOBALS& g = app_.globals();
    return app_.services().config.GraphBase(g.isServerLive ? g.serverURI : g.localURI);
}

std::string FacebookManager::PictureUrl(const std::string& fbUserId) const {
    return GraphBase() + "/" + fbUserId + "/picture?type=large";
}

// ---- Friends

void FacebookManager::GetMyFBFriends() {
    // The recorded outcome is the latest fetch's; an earlier one still waiting is dropped.
    app_.services().loop.StopRoutine(this, "GetFriends");
    isGetFriendsFinished = false;
    getFriendsError.clear();
    app_.services().loop.StartRoutine(
        this, "GetFriends",
        GetFriends([this](bool finished) { isGetFriendsFinished = finished; },
                   [this](const std::string& error) { getFriendsError = error; }));
}

Routine FacebookManager::GetFriends(FinishedCallback isFinished, ErrorCallback error) {
    auto failed = [&](const std::string& text) {
        app_.services().logger.Write("Social friends request failed: " + text);
        if (error) error(text);
        if (isFinished) isFinished(true);
    };
    if (!service_) {
        failed("No social service");
        co_return;
    }
    auto result = std::make_shared<std::optional<SocialGraphResult>>();
    service_->GraphGet(kFriendsQuery, [result](const SocialGraphResult& r) { *result = r; });
    while (!*result) co_await NextFrame();

    if (!(*result)->ok()) {
        failed((*result)->error);
        co_return;
    }
    const auto reply = json::Parse((*result)->rawResult);
    if (!reply || !reply->is_object()) {
        failed("The friends reply is not a JSON object");
        co_return;
    }
    app_.globals().myEmail = json::Text(*reply, "email");
    if (isFinished) isFinished(true);
    const Json* friends = json::Find(*reply, "friends");
    const Json list = friends ? *friends : Json::object();
    if (ViewGamePlayScreen* table = ViewGamePlayScreen::instance) table->SetMyFBFriendList(list);
    BindFriendRows(list);
}

void FacebookManager::BindFriendRows(const Json& friends) {
    myFBFriendsList.clear();
    std::vector<Element*> rows;
    if (ViewGamePlayScreen* table = ViewGamePlayScreen::instance; table && table->myFBFriendsDataParent)
        for (const auto& c : table->myFBFriendsDataParent->children())
            if (c.get() != table->myFBFriendDataPrefab) rows.push_back(c.get());
    const Json* data = json::Find(friends, "data");
    if (!data || !data->is_array()) return;
    // The table makes one row for each entry with an id, in order.
    for (const Json& f : *data) {
        if (!f.is_object() || json::Text(f, "id").empty()) continue;
        FBUserData entry;
        entry.id = json::Text(f, "id");
        entry.fullName = json::Text(f, "name");
        entry.firstName = json::Text(f, "first_name");
        if (SafeId(entry.id)) entry.profilePicUrl = PictureUrl(entry.id);
        if (myFBFriendsList.size() < rows.size()) {
            Element* row = rows[myFBFriendsList.size()];
            if (Element* send = row->Child(2)) entry.sendRequestBtn = send->weak_from_this();
            if (Element* sent = row->Child(3)) entry.sendReqSuccessImage = sent->weak_from_this();
        }
        myFBFriendsList.push_back(std::move(entry));
    }
}

// ---- Pictures

Routine FacebookManager::GetProfilePicture(std::string fbUserId, ErrorCallback error,
                                           PictureCallback picture) {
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
        ~CancelOnExit() {
            if (!*response) http.Cancel(id);
        }
    } cancel{http, id, response};
    while (!*response) co_await NextFrame();

    const HttpResponse& r = **response;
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
    Picture downloaded{"url:" + url, r.body};
    app_.globals().downloadedPictures[downloaded.sprite] = r.body;
    if (picture) picture(downloaded);
}

}  // namespace mirvo
