#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mirvo/net/Emitter.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

class GLOBALS;

// Action words of the `action` event and the animation types of `animationBroadcast`.
namespace action_words {
inline constexpr std::string_view kPacked = "packed";
inline constexpr std::string_view kBlind = "blind";
inline constexpr std::string_view kChaal = "chaal";
inline constexpr std::string_view kRaise = "raise";
inline constexpr std::string_view kShow = "show";
inline constexpr std::string_view kSideShow = "side-show";
}  // namespace action_words

namespace animation_types {
inline constexpr std::string_view kBetAmountBoxAnim = "BetAmountBoxAnim";
inline constexpr std::string_view kShowActionAnim = "ShowActionAnim";
}  // namespace animation_types

// The messages of the table connection: every send operation with its payload, and the handlers that decode
// the server's events into the typed events of client/model and hand them to the table's event sink (or the
// lobby). The connection itself belongs to the derived class (DisconnectMySocket, SetNamespaceForSocket).
class TableChannelMessages {
  public:
    TableChannelMessages(GLOBALS& globals, MessageEmitter& emitter, NetReceivers& receivers);
    virtual ~TableChannelMessages();
    TableChannelMessages(const TableChannelMessages&) = delete;
    TableChannelMessages& operator=(const TableChannelMessages&) = delete;

    // ---- Outgoing
    void SendMyPlayerUserIdToServer(int userId, int playerIndex, const std::string& userName, Chips balance,
                                    const std::string& avatar, bool isOnConnectTime);
    void LeaveTableFromServer();
    void RoundStartToServer();
    // The table closes its action panel before it sends.
    void SendPlayerActionDataToServer(int playerIndex, std::string_view action, int xFactor);
    // `whomResponse` is "true" to accept, "false" to decline.
    void SendSideShowClientResponseDataToServer(const std::string& whomResponse, const std::string& userName);
    void SendCardSeenDataToServer(int playerIndex);
    void SendChangedVariationTypeForPvtTableDataToServer(bool isAllVariations);
    void SendSelectedVariationDataToServer(const std::string& selectedVariationCode,
                                           int selectedVariationDealType, int selectedVariationCardCount);
    void SendSeatInUserDataToServer(int userId, int tableId);
    void SendChatDataToServer(int playerIndex, const std::string& senderUserName, const std::string& message);
    void SendDealerMessageDataToServer(const std::string& message, const std::string& name1,
                                       const std::string& name2, bool isDisplayOnTop);
    void SendBroadcastAnimationDataToServer(int playerIndex, std::string_view animationType,
                                            const Json& animData);
    void SendStandUpUserDataToServer(int playerIndex);
    void SendPvtTableInviteUserDataToServer(const std::string& userFBId, int userId,
                                            const std::string& senderUserName, int tableId,
                                            std::function<void(const Json&)> answered = {});
    // `receipt`: the store's proof of payment (sent when not empty); `answered` hears the server's reply.
    void ProductPurchasedInformToServer(Chips purchasedChips, const std::string& receipt = {},
                                        std::function<void(const Json& reply)> answered = nullptr);
    // Tells the new table that the user joins from the next deal (after following a switched player).
    void BraodcastMsgAfterSwitchedTable();

    // animData of the two animation types.
    static Json BetAmountBoxAnimData(Chips betAmount);
    static Json ShowActionAnimData(const std::string& showActionUserName);

    // ---- Incoming
    // Decodes one server event (`args` is the array of its arguments) and hands it on. False when the event
    // is unknown or its payload unusable; it is then logged and dropped.
    bool DispatchTableEvent(std::string_view event, const Json& args);
    // The names of the server events handled here, for installing listeners.
    static const std::vector<std::string_view>& TableEventNames();

    // Seconds after following a switched player until the join message goes to the new table.
    static constexpr double kSwitchedTableMsgDelay = 4.0;

  protected:
    virtual void DisconnectMySocket() = 0;
    virtual void SetNamespaceForSocket(const std::string& socketNamespace) = 0;

    GLOBALS& globals_;
    MessageEmitter& emitter_;
    NetReceivers& receivers_;

  private:
    struct Handler;
    static const std::vector<Handler>& Handlers();
    static const Handler* FindHandler(std::string_view event);

    void Log(std::string_view line) const;
    bool LogOn() const;
    void EmitTable(std::string_view event, std::optional<Json> payload, bool ack);
    TableEventSink* Sink(std::string_view event) const;
    // The decoded value; its warnings go to the platform logger with the event's name.
    template <class T>
    T Warned(std::string_view event, model::Decoded<T> decoded) const;
    LobbyReceiver* Lobby(std::string_view event) const;

    void OnTableInit(const Json& p);
    void OnRoundInit(const Json& p);
    void OnChangeTable(const Json& p);
    void OnAction(const Json& p);
    void OnSideShowRequest(const Json& p);
    void OnSideShowServerResponse(const Json& p);
    void OnSideShowClose(const Json& p);
    void OnCardSeen(const Json& p);
    void OnCardSeenPlayer(const Json& p);
    void OnRecalculate(const Json& p);
    void OnTimer(const Json& p);
    void OnRoundComplete(const Json& p);
    void OnAllCards(const Json& p);
    void OnTableCards(const Json& p);
    void OnSetCards(const Json& p);
    void OnFaceUp(const Json& p);
    void OnSeatInServerResponse(const Json& p);
    void OnSeatInPlayerBroadcast(const Json& p);
    void OnChat(const Json& p);
    void OnAnimationBroadcast(const Json& p);
    void OnDealerMsg(const Json& p);
    void OnOpenVariationPopup(const Json& p);
    void OnVariationPopupTimer(const Json& p);
    void OnCloseVariationPopup(const Json& p);
    void OnChangedVariation(const Json& p);
    void OnNotEnoughBalance(const Json& p);
    void OnStandUpUser(const Json& p);
    void OnLeave(const Json& p);
    void OnLeaveSwitchedPlayer(const Json& p);
    void OnAutoPackedExitUser(const Json& p);
    void OnSeatReconnecting(const Json& p);
    void OnPurchaseChips(const Json& p);
    void OnUiStandup(const Json& p);
    void OnPackPing(const Json& p);
    void OnLeaveFuncPing(const Json& p);
    void OnServerIssue(const Json& p);
};

}  // namespace mirvo
