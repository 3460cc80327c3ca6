// Seats: drawing a player on a seat, taking and leaving a seat, the seat buttons and pictures.

#include <charconv>
#include <cstdlib>

#include "mirvo/core/StoredKeys.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {
constexpr std::string_view kGuestPrefix = "GuestProfilePic_";

bool ReadsAsNumber(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

void ViewGamePlayScreen::SetSeatPicture(Player& p, bool on, const std::string& sprite) {
    if (!p.seat) return;
    const auto i = static_cast<std::size_t>(p.playerSeatIndex);
    if (!sprite.empty() && i < seatSprites_.size()) seatSprites_[i] = sprite;
    if (on) {
        p.seat->Image().sprite = i < seatSprites_.size() ? seatSprites_[i] : sprite;
        p.seat->image->color.a = 1;
    } else {
        p.seat->Image().color.a = 0;  // the seat keeps its rectangle; only the picture goes
    }
}

void ViewGamePlayScreen::SetSeatButton(Player& p, bool on) {
    if (p.seat) p.seat->Button().interactable = on;
}

std::string ViewGamePlayScreen::SetPlayerDefaultAvatar(const std::string& avatarName) const {
    // The built-in guest pictures: GuestProfilePic_1 .. GuestProfilePic_10.
    if (avatarName.rfind(kGuestPrefix, 0) != 0) return {};
    const std::string number = avatarName.substr(kGuestPrefix.size());
    int n = 0;
    auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (ec != std::errc() || p != number.data() + number.size() || n < 1 || n > 10) return {};
    return avatarName;
}

void ViewGamePlayScreen::SetAvatar(Player& player, const std::string& avatar) {
    if (!player.profilePic) return;
    GLOBALS& g = app_.globals();
    if (avatar.rfind(kGuestPrefix, 0) == 0) {
        const std::string sprite = SetPlayerDefaultAvatar(avatar);
        player.profilePic->Image().sprite = sprite;
        SetShown(player.profilePic, !sprite.empty());
    } else if (avatar.rfind(g.config().GraphBase(g.isServerLive ? g.serverURI : g.localURI), 0) == 0) {
        g.ConvertUrlToSprite(avatar, player.profilePic);
    } else if (!avatar.empty()) {
        g.ConvertUrlToSprite(g.serverURI + avatar, player.profilePic);
    }
}

void ViewGamePlayScreen::SetPlayerChipsStackImage(Player& player) {
    const Chips b = player.balance;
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
    if (player.chipStackImage && band < static_cast<int>(chipsStackSpriteList.size()))
        player.chipStackImage->Image().sprite = chipsStackSpriteList[static_cast<std::size_t>(band)];
    SetShown(player.chipStackImage, false);
}

void ViewGamePlayScreen::PlayerSeating(Player& seat, const model::SeatRecord& entry) {
    GLOBALS& g = app_.globals();
    seat.playerIndex = entry.id;
    seat.tableId = entry.tableId;
    seat.userId = entry.userId;
    seat.userName = entry.userName;
    seat.profilePicUrl = entry.avatar;
    seat.balance = entry.balance;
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
    ShowChildren(seat.seat);
    if (seat.seat) seat.seat->name = std::to_string(seat.playerIndex);
    SetPlayerChipsStackImage(seat);
    SetSeatButton(seat, false);

    for (Element* e : {seat.chatBubble, seat.userTurnTimebarBG, seat.userLastActionBarBG, seat.cardSeeBtn,
                       seat.userBetAmountInfo, seat.cardSeenImage, seat.finalCardValueImage,
                       seat.sideShowRequestedImage, seat.sideShowWaitingImage, seat.sideShowCrossImage,
                       seat.userBorderRayImg, seat.userBorderShiningImg, seat.userBorderStars,
                       seat.userBorderShadow, seat.userTurnTimeTextValue, seat.chipStackImage}) {
        SetShown(e, false);
    }
    if (!IsMe(seat)) SetShown(seat.BetDeducted, false);
    SetShown(seat.coverCardElement, true);
    if (seat.userTurnTimeBar) seat.userTurnTimeBar->Image().fillAmount = 0;
    const bool dealer = seat.playerIndex == g.dealerPlayerIndex;
    SetShown(seat.dealerImage, dealer);
    if (dealer) animationManager.AnimateDealerImage(seat.dealerImage);
    HideAllCardSlots(seat);

    SetTextOf(seat.userNameUI, seat.userName);
    UpdateUserTotalChipsAmount(seat, true);
    if (!playerChipSpriteList.empty()) {
        const int n = static_cast<int>(playerChipSpriteList.size());
        const std::string& chip =
            playerChipSpriteList[static_cast<std::size_t>(random ? random(n) % n : std::rand() % n)];
        if (seat.userChipImage) seat.userChipImage->Image().sprite = chip;
        if (seat.betAmountChipImage) seat.betAmountChipImage->Image().sprite = chip;
    }
    SetAvatar(seat, seat.profilePicUrl);

    if (IsMe(seat)) {
        const bool hideSee = IsVariationMode() && g.currSelectedVairationDealType == 13;
        SetShown(seat.cardSeeBtn, !hideSee);
        if (numOfPlayersForCurrRound <= 1) {
            SetShown(seat.cardSeeBtn, false);
            SetShown(seat.coverCardElement, false);
            SetShown(seat.dealerImage, false);
        }
        SetMyPlayer(seat.playerIndex);
        if (g.myPlayerIndex > 0) isMyPlayerFound = true;
    }
    SetShown(increseBlindBtn, !g.currGameIsLimitTable);
    SetShown(increseRaiseBtn, !g.currGameIsLimitTable);
    if (seat.mode == "playing") playingPlayersList.push_back(&seat);
}

void ViewGamePlayScreen::DirectSeatMyPlayer(int seatIndx) {
    Player* p = GetPlayer(seatIndx);
    if (!p || !p->seat) return;
    GLOBALS& g = app_.globals();
    myPlayer = p;
    p->seat->name = std::to_string(g.myPlayerIndex);
    p->playerIndex = g.myPlayerIndex;
    p->userId = g.myUserId;
    p->userName = g.myUserName;
    p->balance = g.myBalance;
    p->round_starting_balance = g.myBalance;
    p->round_chip_purchase_amount = 0;
    p->profilePicUrl = g.myAvatarUrl;
    ShowChildren(p->seat);
    SetPlayerChipsStackImage(*p);
    SetSeatPicture(*p, false);
    SetSeatButton(*p, false);
    for (Element* e :
         {p->dealerImage, p->chatBubble, p->userTurnTimebarBG, p->userLastActionBarBG, p->cardSeeBtn,
          p->coverCardElement, p->userBetAmountInfo, p->cardSeenImage, p->finalCardValueImage,
          p->sideShowRequestedImage, p->sideShowWaitingImage, p->sideShowCrossImage, p->userBorderRayImg,
          p->userBorderShiningImg, p->userBorderStars, p->userBorderShadow, p->userTurnTimeTextValue,
          p->chipStackImage}) {
        SetShown(e, false);
    }
    if (p->userTurnTimeBar) p->userTurnTimeBar->Image().fillAmount = 0;
    HideAllCardSlots(*p);
    if (p->profilePic) {
        if (!g.myAvatar.sprite.empty()) {
            p->profilePic->Image().sprite = g.myAvatar.sprite;
        } else {
            SetAvatar(*p, g.myAvatarUrl);
        }
    }
    SetTextOf(p->userNameUI, p->userName);
    SetTextOf(p->userTotalChipsAmount, Money(p->balance));
    SetTextOf(p->BetDeductedValueText, g.myCurrency + "0");
    if (!playerChipSpriteList.empty() && p->userChipImage) {
        const int n = static_cast<int>(playerChipSpriteList.size());
        p->userChipImage->Image().sprite =
            playerChipSpriteList[static_cast<std::size_t>(random ? random(n) % n : std::rand() % n)];
    }
    DisableAllPlayerSeatBtns();
}

void ViewGamePlayScreen::FindEmptySeatAndSeatInPlayer() {
    GLOBALS& g = app_.globals();
    auto empty = [](const Player& p) {
        return p.seat && (p.seat->name == "User" || p.seat->name == "LeavedUser");
    };
    int chosen = -1;
    if (empty(allPlayers[0])) {
        chosen = 0;
    } else {
        for (std::size_t i = 0; i < allPlayers.size(); ++i) {
            if (allPlayers[i].userId == g.myUserId && g.myUserId != 0 && allPlayers[i].IsOccupied()) return;
            if (empty(allPlayers[i])) {
                chosen = static_cast<int>(i);
                break;
            }
        }
    }
    if (chosen < 0) return;
    g.myPlayerSeatIndex = chosen;
    DirectSeatMyPlayer(chosen);
}

void ViewGamePlayScreen::OnPlayerSeatBtn(int seatIndx) {
    GLOBALS& g = app_.globals();
    if (seatIndx < 0 || seatIndx >= 5) return;
    if (!CheckForEnoughBalance(g.currGameBootAmount) || !Online()) return;
    g.myPlayerSeatIndex = seatIndx;
    chat_->SetButtonShown(true);
    TableChannelMessages* n = Net();
    if (g.myCurrGameState == "playing" || g.myCurrGameState.empty()) {
        if (Get(g.store(), keys::userLastClickedBtnType) != "fbBtn") {
            DisplayDealerMessage(Msg("must_login_with_facebook_alert"_msg), "", "");
            return;
        }
        if (g.gameMode != GameMode::PrivateYaarDost) {
            if (n) n->SendSeatInUserDataToServer(g.myUserId, g.runningGameTableId);
            ShowLoadingPopup();
        } else {
            privateTable_->SetMyFBFriendPopupShown(true);
        }
        return;
    }
    bool seated = false;
    for (const Player& p : allPlayers)
        seated = seated || (g.myPlayerIndex > 0 && p.playerIndex == g.myPlayerIndex);
    if (!seated) {
        if (n) n->SendSeatInUserDataToServer(g.myUserId, g.runningGameTableId);
    } else if (g.gameMode == GameMode::PrivateYaarDost) {
        privateTable_->SetMyFBFriendPopupShown(true);
    }
}

void ViewGamePlayScreen::HandleSeatInServerResponse(const model::SeatInResponseEvent& reply) {
    GLOBALS& g = app_.globals();
    ShowLoadingPopup();
    if (reply.status) {
        if (reply.player.userId == g.myUserId) {
            g.myPlayerIndex = reply.player.playerIndex;
            DirectSeatMyPlayer(g.myPlayerSeatIndex);
        } else {
            DirectSeatMyPlayerForOtherUserScreen(reply.player);
        }
        leaving_->OfferBack();
    } else {
        DisplayDealerMessage(Msg("cant_play_table_seat_full"_msg), "", "");
    }
    HideLoadingPopup();
}

void ViewGamePlayScreen::DirectSeatMyPlayerForOtherUserScreen(const model::SeatInPlayer& data) {
    GLOBALS& g = app_.globals();
    const std::int32_t userId = data.userId;
    for (Player& p : allPlayers) {
        if (!p.seat) continue;
        if (!(p.userId == userId && p.IsOccupied()) && ReadsAsNumber(p.seat->name)) continue;
        if (userId == g.myUserId) myPlayer = &p;
        SetSeatPicture(p, false);
        SetSeatButton(p, false);
        SetShown(p.userBorder, true);
        SetShown(p.profilePic, true);
        SetShown(p.userDataBlackBox, true);
        p.playerIndex = data.playerIndex;
        p.seat->name = std::to_string(p.playerIndex);
        p.userId = userId;
        p.userName = data.userName;
        SetTextOf(p.userNameUI, p.userName);
        SetTextOf(p.userTotalChipsAmount, g.myCurrency + "0");
        SetTextOf(p.BetDeductedValueText, g.myCurrency + "0");
        p.profilePicUrl = data.avatar;
        if (!p.profilePicUrl.empty()) SetAvatar(p, p.profilePicUrl);
        break;
    }
    DisplayDealerMessage(Msg("@@_will_join_from_new_round"_msg), data.userName, "");
}

void ViewGamePlayScreen::OnStandUp() {
    GLOBALS& g = app_.globals();
    if (Online()) {
        leaving_->OnClose();
        leaving_->OfferDirectToLobby();
        chat_->SetButtonShown(false);
        g.GetMyProfile(false);
        g.myCurrGameState = "watching";
        for (Player& p : allPlayers) {
            const bool empty = !p.IsOccupied();
            SetSeatPicture(p, true);
            SetSeatButton(p, empty);
        }
        if (TableChannelMessages* n = Net())
            n->SendStandUpUserDataToServer(myPlayer ? myPlayer->playerIndex : 0);
    }
}

void ViewGamePlayScreen::DisableAllPlayerSeatBtns() {
    const bool pvt = app_.globals().gameMode == GameMode::PrivateYaarDost;
    for (Player& p : allPlayers) SetSeatButton(p, pvt && !p.IsOccupied());
}

void ViewGamePlayScreen::SetPlayerSeatingImage() {
    GLOBALS& g = app_.globals();
    if (isMyPlayerFound) {
        DisableAllPlayerSeatBtns();
        return;
    }
    if (g.myPlayerIndex > 0) {
        for (const Player& p : allPlayers) {
            if (p.playerIndex == g.myPlayerIndex && p.IsOccupied()) return;
        }
    }
    for (Player& p : allPlayers) {
        const bool empty = !p.IsOccupied();
        SetSeatPicture(p, empty, playerSeatInSprite);
        SetSeatButton(p, empty);
    }
}

}  // namespace mirvo
