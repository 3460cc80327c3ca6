/*
 * Implements one namespace's end of a shared Socket.IO connection: it sends emits, matches acks to
 * their callbacks and hands incoming events to listeners. active_ says the caller wants the
 * namespace, connected_ that the server has confirmed it; while connected_ is false, emits wait in
 * queue_ and early events in received_. The manager drives HandleConnect, HandleEventText,
 * HandleAck and HandleClose, and the socket sends through the manager's SendFrame. Listeners run
 * inside these methods and may disconnect, change listeners or destroy the manager, which is why
 * manager_, active_ and connected_ are tested again after such calls.
 */
#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include "mirvo/socketio/SocketManager.h"

#include "LogText.h"

namespace mirvo::socketio {

namespace {
// Room for the listeners a socket usually has, taken with the first one.
constexpr std::size_t kListenerReserve = 16;
}  // namespace

// Exact, case-sensitive match, so "Connect" is an ordinary name. Reserved names are refused both
// as emits and as server events.
bool IsReservedEvent(std::string_view name) {
    static const std::array<std::string_view, 13> reserved = {
        "connect",   "connect_error",     "connect_timeout",  "connecting",      "disconnect",   "error",
        "reconnect", "reconnect_attempt", "reconnect_failed", "reconnect_error", "reconnecting", "ping",
        "pong"};
    for (auto r : reserved) {
        if (name == r) return true;
    }
    return false;
}

Socket::Socket(SocketManager* manager, std::string nsp, std::string query)
    : manager_(manager), nsp_(std::move(nsp)), query_(std::move(query)) {}

bool Socket::Logging() const {
    return manager_ && manager_->log_;
}

void Socket::Write(std::string_view line) const {
    if (Logging()) manager_->log_->Write(line);
}

void Socket::Connect() {
    autoConnectPending_ = false;
    if (!manager_) return;
    if (active_) {
        // Still wanted: reopen a manager that was closed meanwhile.
        if (manager_->state() == ConnectionState::Closed) manager_->JoinNamespace(*this);
        return;
    }
    active_ = true;
    auto self = shared_from_this();
    Fire(kConnecting, Json::array());
    // A "connecting" listener may have called Disconnect() or destroyed the manager, which leaves
    // nothing to join or a null manager_.
    if (!manager_ || !active_) return;
    manager_->JoinNamespace(*this);
}

void Socket::Disconnect() {
    autoConnectPending_ = false;
    if (!active_) return;
    auto self = shared_from_this();
    const bool wasConnected = connected_;
    if (connected_ && manager_) {
        if (auto frame = protocol::DisconnectFrame(nsp_)) manager_->SendFrame(*frame);
    }
    // State is cleared before the event fires, so a listener that calls Connect() or Emit() starts
    // afresh and its new queue is not wiped. Callbacks of pending acks are discarded without being
    // called.
    active_ = false;
    connected_ = false;
    queue_.clear();
    acks_.clear();
    received_.clear();
    if (wasConnected) Fire(kDisconnect, Json::array({kReasonClientDisconnect}));
    // active_ is true again if a listener reconnected; the manager must then stay open.
    if (manager_ && !active_) manager_->SocketLeft();
}

bool Socket::Emit(std::string_view event, Json args) {
    return EmitPacket(event, std::move(args), {});
}

bool Socket::Emit(std::string_view event, Json args, AckCallback onAck) {
    return EmitPacket(event, std::move(args), std::move(onAck));
}

// Returns true once the frame is handed to the manager or queued, which does not mean the server
// got it. The queue limit applies just while disconnected.
bool Socket::EmitPacket(std::string_view event, Json args, AckCallback onAck) {
    if (!manager_) return false;
    if (IsReservedEvent(event)) {
        Log([&] { return "socket.io: refused to emit reserved event \"" + std::string(event) + "\""; });
        return false;
    }
    if (!connected_ && queue_.size() >= manager_->options_.maxQueuedEmits) {
        Log([&] {
            return "socket.io: emit queue of " + nsp_ + " full, dropped \"" + std::string(event) + "\"";
        });
        return false;
    }
    std::optional<std::uint64_t> ackId;
    // nextAckId_ advances after the frame has been built, so an emit refused by the encoder uses
    // up no id.
    if (onAck) ackId = nextAckId_;
    auto frame = protocol::EventFrame(nsp_, event, args, ackId, manager_->sendLimits_);
    if (!frame) {
        Log([&] {
            return "socket.io: dropped emit \"" + std::string(event) + "\" on " + nsp_ + ": " +
                   frame.error().message;
        });
        return false;
    }
    if (ackId) {
        ++nextAckId_;
        // The floor of 1 matters when maxPendingAcks is 0: without it an empty acks_ would pass
        // the test (0 >= 0) and begin() would be dereferenced. With it, one pending ack is still
        // held.
        if (acks_.size() >= std::max<std::size_t>(1, manager_->options_.maxPendingAcks)) {
            Log([&] {
                return "socket.io: ack " + std::to_string(acks_.begin()->first) + " on " + nsp_ +
                       " still unanswered, forgotten";
            });
            acks_.erase(acks_.begin());
        }
        acks_[*ackId] = PendingAck{std::move(onAck), connected_};
    }
    if (connected_) {
        manager_->SendFrame(*frame);
    } else {
        queue_.push_back(Queued{std::move(*frame), ackId});
    }
    return true;
}

int Socket::On(std::string event, Listener listener) {
    const int id = nextListenerId_++;
    if (listeners_.empty()) listeners_.reserve(kListenerReserve);
    listeners_.push_back(Entry{id, std::move(event), std::move(listener), nullptr});
    return id;
}

// Ids come from the same counter as On(), so Off() serves both kinds. The shared_ptr lets
// HandleEventText hold the listener while it runs.
int Socket::OnRaw(std::string event, RawListener listener) {
    const int id = nextListenerId_++;
    if (listeners_.empty()) listeners_.reserve(kListenerReserve);
    listeners_.push_back(
        Entry{id, std::move(event), nullptr,
              listener ? std::make_shared<const RawListener>(std::move(listener)) : nullptr});
    return id;
}

void Socket::Off(int id) {
    for (auto& e : listeners_) {
        if (e.id == id) {
            // Emptied, not erased: HandleEventText walks listeners_ by index, and erasing during a
            // dispatch would shift an entry past it.
            e.listener = nullptr;
            e.raw = nullptr;
        }
    }
}

// Calls tree listeners only; entries added with OnRaw are skipped. Since it works on copies, a
// listener removed during the dispatch still gets this event. Reserved names do not reach
// unhandled_.
void Socket::Fire(const std::string& name, Json args, std::function<void(Json)> ack) {
    auto self = shared_from_this();
    SocketEvent event{name, std::move(args), std::move(ack)};
    // Copy: a listener may add or remove listeners.
    std::vector<Listener> targets;
    for (const auto& e : listeners_) {
        if (e.listener && e.event == name) targets.push_back(e.listener);
    }
    if (targets.empty() && unhandled_ && !IsReservedEvent(name)) targets.push_back(unhandled_);
    for (const auto& listener : targets) Invoke(listener, event);
}

void Socket::Invoke(const Listener& listener, const SocketEvent& event) {
    std::string failure;
    try {
        listener(event);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    if (failure.empty()) return;
    Log([&] { return "socket.io: listener of \"" + event.name + "\" on " + nsp_ + " threw: " + failure; });
    // An "error" listener that throws would come back here through Fire; the flag stops the
    // recursion after the first error event.
    if (!firingError_) {
        firingError_ = true;
        Fire(kError, Json::array({Json{{"kind", kErrorHandler}, {"message", failure}}}));
        firingError_ = false;
    }
}

std::optional<protocol::Error> RawSocketEvent::Finish() const {
    return payload.Finish();
}

void Socket::LogDropped(const protocol::Error& error, std::string_view frame) const {
    Log([&] {
        return "socket.io: dropped packet (" + detail::Describe(error) + "): " + detail::Excerpt(frame);
    });
}

// False means the listener or the final check refused the text; a listener that throws still gives
// true, so the remaining listeners run.
bool Socket::InvokeRaw(const RawListener& listener, RawSocketEvent& event, std::string_view frame) {
    std::optional<protocol::Error> refused;
    std::string failure;
    try {
        refused = listener(event);
        // The listener may have stopped early: the rest of the text is checked all the same.
        if (!refused) refused = event.Finish();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    if (refused) {
        LogDropped(*refused, frame);
        return false;
    }
    if (failure.empty()) return true;
    Log([&] {
        return "socket.io: listener of \"" + std::string(event.name) + "\" on " + nsp_ + " threw: " + failure;
    });
    if (!firingError_) {
        firingError_ = true;
        Fire(kError, Json::array({Json{{"kind", kErrorHandler}, {"message", failure}}}));
        firingError_ = false;
    }
    return true;
}

void Socket::HandleConnect() {
    if (!active_) return;
    if (connected_) {
        Log([&] { return "socket.io: duplicate connect for " + nsp_ + " ignored"; });
        return;
    }
    auto self = shared_from_this();
    connected_ = true;
    // Emits made while disconnected go first, in the order they were made.
    while (!queue_.empty() && connected_ && manager_) {
        Queued q = std::move(queue_.front());
        queue_.erase(queue_.begin());
        if (q.ackId) {
            if (auto it = acks_.find(*q.ackId); it != acks_.end()) it->second.sent = true;
        }
        manager_->SendFrame(q.frame);
    }
    // Fires after the queue is flushed, so emits from a "connect" listener follow the older ones.
    // Early events come last, so listeners see "connect" before them.
    Fire(kConnect, Json::array());
    while (!received_.empty() && connected_) {
        Early e = std::move(received_.front());
        received_.erase(received_.begin());
        HandleEventText(e.json, e.ackId, e.json);
    }
}

// An answer belongs to the connection that carried the emit. With ack 4 sent and ack 5 still
// queued, 4 is erased and 5 stays, since its frame goes out on the next connect.
void Socket::DropSentAcks() {
    std::size_t dropped = 0;
    for (auto it = acks_.begin(); it != acks_.end();) {
        if (it->second.sent) {
            it = acks_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    if (dropped > 0)
        Log([&] {
            return "socket.io: " + std::to_string(dropped) + " unanswered acks on " + nsp_ + " dropped";
        });
}

// Leaves active_ and queue_ alone, so the manager can join the namespace again on the next
// connection and queued emits are sent then. A socket that was not connected gets no "disconnect"
// event.
void Socket::HandleClose(const char* reason) {
    if (!connected_) return;
    auto self = shared_from_this();
    connected_ = false;
    received_.clear();
    DropSentAcks();
    Fire(kDisconnect, Json::array({reason}));
}

// The weak pointer lets a listener keep the ack without keeping the socket alive. Copies share
// done, so at most one answer is sent; done is set before encoding, so an answer the encoder
// refuses also uses it up.
std::function<void(Json)> Socket::MakeAck(std::uint64_t id) {
    std::weak_ptr<Socket> weak = weak_from_this();
    auto done = std::make_shared<bool>(false);
    return [weak, done, id](Json args) {
        auto socket = weak.lock();
        if (!socket || *done || !socket->manager_ || !socket->connected_) return;
        *done = true;
        // Ack arguments travel as an array: a plain "ok" becomes ["ok"].
        if (!args.is_array()) args = Json::array({std::move(args)});
        auto frame = protocol::AckFrame(socket->nsp_, id, args, socket->manager_->sendLimits_);
        if (frame) {
            socket->manager_->SendFrame(*frame);
        } else {
            socket->Log([&] {
                return "socket.io: dropped ack " + std::to_string(id) + ": " + frame.error().message;
            });
        }
    };
}

// The tree path (limits deeper than the in-place reader takes): the payload is written out again and handled
// as text, so raw listeners see it too.
void Socket::HandleEvent(protocol::Packet packet) {
    if (!packet.data) return;
    const std::string json = protocol::DumpJson(*packet.data);
    HandleEventText(json, packet.ackId, json);
}

// Runs the listeners of the event's name, or the unhandled one if none matches. frame serves log
// excerpts only. Where nobody reads the payload, Finish() still checks it, so malformed text is
// logged.
void Socket::HandleEventText(std::string_view json, std::optional<std::uint64_t> ackId,
                             std::string_view frame) {
    if (!manager_) return;
    auto self = shared_from_this();
    const protocol::Limits limits = manager_->options_.limits;
    protocol::EventPayloadReader payload(json, limits);
    std::string_view name;
    if (!payload.Begin(name)) {
        LogDropped(payload.error(), frame);
        return;
    }
    if (IsReservedEvent(name)) {
        if (auto err = payload.Finish()) return LogDropped(*err, frame);
        Log([&] {
            return "socket.io: dropped server event with reserved name \"" + std::string(name) + "\"";
        });
        return;
    }
    // The namespace is not confirmed yet: HandleConnect replays the event after "connect". The
    // text is copied because json is a view of the caller's buffer, and maxQueuedEmits bounds this
    // list too.
    if (!connected_) {
        if (auto err = payload.Finish()) return LogDropped(*err, frame);
        if (received_.size() < manager_->options_.maxQueuedEmits) {
            received_.push_back(Early{std::string(json), ackId});
        } else {
            Log([&] { return "socket.io: dropped early event \"" + std::string(name) + "\" on " + nsp_; });
        }
        return;
    }
    std::function<void(Json)> ack;
    if (ackId) ack = MakeAck(*ackId);

    // The listeners of the name in the order they were added: raw ones read the text (the first one this
    // reader, later ones a reader of their own), tree ones share one parsed copy.
    bool read = false;     // `payload` used up
    bool checked = false;  // the whole text known to be valid
    std::optional<SocketEvent> tree;
    auto callRaw = [&](const RawListener& listener) {
        // The first raw listener uses up payload, and a refusal there ends the dispatch. Later
        // ones start over on the same text, and their refusal does not stop the others.
        if (!read) {
            read = true;
            RawSocketEvent event{name, payload, ack};
            if (!InvokeRaw(listener, event, frame)) return false;
            checked = true;
            return true;
        }
        protocol::EventPayloadReader again(json, limits);
        std::string_view ignored;
        if (!again.Begin(ignored)) return false;
        RawSocketEvent event{name, again, ack};
        InvokeRaw(listener, event, frame);
        return true;
    };
    auto callTree = [&](const Listener& listener) {
        if (!tree) {
            // Parsed whole before a tree listener runs, so a malformed text changes nothing.
            auto parsed = protocol::ParseJson(json, limits);
            if (!parsed) {
                if (!checked) LogDropped(parsed.error(), frame);
                return false;
            }
            checked = true;
            Json args = std::move(parsed).value();
            // The first element is the event name: ["chat","hi",1] leaves ["hi",1] as arguments.
            args.erase(args.begin());
            tree = SocketEvent{std::string(name), std::move(args), ack};
        }
        Invoke(listener, *tree);
        return true;
    };

    bool any = false;
    const std::size_t count = listeners_.size();  // listeners added meanwhile wait for the next event
    // Goes by index, because a listener may add entries and so move the vector's storage. Entries
    // are read afresh, so one removed by an earlier listener is skipped.
    for (std::size_t i = 0; i < count && i < listeners_.size(); ++i) {
        if (listeners_[i].event != name) continue;
        // The copy keeps the listener alive if it removes itself while running.
        if (auto raw = listeners_[i].raw) {
            any = true;
            if (!callRaw(*raw)) return;
        } else if (listeners_[i].listener) {
            any = true;
            Listener listener = listeners_[i].listener;
            if (!callTree(listener)) return;
        }
        if (!manager_) return;
    }
    if (any) return;
    if (auto raw = unhandledRaw_) {
        callRaw(*raw);
    } else if (unhandled_) {
        Listener listener = unhandled_;
        callTree(listener);
    } else if (auto err = payload.Finish()) {
        LogDropped(*err, frame);
    }
}

// Needs ackId and data to be set. The entry is erased before the callback runs, so a second answer
// with the same id is dropped and the callback may itself emit with an ack.
void Socket::HandleAck(const protocol::Packet& packet) {
    const auto it = acks_.find(*packet.ackId);
    if (it == acks_.end()) {
        Log([&] {
            return "socket.io: dropped ack " + std::to_string(*packet.ackId) + " on " + nsp_ +
                   ": no such emit";
        });
        return;
    }
    auto callback = std::move(it->second.callback);
    acks_.erase(it);
    if (!callback) return;
    auto self = shared_from_this();
    try {
        callback(*packet.data);
    } catch (const std::exception& e) {
        Log([&] { return "socket.io: ack callback on " + nsp_ + " threw: " + e.what(); });
        Fire(kError, Json::array({Json{{"kind", kErrorHandler}, {"message", e.what()}}}));
    } catch (...) {
        Log([&] { return "socket.io: ack callback on " + nsp_ + " threw"; });
        Fire(kError, Json::array({Json{{"kind", kErrorHandler}, {"message", "unknown exception"}}}));
    }
}

void Socket::HandleError(const protocol::Packet& packet) {
    Json error = Json::object();
    error["kind"] = kErrorServer;
    error["message"] = protocol::ErrorText(packet.data);
    if (packet.data) error["data"] = *packet.data;
    Fire(kError, Json::array({std::move(error)}));
}

}  // namespace mirvo::socketio
