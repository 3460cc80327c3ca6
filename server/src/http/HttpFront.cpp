/*
 * Listens on the loopback address, carries HTTP requests from accepted sockets to the web service
 * and writes the replies back. A connection handles one request at a time: it reads the head, then
 * the body, hands the request over, writes the answer and waits for the next. Only its pending
 * handlers keep it in memory, so it goes, with its socket and its place in the per-address count,
 * when none is left. Handlers can run after the front is gone and therefore test a shared flag
 * before they touch it. Requests under /socket.io may leave this path together with their socket.
 */
#include "mirvo/server/HttpFront.h"

#include "../Util.h"
#include "../net/RefusalLog.h"
#include "mirvo/msgcode/MessageCode.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <array>

namespace mirvo::server {

using namespace mirvo::literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr auto kDrainTime = std::chrono::seconds(2);  // reading what a refused client still sends
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// The service compares methods as text with its route table. A verb outside this list becomes
// "OTHER", which equals no route's method, so a known path answers it with 405.
std::string MethodName(http::verb v) {
    switch (v) {
        case http::verb::get:
            return "GET";
        case http::verb::post:
            return "POST";
        case http::verb::put:
            return "PUT";
        case http::verb::delete_:
            return "DELETE";
        case http::verb::head:
            return "HEAD";
        case http::verb::options:
            return "OPTIONS";
        case http::verb::patch:
            return "PATCH";
        default:
            return "OTHER";
    }
}

// Folds an address into the integer key the refusal log takes by hashing its text form, which
// treats IPv4 and IPv6 alike. Two addresses may share a key, so it must not serve as an identity;
// the connection count uses the address itself.
std::uint64_t AddressKey(const asio::ip::address& a) {
    return std::hash<std::string>()(a.to_string());
}

// An absent key counts as success and leaves out as it was, which is how the defaults survive. On
// a bad value out is untouched as well and error names the setting and its bounds.
bool ReadMs(const nlohmann::ordered_json& section, const char* key, std::chrono::milliseconds& out,
            std::int64_t lo, std::int64_t hi, std::string* error) {
    auto it = section.find(key);
    if (it == section.end()) return true;
    // The type test comes first so that get is not reached for a string or an object. A value
    // written as 5000.0 is a floating-point number in JSON and is refused.
    if (!it->is_number_integer() || it->get<std::int64_t>() < lo || it->get<std::int64_t>() > hi) {
        *error = std::string("front.") + key + " must be a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi);
        return false;
    }
    out = std::chrono::milliseconds(it->get<std::int64_t>());
    return true;
}

bool ReadNumber(const nlohmann::ordered_json& section, const char* key, double& out, double lo, double hi,
                std::string* error) {
    auto it = section.find(key);
    if (it == section.end()) return true;
    // The range test is written as a negated "inside", so a value that compares false with
    // everything, such as NaN, is refused too.
    if (!it->is_number() || !(it->get<double>() >= lo && it->get<double>() <= hi)) {
        *error = std::string("front.") + key + " must be a number from " + std::to_string(lo) + " to " +
                 std::to_string(hi);
        return false;
    }
    out = it->get<double>();
    return true;
}

// Holds one place of an address in the count; gives it back when destroyed.
struct AddressSlot {
    // Takes over a place that TakeSlot has already counted; constructing one does not raise the
    // count. The weak pointer lets a slot outlive the front, for example when it went away with an
    // upgraded socket.
    AddressSlot(std::weak_ptr<std::map<asio::ip::address, int>> counts, asio::ip::address address)
        : counts(std::move(counts)), address(address) {}
    // A copy would give the same place back twice, so the slot is only passed around inside a
    // shared pointer.
    AddressSlot(const AddressSlot&) = delete;
    AddressSlot& operator=(const AddressSlot&) = delete;
    std::weak_ptr<std::map<asio::ip::address, int>> counts;
    asio::ip::address address;
    ~AddressSlot() {
        auto map = counts.lock();
        if (!map) return;
        auto it = map->find(address);
        // The entry is erased when its last place is returned; otherwise the map would keep one
        // for every address ever seen. Nothing locks the map, so slots must be released on the
        // thread that takes them.
        if (it != map->end() && --it->second <= 0) map->erase(it);
    }
};

}  // namespace

