/*
 * Carries the messages of the global channel in both directions. Outgoing methods build a JSON
 * object, hand it to the emitter on Channel::Global and write a log line. Incoming events enter
 * through DispatchGlobalEvent, which finds the name in a static table, checks the shape of the
 * first argument and calls the matching handler. Handlers update the shared state in GLOBALS first
 * (wallet, user, current screen) and then tell the lobby, table or launch receiver. A receiver may
 * be null, so it is tested before use. A std::exception thrown by a handler ends in the
 * dispatcher.
 */
#include "mirvo/net/GlobalChannel.h"

#include <exception>

#include "Decode.h"
#include "mirvo/core/Decode.h"
#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

using net_detail::PayloadKind;

namespace {

// These are compared with the `reason` text of an autoLogout event. A reason that matches none of
// them still signs the user out, but without a message.
constexpr std::string_view kReasonUserDeleted = "user_deleted";
constexpr std::string_view kReasonUserDisabled = "user_disabled";
constexpr std::string_view kReasonSessionEnded = "session_ended";  // its token was revoked or refused
constexpr std::string_view kDefaultGuestPicture = "GuestProfilePic_1";

// One row of the dispatch table. The views point at string literals, so they stay valid for the
// whole run.
struct GlobalHandler {
    std::string_view event;
    PayloadKind kind;
    std::string_view log;
};

// The rows feed both the listener registration and the dispatch. A new event needs a row here and
// a branch in DispatchGlobalEvent: with a row alone it would be logged and reported as handled,
// with nothing done.
const std::vector<GlobalHandler>& GlobalHandlers() {
    static const std::vector<GlobalHandler> kHandlers = {
        {"dailyRewards", PayloadKind::Object, "Receiving dailyrewards"},
        {"pvtTableInvitations", PayloadKind::ObjectOrArray, "Receiving pvtTableInvitations"},
        {"pvtTableInvitationsCount", PayloadKind::Object, "Receiving pvtTableInvitationsCount"},
        {"purchaseVariations", PayloadKind::Object, "Receiving purchaseVariations"},
        {"pvtInviteResponseACK", PayloadKind::Object, "Receiving pvtInviteResponseACK"},
        {"redeemBonus", PayloadKind::Object, "Receiving redeemBonus"},
        {"editChipsByAdmin", PayloadKind::Object, "Receiving editChipsbyAdmin"},
        {"autoLogout", PayloadKind::Object, "Receiving autologout"},
    };
    return kHandlers;
}

}  // namespace

GlobalChannelMessages::GlobalChannelMessages(GLOBALS& globals, MessageEmitter& emitter,
                                             NetReceivers& receivers)
    : globals_(globals), emitter_(emitter), receivers_(receivers) {}

// Built once from the handler table, so the names listened to and the names dispatched cannot
// drift apart.
const std::vector<std::string_view>& GlobalChannelMessages::GlobalEventNames() {
    static const std::vector<std::string_view> kNames = [] {
        std::vector<std::string_view> names;
        for (const auto& h : GlobalHandlers()) names.push_back(h.event);
        return names;
    }();
    return kNames;
}

void GlobalChannelMessages::Log(std::string_view line) const {
    globals_.createLog(line);
}

// The callback does nothing with the answer. It is there so that these events go out with an
// acknowledgement handler, as purchaseChips does when its caller wants the reply.
void GlobalChannelMessages::EmitGlobal(std::string_view event, Json payload) {
    emitter_.Emit(Channel::Global, event, std::move(payload), AckHandler([](const Json&) {}));
}

// Logs the missing lobby before returning null, so a handler can fetch, test and call in one
// statement. Wallet changes made before this call stand even when the event is dropped here.
LobbyReceiver* GlobalChannelMessages::Lobby(std::string_view event) const {
    if (!receivers_.lobby)
        globals_.logger().Write("Global event " + std::string(event) + " dropped: no lobby");
    return receivers_.lobby;
}

// ---------------------------------------------------------------------------------------------------------
// Outgoing

void GlobalChannelMessages::UserConnetToGlobal(int userId) {
    // Tested here because the emitter writes a "Not sent" line when it has no socket; this
    // greeting is simply skipped instead.
    if (emitter_.HasSocket(Channel::Global)) {
        Json p = Json::object();
        p["userId"] = userId;
        EmitGlobal("userConnected", std::move(p));
    }
    Log("Emitting Userconnected");
}

void GlobalChannelMessages::GetPvtTableInvitationsFromGlobal(int userId) {
    Json p = Json::object();
    p["userId"] = userId;
    EmitGlobal("getPvtInvitations", std::move(p));
    Log("Emitting getPvtInvitations");
}

