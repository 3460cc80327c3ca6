#pragma once

#include "mirvo/server/Config.h"
#include "mirvo/server/WebService.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mirvo::server {

namespace net {
class RefusalLog;
}

// The limits of the network front: the `front` section of the config (all optional).
struct FrontSettings {
    std::chrono::milliseconds headerTimeout{10000};  // a request's head (and body) must arrive within it
    std::chrono::milliseconds idleTimeout{30000};    // a kept-alive HTTP connection with no request is closed
    int maxConnectionsPerAddress = 2048;             // open TCP connections of one remote address
    double eventsPerSecond = 50;                     // real-time events of one connection, sustained ...
    double eventBurst = 100;                         // ... and in one burst
    double chatPerSecond = 2;  // table chat relays (chat, dealerMsg, animationBroadcast)
    double chatBurst = 10;
    std::chrono::milliseconds refusalLogInterval{10000};  // one refusal line per kind and connection

    // Defaults for what the config leaves out; nullopt with `error` for a value out of range.
    static std::optional<FrontSettings> FromConfig(const ServerConfig& config, std::string* error);
};

// The single loopback port on an Asio event loop. "/ws/..." and the other HTTP paths go to the WebService
// (through HandleAsync); "/socket.io/" goes to the handler the real-time side installs, which may take the
// connection for a WebSocket upgrade. Every accepted socket gets TCP_NODELAY.
class HttpFront {
  public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    // A connection handed over for a WebSocket upgrade: the socket, and the slot that holds its place in
    // the per-address count until it is released.
    struct Upgrade {
        boost::asio::ip::tcp::socket socket;
        std::shared_ptr<void> slot;
    };
    // Returns true when it took `upgrade` (moved from it); false lets the web service answer.
    using SocketIoHandler = std::function<bool(Request& request, Upgrade& upgrade)>;

    HttpFront(boost::asio::io_context& io, WebService& service, std::size_t maxRequestBytes,
              FrontSettings settings = {});
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, or 0 on failure.
    std::uint16_t ListenLoopback(std::uint16_t port);
    void SetSocketIoHandler(SocketIoHandler handler) { socketIo = std::move(handler); }

  private:
    class Connection;
    friend class Connection;

    void Accept();
    std::shared_ptr<void> TakeSlot(const boost::asio::ip::address& address);

    boost::asio::io_context& io;
    WebService& service;
    std::size_t maxRequestBytes;
    FrontSettings settings;
    SocketIoHandler socketIo;
    boost::asio::ip::tcp::acceptor acceptor;
    std::shared_ptr<std::map<boost::asio::ip::address, int>> perAddress;
    std::unique_ptr<net::RefusalLog> refusals;
    std::shared_ptr<bool> alive;  // false once the front is gone, for completions still in flight
};

}  // namespace mirvo::server
