#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/Globals.h"
#include "mirvo/lobby/ViewLobbyScreen.h"
#include "mirvo/model/TableEvents.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

// Plays deals at a table for a signed-in user, the way a player does: it taps the lobby's mode button, then,
// on each turn, one of the action buttons the table's panel offers, and finally leaves the table. It prints
// the events of every deal, the user's actions and stakes, the winners and the balance after each deal
// ("deal N: balance B (played|watched, ...)"), and the lobby's balance at the end ("lobby balance: B
// (text)"). In the variations game it prints the variation of each deal, who picks it, and picks it itself
// through the pick popup when the table names the user; every deal it prints the cards the user sees.
class PlayDriver {
  public:
    struct Options {
        int deals = 1;  // deals to play (deals only watched do not count)
        GameMode mode = GameMode::PureTeenPatti;
        bool limit = true;
        std::uint32_t seed = 1;                // the choice among the offered actions
        double thinkSeconds = 0.1;             // from the panel opening to the tap
        double timeoutSeconds = 600;           // the whole run
        double lobbyBalanceWaitSeconds = 2.0;  // after leaving, for the profile to come back
        std::string sideShowAnswer;            // "accept", "decline", or empty for either at random
        bool askSideShow = false;              // sees the cards at once and asks for a side show when offered
        std::string chat;                      // a chat line for the first deal played; empty: none
        std::vector<std::string> pick;  // codes to pick in turn when the user chooses; empty: at random
    };

    // `print` gets one line as a key and a value.
    using Print = std::function<void(const std::string& key, const std::string& value)>;

    PlayDriver(CoreApplication& core, ViewLobbyScreen& lobby, ViewGamePlayScreen& table, MySocketManager& net,
               Options options, Print print);
    ~PlayDriver();
    PlayDriver(const PlayDriver&) = delete;
    PlayDriver& operator=(const PlayDriver&) = delete;

    // Starts from the lobby; the user must be signed in.
    void Start();
    // Once a frame.
    void Step();
    bool done() const { return phase_ == Phase::Done || phase_ == Phase::Failed; }
    bool failed() const { return phase_ == Phase::Failed; }
    const std::string& failure() const { return failure_; }
    int playedDeals() const { return played_; }

  private:
    enum class Phase { Idle, Joining, Seated, Leaving, Done, Failed };

    void Fail(const std::string& why);
    void InstallListeners();
    void RemoveListeners();
    void OnTableEvent(const std::string& name, const Json& payload);
    void TakeTurn();
    void AnswerSideShow();
    void SendChat();
    void ReportSideShowResult(const model::SideShowResponseEvent& result);
    // The variation pick: the waiting popup's text, or the user's own pick through the pick popup.
    void WatchVariationPick(double now);
    bool PickVariation();
    void ReportVariation(int deal, int variationId);
    // The cards the screen shows: the user's once he has seen them, another seat's face-up ones.
    void WatchMyCards();
    void ReportFaceUp(int playerIndex);
    // The table's check of the deal that ended, announced with `commitment`, one line.
    void ReportFairDeal(int deal, const std::optional<std::string>& commitment);
    std::string VisibleCards(const Player& seat, bool faceUpToo) const;
    void Leave();
    bool Tap(Element* e);
    bool Tappable(const Element* e) const;
    std::string NameOf(const std::string& playerId) const;
    std::string Money(Chips amount) const;

    CoreApplication& core_;
    GLOBALS& g_;
    ViewLobbyScreen& lobby_;
    ViewGamePlayScreen& table_;
    MySocketManager& net_;
    Options options_;
    Print print_;
    std::string failure_;
    std::mt19937 rng_;

    Phase phase_ = Phase::Idle;
    double startedAt_ = 0;
    double phaseAt_ = 0;
    std::shared_ptr<socketio::Socket> socket_;
    std::vector<int> listeners_;
    int dealNo_ = 0;                            // deals seen at the table
    std::optional<std::string> commitment_;     // the running deal's fair-deal commitment
    int played_ = 0;                            // deals the user played in
    bool inDeal_ = false;                       // the user was dealt into the running deal
    std::map<std::string, std::string> names_;  // by player id
    std::string myId_;                          // the user's player id at the table
    Chips myBalance_ = 0;                       // the user's balance as the server last sent it
    int myTurns_ = 0;                           // turns of the user in the running deal
    bool seeAsked_ = false;                     // the user asked to see his cards in the running deal
    bool dealRunning_ = false;  // between a deal's start and its end, as the table messages say
    double turnAt_ = -1;        // when to tap for the open panel
    double tappedAt_ = -1;      // last tap on the open panel
    double sideShowAt_ = -1;
    bool chatSent_ = false;
    bool noticeSeen_ = false;       // the no-internet notice was reported
    bool waitingOpen_ = false;      // the waiting popup was shown at the last look
    bool waitingReported_ = false;  // its text was printed since it opened
    bool pickOpen_ = false;         // the pick popup was shown at the last look
    bool pickDone_ = false;         // the user picked (or gave up) since it opened
    double pickAt_ = -1;            // when to tap in the open pick popup
    int pickDeal_ = 0;              // the deal the open pick popup chooses for
    std::string pickedCode_;        // the code whose box was tapped, before the play button
    int myPicks_ = 0;               // picks the user made; --pick goes round with it
    bool myCardsReported_ = false;
    std::vector<int> faceUpSeats_;  // seats whose face-up cards came in the running deal
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