// Returns the defaults when the configuration has no "front" section, and nullopt with error
// filled in when the section or one of its values is bad.
std::optional<FrontSettings> FrontSettings::FromConfig(const ServerConfig& config, std::string* error) {
    FrontSettings s;
    auto it = config.raw.find("front");
    if (it == config.raw.end()) return s;
    const auto& j = *it;
    if (!j.is_object()) {
        *error = "setting \"front\" must be an object";
        return std::nullopt;
    }
    // The cap is read as a double because ReadNumber only writes doubles. It starts from the
    // default, so an absent key passes through unchanged.
    double perAddress = s.maxConnectionsPerAddress;
    // The chain stops at the first setting that fails, so error describes that one and later ones
    // are not looked at.
    if (!ReadMs(j, "headerTimeoutMs", s.headerTimeout, 10, 600000, error) ||
        !ReadMs(j, "idleTimeoutMs", s.idleTimeout, 10, 3600000, error) ||
        !ReadMs(j, "refusalLogIntervalMs", s.refusalLogInterval, 10, 3600000, error) ||
        !ReadNumber(j, "maxConnectionsPerAddress", perAddress, 1, 1000000, error) ||
        !ReadNumber(j, "eventsPerSecond", s.eventsPerSecond, 0.01, 1e6, error) ||
        !ReadNumber(j, "eventBurst", s.eventBurst, 1, 1e6, error) ||
        !ReadNumber(j, "chatPerSecond", s.chatPerSecond, 0.01, 1e6, error) ||
        !ReadNumber(j, "chatBurst", s.chatBurst, 1, 1e6, error))
        return std::nullopt;
    // The cast cuts off a fraction: 2.9 becomes 2. The accepted range of 1 to 1000000 fits an int
    // and keeps the cap from becoming zero.
    s.maxConnectionsPerAddress = static_cast<int>(perAddress);
    return s;
}

// One HTTP connection: requests one after another (keep-alive), each head within the header time-out, the
// wait for the next one within the idle time-out.
class HttpFront::Connection : public std::enable_shared_from_this<Connection> {
  public:
    // Copies the front's alive flag, because the reference to the front may dangle by the time a
    // handler runs while the shared flag still exists.
    Connection(HttpFront& front, tcp::socket socket, std::shared_ptr<void> slot, asio::ip::address peer)
        : front(front),
          alive(front.alive),
          stream(std::move(socket)),
          slot(std::move(slot)),
          peer(std::move(peer)) {}

    // Reading cannot begin in the constructor: shared_from_this works only once a shared pointer
    // owns the object.
    void Start() { ReadHead(); }

