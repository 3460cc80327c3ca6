#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mirvo/platform/HandHistory.h"

struct sqlite3;

namespace mirvo::qt {

// The hand history in an SQLite file of its own beside the settings file, so that a damaged history never
// touches the settings. Each deal is one transaction that also drops the deals past kMaxDeals.
class SqliteHandHistory : public HandHistory {
  public:
    static constexpr int kSchemaVersion = 1;

    // hand-history.sqlite in the folder of `settingsPath`.
    static std::string PathBeside(const std::string& settingsPath);

    // Opens or creates the file. A damaged, foreign or newer file is reported through `onError`, moved
    // aside to <path>.damaged and replaced by a fresh one; when no file can be used at all the history is
    // kept in memory. Never null.
    static std::unique_ptr<HandHistory> Open(const std::string& path,
                                             const std::function<void(const std::string&)>& onError);

    ~SqliteHandHistory() override;
    SqliteHandHistory(const SqliteHandHistory&) = delete;
    SqliteHandHistory& operator=(const SqliteHandHistory&) = delete;

    std::int64_t Add(const HandRecord& record) override;
    bool Update(const HandRecord& record) override;
    std::vector<HandRecord> Newest(std::size_t count) const override;
    std::optional<HandRecord> Find(std::int64_t id) const override;

  private:
    SqliteHandHistory(sqlite3* db, std::function<void(const std::string&)> onError);
    void Report(const std::string& what) const;

    sqlite3* db_ = nullptr;
    std::function<void(const std::string&)> onError_;
};

}  // namespace mirvo::qt
