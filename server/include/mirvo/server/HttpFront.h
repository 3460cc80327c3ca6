#pragma once

#include "mirvo/server/WebService.h"

#include <QtHttpServer/QAbstractHttpServer>
#include <QtNetwork/QTcpServer>

#include <functional>

class QTcpSocket;

namespace mirvo::server {

// The single loopback port. "/ws/..." and the other HTTP paths go to the WebService; "/socket.io/" goes
// to the handler the real-time side installs. For a WebSocket upgrade that handler must return true
// without writing a response, and take the socket through nextPendingWebSocketConnection().
class HttpFront final : public QAbstractHttpServer {
  public:
    using SocketIoHandler = std::function<bool(const QHttpServerRequest&, QTcpSocket*)>;

    HttpFront(WebService& service, std::size_t maxRequestBytes);

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, or 0 on failure.
    quint16 ListenLoopback(quint16 port);
    void SetSocketIoHandler(SocketIoHandler handler) { socketIo = std::move(handler); }

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    WebService& service;
    std::size_t maxRequestBytes;
    SocketIoHandler socketIo;
    QTcpServer* tcp = nullptr;
};

}  // namespace mirvo::server
