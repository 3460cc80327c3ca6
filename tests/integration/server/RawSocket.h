#pragma once

// Just enough of a Socket.IO client for the server's tests, written against the wire: one namespace ("/" or
// "/table-N"), emits with an acknowledgement, the events and error packets received, and the Engine.IO pings
// that keep it open.

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtWebSockets/QWebSocket>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvo::testing {

// Runs Qt's events until `done` holds or `ms` pass.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 15000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class RawSocket {
  public:
    using Json = nlohmann::ordered_json;  // as the server harness reads it

    // On the server at `port` with `token`; `nsp` is "/" or a table's "/table-N".
    RawSocket(int port, const std::string& token, std::string nsp = "/")
        : RawSocket(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                             .arg(port)
                             .arg(QString::fromStdString(token))),
                    std::move(nsp)) {}
    RawSocket(const QUrl& url, std::string nsp = "/") : nsp_(std::move(nsp)) {
        prefix_ = nsp_ == "/" ? "" : nsp_ + ",";
        QObject::connect(&ws_, &QWebSocket::textMessageReceived,
                         [this](const QString& f) { OnFrame(f.toStdString()); });
        QObject::connect(&ws_, &QWebSocket::disconnected, [this] { closed_ = true; });
        QObject::connect(&ping_, &QTimer::timeout, [this] { ws_.sendTextMessage("2"); });
        ping_.start(5000);
        ws_.open(url);
    }
    virtual ~RawSocket() { ws_.close(); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    // Heard after the namespace is joined, after each event is recorded, and after each acknowledgement.
    std::function<void()> onJoined;
    std::function<void(const std::string& event, const Json& payload)> onEvent;
    std::function<void(int id, const Json& first)> onAck;

    bool Joined(int ms = 15000) {
        return WaitUntil([this] { return joined_ || closed_; }, ms) && joined_;
    }
    bool Closed(int ms = 15000) {
        return WaitUntil([this] { return closed_; }, ms);
    }
    bool IsClosed() const { return closed_; }

    // Sends the event with an acknowledgement id and returns the id.
    int Send(const std::string& event, const Json& payload) {
        const int id = ++lastAck_;
        ws_.sendTextMessage(QString::fromStdString("42" + prefix_ + std::to_string(id) +
                                                   Json::array({event, payload}).dump()));
        return id;
    }
    // Emits and waits for the acknowledgement's first argument; null when none came.
    Json Emit(const std::string& event, const Json& payload, int ms = 15000) {
        const int id = Send(event, payload);
        if (!WaitUntil([&] { return acks_.count(id) > 0 || closed_; }, ms) || !acks_.count(id))
            return nullptr;
        return acks_[id];
    }
    std::optional<Json> Ack(int id) const {
        auto it = acks_.find(id);
        if (it == acks_.end()) return std::nullopt;
        return it->second;
    }

    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& [n, payload] : events_)
            if (n == name) out.push_back(payload);
        return out;
    }
    std::size_t Count(const std::string& name) const { return Events(name).size(); }
    // Waits for an event of `name` after the first `after` ones for which `match` holds.
    bool WaitForEvent(const std::string& name, const std::function<bool(const Json&)>& match = {},
                      std::size_t after = 0, int ms = 15000) {
        return WaitUntil(
            [&] {
                std::size_t n = 0;
                for (const auto& e : Events(name))
                    if (!match || match(e)) ++n;
                return n > after;
            },
            ms);
    }
    // The text after "44" of every error packet.
    const std::vector<std::string>& Errors() const { return errors_; }

  private:
    void OnFrame(const std::string& f) {
        if (f.rfind("0{", 0) == 0 && !prefix_.empty())
            ws_.sendTextMessage(QString::fromStdString("40" + prefix_));
        if (!joined_ && (prefix_.empty() ? f == "40" : f.rfind("40" + nsp_, 0) == 0)) {
            joined_ = true;
            if (onJoined) onJoined();
        }
        if (f.rfind("44", 0) == 0) errors_.push_back(f.substr(2));
        const std::string event = "42" + prefix_, ack = "43" + prefix_;
        if (f.rfind(event, 0) == 0) {
            const Json a = Json::parse(f.substr(event.size()), nullptr, false);
            if (a.is_array() && !a.empty() && a[0].is_string()) {
                events_.emplace_back(a[0].get<std::string>(), a.size() > 1 ? a[1] : Json());
                if (onEvent) onEvent(events_.back().first, events_.back().second);
            }
        } else if (f.rfind(ack, 0) == 0) {
            const std::size_t open = f.find('[', ack.size());
            if (open == std::string::npos) return;
            const Json a = Json::parse(f.substr(open), nullptr, false);
            const int id = std::stoi(f.substr(ack.size(), open - ack.size()));
            acks_[id] = a.is_array() && !a.empty() ? a[0] : Json();
            if (onAck) onAck(id, acks_[id]);
        }
    }

    std::string nsp_;
    std::string prefix_;  // "/table-N," or "" for the root namespace
    bool joined_ = false;
    bool closed_ = false;
    int lastAck_ = 0;
    std::map<int, Json> acks_;
    std::vector<std::pair<std::string, Json>> events_;
    std::vector<std::string> errors_;
    // Last, so that its close on destruction finds every member above still alive.
    QWebSocket ws_;
    QTimer ping_;
};

}  // namespace mirvo::testing
