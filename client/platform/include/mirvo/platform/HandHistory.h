#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace mirvo {

// One deal the user played: its summary and the table events it was played from, both JSON texts.
struct HandRecord {
    std::int64_t id = 0;        // given by the store, increasing
    std::int64_t playedAt = 0;  // seconds since 1970
    std::string summary;
    std::string events;
};

// The last deals the user played, newest first. Only the newest kMaxDeals are kept.
class HandHistory {
  public:
    static constexpr std::size_t kMaxDeals = 200;

    virtual ~HandHistory() = default;

    // Stores the deal (its id is given here) and drops the oldest past kMaxDeals; 0 when it cannot be stored.
    virtual std::int64_t Add(const HandRecord& record) = 0;
    // Replaces a stored deal's summary and events (the events that came just after its end); false when
    // the deal is not stored (any more).
    virtual bool Update(const HandRecord& record) = 0;
    // The newest deals first, at most `count`, without their events.
    virtual std::vector<HandRecord> Newest(std::size_t count) const = 0;
    // One deal with its events.
    virtual std::optional<HandRecord> Find(std::int64_t id) const = 0;
};

// The history in memory: for tests and when no file can be used.
class MemoryHandHistory : public HandHistory {
  public:
    std::int64_t Add(const HandRecord& record) override {
        HandRecord r = record;
        r.id = ++lastId_;
        deals_.push_front(std::move(r));
        while (deals_.size() > kMaxDeals) deals_.pop_back();
        return lastId_;
    }
    bool Update(const HandRecord& record) override {
        for (HandRecord& r : deals_)
            if (r.id == record.id) {
                r.summary = record.summary;
                r.events = record.events;
                return true;
            }
        return false;
    }
    std::vector<HandRecord> Newest(std::size_t count) const override {
        std::vector<HandRecord> out;
        for (const HandRecord& r : deals_) {
            if (out.size() >= count) break;
            out.push_back(HandRecord{r.id, r.playedAt, r.summary, {}});
        }
        return out;
    }
    std::optional<HandRecord> Find(std::int64_t id) const override {
        for (const HandRecord& r : deals_)
            if (r.id == id) return r;
        return std::nullopt;
    }

  private:
    std::deque<HandRecord> deals_;
    std::int64_t lastId_ = 0;
};

}  // namespace mirvo
