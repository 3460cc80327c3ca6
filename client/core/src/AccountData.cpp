// The account data of GLOBALS: profile, general settings and variations from the web service, their cache
// in stored settings, the currency and unlock lists, avatars and message lookup.

#include <limits>

#include "mirvo/core/Decode.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

namespace {

// Decides in LoadAvatarReference whether a reference names a built-in guest picture or something
// to download.
constexpr std::string_view kGuestPicturePrefix = "GuestProfilePic_";
// The cached profile is loaded this long after a start with a stored token, the general settings after this.
constexpr double kLocalProfileDelay = 0.3;
// Longer than kLocalProfileDelay, so the cached profile and its currency come first;
// SetGeneralSettings skips the video amount text while the currency is empty.
constexpr double kGeneralSettingsDelay = 0.5;

// Minutes on the wire to seconds.
std::int32_t MinutesToSeconds(const Json& o, std::string_view key) {
    // Read as 64 bits so that the range checks below see the value before it is narrowed.
    std::int64_t minutes = json::Int(o, key);
    // Compared before multiplying: 35791394 minutes still fit as 2147483640 seconds, while
    // 35791395 would pass the 32-bit limit and give the maximum instead.
    if (minutes > std::numeric_limits<std::int32_t>::max() / 60)
        return std::numeric_limits<std::int32_t>::max();
    if (minutes < std::numeric_limits<std::int32_t>::min() / 60)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(minutes * 60);
}

// A chip total kept under a float key (its stored kind since the first release), read back whole.
Chips StoredChips(const SettingsStore& s, FloatKey key) {
    // Uses the Signed reading, as SetMyProfile does for the same total, so both paths treat a
    // negative total alike.
    return ReadChipsNumber(Get(s, key), ChipsSign::Signed).value;
}

}  // namespace

VariationsData VariationsData::FromJson(const Json& v, Logger& log) {
    VariationsData d;
    d.variationCode = json::Text(v, "code");
    d.variationName = json::Text(v, "name");
    d.variationDescriptionEnglish = json::Text(v, "description");
    d.variationDescriptionHindi = json::Text(v, "description_hindi");
    d.variationDescriptionGujarati = json::Text(v, "description_gujarati");
    d.dealType = Int32(v, "deal_type");
    d.dealCardCount = Int32(v, "deal_card_count");
    d.lockStatus = json::Text(v, "eIsLocked");
    d.chipsForUnlock = ReadAmount(v, "iChipsToUnlock", log);
    // Not taken from the reply: each variation starts with the timer shown.
    d.isNeedToShowTimerOnSeenBtn = 1;
    return d;
}

// ---- Requests

void GLOBALS::GetMyProfileWithSettingsAndVariations(bool isConnectSocketRequired) {
    // One request brings profile, settings and variations. An accepted reply is applied in that
    // order, then the countdowns start, the splash goes and GameStart picks the screen. A failed
    // reply or one without a user record stops before GameStart and offers a retry.
    if (lobby_) lobby_->ShowLoadingPopup();
    web_.Get("me/profileWithSettingsAndVariations", [this, isConnectSocketRequired](const WebReply& r) {
        if (r.failed) {
            // No reply or not JSON: nothing is applied; the user can try again.
            if (lobby_) lobby_->HideLoadingPopup();
            // The retry repeats the whole request with the same connection choice.
            OfferRetry([this, isConnectSocketRequired] {
                GetMyProfileWithSettingsAndVariations(isConnectSocketRequired);
            });
            return;
        }
        if (r.status) {
            const Json* user = json::Find(r.data, "user");
            if (!user || !user->is_object()) {
                // Accepted but without a profile: nothing is applied or cached over.
                LogException("profile reply without a user record");
                if (lobby_) lobby_->HideLoadingPopup();
                OfferRetry([this, isConnectSocketRequired] {
                    GetMyProfileWithSettingsAndVariations(isConnectSocketRequired);
                });
                return;
            }
            const Json* settings = json::Find(r.data, "generalSettings");
            const Json* variations = json::Find(r.data, "variations");
            // Goes before the settings because it derives myCurrency from the country, and
            // SetGeneralSettings needs the currency for its amount text.
            SetMyProfile(*user, isConnectSocketRequired);
            if (settings) SetGeneralSettings(*settings);
            if (variations) SetVariationsSettings(*variations);
            // Has to follow the settings: the countdowns are worked out from the intervals
            // SetGeneralSettings has just set.
            SeedCountdownsFromProfile(*user);
            if (appFlow_) appFlow_->HideSplashScreen();
        } else if (lobby_) {
            // A reply that arrived but was refused ends the session, unlike a failed request,
            // which leaves the sign-in alone.
            lobby_->SignOut();
        }
        // Reached after both an accepted and a refused reply, so the first screen is chosen with
        // the session already applied or signed out.
        if (appFlow_) appFlow_->GameStart();
    });
}

