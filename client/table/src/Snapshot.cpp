// The table state: the held snapshot, full records, action updates and recalculations.

#include <string>

#include "mirvo/core/Decode.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {

// The entries of `players` in the order the record holds them (an array is accepted as well).
std::vector<const Json*> Entries(const Json& record) {
    std::vector<const Json*> out;
    const Json* players = record.is_object() ? json::Find(record, "players") : nullptr;
    if (!players || !(players->is_object() || players->is_array())) return out;
    for (const auto& entry : *players) {
        if (entry.is_object()) out.push_back(&entry);
    }
    return out;
}

const Json* EntryByKey(const Json& record, const std::string& key) {
    const Json* players = record.is_object() ? json::Find(record, "players") : nullptr;
    if (!players || !players->is_object()) return nullptr;
    auto it = players->find(key);
    return it != players->end() && it->is_object() ? &*it : nullptr;
}

std::string IdText(const Json& entry) {
    return std::to_string(json::Int(entry, "id"));
}

}  // namespace

void ViewGamePlayScreen::SetTableLimits(const TableLimits& limits) {
    currGameMaxBet = limits.bet;
    currGamePotLimit = limits.pot;
    currGameBootAmount = limits.boot;
    currGameMaxBlind = limits.blind;
    currGameMaxChaal = limits.chaal;
    if (limits.potValue) currGamePotAmount = *limits.potValue;
    if (limits.betAmount) currGameBetAmount = *limits.betAmount;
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

void ViewGamePlayScreen::MergeData(Json& res, const Json& actionMergeData) {
    if (!actionMergeData.is_object()) return;
    if (!res.is_object()) res = Json::object();
    for (auto it = actionMergeData.begin(); it != actionMergeData.end(); ++it) {
        if (it.key() != "players") {
            res[it.key()] = it.value();
            continue;
        }
        if (!it.value().is_object()) continue;
        Json& players = res["players"];
        if (!players.is_object()) players = Json::object();
        for (auto e = it.value().begin(); e != it.value().end(); ++e) {
            if (!e.value().is_object()) continue;
            Json& target = players[e.key()];
            if (!target.is_object()) target = Json::object();
            for (auto field = e.value().begin(); field != e.value().end(); ++field) {
                if (field.key() == "computeVal" && field.value().is_object() &&
                    target.contains("computeVal") && target["computeVal"].is_object()) {
                    for (auto c = field.value().begin(); c != field.value().end(); ++c)
                        target["computeVal"][c.key()] = c.value();
                } else {
                    target[field.key()] = field.value();
                }
            }
        }
    }
}

void ViewGamePlayScreen::PlayerInitialization(const Json& allPlayerData) {
    GLOBALS& g = app_.globals();
    if (!Online()) return;
    heldPlayerInitializationData = allPlayerData.is_object() ? allPlayerData : Json::object();
    declaredWinners.clear();
    const Json& data = heldPlayerInitializationData;
    playingPlayersList.clear();
    sortedPlayersList.clear();
    SetAllPlayersDefaultUI();

    const bool owner = json::Int(data, "ownerId") == g.myUserId && g.gameMode == GameMode::PrivateYaarDost;
    privateTable_->SetChangeVariationTypeBtn(owner);

    ShowLoadingPopup();
    const std::vector<const Json*> entries = Entries(data);
    numOfPlayersForCurrRound = static_cast<int>(entries.size());
    if (numOfPlayersForCurrRound <= 1) {
        HideNewRoundBeginPopup();
        DisplayDealerMessage(Msg("waiting_for_new_player"_msg), "", "");
    }

    g.currPlayerIndex = ToInt32(json::Int(data, "currentPlayerId"));
    g.dealerPlayerIndex = ToInt32(json::Int(data, "dealerId"));
    if (json::Find(data, "potValue")) currGamePotAmount = Amount(data, "potValue");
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
            if (IdText(*entries[i]) == mine) {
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
        const Json& entry = *entries[static_cast<std::size_t>(pos)];
        if (json::Text(entry, "lastAction") == "seat-out" || json::Text(entry, "mode") == "exit") continue;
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

void ViewGamePlayScreen::RefreshGameData(Json& res, const Json* recalculateData,
                                         const Json* actionMergeData) {
    GLOBALS& g = app_.globals();
    if (!res.is_object()) res = Json::object();
    if (recalculateData && recalculateData->is_object()) {
        res["currentPlayerId"] = json::Int(*recalculateData, "currentPlayerId");
        res["potValue"] = Amount(*recalculateData, "potValue");
    } else if (actionMergeData) {
        MergeData(res, *actionMergeData);
    }

    const std::string currentKey = std::to_string(json::Int(res, "currentPlayerId"));
    const Json* currentEntry = EntryByKey(res, currentKey);
    const bool myTurn = currentEntry && g.myUserId != 0 && json::Int(*currentEntry, "user_id") == g.myUserId;
    g.currPlayerIndex = ToInt32(json::Int(res, "currentPlayerId"));
    g.actionPlayerIndex = ToInt32(json::Int(res, "actionPlayerId"));
    SetCurrentPlayer(g.currPlayerIndex);
    currGamePotAmount = Amount(res, "potValue");

    isMyTurnHeldBack = false;
    if (myTurn) {
        if (json::Bool(res, "preSideShowRequest")) {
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
    const std::vector<const Json*> recalc =
        recalculateData ? Entries(*recalculateData) : std::vector<const Json*>{};
    Json* players = res.contains("players") ? &res["players"] : nullptr;
    std::size_t position = 0;
    if (players && (players->is_object() || players->is_array())) {
        for (auto& entry : *players) {
            const std::size_t at = position++;
            if (!entry.is_object()) continue;
            if (json::Text(entry, "mode") == "playing") ++numOfPlayingPlayers;
            if (json::Text(entry, "mode") == "exit") continue;
            if (at < recalc.size()) {
                for (const char* key : {"out_balance", "hands_played", "hands_won", "total_bet_count",
                                        "total_bet_amount", "total_won_amount", "balance", "round_user_id"}) {
                    if (const Json* v = json::Find(*recalc[at], key)) entry[key] = *v;
                }
            }
            Player* seat = FindSeat(ToInt32(json::Int(entry, "id")));
            if (!seat) continue;
            seat->balance = Amount(entry, "balance");
            UpdateUserTotalChipsAmount(*seat, false);
            if (IsMe(*seat)) RefreshUserBalance(seat->balance);
            seat->blindCount = ToInt32(json::Int(entry, "blindCnt"));
            seat->autoPackedCount = ToInt32(json::Int(entry, "autoPackedCnt"));
            seat->isSideShowPossible = json::Bool(entry, "isSideShowPossible");
            seat->isShowPossible = json::Bool(entry, "isShowPossible");
            const Json empty = Json::object();
            const Json* cv = json::Find(entry, "computeVal");
            const Json& c = cv && cv->is_object() ? *cv : empty;
            seat->blindAmount = Amount(c, "blind");
            seat->chaalAmount = Amount(c, "chaal");
            seat->raiseAmount = Amount(c, "raise");
            seat->showAmount = Amount(c, "show");
            seat->sideShowAmount = Amount(c, "sideshow");
            seat->lastAction = json::Text(entry, "lastAction");
            SetLastActionLabel(*seat, seat->lastAction);
        }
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
