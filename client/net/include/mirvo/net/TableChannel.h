#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/net/Emitter.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/platform/Json.h"
#include "mirvo/socketio/SocketManager.h"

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
    // The same for an event read in place (no tree is built for the table's events): the payload is decoded
    // straight from the text, which is checked to its end before anything happens. The codec's error when
    // the text was malformed (the event is then dropped by the socket), otherwise nullopt; `handled` is set
    // to what the tree form returns.
    std::optional<protocol::Error> DispatchTableEvent(const socketio::RawSocketEvent& event,
                                                      bool* handled = nullptr);
    // Hears every incoming table event as received, before it is decoded (the hand history's recorder).
    std::function<void(std::string_view event, const Json& args)> observeTableEvent;
    // The names of the server events handled here, for installing listeners.
    static const std::vector<std::string_view>& TableEventNames();

    // Seconds after following a switched player until the join message goes to the new table.
    static constexpr double kSwitchedTableMsgDelay = 4.0;

    // What an event that carries nothing read brings.
    struct Nothing {};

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

    void OnTableInit(model::Decoded<model::TableInitEvent> e);
    void OnRoundInit(model::Decoded<model::RoundInitEvent> e);
    void OnChangeTable(Json p);
    // `payloadText`: the payload as the debug log writes it, only when that log is on.
    void OnAction(model::Decoded<model::ActionEvent> e, std::string payloadText);
    void OnSideShowRequest(model::Decoded<model::SideShowRequestEvent> e);
    void OnSideShowServerResponse(model::SideShowResponseEvent e);
    void OnSideShowClose(Nothing);
    void OnCardSeen(model::Decoded<model::CardSeenEvent> e);
    void OnCardSeenPlayer(model::CardSeenPlayerEvent e);
    void OnRecalculate(model::Decoded<model::RecalculateEvent> e);
    void OnTimer(model::TimerEvent e);
    void OnRoundComplete(model::Decoded<model::RoundCompleteEvent> e);
    void OnAllCards(model::AllCardsEvent e);
    void OnTableCards(model::TableCardsEvent e);
    void OnSetCards(model::SetCardsEvent e);
    void OnFaceUp(model::FaceUpEvent e);
    void OnSeatInServerResponse(model::SeatInResponseEvent e);
    void OnSeatInPlayerBroadcast(model::SeatInBroadcastEvent e);
    void OnChat(model::ChatEvent e);
    void OnAnimationBroadcast(model::Decoded<model::AnimationBroadcastEvent> e);
    void OnDealerMsg(model::DealerMsgEvent e);
    void OnOpenVariationPopup(model::OpenVariationPopupEvent e);
    void OnVariationPopupTimer(model::VariationPopupTimerEvent e);
    void OnCloseVariationPopup(Nothing);
    void OnChangedVariation(model::ChangedVariationEvent e);
    void OnNotEnoughBalance(Nothing);
    void OnStandUpUser(model::LeftTableEvent e);
    void OnLeave(model::LeftTableEvent e);
    void OnLeaveSwitchedPlayer(model::LeaveSwitchedPlayerEvent e);
    void OnAutoPackedExitUser(model::SeatLostEvent e);
    void OnSeatReconnecting(model::SeatReconnectingEvent e);
    void OnPurchaseChips(model::Decoded<model::PurchaseChipsEvent> e);
    void OnUiStandup(model::SeatLostEvent e);
    void OnPackPing(Nothing);
    void OnLeaveFuncPing(Nothing);
    void OnServerIssue(Nothing);
};

}  // namespace mirvo
