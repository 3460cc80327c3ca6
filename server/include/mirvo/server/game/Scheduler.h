#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace boost::asio {
class io_context;
}

namespace mirvo::server::game {

// Delayed calls for the table side. Delays are game seconds; the Asio scheduler scales them to wall time so
// tests can run a whole deal in a fraction of a second, and the manual one runs them on a virtual clock.
class Scheduler {
  public:
    using Id = std::uint64_t;  // 0 is never a timer
    virtual ~Scheduler() = default;
    virtual Id After(double seconds, std::function<void()> fn) = 0;
    virtual void Cancel(Id id) = 0;
    // Game seconds since the scheduler started.
    virtual double Now() const = 0;
};

// Steady timers on the server's event loop; `timeScale` multiplies every delay (0.01 plays a 15 s turn in
// 150 ms). Calls run on the thread that runs `io`.
class AsioScheduler final : public Scheduler {
  public:
    explicit AsioScheduler(boost::asio::io_context& io, double timeScale = 1.0);
    ~AsioScheduler() override;
    Id After(double seconds, std::function<void()> fn) override;
    void Cancel(Id id) override;
    double Now() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Virtual time, advanced by the caller; for in-process tests.
class ManualScheduler final : public Scheduler {
  public:
    Id After(double seconds, std::function<void()> fn) override;
    void Cancel(Id id) override;
    double Now() const override { return now; }
    // Runs every call due within `seconds`, in time order, moving the clock to each.
    void Advance(double seconds);
    // Runs the next pending call; false when none is left.
    bool RunNext();
    std::size_t Pending() const { return queue.size(); }

  private:
    double now = 0;
    Id nextId = 1;
    std::map<std::pair<double, Id>, std::function<void()>> queue;
    std::map<Id, double> due;
};

}  // namespace mirvo::server::game
