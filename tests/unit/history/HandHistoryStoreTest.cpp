/*
 * Checks the store of played deals, in memory and in an SQLite file, through the shared
 * HandHistory interface. Each test works in its own temporary folder and opens the history at one
 * path, with problems reported line by line into a list. Opening has to give a usable history even
 * when the file is damaged, belongs to something else or cannot be created, so the tests look at
 * both the reported errors and the history they got.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/platform/HandHistory.h"
#include "mirvo/platform/qt/SqliteHandHistory.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"

namespace mirvo {
namespace {

namespace fs = std::filesystem;

// The number n goes into the time, the summary and the events, so a record with mixed-up parts is
// noticed. The first field stays 0; the tests find deals by the id that Add returns.
HandRecord Deal(int n) {
    return HandRecord{0, 1700000000 + n, "{\"n\":" + std::to_string(n) + "}", "[" + std::to_string(n) + "]"};
}

class HistoryFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        folder =
            fs::temp_directory_path() / ("mirvo-history-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "hand-history.sqlite").string();
    }
    void TearDown() override { fs::remove_all(folder); }
    std::unique_ptr<HandHistory> Open() {
        // The callback writes into this fixture's list, so an opened history must not outlive the
        // fixture.
        return qt::SqliteHandHistory::Open(path, [this](const std::string& line) { errors.push_back(line); });
    }

    fs::path folder;
    std::string path;
    std::vector<std::string> errors;
};

// Both implementations keep the newest 200, newest first, and find each kept deal with its events.
TEST_F(HistoryFile, KeepsTheNewestTwoHundredNewestFirst) {
    MemoryHandHistory memory;
    auto file = Open();
    // The cast gives both list entries the same pointer type, which the braced list needs in order
    // to compile.
    for (HandHistory* h : {static_cast<HandHistory*>(&memory), file.get()}) {
        std::vector<std::int64_t> ids;
        // One deal more than the limit of 200, so exactly deal 1 drops out and deals 201 down to 2
        // remain.
        for (int n = 1; n <= 201; ++n) ids.push_back(h->Add(Deal(n)));
        EXPECT_GT(ids.front(), 0);
        const auto list = h->Newest(500);
        ASSERT_EQ(list.size(), HandHistory::kMaxDeals);
        EXPECT_EQ(list.front().summary, "{\"n\":201}");
        EXPECT_EQ(list.back().summary, "{\"n\":2}");
        EXPECT_TRUE(list.front().events.empty());  // the list carries no events
        EXPECT_FALSE(h->Find(ids.front()));        // the first deal was dropped
        auto last = h->Find(ids.back());
        ASSERT_TRUE(last);
        EXPECT_EQ(last->events, "[201]");
        EXPECT_EQ(last->playedAt, 1700000201);
        EXPECT_EQ(h->Newest(3).size(), 3u);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(HistoryFile, SurvivesReopening) {
    // The temporary history is destroyed at the end of this statement, so the file is closed
    // before it is opened again.
    const auto id = Open()->Add(Deal(7));
    auto again = Open();
    auto deal = again->Find(id);
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->summary, "{\"n\":7}");
    // Ids keep growing across openings, so a new deal does not take the id of an earlier one.
    EXPECT_GT(again->Add(Deal(8)), id);
}

// A damaged or foreign file is logged, moved aside and replaced by an empty history; the settings file
// beside it is left as it was.
TEST_F(HistoryFile, DamagedOrForeignFileStartsEmptyAndKeepsTheSettings) {
    const std::string settingsPath = (folder / "settings.sqlite").string();
    {
        std::string error;
        auto settings = qt::SqliteSettingsStore::Open(settingsPath, &error);
        ASSERT_TRUE(settings) << error;
        settings->SetString("myLangCode", "guj");
    }
    // Shows that the path used by the fixture is the one derived from the settings file, so both
    // files really lie side by side.
    ASSERT_EQ(qt::SqliteHandHistory::PathBeside(settingsPath), path);
    // The first content is no database at all; the second begins with the words of an SQLite
    // header and goes on with garbage.
    for (const std::string& content :
         {std::string(4096, 'x'), std::string("SQLite format 3") + std::string(200, '\1')}) {
        { std::ofstream(path, std::ios::binary) << content; }
        errors.clear();
        auto h = Open();
        EXPECT_FALSE(errors.empty());
        EXPECT_TRUE(h->Newest(10).empty());
        EXPECT_GT(h->Add(Deal(1)), 0);
        EXPECT_EQ(h->Newest(10).size(), 1u);
        EXPECT_TRUE(fs::exists(path + ".damaged"));
        // Closes the history before its file is removed. The .damaged copy stays, so the second
        // round has to cope with one already there.
        h.reset();
        fs::remove(path);
    }
    // A valid SQLite file of another program.
    {
        std::string error;
        // Creates a sound database with the settings store's contents and closes it at once; the
        // history has to refuse it as foreign although SQLite can read it.
        ASSERT_TRUE(qt::SqliteSettingsStore::Open(path, &error));
    }
    errors.clear();
    EXPECT_EQ(Open()->Newest(1).size(), 0u);
    EXPECT_FALSE(errors.empty());

    std::string error;
    auto settings = qt::SqliteSettingsStore::Open(settingsPath, &error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->GetString("myLangCode"), "guj");
}

TEST_F(HistoryFile, UnusableFolderFallsBackToMemory) {
    // The parent folders do not exist, so no file can be made there. Open still has to return a
    // history that takes and lists deals, besides reporting the error.
    path = (folder / "missing" / "deeper" / "hand-history.sqlite").string();
    auto h = Open();
    EXPECT_FALSE(errors.empty());
    EXPECT_GT(h->Add(Deal(1)), 0);
    EXPECT_EQ(h->Newest(5).size(), 1u);
}

}  // namespace
}  // namespace mirvo
