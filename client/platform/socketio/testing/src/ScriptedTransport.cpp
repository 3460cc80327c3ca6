/*
 * Stands in for a WebSocket so that a test can play the server. A factory call creates a
 * connection record, keeps it in the factory's list and shares it with the transport handed to the
 * client. Client calls are written into that record, while server-side calls run the callbacks
 * registered through SetCallbacks. Before registration, or after the transport is destroyed, the
 * server-side calls do nothing.
 */
#include "mirvo/socketio_testing/ScriptedTransport.h"

#include <algorithm>

namespace mirvo::socketio::testing {

void ScriptedConnection::AcceptOpen() {
    if (callbacks && callbacks->onOpen) callbacks->onOpen();
}

void ScriptedConnection::ServerText(const std::string& text) {
    if (callbacks && callbacks->onText) callbacks->onText(text);
}

void ScriptedConnection::ServerBinary(const std::string& bytes) {
    if (callbacks && callbacks->onBinary) callbacks->onBinary(bytes);
}

void ScriptedConnection::ServerClose(int code, const std::string& reason) {
    if (callbacks && callbacks->onClose) callbacks->onClose(code, reason);
}

void ScriptedConnection::ServerError(const std::string& message) {
    if (callbacks && callbacks->onError) callbacks->onError(message);
}

void ScriptedConnection::Handshake(std::int64_t pingIntervalMs, std::int64_t pingTimeoutMs, bool joinRoot) {
    // The open callback has to run before the first text frame, as on a real socket.
    AcceptOpen();
    ServerText(protocol::OpenFrame({"sid-" + std::to_string(reinterpret_cast<std::uintptr_t>(this) % 100000),
                                    {},
                                    pingIntervalMs,
                                    pingTimeoutMs,
                                    std::nullopt}));
    if (joinRoot) ServerText("40");
}

// taken marks how far earlier calls have read, while sent keeps everything for CountSent. Entries
// must not be erased from sent, or taken could point past its end.
std::vector<std::string> ScriptedConnection::TakeSent() {
    std::vector<std::string> out(sent.begin() + static_cast<std::ptrdiff_t>(taken), sent.end());
    taken = sent.size();
    return out;
}

std::size_t ScriptedConnection::CountSent(const std::string& frame) const {
    return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), frame));
}

ScriptedTransport::~ScriptedTransport() {
    connection->closedByClient = true;
    // Makes alive() false and stops later server-side calls from reaching a client that has let go
    // of the transport.
    connection->callbacks.reset();
}

void ScriptedTransport::SetCallbacks(Callbacks callbacks) {
    connection->callbacks = std::make_shared<Callbacks>(std::move(callbacks));
}

void ScriptedTransport::Open(const std::string& url, const Headers& headers) {
    connection->url = url;
    connection->headers = headers;
    connection->opened = true;
}

void ScriptedTransport::SendText(std::string_view text) {
    connection->sent.emplace_back(text);
}

void ScriptedTransport::Close(int code, std::string_view) {
    connection->closedByClient = true;
    connection->closeCode = code;
}

TransportFactory ScriptedTransportFactory::Factory() {
    // The lambda holds this, so the factory must stay in place for as long as the returned
    // function is used.
    return [this]() -> std::unique_ptr<WebSocketTransport> {
        auto connection = std::make_shared<ScriptedConnection>();
        connections.push_back(connection);
        return std::make_unique<ScriptedTransport>(connection);
    };
}

}  // namespace mirvo::socketio::testing
