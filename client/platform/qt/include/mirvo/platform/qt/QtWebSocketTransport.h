#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mirvo/socketio/WebSocketTransport.h"

class QObject;
class QWebSocket;

namespace mirvo {

// WebSocket transport on QWebSocket. Callbacks run on the thread that owns it (the Qt main thread); the
// socket manager re-posts them onto the core's main loop.
class QtWebSocketTransport : public socketio::WebSocketTransport {
  public:
    // Incoming frames and messages over `maxMessageBytes` close the connection (code 1009). Keep it above
    // the codec's own frame cap, so that the codec drops a slightly oversize frame and the connection goes
    // on.
    static constexpr std::int64_t kDefaultMaxMessageBytes = 2'000'000;

    explicit QtWebSocketTransport(std::int64_t maxMessageBytes = kDefaultMaxMessageBytes);
    ~QtWebSocketTransport() override;

    void SetCallbacks(Callbacks callbacks) override;
    void Open(const std::string& url, const socketio::Headers& headers) override;
    void SendText(std::string_view text) override;
    void Close(int code, std::string_view reason) override;

    static socketio::TransportFactory Factory(std::int64_t maxMessageBytes = kDefaultMaxMessageBytes);

    // How long a closed transport may take for the closing handshake before the socket is aborted.
    static constexpr int kCloseGraceMs = 3000;

  private:
    std::unique_ptr<QObject> receiver_;  // context of the signal connections; gone with the transport
    QWebSocket* socket_;
    Callbacks callbacks_;
    bool closed_ = false;
};

}  // namespace mirvo
