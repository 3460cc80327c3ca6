/*
 * Sends HTTP requests through Qt's network manager and posts each result to the main loop, where
 * the callback runs. A request waits in pending_ under its id until Finish takes it out and builds
 * the response, or Cancel takes it out and aborts the reply with no callback. A URL refused before
 * sending goes through the loop as well, with its id in failing_ so that Cancel can still stop it.
 */
#include "mirvo/platform/qt/QtHttpClient.h"

#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace mirvo {

QtHttpClient::QtHttpClient(MainLoop& loop, QObject* parent) : QObject(parent), loop_(loop) {}

QtHttpClient::~QtHttpClient() {
    for (auto& [id, p] : pending_) {
        if (p.reply) {
            // Abort emits finished at once; without the disconnect first, Finish would erase from
            // pending_ while this loop walks it.
            p.reply->disconnect(this);
            p.reply->abort();
            p.reply->deleteLater();
        }
    }
}

int QtHttpClient::Send(const HttpRequest& request, Callback callback) {
    const int id = nextId_++;
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        HttpResponse r;
        r.transportError = "invalid URL: " + request.url;
        failing_->insert(id);
        // The task may run after the client is gone, so it holds the set weakly. Erasing the id
        // succeeds only if Cancel has not done so before, and only then is the callback run.
        loop_.Post([failing = std::weak_ptr<std::set<int>>(failing_), id, callback = std::move(callback), r] {
            auto set = failing.lock();
            if (set && set->erase(id) && callback) callback(r);
        });
        return id;
    }
    QNetworkRequest req(url);
    for (const auto& [name, value] : request.headers) {
        req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    if (request.timeoutSeconds > 0) {
        // 2.5 seconds become 2500 ms; zero or less leaves the timeout unset.
        req.setTransferTimeout(static_cast<int>(std::lround(request.timeoutSeconds * 1000)));
    }
    // Redirects are followed, but not from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (request.method == HttpRequest::Method::Post) {
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = nam_.post(req, QByteArray::fromStdString(FormEncode(request.form)));
    } else {
        reply = nam_.get(req);
    }
    pending_[id] = Pending{reply, std::move(callback)};
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        // Stops an oversized download early; the abort ends in Finish as a cancelled operation, so
        // the caller gets a transport error and no partial body.
        if (received > kMaxBodyBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, id] { Finish(id); });
    return id;
}

void QtHttpClient::Finish(int id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    Pending p = std::move(it->second);
    pending_.erase(it);
    if (!p.reply) return;
    QNetworkReply* reply = p.reply;
    reply->deleteLater();
    HttpResponse r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status code means the server answered, so a 404 is passed on with its status and body and
    // is no transport error. An aborted or timed-out reply can have a status too, but its body may
    // be cut short, so it counts as failed.
    if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError &&
        reply->error() != QNetworkReply::TimeoutError) {
        const QByteArray body = reply->readAll();
        if (body.size() > kMaxBodyBytes) {
            r.transportError = "reply too large";
        } else {
            r.status = status.toInt();
            r.body = body.toStdString();
            for (const auto& [name, value] : reply->rawHeaderPairs()) {
                r.headers.emplace_back(name.toStdString(), value.toStdString());
            }
        }
    } else {
        r.transportError = reply->errorString().toStdString();
        // A failed request must carry some text here, even when Qt has none.
        if (r.transportError.empty()) r.transportError = "network error";
    }
    loop_.Post([callback = std::move(p.callback), r = std::move(r)] {
        if (callback) callback(r);
    });
}

void QtHttpClient::Cancel(int id) {
    failing_->erase(id);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    QPointer<QNetworkReply> reply = it->second.reply;
    pending_.erase(it);
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

}  // namespace mirvo
