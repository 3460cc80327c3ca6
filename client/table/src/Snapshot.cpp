// The table state drawn: the limits, a whole record seated, and the turn, pot and stakes of a state.

#include <string>

#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

void ViewGamePlayScreen::SetTableLimits(const model::TableState& limits, bool withPotAndStake) {
    currGameMaxBet = limits.bet;
    currGamePotLimit = limits.pot;
    currGameBootAmount = limits.boot;
    currGameMaxBlind = limits.blind;
    currGameMaxChaal = limits.chaal;
    if (withPotAndStake) {
        currGamePotAmount = limits.potValue.value_or(0);
        currGameBetAmount = limits.betAmount;
    }
}

void ViewGamePlayScreen::RefreshGamePlayTableInitData() {
    SetTextOf(currGameBootAmountText, Money(currGameBootAmount));
    SetTextOf(currGameMaxBlindText, std::to_string(currGameMaxBlind));
    if (app_.globals().currGameIsLimitTable) {
        SetTextOf(currGameMaxBetText, Money(currGameMaxBet));
        SetTextOf(currGamePotLimitText, Money(currGamePotLimit));
    } else {
        SetTextOf(currGameMaxBetText, Msg("nolimit_text"_msg));
        SetTextOf(currGamePotLimitText, Msg("nolimit_text"_msg));
    }
}

void ViewGamePlayScreen::PlayerInitialization(const model::TableState& record) {
    GLOBALS& g = app_.globals();
    if (!Online()) return;
    held_ = record;
    declaredWinners.clear();
    const model::TableState& data = held_;
    playingPlayersList.clear();
    sortedPlayersList.clear();
    SetAllPlayersDefaultUI();

    const bool owner = data.ownerId == g.myUserId && g.gameMode == GameMode::PrivateYaarDost;
    privateTable_->SetChangeVariationTypeBtn(owner);

    ShowLoadingPopup();
    const std::vector<model::SeatRecord>& entries = data.seats;
    numOfPlayersForCurrRound = static_cast<int>(entries.size());
    if (numOfPlayersForCurrRound <= 1) {
        HideNewRoundBeginPopup();
        DisplayDealerMessage(Msg("waiting_for_new_player"_msg), "", "");
    }

    g.currPlayerIndex = data.currentPlayerId;
    g.dealerPlayerIndex = data.dealerId;
    if (data.potValue) currGamePotAmount = *data.potValue;
    for (Player& p : allPlayers) {
        if (p.seat) p.seat->name = "User";
    }
    isMyPlayerFound = false;

    // The user's own entry goes to seat 0; the others follow in the server's order around the table.
    int firstEntry = 0;
    int firstSeat = 0;
    bool found = false;
    if (g.myPlayerIndex > 0) {
        const std::string mine = std::to_string(g.myPlayerIndex);
        for (std::size_t i = 0; i < entries.size() && i < allPlayers.size(); ++i) {
            if (std::to_string(entries[i].id) == mine) {
                found = true;
                firstEntry = static_cast<int>(i);
                break;
            }
        }
    }
    if (found) {
        isMyPlayerFound = true;
    } else if (allPlayers[0].userId == g.myUserId && g.myUserId != 0 && g.myPlayerIndex > 0) {
        DirectSeatMyPlayer(g.myPlayerSeatIndex);
        if (TableChannelMessages* n = Net()) n->SendSeatInUserDataToServer(g.myUserId, g.runningGameTableId);
        firstEntry = 1;
        firstSeat = 1;
    }
    std::array<bool, 5> drawn{};
    for (int k = 0; k < 5; ++k) {
        int pos = firstEntry + k;
        int seatNo = firstSeat + k;
        if (pos >= 5) {
            pos -= 5;
            seatNo = k;
        }
        if (seatNo < 0 || seatNo >= 5 || drawn[static_cast<std::size_t>(seatNo)]) continue;
        if (pos >= static_cast<int>(entries.size())) continue;
        const model::SeatRecord& entry = entries[static_cast<std::size_t>(pos)];
        if (entry.lastAction == "seat-out" || entry.mode == "exit") continue;
        drawn[static_cast<std::size_t>(seatNo)] = true;
        PlayerSeating(allPlayers[static_cast<std::size_t>(seatNo)], entry);
    }
    ReArrangePlayerIndxForCardDealing();

    if (isMyPlayerFound) {
        leaving_->OfferBack();
        g.myCurrGameState = "playing";
        chat_->SetButtonShown(true);
        DisableAllPlayerSeatBtns();
    } else {
        leaving_->OfferDirectToLobby();
        g.myCurrGameState = "watching";
        chat_->SetButtonShown(false);
    }
    SetPlayerSeatingImage();
    SetCurrentPlayer(g.currPlayerIndex);
    HideLoadingPopup();
}

