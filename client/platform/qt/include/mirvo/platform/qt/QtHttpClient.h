#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <set>

#include "mirvo/platform/Http.h"
#include "mirvo/platform/MainLoop.h"

namespace mirvo {

// HTTP on QNetworkAccessManager. Replies (HTTP errors included) come back with their status and body;
// failures below HTTP come back as `transportError`. Callbacks are posted to the main loop.
class QtHttpClient : public QObject, public HttpClient {
  public:
    explicit QtHttpClient(MainLoop& loop, QObject* parent = nullptr);
    ~QtHttpClient() override;

    int Send(const HttpRequest& request, Callback callback) override;
    void Cancel(int id) override;

    // Cap on a reply body; larger replies fail as a transport error.
    static constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;

  private:
    void Finish(int id);

    MainLoop& loop_;
    QNetworkAccessManager nam_;
    struct Pending {
        QPointer<QNetworkReply> reply;
        Callback callback;
    };
    std::map<int, Pending> pending_;
    // Requests refused before sending, whose failure is on its way to the loop (shared with that call, which
    // may outlive this client).
    std::shared_ptr<std::set<int>> failing_ = std::make_shared<std::set<int>>();
    int nextId_ = 1;
};

}  // namespace mirvo
