#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/Emitter.h"
#include "mirvo/net/GlobalChannel.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo::test {

inline const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

inline ClientConfig TestConfig() {
    std::string error;
    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
    EXPECT_TRUE(config) << error;
    return config.value_or(ClientConfig{});
}

inline std::string Num(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Every call a fake receives, in order, as "who.Operation(arg|arg)". JSON arguments are written compactly.
using CallLog = std::vector<std::string>;

#define MIRVO_REC0(Name)                \
    void Name() override {              \
        log.push_back(who + "." #Name); \
    }
#define MIRVO_RECJ(Name)                                     \
    void Name(const Json& j) override {                      \
        log.push_back(who + "." #Name "(" + j.dump() + ")"); \
    }

struct RecordingTable : TableScreenReceiver, TableHooks {
    RecordingTable(CallLog& log) : log(log) {}
    CallLog& log;
    std::string who = "table";
    Json snapshot = Json::object();
    bool throwOnPlayerInitialization = false;

    Json& playerInitializationData() override { return snapshot; }
    void SetTableLimits(const TableLimits& l) override {
        log.push_back("table.SetTableLimits(" + Num(l.bet) + "|" + Num(l.pot) + "|" + Num(l.boot) + "|" +
                      Num(l.blind) + "|" + Num(l.chaal) + "|" + (l.potValue ? Num(*l.potValue) : "-") + "|" +
                      (l.betAmount ? Num(*l.betAmount) : "-") + ")");
    }
    MIRVO_REC0(RefreshGamePlayTableInitData)
    void PlayerInitialization(const Json& j) override {
        if (throwOnPlayerInitialization) (void)j.at("no such key");
        log.push_back("table.PlayerInitialization(" + j.dump() + ")");
    }
    void RefreshGameData(Json& res, const Json* recalc, const Json* merge) override {
        log.push_back("table.RefreshGameData(" + (&res == &snapshot ? std::string("snapshot") : res.dump()) +
                      "|" + (recalc ? recalc->dump() : "-") + "|" + (merge ? merge->dump() : "-") + ")");
    }
    void MergeData(Json& res, const Json& update) override {
        log.push_back("table.MergeData(" + update.dump() + ")");
        for (auto it = update.begin(); it != update.end(); ++it) res[it.key()] = it.value();
    }
    MIRVO_REC0(PunchActionPlayerCumulativeBetAmount)
    MIRVO_RECJ(RefreshPlayerTimeData)
    MIRVO_REC0(CollectInitialBootAmountFromAllUsers)
    MIRVO_REC0(ShowNewRoundBeginPopup)
    MIRVO_REC0(HideNewRoundBeginPopup)
    void DeclareWinner(const std::vector<int>& winners, int handType) override {
        log.push_back("table.DeclareWinner(" + Json(winners).dump() + "|" + std::to_string(handType) + ")");
    }
    MIRVO_REC0(HideBackBtnPopup)
    MIRVO_REC0(HideCloseBtn)
    MIRVO_REC0(ShowBackBtn)
    void SetBackBtnInteractable(bool on) override {
        log.push_back(std::string("table.SetBackBtnInteractable(") + (on ? "true" : "false") + ")");
    }
    MIRVO_REC0(ClearTableMessageText)
    MIRVO_REC0(ShowCurrentGameDataPanel)
    MIRVO_REC0(HideCurrPlayerBetAmountInfo)
    MIRVO_RECJ(HandleSideShowRequest)
    MIRVO_RECJ(OnSideShowServerResponse)
    MIRVO_REC0(HideSideShowPopup)
    MIRVO_RECJ(SetPlayerCardsUI)
    MIRVO_RECJ(SetCardSeenImage)
    MIRVO_RECJ(SetShowAllPlayersCardsUI)
    MIRVO_RECJ(SetTableCardsUI)
    MIRVO_RECJ(SetCards)
    MIRVO_RECJ(SetFaceUpCardsUI)
    MIRVO_RECJ(HandleSeatInServerResponse)
    MIRVO_RECJ(DirectSeatMyPlayerForOtherUserScreen)
    void ClearSeatsOfSwitchedUser(int userId) override {
        log.push_back("table.ClearSeatsOfSwitchedUser(" + std::to_string(userId) + ")");
    }
    void CreateChatMessage(int playerIndex, const std::string& userName, const std::string& msg) override {
        log.push_back("table.CreateChatMessage(" + std::to_string(playerIndex) + "|" + userName + "|" + msg +
                      ")");
    }
    void DoBroadcastAnimation(int playerIndex, const std::string& type, const Json& data) override {
        log.push_back("table.DoBroadcastAnimation(" + std::to_string(playerIndex) + "|" + type + "|" +
                      data.dump() + ")");
    }
    void DisplayDealerMessage(const std::string& msg, const std::string& n1, const std::string& n2) override {
        log.push_back("table.DisplayDealerMessage(" + msg + "|" + n1 + "|" + n2 + ")");
    }
    void DisplayDealerMessageOnTop(const std::string& msg, const std::string& n1,
                                   const std::string& n2) override {
        log.push_back("table.DisplayDealerMessageOnTop(" + msg + "|" + n1 + "|" + n2 + ")");
    }
    MIRVO_REC0(ShowPickVariationsPopup)
    void SetPickedVariationUser(const std::string& name, const std::string& avatar) override {
        log.push_back("table.SetPickedVariationUser(" + name + "|" + avatar + ")");
    }
    MIRVO_REC0(ShowPickVariationsWaitingPopup)
    MIRVO_RECJ(RefreshVariationPopupTimer)
    MIRVO_REC0(StopVariationPopupTimer)
    MIRVO_REC0(HidePickVariationsPopup)
    MIRVO_REC0(HidePickVariationsWaitingPopup)
    MIRVO_RECJ(RefreshChangedVariationData)
    MIRVO_REC0(ShowCurrVariationInfoPopup)
    MIRVO_REC0(ShowQuickIAPPopup)
    MIRVO_REC0(PunchQuickIAPBox)
    MIRVO_RECJ(RefreshBalanceAfterIAPDuringGame)
    MIRVO_RECJ(AfterTableLeaveRefreshUI)
    MIRVO_RECJ(AfterAutoPackedUserRefreshUI)
    MIRVO_REC0(HidePanelsAfterPhoneCall)
    MIRVO_REC0(OnBackToLobbyOKBtn)
    MIRVO_REC0(CommonBackToLobby)
    MIRVO_REC0(Hide)

    // Popups, as routed by GLOBALS.
    MIRVO_REC0(ShowNoInternetConnectionPopup)
    MIRVO_REC0(HideNoInternetConnectionPopup)
    MIRVO_REC0(ShowServerIssuePopup)
    MIRVO_REC0(HideServerIssuePopup)
    MIRVO_REC0(ShowLoadingPopup)
    MIRVO_REC0(HideLoadingPopup)
};

struct RecordingLobby : LobbyReceiver, LobbyHooks {
    RecordingLobby(CallLog& log) : log(log) {}
    CallLog& log;
    std::string who = "lobby";

    MIRVO_REC0(GoToGamePlayScreen)
    MIRVO_RECJ(HandleChangeTableResponse)
    void SetBalanceText(const std::string& text) override {
        log.push_back("lobby.SetBalanceText(" + text + ")");
    }
    MIRVO_REC0(PunchBalanceText)
    MIRVO_REC0(RefreshScreenUI)
    MIRVO_REC0(ShowDailyRewardPopup)
    MIRVO_RECJ(GetRedeemBonusResponseFromServer)
    MIRVO_RECJ(HandlePvtTableInvitations)
    void RefreshPvtTableInvitationCount(int count) override {
        log.push_back("lobby.RefreshPvtTableInvitationCount(" + std::to_string(count) + ")");
    }
    MIRVO_RECJ(HandlePvtTableResponseACK)
    MIRVO_RECJ(UnlockBuyVariation)
    std::function<void()> onLogout;  // what the lobby's sign-out does besides being recorded
    void OnLogout() override {
        log.push_back("lobby.OnLogout");
        if (onLogout) onLogout();
    }
    MIRVO_REC0(Show)

    MIRVO_REC0(ShowNoInternetConnectionPopup)
    MIRVO_REC0(HideNoInternetConnectionPopup)
    MIRVO_REC0(ShowServerIssuePopup)
    MIRVO_REC0(HideServerIssuePopup)
    MIRVO_REC0(ShowLoadingPopup)
    MIRVO_REC0(HideLoadingPopup)
};

struct RecordingLaunch : LaunchReceiver, ScreenHooks {
    RecordingLaunch(CallLog& log) : log(log) {}
    CallLog& log;
    std::string who = "launch";

    MIRVO_REC0(Hide)
    MIRVO_REC0(ChangeViewToLaunchScreen)
    void SetSuccessPopupMsgText(const std::string& text) override {
        log.push_back("launch.SetSuccessPopupMsgText(" + text + ")");
    }
    MIRVO_REC0(ShowSuccessPopup)

    MIRVO_REC0(ShowNoInternetConnectionPopup)
    MIRVO_REC0(HideNoInternetConnectionPopup)
    MIRVO_REC0(ShowServerIssuePopup)
    MIRVO_REC0(HideServerIssuePopup)
};

#undef MIRVO_REC0
#undef MIRVO_RECJ

// Records what the catalogues send, as "emit:<channel>:<event>:<payload or ->:<ack|noack>".
struct RecordingEmitter : MessageEmitter {
    RecordingEmitter(CallLog& log) : log(log) {}
    CallLog& log;
    bool hasGlobal = true;
    bool hasTable = true;
    std::vector<AckHandler> acks;

    void Emit(Channel channel, std::string_view event, std::optional<Json> payload,
              std::optional<AckHandler> ack) override {
        log.push_back(std::string("emit:") + ToString(channel) + ":" + std::string(event) + ":" +
                      (payload ? payload->dump() : "-") + ":" + (ack ? "ack" : "noack"));
        if (ack) acks.push_back(*ack);
    }
    bool HasSocket(Channel channel) const override {
        return channel == Channel::Global ? hasGlobal : hasTable;
    }
};

// The table catalogue with its connection operations recorded.
struct TestTableChannel : TableChannelMessages {
    TestTableChannel(GLOBALS& g, MessageEmitter& e, NetReceivers& r, CallLog& log)
        : TableChannelMessages(g, e, r), log(log) {}
    CallLog& log;
    void DisconnectMySocket() override { log.push_back("net.DisconnectMySocket"); }
    void SetNamespaceForSocket(const std::string& ns) override {
        log.push_back("net.SetNamespaceForSocket(" + ns + ")");
    }
};

// A fresh application with recording screens, for every test.
struct NetTest : ::testing::Test, mirvo::testing::FakePlatform {
    std::unique_ptr<CoreApplication> app;
    GLOBALS* g = nullptr;

    CallLog calls;
    RecordingTable table{calls};
    RecordingLobby lobby{calls};
    RecordingLaunch launch{calls};
    NetReceivers receivers{&table, &lobby, &launch};

    void SetUp() override {
        store.values.clear();
        device.SetOnline(true);
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, TestConfig(), kAssetsDir});
        g = &app->globals();
        app->Start();  // fills the message table
        g->RegisterScreen(ScreenName::LaunchScreen, &launch);
        g->RegisterLobby(&lobby);
        g->RegisterTable(&table);
        g->debugUser = "Y";
        g->myLangCode = "en";
        g->myCurrency = "$";
        g->myUserId = 77;
        g->myUserName = "Meera";
        g->myPlayerIndex = 3;
        g->wallet.Hold(12000);
        g->myAvatarUrl = "GuestProfilePic_4";
        g->runningGameTableId = 52;
        g->isChatMessageOn = true;
        g->currentScreenName = ScreenName::GamePlayScreen;
    }
    void TearDown() override { app.reset(); }

    void Advance(double seconds) { mirvo::testing::Advance(clock, loop, seconds); }

    // "{code}" in an expected call stands for the message text of that code.
    std::vector<std::string> Expand(const std::vector<std::string>& expected) const {
        std::vector<std::string> out;
        for (std::string line : expected) {
            for (std::size_t open = line.find('{'); open != std::string::npos;
                 open = line.find('{', open + 1)) {
                std::size_t close = line.find('}', open);
                if (close == std::string::npos) break;
                std::string code = line.substr(open + 1, close - open - 1);
                if (code.empty() || code.find_first_of("\":,[") != std::string::npos) continue;
                std::string text = g->GetLangMessage(std::string_view(code));
                line.replace(open, close - open + 1, text);
                open += text.size() == 0 ? 0 : text.size() - 1;
            }
            out.push_back(line);
        }
        return out;
    }

    // The debug-log lines written so far, without their time stamps.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> out;
        std::istringstream in(g->sbLog);
        for (std::string line; std::getline(in, line);) {
            // "<message>-MM/DD/YYYY HH:MM:SS"
            out.push_back(line.size() > 20 ? line.substr(0, line.size() - 20) : line);
        }
        return out;
    }
};

}  // namespace mirvo::test