  private:
    void ReadHead() {
        // A parser serves a single message, so each request gets a new one. The buffer is kept,
        // since it may already hold the first bytes of this request.
        parser.emplace();
        parser->header_limit(kHeaderLimit);
        parser->body_limit(front.maxRequestBytes);
        // The deadline set here is not renewed before the body is read, so head and body share the
        // one header time-out.
        stream.expires_after(front.settings.headerTimeout);
        http::async_read_header(
            stream, buffer, *parser,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHead(ec); });
    }

    void OnHead(beast::error_code ec) {
        if (!*alive) return;
        if (ec == http::error::header_limit || ec == http::error::body_limit) return Refuse();
        if (ec) return Drop(ec, "no whole request head in time");
        // A declared length over the cap is refused before the body is read. A chunked body
        // declares none and is caught by the parser's body limit, which OnBody sees.
        if (const auto declared = parser->content_length(); declared && *declared > front.maxRequestBytes)
            return Refuse();
        http::async_read(stream, buffer, *parser,
                         [self = shared_from_this()](beast::error_code e, std::size_t) { self->OnBody(e); });
    }

    void OnBody(beast::error_code ec) {
        if (!*alive) return;
        if (ec == http::error::body_limit || ec == http::error::header_limit) return Refuse();
        if (ec) return Drop(ec, "no whole request body in time");
        // The read deadline is lifted because the service may answer much later, for example after
        // a password hash. Respond sets a new one for the write.
        stream.expires_never();
        OnRequest(parser->release());
    }

    // The next request of a kept-alive connection: its first bytes within the idle time-out, its head
    // within the header time-out from then.
    void WaitForNext() {
        if (buffer.size() > 0) return ReadHead();  // pipelined: the next request is here already
        stream.expires_after(front.settings.idleTimeout);
        stream.async_read_some(buffer.prepare(4096),
                               [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                   if (!*self->alive) return;
                                   if (ec) return self->Drop(ec, "idle too long");
                                   // Without the commit the bytes just read would not count as
                                   // readable, and the parser would miss the start of the next
                                   // request.
                                   self->buffer.commit(n);
                                   self->ReadHead();
                               });
    }

    void OnRequest(Request request) {
        const std::string_view target(request.target().data(), request.target().size());
        // The target is split at the first question mark before decoding, so an encoded one stays
        // in the path: "/ws/a%3Fb?x=1" gives the path "/ws/a?b" and the query "x=1". The query
        // stays encoded for the service's form parser. A path that does not decode is used as it
        // came.
        const std::size_t question = target.find('?');
        const std::string_view rawPath = target.substr(0, question);
        const std::string path = PercentDecode(rawPath, false).value_or(std::string(rawPath));

        // The slash in the prefix test keeps a path like "/socket.iox" out; it goes to the service
        // like any other request.
        if ((path == "/socket.io" || path.rfind("/socket.io/", 0) == 0) && front.socketIo) {
            // Socket and slot are lent to the callback. On true it has taken them, and this
            // connection ends because no handler is pending. On false it must have left both in
            // the upgrade: they are moved back and the request is answered as an ordinary one.
            Upgrade upgrade{stream.release_socket(), std::move(slot)};
            if (front.socketIo(request, upgrade)) return;
            stream.socket() = std::move(upgrade.socket);
            slot = std::move(upgrade.slot);
        }

        WebRequest web;
        web.method = MethodName(request.method());
        web.path = path;
        if (question != std::string_view::npos) web.query = std::string(target.substr(question + 1));
        web.body = std::move(request.body());
        if (auto it = request.find(http::field::authorization); it != request.end())
            web.authorization = std::string(it->value());
        if (auto it = request.find(http::field::content_type); it != request.end())
            web.contentType = std::string(it->value());
        // The header is passed on as sent; ClientAddress in the service decides whether it counts.
        if (auto it = request.find("X-Forwarded-For"); it != request.end())
            web.forwardedFor = std::string(it->value());
        web.peerAddress = peer.to_string();
        // These are copied out now because the request no longer exists when a late answer
        // arrives.
        const bool keepAlive = request.keep_alive();
        const unsigned version = request.version();
        // The log line has the method and the path only. Query and body stay out of it, since they
        // carry form fields such as passwords.
        std::string line = web.method + " " + path;
        // The answer may come later, after the client has gone: the connection is kept until then.
        front.service.HandleAsync(std::move(web), [self = shared_from_this(), keepAlive, version,
                                                   line = std::move(line)](WebReply reply) {
            if (!*self->alive) return;
            Log(line + " -> " + std::to_string(reply.httpStatus) + " " + reply.logNote);
            self->Respond(std::move(reply), keepAlive, version);
        });
    }

    void Respond(WebReply reply, bool keepAlive, unsigned version) {
        // The socket may have been closed while the service worked. Returning leaves no handler
        // pending, which ends the connection.
        if (!stream.socket().is_open()) return;
        // The response is a member because async_write only refers to it; it has to stay in place
        // until the handler resets it.
        response.emplace(static_cast<http::status>(reply.httpStatus), version);
        response->set(http::field::content_type, reply.contentType);
        response->keep_alive(keepAlive);
        response->body() = std::move(reply.body);
        // Computes Content-Length from the body, so it must follow the assignment of the body.
        response->prepare_payload();
        stream.expires_after(front.settings.idleTimeout);
        http::async_write(stream, *response,
                          [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                              if (!*self->alive) return;
                              self->response.reset();
                              if (ec) return self->Drop(ec, "write failed");
                              if (keepAlive) return self->WaitForNext();
                              self->Shut();
                          });
    }

    // A request over the size cap gets 413 before its body is buffered; what the client still sends is read
    // and thrown away for a moment so that it sees the answer.
    void Refuse() {
        Log("refused a request of more than " + std::to_string(front.maxRequestBytes) + " bytes");
        const std::string body = Envelope(false, "request_too_large"_msg).dump();
        // The text lives in a member for the same reason as the response: the write refers to it
        // until its handler runs.
        refusal =
            "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\nConnection: close\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        // One deadline covers both the write and the draining. Drain does not renew it, so a
        // client that keeps sending is cut off when it passes.
        stream.expires_after(kDrainTime);
        asio::async_write(stream, asio::buffer(refusal),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!*self->alive) return;
                              if (ec) return self->Shut();
                              beast::error_code ignored;
                              // Only the sending side is closed. Closing the whole socket with
                              // unread data can make TCP reset the connection, and the client
                              // could lose the answer before reading it.
                              self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                              self->Drain();
                          });
    }

    // Each read starts from the handler of the one before, so the stack does not grow. The loop
    // ends on any error, be it the client's close or the deadline.
    void Drain() {
        stream.async_read_some(asio::buffer(scratch),
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                   if (!*self->alive) return;
                                   if (ec) return self->Shut();
                                   self->Drain();
                               });
    }

    // Only time-outs are noted in the refusal log; a client that simply closes or resets its
    // connection ends without a line.
    void Drop(beast::error_code ec, const char* what) {
        if (ec == beast::error::timeout)
            front.refusals->Note(
                AddressKey(peer), what,
                std::string("closed an HTTP connection of ") + peer.to_string() + ": " + what);
        Shut();
    }

    // Errors of the shutdown are ignored because the peer may be gone already. Callers start no
    // new operation afterwards, so the connection is then freed and its slot returned.
    void Shut() {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.close();
    }

    // May only be used after *alive has been found true in the running handler.
    HttpFront& front;
    std::shared_ptr<bool> alive;
    beast::tcp_stream stream;
    // Never looked at here; holding it is what keeps the address's place taken.
    std::shared_ptr<void> slot;
    asio::ip::address peer;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::optional<http::response<http::string_body>> response;
    std::string refusal;
    std::array<char, 4096> scratch{};
};

