#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <map>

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
    int nextId_ = 1;
};

}  // namespace mirvo
