/*
 * Relays TCP connections from a loopback port of its own to a target port on the same machine, and
 * can delay, stall, refuse or cut them on the way. A single thread runs a poll loop that owns the
 * connections and their queues; calls from outside set flags and wake the loop through an eventfd.
 * Each accepted client is paired with a new connection to the target. What is read on one side is
 * queued with a due time and written to the other side once that time has come.
 */
#include "LoopbackProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace mirvo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// What one recv returned and the earliest moment it may be passed on. Empty bytes mark the end of
// the stream, which no data chunk can be mistaken for.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One direction of a connection: what was read from `from` and waits to be written to `to`.
struct Pipe {
    int from = -1;
    int to = -1;
    // Kept in arrival order, and only the front is checked for its due time. If the delay drops
    // from 500 ms to 0, newer chunks still wait behind the older ones, so bytes are never
    // reordered.
    std::deque<Chunk> queue;
    bool readClosed = false;  // `from` said end of stream
};

struct Pair {
    int client = -1;
    int server = -1;
    bool connected = false;  // the connect to the server finished
    Pipe up, down;           // client -> server, server -> client
    // A closed pair is only marked, because `owners` still points to it until the round's events
    // are handled.
    bool dead = false;
};

void NonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Without this, the kernel could hold back small writes and add a delay of its own to the
    // configured one.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Closes with a reset, as a dropped network looks to the peer once it writes.
void Reset(int fd) {
    if (fd < 0) return;
    // Lingering for zero seconds makes close drop unsent data and send a reset instead of an
    // orderly end.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

LoopbackProxy::LoopbackProxy(int targetPort) : targetPort(targetPort) {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Loopback(0);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd, 128) != 0) {
        ::close(listenFd);
        listenFd = -1;
        return;
    }
    // The bind asked for port 0, so the port the kernel picked has to be read back.
    socklen_t len = sizeof a;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    listenPort = ntohs(a.sin_port);
    NonBlocking(listenFd);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Started last, since the loop uses both descriptors from its first round.
    thread = std::thread([this] { Run(); });
}

LoopbackProxy::~LoopbackProxy() {
    // The flag must be set before the wake, or the loop could wake, find nothing to do and sleep
    // again. The descriptors are closed only after the join, because the loop polls them.
    stopping = true;
    Wake();
    if (thread.joinable()) thread.join();
    if (listenFd >= 0) ::close(listenFd);
    if (wakeFd >= 0) ::close(wakeFd);
}