// The token is tested by using it: the full profile request either applies the account or, when
// refused, signs the user out.
void GLOBALS::ValidateToken() {
    GetMyProfileWithSettingsAndVariations(true);
    if (lobby_) lobby_->ShowLoadingPopup();
}

// Refreshes the profile alone. Here the reply's data is the user record itself, not a "user"
// member, and neither the countdowns nor the screen choice are touched.
void GLOBALS::GetMyProfile(bool isConnectSocketRequired) {
    if (lobby_) lobby_->ShowLoadingPopup();
    web_.Get("me/profile", [this, isConnectSocketRequired](const WebReply& r) {
        if (r.failed) {
            if (lobby_) lobby_->HideLoadingPopup();
            OfferRetry([this, isConnectSocketRequired] { GetMyProfile(isConnectSocketRequired); });
            return;
        }
        if (!r.status) return;
        if (!r.data.is_object()) {
            LogException("profile reply without a user record");
            if (lobby_) lobby_->HideLoadingPopup();
            return;
        }
        SetMyProfile(r.data, isConnectSocketRequired);
    });
}

void GLOBALS::GetGeneralSettings() {
    web_.Get("me/generalsettings", [this](const WebReply& r) {
        if (r.failed) {
            OfferRetry([this] { GetGeneralSettings(); });
            return;
        }
        // The status is not looked at here; SetGeneralSettings keeps the held values when the data
        // is not an object.
        SetGeneralSettings(r.data);
    });
}

void GLOBALS::GetVariationsData() {
    web_.Get("me/variations", [this](const WebReply& r) {
        if (r.failed) {
            OfferRetry([this] { GetVariationsData(); });
            return;
        }
        // Refused (nobody signed in yet, say): the catalogue comes with the sign-in instead.
        if (!r.status) {
            logger().Write("Variations not sent: " +
                           (r.message.empty() ? std::string("refused") : r.message));
            return;
        }
        SetVariationsSettings(r.data);
    });
}

// Fills the screens from the cache first and then asks the web service for fresh settings; the
// profile itself is not requested here.
void GLOBALS::GetAfterLoginDefaultData() {
    loop().Invoke(this, "GetMyProfileFromLocal", kLocalProfileDelay, [this] { GetMyProfileFromLocal(); });
    loop().Invoke(this, "GetGeneralSettings", kGeneralSettingsDelay, [this] { GetGeneralSettings(); });
}

// ---- Applying replies

