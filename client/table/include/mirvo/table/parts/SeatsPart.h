#pragma once

#include <array>
#include <string>
#include <vector>

#include "mirvo/model/TableEvents.h"
#include "mirvo/table/Player.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

class AnimationManager;

// The five seats: who sits where (the user on seat 0 when the record names him), whose turn it is, the
// seat pictures and buttons that invite to sit, taking a seat and standing up, the seat-in replies, the
// balances, chip stacks and last actions drawn on the seats, and the order the cards are dealt in.
class SeatsPart final : public SeatDirectory, public SeatDrawing {
  public:
    static constexpr int kSeats = 5;
    // A seat's player index once its player is gone.
    static constexpr int kNoPlayer = -100;

    SeatsPart(TableContext& table, SeatingHost& host, HandDrawing& hands, TableStakes& stakes,
              AnimationManager& animations);
    SeatsPart(const SeatsPart&) = delete;
    SeatsPart& operator=(const SeatsPart&) = delete;

    // Finds the seats under "seats", binds their buttons and the stand-up button.
    void Bind();

    // ---- SeatDirectory
    Player* FindSeat(int playerIndex) override;
    Player* CurrentPlayer() override { return currPlayer_; }
    bool MyPlayerFound() const override { return isMyPlayerFound_; }
    Player* MyPlayer() override { return myPlayer_; }
    void ForEachSeat(const std::function<void(Player&)>& fn) override;
    const std::vector<Player*>& DealingOrder() const override { return sortedPlayersList_; }

    // ---- SeatDrawing
    void SetSeatBalance(Player& seat, Chips balance) override;
    void SetLastActionLabel(Player& seat, const std::string& lastAction) override;

    // ---- The seats
    // Seat `i` (0 .. 4); seat 0 is at the bottom.
    Player& Seat(int i) { return seats_[static_cast<std::size_t>(i)]; }
    std::array<Player, kSeats>& Seats() { return seats_; }
    // Null outside 0 .. 4.
    Player* GetPlayer(int seatIndex);
    // The seats in play in the last record, in seat order, and from the dealer's left for the deal.
    const std::vector<Player*>& PlayingPlayers() const { return playingPlayersList_; }
    const std::vector<Player*>& SortedPlayers() const { return sortedPlayersList_; }

    // ---- Seating a whole record
    // Every seat emptied of its player, its children hidden and its button on.
    void SetAllPlayersDefaultUI();
    // Seats the record's entries: the user's own entry on seat 0, the others after it in the server's
    // order; an entry that is out ("seat-out", "exit") leaves its seat empty. Then the deal order.
    void SeatFromRecord(const std::vector<model::SeatRecord>& entries);
    void PlayerSeating(Player& seat, const model::SeatRecord& entry);
    void ReArrangePlayerIndxForCardDealing();
    // The user plays from this record (the back button, the chat) or watches it (the way to the lobby).
    void ShowSeatedOrWatching();
    // A state's seat: its balance, counts, stakes and last action.
    void DrawSeatRecord(const model::SeatRecord& entry);
    void SetCurrentPlayer(int currPlayerId);
    void SetMyPlayer(int myPlayerId);

    // ---- Taking a seat
    void DirectSeatMyPlayer(int seatIndx);
    void FindEmptySeatAndSeatInPlayer();
    void OnPlayerSeatBtn(int seatIndx);
    void HandleSeatInServerResponse(const model::SeatInResponseEvent& reply);
    void DirectSeatMyPlayerForOtherUserScreen(const model::SeatInPlayer& data);
    // Asks the server for the seat's cards.
    void OnCardsSee(Player* player);

    // ---- Leaving a seat
    void OnStandUp();
    // The seat of a player who left: children hidden, named "LeavedUser", no longer the current player.
    void EmptyLeftSeat(int playerId);
    // The seat of a player packed out or stood up by the server; the user watches when it was his.
    void EmptyAutoPackedSeat(int playerId);
    // The user's seat, when `playerId` is his, is no longer his.
    void LoseSeat(int playerId);
    // The "Reconnecting…" mark on a player's seat while his seat waits for his connection.
    void SetReconnectingMark(int playerId, bool on);
    // Every seat showing `userId` is emptied and the empty-seat pictures refreshed.
    void ClearSeatsOfSwitchedUser(int userId);
    // Back to the lobby: every seat empty of its player ...
    void ForgetPlayers();
    // ... then nobody's turn and the user seated nowhere.
    void ForgetSeating();

    // ---- Seat pictures and buttons
    void DisableAllPlayerSeatBtns();
    void SetPlayerSeatingImage();
    void SetSeatPicture(Player& player, bool on, const std::string& sprite = {});
    void SetSeatButton(Player& player, bool on);

    // ---- What a seat shows
    void SetPlayerChipsStackImage(Player& player);
    // The guest picture of that name; empty when there is none.
    std::string SetPlayerDefaultAvatar(const std::string& avatarName) const;
    // "GuestProfilePic_<n>" for a built-in guest picture (n 1..10); empty for anything else.
    static std::string GuestPicture(const std::string& avatarName);
    void SetAvatar(Player& player, const std::string& avatar);
    void UpdateUserTotalChipsAmount(Player& player, bool initializeToZero);
    std::string getFormattedCumulativeRoundBalance(const Player& player) const;
    // The acting player's amount punched: the user's round total, another's balance.
    void PunchActionPlayerCumulativeBetAmount(int actionPlayerIndex);
    // The current player's bet box (child "UserBetAmountInfo").
    void HideCurrPlayerBetAmountInfo();

  private:
    void BindSeat(int i);
    bool IsMe(const Player& p) const;
    bool IsVariationMode() const;
    std::string MoneyWithZero(Chips amount) const;
    const std::string& RandomChip();

    TableContext& table_;
    SeatingHost& host_;
    HandDrawing& hands_;
    TableStakes& stakes_;
    AnimationManager& animations_;

    std::array<Player, kSeats> seats_;
    std::vector<Player*> playingPlayersList_;
    std::vector<Player*> sortedPlayersList_;
    Player* currPlayer_ = nullptr;
    Player* myPlayer_ = nullptr;
    bool isMyPlayerFound_ = false;

    std::array<std::string, kSeats> seatSprites_;  // the picture each seat shows while it is switched on
    std::string playerSeatInSprite_ = "SeatIn";
    std::vector<std::string> playerChipSpriteList_;
    std::vector<std::string> chipsStackSpriteList_;
    Element* seatsParent_ = nullptr;
};

// Draws an avatar into a picture: a built-in guest picture by name, a social-network address as it is, any
// other value from the server's base address.
void DrawAvatar(GLOBALS& g, Element* picture, const std::string& avatar);

}  // namespace mirvo
