#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/Globals.h"
#include "mirvo/platform/Element.h"
#include "mirvo/platform/Routine.h"
#include "mirvo/platform/SocialService.h"

namespace mirvo {

// One user of the social network.
struct FBUser {
    std::string id;
    std::string fullName;
    std::string firstName;
    std::string profilePicUrl;
    Picture profilePicTexture;  // empty until the picture arrives
    std::string email;
    std::vector<std::string> friendsIds;
    std::vector<FBUser> friends;

    FBUser() = default;
    FBUser(std::string id, std::string fullName, std::string email)
        : id(std::move(id)), fullName(std::move(fullName)), email(std::move(email)) {}
    FBUser(std::string id, std::string firstName) : id(std::move(id)), firstName(std::move(firstName)) {}
};

// One entry of the table screen's friends list, with the row's invite button and its sent mark.
struct FBUserData {
    std::string id;
    std::string fullName;
    std::string firstName;
    std::string profilePicUrl;
    Picture profilePicTexture;
    std::string email;
    std::weak_ptr<Element> sendRequestBtn;
    std::weak_ptr<Element> sendReqSuccessImage;
};

// The conversation with the social network: the service's set-up, the granted permissions, the friends list
// of the table screen and the download of a user's picture. The single instance registers itself when it is
// created. Without a service nobody is signed in and every request fails.
class FacebookManager : public AppComponent {
  public:
    using FinishedCallback = std::function<void(bool)>;
    using ErrorCallback = std::function<void(const std::string&)>;
    using PictureCallback = std::function<void(const Picture&)>;

    static FacebookManager* instance;

    FacebookManager(CoreApplication& app, SocialService* service);
    ~FacebookManager() override;
    FacebookManager(const FacebookManager&) = delete;
    FacebookManager& operator=(const FacebookManager&) = delete;

    // The permission queries. A token with fewer than 2 granted permissions (only the basic profile) grants
    // nothing.
    class Permissions {
      public:
        explicit Permissions(const FacebookManager& owner) : owner_(owner) {}
        bool EmailPermitted() const { return GetPermission("email"); }
        bool FriendsPermitted() const { return GetPermission("user_friends"); }
        bool FriendsAndEMailPermitted() const { return EmailPermitted() && FriendsPermitted(); }
        bool GetPermission(std::string_view permission) const;
        // The permissions granted to the current token; empty when nobody is signed in.
        std::vector<std::string> Get() const;

      private:
        const FacebookManager& owner_;
    };
    const Permissions FacebookPermissions{*this};

    SocialService* service() const { return service_; }
    bool IsSignedIn() const { return service_ && service_->IsSignedIn(); }

    // The service is initialised again when the application returns from the background without it.
    void OnApplicationPause(bool paused);
    // 0 while the service's own screens cover the application, 1 otherwise.
    float timeScale = 1;

    // ---- Friends
    // Starts GetFriends; its outcome is only recorded here.
    void GetMyFBFriends();
    bool isGetFriendsFinished = false;
    std::string getFriendsError;
    // Graph GET of the user's e-mail address and friends; the friends go to the table screen's list.
    Routine GetFriends(FinishedCallback isFinished, ErrorCallback error);
    // The entries of the table screen's list, in the order of its rows.
    std::vector<FBUserData> myFBFriendsList;

    // Downloads the picture of the social user `fbUserId`; `picture` gets it, or `error` a text.
    Routine GetProfilePicture(std::string fbUserId, ErrorCallback error, PictureCallback picture);

    // The Graph base address and a user's picture address on it.
    std::string GraphBase() const;
    std::string PictureUrl(const std::string& fbUserId) const;

  private:
    void InitializeService();
    void BindFriendRows(const Json& friends);

    CoreApplication& app_;
    SocialService* service_;
};

}  // namespace mirvo