void GLOBALS::SetMyProfile(const Json& user, bool isConnectSocketReq) {
    myCountryCode = json::Text(user, "country");
    myUserId = Int32(user, "id");
    myFBUserId = json::Text(user, "fb_id");
    myUserType = json::Text(user, "user_type");
    myEmail = json::Text(user, "email");
    myAliasName = json::Text(user, "aliasname");
    myReputation = Int32(user, "reputation");
    // The wallet also stores the balance, which is why StoreCachedProfile leaves it out.
    wallet.Set(ReadAmount(user, "balance", logger(), ChipsSign::Signed));
    myMaxChipLevel = Int32(user, "max_chip_level");
    myGameWonCount = Int32(user, "game_won_count");
    myGamesPlayed = Int32(user, "games_played");
    {
        // The id is used as an index into wonHandsNameList; a negative id, or one equal to the
        // list's size or above, gives an empty name.
        std::int64_t hand = json::Int(user, "best_hand_id");
        myBestHandName = hand >= 0 && static_cast<std::size_t>(hand) < wonHandsNameList.size()
                             ? wonHandsNameList[static_cast<std::size_t>(hand)]
                             : std::string();
    }
    myTotalChipsBet = ReadAmount(user, "total_chips_bet", logger(), ChipsSign::Signed);
    {
        std::int64_t count = json::Int(user, "total_bet_count");
        // Avoids dividing by zero for a user without bets: a total of 5000 with count 0 averages
        // 5000, and with count 4 it averages 1250.
        if (count == 0) count = 1;
        const Chips total = myTotalChipsBet;
        // Dividing the lowest value by -1 has no representable result, so that one pair gives 0.
        // Other divisions drop the remainder.
        myAvgBetChips = (count == -1 && total == std::numeric_limits<Chips>::min()) ? 0 : total / count;
    }
    // A reply without a token (the plain profile read) keeps the session's token.
    sessionToken.Renew(json::Text(user, "token"));
    myReferralCode = json::Text(user, "vReferCode");
    isReferralCodeAlreadyUsed = Int32(user, "bReferUsed");
    currentUnlockVariation = json::Text(user, "vUnlockedVariations");
    debugUser = json::Text(user, "debug_user");

    // The list must be refreshed before the lobby redraws its marks on the next step.
    ReturnUnlockNumbersFromString(currentUnlockVariation, UnlockByUserdata);
    if (lobby_) lobby_->RefreshUnlockedVariationMarks();

    GetMyCurrancyByCountryCode(myCountryCode);
    myUserName = json::Text(user, "username");

    // An avatar missing from the reply keeps the one held.
    if (std::string avatar = json::Text(user, "avatar"); !avatar.empty()) {
        // Set before StoreCachedProfile runs, so the cache receives the new reference.
        myAvatarUrl = avatar;
        LoadAvatarReference(myAvatarUrl, true);
    }

    // Placed after the fields above are assigned; run earlier, it would cache values of the
    // previous profile.
    StoreCachedProfile();

    // Comes after the token renewal, so a connection opened here can use the token this reply
    // brought.
    if (isConnectSocketReq && lobby_) lobby_->ConnectGlobalSocketIfNeeded();
    // Raised before the lobby is told, so its handler already finds the profile marked as set.
    isProfileDataSet = true;
    if (lobby_) {
        lobby_->OnProfileApplied();
        lobby_->HideLoadingPopup();
    }
}

void GLOBALS::LoadAvatarReference(const std::string& reference, bool fromReply) {
    if (reference.empty() || reference.starts_with(kGuestPicturePrefix)) {
        // A reply names the guest picture; the cache load shows the one chosen on this device.
        if (fromReply && !reference.empty()) Set(store(), keys::currentGuestProfilePicValue, reference);
        // Read back from the store so that a reply and a cache load show the picture from the same
        // source.
        std::string picture = Get(store(), keys::currentGuestProfilePicValue);
        if (lobby_) lobby_->ShowGuestProfilePicture(picture);
        return;
    }
    // Social pictures are full addresses under the configured Graph base.
    if (reference.starts_with(config().GraphBase(isServerLive ? serverURI : localURI))) {
        GetMyAvatarPic(reference);
    } else {
        // Any other reference counts as a path on the server and is appended as it is; no slash is
        // added between the two parts.
        GetMyAvatarPic(serverURI + reference);
    }
}

// Writes the profile fields that GetMyProfileFromLocal reads back. Balance, currency and access
// token are missing on purpose from this list of writes: Wallet, GetMyCurrancyByCountryCode and
// SessionToken store them.
void GLOBALS::StoreCachedProfile() {
    auto& s = store();
    Set(s, keys::myCountryCode, myCountryCode);
    Set(s, keys::myUserId, myUserId);
    Set(s, keys::myFBUserId, myFBUserId);
    Set(s, keys::myUserName, myUserName);
    Set(s, keys::myUserType, myUserType);
    Set(s, keys::myEmail, myEmail);
    Set(s, keys::myAliasName, myAliasName);
    Set(s, keys::myLangCode, myLangCode);
    Set(s, keys::myReputation, myReputation);
    Set(s, keys::myMaxChipLevel, myMaxChipLevel);
    Set(s, keys::myGameWonCount, myGameWonCount);
    Set(s, keys::myGamesPlayed, myGamesPlayed);
    Set(s, keys::myBestHandName, myBestHandName);
    // A double holds whole numbers exactly up to 2^53, so a larger total may come back slightly
    // rounded.
    Set(s, keys::myTotalChipsBet, static_cast<double>(myTotalChipsBet));
    // GetMyProfileFromLocal reads the average from this same key; changing only one side would
    // lose the cached average.
    Set(s, keys::myGameDisconnectedCount, static_cast<double>(myAvgBetChips));
    Set(s, keys::myAvatarUrl, myAvatarUrl);
    Set(s, keys::myReferralCode, myReferralCode);
    Set(s, keys::isReferralCodeAlreadyUsed, isReferralCodeAlreadyUsed);
}

