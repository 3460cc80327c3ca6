/*
 * Gives the socket tests a shared fixture in which time and network move only when a test says so.
 * Make has to come first, since it creates the manager; Track then subscribes to a socket's
 * built-in events, and Record turns each into one line of text for TakeEvents. Run moves the clock
 * and lets the loop do its work, and Run(0) handles what is due without letting time pass.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/socketio/SocketManager.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"

namespace mirvo::socketio {

// A manager on a manual clock and scripted transports; records every event its sockets see.
class SocketTest : public ::testing::Test {
  protected:
    void Make(ManagerOptions options = {}) {
        // A fixed draw makes the reconnect delays repeatable. A test that needs another value sets
        // its own before calling.
        if (!options.random01) options.random01 = [] { return 0.5; };
        manager =
            std::make_unique<SocketManager>(loop, transports.Factory(), "http://127.0.0.1:9", options, &log);
        manager->onPongNotReceived = [this] { ++pongNotReceived; };
    }

    std::shared_ptr<Socket> Track(std::shared_ptr<Socket> socket) {
        for (const char* name : {kConnect, kConnecting, kDisconnect, kConnectError, kReconnectAttempt,
                                 kReconnecting, kReconnectError, kReconnect, kReconnectFailed, kError}) {
            socket->On(name, [this, nsp = socket->nsp()](const SocketEvent& e) { Record(nsp, e); });
        }
        return socket;
    }

    void Record(const std::string& nsp, const SocketEvent& e) {
        // Root events carry no prefix: "connect" against "/t connect". Error objects are shortened
        // to kind and message, as in "error:handler:bad handler"; other arguments follow as plain
        // text or JSON.
        std::string line = (nsp == "/" ? "" : nsp + " ") + e.name;
        for (const auto& a : e.args) {
            if (a.is_object() && a.contains("kind")) {
                line += ":" + a["kind"].get<std::string>() + ":" + a["message"].get<std::string>();
            } else {
                line += ":" + (a.is_string() ? a.get<std::string>() : a.dump());
            }
        }
        events.push_back(line);
    }

    std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

    // One frame at exactly `seconds`.
    void StepTo(double seconds) {
        clock.Set(seconds);
        loop.Tick();
    }
    void Run(double seconds, double frame = 1.0 / 60.0) {
        mirvo::testing::Advance(clock, loop, seconds, frame);
    }

    // The newest connection, so after a reconnect it is a different one. A Run must have opened
    // one before this is called.
    socketio::testing::ScriptedConnection& conn() { return *transports.last(); }

    // A socket on the root, connected.
    std::shared_ptr<Socket> ConnectRoot(std::int64_t interval = 25000, std::int64_t timeout = 20000) {
        auto root = Track(manager->socket("/"));
        Run(0);
        conn().Handshake(interval, timeout);
        Run(0);
        return root;
    }

    mirvo::testing::ManualClock clock;
    MainLoop loop{clock};
    socketio::testing::ScriptedTransportFactory transports;
    mirvo::testing::MemoryLogger log;
    // Declared after the loop, the transports and the log it works with, so it is destroyed before
    // them.
    std::unique_ptr<SocketManager> manager;
    std::vector<std::string> events;
    int pongNotReceived = 0;
};

using Events = std::vector<std::string>;
using Frames = std::vector<std::string>;

}  // namespace mirvo::socketio