HttpFront::HttpFront(asio::io_context& io, WebService& service, std::size_t maxRequestBytes,
                     FrontSettings settings)
    : io(io),
      service(service),
      maxRequestBytes(maxRequestBytes),
      settings(settings),
      acceptor(io),
      perAddress(std::make_shared<std::map<asio::ip::address, int>>()),
      refusals(std::make_unique<net::RefusalLog>(settings.refusalLogInterval)),
      alive(std::make_shared<bool>(true)) {}

// Connections are not tracked or closed one by one: each finds the flag false in its next handler
// and stops there. Closing the acceptor completes the pending accept, whose handler stops at the
// same test.
HttpFront::~HttpFront() {
    *alive = false;
    beast::error_code ignored;
    acceptor.close(ignored);
}

// Returns the port in use, or 0 on failure. Asking for port 0 lets the system choose a free one,
// and the return value tells which.
std::uint16_t HttpFront::ListenLoopback(std::uint16_t port) {
    beast::error_code ec;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    acceptor.open(endpoint.protocol(), ec);
    // Each step runs only if those before it succeeded, so the message reports the first error.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        Log("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
        return 0;
    }
    Accept();
    return acceptor.local_endpoint().port();
}

std::shared_ptr<void> HttpFront::TakeSlot(const asio::ip::address& address) {
    // The lookup creates a count of zero for a new address. With a cap of 2, two connections raise
    // it to 1 and 2 and a third gets no slot until one of them ends.
    int& count = (*perAddress)[address];
    if (count >= settings.maxConnectionsPerAddress) return nullptr;
    ++count;
    return std::make_shared<AddressSlot>(perAddress, address);
}

void HttpFront::Accept() {
    acceptor.async_accept(io, [this, alive = alive](beast::error_code ec, tcp::socket socket) {
        if (!*alive) return;
        if (ec) {
            // The acceptor was closed, so the accept loop ends here for good.
            if (ec == asio::error::operation_aborted) return;
            // Out of descriptors, most likely: wait a little instead of spinning on the listening socket.
            refusals->Note(0, "accept", "cannot accept a connection: " + ec.message());
            // The handler holds the timer itself; without that it would be destroyed on return and
            // the wait cancelled.
            auto timer = std::make_shared<asio::steady_timer>(io, kAcceptRetry);
            timer->async_wait([this, alive, timer](beast::error_code) {
                if (*alive) Accept();
            });
            return;
        }
        // The next accept is started before this socket is dealt with, so the early return for a
        // full address cannot stop the loop.
        Accept();
        beast::error_code ignored;
        // If the client has already gone, this overload yields an unspecified address instead of
        // throwing, and such sockets are counted together under it.
        const auto peer = socket.remote_endpoint(ignored).address();
        auto slot = TakeSlot(peer);
        if (!slot) {
            refusals->Note(AddressKey(peer), "per-address cap",
                           "refused a connection of " + peer.to_string() + ": " +
                               std::to_string(settings.maxConnectionsPerAddress) + " already open");
            socket.close(ignored);
            return;
        }
        // Turns off Nagle's algorithm, so a small reply is not held back waiting for an
        // acknowledgement.
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Connection>(*this, std::move(socket), std::move(slot), peer)->Start();
    });
}

}  // namespace mirvo::server
