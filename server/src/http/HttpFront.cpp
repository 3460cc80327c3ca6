#include "mirvo/server/HttpFront.h"

#include "../Util.h"
#include "mirvo/msgcode/MessageCode.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QTcpSocket>

namespace mirvo::server {

using namespace mirvo::literals;

namespace {

constexpr qint64 kHeaderAllowance = 64 * 1024;
constexpr const char* kBytesProperty = "mirvoRequestBytes";
constexpr const char* kRejectedProperty = "mirvoRejected";

QByteArray RefusalResponse(int status, const char* reason, std::string_view code) {
    const std::string body = Envelope(false, code).dump();
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
    out += "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(static_cast<qsizetype>(body.size())) + "\r\n\r\n";
    out += QByteArray(body.data(), static_cast<qsizetype>(body.size()));
    return out;
}

// Sees each connection's bytes before the HTTP parser does, and refuses a request whose declared or
// received size is over the cap before it is buffered whole.
class GuardedTcpServer final : public QTcpServer {
  public:
    GuardedTcpServer(qint64 maxBody, QObject* parent) : QTcpServer(parent), maxBody(maxBody) {}

  protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setProperty(kBytesProperty, qint64(0));
        const qint64 cap = maxBody;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, cap] {
            if (socket->property(kRejectedProperty).toBool()) {
                socket->readAll();
                return;
            }
            const qint64 before = socket->property(kBytesProperty).toLongLong();
            const qint64 total = before + socket->bytesAvailable();
            socket->setProperty(kBytesProperty, total);
            bool reject = total > cap + kHeaderAllowance;
            if (!reject && before == 0) {
                const QByteArray head = socket->peek(8192).toLower();
                const qsizetype at = head.indexOf("\r\ncontent-length:");
                if (at >= 0) {
                    const qsizetype end = head.indexOf("\r\n", at + 2);
                    bool ok = false;
                    const qint64 declared =
                        head.mid(at + 17, end < 0 ? -1 : end - at - 17).trimmed().toLongLong(&ok);
                    reject = ok && declared > cap;
                }
            }
            if (!reject) return;
            socket->setProperty(kRejectedProperty, true);
            Log("refused a request of more than " + std::to_string(cap) + " bytes");
            socket->readAll();
            socket->write(RefusalResponse(413, "Payload Too Large", "request_too_large"_msg));
            socket->disconnectFromHost();
        });
        addPendingConnection(socket);
    }

  private:
    qint64 maxBody;
};

std::string MethodName(QHttpServerRequest::Method m) {
    switch (m) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        default:
            return "OTHER";
    }
}

}  // namespace

HttpFront::HttpFront(WebService& service, std::size_t maxRequestBytes)
    : service(service), maxRequestBytes(maxRequestBytes) {
    // Password hashes finish on the application's loop, which outlives the service's workers.
    if (QCoreApplication::instance())
        service.SetLoopPost([](std::function<void()> call) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
        });
}

quint16 HttpFront::ListenLoopback(quint16 port) {
    tcp = new GuardedTcpServer(static_cast<qint64>(maxRequestBytes), this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        Log("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + tcp->errorString().toStdString());
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

bool HttpFront::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (socket->property(kRejectedProperty).toBool()) return true;
    socket->setProperty(kBytesProperty, qint64(0));
    const QUrl url = request.url();
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();

    if (path == "/socket.io" || path.rfind("/socket.io/", 0) == 0) {
        if (socketIo && socketIo(request, socket)) return true;
    }

    WebRequest web;
    web.method = MethodName(request.method());
    web.path = path;
    web.query = url.query(QUrl::FullyEncoded).toStdString();
    web.body = request.body().toStdString();
    for (const auto& [name, value] : request.headers()) {
        const QByteArray lower = name.toLower();
        if (lower == "authorization") web.authorization = value.toStdString();
        if (lower == "content-type") web.contentType = value.toStdString();
        if (lower == "x-forwarded-for") web.forwardedFor = value.toStdString();
    }
    web.peerAddress = socket->peerAddress().toString().toStdString();
    // The reply may come later (a password hash); the connection may be gone by then.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QPointer<QTcpSocket> connection(socket);
    const std::string line = web.method + " " + path;
    service.HandleAsync(std::move(web), [responder, connection, line](WebReply reply) {
        Log(line + " -> " + std::to_string(reply.httpStatus) + " " + reply.logNote);
        if (!connection || connection->state() != QAbstractSocket::ConnectedState) return;
        responder->write(QByteArray(reply.body.data(), static_cast<qsizetype>(reply.body.size())),
                         QByteArray::fromStdString(reply.contentType),
                         static_cast<QHttpServerResponder::StatusCode>(reply.httpStatus));
    });
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Log("unhandled request " + request.url().path().toStdString());
    const std::string body = Envelope(false, "unknown_request"_msg).dump();
    makeResponder(request, socket)
        .write(QByteArray(body.data(), static_cast<qsizetype>(body.size())), "application/json",
               QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace mirvo::server