// Copies the stakes of the chosen table kind into the current-game fields. These are copies, so
// this has to run again after the kind or either set of stakes changes.
void GLOBALS::UseTableKindStakes() {
    const TableKindStakes& k = currGameIsLimitTable ? limitTableStakes : noLimitTableStakes;
    currGameBootAmount = k.boot;
    currGameMaxBet = k.maxBet;
    currGamePotLimit = k.potLimit;
}

void GLOBALS::SetGeneralSettings(const Json& g) {
    if (!g.is_object()) {
        // A refusal carries no settings; the ones held and cached stay.
        logger().Write("General settings reply has no settings record; the settings are kept");
        return;
    }
    Logger& log = logger();
    // From here each amount is replaced by what the reply gives; only the two time spans near the
    // end are checked before they replace the held ones.
    initUserBalance = ReadAmount(g, "INITIAL_USER_BALANCE", log);
    // The blind and chaal limits and the table stakes are not cached, so
    // GetGeneralSettingsFromLocal cannot bring them back.
    currGameMaxBlind = ReadAmount(g, "MAX_BLIND", log);
    currGameMaxChaal = ReadAmount(g, "MAX_CHAAL", log);
    // Both kinds are kept, so a switch of table kind needs no new request.
    limitTableStakes = {ReadAmount(g, "LIMIT_BOOT", log), ReadAmount(g, "LIMIT_BET", log),
                        ReadAmount(g, "LIMIT_POT", log)};
    noLimitTableStakes = {ReadAmount(g, "NO_LIMIT_BOOT", log), ReadAmount(g, "NO_LIMIT_BET", log),
                          ReadAmount(g, "NO_LIMIT_POT", log)};
    // Needs both sets of stakes above, since it copies one of them.
    UseTableKindStakes();
    watchVideoTimeInterval = MinutesToSeconds(g, "WATCHING_VIDEO_INTERVAL");
    watchVideoAmount = ReadAmount(g, "WATCHING_VIDEO_AMOUNT", log);
    fbBonusAmount = ReadAmount(g, "FB_CONVERT_OR_REGISTER_AMOUNT", log);
    redeemBonusTimeInterval = MinutesToSeconds(g, "REDEEM_BONUS_CHIP_TIMING");
    redeemBonusAmount = ReadAmount(g, "REDEEM_BONUS_CHIP_AMOUNT", log);
    dailyRewardChipsAmount = ReadAmount(g, "DAILY_REWARDS_CHIP_AMOUNT", log);
    referralBonusChipAmount = ReadAmount(g, "REFERRAL_BONUS_AMOUNT", log);

    if (!myCurrency.empty() && lobby_)
        lobby_->SetWatchVideoAmountText(myCurrency + FormatAmount(watchVideoAmount));

    auto& s = store();
    // The fields are stored, not the raw reply, so intervals go in as seconds and are read back
    // without another conversion.
    Set(s, keys::INITIAL_USER_BALANCE, initUserBalance);
    Set(s, keys::WATCHING_VIDEO_INTERVAL, watchVideoTimeInterval);
    Set(s, keys::WATCHING_VIDEO_AMOUNT, watchVideoAmount);
    Set(s, keys::FB_CONVERT_OR_REGISTER_AMOUNT, fbBonusAmount);
    Set(s, keys::REDEEM_BONUS_CHIP_TIMING, redeemBonusTimeInterval);
    Set(s, keys::REDEEM_BONUS_CHIP_AMOUNT, redeemBonusAmount);
    Set(s, keys::DAILY_REWARDS_CHIP_AMOUNT, dailyRewardChipsAmount);
    Set(s, keys::REFERRAL_BONUS_AMOUNT, referralBonusChipAmount);

    // A missing or non-positive value keeps the time span held (a zero wait or ping time-out would break the
    // connection's heartbeat).
    if (std::int64_t wait = json::Int(g, "DEFAULT_CLIENT_WAIT_INTERVAL"); wait > 0)
        defaultClientWaitInterval = TimeSpan(static_cast<double>(wait));
    if (std::int64_t ping = json::Int(g, "DEFAULT_CLIENT_PING_TIMEOUT"); ping > 0)
        defaultClientPingTimeout = TimeSpan(static_cast<double>(ping));
    // Set at the end, and only for a reply that held a settings record.
    isGeneralSettingsDataSet = true;
}

