#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mirvo/protocol/EngineIo.h"
#include "mirvo/socketio/WebSocketTransport.h"

namespace mirvo::socketio::testing {

// The test's side of one scripted WebSocket connection. It outlives the transport the manager owns, so a
// test can still read what was sent after the manager dropped it.
class ScriptedConnection {
  public:
    std::string url;
    Headers headers;
    std::vector<std::string> sent;  // every text frame the client sent, in order
    bool opened = false;            // Open was called
    bool closedByClient = false;    // Close was called, or the transport was destroyed
    int closeCode = 0;

    // Server side: each call invokes the client's callback, as a real transport would.
    void AcceptOpen();                         // the WebSocket handshake completed
    void ServerText(const std::string& text);  // a text frame from the server
    void ServerBinary(const std::string& bytes);
    void ServerClose(int code = 1000, const std::string& reason = {});
    void ServerError(const std::string& message);

    // AcceptOpen, then the Engine.IO open packet and the root CONNECT ("40").
    void Handshake(std::int64_t pingIntervalMs = 25000, std::int64_t pingTimeoutMs = 20000,
                   bool joinRoot = true);

    // Frames sent since the last call to TakeSent.
    std::vector<std::string> TakeSent();
    std::size_t CountSent(const std::string& frame) const;

    bool alive() const { return callbacks != nullptr; }

  private:
    friend class ScriptedTransport;
    std::shared_ptr<WebSocketTransport::Callbacks> callbacks;
    std::size_t taken = 0;
};

class ScriptedTransport : public WebSocketTransport {
  public:
    explicit ScriptedTransport(std::shared_ptr<ScriptedConnection> connection)
        : connection(std::move(connection)) {}
    ~ScriptedTransport() override;

    void SetCallbacks(Callbacks callbacks) override;
    void Open(const std::string& url, const Headers& headers) override;
    void SendText(std::string_view text) override;
    void Close(int code, std::string_view reason) override;

  private:
    std::shared_ptr<ScriptedConnection> connection;
};

// Hands out scripted transports and keeps every connection they made.
class ScriptedTransportFactory {
  public:
    TransportFactory Factory();
    std::vector<std::shared_ptr<ScriptedConnection>> connections;
    // The newest connection, or null.
    ScriptedConnection* last() const { return connections.empty() ? nullptr : connections.back().get(); }
};

}  // namespace mirvo::socketio::testing
