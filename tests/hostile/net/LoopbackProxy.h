#pragma once

// A TCP proxy on 127.0.0.1 between a client and a server, on a thread of its own, that can delay, stall and
// cut the connections it carries: for tests of what a client does when its network misbehaves.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace mirvo::testing {

class LoopbackProxy {
  public:
    // Forwards every connection made to port() to 127.0.0.1:`targetPort`.
    explicit LoopbackProxy(int targetPort);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    bool ok() const { return listenFd >= 0; }
    int port() const { return listenPort; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(listenPort); }

    // Every byte, in both directions, is held this long before it is passed on.
    void SetDelay(int millis) { delayMs = millis; }
    // A stalled proxy neither reads nor writes: the connections stay open and say nothing.
    void SetStalled(bool on);
    // New connections are closed as soon as they are accepted.
    void SetRefusing(bool on) { refusing = on; }
    // Resets every open connection, both sides.
    void CutAll();

    int OpenConnections() const { return open.load(); }
    std::int64_t Accepted() const { return accepted.load(); }

  private:
    void Run();
    void Wake();

    int targetPort;
    int listenFd = -1;
    int listenPort = 0;
    int wakeFd = -1;
    std::atomic<int> delayMs{0};
    std::atomic<bool> stalled{false};
    std::atomic<bool> refusing{false};
    std::atomic<bool> cutRequested{false};
    std::atomic<bool> stopping{false};
    std::atomic<int> open{0};
    std::atomic<std::int64_t> accepted{0};
    std::thread thread;
};

}  // namespace mirvo::testing