// Makes the poll return at once; several wakes before the loop reads the counter merge into one.
// The result can be ignored, as the loop looks at its flags at least every 200 ms anyway.
void LoopbackProxy::Wake() {
    if (wakeFd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
}

void LoopbackProxy::SetStalled(bool on) {
    stalled = on;
    Wake();
}

// Only leaves a request: the loop's thread does the closing, so connections may still be open when
// this returns.
void LoopbackProxy::CutAll() {
    cutRequested = true;
    Wake();
}

void LoopbackProxy::Run() {
    // A list, because accepting adds pairs while `owners` holds pointers to the existing ones, and
    // a list never moves its elements.
    std::list<Pair> pairs;
    std::vector<pollfd> fds;
    std::vector<Pair*> owners;  // per entry of fds after the first two: the pair, or null
    char buffer[64 * 1024];

    auto closePair = [&](Pair& p) {
        Reset(p.client);
        Reset(p.server);
        p.client = p.server = -1;
        p.dead = true;
    };

    while (!stopping) {
        // Reads and clears the request in one step, so one that arrives meanwhile is kept for the
        // next round.
        if (cutRequested.exchange(false)) {
            for (auto& p : pairs) closePair(p);
        }
        pairs.remove_if([](const Pair& p) { return p.dead; });
        open = static_cast<int>(pairs.size());

        const bool quiet = stalled.load();
        const auto now = Clock::now();
        int timeout = 200;
        fds.clear();
        owners.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        for (auto& p : pairs) {
            short c = 0, s = 0;
            // A pending connect reports its end as writable. This is asked for even while stalled.
            if (!p.connected) {
                s |= POLLOUT;
            } else if (!quiet) {
                auto want = [&](Pipe& pipe, short& readSide, short& writeSide) {
                    // A full queue stops asking for input, so the sender is slowed by TCP itself
                    // and the queue does not grow without bound.
                    if (!pipe.readClosed && pipe.queue.size() < 256) readSide |= POLLIN;
                    if (!pipe.queue.empty()) {
                        if (pipe.queue.front().due <= now) {
                            writeSide |= POLLOUT;
                        } else {
                            // The cast cuts off fractions, so one is added: a chunk due in 30.4 ms
                            // gives 31, and poll does not wake just before it is due.
                            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  pipe.queue.front().due - now)
                                                  .count() +
                                              1;
                            timeout = std::min<int>(timeout, static_cast<int>(wait));
                        }
                    }
                };
                want(p.up, c, s);
                want(p.down, s, c);
            }
            // Two entries per pair, in step with `owners`, so that fds[i] belongs to owners[i -
            // 2].
            fds.push_back({p.client, c, 0});
            owners.push_back(&p);
            fds.push_back({p.server, s, 0});
            owners.push_back(&p);
        }
        ::poll(fds.data(), fds.size(), timeout);
        if (fds[0].revents & POLLIN) {
            std::uint64_t v;
            [[maybe_unused]] auto n = ::read(wakeFd, &v, sizeof v);
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) break;
                // Counted before the refusal, so refused connections are included.
                ++accepted;
                if (refusing) {
                    Reset(c);
                    continue;
                }
                NonBlocking(c);
                const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                NonBlocking(s);
                sockaddr_in a = Loopback(targetPort);
                const int r = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
                // A non-blocking connect usually reports EINPROGRESS; its outcome is picked up
                // later through SO_ERROR.
                if (r != 0 && errno != EINPROGRESS) {
                    Reset(c);
                    ::close(s);
                    continue;
                }
                Pair& p = pairs.emplace_back();
                p.client = c;
                p.server = s;
                p.connected = r == 0;
                p.up = Pipe{c, s, {}, false};
                p.down = Pipe{s, c, {}, false};
            }
        }
        const auto later = Clock::now() + std::chrono::milliseconds(delayMs.load());
        for (std::size_t i = 2; i < fds.size(); ++i) {
            Pair& p = *owners[i - 2];
            // The pair's other socket may have closed it earlier in this same round.
            if (p.dead) continue;
            const short ev = fds[i].revents;
            if (!ev) continue;
            const int fd = fds[i].fd;
            if (!p.connected && fd == p.server) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(p.server, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err != 0 || (ev & (POLLERR | POLLHUP))) {
                    closePair(p);
                } else {
                    p.connected = true;
                }
                continue;
            }
            if (ev & (POLLERR | POLLNVAL)) {
                closePair(p);
                continue;
            }
            Pipe& reading = fd == p.client ? p.up : p.down;
            Pipe& writing = fd == p.client ? p.down : p.up;  // the pipe that writes to this fd
            // A hang-up is read as well, so that data still waiting is taken before the end of the
            // stream.
            if ((ev & (POLLIN | POLLHUP)) && !reading.readClosed) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    reading.queue.push_back({later, std::string(buffer, static_cast<std::size_t>(n))});
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    reading.readClosed = true;
                    reading.queue.push_back({later, std::string()});  // end of stream, in order
                }
            }
            if ((ev & POLLOUT) && !writing.queue.empty() && writing.queue.front().due <= Clock::now()) {
                Chunk& chunk = writing.queue.front();
                if (chunk.bytes.empty()) {
                    ::shutdown(fd, SHUT_WR);
                    writing.queue.pop_front();
                    if (p.up.readClosed && p.down.readClosed) closePair(p);
                    continue;
                }
                const ssize_t n = ::send(fd, chunk.bytes.data(), chunk.bytes.size(), MSG_NOSIGNAL);
                if (n > 0) {
                    // The kernel may take only part: of 65536 bytes with 40000 sent, 25536 stay at
                    // the front, still due, for the next round.
                    chunk.bytes.erase(0, static_cast<std::size_t>(n));
                    if (chunk.bytes.empty()) writing.queue.pop_front();
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    closePair(p);
                }
            }
        }
    }
    for (auto& p : pairs) closePair(p);
}

}  // namespace mirvo::testing
