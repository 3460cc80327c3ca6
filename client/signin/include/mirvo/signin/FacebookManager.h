#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/FriendsListView.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/WebService.h"
#include "mirvo/lobby/parts/PrivateTableEntryPart.h"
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

// The conversation with the social network: the service's set-up, the sign-in and its registration with the
// game server, the granted permissions, the friends list of the table screen and the download of a user's
// picture. The single instance registers itself when it is created. Without a service nobody is signed in
// and every request fails.
class FacebookManager : public AppComponent, public PrivateTableSocial {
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

    // ---- Sign-in
    // Signs in with the social network. With `checkEMailAndFriendsPermissions` the "email" and "user_friends"
    // permissions are asked for when missing. `isFinished(true)` is called exactly once, when the sign-in and
    // the reading of the user's data are over (the registration with the game server may still be under
    // way); `error(text)` before it when something failed. A cancel with nobody signed in before shows
    // "failed_connect_with_facebook_alert" on the current screen.
    Routine FacebookConnect(FinishedCallback isFinished, ErrorCallback error,
                            bool checkEMailAndFriendsPermissions);
    // Reads the signed-in user's id, names and e-mail address, starts the download of the user's picture and
    // registers the user with the game server.
    Routine LoadFacebookData(FinishedCallback isFinished, ErrorCallback error);
    // A Graph GET whose reply must be a JSON object (with `needsId`, one with an "id"): `out` gets it, or
    // the failure is logged, reported and finished.
    Routine GraphObject(std::string query, std::string what, bool needsId,
                        std::shared_ptr<std::optional<Json>> out, FinishedCallback isFinished,
                        ErrorCallback error);
    // The "fbregistration" request, with the service's access token for the server to check.
    void SendFBLoginDataToServer(const FBUser& fbUser);
    // Posts `formData` to `reqURI` and signs the user in with the reply, half a second after the transfer.
    Routine WaitForSendFBLoginDataToServerResponse(std::string reqURI,
                                                   std::vector<std::pair<std::string, std::string>> formData);
    void FacebookLogout();
    // Half a second after the transfer the reply is handled.
    static constexpr double kRegistrationReplyDelaySeconds = 0.5;

    // The signed-in user as the social network knows it (the picture once it has arrived).
    FBUser myFBUser;
    // Set once a social sign-in was registered with the game server.
    bool isFBLoginDone = false;

    // The service is initialised again when the application returns from the background without it.
    void OnApplicationPause(bool paused);
    // 0 while the service's own screens cover the application, 1 otherwise.
    float timeScale = 1;

    // ---- Private tables
    bool SignedInToSocial() const override { return IsSignedIn(); }
    // Stores the role and the record and starts the check (nothing while offline): with the two permissions
    // granted it goes on to CreatePrivateTableAndOrGetFriends, else to a permission popup of the lobby; after
    // the allow button, or with nobody signed in, it signs in asking for them first.
    void FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(
        bool fromTableCreator, bool fromAllowPermissions, const Json& notificationRecipientData) override;
    Routine FBCheckEMailAndFriendsPermissionsFromPrivateTableCreationCoroutine(bool fromAllowPermissions);
    // The creator's stake levels, or the invitee's join with the stored record; the friends list around them.
    void CreatePrivateTableAndOrGetFriends();
    bool fromTableCreator = false;
    Json notificationRecipientData;
    // True while the check's sign-in runs.
    bool inFacebookLogin = false;

    // ---- Friends
    // Starts GetFriends; its outcome is only recorded here.
    void GetMyFBFriends() override;
    bool isGetFriendsFinished = false;
    std::string getFriendsError;
    // Graph GET of the user's e-mail address and friends; the friends go to `friendsView`.
    Routine GetFriends(FinishedCallback isFinished, ErrorCallback error);
    // The entries of the latest list, each bound to its row of `friendsView` where there is one.
    std::vector<FBUserData> myFBFriendsList;
    // Where the friends are shown; the list is only kept here while unset.
    FriendsListView* friendsView = nullptr;

    // Downloads the picture of the social user `fbUserId`; `picture` gets it, or `error` a text.
    Routine GetProfilePicture(std::string fbUserId, ErrorCallback error, PictureCallback picture);

    // ---- Sharing
    // Posts the referral link to the user's feed; the link name is the product's for a guest and the
    // referral code otherwise. A user who is not signed in to the social network signs in for this post
    // only. The post or its failure is told on the current screen (a cancel is not); `error` hears a
    // failure, and `isFinished(true)` follows in every case.
    Routine ShareMTPLink(FinishedCallback isFinished, ErrorCallback error, std::string sharableLink,
                         std::string myReferralCode, std::string msgForShare, std::string imgPathLink);

    // The Graph base address and a user's picture address on it.
    std::string GraphBase() const;
    std::string PictureUrl(const std::string& fbUserId) const;

  private:
    void InitializeService();
    void SetInFacebookLogin(bool on);
    void OnFBLoginReply(const WebReply& reply);
    // The text in the message box of the current screen: the launch screen's while it is current, the
    // lobby's otherwise.
    void ShowOnCurrentScreen(const std::string& text);
    void RefreshLobbyUserLabels();
    void BindFriendRows(const Json& friends);

    CoreApplication& app_;
    SocialService* service_;
    // An "fbregistration" is on its way.
    bool registrationPending_ = false;
};

}  // namespace mirvo
