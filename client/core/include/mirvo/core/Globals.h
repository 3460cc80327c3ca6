#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/cipher/AesCryptor.h"
#include "mirvo/core/CoreServices.h"
#include "mirvo/core/Format.h"
#include "mirvo/core/ScreenHooks.h"
#include "mirvo/core/Seating.h"
#include "mirvo/core/SessionToken.h"
#include "mirvo/core/Wallet.h"
#include "mirvo/core/WebService.h"
#include "mirvo/msgcode/MessageCode.h"
#include "mirvo/platform/Element.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/Routine.h"

namespace mirvo {

enum class ScreenName { LaunchScreen = 0, LobbyScreen = 1, GamePlayScreen = 2 };

enum class GameMode { PureTeenPatti = 0, VariationsDhamaal = 1, PrivateYaarDost = 2 };
// The mode's name as the server and the logs spell it.
const char* ToString(GameMode mode);

using TimeSpan = std::chrono::duration<double>;

// A drawable picture: the sprite name the renderer knows and, for a downloaded picture, its encoded bytes.
struct Picture {
    std::string sprite;
    std::string bytes;
    bool empty() const { return sprite.empty() && bytes.empty(); }
};

// One variation of the catalogue.
struct VariationsData {
    std::string variationCode;
    std::string variationName;
    std::string variationDescriptionEnglish;
    std::string variationDescriptionHindi;
    std::string variationDescriptionGujarati;
    std::int32_t dealType = 0;
    std::int32_t dealCardCount = 0;
    std::string lockStatus;    // "Locked" = must be bought
    Chips chipsForUnlock = 0;  // price in chips
    std::int32_t isNeedToShowTimerOnSeenBtn = 1;

    // A chip price that does not decode is written to `log` and reads as the fallback.
    static VariationsData FromJson(const Json& v, Logger& log);
};

struct CurrencyRecord {
    std::string countryName;
    std::string countryCode;
    std::string currencySymbol;
};

// The results of the first-run defaults of the four switches.
struct SwitchStates {
    bool push = true;
    bool sound = true;
    bool vibration = true;
    bool chat = true;
};

// The currency symbol shown before amounts while the user's country names none.
inline constexpr const char* kDefaultCurrency = "$";

// The session record: the signed-in user, the server's general settings, the variations catalogue, the table
// being played, device switches, countdowns, the message table and the debug log. One object for the life of
// the application, reached through GLOBALS::instance; fields are read and written directly, except the
// balance, the access token and the seat indices, which only their owners (wallet, sessionToken, seating)
// write.
class GLOBALS {
  public:
    static GLOBALS* instance;

    explicit GLOBALS(CoreServices& services);
    ~GLOBALS();
    GLOBALS(const GLOBALS&) = delete;
    GLOBALS& operator=(const GLOBALS&) = delete;

    // The password cipher with the configured key; a new object is made for each use.
    class AesCryptor : public ::mirvo::AesCryptor {
      public:
        AesCryptor();
        explicit AesCryptor(const Key& key) : ::mirvo::AesCryptor(key) {}
    };

    // ---- Screen and mode
    ScreenName currentScreenName = ScreenName::LaunchScreen;
    GameMode gameMode = GameMode::PureTeenPatti;

    // ---- Server addresses
    std::string serverURI;
    std::string localURI;
    bool isServerLive = false;
    std::string mainURI;

    // ---- The signed-in user
    std::int32_t myUserId = 0;
    std::string myUserName;
    std::string myUserType;
    std::string myEmail;
    std::string myAliasName;
    std::string myFBUserId;
    std::string myCountryCode;
    std::string myCurrency = kDefaultCurrency;
    std::string myLangCode;
    std::int32_t myReputation = 0;
    Wallet::Balance myBalance;  // written through `wallet` only
    std::int32_t myMaxChipLevel = 0;
    std::int32_t myGameWonCount = 0;
    std::int32_t myGamesPlayed = 0;
    std::string myBestHandName;
    Chips myTotalChipsBet = 0;
    Chips myAvgBetChips = 0;
    SessionToken::Header myAccessToken;  // "Bearer <token>"; written through `sessionToken` only
    std::string myReferralCode;
    std::int32_t isReferralCodeAlreadyUsed = 0;
    std::string currentUnlockVariation;
    std::vector<std::string> UnlockByUserdata;
    std::string debugUser;
    std::string myDeviceToken;
    std::string myAvatarUrl;
    Picture myAvatarTexture;
    Picture myAvatar;
    // The built-in picture of nobody in particular (the asset generator's defaultAvatarSprite role).
    Picture defaultAvatarSprite{"DefaultAvatar", {}};

    // The owners of myBalance and myAccessToken.
    Wallet wallet;
    SessionToken sessionToken;

