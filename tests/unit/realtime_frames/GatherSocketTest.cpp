// The stream under the server's WebSockets, on a real loopback connection: frames queued in one turn reach
// a WebSocket peer whole and in order (the three length forms of the header among them), behind the
// upgrade's answer and ahead of a close queued after them, and what a peer does not read stays counted.
#include "GatherSocket.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace mirvo::server::realtime {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct Pair {
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    tcp::socket client{io};
    Socket server{io.get_executor()};

    Pair() {
        client.connect(acceptor.local_endpoint());
        server = Socket(io.get_executor(), tcp::v4(), acceptor.accept().release());
    }
};

TEST(GatherSocket, FramesArriveWholeAndInOrderBetweenTheUpgradeAndTheClose) {
    Pair p;
    websocket::stream<GatherSocket> ws(std::move(p.server));
    websocket::stream<tcp::socket> peer(std::move(p.client));
    const std::vector<std::string> payloads = {"42[\"a\",1]", std::string(300, 'b'), std::string(70000, 'c'),
                                               ""};

    std::vector<std::string> received;
    beast::flat_buffer buffer;
    beast::error_code closeResult, readEnd;
    std::function<void()> readNext = [&] {
        peer.async_read(buffer, [&](beast::error_code ec, std::size_t) {
            if (ec) {
                readEnd = ec;
                return;
            }
            EXPECT_TRUE(peer.got_text());
            received.push_back(beast::buffers_to_string(buffer.data()));
            buffer.consume(buffer.size());
            readNext();
        });
    };
    ws.async_accept([&](beast::error_code ec) {
        ASSERT_FALSE(ec) << ec.message();
        // All in one turn: the first goes out at once, the rest together behind it, then the close.
        for (const auto& text : payloads) ws.next_layer().SendText(text);
        EXPECT_GT(ws.next_layer().Pending(), 0u);
        ws.async_close(websocket::close_code::normal, [&](beast::error_code ec) { closeResult = ec; });
    });
    peer.async_handshake("127.0.0.1", "/socket.io/", [&](beast::error_code ec) {
        ASSERT_FALSE(ec) << ec.message();
        readNext();
    });
    p.io.run();

    EXPECT_EQ(received, payloads);
    EXPECT_EQ(readEnd, websocket::error::closed);
    EXPECT_EQ(peer.reason().code, websocket::close_code::normal);
    EXPECT_FALSE(closeResult) << closeResult.message();
    EXPECT_EQ(ws.next_layer().Pending(), 0u);
}

TEST(GatherSocket, WhatThePeerDoesNotReadStaysCountedAndAClosedSocketTakesNoMore) {
    Pair p;
    GatherSocket out(std::move(p.server));
    // Far more than the socket buffers hold, with nobody reading.
    const std::string payload(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) out.SendText(payload);
    p.io.poll();
    EXPECT_GT(out.Pending(), 8u << 20);
    EXPECT_LE(out.Pending(), 64u * ((1u << 20) + 10));

    // The peer goes: the write on the wire fails, the queue is dropped, and later frames go nowhere.
    p.client.close();
    bool ran = false;
    out.WhenWritten([&] { ran = true; });
    p.io.run_for(std::chrono::seconds(10));
    EXPECT_TRUE(ran);
    EXPECT_EQ(out.Pending(), 0u);
    out.SendText("after");
    EXPECT_EQ(out.Pending(), 0u);
}

}  // namespace
}  // namespace mirvo::server::realtime
