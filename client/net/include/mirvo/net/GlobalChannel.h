#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mirvo/net/Emitter.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

class GLOBALS;

// The messages of the global connection: the send operations with their payloads, and the handlers that
// decode the server's events and hand them to the lobby (and, for a forced sign-out, the other screens).
class GlobalChannelMessages {
  public:
    GlobalChannelMessages(GLOBALS& globals, MessageEmitter& emitter, NetReceivers& receivers);
    virtual ~GlobalChannelMessages() = default;
    GlobalChannelMessages(const GlobalChannelMessages&) = delete;
    GlobalChannelMessages& operator=(const GlobalChannelMessages&) = delete;

    // ---- Outgoing
    // Announces the user on the global connection (skipped while there is no global socket).
    void UserConnetToGlobal(int userId);
    void GetPvtTableInvitationsFromGlobal(int userId);
    // `invitationStatus` is "accepted" or "declined".
    void SendAcceptPvtTableInvitationToGlobal(int userId, int tableId, const std::string& invitationStatus);
    void GetRedeemBonusFromGlobal(int userId);
    // `VariationId` is the variation code, decimal text of a 32-bit integer; any other text is not sent.
    void VariationPurchasedInformToServerFromGlobal(const std::string& VariationId);
    // `receipt`: the store's proof of payment (sent when not empty); `answered` hears the server's reply.
    void ProductPurchasedInformToServerFromGlobal(Chips purchasedChips, const std::string& receipt = {},
                                                  std::function<void(const Json& reply)> answered = nullptr);

    // ---- Incoming
    // Decodes one server event (`args` is the array of its arguments) and hands it on. False when the event
    // is unknown or its payload unusable; it is then logged and dropped.
    bool DispatchGlobalEvent(std::string_view event, const Json& args);
    static const std::vector<std::string_view>& GlobalEventNames();

  protected:
    GLOBALS& globals_;
    MessageEmitter& emitter_;
    NetReceivers& receivers_;

  private:
    void Log(std::string_view line) const;
    void EmitGlobal(std::string_view event, Json payload);
    LobbyReceiver* Lobby(std::string_view event) const;

    void OnDailyRewards(const Json& p);
    void OnPvtTableInvitations(const Json& p);
    void OnPvtTableInvitationsCount(const Json& p);
    void OnPurchaseVariations(const Json& p);
    void OnPvtInviteResponseACK(const Json& p);
    void OnRedeemBonus(const Json& p);
    void OnEditChipsByAdmin(const Json& p);
    void OnAutoLogout(const Json& p);
};

}  // namespace mirvo
