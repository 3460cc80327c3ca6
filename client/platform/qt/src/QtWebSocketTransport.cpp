/*
 * Carries text and binary messages over a QWebSocket and turns its signals into callbacks.
 * Callbacks belong in place before Open, since a signal that finds none is dropped. Once closed_
 * is set, by Close or by the disconnected signal, no further callback starts and SendText does
 * nothing; a close the caller asked for is therefore not reported through onClose. The socket can
 * outlive this object for a short while to end its closing handshake.
 */
#include "mirvo/platform/qt/QtWebSocketTransport.h"

#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace mirvo {

// receiver_ is the context of each connection made here, so destroying it cuts them all at once.
// The socket is a raw pointer because the destructor leaves it to delete itself later.
QtWebSocketTransport::QtWebSocketTransport(std::int64_t maxMessageBytes)
    : receiver_(std::make_unique<QObject>()), socket_(new QWebSocket()) {
    // The sign is tested before the cast: -1 as an unsigned number would be a huge limit instead
    // of the default.
    const auto cap = static_cast<quint64>(maxMessageBytes > 0 ? maxMessageBytes : kDefaultMaxMessageBytes);
    socket_->setMaxAllowedIncomingFrameSize(cap);
    socket_->setMaxAllowedIncomingMessageSize(cap);

    QObject::connect(socket_, &QWebSocket::connected, receiver_.get(), [this] {
        if (!closed_ && callbacks_.onOpen) callbacks_.onOpen();
    });
    QObject::connect(socket_, &QWebSocket::textMessageReceived, receiver_.get(),
                     [this](const QString& message) {
                         if (!closed_ && callbacks_.onText) callbacks_.onText(message.toStdString());
                     });
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, receiver_.get(),
                     [this](const QByteArray& bytes) {
                         if (!closed_ && callbacks_.onBinary) callbacks_.onBinary(bytes.toStdString());
                     });
    QObject::connect(socket_, &QWebSocket::disconnected, receiver_.get(), [this] {
        if (closed_) return;
        // Set before the callback, so a SendText or Close made from within onClose does nothing.
        closed_ = true;
        if (callbacks_.onClose) {
            callbacks_.onClose(static_cast<int>(socket_->closeCode()), socket_->closeReason().toStdString());
        }
    });
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const auto errorSignal = &QWebSocket::errorOccurred;
#else
    // In these Qt versions `error` is also the name of a getter, so the signal has to be picked by
    // its argument type.
    const auto errorSignal = QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error);
#endif
    QObject::connect(socket_, errorSignal, receiver_.get(), [this](QAbstractSocket::SocketError error) {
        // The peer closing the connection is a close, reported by the disconnected signal that follows.
        if (error == QAbstractSocket::RemoteHostClosedError) return;
        if (!closed_ && callbacks_.onError) callbacks_.onError(socket_->errorString().toStdString());
    });
}

QtWebSocketTransport::~QtWebSocketTransport() {
    receiver_.reset();  // no callback after this
    QWebSocket* socket = socket_;
    // An unconnected socket will emit no disconnected signal to wait for, so it is deleted right
    // away.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    // Frames sent just before closing (a namespace DISCONNECT, a last event) still reach the server: the
    // socket lives on until its closing handshake ends, or is aborted after a grace period.
    if (!closed_) socket->close();
    // Whichever comes first, the signal or the timer, gets the socket deleted. The timer has the
    // socket as its context and does not fire once that is gone; its lambda captures the local
    // pointer, because this object no longer exists by then.
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void QtWebSocketTransport::SetCallbacks(Callbacks callbacks) {
    callbacks_ = std::move(callbacks);
}

void QtWebSocketTransport::Open(const std::string& url, const socketio::Headers& headers) {
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    for (const auto& [name, value] : headers) {
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    socket_->open(request);
}

void QtWebSocketTransport::SendText(std::string_view text) {
    if (closed_) return;
    // The length is passed along because a string_view need not end in a null character.
    socket_->sendTextMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void QtWebSocketTransport::Close(int code, std::string_view reason) {
    if (closed_) return;
    // Set before close, so that the disconnected signal that follows does not call onClose. The
    // destructor also sees it and does not close a second time with another code.
    closed_ = true;
    socket_->close(static_cast<QWebSocketProtocol::CloseCode>(code),
                   QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())));
}

socketio::TransportFactory QtWebSocketTransport::Factory(std::int64_t maxMessageBytes) {
    // Each call makes a new transport with the same limit, which is captured by value because the
    // factory outlives this call.
    return [maxMessageBytes]() -> std::unique_ptr<socketio::WebSocketTransport> {
        return std::make_unique<QtWebSocketTransport>(maxMessageBytes);
    };
}

}  // namespace mirvo