void ViewGamePlayScreen::ReArrangePlayerIndxForCardDealing() {
    sortedPlayersList.clear();
    const int dealer = app_.globals().dealerPlayerIndex;
    const std::size_t n = playingPlayersList.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (playingPlayersList[i]->playerIndex != dealer) continue;
        for (std::size_t k = 1; k <= n; ++k) sortedPlayersList.push_back(playingPlayersList[(i + k) % n]);
        return;
    }
}

void ViewGamePlayScreen::RefreshGameData(const model::TableState& res) {
    GLOBALS& g = app_.globals();
    const model::SeatRecord* currentEntry = model::FindSeatByKey(res, std::to_string(res.currentPlayerId));
    const bool myTurn = currentEntry && g.myUserId != 0 && currentEntry->userId == g.myUserId;
    g.currPlayerIndex = res.currentPlayerId;
    g.actionPlayerIndex = res.actionPlayerId;
    SetCurrentPlayer(g.currPlayerIndex);
    currGamePotAmount = res.potValue.value_or(0);

    isMyTurnHeldBack = false;
    if (myTurn) {
        if (res.preSideShowRequest) {
            HideUserActionsBtnsPanel();
        } else if (!isShowActionPopupOpen) {
            ShowUserActionsBtnsPanel();
        } else {
            isMyTurnHeldBack = true;
        }
    } else {
        ShowCurrentGameDataPanel();
    }

    numOfPlayingPlayers = 0;
    for (const model::SeatRecord& entry : res.seats) {
        if (entry.mode == "playing") ++numOfPlayingPlayers;
        if (entry.mode == "exit") continue;
        Player* seat = FindSeat(entry.id);
        if (!seat) continue;
        seat->balance = entry.balance;
        UpdateUserTotalChipsAmount(*seat, false);
        if (IsMe(*seat)) RefreshUserBalance(seat->balance);
        seat->blindCount = entry.blindCnt;
        seat->autoPackedCount = entry.autoPackedCnt;
        seat->isSideShowPossible = entry.isSideShowPossible;
        seat->isShowPossible = entry.isShowPossible;
        const model::ComputeVal c = entry.computeVal.value_or(model::ComputeVal{});
        seat->blindAmount = c.blind;
        seat->chaalAmount = c.chaal;
        seat->raiseAmount = c.raise;
        seat->showAmount = c.show;
        seat->sideShowAmount = c.sideShow;
        seat->lastAction = entry.lastAction;
        SetLastActionLabel(*seat, seat->lastAction);
    }

    if (currPlayer) {
        Player& p = *currPlayer;
        const bool noLimit = !g.currGameIsLimitTable;
        if (p.blindCount != 0) {
            SetShown(blindActionBtn, true);
            SetShown(blindAmountText, true);
            SetShown(chaalActionBtn, false);
            SetShown(chaalAmountText, false);
            SetShown(increseBlindBtn, noLimit);
            SetTextOf(blindAmountText, Money(p.blindAmount));
        } else {
            SetShown(blindActionBtn, false);
            SetShown(blindAmountText, false);
            SetShown(increseBlindBtn, false);
            SetShown(chaalActionBtn, true);
            SetShown(chaalAmountText, true);
            SetTextOf(chaalAmountText, Money(p.chaalAmount));
        }
        SetRaiseButton(p.raiseAmount);
        SetShowButtons(p.isShowPossible, p.isSideShowPossible);
    }
    if (isTurnTimerStart) ResetTurnTimeVars();
    dealer_->PlayRandomAnimations();
}

void ViewGamePlayScreen::SetRaiseButton(Chips raiseAmount) {
    SetTextOf(raiseAmountText, Money(raiseAmount));
    const bool disabled = app_.globals().currGameIsLimitTable && raiseAmount >= currGameMaxBet;
    if (raiseActionBtn) {
        raiseActionBtn->Button().interactable = !disabled;
        SetShown(raiseActionBtn->Child(0), !disabled);
    }
    SetShown(raiseAmountText, !disabled);
}