void GlobalChannelMessages::SendAcceptPvtTableInvitationToGlobal(int userId, int tableId,
                                                                 const std::string& invitationStatus) {
    Json p = Json::object();
    p["version"] = globals_.device().ApplicationVersion();
    p["userId"] = userId;
    p["tableId"] = tableId;
    p["inviteStatus"] = invitationStatus;
    EmitGlobal("pvtInviteResponse", std::move(p));
    Log("Emitting pvtInviteResponse--tableId:" + std::to_string(tableId) +
        "-InvitationStatus:" + invitationStatus);
}

void GlobalChannelMessages::GetRedeemBonusFromGlobal(int userId) {
    Json p = Json::object();
    p["userId"] = userId;
    EmitGlobal("redeemBonus", std::move(p));
    Log("Emitting redeemBonus");
}

void GlobalChannelMessages::VariationPurchasedInformToServerFromGlobal(const std::string& VariationId) {
    // The text must hold one whole 32-bit integer: " 12 " gives 12, while "12a", an empty text and
    // "3000000000" give nothing, and the purchase is not announced.
    auto id = net_detail::ParseInt32(VariationId);
    if (!id) {
        globals_.logger().Write("purchaseVariations not sent: variation code \"" + VariationId +
                                "\" is not a 32-bit integer");
        return;
    }
    Json p = Json::object();
    p["iUserId"] = globals_.myUserId;
    p["iVariationId"] = *id;
    EmitGlobal("purchaseVariations", std::move(p));
    Log("Emitting purchaseVariations--iVariationId:" + VariationId);
}

void GlobalChannelMessages::ProductPurchasedInformToServerFromGlobal(
    Chips purchasedChips, const std::string& receipt, std::function<void(const Json&)> answered) {
    Json p = Json::object();
    p["userId"] = globals_.myUserId;
    p["chips"] = purchasedChips;
    // With an empty receipt the key is left out altogether, so the message never carries a blank
    // one.
    if (!receipt.empty()) p["receipt"] = receipt;
    // An empty std::function tests false. A caller that passed a real one receives the server's
    // acknowledgement through it; otherwise the reply is ignored.
    if (answered) {
        emitter_.Emit(Channel::Global, "purchaseChips", std::move(p), AckHandler(std::move(answered)));
    } else {
        EmitGlobal("purchaseChips", std::move(p));
    }
    Log("Emitting purchaseChips--purchasedChips:" + std::to_string(purchasedChips));
}

// ---------------------------------------------------------------------------------------------------------
// Incoming

bool GlobalChannelMessages::DispatchGlobalEvent(std::string_view event, const Json& args) {
    // The loop runs to the end of the table, which gives the right row because its names are
    // unique.
    const GlobalHandler* h = nullptr;
    for (const auto& candidate : GlobalHandlers()) {
        if (candidate.event == event) h = &candidate;
    }
    if (!h) {
        globals_.logger().Write("Unknown global event dropped: " + std::string(event));
        return false;
    }
    // The pointer refers into `args` and is valid only as long as that is. For an Object row both
    // [] and [5] give null; for ObjectOrArray a list as the first argument passes too.
    const Json* payload = net_detail::Payload(args, h->kind);
    if (!payload) {
        // Only the shape goes to the log, not the content: an empty argument list reads "no
        // payload".
        globals_.logger().Write("Global event " + std::string(event) +
                                " dropped: " + net_detail::ShapeOf(args));
        Log("Dropped " + std::string(event) + ": malformed payload");
        return false;
    }
    Log(h->log);
    // What a handler changed before it threw stays changed; the caller only learns of the failure
    // through false.
    try {
        const Json& p = *payload;
        if (event == "dailyRewards") {
            OnDailyRewards(p);
        } else if (event == "pvtTableInvitations") {
            OnPvtTableInvitations(p);
        } else if (event == "pvtTableInvitationsCount") {
            OnPvtTableInvitationsCount(p);
        } else if (event == "purchaseVariations") {
            OnPurchaseVariations(p);
        } else if (event == "pvtInviteResponseACK") {
            OnPvtInviteResponseACK(p);
        } else if (event == "redeemBonus") {
            OnRedeemBonus(p);
        } else if (event == "editChipsByAdmin") {
            OnEditChipsByAdmin(p);
        } else if (event == "autoLogout") {
            OnAutoLogout(p);
        }
    } catch (const std::exception& e) {
        globals_.logger().Write("Global event " + std::string(event) + " failed: " + e.what());
        return false;
    }
    return true;
}

