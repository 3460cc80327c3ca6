#pragma once

// What the database-fault probes share: a bare Socket.IO client on a table's namespace, a second SQLite
// connection that holds the write lock, and the chip audit of the server's own admin command.
#include "../../integration/server/RawSocket.h"
#include "../../integration/server/ServerHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mirvo::testing {

// Lets Qt's events run for `ms` (a fault held for a while; nothing is timed against it).
inline void Hold(int ms) {
    QDeadlineTimer deadline(ms);
    WaitUntil([&] { return deadline.hasExpired(); }, ms + 1000);
}

// A bare Socket.IO client on one table's namespace.
class TableChannel : public RawSocket {
  public:
    TableChannel(int port, const std::string& token, long long tableId)
        : RawSocket(port, token, "/table-" + std::to_string(tableId)) {}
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