void ViewGamePlayScreen::SetShowButtons(bool isShowPossible, bool isSideShowPossible) {
    auto set = [](Element* b, bool shown, bool enabled) {
        SetShown(b, shown);
        if (b) b->Button().interactable = enabled;
    };
    if (isShowPossible) {
        set(showActionBtn, true, true);
        set(sideShowActionBtn, false, false);
    } else if (isSideShowPossible) {
        set(sideShowActionBtn, true, true);
        set(showActionBtn, false, false);
    } else if (numOfPlayingPlayers < 3) {
        set(showActionBtn, true, false);
        set(sideShowActionBtn, false, false);
    } else {
        set(sideShowActionBtn, true, false);
        set(showActionBtn, false, false);
    }
}

void ViewGamePlayScreen::SetLastActionLabel(Player& p, const std::string& lastAction) {
    if (!p.userLastActionBarBG) return;
    if (lastAction == "no-action" || lastAction == "seat-out") {
        SetShown(p.userLastActionBarBG, false);
        return;
    }
    SetShown(p.userLastActionBarBG, true);
    struct Label {
        const char* action;
        const char* sprite;
        MessageCode code;
    };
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
            SetTextOf(p.userCurrentStatusText, Msg(l.code));
            return;
        }
    }
    if (lastAction == "WaitingToJoin") p.userLastActionBarBG->Image().sprite = "LastAction_Show";
}

void ViewGamePlayScreen::RefreshUserBalance(Chips myNewBalance) {
    app_.globals().wallet.Set(myNewBalance);
}

Player* ViewGamePlayScreen::FindSeat(int playerIndex) {
    const std::string name = std::to_string(playerIndex);
    for (Player& p : allPlayers) {
        if (p.seat && p.seat->name == name) return &p;
    }
    return nullptr;
}

void ViewGamePlayScreen::SetCurrentPlayer(int currPlayerId) {
    currPlayer = FindSeat(currPlayerId);
    ShowCurrentGameDataPanel();
    for (Player& p : allPlayers) SetShown(p.userBorderShadow, false);
    if (currPlayer) {
        SetShown(currPlayer->userBorderShadow, true);
        dealer_->FocusNowToCurrentPlayer();
    }
}

void ViewGamePlayScreen::SetMyPlayer(int myPlayerId) {
    myPlayer = FindSeat(myPlayerId);
}

Player* ViewGamePlayScreen::GetPlayer(int playerIndex) {
    if (playerIndex < 0 || playerIndex >= static_cast<int>(allPlayers.size())) return nullptr;
    return &allPlayers[static_cast<std::size_t>(playerIndex)];
}

std::string ViewGamePlayScreen::getFormattedCumulativeRoundBalance(const Player& player) const {
    const Chips put = player.balance - (player.round_starting_balance + player.round_chip_purchase_amount);
    return MoneyWithZero(put < 0 ? -put : put);
}

void ViewGamePlayScreen::UpdateUserTotalChipsAmount(Player& player, bool initializeToZero) {
    if (IsMe(player)) {
        if (initializeToZero) {
            SetTextOf(player.BetDeductedValueText, MoneyWithZero(0));
        } else {
            SetTextOf(player.userTotalChipsAmount, MoneyWithZero(player.balance));
            SetTextOf(player.BetDeductedValueText, getFormattedCumulativeRoundBalance(player));
        }
        if (initializeToZero) SetTextOf(player.userTotalChipsAmount, MoneyWithZero(player.balance));
        return;
    }
    SetTextOf(player.userTotalChipsAmount,
              initializeToZero ? MoneyWithZero(0) : getFormattedCumulativeRoundBalance(player));
}

void ViewGamePlayScreen::SetAllPlayersDefaultUI() {
    SetTextOf(tableMessageText, "");
    for (std::size_t i = 0; i < allPlayers.size(); ++i) {
        Player& p = allPlayers[i];
        if (!p.seat) continue;
        HideChildren(p.seat);
        HideChildren(p.coverCardElement);
        if (p.allCards.holder) {
            for (const auto& list : p.allCards.holder->children()) HideChildren(list.get());
        }
        SetSeatPicture(p, false);
        SetSeatButton(p, true);
    }
    if (tableCards.holder) HideChildren(tableCards.holder);
    ShowCurrentGameDataPanel();
}

}  // namespace mirvo
