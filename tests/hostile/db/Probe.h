#pragma once

// What the database-fault probes share: a bare Socket.IO client on a table's namespace, a second SQLite
// connection that holds the write lock, and the chip audit of the server's own admin command.
#include "../../integration/server/ServerHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// Lets Qt's events run for `ms` (a fault held for a while; nothing is timed against it).
inline void Hold(int ms) {
    QDeadlineTimer deadline(ms);
    WaitUntil([&] { return deadline.hasExpired(); }, ms + 1000);
}

// Just enough of a Socket.IO client on one table namespace: emits with an acknowledgement, the events
// received, and the Engine.IO pings that keep it open.
class TableChannel {
  public:
    TableChannel(int port, const std::string& token, long long tableId)
        : nsp("/table-" + std::to_string(tableId)) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& f) { OnFrame(f); });
        QObject::connect(&ping, &QTimer::timeout, [this] { ws.sendTextMessage("2"); });
        ping.start(5000);
        ws.open(QUrl(QString("ws://127.0.0.1:%1/socket.io/?EIO=3&transport=websocket&token=%2")
                         .arg(port)
                         .arg(QString::fromStdString(token))));
    }
    ~TableChannel() { ws.close(); }

    bool Joined() {
        return WaitUntil([this] { return joined; });
    }
    // Emits and waits for the acknowledgement's first argument; null when none came.
    Json Emit(const std::string& event, const Json& payload) {
        const int id = ++lastAck;
        ws.sendTextMessage(QString::fromStdString("42" + nsp + "," + std::to_string(id) +
                                                  Json::array({event, payload}).dump()));
        if (!WaitUntil([&] { return acks.count(id) > 0; })) return nullptr;
        return acks[id];
    }
    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& [n, payload] : events)
            if (n == name) out.push_back(payload);
        return out;
    }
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
    std::size_t Count(const std::string& name) const { return Events(name).size(); }

  private:
    void OnFrame(const QString& text) {
        const std::string f = text.toStdString();
        if (f.rfind("0{", 0) == 0) ws.sendTextMessage(QString::fromStdString("40" + nsp + ","));
        if (f.rfind("40" + nsp, 0) == 0) joined = true;
        const std::string event = "42" + nsp + ",", ack = "43" + nsp + ",";
        if (f.rfind(event, 0) == 0) {
            const Json a = Json::parse(f.substr(event.size()), nullptr, false);
            if (a.is_array() && !a.empty() && a[0].is_string())
                events.emplace_back(a[0].get<std::string>(), a.size() > 1 ? a[1] : Json());
        }
        if (f.rfind(ack, 0) == 0) {
            const std::size_t open = f.find('[', ack.size());
            if (open == std::string::npos) return;
            const Json a = Json::parse(f.substr(open), nullptr, false);
            acks[std::stoi(f.substr(ack.size(), open - ack.size()))] =
                a.is_array() && !a.empty() ? a[0] : Json();
        }
    }

    std::string nsp;
    QWebSocket ws;
    QTimer ping;
    bool joined = false;
    int lastAck = 0;
    std::map<int, Json> acks;
    std::vector<std::pair<std::string, Json>> events;
};

// Another process's hold on the database: a connection of its own inside BEGIN IMMEDIATE.
class WriteLock {
  public:
    explicit WriteLock(const QString& path) {
        if (sqlite3_open(path.toStdString().c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot take the write lock of " << path.toStdString();
    }
    ~WriteLock() { Release(); }
    void Release() {
        if (!db) return;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }

  private:
    sqlite3* db = nullptr;
};

// One number from the database (the server may be running: WAL lets a reader in).
inline long long QueryNumber(const QString& path, const std::string& sql) {
    sqlite3* db = nullptr;
    long long v = -1;
    if (sqlite3_open_v2(path.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

// `mirvo-server admin audit` on the database: chips conserved (exit 0) or not; its output on failure.
inline ::testing::AssertionResult ChipsConserved(const QString& dbPath) {
    auto [code, out] = RunServerCommand({"--db", dbPath, "--", "admin", "audit"});
    if (code == 0 && out.find("chips conserved") != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "audit exit " << code << ":\n" << out;
}

struct Guest {
    long long id = 0;
    std::string token;
    std::string name;
};

inline Guest NewGuest(ServerProcess& server, const std::string& name) {
    auto r = server.Post("/ws/guestuser", {{"device_unique_id", "device-" + name}, {"username", name}});
    if (!r.ok()) {
        ADD_FAILURE() << r.body.toStdString();
        return {};
    }
    const Json& user = r.data().at("user");
    return {user.at("id").get<long long>(), user.at("token").get<std::string>(), name};
}

struct Seated {
    long long tableId = 0;
    int playerIndex = 0;
};

inline Seated SeatAtTable(ServerProcess& server, const Guest& g, long long boot = 1000) {
    auto r = server.Post("/ws/me/getTable",
                         {{"gameMode", "PureTeenPatti"},
                          {"maxBlind", "4"},
                          {"bootAmount", std::to_string(boot)},
                          {"maxBet", "128000"},
                          {"potLimit", "1024000"},
                          {"isLimit", "1"}},
                         g.token);
    if (!r.ok()) {
        ADD_FAILURE() << r.body.toStdString();
        return {};
    }
    return {r.data().at("table_id").get<long long>(), r.data().at("playerIndex").get<int>()};
}

}  // namespace mirvo::testing
