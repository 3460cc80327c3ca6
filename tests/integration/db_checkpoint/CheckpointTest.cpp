// Commits append to the write-ahead log; its checkpoints run on the database's own thread. The database
// file grows only through checkpoints (the committing connection no longer runs them below 20000 pages),
// so a file that takes the committed rows while the writer stays open shows that thread at work; opening
// again must find every commit.
#include "mirvo/server/Database.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace mirvo::server {
namespace {

namespace fs = std::filesystem;

class CheckpointTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mirvo-checkpoint-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_P(CheckpointTest, CommitsReachTheDatabaseFileWhileTheWriterStaysOpen) {
    const fs::path file = dir / "c.db";
    Database::Options options;
    options.path = file.string();
    options.checkpointInBackground = GetParam();
    std::string error;
    auto db = Database::Open(options, &error);
    ASSERT_TRUE(db) << error;
    db->Exec("CREATE TABLE blobs (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
    const auto before = fs::file_size(file);
    // About 3000 pages of 4 KiB, one transaction a row: several times the size that asks for a checkpoint.
    const std::string body(4000, 'x');
    constexpr int kRows = 3000;
    for (int i = 0; i < kRows; ++i) {
        Database::Transaction txn(*db);
        db->Run("INSERT INTO blobs (body) VALUES (?)", body);
        txn.Commit();
    }
    // The checkpoints run beside the writer: wait (at most 30 s) for the file to hold most of the rows.
    const auto wanted = before + static_cast<std::uintmax_t>(kRows / 2) * 4096;
    for (int i = 0; i < 3000 && fs::file_size(file) < wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(fs::file_size(file), wanted) << "the log was not checkpointed";
    db.reset();

    db = Database::Open(options, &error);
    ASSERT_TRUE(db) << error;
    auto count = db->Query("SELECT COUNT(*) FROM blobs");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), kRows);
}

// Background checkpoints, and SQLite's own in the committing connection (the measurement's peer).
INSTANTIATE_TEST_SUITE_P(BothWays, CheckpointTest, ::testing::Bool());

}  // namespace
}  // namespace mirvo::server
