/*
 * Holds the session state shared by the screens: server address, stored settings, loaded tables
 * and the current screen. Defaults are written to the store once, each behind its own guard key,
 * and later runs read back what the user left there. Popup and retry requests go through
 * CurrentScreen, which picks the registered screen matching currentScreenName and may yield null.
 * Timers and routines are started with this object as owner, so the destructor can stop them
 * together.
 */
#include "mirvo/core/Globals.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "mirvo/core/MultiLangualManager.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

const char* ToString(GameMode mode) {
    switch (mode) {
        case GameMode::PureTeenPatti:
            return "PureTeenPatti";
        case GameMode::VariationsDhamaal:
            return "VariationsDhamaal";
        case GameMode::PrivateYaarDost:
            return "PrivateYaarDost";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "Unknown";
}

GLOBALS* GLOBALS::instance = nullptr;

GLOBALS::GLOBALS(CoreServices& services)
    : wallet(myBalance, services.store, services.logger),
      sessionToken(myAccessToken, services.store),
      seating(runningGameTableId, myPlayerIndex, myPlayerSeatIndex, currPlayerIndex, dealerPlayerIndex,
              actionPlayerIndex),
      services_(services),
      web_(services.loop, services.http, services.logger) {
    instance = this;
    serverURI = services.config.serverURI;
    localURI = services.config.localURI;
    splashScreenHiddenTime = services.config.splashScreenHiddenTime;
    // Both callbacks read the members when they are called, so a server chosen later or a new
    // session token applies without rebuilding web_.
    web_.baseAddress = [this] { return mainURI; };
    web_.authorization = [this] { return sessionToken.header(); };
}

GLOBALS::~GLOBALS() {
    // Routines and delayed calls use this object's members, so they must be stopped before it goes
    // away.
    services_.loop.StopRoutines(this);
    services_.loop.CancelInvokes(this);
    // The check avoids clearing the pointer when another object has since taken over as instance.
    if (instance == this) instance = nullptr;
}

// The base class is built before the body runs, so instance is tested twice: first to avoid
// reading through a null pointer, then to throw. No object comes into being without a GLOBALS to
// supply the key.
GLOBALS::AesCryptor::AesCryptor()
    : ::mirvo::AesCryptor(GLOBALS::instance ? GLOBALS::instance->config().cipherKey : Key{}) {
    if (!GLOBALS::instance) throw std::logic_error("GLOBALS::AesCryptor used before GLOBALS exists");
}

// ---- Registration

void GLOBALS::RegisterScreen(ScreenName name, ScreenHooks* screen) {
    switch (name) {
        case ScreenName::LaunchScreen:
            launchScreen_ = screen;
            break;
        case ScreenName::LobbyScreen:
            // The cast gives null for a screen that lacks the lobby interface, which leaves the
            // lobby unregistered; the table case works the same way.
            lobby_ = dynamic_cast<LobbyHooks*>(screen);
            break;
        case ScreenName::GamePlayScreen:
            table_ = dynamic_cast<TableHooks*>(screen);
            break;
    }
}

void GLOBALS::RegisterLobby(LobbyHooks* lobby) {
    lobby_ = lobby;
}

void GLOBALS::RegisterTable(TableHooks* table) {
    table_ = table;
}

// Returns null until the matching screen has registered, so callers have to test the result.
ScreenHooks* GLOBALS::CurrentScreen() const {
    switch (currentScreenName) {
        case ScreenName::LaunchScreen:
            return launchScreen_;
        case ScreenName::LobbyScreen:
            return lobby_;
        case ScreenName::GamePlayScreen:
            return table_;
    }
    return nullptr;
}

// ---- Start-up

void GLOBALS::Start() {
    instance = this;
    // Begins on the live server until ChooseServerFromStore applies the stored choice. Configured
    // addresses carry no trailing slash, so exactly one separates host and path.
    mainURI = serverURI + "/ws/";
}

void GLOBALS::ChooseServerFromStore() {
    // A key that was never stored counts as live; only a stored 0 selects localURI.
    isServerLive = Get(store(), keys::isServerLive) != 0 || !store().HasKey(keys::isServerLive.name);
    mainURI = (isServerLive ? serverURI : localURI) + "/ws/";
}

SwitchStates GLOBALS::ApplySwitchDefaults() {
    auto& s = store();
    // While the guard is 0, the switch is turned on and the guard set. Afterwards the stored value
    // decides, so a switch the user has set to 0 stays off on later runs.
    auto apply = [&](IntKey guard, IntKey value) {
        if (Get(s, guard) == 0) {
            Set(s, guard, 1);
            Set(s, value, 1);
            return true;
        }
        return Get(s, value) == 1;
    };
    SwitchStates r;
    r.push = apply(keys::isDefaultPushNotificationSet, keys::isPushNotificationOn);
    r.sound = apply(keys::isDefaultSoundSet, keys::isSoundOn);
    r.vibration = apply(keys::isDefaultVibrationSet, keys::isVibrationOn);
    r.chat = apply(keys::isDefaultChatMessageSet, keys::isChatMessageOn);
    // The sound state is handed back in the result only; the other three are also kept in members.
    isPushNotificationOn = r.push;
    isVibrationOn = r.vibration;
    isChatMessageOn = r.chat;
    return r;
}

void GLOBALS::ApplyLanguageDefault() {
    auto& s = store();
    // The default language is written once; after that the stored code is loaded, so the user's
    // choice survives a restart.
    if (Get(s, keys::isDefaultLanguageSet) == 0) {
        Set(s, keys::isDefaultLanguageSet, 1);
        Set(s, keys::myLangCode, keys::kDefaultLangCode);
        myLangCode = std::string(keys::kDefaultLangCode);
    } else {
        myLangCode = Get(s, keys::myLangCode);
    }
}

void GLOBALS::ApplyLimitSwitchDefault() {
    auto& s = store();
    if (Get(s, keys::isDefaultCurrGameIsLimitTableSet) == 0) {
        Set(s, keys::isDefaultCurrGameIsLimitTableSet, 1);
        Set(s, keys::currGameIsLimitTable, 0);
    }
    // Read back from the store in both cases, so the member and the stored value agree.
    currGameIsLimitTable = Get(s, keys::currGameIsLimitTable) == 1;
}

void GLOBALS::ApplyGuestPictureDefault() {
    auto& s = store();
    if (Get(s, keys::isDefaultGuestProfilePicSet) == 0) {
        Set(s, keys::isDefaultGuestProfilePicSet, 1);
        Set(s, keys::currentGuestProfilePicValue, keys::kDefaultGuestProfilePic);
    } else {
        Set(s, keys::currentGuestProfilePicValue, Get(s, keys::currentGuestProfilePicValue));
    }
}

// Seeds each countdown once. Without the guards, every start would overwrite the seconds that the
// tick routines have saved.
void GLOBALS::ApplyCountdownSeedDefaults() {
    auto& s = store();
    if (Get(s, keys::isDefaultRedeemBonusSecSet) == 0) {
        Set(s, keys::isDefaultRedeemBonusSecSet, 1);
        Set(s, keys::redeemBonusSec, keys::kDefaultRedeemBonusSec);
    }
    if (Get(s, keys::isDefaultWatchVideoTimeSecSet) == 0) {
        Set(s, keys::isDefaultWatchVideoTimeSecSet, 1);
        Set(s, keys::watchVideoTimeSec, keys::kDefaultWatchVideoTimeSec);
    }
}

SwitchStates GLOBALS::ApplyStartupDefaults() {
    SwitchStates r = ApplySwitchDefaults();
    ApplyLanguageDefault();
    ApplyLimitSwitchDefault();
    ApplyGuestPictureDefault();
    ApplyCountdownSeedDefaults();
    return r;
}

void GLOBALS::ApplyLaunchScreenDefaults(const std::string& deviceToken) {
    auto& s = store();
    if (Get(s, keys::isDefaultDeviceTokenSet) == 0) {
        Set(s, keys::isDefaultDeviceTokenSet, 1);
        Set(s, keys::myDeviceToken, deviceToken);
    }
    // One guard covers both the user name and the balance, so the two defaults are written
    // together.
    if (Get(s, keys::isDefaultMyBalanceSet) == 0) {
        Set(s, keys::isDefaultMyBalanceSet, 1);
        Set(s, keys::myUserName, keys::kDefaultUserName);
        wallet.StoreFirstRunBalance();
    }
    if (Get(s, keys::isDefaultServerSet) == 0) {
        Set(s, keys::isDefaultServerSet, 1);
        Set(s, keys::isServerLive, 1);
    }
}

void GLOBALS::SeedRedeemCountdownFromStore() {
    // Set before the routine starts, since it tests this counter first; a stored 0 brings the
    // redeem button back without waiting.
    currRedeemBonusTime = static_cast<std::int32_t>(Get(store(), keys::redeemBonusSec));
    StartTimerForRedeemBonus();
}

// ---- Assets

namespace {

// Failures are logged here, with what naming the file's purpose, so callers need only return
// false.
std::optional<Json> ReadJsonFile(const std::string& path, Logger& logger, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logger.Write(std::string("Cannot read the ") + what + " file " + path + "; it stays empty");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto doc = json::Parse(text.str());
    if (!doc) {
        logger.Write(std::string("The ") + what + " file " + path + " is not valid JSON; it stays empty");
        return std::nullopt;
    }
    return doc;
}

}  // namespace

bool GLOBALS::LoadHandNames(const std::string& path) {
    // Cleared before reading, so a failed load leaves the list empty instead of keeping earlier
    // names.
    wonHandsNameList.clear();
    auto doc = ReadJsonFile(path, logger(), "hand names");
    if (!doc) return false;
    const Json* list = json::Find(*doc, "wonHandsNameList");
    if (!list || !list->is_array()) {
        logger().Write("The hand names file " + path + " has no wonHandsNameList array; it stays empty");
        return false;
    }
    for (const auto& v : *list) wonHandsNameList.push_back(json::AsText(v));
    return true;
}

bool GLOBALS::LoadCurrencyTable(const std::string& path) {
    currencyDataFile.clear();
    auto doc = ReadJsonFile(path, logger(), "currency");
    if (!doc) return false;
    if (!doc->is_array()) {
        logger().Write("The currency file " + path + " is not an array of records; it stays empty");
        return false;
    }
    for (const auto& r : *doc) {
        // An entry that is not an object is skipped without failing the load, so the table may
        // hold fewer records than the file.
        if (!r.is_object()) continue;
        currencyDataFile.push_back(CurrencyRecord{json::Text(r, "countryName"), json::Text(r, "countryCode"),
                                                  json::Text(r, "currencySymbol")});
    }
    return true;
}

// ---- Alerts, popups, connectivity and the log

void GLOBALS::ShowMyAlertMsg(Element* myTextField, const std::string& myAlertMsg, Color colour,
                             float myAlertDisableTime) {
    if (!myTextField) return;
    SwitchFontForLanguage(*myTextField, myLangCode == "guj", kGujaratiLightFont);
    auto& text = myTextField->Text();
    text.text = myAlertMsg;
    text.color = colour;
    // Every alert gets its own clearing timer; a later alert does not cancel an earlier one.
    loop().StartRoutine(this, "HideMyAlertMsg", HideMyAlertMsg(myTextField, myAlertDisableTime));
}

Routine GLOBALS::HideMyAlertMsg(Element* myTextField, float delayTime) {
    // Elements are always owned by a tree (Element::Create); a destroyed one is simply skipped.
    std::weak_ptr<Element> field = myTextField ? myTextField->weak_from_this() : std::weak_ptr<Element>();
    co_await WaitForSeconds{delayTime};
    if (auto e = field.lock()) e->SetText("");
}

// More than a query: it also shows or hides the popup on the current screen to match the result.
bool GLOBALS::CheckingForInternetConnectivity() {
    if (!instance) instance = this;
    if (IsOnline(device().GetReachability())) {
        HideNoInternetConnectionPopup();
        return true;
    }
    ShowNoInternetConnectionPopup();
    return false;
}

bool GLOBALS::CheckingForInternetConnectivityDuringReconnecting() {
    if (IsOnline(device().GetReachability())) {
        HideNoInternetConnectionPopup();
        return true;
    }
    // The callback may be unset, and calling an empty std::function throws, so it is tested first.
    // While it reports a reconnection in progress, the popup is held back but the result is still
    // false.
    bool waiting = isCheckingForReconnecting && isCheckingForReconnecting();
    if (!waiting) ShowNoInternetConnectionPopup();
    return false;
}

void GLOBALS::ShowNoInternetConnectionPopup() {
    if (auto* s = CurrentScreen()) s->ShowNoInternetConnectionPopup();
}

void GLOBALS::HideNoInternetConnectionPopup() {
    auto* s = CurrentScreen();
    if (!s) return;
    if (currentScreenName == ScreenName::LobbyScreen) {
        // Coming back online in the lobby fills in the general settings that were missed.
        if (!isGeneralSettingsDataSet) GetGeneralSettings();
        // The loading popup is hidden here for the lobby alone; other screens only lose the
        // connection popup.
        s->HideLoadingPopup();
    }
    s->HideNoInternetConnectionPopup();
}

void GLOBALS::ShowServerIssuePopup() {
    if (auto* s = CurrentScreen()) s->ShowServerIssuePopup();
}

void GLOBALS::HideServerIssuePopup() {
    auto* s = CurrentScreen();
    if (!s) return;
    // While offline, the connection popup is shown and the server popup is not dismissed; both are
    // hidden only once the device is online.
    if (!IsOnline(device().GetReachability())) {
        s->ShowNoInternetConnectionPopup();
        return;
    }
    s->HideNoInternetConnectionPopup();
    s->HideServerIssuePopup();
}

void GLOBALS::HideLoadingPopupFromGLOBAL() {
    if (auto* s = CurrentScreen()) s->HideLoadingPopup();
}

void GLOBALS::createLog(std::string_view logMsg) {
    // Nothing accumulates unless debugUser is "Y". An entry "joined" at 86400000 ms is stored as
    // "joined-01/02/1970 00:00:00" plus a line break.
    if (debugUser != "Y") return;
    sbLog += logMsg;
    sbLog += '-';
    sbLog += FormatLogTime(loop().clock().UtcMillis());
    sbLog += '\n';
}

std::string GLOBALS::getLog() const {
    return debugUser == "Y" ? sbLog : std::string();
}

void GLOBALS::LogException(const std::string& error) {
    logger().Write("Exception Fired :" + error);
}

void GLOBALS::OfferRetry(std::function<void()> retry) {
    const std::string message = GetLangMessage("request_failed"_msg);
    // The application flow gets the first chance. The callback is not moved here because the
    // screen still needs it if the flow declines; the move below is its last use.
    if (appFlow_ && appFlow_->OfferRetry(message, retry)) return;
    if (auto* s = CurrentScreen()) s->OfferRetry(message, std::move(retry));
}

}  // namespace mirvo