    // ---- General settings of the server (amounts in chips, intervals in seconds)
    Chips initUserBalance = 0;
    bool currGameIsLimitTable = true;
    Chips currGameMaxBlind = 0;
    Chips currGameMaxChaal = 0;
    Chips currGameMaxBet = 0;
    Chips currGameBootAmount = 0;
    Chips currGamePotLimit = 0;
    // The general settings' boot, maximum bet and pot limit of each kind of table; `UseTableKindStakes`
    // copies the kind in `currGameIsLimitTable` into the three above.
    struct TableKindStakes {
        Chips boot = 0, maxBet = 0, potLimit = 0;
    };
    TableKindStakes limitTableStakes, noLimitTableStakes;
    void UseTableKindStakes();
    Chips currGameBootAmountForPvtTable = 0;
    std::int32_t watchVideoTimeInterval = 0;
    Chips watchVideoAmount = 0;
    Chips fbBonusAmount = 0;
    std::int32_t redeemBonusTimeInterval = 0;
    Chips redeemBonusAmount = 0;
    Chips dailyRewardChipsAmount = 0;
    Chips referralBonusChipAmount = 0;
    TimeSpan defaultClientWaitInterval{15.0};
    TimeSpan defaultClientPingTimeout{3.0};

    // ---- Variations
    std::vector<VariationsData> allVariationsDataList;
    std::vector<Element::Ptr> allVariationsDataObjectList;
    std::vector<Element::Ptr> allPagingCircleList;
    std::string currSelectedVariationCode;
    std::string currSelectedVariationName;
    std::string currSelectedVariationDescription;
    std::int32_t currSelectedVairationDealType = 0;
    std::int32_t currSelectedVariationDealCardCount = 0;
    std::int32_t isNeedToShowTimerOnSeenBtnForCurrSelectedVariation = 0;
    bool isAllVariationsTypeForPvtTable = true;
    bool isAllVariationUIDataSet = false;
    bool isAllVariationInstructionUIDataSet = false;

    // ---- The table being played
    // The seat indices are written through `seating` only.
    Seating::Index runningGameTableId;
    Seating::Index myPlayerIndex;
    Seating::Index myPlayerSeatIndex;
    Seating::Index actionPlayerIndex;
    Seating::Index currPlayerIndex;
    Seating::Index dealerPlayerIndex;
    Seating seating;
    std::int32_t currTableWinnerPlayerId = 0;
    std::string myCurrGameState;
    std::int32_t selectedTableNum = 0;
    std::int32_t selectedDeckNum = 0;
    Picture selectedTableForGameplay;
    Picture selectedDeckForGameplay;
    std::vector<Picture> allCardsSpriteList;
    std::vector<std::string> wonHandsNameList;  // message codes by hand type

    // ---- Device preferences
    bool isVibrationOn = false;
    bool isChatMessageOn = false;
    bool isPushNotificationOn = false;

    // ---- Countdowns
    std::int32_t currRedeemBonusTime = 0;
    std::int32_t currWatchVideoTime = 0;
    std::string redeemTimeStr;
    std::string watchVideoTimeStr;
    std::string initTimeRedeemBonusStr;
    std::string initTimeWatchVideoStr;

    // ---- Loading state and support
    bool isGeneralSettingsDataSet = false;
    bool isLocalDataSet = false;
    bool isProfileDataSet = false;
    std::map<std::string, std::map<std::string, std::string>> langMessagesDictionary;
    std::string sbLog;
    float splashScreenHiddenTime = 0;
    std::vector<CurrencyRecord> currencyDataFile;

    // Downloaded pictures by sprite name ("url:" + address), for the renderer.
    std::map<std::string, std::string> downloadedPictures;

    // ---- Services
    MainLoop& loop() const { return services_.loop; }
    SettingsStore& store() const { return services_.store; }
    Device& device() const { return services_.device; }
    Logger& logger() const { return services_.logger; }
    const ClientConfig& config() const { return services_.config; }
    WebServiceClient& web() { return web_; }

    // ---- Registration of the screens and the flow (each pointer may be null; the object outlives its use)
    void RegisterScreen(ScreenName name, ScreenHooks* screen);
    void RegisterLobby(LobbyHooks* lobby);
    void RegisterTable(TableHooks* table);
    void RegisterAppFlow(AppFlowHooks* flow) { appFlow_ = flow; }
    ScreenHooks* CurrentScreen() const;
    LobbyHooks* Lobby() const { return lobby_; }
    TableHooks* Table() const { return table_; }
    // Reports whether the connection layer is already waiting for the network to come back.
    std::function<bool()> isCheckingForReconnecting;

