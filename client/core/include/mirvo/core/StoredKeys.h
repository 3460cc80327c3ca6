/*
 * Gives the client's stored settings typed keys, so that a value goes through the store's integer,
 * float or text call according to the kind of its key. A caller hands a key from the keys
 * namespace to Get or Set, and the compiler picks the overload by the key's type. No state is kept
 * here: values live in the SettingsStore passed in, under the text of the key. The account-data
 * code writes many of them after a web reply and reads them back later, so both sides have to use
 * the same key.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mirvo/platform/SettingsStore.h"

namespace mirvo {

// A stored-setting key together with the type of value it holds.
template <class T>
struct StoredKey {
    // A view that owns nothing, so the text must outlive the key; the keys below point at string
    // literals, which last for the whole run.
    std::string_view name;
    // Lets a key be passed where a bare name is wanted, but the value type is lost on the way and
    // is no longer checked.
    constexpr operator std::string_view() const { return name; }
};

using IntKey = StoredKey<std::int64_t>;
using FloatKey = StoredKey<double>;
using TextKey = StoredKey<std::string>;

// Returns 64 bits; callers with 32-bit fields narrow the result themselves, as the profile cache
// does with ToInt32.
inline std::int64_t Get(const SettingsStore& s, IntKey k) {
    return s.GetInt(k.name);
}
inline double Get(const SettingsStore& s, FloatKey k) {
    return s.GetFloat(k.name);
}
inline std::string Get(const SettingsStore& s, TextKey k) {
    return s.GetString(k.name);
}
// The key alone picks this overload, so a fractional value given with an IntKey is converted
// silently: 2.5 would be stored as 2.
inline void Set(SettingsStore& s, IntKey k, std::int64_t v) {
    s.SetInt(k.name, v);
}
inline void Set(SettingsStore& s, FloatKey k, double v) {
    s.SetFloat(k.name, v);
}
inline void Set(SettingsStore& s, TextKey k, std::string_view v) {
    s.SetString(k.name, v);
}

// Every key the client reads or writes. Guards (isDefault...Set) are set to 1 once and never cleared, except
// isDefaultAccessTokenSet, which sign-out deletes.
namespace keys {

// Sign-in.
inline constexpr IntKey isDefaultAccessTokenSet{"isDefaultAccessTokenSet"};
inline constexpr TextKey myAccessToken{"myAccessToken"};  // secret: "Bearer " + token
inline constexpr TextKey userLastClickedBtnType{"userLastClickedBtnType"};
inline constexpr IntKey isLogoutBtnPressed{"isLogoutBtnPressed"};

// Switches and their guards.
inline constexpr IntKey isDefaultPushNotificationSet{"isDefaultPushNotificationSet"};
inline constexpr IntKey isPushNotificationOn{"isPushNotificationOn"};
inline constexpr IntKey isDefaultSoundSet{"isDefaultSoundSet"};
inline constexpr IntKey isSoundOn{"isSoundOn"};
inline constexpr IntKey isDefaultVibrationSet{"isDefaultVibrationSet"};
inline constexpr IntKey isVibrationOn{"isVibrationOn"};
inline constexpr IntKey isDefaultChatMessageSet{"isDefaultChatMessageSet"};
inline constexpr IntKey isChatMessageOn{"isChatMessageOn"};
inline constexpr IntKey isDefaultLanguageSet{"isDefaultLanguageSet"};
// Selects the language's message table in GetLangMessage and is written again with the cached
// profile.
inline constexpr TextKey myLangCode{"myLangCode"};
inline constexpr IntKey isDefaultCurrGameIsLimitTableSet{"isDefaultCurrGameIsLimitTableSet"};
inline constexpr IntKey currGameIsLimitTable{"currGameIsLimitTable"};
inline constexpr IntKey isDefaultGuestProfilePicSet{"isDefaultGuestProfilePicSet"};
// A guest picture named by a profile reply replaces this choice; a load from the cache only reads
// it.
inline constexpr TextKey currentGuestProfilePicValue{"currentGuestProfilePicValue"};
inline constexpr IntKey isDefaultRedeemBonusSecSet{"isDefaultRedeemBonusSecSet"};
inline constexpr IntKey redeemBonusSec{"redeemBonusSec"};
inline constexpr IntKey isDefaultWatchVideoTimeSecSet{"isDefaultWatchVideoTimeSecSet"};
inline constexpr IntKey watchVideoTimeSec{"watchVideoTimeSec"};
inline constexpr IntKey isDefaultDeviceTokenSet{"isDefaultDeviceTokenSet"};
inline constexpr TextKey myDeviceToken{"myDeviceToken"};
inline constexpr IntKey isDefaultMyBalanceSet{"isDefaultMyBalanceSet"};
inline constexpr IntKey isDefaultServerSet{"isDefaultServerSet"};
inline constexpr IntKey isServerLive{"isServerLive"};
inline constexpr IntKey isDefaultWatchVideoBtnUISet{"isDefaultWatchVideoBtnUISet"};

// Cached profile.
inline constexpr TextKey myUserName{"myUserName"};
inline constexpr TextKey myBalance{"myBalance"};  // decimal text of a whole number
inline constexpr TextKey myCountryCode{"myCountryCode"};
inline constexpr TextKey myFBUserId{"myFBUserId"};
inline constexpr TextKey myUserType{"myUserType"};
inline constexpr TextKey myEmail{"myEmail"};
inline constexpr TextKey myAliasName{"myAliasName"};
inline constexpr TextKey myBestHandName{"myBestHandName"};
// Holds a guest picture name, a full address or a server path, told apart by prefix when the
// picture is loaded.
inline constexpr TextKey myAvatarUrl{"myAvatarUrl"};
inline constexpr TextKey myReferralCode{"myReferralCode"};
inline constexpr IntKey myUserId{"myUserId"};
inline constexpr IntKey myReputation{"myReputation"};
inline constexpr IntKey myMaxChipLevel{"myMaxChipLevel"};
inline constexpr IntKey myGameWonCount{"myGameWonCount"};
inline constexpr IntKey myGamesPlayed{"myGamesPlayed"};
inline constexpr IntKey isReferralCodeAlreadyUsed{"isReferralCodeAlreadyUsed"};
inline constexpr FloatKey myTotalChipsBet{"myTotalChipsBet"};
inline constexpr FloatKey myGameDisconnectedCount{"myGameDisconnectedCount"};  // holds myAvgBetChips
// Written when a country match is found, apart from the rest of the cached profile.
inline constexpr TextKey myCurrency{"myCurrency"};

// Cached general settings (intervals in seconds).
inline constexpr IntKey INITIAL_USER_BALANCE{"INITIAL_USER_BALANCE"};
// Already converted when stored: 30 minutes in the reply are kept as 1800.
inline constexpr IntKey WATCHING_VIDEO_INTERVAL{"WATCHING_VIDEO_INTERVAL"};
inline constexpr IntKey WATCHING_VIDEO_AMOUNT{"WATCHING_VIDEO_AMOUNT"};
inline constexpr IntKey FB_CONVERT_OR_REGISTER_AMOUNT{"FB_CONVERT_OR_REGISTER_AMOUNT"};
inline constexpr IntKey REDEEM_BONUS_CHIP_TIMING{"REDEEM_BONUS_CHIP_TIMING"};
inline constexpr IntKey REDEEM_BONUS_CHIP_AMOUNT{"REDEEM_BONUS_CHIP_AMOUNT"};
inline constexpr IntKey DAILY_REWARDS_CHIP_AMOUNT{"DAILY_REWARDS_CHIP_AMOUNT"};
inline constexpr IntKey REFERRAL_BONUS_AMOUNT{"REFERRAL_BONUS_AMOUNT"};

// Lobby choices and avatars.
inline constexpr IntKey isSelect{"isSelect"};
inline constexpr IntKey table{"table"};
inline constexpr IntKey deck{"deck"};
inline constexpr IntKey isSetCustomAvatar{"isSetCustomAvatar"};
inline constexpr TextKey myAvatarPath{"myAvatarPath"};
inline constexpr IntKey isSetFBCustomAvatar{"isSetFBCustomAvatar"};
inline constexpr TextKey FBCustomAvatarUrl{"FBCustomAvatarUrl"};
inline constexpr TextKey persistGuestName{"persistGuestName"};
inline constexpr IntKey EMailAndFriendsPermissionsRequested{"EMailAndFriendsPermissionsRequested"};

// First-run values.
inline constexpr std::string_view kDefaultLangCode = "en";
// Carries the prefix by which LoadAvatarReference knows a guest picture from one to download.
inline constexpr std::string_view kDefaultGuestProfilePic = "GuestProfilePic_1";
inline constexpr std::int64_t kDefaultRedeemBonusSec = 10800;
inline constexpr std::int64_t kDefaultWatchVideoTimeSec = 1800;
inline constexpr std::string_view kDefaultUserName = "MirvoTeenPatti";
// Text rather than a number because myBalance is a TextKey.
inline constexpr std::string_view kDefaultBalance = "100000";

}  // namespace keys
}  // namespace mirvo
