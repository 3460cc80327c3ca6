#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/net/GlobalChannel.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/HandHistory.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

// A recorded deal played again on a table screen of its own: a core of its own on a main loop and clock of
// its own, an in-memory settings store, no HTTP, and table connections that send nothing. The recorded
// events go through the same handlers as live ones. The session (its balance, seat, stored keys and
// connections) is never touched; the class instances the client's code reaches through are the session's
// again whenever the replay is not running its own code.
//
// The replay's clock runs at `speed` times the time given to Advance; while playing, each event comes as long
// after the one before it as it did live, at the start of a frame as a received event is. Step runs the
// clock on to the next event's time (unless that has passed, as after a pause) and sends it. The animations
// run on while paused.
class DealReplay {
  public:
    // Null with `error` set when the record cannot be replayed.
    static std::unique_ptr<DealReplay> Create(CoreServices& live, const GLOBALS& session,
                                              const HandRecord& record, std::string* error);
    ~DealReplay();
    DealReplay(const DealReplay&) = delete;
    DealReplay& operator=(const DealReplay&) = delete;

    // The replay's table screen, to be drawn in place of the session's screens.
    Element::Ptr root() const { return screen_->cam; }
    ViewGamePlayScreen& screen() const { return *screen_; }

    void Advance(double seconds);
    // Sends the next event; false at the end.
    bool Step();
    void SetPlaying(bool on);
    bool playing() const { return playing_; }
    // 1, 2 or 4.
    void SetSpeed(int speed);
    int speed() const { return speed_; }
    std::size_t next() const { return next_; }
    // The replay's clock, and the loop that runs on it (its timers fire at their exact replay time).
    double now() const { return clock_.now; }
    MainLoop& loop() const { return *loop_; }
    std::size_t size() const { return events_.size(); }
    bool finished() const { return next_ >= events_.size(); }
    const Json& summary() const { return summary_; }
    // The events the replay's screen tried to send (none leaves the replay).
    const std::vector<std::string>& attemptedSends() const { return emitter_.sent; }

    const Json& event(std::size_t index) const { return events_.at(index); }
    // Called before each event is handled, and after.
    std::function<void(std::size_t index)> beforeEvent;
    std::function<void(std::size_t index, const Json& event)> onEvent;

  private:
    struct Instances;
    struct ReplayClock : Clock {
        double now = 0;
        const Clock* wall = nullptr;
        double Now() const override { return now; }
        std::int64_t UtcMillis() const override { return wall ? wall->UtcMillis() : 0; }
    };
    struct NullEmitter : MessageEmitter {
        std::vector<std::string> sent;
        void Emit(Channel, std::string_view event, std::optional<Json>, std::optional<AckHandler>) override {
            sent.emplace_back(event);
        }
        bool HasSocket(Channel) const override { return true; }
    };
    struct Channel : TableChannelMessages {
        using TableChannelMessages::TableChannelMessages;
        void DisconnectMySocket() override {}
        void SetNamespaceForSocket(const std::string&) override {}
    };
    class Services;

    DealReplay();
    bool Build(CoreServices& live, const GLOBALS& session, const HandRecord& record, std::string* error);
    void Dispatch(const Json& event);
    double TimeOf(std::size_t index) const;
    // The replay-clock time the next event is due.
    double Due() const;
    // Moves the replay's clock on to `time` in frames, running its loop.
    void RunClockTo(double time);
    // Runs the frames up to the next event's time and sends it (with those of the same moment).
    void PlayNextMoment(bool wholeMoment);
    void PostNext();
    static constexpr double kFrame = 1.0 / 60;
    template <class F>
    void AsReplay(F&& fn);

    std::unique_ptr<Services> services_;
    ReplayClock clock_;
    std::unique_ptr<MainLoop> loop_;
    std::unique_ptr<CoreApplication> core_;
    ViewGamePlayScreen* screen_ = nullptr;
    NullEmitter emitter_;
    NetReceivers receivers_;
    std::unique_ptr<Channel> channel_;
    std::unique_ptr<GlobalChannelMessages> globalChannel_;
    std::unique_ptr<Instances> session_;
    std::unique_ptr<Instances> replay_;
    Json events_ = Json::array();
    Json summary_ = Json::object();
    std::size_t next_ = 0;
    double lastEventAt_ = 0;  // replay-clock time the last event was sent
    bool playing_ = false;
    int speed_ = 1;
};

}  // namespace mirvo