void GLOBALS::SetVariationsSettings(const Json& variationsSettings) {
    if (!variationsSettings.is_array()) {
        logger().Write("Variations reply is not a list; the catalogue is kept");
        return;
    }
    // The old entries end here, so nothing may hold on to a reference into the list across this
    // call. An empty list from the server empties the catalogue.
    allVariationsDataList.clear();
    for (const auto& v : variationsSettings)
        allVariationsDataList.push_back(VariationsData::FromJson(v, logger()));
    // Both screens rebuild from the finished list; doing it inside the loop would show a partial
    // catalogue.
    if (table_) table_->RebuildVariationButtons();
    if (lobby_) lobby_->RebuildVariationCatalogue();
}

void GLOBALS::SeedCountdownsFromProfile(const Json& user) {
    // Interval less the seconds the profile reports: 10800 - 4000 leaves 6800. The subtraction is
    // done in 64 bits and narrowed afterwards; a reported value above the interval gives a
    // negative result.
    currRedeemBonusTime =
        ToInt32(std::int64_t{redeemBonusTimeInterval} - json::Int(user, "redeem_bonus_sec"));
    // Starts after the remaining time is set.
    StartTimerForRedeemBonus();
    currWatchVideoTime = ToInt32(std::int64_t{watchVideoTimeInterval} - json::Int(user, "watch_video_sec"));
    StartTimerForWatchVideo();
}

// ---- The cache

void GLOBALS::GetMyProfileFromLocal() {
    if (lobby_) lobby_->SetBalanceText(wallet.Text(myCurrency));
    auto& s = store();
    myCurrency = Get(s, keys::myCurrency);
    myCountryCode = Get(s, keys::myCountryCode);
    // Stored integers are 64 bits wide while these fields take 32, hence the ToInt32 on each of
    // them.
    myUserId = ToInt32(Get(s, keys::myUserId));
    myFBUserId = Get(s, keys::myFBUserId);
    myUserName = Get(s, keys::myUserName);
    myUserType = Get(s, keys::myUserType);
    myEmail = Get(s, keys::myEmail);
    myAliasName = Get(s, keys::myAliasName);
    myLangCode = Get(s, keys::myLangCode);
    myReputation = ToInt32(Get(s, keys::myReputation));
    wallet.Restore();  // an unusable stored balance keeps the held one
    myMaxChipLevel = ToInt32(Get(s, keys::myMaxChipLevel));
    myGameWonCount = ToInt32(Get(s, keys::myGameWonCount));
    myGamesPlayed = ToInt32(Get(s, keys::myGamesPlayed));
    myBestHandName = Get(s, keys::myBestHandName);
    myTotalChipsBet = StoredChips(s, keys::myTotalChipsBet);
    myAvgBetChips = StoredChips(s, keys::myGameDisconnectedCount);
    myAvatarUrl = Get(s, keys::myAvatarUrl);
    myReferralCode = Get(s, keys::myReferralCode);
    isReferralCodeAlreadyUsed = ToInt32(Get(s, keys::isReferralCodeAlreadyUsed));
    // The cache has no currency until a country has matched; the default fills in before the lobby
    // is told below.
    if (myCurrency.empty()) myCurrency = kDefaultCurrency;

    // Passing false leaves the stored guest picture alone, so the user's own choice is shown.
    LoadAvatarReference(myAvatarUrl, false);

    if (lobby_) {
        lobby_->OnLocalProfileLoaded();
        lobby_->HideLoadingPopup();
    }
    // Raised after the lobby calls, so their handlers still see the earlier value.
    isLocalDataSet = true;
}

void GLOBALS::GetGeneralSettingsFromLocal() {
    auto& s = store();
    initUserBalance = Get(s, keys::INITIAL_USER_BALANCE);
    // Already in seconds, so MinutesToSeconds must not be applied again.
    watchVideoTimeInterval = ToInt32(Get(s, keys::WATCHING_VIDEO_INTERVAL));
    watchVideoAmount = Get(s, keys::WATCHING_VIDEO_AMOUNT);
    fbBonusAmount = Get(s, keys::FB_CONVERT_OR_REGISTER_AMOUNT);
    redeemBonusTimeInterval = ToInt32(Get(s, keys::REDEEM_BONUS_CHIP_TIMING));
    redeemBonusAmount = Get(s, keys::REDEEM_BONUS_CHIP_AMOUNT);
    dailyRewardChipsAmount = Get(s, keys::DAILY_REWARDS_CHIP_AMOUNT);
    referralBonusChipAmount = Get(s, keys::REFERRAL_BONUS_AMOUNT);
    // Replaces a zero amount in memory only; the stored value stays as it was.
    if (watchVideoAmount == 0) watchVideoAmount = 1000;
    // The symbol comes from myCurrency as held now, so the currency should be loaded before this
    // runs.
    if (lobby_) lobby_->SetWatchVideoAmountText(myCurrency + FormatAmount(watchVideoAmount));
}

