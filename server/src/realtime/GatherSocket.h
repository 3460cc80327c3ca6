#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvo::server::realtime {

// The io_context's own executor type rather than the polymorphic one: no executor object copied and
// destroyed with every read and write.
using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

// The stream under a session's WebSocket. Reads pass through. Every write, the session's own frames
// (`SendText`) and the WebSocket layer's handshake and control frames alike, joins one queue in order:
// the first goes out at once, and what is queued while a write is on the wire goes out with the next one,
// in one gather write. The WebSocket layer's writes complete once queued; its teardown waits until the
// queue is out.
class GatherSocket {
  public:
    using executor_type = Socket::executor_type;

    explicit GatherSocket(Socket socket) : state(std::make_shared<State>(std::move(socket))) {}

    executor_type get_executor() noexcept { return state->socket.get_executor(); }
    Socket& next_layer() noexcept { return state->socket; }

    // Bytes queued or on the wire.
    std::size_t Pending() const { return state->bytes; }

    // Queues one unmasked, unfragmented WebSocket text frame carrying `payload`.
    void SendText(std::string payload) {
        if (state->failed) return;
        Queue(state, Header(payload.size()));
        Queue(state, std::move(payload));
        Flush(state);
    }

    template <class MutableBufferSequence, class ReadHandler>
    auto async_read_some(const MutableBufferSequence& buffers, ReadHandler&& handler) {
        return state->socket.async_read_some(buffers, std::forward<ReadHandler>(handler));
    }

    template <class ConstBufferSequence, class WriteHandler>
    auto async_write_some(const ConstBufferSequence& buffers, WriteHandler&& handler) {
        return boost::asio::async_initiate<WriteHandler, void(boost::system::error_code, std::size_t)>(
            [st = state](auto h, const ConstBufferSequence& b) {
                const boost::system::error_code ec = st->failed;
                std::size_t n = 0;
                if (!ec) {
                    std::string bytes;
                    bytes.reserve(boost::asio::buffer_size(b));
                    for (auto it = boost::asio::buffer_sequence_begin(b);
                         it != boost::asio::buffer_sequence_end(b); ++it) {
                        const boost::asio::const_buffer piece(*it);
                        bytes.append(static_cast<const char*>(piece.data()), piece.size());
                    }
                    n = bytes.size();
                    Queue(st, std::move(bytes));
                    Flush(st);
                }
                boost::asio::post(st->socket.get_executor(),
                                  boost::beast::bind_front_handler(std::move(h), ec, n));
            },
            handler, buffers);
    }

    // Runs `then` once nothing is queued or on the wire (at once when so already).
    template <class F>
    void WhenWritten(F then) {
        if (state->bytes == 0 || state->failed) return then();
        state->waiters.push_back(std::make_unique<WaiterOf<F>>(std::move(then)));
    }

  private:
    struct Waiter {
        virtual ~Waiter() = default;
        virtual void Run() = 0;
    };
    template <class F>
    struct WaiterOf final : Waiter {
        explicit WaiterOf(F f) : f(std::move(f)) {}
        void Run() override { f(); }
        F f;
    };

    struct State {
        explicit State(Socket s) : socket(std::move(s)) {}
        Socket socket;
        std::vector<std::string> queued;   // waiting for the write on the wire
        std::vector<std::string> writing;  // on the wire
        std::vector<boost::asio::const_buffer> buffers;
        std::size_t bytes = 0;
        bool inFlight = false;
        boost::system::error_code failed;
        std::vector<std::unique_ptr<Waiter>> waiters;
    };

    static std::string Header(std::size_t size) {
        std::string h;
        h += static_cast<char>(0x81);  // FIN, text
        if (size < 126) {
            h += static_cast<char>(size);
        } else if (size <= 0xffff) {
            h += static_cast<char>(126);
            h += static_cast<char>(size >> 8);
            h += static_cast<char>(size & 0xff);
        } else {
            h += static_cast<char>(127);
            for (int shift = 56; shift >= 0; shift -= 8) h += static_cast<char>((size >> shift) & 0xff);
        }
        return h;
    }

    static void Queue(const std::shared_ptr<State>& st, std::string bytes) {
        st->bytes += bytes.size();
        st->queued.push_back(std::move(bytes));
    }

    static void RunWaiters(const std::shared_ptr<State>& st) {
        auto waiters = std::move(st->waiters);
        st->waiters.clear();
        for (auto& w : waiters) w->Run();
    }

    static void Flush(const std::shared_ptr<State>& st) {
        if (st->inFlight || st->queued.empty()) return;
        st->inFlight = true;
        std::swap(st->writing, st->queued);
        st->buffers.clear();
        for (const auto& piece : st->writing) st->buffers.emplace_back(piece.data(), piece.size());
        boost::asio::async_write(st->socket, st->buffers,
                                 [st](const boost::system::error_code& ec, std::size_t) { Written(st, ec); });
    }

    static void Written(const std::shared_ptr<State>& st, const boost::system::error_code& ec) {
        st->inFlight = false;
        for (const auto& piece : st->writing) st->bytes -= piece.size();
        st->writing.clear();
        if (ec) {
            // The connection is broken: nothing more is written, and the read side ends too.
            st->failed = ec;
            st->queued.clear();
            st->bytes = 0;
            boost::system::error_code ignored;
            st->socket.close(ignored);
        } else if (!st->queued.empty()) {
            return Flush(st);
        }
        RunWaiters(st);
    }

    std::shared_ptr<State> state;
};

// The WebSocket layer's close handshake ends with a teardown of the stream under it: once what is queued
// (the close frame among it) is out, the socket's own.
inline void teardown(boost::beast::role_type role, GatherSocket& s, boost::system::error_code& ec) {
    boost::beast::websocket::teardown(role, s.next_layer(), ec);
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, GatherSocket& s, TeardownHandler&& handler) {
    s.WhenWritten([role, &socket = s.next_layer(), h = std::forward<TeardownHandler>(handler)]() mutable {
        boost::beast::websocket::async_teardown(role, socket, std::move(h));
    });
}

}  // namespace mirvo::server::realtime