void GlobalChannelMessages::OnDailyRewards(const Json& p) {
    const auto balance = ReadAmountIfValid(p, "balance", globals_.logger(), ChipsSign::Signed);
    if (!balance) {
        // Without a usable balance the current one is kept rather than replaced by 0.
        globals_.logger().Write("dailyRewards dropped: no usable balance");
        return;
    }
    // Set before the lobby is looked up, so the new balance counts even when no lobby is there to
    // show it.
    globals_.wallet.Set(*balance);
    if (auto* lobby = Lobby("dailyRewards")) lobby->OnDailyRewards({balance});
}

void GlobalChannelMessages::OnPvtTableInvitations(const Json& p) {
    if (auto* lobby = Lobby("pvtTableInvitations")) lobby->HandlePvtTableInvitations(p);
}

void GlobalChannelMessages::OnPvtTableInvitationsCount(const Json& p) {
    if (auto* lobby = Lobby("pvtTableInvitationsCount")) {
        lobby->RefreshPvtTableInvitationCount(Int32(p, "count"));
    }
}

void GlobalChannelMessages::OnPurchaseVariations(const Json& p) {
    if (auto* lobby = Lobby("purchaseVariations")) lobby->UnlockBuyVariation(p);
}

void GlobalChannelMessages::OnPvtInviteResponseACK(const Json& p) {
    if (auto* lobby = Lobby("pvtInviteResponseACK")) lobby->HandlePvtTableResponseACK(p);
}

// Unlike the other balance events, this one goes on without a usable balance: the wallet is left
// alone, and the lobby still gets the refusal and the message.
void GlobalChannelMessages::OnRedeemBonus(const Json& p) {
    const auto balance = ReadAmountIfValid(p, "balance", globals_.logger(), ChipsSign::Signed);
    if (balance) globals_.wallet.Set(*balance);
    BalanceEvent e{balance};
    // A missing `status` counts as accepted; only one that is present and reads as false marks a
    // refusal.
    e.refused = p.contains("status") && !json::Bool(p, "status");
    e.message = json::Text(p, "message");
    if (p.contains("redeem_bonus_sec")) e.redeemBonusSec = Int32(p, "redeem_bonus_sec");
    if (auto* lobby = Lobby("redeemBonus")) lobby->OnRedeemBonus(e);
}

void GlobalChannelMessages::OnEditChipsByAdmin(const Json& p) {
    const auto balance = ReadAmountIfValid(p, "balance", globals_.logger(), ChipsSign::Signed);
    // An unusable amount leaves both the wallet and the lobby untouched.
    if (!balance) {
        globals_.logger().Write("editChipsByAdmin dropped: balance is not a whole number");
        return;
    }
    globals_.wallet.Set(*balance);
    if (auto* lobby = Lobby("editChipsByAdmin")) lobby->OnChipsEditedByAdmin({balance});
}

void GlobalChannelMessages::OnAutoLogout(const Json& p) {
    const std::string reason = json::Text(p, "reason");
    // The sign-out below brings the launch screen forward, so whether the user was at the table is read
    // first.
    const bool wasAtTable = globals_.currentScreenName == ScreenName::GamePlayScreen;
    if (receivers_.lobby) receivers_.lobby->OnLogout();

    // A removed account also loses its identity here: guest picture, default avatar and user id 0.
    // Other reasons leave those values as they are.
    const bool removed = reason == kReasonUserDeleted || reason == kReasonUserDisabled;
    if (removed) {
        Log("Receiving autologout-user deleted or disabled");
        globals_.myAvatarUrl = std::string(kDefaultGuestPicture);
        globals_.myAvatar = globals_.defaultAvatarSprite;
        // Runs after the avatar is replaced, so the lobby can draw the guest picture, and before
        // the user id is cleared.
        if (receivers_.lobby) receivers_.lobby->RefreshScreenUI();
        globals_.myUserId = 0;
    } else if (wasAtTable && receivers_.table) {
        // Reached only when the account still exists and the user sat at the table when the event
        // came. OnSignedOut below is called in both cases.
        receivers_.table->OnSignOutLeavesTable();
    }

    if (receivers_.launch) receivers_.launch->Hide();
    if (receivers_.lobby) receivers_.lobby->Show();
    if (receivers_.table) receivers_.table->OnSignedOut();
    // Changed before the launch receiver is told, so that its code already finds LaunchScreen as
    // the current screen.
    globals_.currentScreenName = ScreenName::LaunchScreen;
    if (receivers_.launch) {
        // Stays empty for a reason other than the three known ones, and is passed on like that.
        std::optional<std::string> message;
        if (removed) {
            message = globals_.GetLangMessage(reason == kReasonUserDeleted ? "account_deleted_by_admin"_msg
                                                                           : "account_inactive_by_admin"_msg);
        } else if (reason == kReasonSessionEnded) {
            message = globals_.GetLangMessage("session_ended"_msg);
        }
        receivers_.launch->OnSignedOutByServer(message);
    }
}

}  // namespace mirvo
