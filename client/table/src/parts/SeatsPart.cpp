// The seats: who sits where, taking and leaving a seat, the seat buttons and pictures, what a seat shows.

#include "mirvo/table/parts/SeatsPart.h"

#include <charconv>

#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/table/AnimationManager.h"

namespace mirvo {

// The user losing his seat and a seat losing its player use the same sentinel.
static_assert(SeatsPart::kNoPlayer == Seating::kNoPlayer);

namespace {
// DrawAvatar sends every avatar string with this prefix down the built-in picture path, so such a
// name is never fetched as a URL, even when its number is out of range.
constexpr std::string_view kGuestPrefix = "GuestProfilePic_";
constexpr float kMyTotalPunch = 1.0f;  // the user's round total punches this much
constexpr double kMyTotalPunchSeconds = 2.0;
constexpr float kOtherBalancePunch = 0.5f;  // another's balance, less and shorter
constexpr double kOtherBalancePunchSeconds = 1.0;

// The whole string has to be one int: "12" passes, while "", "12a", "User" and a number too large
// for an int fail. A seat element is renamed to its player's index when someone sits down, so a
// numeric name marks a taken seat.
bool ReadsAsNumber(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

// The collaborators are kept as references and must outlive this object.
SeatsPart::SeatsPart(TableContext& table, SeatingHost& host, HandDrawing& hands, TableStakes& stakes,
                     AnimationManager& animations)
    : table_(table), host_(host), hands_(hands), stakes_(stakes), animations_(animations) {
    playerChipSpriteList_ = {"Chip1", "Chip2", "Chip3", "Chip4", "Chip5", "Chip6"};
    // Builds "ChipStack1" to "ChipStack8". SetPlayerChipsStackImage picks by a band from 0 to 7,
    // so band 0 is "ChipStack1".
    for (int i = 1; i <= 8; ++i) chipsStackSpriteList_.push_back("ChipStack" + std::to_string(i));
}

// The parent has to be looked up first, because BindSeat takes its seats from the parent's
// children by position.
void SeatsPart::Bind() {
    seatsParent_ = table_.Find("seats");
    for (int i = 0; i < kSeats; ++i) BindSeat(i);
    table_.Bind("standUpBtn", [this] { OnStandUp(); });
}

// The child order under the parent fixes the seat number. A missing child leaves its Player
// without an element, which is why other methods test p.seat before drawing.
void SeatsPart::BindSeat(int i) {
    Player& p = seats_[static_cast<std::size_t>(i)];
    Element* seat = seatsParent_ ? seatsParent_->Child(static_cast<std::size_t>(i)) : nullptr;
    if (!seat) return;
    p.Bind(seat, i);
    // Remembers the picture the seat came with, so that SetSeatPicture can bring it back after the
    // seat has been taken and left.
    seatSprites_[static_cast<std::size_t>(i)] = seat->image ? seat->image->sprite : std::string("SeatEmpty");
    if (!seat->button) seat->Button();
    seat->button->onClick = [this, i] { OnPlayerSeatBtn(i); };
    // The handler captures the seat number and looks the seat up at the moment of the click, so it
    // uses the player index the seat holds then.
    if (p.cardSeeBtn) p.cardSeeBtn->Button().onClick = [this, i] { OnCardsSee(&Seat(i)); };
}

// ---- Helpers

bool SeatsPart::IsMe(const Player& p) const {
    // A user id of 0 means nobody. Without the first test, vacant seats would count as the user's
    // own while myUserId is still 0.
    return p.userId != 0 && p.userId == table_.Globals().myUserId;
}

bool SeatsPart::IsVariationMode() const {
    const GameMode m = table_.Globals().gameMode;
    return m == GameMode::VariationsDhamaal || m == GameMode::PrivateYaarDost;
}

std::string SeatsPart::MoneyWithZero(Chips amount) const {
    return FormatMoney(table_.Globals().myCurrency, amount);
}

// The list must not be empty, since the modulo would divide by zero; callers test that first. The
// extra modulo keeps the index below n even if Random returns n itself.
const std::string& SeatsPart::RandomChip() {
    const int n = static_cast<int>(playerChipSpriteList_.size());
    return playerChipSpriteList_[static_cast<std::size_t>(table_.Random(n) % n)];
}

// ---- SeatDirectory

Player* SeatsPart::FindSeat(int playerIndex) {
    // Seats are matched by element name, not by the playerIndex field. A seat renamed to "User" or
    // "LeavedUser" is therefore no longer found, even while its fields still hold the old player.
    // FindSeat(7) looks for a seat named "7".
    const std::string name = std::to_string(playerIndex);
    for (Player& p : seats_) {
        if (p.seat && p.seat->name == name) return &p;
    }
    return nullptr;
}

void SeatsPart::ForEachSeat(const std::function<void(Player&)>& fn) {
    for (Player& p : seats_) fn(p);
}

// Takes the position at the table, not the server's player index; use FindSeat for the latter.
Player* SeatsPart::GetPlayer(int seatIndex) {
    if (seatIndex < 0 || seatIndex >= kSeats) return nullptr;
    return &seats_[static_cast<std::size_t>(seatIndex)];
}

// ---- SeatDrawing

void SeatsPart::SetSeatBalance(Player& seat, Chips balance) {
    seat.balance = balance;
    // Passing false keeps the round's starting balance as the base, so the seat shows how far the
    // new balance has moved since then.
    UpdateUserTotalChipsAmount(seat, false);
}

// "no-action" and "seat-out" hide the bar. Other actions show it, and one that is not in the table
// keeps the sprite and text drawn before.
void SeatsPart::SetLastActionLabel(Player& p, const std::string& lastAction) {
    if (!p.userLastActionBarBG) return;
    if (lastAction == "no-action" || lastAction == "seat-out") {
        ui::SetShown(p.userLastActionBarBG, false);
        return;
    }
    ui::SetShown(p.userLastActionBarBG, true);
    struct Label {
        const char* action;
        const char* sprite;
        MessageCode code;
    };
    // "SideShow" shares the sprite of "Show" but has its own message. The table holds message
    // codes, and the text is looked up at each draw.
    static const Label labels[] = {
        {"Packed", "LastAction_Packed", "packed_action"_msg},
        {"Blind", "LastAction_Blind", "blind_action"_msg},
        {"Chaal", "LastAction_Chaal", "chaal_action"_msg},
        {"Raise", "LastAction_Raise", "raise_action"_msg},
        {"Thinking", "LastAction_Thinking", "thinking_action"_msg},
        {"Show", "LastAction_Show", "show_action"_msg},
        {"SideShow", "LastAction_Show", "sideshow_action"_msg},
    };
    for (const Label& l : labels) {
        if (lastAction == l.action) {
            p.userLastActionBarBG->Image().sprite = l.sprite;
            ui::SetText(p.userCurrentStatusText, table_.Msg(l.code));
            return;
        }
    }
    // Only the sprite changes for this action; the status text stays as it was.
    if (lastAction == "WaitingToJoin") p.userLastActionBarBG->Image().sprite = "LastAction_Show";
}

// ---- Seating a whole record

void SeatsPart::SetAllPlayersDefaultUI() {
    // Only the drawing is reset. Seat names and player fields stay, so FindSeat still finds the
    // seated players afterwards.
    for (Player& p : seats_) {
        if (!p.seat) continue;
        ui::HideChildren(p.seat);
        ui::HideChildren(p.coverCardElement);
        if (p.allCards.holder) {
            for (const auto& list : p.allCards.holder->children()) ui::HideChildren(list.get());
        }
        SetSeatPicture(p, false);
        SetSeatButton(p, true);
    }
}

// Rebuilds the table from the server's list: names are reset, the user's entry is located, the
// entries are rotated around him, and the dealing order is worked out last from the seats that
// were filled.
void SeatsPart::SeatFromRecord(const std::vector<model::SeatRecord>& entries) {
    GLOBALS& g = table_.Globals();
    playingPlayersList_.clear();
    sortedPlayersList_.clear();
    // Resetting the names makes each seat count as empty until PlayerSeating names it again. The
    // userId fields are left alone, because the check on seat 0 further down still needs them.
    for (Player& p : seats_) {
        if (p.seat) p.seat->name = "User";
    }
    isMyPlayerFound_ = false;

    // The user's own entry goes to seat 0; the others follow in the server's order around the table.
    int firstEntry = 0;
    int firstSeat = 0;
    bool found = false;
    if (g.myPlayerIndex > 0) {
        const std::string mine = std::to_string(g.myPlayerIndex);
        // The search stops at the number of seats, as entries beyond that are never drawn either.
        for (std::size_t i = 0; i < entries.size() && i < seats_.size(); ++i) {
            if (std::to_string(entries[i].id) == mine) {
                found = true;
                firstEntry = static_cast<int>(i);
                break;
            }
        }
    }
    if (found) {
        isMyPlayerFound_ = true;
    } else if (seats_[0].userId == g.myUserId && g.myUserId != 0 && g.myPlayerIndex > 0) {
        // The list doesn't contain the user although seat 0 still carries his id. He is drawn from
        // the globals and the server is asked again to seat him, while the entries start at seat 1
        // to leave seat 0 to him.
        DirectSeatMyPlayer(g.myPlayerSeatIndex);
        if (TableChannelMessages* n = table_.Net())
            n->SendSeatInUserDataToServer(g.myUserId, g.runningGameTableId);
        firstEntry = 1;
        firstSeat = 1;
    }
    std::array<bool, kSeats> drawn{};
    // Entries from firstEntry on fill the seats from firstSeat, then the list wraps to its start.
    // With five seats and the user at entry 3, entries 3 and 4 take seats 0 and 1; at k = 2 the
    // position 5 becomes 0, so entries 0, 1 and 2 take seats 2, 3 and 4.
    for (int k = 0; k < kSeats; ++k) {
        int pos = firstEntry + k;
        int seatNo = firstSeat + k;
        if (pos >= kSeats) {
            pos -= kSeats;
            seatNo = k;
        }
        // A seat is filled at most once. When firstSeat is 1, the wrapped entry 0 aims at the last
        // seat, which an earlier entry may already hold.
        if (seatNo < 0 || seatNo >= kSeats || drawn[static_cast<std::size_t>(seatNo)]) continue;
        // A short list leaves gaps instead of closing up, so players keep their distance around
        // the table.
        if (pos >= static_cast<int>(entries.size())) continue;
        const model::SeatRecord& entry = entries[static_cast<std::size_t>(pos)];
        // Players who are out or leaving are not drawn, and their seat stays named "User", which
        // FindEmptySeatAndSeatInPlayer treats as free.
        if (entry.lastAction == "seat-out" || entry.mode == "exit") continue;
        drawn[static_cast<std::size_t>(seatNo)] = true;
        PlayerSeating(seats_[static_cast<std::size_t>(seatNo)], entry);
    }
    // Has to follow the loop, since PlayerSeating fills the playing list that this call sorts.
    ReArrangePlayerIndxForCardDealing();
}

// Copies one record into the seat and redraws it from scratch. It also adds the seat to the
// playing list, so SeatFromRecord clears that list before the first call.
void SeatsPart::PlayerSeating(Player& seat, const model::SeatRecord& entry) {
    GLOBALS& g = table_.Globals();
    seat.playerIndex = entry.id;
    seat.tableId = entry.tableId;
    seat.userId = entry.userId;
    seat.userName = entry.userName;
    seat.profilePicUrl = entry.avatar;
    seat.balance = entry.balance;
    // This is the base for the amount put in during the round. It must be set together with the
    // balance, or the seat would show a difference carried over from an earlier round.
    seat.round_starting_balance = seat.balance;
    seat.round_chip_purchase_amount = 0;
    seat.mode = entry.mode;
    seat.lastAction = entry.lastAction;
    seat.isCardSeen = entry.isCardSeen;
    seat.isSideShowPossible = entry.isSideShowPossible;
    seat.isShowPossible = entry.isShowPossible;
    seat.blindCount = entry.blindCnt;
    seat.autoPackedCount = entry.autoPackedCnt;
    // Without stakes in the record the seat keeps the ones it showed.
    if (const auto& cv = entry.computeVal) {
        seat.blindAmount = cv->blind;
        seat.chaalAmount = cv->chaal;
        seat.raiseAmount = cv->raise;
        seat.showAmount = cv->show;
        seat.sideShowAmount = cv->sideShow;
    }

    SetSeatPicture(seat, false);
    // All children are shown first, and the parts that don't belong to a fresh seat are hidden
    // below. In the opposite order this call would bring them back.
    ui::ShowChildren(seat.seat);
    // From here on FindSeat can find this seat; SetMyPlayer further down depends on it.
    if (seat.seat) seat.seat->name = std::to_string(seat.playerIndex);
    SetPlayerChipsStackImage(seat);
    SetSeatButton(seat, false);

    for (Element* e :
         {seat.chatBubble, seat.userTurnTimebarBG, seat.userLastActionBarBG, seat.cardSeeBtn,
          seat.userBetAmountInfo, seat.cardSeenImage, seat.finalCardValueImage, seat.sideShowRequestedImage,
          seat.sideShowWaitingImage, seat.sideShowCrossImage, seat.userBorderRayImg,
          seat.userBorderShiningImg, seat.userBorderStars, seat.userBorderShadow, seat.userTurnTimeTextValue,
          seat.chipStackImage, seat.reconnectingMark}) {
        ui::SetShown(e, false);
    }
    // For other players the round amount goes into userTotalChipsAmount instead, so this second
    // field is only kept on the user's own seat.
    if (!IsMe(seat)) ui::SetShown(seat.BetDeducted, false);
    ui::SetShown(seat.coverCardElement, true);
    if (seat.userTurnTimeBar) seat.userTurnTimeBar->Image().fillAmount = 0;
    const bool dealer = seat.playerIndex == g.dealerPlayerIndex;
    ui::SetShown(seat.dealerImage, dealer);
    if (dealer) animations_.AnimateDealerImage(seat.dealerImage);
    hands_.HideAllCardSlots(seat);

    ui::SetText(seat.userNameUI, seat.userName);
    UpdateUserTotalChipsAmount(seat, true);
    if (!playerChipSpriteList_.empty()) {
        // One pick serves both images, so a player's chip and his bet chip match.
        const std::string& chip = RandomChip();
        if (seat.userChipImage) seat.userChipImage->Image().sprite = chip;
        if (seat.betAmountChipImage) seat.betAmountChipImage->Image().sprite = chip;
    }
    SetAvatar(seat, seat.profilePicUrl);

    if (IsMe(seat)) {
        // The see button belongs to the user's own seat alone. It was hidden with the rest above
        // and comes back here, unless a variation mode is running with deal type 13.
        const bool hideSee = IsVariationMode() && g.currSelectedVairationDealType == 13;
        ui::SetShown(seat.cardSeeBtn, !hideSee);
        // With no more than one player in the round there is nothing to look at or deal, so the
        // see button, the cover cards and the dealer mark are taken away again.
        if (stakes_.PlayersThisRound() <= 1) {
            ui::SetShown(seat.cardSeeBtn, false);
            ui::SetShown(seat.coverCardElement, false);
            ui::SetShown(seat.dealerImage, false);
        }
        SetMyPlayer(seat.playerIndex);
        if (g.myPlayerIndex > 0) isMyPlayerFound_ = true;
    }
    host_.SetIncreaseButtonsShown(!g.currGameIsLimitTable);
    // The list holds pointers into seats_, not copies, so later changes to a seat are seen through
    // it. Players in other modes are drawn but get no place in the dealing order.
    if (seat.mode == "playing") playingPlayersList_.push_back(&seat);
}

// The order starts with the player after the dealer and ends with the dealer. For playing indexes
// 4, 7, 9 and dealer 7 the result is 9, 4, 7. If the dealer is not among the playing seats, the
// sorted list stays empty.
void SeatsPart::ReArrangePlayerIndxForCardDealing() {
    sortedPlayersList_.clear();
    const int dealer = table_.Globals().dealerPlayerIndex;
    const std::size_t n = playingPlayersList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (playingPlayersList_[i]->playerIndex != dealer) continue;
        for (std::size_t k = 1; k <= n; ++k) sortedPlayersList_.push_back(playingPlayersList_[(i + k) % n]);
        return;
    }
}

// Depends on isMyPlayerFound_, so the seats have to be filled from the record before this is
// called.
void SeatsPart::ShowSeatedOrWatching() {
    GLOBALS& g = table_.Globals();
    if (isMyPlayerFound_) {
        host_.OfferBack();
        g.myCurrGameState = "playing";
        host_.SetChatButtonShown(true);
        DisableAllPlayerSeatBtns();
    } else {
        host_.OfferDirectToLobby();
        g.myCurrGameState = "watching";
        host_.SetChatButtonShown(false);
    }
    SetPlayerSeatingImage();
}

// Refreshes a seat that is already taken without reseating the player. The round's starting
// balance is left alone, so the round amount goes on counting. An id with no seat is ignored.
void SeatsPart::DrawSeatRecord(const model::SeatRecord& entry) {
    Player* seat = FindSeat(entry.id);
    if (!seat) return;
    seat->balance = entry.balance;
    UpdateUserTotalChipsAmount(*seat, false);
    // The wallet follows the balance the server reports for the user's own seat.
    if (IsMe(*seat)) table_.Globals().wallet.Set(seat->balance);
    seat->blindCount = entry.blindCnt;
    seat->autoPackedCount = entry.autoPackedCnt;
    seat->isSideShowPossible = entry.isSideShowPossible;
    seat->isShowPossible = entry.isShowPossible;
    // Missing stakes fall back to a default ComputeVal here, whereas PlayerSeating keeps the old
    // amounts.
    const model::ComputeVal c = entry.computeVal.value_or(model::ComputeVal{});
    seat->blindAmount = c.blind;
    seat->chaalAmount = c.chaal;
    seat->raiseAmount = c.raise;
    seat->showAmount = c.show;
    seat->sideShowAmount = c.sideShow;
    seat->lastAction = entry.lastAction;
    SetLastActionLabel(*seat, seat->lastAction);
}

// An id that no seat carries clears the current player. The shadows are taken off all seats first,
// so at most one is left on.
void SeatsPart::SetCurrentPlayer(int currPlayerId) {
    currPlayer_ = FindSeat(currPlayerId);
    host_.ShowCurrentGameDataPanel();
    for (Player& p : seats_) ui::SetShown(p.userBorderShadow, false);
    if (currPlayer_) {
        ui::SetShown(currPlayer_->userBorderShadow, true);
        host_.FocusOnCurrentPlayer();
    }
}

void SeatsPart::SetMyPlayer(int myPlayerId) {
    // Becomes null when no seat is named with this index, so users of myPlayer_ must test it.
    myPlayer_ = FindSeat(myPlayerId);
}

// ---- Taking a seat

void SeatsPart::DirectSeatMyPlayer(int seatIndx) {
    // Seats the user from the globals alone, without a server record. g.myPlayerIndex must already
    // hold his index, as it becomes the seat's name and the key for FindSeat. He is not added to
    // the playing list here; that happens when a record with mode "playing" is seated.
    Player* p = GetPlayer(seatIndx);
    if (!p || !p->seat) return;
    GLOBALS& g = table_.Globals();
    myPlayer_ = p;
    p->seat->name = std::to_string(g.myPlayerIndex);
    p->playerIndex = g.myPlayerIndex;
    p->userId = g.myUserId;
    p->userName = g.myUserName;
    p->balance = g.myBalance;
    p->round_starting_balance = g.myBalance;
    p->round_chip_purchase_amount = 0;
    p->profilePicUrl = g.myAvatarUrl;
    // Shown first, then trimmed by the list below, as in PlayerSeating. Here the dealer mark and
    // the cover cards are hidden as well.
    ui::ShowChildren(p->seat);
    SetPlayerChipsStackImage(*p);
    SetSeatPicture(*p, false);
    SetSeatButton(*p, false);
    for (Element* e :
         {p->dealerImage, p->chatBubble, p->userTurnTimebarBG, p->userLastActionBarBG, p->cardSeeBtn,
          p->coverCardElement, p->userBetAmountInfo, p->cardSeenImage, p->finalCardValueImage,
          p->sideShowRequestedImage, p->sideShowWaitingImage, p->sideShowCrossImage, p->userBorderRayImg,
          p->userBorderShiningImg, p->userBorderStars, p->userBorderShadow, p->userTurnTimeTextValue,
          p->chipStackImage, p->reconnectingMark}) {
        ui::SetShown(e, false);
    }
    if (p->userTurnTimeBar) p->userTurnTimeBar->Image().fillAmount = 0;
    hands_.HideAllCardSlots(*p);
    if (p->profilePic) {
        // A picture that is already loaded is used directly; the URL is only needed when there is
        // none.
        if (!g.myAvatar.sprite.empty()) {
            p->profilePic->Image().sprite = g.myAvatar.sprite;
        } else {
            SetAvatar(*p, g.myAvatarUrl);
        }
    }
    ui::SetText(p->userNameUI, p->userName);
    ui::SetText(p->userTotalChipsAmount, MoneyWithZero(p->balance));
    ui::SetText(p->BetDeductedValueText, g.myCurrency + "0");
    if (!playerChipSpriteList_.empty() && p->userChipImage) p->userChipImage->Image().sprite = RandomChip();
    DisableAllPlayerSeatBtns();
}

// Seat 0 is preferred, then the first free seat in order. The scan gives up if it reaches the
// user's own occupied seat before a free one, so he is not seated twice. With no free seat nothing
// happens.
void SeatsPart::FindEmptySeatAndSeatInPlayer() {
    GLOBALS& g = table_.Globals();
    auto empty = [](const Player& p) {
        return p.seat && (p.seat->name == "User" || p.seat->name == "LeavedUser");
    };
    int chosen = -1;
    if (empty(seats_[0])) {
        chosen = 0;
    } else {
        for (std::size_t i = 0; i < seats_.size(); ++i) {
            if (seats_[i].userId == g.myUserId && g.myUserId != 0 && seats_[i].IsOccupied()) return;
            if (empty(seats_[i])) {
                chosen = static_cast<int>(i);
                break;
            }
        }
    }
    if (chosen < 0) return;
    g.seating.SatAt(chosen);
    DirectSeatMyPlayer(chosen);
}

// Nothing happens without enough balance for the boot amount or without a connection. After that
// the user's game state decides between asking the server for the seat and opening the friends
// popup.
void SeatsPart::OnPlayerSeatBtn(int seatIndx) {
    GLOBALS& g = table_.Globals();
    if (seatIndx < 0 || seatIndx >= kSeats) return;
    if (!host_.CheckForEnoughBalance(g.currGameBootAmount) || !table_.Online()) return;
    g.seating.SatAt(seatIndx);
    host_.SetChatButtonShown(true);
    TableChannelMessages* n = table_.Net();
    // In this state the last login button stored must be "fbBtn"; otherwise the dealer shows the
    // login message and no request is sent. A private table then opens the friends popup, and
    // other modes send the seat request.
    if (g.myCurrGameState == "playing" || g.myCurrGameState.empty()) {
        if (Get(g.store(), keys::userLastClickedBtnType) != "fbBtn") {
            host_.DisplayDealerMessage(table_.Msg("must_login_with_facebook_alert"_msg), "");
            return;
        }
        if (g.gameMode != GameMode::PrivateYaarDost) {
            if (n) n->SendSeatInUserDataToServer(g.myUserId, g.runningGameTableId);
            host_.ShowLoadingPopup();
        } else {
            host_.SetFriendsPopupShown(true);
        }
        return;
    }
    bool seated = false;
    // The test for an index above 0 is needed because ForgetPlayers sets every seat's index to 0,
    // which would otherwise match a user without a seat.
    for (const Player& p : seats_)
        seated = seated || (g.myPlayerIndex > 0 && p.playerIndex == g.myPlayerIndex);
    if (!seated) {
        if (n) n->SendSeatInUserDataToServer(g.myUserId, g.runningGameTableId);
    } else if (g.gameMode == GameMode::PrivateYaarDost) {
        host_.SetFriendsPopupShown(true);
    }
}

// The loading popup is closed at the end whether the server agreed or refused, which also ends the
// one OnPlayerSeatBtn may have opened.
void SeatsPart::HandleSeatInServerResponse(const model::SeatInResponseEvent& reply) {
    GLOBALS& g = table_.Globals();
    host_.ShowLoadingPopup();
    if (reply.status) {
        if (reply.player.userId == g.myUserId) {
            // The index has to be assigned before drawing, because DirectSeatMyPlayer copies it
            // from the globals into the seat and its name.
            g.seating.SeatAssigned(reply.player.playerIndex);
            DirectSeatMyPlayer(g.myPlayerSeatIndex);
        } else {
            DirectSeatMyPlayerForOtherUserScreen(reply.player);
        }
        host_.OfferBack();
    } else {
        host_.DisplayDealerMessage(table_.Msg("cant_play_table_seat_full"_msg), "");
    }
    host_.HideLoadingPopup();
}

void SeatsPart::DirectSeatMyPlayerForOtherUserScreen(const model::SeatInPlayer& data) {
    GLOBALS& g = table_.Globals();
    const std::int32_t userId = data.userId;
    for (Player& p : seats_) {
        if (!p.seat) continue;
        // Skips seats held by someone else. The first seat that is free or already belongs to this
        // user is taken: with names "4", "User", "9" and a new user, that is the second seat.
        if (!(p.userId == userId && p.IsOccupied()) && ReadsAsNumber(p.seat->name)) continue;
        if (userId == g.myUserId) myPlayer_ = &p;
        SetSeatPicture(p, false);
        SetSeatButton(p, false);
        ui::SetShown(p.userBorder, true);
        ui::SetShown(p.profilePic, true);
        ui::SetShown(p.userDataBlackBox, true);
        p.playerIndex = data.playerIndex;
        p.seat->name = std::to_string(p.playerIndex);
        p.userId = userId;
        p.userName = data.userName;
        ui::SetText(p.userNameUI, p.userName);
        // The newcomer waits for the next round, so both amounts start at zero; his balance is not
        // part of what is drawn here.
        ui::SetText(p.userTotalChipsAmount, g.myCurrency + "0");
        ui::SetText(p.BetDeductedValueText, g.myCurrency + "0");
        p.profilePicUrl = data.avatar;
        if (!p.profilePicUrl.empty()) SetAvatar(p, p.profilePicUrl);
        // Without the break, the same player would be drawn on each free seat.
        break;
    }
    host_.DisplayDealerMessage(table_.Msg("@@_will_join_from_new_round"_msg), data.userName);
}

void SeatsPart::OnCardsSee(Player* player) {
    if (!player || !table_.Online()) return;
    // Only the request is sent; nothing on the seat changes here.
    if (TableChannelMessages* n = table_.Net()) n->SendCardSeenDataToServer(player->playerIndex);
}

// ---- Leaving a seat

void SeatsPart::OnStandUp() {
    GLOBALS& g = table_.Globals();
    // When offline nothing changes, so the screen doesn't show the user as standing while the
    // server still has him seated.
    if (table_.Online()) {
        host_.CloseBackPopup();
        host_.OfferDirectToLobby();
        host_.SetChatButtonShown(false);
        g.GetMyProfile(false);
        g.myCurrGameState = "watching";
        for (Player& p : seats_) {
            // All seats get their picture back, but only the empty ones can be clicked.
            const bool empty = !p.IsOccupied();
            SetSeatPicture(p, true);
            SetSeatButton(p, empty);
        }
        if (TableChannelMessages* n = table_.Net())
            n->SendStandUpUserDataToServer(myPlayer_ ? myPlayer_->playerIndex : 0);
    }
}

// Renaming the seat is what frees it: FindSeat no longer matches it and
// FindEmptySeatAndSeatInPlayer can offer it. The player's fields are left as they are, and
// currPlayer_ is dropped so it doesn't point at an empty seat.
void SeatsPart::EmptyLeftSeat(int playerId) {
    if (Player* p = FindSeat(playerId)) {
        ui::HideChildren(p->seat);
        p->seat->name = "LeavedUser";
        if (currPlayer_ == p) currPlayer_ = nullptr;
    }
}

void SeatsPart::EmptyAutoPackedSeat(int playerId) {
    GLOBALS& g = table_.Globals();
    Player* seat = nullptr;
    for (Player& p : seats_) {
        // Searches by the field and not by name, and only among occupied seats, because a left
        // seat may still carry its old index.
        if (p.IsOccupied() && p.playerIndex == playerId) seat = &p;
    }
    if (!seat) return;
    seat->seat->name = "LeavedUser";
    // Has to be read before LoseSeat, which sets the seat's userId to 0 and would make IsMe false
    // for the steps that follow.
    const bool mine = IsMe(*seat);
    if (mine) {
        g.myCurrGameState = "watching";
        for (Player& p : seats_) {
            SetSeatPicture(p, true, playerSeatInSprite_);
            SetSeatButton(p, true);
        }
    }
    ui::HideChildren(seat->seat);
    if (mine) {
        host_.OfferDirectToLobby();
        host_.SetChatButtonShown(false);
        host_.ShowCurrentGameDataPanel();
    } else {
        host_.SetChatButtonShown(true);
    }
    if (currPlayer_ == seat) currPlayer_ = nullptr;
    // Does nothing for other players, as LoseSeat returns unless the index is the user's own.
    LoseSeat(playerId);
    if (mine) isMyPlayerFound_ = false;
    // Runs after the found flag is cleared; with the flag still set it would only switch buttons
    // off and not offer the free seats.
    SetPlayerSeatingImage();
}

void SeatsPart::SetReconnectingMark(int playerId, bool on) {
    Player* p = FindSeat(playerId);
    if (!p || !p->reconnectingMark) return;
    // The user's own seat is never marked: his table shows the notice instead.
    ui::SetShown(p->reconnectingMark, on && playerId != table_.Globals().myPlayerIndex);
}

// Clears the user's seating state, but leaves the element's name and drawing to the caller. Any
// other player's index is ignored.
void SeatsPart::LoseSeat(int playerId) {
    GLOBALS& g = table_.Globals();
    if (playerId != g.myPlayerIndex) return;
    g.seating.StoodUp();
    g.myCurrGameState = "watching";
    for (Player& p : seats_) {
        // With myUserId at 0, every vacant seat would match without the second test.
        if (p.userId == g.myUserId && g.myUserId != 0) {
            p.userId = 0;
            p.playerIndex = kNoPlayer;
        }
    }
    myPlayer_ = nullptr;
    isMyPlayerFound_ = false;
}

void SeatsPart::ClearSeatsOfSwitchedUser(int userId) {
    for (Player& p : seats_) {
        // An id of 0 is refused because vacant seats carry it too, and they would all be cleared.
        if (!p.seat || p.userId != userId || userId == 0) continue;
        ui::HideChildren(p.seat);
        p.seat->name = "LeavedUser";
        p.userId = 0;
        p.playerIndex = kNoPlayer;
        SetSeatPicture(p, true);
    }
    SetPlayerSeatingImage();
}

// Empties the seat data but keeps myPlayer_ and currPlayer_ as they are; ForgetSeating is the one
// that drops those.
void SeatsPart::ForgetPlayers() {
    for (Player& p : seats_) {
        if (p.seat) p.seat->name = "User";
        p.userId = 0;
        p.playerIndex = 0;
        p.mode.clear();
    }
}

// Drops only the pointers and the flag. Names and fields on the seats stay until ForgetPlayers or
// a new record replaces them.
void SeatsPart::ForgetSeating() {
    currPlayer_ = nullptr;
    myPlayer_ = nullptr;
    isMyPlayerFound_ = false;
}

// ---- Seat pictures and buttons

void SeatsPart::SetSeatPicture(Player& p, bool on, const std::string& sprite) {
    if (!p.seat) return;
    const auto i = static_cast<std::size_t>(p.playerSeatIndex);
    // A sprite that is passed in is remembered for the seat even when the picture is being hidden,
    // so a later call with an empty sprite shows it again. A seat index out of range is skipped
    // here.
    if (!sprite.empty() && i < seatSprites_.size()) seatSprites_[i] = sprite;
    if (on) {
        p.seat->Image().sprite = i < seatSprites_.size() ? seatSprites_[i] : sprite;
        p.seat->image->color.a = 1;
    } else {
        p.seat->Image().color.a = 0;  // the seat keeps its rectangle; only the picture goes
    }
}

void SeatsPart::SetSeatButton(Player& p, bool on) {
    if (p.seat) p.seat->Button().interactable = on;
}

void SeatsPart::DisableAllPlayerSeatBtns() {
    // At a private table the empty seats stay clickable, since a click there can open the friends
    // popup. In other modes every seat button goes off.
    const bool pvt = table_.Globals().gameMode == GameMode::PrivateYaarDost;
    for (Player& p : seats_) SetSeatButton(p, pvt && !p.IsOccupied());
}

void SeatsPart::SetPlayerSeatingImage() {
    GLOBALS& g = table_.Globals();
    if (isMyPlayerFound_) {
        DisableAllPlayerSeatBtns();
        return;
    }
    // The flag may be false while a seat already carries the user's index. The pictures are then
    // left alone, so he isn't offered a second seat.
    if (g.myPlayerIndex > 0) {
        for (const Player& p : seats_) {
            if (p.playerIndex == g.myPlayerIndex && p.IsOccupied()) return;
        }
    }
    // The user is only watching: empty seats show the sit-in picture and can be clicked, taken
    // ones do neither.
    for (Player& p : seats_) {
        const bool empty = !p.IsOccupied();
        SetSeatPicture(p, empty, playerSeatInSprite_);
        SetSeatButton(p, empty);
    }
}

// ---- What a seat shows

void SeatsPart::SetPlayerChipsStackImage(Player& player) {
    const Chips b = player.balance;
    // The first limit the balance reaches, from the largest down, decides the band. A balance of
    // 250,000 misses 1,000,000 but reaches 100,000, so the band is 3 and the sprite "ChipStack4".
    // Anything under 10,000 stays in band 0.
    int band = 0;
    if (b >= 100'000'000)
        band = 7;
    else if (b >= 10'000'000)
        band = 6;
    else if (b >= 5'000'000)
        band = 5;
    else if (b >= 1'000'000)
        band = 4;
    else if (b >= 100'000)
        band = 3;
    else if (b >= 50'000)
        band = 2;
    else if (b >= 10'000)
        band = 1;
    if (player.chipStackImage && band < static_cast<int>(chipsStackSpriteList_.size()))
        player.chipStackImage->Image().sprite = chipsStackSpriteList_[static_cast<std::size_t>(band)];
    // The sprite is only prepared; the image stays hidden until something else shows it.
    ui::SetShown(player.chipStackImage, false);
}

std::string SeatsPart::SetPlayerDefaultAvatar(const std::string& avatarName) const {
    return GuestPicture(avatarName);
}

std::string SeatsPart::GuestPicture(const std::string& avatarName) {
    // The built-in guest pictures: GuestProfilePic_1 .. GuestProfilePic_10.
    if (avatarName.rfind(kGuestPrefix, 0) != 0) return {};
    const std::string number = avatarName.substr(kGuestPrefix.size());
    int n = 0;
    auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // The number must fill the rest of the name and lie between 1 and 10. "GuestProfilePic_10" is
    // returned as it is, while "GuestProfilePic_11", "GuestProfilePic_3x" and the bare prefix give
    // an empty string.
    if (ec != std::errc() || p != number.data() + number.size() || n < 1 || n > 10) return {};
    return avatarName;
}

void SeatsPart::SetAvatar(Player& player, const std::string& avatar) {
    DrawAvatar(table_.Globals(), player.profilePic, avatar);
}

// The start of the string decides the route: a guest name becomes a built-in sprite, a Graph
// address is loaded as it stands, and anything else is taken as a path below serverURI. A guest
// name that is not valid hides the picture, while an empty string leaves it untouched.
void DrawAvatar(GLOBALS& g, Element* picture, const std::string& avatar) {
    if (!picture) return;
    if (avatar.rfind(kGuestPrefix, 0) == 0) {
        const std::string sprite = SeatsPart::GuestPicture(avatar);
        picture->Image().sprite = sprite;
        ui::SetShown(picture, !sprite.empty());
    } else if (avatar.rfind(g.config().GraphBase(g.isServerLive ? g.serverURI : g.localURI), 0) == 0) {
        g.ConvertUrlToSprite(avatar, picture);
    } else if (!avatar.empty()) {
        g.ConvertUrlToSprite(g.serverURI + avatar, picture);
    }
}

std::string SeatsPart::getFormattedCumulativeRoundBalance(const Player& player) const {
    // Chips bought during the round are added to the base so they don't count as winnings.
    // Starting at 5,000, buying 1,000 and now holding 5,400 gives 5,400 - 6,000 = -600, shown as
    // 600. The sign is dropped, so a gain of 600 reads the same.
    const Chips put = player.balance - (player.round_starting_balance + player.round_chip_purchase_amount);
    return MoneyWithZero(put < 0 ? -put : put);
}

// The user's seat shows his real balance and, in a second field, the round amount. Other seats
// have only userTotalChipsAmount, which shows their round amount and not their balance. Passing
// true starts the round amount at zero.
void SeatsPart::UpdateUserTotalChipsAmount(Player& player, bool initializeToZero) {
    if (IsMe(player)) {
        if (initializeToZero) {
            ui::SetText(player.BetDeductedValueText, MoneyWithZero(0));
        } else {
            ui::SetText(player.userTotalChipsAmount, MoneyWithZero(player.balance));
            ui::SetText(player.BetDeductedValueText, getFormattedCumulativeRoundBalance(player));
        }
        if (initializeToZero) ui::SetText(player.userTotalChipsAmount, MoneyWithZero(player.balance));
        return;
    }
    ui::SetText(player.userTotalChipsAmount,
                initializeToZero ? MoneyWithZero(0) : getFormattedCumulativeRoundBalance(player));
}

void SeatsPart::PunchActionPlayerCumulativeBetAmount(int actionPlayerIndex) {
    Player* p = FindSeat(actionPlayerIndex);
    if (!p) return;
    if (IsMe(*p)) {
        ui::Punch(table_.Loop(), p->BetDeductedValueText, kMyTotalPunch, kMyTotalPunchSeconds);
        // The user's text is recomputed along with the punch. For other players only the punch
        // runs, and their text stays as UpdateUserTotalChipsAmount last set it.
        ui::SetText(p->BetDeductedValueText, getFormattedCumulativeRoundBalance(*p));
    } else {
        ui::Punch(table_.Loop(), p->userTotalChipsAmount, kOtherBalancePunch, kOtherBalancePunchSeconds);
    }
}

void SeatsPart::HideCurrPlayerBetAmountInfo() {
    if (currPlayer_) ui::SetShown(currPlayer_->userBetAmountInfo, false);
}

}  // namespace mirvo
