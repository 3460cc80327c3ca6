#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvo::socketio {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One WebSocket connection. A transport is opened once; a new connection attempt uses a new transport.
// Callbacks may be invoked on the thread that drives the transport (for the Qt backend, the Qt main thread);
// the socket manager re-posts them onto the main loop, so they may also arrive while a call into the
// transport is still running.
class WebSocketTransport {
  public:
    struct Callbacks {
        std::function<void()> onOpen;
        std::function<void(std::string text)> onText;
        std::function<void(std::string bytes)> onBinary;
        std::function<void(int code, std::string reason)> onClose;
        std::function<void(std::string message)> onError;
    };

    virtual ~WebSocketTransport() = default;

    // Set before Open; not changed afterwards.
    virtual void SetCallbacks(Callbacks callbacks) = 0;
    virtual void Open(const std::string& url, const Headers& headers) = 0;
    virtual void SendText(std::string_view text) = 0;
    // Closes the connection; no callback is required after this.
    virtual void Close(int code = 1000, std::string_view reason = {}) = 0;
};

using TransportFactory = std::function<std::unique_ptr<WebSocketTransport>()>;

}  // namespace mirvo::socketio
