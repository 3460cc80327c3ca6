/*
 * Lets tests run a Node server as a child process and see what it received. The server talks over
 * standard output: a PORT line first, then EVENT lines when logging is on, all buffered in
 * pending_ until a full line is there. Start must succeed before Url or Events are useful, and a
 * separate watchdog thread ends the run if a test hangs.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvo::conformance {

using PeerJson = nlohmann::ordered_json;

inline const std::filesystem::path kPeers = std::filesystem::path(MIRVO_SOURCE_DIR) / "tests" / "conformance";

// One npm server process (peers/peer-server.js) on loopback.
class Peer {
  public:
    struct Options {
        int port = 0;  // 0: a free one
        int pingInterval = 25000;
        int pingTimeout = 20000;
        bool logEvents = false;  // print every received event as an "EVENT {json}" line
    };

    ~Peer() { Stop(); }

    bool Start(const std::string& flavour, int port = 0, int pingInterval = 25000, int pingTimeout = 20000) {
        return Start(flavour, Options{port, pingInterval, pingTimeout, false});
    }

    bool Start(const std::string& flavour, const Options& options) {
        // Makes Start usable for a restart; events of the earlier process are dropped with it.
        Stop();
        process = std::make_unique<QProcess>();
        process->setWorkingDirectory(QString::fromStdString(kPeers.string()));
        // Errors go straight to the test's own output, leaving standard output to the line
        // protocol.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{"peers/peer-server.js", QString::fromStdString(flavour),
                         QString::number(options.port), QString::number(options.pingInterval),
                         QString::number(options.pingTimeout)};
        if (options.logEvents) args << "log";
        process->start("node", args);
        if (!process->waitForStarted(10000)) return false;
        QElapsedTimer t;
        t.start();
        // Waits in slices of up to 500 ms, about 15 s in total, for the first complete line.
        // Output is read before the state check, so a process that exits at once still has its
        // last words examined.
        while (!pending_.contains('\n') && t.elapsed() < 15000) {
            process->waitForReadyRead(500);
            pending_ += process->readAllStandardOutput();
            if (process->state() == QProcess::NotRunning) break;  // it could not listen
        }
        const int end = pending_.indexOf('\n');
        if (end < 0) return false;
        const QByteArray line = pending_.left(end).trimmed();
        // Only the first line is removed; events that arrived in the same read stay for Events().
        pending_.remove(0, end + 1);
        if (!line.startsWith("PORT ")) return false;
        // Read back because port 0 lets the system choose: "PORT 43117" gives 43117. Text that is
        // no number gives 0 and fails the start.
        port = line.mid(5).toInt();
        return port > 0;
    }

    // Harmless when nothing runs. The port member is kept, so a caller can start the next server
    // on the same one.
    void Stop() {
        if (!process) return;
        process->kill();
        process->waitForFinished(5000);
        process.reset();
        pending_.clear();
        events_.clear();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    // The events the server received so far (started with logEvents), each
    // {"nsp", "sid" (the engine session), "event", "args", "ack"}.
    const std::vector<PeerJson>& Events() {
        if (!process) return events_;
        // Takes only what QProcess has already received, without waiting, so the caller must keep
        // Qt's events running for more to arrive. An unfinished line stays in pending_ for the
        // next call.
        pending_ += process->readAllStandardOutput();
        for (int end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (line.startsWith("EVENT ")) {
                // A malformed line becomes a discarded value instead of throwing; the filtered
                // overload skips it through is_object().
                events_.push_back(PeerJson::parse(line.mid(6).toStdString(), nullptr, false));
            }
        }
        return events_;
    }
    std::vector<PeerJson> Events(const std::string& event) {
        std::vector<PeerJson> out;
        for (const PeerJson& e : Events()) {
            if (e.is_object() && e.value("event", "") == event) out.push_back(e);
        }
        return out;
    }

    std::unique_ptr<QProcess> process;
    int port = 0;

  private:
    QByteArray pending_;
    std::vector<PeerJson> events_;
};

// Aborts the whole test binary when one test runs far too long, so a hang never blocks the suite.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit) {
        // Started in the body, once the mutex, condition and flag it uses are initialised.
        thread = std::thread([this, limit] {
            std::unique_lock lock(mutex);
            // The predicate absorbs spurious wakeups, so false means the limit passed with done
            // still unset.
            if (!cv.wait_for(lock, limit, [this] { return done; })) {
                std::fprintf(stderr, "conformance watchdog: test exceeded %lld s\n",
                             static_cast<long long>(limit.count()));
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            // Setting the flag under the lock keeps the wakeup from slipping between the thread's
            // check and its wait; the join then keeps the members alive until the thread has
            // ended.
            std::lock_guard lock(mutex);
            done = true;
        }
        cv.notify_all();
        thread.join();
    }

  private:
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread thread;
};

}  // namespace mirvo::conformance