void GLOBALS::GetMyCurrancyByCountryCode(const std::string& countryCode) {
    // The first row with the code wins. Without a match the held currency and its stored copy both
    // stay.
    for (const auto& r : currencyDataFile) {
        if (r.countryCode == countryCode) {
            myCurrency = r.currencySymbol;
            // Stored at once because StoreCachedProfile does not write the currency.
            Set(store(), keys::myCurrency, myCurrency);
            return;
        }
    }
}

void GLOBALS::ReturnUnlockNumbersFromString(const std::string& text, std::vector<std::string>& list) {
    // An empty text leaves the list as it was instead of clearing it.
    if (text.empty()) return;
    list.clear();
    std::size_t start = 0;
    // Cuts at each comma without trimming or skipping: "3,7,12" gives "3", "7" and "12", while
    // "3,,7" has an empty item in the middle and "3," one at the end.
    while (true) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            // The piece after the last comma, or the whole text when there is no comma.
            list.push_back(text.substr(start));
            return;
        }
        list.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// ---- Avatars

void GLOBALS::GetMyAvatarPic(const std::string& avatarUrl) {
    if (avatarUrl.empty()) return;
    web_.FetchBytes(avatarUrl, [this, avatarUrl](std::optional<std::string> bytes) {
        // A failed download keeps the picture held so far.
        if (!bytes) return;
        // The address doubles as the picture's name, so fetching the same address again replaces
        // its entry instead of adding another.
        std::string sprite = "url:" + avatarUrl;
        // The bytes are filed before the name is handed out, so a lookup by that name finds them.
        downloadedPictures[sprite] = *bytes;
        myAvatarTexture = Picture{sprite, *bytes};
        myAvatar = myAvatarTexture;
        if (lobby_) {
            lobby_->HideLoadingPopup();
            lobby_->OnAvatarDownloaded();
        }
    });
}

void GLOBALS::ConvertUrlToSprite(const std::string& imgUrl, Element* newSp) {
    if (imgUrl.empty() || !newSp) return;
    // The download may outlast the element. A weak pointer neither keeps it alive nor leaves a
    // dangling pointer in the completion.
    std::weak_ptr<Element> target = newSp->weak_from_this();
    web_.FetchBytes(imgUrl, [this, imgUrl, target](std::optional<std::string> bytes) {
        if (!bytes) return;
        std::string sprite = "url:" + imgUrl;
        downloadedPictures[sprite] = *bytes;
        // The picture is kept in downloadedPictures even when the element is gone and this step is
        // skipped.
        if (auto e = target.lock()) e->Image().sprite = sprite;
    });
}

std::string GLOBALS::ConvertSpriteToTexture2D(const Picture& picture) {
    // Hands back a copy of the bytes as held; no decoding or conversion takes place.
    return picture.bytes;
}

void GLOBALS::RefreshAvatarAfterUpdate() {
    // Each screen is optional, so whichever is registered gets the picture held at this moment.
    if (launchScreen_) launchScreen_->ShowMyAvatar(myAvatar);
    if (lobby_) lobby_->ShowMyAvatar(myAvatar);
}

// ---- Messages

std::string GLOBALS::GetLangMessage(std::string_view msgCode) const {
    // Looks up the language first and then the code. An unknown language or code gives an empty
    // text, with no fallback to another language.
    auto lang = langMessagesDictionary.find(myLangCode);
    if (lang == langMessagesDictionary.end()) return "";
    auto it = lang->second.find(std::string(msgCode));
    return it == lang->second.end() ? std::string() : it->second;
}

std::string GLOBALS::GetLangMessage(MessageCode msgCode, const MessageArgs& args) const {
    // Placeholders are filled after the lookup, so the arguments apply to the text of the current
    // language.
    return ReplacePlaceholders(GetLangMessage(msgCode.code), args);
}

}  // namespace mirvo