    // ---- Start-up
    // Registers the instance again and builds mainURI from serverURI.
    void Start();
    // Chooses the server from the stored isServerLive (live unless 0) and rebuilds mainURI.
    void ChooseServerFromStore();
    // The first-run defaults of the start-up step, in order; returns the four switches.
    SwitchStates ApplyStartupDefaults();
    SwitchStates ApplySwitchDefaults();
    void ApplyLanguageDefault();
    void ApplyLimitSwitchDefault();
    void ApplyGuestPictureDefault();
    void ApplyCountdownSeedDefaults();
    // The launch screen's first-run defaults: device id, display name and balance, live server.
    void ApplyLaunchScreenDefaults(const std::string& deviceToken);
    // Online start: currRedeemBonusTime = stored redeemBonusSec, and the redeem countdown starts.
    void SeedRedeemCountdownFromStore();

    // ---- Assets (a missing or unreadable file is logged and leaves the table empty)
    bool LoadHandNames(const std::string& path);
    bool LoadCurrencyTable(const std::string& path);

    // ---- Web service and account data
    void GetMyProfileWithSettingsAndVariations(bool isConnectSocketRequired);
    void ValidateToken();
    void GetMyProfile(bool isConnectSocketRequired);
    void GetGeneralSettings();
    void GetVariationsData();
    void GetAfterLoginDefaultData();
    void SetMyProfile(const Json& user, bool isConnectSocketReq);
    void SetGeneralSettings(const Json& generalSettings);
    void SetVariationsSettings(const Json& variationsSettings);
    void GetMyProfileFromLocal();
    void GetGeneralSettingsFromLocal();
    void GetMyCurrancyByCountryCode(const std::string& countryCode);
    static void ReturnUnlockNumbersFromString(const std::string& UnlockNumbersString,
                                              std::vector<std::string>& TargetList);
    // Seeds both countdowns from a profile of the combined reply or a sign-in reply and starts them.
    void SeedCountdownsFromProfile(const Json& user);
    void GetMyAvatarPic(const std::string& avatarUrl);
    void ConvertUrlToSprite(const std::string& imgUrl, Element* newSp);
    static std::string ConvertSpriteToTexture2D(const Picture& picture);
    void RefreshAvatarAfterUpdate();
    std::string GetLangMessage(std::string_view msgCode) const;
    std::string GetLangMessage(MessageCode msgCode) const { return GetLangMessage(msgCode.code); }
    // GetLangMessage followed by the placeholder replacement.
    std::string GetLangMessage(MessageCode msgCode, const MessageArgs& args) const;

    // A request failed: written to the platform log as "Exception Fired :" + error.
    void LogException(const std::string& error);
    // Offers a retry on the splash screen when it handles it, else on the screen in front.
    void OfferRetry(std::function<void()> retry);

    // ---- Alerts, popups, connectivity and the log
    void ShowMyAlertMsg(Element* myTextField, const std::string& myAlertMsg, Color colour,
                        float myAlertDisableTime);
    // The colour of refusals and validation failures: a light red that stays readable on the maroon popups.
    static constexpr Color kAlertRed{1.0f, 0.58f, 0.5f, 1.0f};
    Routine HideMyAlertMsg(Element* myTextField, float delayTime);
    bool CheckingForInternetConnectivity();
    bool CheckingForInternetConnectivityDuringReconnecting();
    void ShowNoInternetConnectionPopup();
    void HideNoInternetConnectionPopup();
    void ShowServerIssuePopup();
    void HideServerIssuePopup();
    void HideLoadingPopupFromGLOBAL();
    void createLog(std::string_view logMsg);
    std::string getLog() const;

    // ---- Bonus countdowns
    // Finds the countdown elements by name in the lobby's tree (null clears them).
    void SetLobbyElements(const Element::Ptr& lobbyRoot);
    void StartTimerForRedeemBonus();
    void StartTimerForWatchVideo();
    Routine UpdateTimerForRedeemBonus();
    Routine UpdateTimerForWatchVideo();
    void DisplayRedeemBonusAndWatchVideoInitTime();
    // Nobody signed in yet: the video button ready, the redeem button shown, no countdown title or text.
    void SetRewardButtonsReady();

    Element* redeemBonusBtn = nullptr;
    Element* redeemBonusAmountTextForBtn = nullptr;
    Element* redeemBonusTimerTitle = nullptr;
    Element* redeemBonusTimerText = nullptr;
    Element* watchVideoPlayBtn = nullptr;
    Element* watchVideoTimerBtn = nullptr;
    Element* watchVideoTimerText = nullptr;

    // Font names the renderer maps to files.
    static constexpr std::string_view kGujaratiLightFont = "gujaratiLight";

  private:
    void LoadAvatarReference(const std::string& reference, bool fromReply);
    void StoreCachedProfile();

    CoreServices& services_;
    WebServiceClient web_;
    ScreenHooks* launchScreen_ = nullptr;
    LobbyHooks* lobby_ = nullptr;
    TableHooks* table_ = nullptr;
    AppFlowHooks* appFlow_ = nullptr;
    Element::Ptr lobbyRoot_;
};

}  // namespace mirvo
