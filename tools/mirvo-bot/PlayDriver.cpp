/*
 * Plays deals at a card table by tapping the screen's own buttons, and prints what happens. Start
 * taps into a mode; after that Step polls the screens and moves the phase from joining through
 * seated and leaving to done, or to failed. Server events come in beside it through socket
 * listeners, which keep the deal number, the user's seat and the flags that Step checks before
 * acting. What the screen draws from the same message is read in callbacks posted to the loop.
 * Those callbacks hold a weak copy of alive_, so they do nothing once the driver is gone.
 */
#include "PlayDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "CardText.h"
#include "FairDealLine.h"
#include "mirvo/core/Format.h"
#include "mirvo/model/TableState.h"

namespace mirvo {

namespace {

// Share of the user's first turns on which he looks at his cards before acting.
constexpr int kSeeCardsPercent = 30;

// Every seat a record or an update names, with its id as text (the key in "players", the id when listed),
// as the table's model decodes it: a field the message does not carry is absent.
template <class F>
void ForEachPlayer(const model::ActionUpdate& update, F&& fn) {
    // The key wins over the id: key "3" with id 7 is passed as "3". A seat with neither is still
    // passed on, with an empty id.
    for (const model::SeatUpdate& seat : update.seats)
        fn(seat.key.empty() ? (seat.id ? std::to_string(*seat.id) : std::string()) : seat.key, seat);
}

// The server events the driver reports.
const std::vector<std::string>& ReportedEvents() {
    // InstallListeners adds one listener per name, and OnTableEvent tells them apart by the same
    // text, so a new event needs an entry here and a branch there. "openVariationPopup" has no
    // branch; only the seat data it may carry is taken.
    static const std::vector<std::string> names = {"tableInit",
                                                   "roundInit",
                                                   "action",
                                                   "roundComplete",
                                                   "side-show-request",
                                                   "changeTable",
                                                   "notEnoughBalance",
                                                   "standUpUser",
                                                   "leave",
                                                   "autoPackedExitUser",
                                                   "uiStandup",
                                                   "side-show-server-response",
                                                   "side-show-close",
                                                   "chat",
                                                   "openVariationPopup",
                                                   "changedVariation",
                                                   "faceup"};
    return names;
}

}  // namespace

// The generator is seeded from the options, so two runs with one seed draw the same numbers. They
// make the same choices only if the table offers the same ones in the same order.
PlayDriver::PlayDriver(CoreApplication& core, ViewLobbyScreen& lobby, ViewGamePlayScreen& table,
                       MySocketManager& net, Options options, Print print)
    : core_(core),
      g_(core.globals()),
      lobby_(lobby),
      table_(table),
      net_(net),
      options_(options),
      print_(std::move(print)),
      rng_(options.seed) {}

PlayDriver::~PlayDriver() {
    *alive_ = false;
    // The listeners capture `this` and the socket can outlive the driver, so they have to come off
    // here.
    RemoveListeners();
}

void PlayDriver::Start() {
    // The timeout counts from this moment and covers the whole run, joining and leaving included.
    startedAt_ = g_.loop().Now();
    phaseAt_ = startedAt_;
    phase_ = Phase::Joining;
    print_("play", "as user " + std::to_string(g_.myUserId) + ", balance " +
                       std::to_string(g_.myBalance.get()) + ", " + std::to_string(options_.deals) + " deals");
    // A private table was entered through its own popups already.
    if (options_.mode == GameMode::PrivateYaarDost) return;
    // Tapped only when the current setting differs from the wanted one, and before the mode
    // button, which is the tap that leads on to a table.
    if (g_.currGameIsLimitTable != options_.limit) Tap(lobby_.limitBtn);
    Element* modeBtn =
        lobby_.Find(options_.mode == GameMode::VariationsDhamaal ? "variationsBtn" : "pureTeenPattiBtn");
    if (!Tap(modeBtn)) Fail("the lobby's mode button cannot be tapped");
}

void PlayDriver::Fail(const std::string& why) {
    // The first end of the run stands: a later failure neither replaces the reason nor prints
    // again.
    if (done()) return;
    failure_ = why;
    print_("play", "failed: " + why);
    RemoveListeners();
    phase_ = Phase::Failed;
}

bool PlayDriver::Tappable(const Element* e) const {
    // The handler is tested too, since calling an empty std::function throws. A null element gives
    // false, which lets callers pass the result of Find straight in.
    return e && e->ActiveInHierarchy() && e->button && e->button->interactable && e->button->onClick;
}

bool PlayDriver::Tap(Element* e) {
    // The result tells whether the handler ran, not whether the action went through. Step finds
    // that out by watching the panel.
    if (!Tappable(e)) return false;
    auto onClick = e->button->onClick;  // the handler may replace itself
    onClick();
    return true;
}

std::string PlayDriver::Money(Chips amount) const {
    return g_.myCurrency + FormatAmountWithZero(amount);
}

// ---- The frame

void PlayDriver::Step() {
    if (phase_ == Phase::Idle || done()) return;
    const double now = g_.loop().Now();
    if (now - startedAt_ > options_.timeoutSeconds) {
        Fail("timed out after " + std::to_string(played_) + " deals");
        return;
    }
    switch (phase_) {
        case Phase::Joining: {
            // The first case found on screen is handled. This popup is passed by its play button,
            // tapped again on later steps while it stays up. The next three cases end the run, and
            // the table is looked at after them.
            if (Element* artwork = lobby_.Find("selectTablePopup"); artwork && artwork->active) {
                Tap(lobby_.Find("playTeenPattiBtn"));
                return;
            }
            if (lobby_.successPopup && lobby_.successPopup->active) {
                const Element* t = lobby_.successPopupMsgText;
                Fail("no seat: " + (t && t->text ? t->text->text : std::string()));
                return;
            }
            if (Element* chips = lobby_.Find("getMoreChipsPopup"); chips && chips->active) {
                Fail("not enough chips for the boot");
                return;
            }
            if (lobby_.loadingRetryBox && lobby_.loadingRetryBox->ActiveInHierarchy()) {
                Fail("the seat request failed");
                return;
            }
            // The room connection is required as well as the screen, because the listeners go onto
            // its socket.
            if (table_.IsShown() && net_.isRoomConnectDone) {
                phase_ = Phase::Seated;
                phaseAt_ = now;
                std::ostringstream line;
                line << "table " << g_.runningGameTableId << " as player " << g_.myPlayerIndex << " ("
                     << ToString(g_.gameMode) << ", " << (g_.currGameIsLimitTable ? "limit" : "no limit")
                     << ", boot " << Money(g_.currGameBootAmount) << ")";
                print_("joined", line.str());
                InstallListeners();
            }
            return;
        }
        case Phase::Seated: {
            // A lost table connection: the notice, then the lobby without the user leaving.
            if (Element* notice = table_.internetConnectivityPopup; notice && notice->ActiveInHierarchy()) {
                // The notice is printed once and does not end the run by itself, since the
                // connection may come back. The check for the lobby below decides that.
                if (!noticeSeen_) {
                    noticeSeen_ = true;
                    Element* msg = table_.Find("internetConnectivityPopupMsgText");
                    print_("play", "the table shows the notice: " +
                                       (msg && msg->text ? msg->text->text : std::string()));
                }
            }
            // Leave changes the phase before it taps, so a lobby seen while still in Seated was
            // not asked for.
            if (!table_.IsShown() && lobby_.IsShown()) {
                print_("play", "back in the lobby without leaving");
                Fail("the table connection was lost");
                return;
            }
            // A new connection brings a new socket object, on which the old listeners would hear
            // nothing.
            if (net_.mySocket != socket_) InstallListeners();
            // The line goes out in the first deal the user plays, when the table's players are there to read
            // it.
            if (!chatSent_ && !options_.chat.empty() && inDeal_ && dealRunning_) SendChat();
            // The stake cannot be paid, so the popup is put away and the hand is packed.
            if (Element* chips = table_.Find("getMoreChipsPopup"); chips && chips->active) {
                print_("deal " + std::to_string(dealNo_), "too few chips for the stake");
                table_.HideGetMoreChipsPopup();
                Tap(table_.Find("packActionBtn"));
            }
            const Element* panel = table_.Find("userActionsBtnsPanel");
            const bool panelOpen = panel && panel->ActiveInHierarchy();
            if (!panelOpen) {
                // -1 stands for "not running" in both timers. Clearing them when the panel closes
                // makes its next opening count as a new turn.
                turnAt_ = -1;
                tappedAt_ = -1;
            } else if (turnAt_ < 0) {
                // With a think time of 2, a panel first seen at 10.0 is answered by the first step
                // from 12.0 on. If that step ran at 12.0 and the panel is still open after 13.0,
                // the branch below packs.
                turnAt_ = now + options_.thinkSeconds;
                ++myTurns_;
            } else if (tappedAt_ < 0 && now >= turnAt_ && dealRunning_ && inDeal_) {
                // Set before the call, because TakeTurn clears it again when the user only looks
                // at his cards.
                tappedAt_ = now;
                TakeTurn();
            } else if (tappedAt_ >= 0 && now - tappedAt_ > 1.0) {
                // The tap did not go out (a refused stake): pack instead.
                tappedAt_ = now;
                if (Tap(table_.Find("packActionBtn"))) print_("deal " + std::to_string(dealNo_), "you pack");
            }
            WatchVariationPick(now);
            // The variation pick can fail the run, and a failed run must not go on tapping.
            if (done()) return;
            WatchMyCards();
            Element* popup = table_.Find("sideShowPopup");
            Element* buttons = table_.Find("SideShowButtons");
            // The same popup also shows the result of a side show; the active buttons are what
            // mark it as a question.
            const bool asked = popup && popup->ActiveInHierarchy() && buttons && buttons->ActiveInHierarchy();
            if (!asked) {
                sideShowAt_ = -1;
            } else if (sideShowAt_ < 0) {
                sideShowAt_ = now + options_.thinkSeconds;
            } else if (now >= sideShowAt_) {
                // Moved on by a second before answering, so a tap that did not take is repeated at
                // that pace and not on every step.
                sideShowAt_ = now + 1.0;
                AnswerSideShow();
            }
            return;
        }
        case Phase::Leaving:
            // The wait counts from Leave and gives the balance time to arrive. Keep the option at
            // 30 or less, as past 30 seconds the branch below fails the run first.
            if (lobby_.IsShown() && !table_.IsShown() && now - phaseAt_ >= options_.lobbyBalanceWaitSeconds) {
                const Element* t = lobby_.userBalanceText;
                print_("lobby balance", std::to_string(g_.myBalance.get()) + " (" +
                                            (t && t->text ? t->text->text : std::string()) + ")");
                phase_ = Phase::Done;
            } else if (now - phaseAt_ > 30) {
                Fail("the lobby did not come back");
            }
            return;
        default:
            return;
    }
}

// ---- Turns

void PlayDriver::TakeTurn() {
    // With askSideShow the user looks at his cards as soon as the button allows it. Otherwise a
    // number from 0 to 99 must fall below 30, drawn anew on each turn until he has looked.
    // seeAsked_ keeps it to one look per deal.
    Player* me = table_.seats().MyPlayer();
    // Now and then the user looks at his cards first; the panel then offers the seen stakes.
    if (me && !me->isCardSeen && !seeAsked_ && Tappable(me->cardSeeBtn) &&
        (options_.askSideShow || std::uniform_int_distribution<int>(0, 99)(rng_) < kSeeCardsPercent)) {
        seeAsked_ = true;
        print_("deal " + std::to_string(dealNo_), "you see your cards");
        Tap(me->cardSeeBtn);
        // Looking does not end the turn. The timers start over so that Step comes back here after
        // another think time; with tappedAt_ left set, it would pack a second later.
        tappedAt_ = -1;
        turnAt_ = g_.loop().Now() + options_.thinkSeconds;
        return;
    }
    struct Choice {
        Element* button;
        const char* word;
        Chips stake;
        int weight;
    };
    // From the fourth turn of a deal on, the second set of weights applies: blind, chaal and raise
    // drop to 0 and show rises to 100, which drives the deal to its end.
    const bool wrapUp = myTurns_ > 3;
    std::vector<Choice> choices;
    // Only buttons that can be tapped are offered, so the panel itself decides between the blind
    // and the seen actions.
    auto offer = [&](Element* b, const char* word, Chips stake, int weight, int wrapUpWeight) {
        if (Tappable(b)) choices.push_back({b, word, stake, wrapUp ? wrapUpWeight : weight});
    };
    // The stakes worked out here serve the printed line. The amount that is sent comes from the
    // button's own handler.
    offer(table_.Find("blindActionBtn"), "blind", me ? me->blindAmount * table_.betting().BlindMultiple() : 0,
          60, 0);
    offer(table_.Find("chaalActionBtn"), "chaal", me ? me->chaalAmount : 0, 60, 0);
    offer(table_.Find("raiseActionBtn"), "raise", me ? me->raiseAmount * table_.betting().RaiseMultiple() : 0,
          10, 0);
    offer(table_.Find("showActionBtn"), "show", me ? me->showAmount : 0, 15, 100);
    offer(table_.Find("sideShowActionBtn"), "side show", me ? me->sideShowAmount : 0, 10, 20);
    offer(table_.Find("packActionBtn"), "pack", 0, 3, 10);
    // Taken ahead of the draw, so the side show is asked for whenever the panel allows it,
    // whatever the weights say.
    if (options_.askSideShow && Tappable(table_.Find("sideShowActionBtn"))) {
        print_("deal " + std::to_string(dealNo_), "you side show " + Money(me ? me->sideShowAmount : 0));
        Tap(table_.Find("sideShowActionBtn"));
        return;
    }
    int total = 0;
    for (const Choice& c : choices) total += c.weight;
    // Also guards the draw below, because a distribution from 0 to -1 is undefined. Nothing is
    // tapped here, so Step tries to pack a second later.
    if (total == 0) {
        print_("deal " + std::to_string(dealNo_), "the panel offers no action");
        return;
    }
    int pick = std::uniform_int_distribution<int>(0, total - 1)(rng_);
    // Walks the weights until the drawn number falls inside one. With blind 60, raise 10 and pack
    // 3 the draw is 0 to 72: 65 passes blind, leaves 5 and lands on raise. A weight of 0 is passed
    // over, since pick is never negative.
    for (const Choice& c : choices) {
        if (pick >= c.weight) {
            pick -= c.weight;
            continue;
        }
        std::string line = std::string("you ") + c.word;
        if (c.stake > 0) line += " " + Money(c.stake);
        print_("deal " + std::to_string(dealNo_), line);
        Tap(c.button);
        return;
    }
}

void PlayDriver::AnswerSideShow() {
    // An empty option tosses a coin. "accept" accepts, and any other text declines.
    const bool accept = options_.sideShowAnswer.empty() ? std::uniform_int_distribution<int>(0, 1)(rng_) == 1
                                                        : options_.sideShowAnswer == "accept";
    if (Tap(table_.Find(accept ? "sideShowAcceptBtn" : "sideShowDeclineBtn")))
        print_("deal " + std::to_string(dealNo_),
               std::string("you ") + (accept ? "accept" : "decline") + " the side show");
}

void PlayDriver::SendChat() {
    // Through the chat popup, as the user types and sends.
    chatSent_ = true;
    if (!Tap(table_.Find("chatBtn"))) table_.ShowChatPopup();
    Element* field = table_.Find("chatInputField");
    // chatSent_ is already set by now, so a missing field ends the attempt for good instead of
    // repeating it on every step.
    if (!field) return;
    // An element without input data gets an empty one first, so there is a text to fill in.
    auto& input = field->input ? *field->input : field->input.emplace();
    input.text = options_.chat;
    if (Tap(table_.Find("chatSendBtn"))) print_("chat", "you say: " + options_.chat);
}

// What the side-show popup and the two seats show once the result is drawn.
void PlayDriver::ReportSideShowResult(const model::SideShowResponseEvent& result) {
    const std::string deal = "deal " + std::to_string(dealNo_);
    const Element* msg = table_.Find("sideShowPopupMsgText");
    const std::string popup = msg && msg->text ? msg->text->text : std::string();
    std::string seen;
    // Either seat can be null. Only cards that are active and have a picture are listed, so the
    // line tells what the user sees and not what the message holds.
    for (Player* p : {table_.sideShow().Who(), table_.sideShow().Whom()}) {
        if (!p) continue;
        std::string cards;
        for (const CardSlot& c : p->allCards.allCardsList)
            if (c.card && c.card->ActiveInHierarchy() && c.card->image)
                cards += " " + bot::CardTextOfPicture(c.card->image->sprite);
        if (!cards.empty()) seen += (seen.empty() ? "" : ",") + std::string(" ") + p->userName + cards;
    }
    // Printed beside the visible cards, so that the two can be compared in one line.
    const std::size_t carried = result.hands.size();
    print_(deal, "side show result: " + popup + "; cards you see:" + (seen.empty() ? " none" : seen) +
                     "; the message carries the cards of " + std::to_string(carried) + " players");
}

// ---- Variations

void PlayDriver::WatchVariationPick(double now) {
    // The variation is chosen before roundInit raises dealNo_, so the lines here belong to the
    // deal after the current one.
    const std::string next = "deal " + std::to_string(dealNo_ + 1);
    Element* waiting = table_.Find("pickVariationWaitingPopup");
    const bool waitingOpen = waiting && waiting->ActiveInHierarchy();
    // Each new opening of the popup is reported once. The text may still be empty on the first
    // step; the flag then stays off and a later step prints it.
    if (waitingOpen && !waitingOpen_) waitingReported_ = false;
    waitingOpen_ = waitingOpen;
    if (waitingOpen && !waitingReported_) {
        const Element* msg = waiting->Find("PickVariationWaitingMsg");
        const std::string text = msg && msg->text ? msg->text->text : std::string();
        if (!text.empty()) {
            waitingReported_ = true;
            print_(next, text);
        }
    }
    Element* popup = table_.Find("picVariationBox");
    const bool pickOpen = popup && popup->ActiveInHierarchy();
    // Acts on the step in which the popup opens. pickDeal_ keeps the number, because the deal may
    // have started, and dealNo_ moved on, by the time the popup is seen closed.
    if (pickOpen && !pickOpen_) {
        pickDone_ = false;
        pickedCode_.clear();
        pickAt_ = now + options_.thinkSeconds;
        pickDeal_ = dealNo_ + 1;
    }
    if (!pickOpen && pickOpen_ && !pickDone_)
        print_("deal " + std::to_string(pickDeal_), "the pick popup closed before the user picked");
    pickOpen_ = pickOpen;
    if (!pickOpen || pickDone_ || now < pickAt_) return;
    if (PickVariation()) return;
    // The 3 seconds count from the end of the think time and cover both taps. An empty pickedCode_
    // tells that the box was the one that failed.
    if (now - pickAt_ > 3.0) {
        pickDone_ = true;
        Fail(pickedCode_.empty() ? "the pick popup offers no box to tap"
                                 : "the pick popup's play button is off");
    }
}

// One step of the user's pick: the box of the variation, then the play button. True when the step is done.
bool PlayDriver::PickVariation() {
    const std::string next = "deal " + std::to_string(dealNo_ + 1);
    auto find = [this](const std::string& code) -> const VariationsData* {
        for (const VariationsData& v : g_.allVariationsDataList)
            if (v.variationCode == code) return &v;
        return nullptr;
    };
    // A locked variation is still open to the user when his own unlock list holds its code.
    auto open = [this](const VariationsData& v) {
        const auto& mine = g_.UnlockByUserdata;
        return v.lockStatus != "Locked" || std::find(mine.begin(), mine.end(), v.variationCode) != mine.end();
    };
    // pickedCode_ tells the two steps apart: empty means that no box has been tapped yet, and the
    // play button follows on a later call.
    if (pickedCode_.empty()) {
        std::string code;
        if (!options_.pick.empty()) {
            // The listed codes are used in turn: with two of them, picks 0, 1 and 2 take the
            // first, the second and the first again. myPicks_ rises only after the play button, so
            // a retried step asks for the same code.
            code = options_.pick[static_cast<std::size_t>(myPicks_) % options_.pick.size()];
        } else {
            std::vector<std::string> allowed;
            for (const VariationsData& v : g_.allVariationsDataList)
                if (open(v)) allowed.push_back(v.variationCode);
            if (allowed.empty()) {
                pickDone_ = true;
                Fail("the catalogue offers the user no variation to pick");
                return true;
            }
            code = allowed[std::uniform_int_distribution<std::size_t>(0, allowed.size() - 1)(rng_)];
        }
        const VariationsData* v = find(code);
        // Matters for codes from the option, which may be unknown or locked; a drawn code has
        // passed the same test already. pickDone_ and the true result keep the caller from trying
        // again.
        if (!v || !open(*v)) {
            pickDone_ = true;
            Fail(v ? "cannot pick " + v->variationName + ": it is locked for the user"
                   : "--pick names code " + code + ", which the catalogue does not hold");
            return true;
        }
        Element* popup = table_.Find("picVariationBox");
        Element* grid = popup ? popup->Find("variationsContentParent") : nullptr;
        // The boxes are found by the variation's name, not its code. A missing box gives false,
        // and the caller tries again until its limit.
        if (!Tap(grid ? grid->Find(v->variationName) : nullptr)) return false;
        pickedCode_ = code;
        return true;
    }
    if (!Tap(table_.Find("playVariationBtn"))) return false;
    pickDone_ = true;
    ++myPicks_;
    const VariationsData* v = find(pickedCode_);
    print_(next, "you pick " + (v ? v->variationName : pickedCode_));
    // Compares the tapped box with what the popup's handler left in the session.
    if (g_.currSelectedVariationCode != pickedCode_)
        print_(next, "the pick popup sent " + g_.currSelectedVariationCode + ", not the tapped box");
    return true;
}

void PlayDriver::ReportVariation(int deal, int variationId) {
    const std::string next = "deal " + std::to_string(deal);
    // Runs after the screen has handled the message. If the session does not hold this code by
    // then, its name and card count would belong to another variation, so they are not printed.
    if (g_.currSelectedVariationCode != std::to_string(variationId)) {
        print_(next, "variation code " + std::to_string(variationId) + " is not in the catalogue");
        return;
    }
    const int cards = g_.currSelectedVariationDealCardCount;
    print_(next, "variation " + g_.currSelectedVariationName + " (deal type " +
                     std::to_string(g_.currSelectedVairationDealType) + ", " + std::to_string(cards) +
                     (cards == 1 ? " card)" : " cards)"));
}

// ---- Cards in view

std::string PlayDriver::VisibleCards(const Player& seat, bool faceUpToo) const {
    std::string out;
    // Reads the pictures on screen and not the server's data. Slots that are hidden or have no
    // picture yet are left out.
    auto add = [&out](const std::vector<CardSlot>& slots) {
        for (const CardSlot& c : slots)
            if (c.card && c.card->ActiveInHierarchy() && c.card->image && !c.card->image->sprite.empty())
                out += " " + bot::CardTextOfPicture(c.card->image->sprite);
    };
    add(seat.allCards.allCardsList);
    if (faceUpToo) add(seat.allCards.faceUpCardsList);
    return out;
}

void PlayDriver::WatchMyCards() {
    // Reports once per deal, and only while the user plays in it.
    if (myCardsReported_ || !dealRunning_ || !inDeal_) return;
    Player* me = table_.seats().MyPlayer();
    if (!me || !me->isCardSeen) return;
    // His face-up cards are added only if a "faceup" event of this deal named his seat.
    const bool faceUp =
        std::find(faceUpSeats_.begin(), faceUpSeats_.end(), me->playerIndex) != faceUpSeats_.end();
    const std::string cards = VisibleCards(*me, faceUp);
    // The pictures can come later than isCardSeen. Nothing is marked as reported, so the next step
    // looks again.
    if (cards.empty()) return;
    myCardsReported_ = true;
    print_("deal " + std::to_string(dealNo_), "your cards" + cards);
}

// Another seat's face-up cards where the screen draws them: the middle hand slot with deal type 13, the
// face-up slots otherwise.
void PlayDriver::ReportFaceUp(int playerIndex) {
    Player* seat = table_.seats().FindSeat(playerIndex);
    if (!seat) return;
    std::string cards;
    const bool middle = g_.currSelectedVairationDealType == 13;
    for (const CardSlot& c : middle ? seat->allCards.allCardsList : seat->allCards.faceUpCardsList)
        if (c.card && c.card->ActiveInHierarchy() && c.card->image && !c.card->image->sprite.empty())
            cards += " " + bot::CardTextOfPicture(c.card->image->sprite);
    print_("deal " + std::to_string(dealNo_),
           "face up: " + NameOf(std::to_string(playerIndex)) + (cards.empty() ? " none" : cards));
}

void PlayDriver::ReportFairDeal(int deal, const std::optional<std::string>& commitment) {
    print_("deal " + std::to_string(deal), bot::FairDealLine(table_.fairDeal(), commitment));
}

void PlayDriver::Leave() {
    // A callback posted before the run failed or began to leave finds another phase here and
    // changes nothing.
    if (phase_ != Phase::Seated) return;
    // Taken off before the tap, so that the events of the user's own leaving are not reported.
    RemoveListeners();
    phase_ = Phase::Leaving;
    phaseAt_ = g_.loop().Now();
    print_("play", "leaving the table");
    if (!Tap(table_.Find("backBtnDirectGoToLobby"))) table_.OnBackToLobbyOKBtn();
}

// ---- Table events

void PlayDriver::InstallListeners() {
    // Must come before socket_ changes, because the stored ids belong to the old socket.
    RemoveListeners();
    socket_ = net_.mySocket;
    if (!socket_) return;
    std::weak_ptr<bool> alive = alive_;
    for (const std::string& name : ReportedEvents()) {
        listeners_.push_back(socket_->On(name, [this, alive, name](const socketio::SocketEvent& e) {
            // Events that arrive in another phase are dropped.
            if (alive.expired() || phase_ != Phase::Seated) return;
            static const Json kEmpty = Json::object();
            // Only the first argument is used. An event without one is handled as an empty object,
            // so the decoders have something to read.
            OnTableEvent(name, e.args.is_array() && !e.args.empty() ? e.args[0] : kEmpty);
        }));
    }
}

void PlayDriver::RemoveListeners() {
    if (socket_)
        for (int id : listeners_) socket_->Off(id);
    // The ids mean nothing without the socket that gave them, so both are dropped together.
    listeners_.clear();
    socket_.reset();
}

std::string PlayDriver::NameOf(const std::string& playerId) const {
    auto it = names_.find(playerId);
    return it == names_.end() ? "player " + playerId : it->second;
}

void PlayDriver::OnTableEvent(const std::string& name, const Json& p) {
    // Built from the number before this event. tableInit and roundInit may raise dealNo_ and
    // therefore build their own text.
    const std::string deal = "deal " + std::to_string(dealNo_);
    const bool full = name == "tableInit" || name == "roundInit";
    // What every record says about the seats: names, the user's seat, balances.
    const model::ActionUpdate record = model::DecodeActionUpdate(p).value;
    // Runs for every event before its branch, which can then rely on the names and on myId_.
    // Within one seat the user id is matched first, so the record that reveals his seat also
    // supplies his balance and mode.
    ForEachPlayer(record, [&](const std::string& id, const model::SeatUpdate& e) {
        if (e.userName) names_[id] = *e.userName;
        if (e.userId && *e.userId == g_.myUserId) myId_ = id;
        if (id == myId_ && e.balance) myBalance_ = *e.balance;
        // Only full records set this. A mode in an action update is ignored, so a user who stops
        // playing in mid-deal still has the deal counted at roundComplete.
        if (id == myId_ && e.mode && full) inDeal_ = *e.mode == "playing";
    });
    auto you = [this](const std::string& id) { return id == myId_ ? std::string(" (you)") : std::string(); };
    if (name == "tableInit") {
        bool running = false;
        ForEachPlayer(record, [&](const std::string&, const model::SeatUpdate& e) {
            running = running || e.mode.value_or("") == "playing";
        });
        // A deal already running gets its number here, as its roundInit went out before the
        // listeners were there. One seat in mode "playing" is enough to call it running.
        if (running) ++dealNo_;
        dealRunning_ = running;
        commitment_ = running ? bot::AnnouncedCommitment(name, p) : std::nullopt;
        // A deal joined while it runs: its variation was announced before the bot came; the record names it.
        if (const int id = std::atoi(model::DecodeTableState(p).value.variationCode.c_str());
            running && id > 0) {
            std::weak_ptr<bool> alive = alive_;
            g_.loop().CallAfter(0, [this, alive, id, n = dealNo_] {
                if (!alive.expired()) ReportVariation(n, id);
            });
        }
        std::string line = running ? "deal " + std::to_string(dealNo_) + " running;" : std::string("seats:");
        ForEachPlayer(record, [&](const std::string& id, const model::SeatUpdate& e) {
            line += " " + NameOf(id) + you(id) + " " + Money(e.balance.value_or(0));
        });
        print_("at the table", line);
    } else if (name == "roundInit") {
        ++dealNo_;
        dealRunning_ = true;
        // The state of the last deal is dropped: the turn count behind the wrap-up weights, the
        // look at the cards, the report of the hand and the face-up seats.
        myTurns_ = 0;
        seeAsked_ = false;
        myCardsReported_ = false;
        faceUpSeats_.clear();
        commitment_ = bot::AnnouncedCommitment(name, p);
        // inDeal_ was set from this same record above, so the line can already tell whether the
        // user plays or watches.
        std::string line =
            "starts, boot " + Money(record.boot.value_or(0)) + (inDeal_ ? "" : ", you watch") + "; players";
        ForEachPlayer(record, [&](const std::string& id, const model::SeatUpdate& e) {
            if (e.mode.value_or("") == "playing") line += " " + NameOf(id) + you(id);
        });
        print_("deal " + std::to_string(dealNo_), line);
    } else if (name == "action") {
        ForEachPlayer(record, [&](const std::string& id, const model::SeatUpdate& e) {
            // An update can name seats that did not act; only those with a last action get a line.
            if (!e.lastAction) return;
            std::string line = NameOf(id) + you(id) + " " + *e.lastAction;
            if (record.potValue) line += ", pot " + Money(*record.potValue);
            print_(deal, line);
        });
    } else if (name == "roundComplete") {
        std::string line = "winners";
        for (const model::RoundWinnerEntry& w : model::DecodeRoundComplete(p).value.winners) {
            const std::string id = std::to_string(w.id);
            line += " " + NameOf(id) + you(id) + " +" + Money(w.amount);
        }
        print_(deal, line);
        {
            // The screen checks the deal with the same message; read its result once it has. The next deal
            // may start (or end) before that: the result is found by this deal's commitment.
            std::weak_ptr<bool> alive = alive_;
            // Copied, since dealNo_ may have moved on when the callback runs.
            const int n = dealNo_;
            g_.loop().CallAfter(0, [this, alive, n, commitment = std::move(commitment_)] {
                if (!alive.expired()) ReportFairDeal(n, commitment);
            });
            // A moved-from optional still counts as holding a value, so it is emptied explicitly.
            commitment_.reset();
        }
        // Read before inDeal_ is cleared below. Deals that were only watched do not count towards
        // the wanted number.
        const bool played = inDeal_;
        if (played) ++played_;
        print_(deal, "balance " + std::to_string(myBalance_) + " (" + (played ? "played" : "watched") + ", " +
                         std::to_string(played_) + " of " + std::to_string(options_.deals) + ")");
        inDeal_ = false;
        dealRunning_ = false;
        if (played_ >= options_.deals) {
            std::weak_ptr<bool> alive = alive_;
            // Posted and not called directly, because Leave removes the listeners and this code
            // runs inside one of them.
            g_.loop().CallAfter(0, [this, alive] {
                if (!alive.expired()) Leave();
            });
        }
    } else if (name == "side-show-request") {
        const model::SideShowRequestEvent r = model::DecodeSideShowRequest(p).value;
        const std::string who = std::to_string(r.who), whom = std::to_string(r.whom);
        print_(deal, NameOf(who) + you(who) + " asks " + NameOf(whom) + you(whom) + " for a side show");
    } else if (name == "side-show-server-response") {
        // The screen draws the result from the same message; read it once it has.
        std::weak_ptr<bool> alive = alive_;
        // Decoded now and copied into the callback, because p belongs to the event and is not kept
        // for later.
        const model::SideShowResponseEvent result = model::DecodeSideShowResponse(p);
        g_.loop().CallAfter(0, [this, alive, result] {
            if (!alive.expired()) ReportSideShowResult(result);
        });
    } else if (name == "changedVariation") {
        // The screen takes the variation into the session with the same message; read it once it has.
        // It comes before the deal it names starts.
        const int id = model::DecodeChangedVariation(p).variationId, next = dealNo_ + 1;
        std::weak_ptr<bool> alive = alive_;
        g_.loop().CallAfter(0, [this, alive, id, next] {
            if (!alive.expired()) ReportVariation(next, id);
        });
    } else if (name == "faceup") {
        const int pid = model::DecodeFaceUp(p).playerIndex;
        // The user's own seat is kept here for WatchMyCards, which adds those cards to his hand.
        // The line below is printed for other seats only.
        faceUpSeats_.push_back(pid);
        std::weak_ptr<bool> alive = alive_;
        if (std::to_string(pid) != myId_)
            g_.loop().CallAfter(0, [this, alive, pid] {
                if (!alive.expired()) ReportFaceUp(pid);
            });
    } else if (name == "side-show-close") {
        print_(deal, "side show closed");
    } else if (name == "chat") {
        const model::ChatEvent chat = model::DecodeChat(p);
        print_("chat", chat.senderUserName + ": " + chat.message);
    } else if (name == "changeTable") {
        print_("play", "moved to table " + json::Text(p, "table_id"));
    } else if (name == "notEnoughBalance") {
        print_(deal, "not enough balance");
    } else if (name == "autoPackedExitUser" || name == "uiStandup") {
        const std::string id = std::to_string(model::DecodeSeatLost(p).playerId);
        print_(deal, NameOf(id) + you(id) + " stood up by the table");
        // Another player's removal is only printed, while the user's own ends the run. Fail is
        // posted for the same reason as Leave: it takes the listeners off.
        if (id == myId_) {
            const std::string why = name == "uiStandup"
                                        ? "the table stood the user up: balance below the boot"
                                        : "the table stood the user up after missed turns";
            std::weak_ptr<bool> alive = alive_;
            g_.loop().CallAfter(0, [this, alive, why] {
                if (!alive.expired()) Fail(why);
            });
        }
    } else if (name == "standUpUser" || name == "leave") {
        print_(deal, model::DecodeLeftTable(p).userName + (name == "leave" ? " left" : " stood up"));
    }
}

}  // namespace mirvo
