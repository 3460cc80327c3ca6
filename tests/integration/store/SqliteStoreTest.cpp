// The stored settings on a real SQLite file: values across reopening, first-start defaults across a restart,
// damaged and newer files left untouched, and the access token kept out of the database.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCoreApplication>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/SqliteSettingsStore.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo::qt {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so that a copy taken before a step can be compared with one taken
// after it. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives each test a folder named after the test, so tests do not see each other's files. Messages
// from stores made by Open() collect in errors; their callback holds this fixture, so such a store
// must not outlive it.
struct StoreTest : ::testing::Test {
    fs::path dir;
    fs::path db;
    std::vector<std::string> errors;

    void SetUp() override {
        dir = fs::path(MIRVO_BINARY_DIR) / "store-test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left behind. Nothing is deleted after a test, so without this
        // a run would start from old settings.
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = dir / "settings.sqlite";
    }

    std::unique_ptr<SqliteSettingsStore> Open() {
        SqliteSettingsStore::Options options;
        // The secrets go to a plain file beside the database, where the token tests can read them
        // directly.
        options.secrets = std::make_unique<FileSecretStore>((dir / "settings.secrets").string());
        options.onError = [this](const std::string& e) { errors.push_back(e); };
        std::string error;
        auto store = SqliteSettingsStore::Open(db.string(), std::move(options), &error);
        EXPECT_TRUE(store) << error;
        return store;
    }
};

TEST_F(StoreTest, ValuesSurviveReopeningAndMissingKeysReadEmpty) {
    {
        // The store is destroyed at the end of this block, so the reads further down come from the
        // file and not from memory.
        auto s = Open();
        // Needs more than 32 bits: cut to 32 it would come back as 705,032,704.
        s->SetInt("a", 5'000'000'000);
        s->SetFloat("f", 2.5);
        s->SetString("t", "₹ text");
        s->SetString("gone", "x");
        s->DeleteKey("gone");
        s->SetInt("retyped", 3);
        s->SetString("retyped", "now text");
    }
    auto s = Open();
    EXPECT_EQ(s->GetInt("a"), 5'000'000'000);
    EXPECT_DOUBLE_EQ(s->GetFloat("f"), 2.5);
    EXPECT_EQ(s->GetString("t"), "₹ text");
    EXPECT_FALSE(s->HasKey("gone"));
    EXPECT_EQ(s->GetString("gone"), "");
    EXPECT_EQ(s->GetInt("missing"), 0);
    EXPECT_DOUBLE_EQ(s->GetFloat("missing"), 0.0);
    EXPECT_EQ(s->GetString("retyped"), "now text");
    // A key holds one value of one type. The later string replaced the 3, and reading it as an
    // integer gives 0 rather than the old number or an error.
    EXPECT_EQ(s->GetInt("retyped"), 0);
    EXPECT_EQ(s->GetString("it's; DROP TABLE settings;--"), "");
    // The quote and semicolons would end the statement early if the key were pasted into the SQL
    // text. Reading the value back shows that the key is handled as plain data.
    s->SetString("it's; DROP TABLE settings;--", "v");
    EXPECT_EQ(s->GetString("it's; DROP TABLE settings;--"), "v");
    EXPECT_TRUE(errors.empty());
}

TEST_F(StoreTest, FirstStartDefaultsAndUserChangesSurviveARestart) {
    testing::ManualClock clock;
    MainLoop loop{clock};
    testing::FakeDevice device;
    testing::ScriptedHttp http{loop};
    testing::MemoryLogger logger;
    auto config = ClientConfig::LoadFile(std::string(MIRVO_SOURCE_DIR) + "/assets/config/client.json");
    ASSERT_TRUE(config);
    // Both runs go through the same start sequence, so the second one shows that applying the
    // defaults again does not overwrite stored values. In both places the application is declared
    // after its store and is therefore destroyed before it.
    auto start = [&](SettingsStore& store) {
        auto app = std::make_unique<CoreApplication>(CoreServices{loop, store, device, http, logger, *config,
                                                                  std::string(MIRVO_SOURCE_DIR) + "/assets"});
        app->Start();
        app->globals().ApplyStartupDefaults();
        app->globals().ApplyLaunchScreenDefaults("device-1");
        return app;
    };
    {
        auto store = Open();
        auto app = start(*store);
        EXPECT_EQ(store->GetInt("isSoundOn"), 1);
        EXPECT_EQ(app->globals().myLangCode, "en");
        EXPECT_FALSE(app->globals().currGameIsLimitTable);
        EXPECT_EQ(store->GetString("currentGuestProfilePicValue"), "GuestProfilePic_1");
        EXPECT_EQ(store->GetInt("redeemBonusSec"), 10800);
        EXPECT_EQ(store->GetString("myBalance"), "100000");
        // These writes differ from the defaults, for example "hd" where the first start gave "en",
        // so a default applied again in the second run would show.
        store->SetInt("isVibrationOn", 0);
        store->SetString("myLangCode", "hd");
        app->globals().myLangCode = "hd";
        store->SetInt("currGameIsLimitTable", 1);
        // The average bet goes through myGameDisconnectedCount.
        app->globals().SetMyProfile(
            Json{{"total_chips_bet", 10}, {"total_bet_count", 3}, {"username", "Ravi"}}, false);
    }
    auto store = Open();
    auto app = start(*store);
    auto& g = app->globals();
    EXPECT_FALSE(g.isVibrationOn);
    EXPECT_TRUE(g.isPushNotificationOn);
    EXPECT_EQ(g.myLangCode, "hd");
    EXPECT_TRUE(g.currGameIsLimitTable);
    g.GetMyProfileFromLocal();
    // 10 chips over 3 bets is 3.33, but the average comes back from the store as the whole number
    // 3.
    EXPECT_FLOAT_EQ(g.myAvgBetChips, 3);
    EXPECT_EQ(g.myUserName, "Ravi");
}

TEST_F(StoreTest, DamagedFileIsReportedAndLeftAsItIs) {
    {
        auto s = Open();
        s->SetString("myUserName", "Ravi");
    }
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    // Taken after the store is closed, so it is the complete file. The second case builds its
    // damage from this copy, not from what the first case left in the file.
    std::string good = ReadBytes(db);
    const Case cases[] = {
        {"garbage", [&] { std::ofstream(db, std::ios::binary) << std::string(3000, '\x5a'); }},
        {"torn page",
         [&] {
             std::string bytes = good;
             // An SQLite file starts with a 100-byte header. Leaving it intact keeps the file
             // recognisable as a database, so the damage has to be found in the pages themselves.
             for (std::size_t i = 100; i < bytes.size(); i += 7)
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x3c);
             std::ofstream(db, std::ios::binary) << bytes;
         }},
    };
    for (const auto& c : cases) {
        c.damage();
        // The damaged bytes are the reference here: a failed open must neither repair the file nor
        // replace it with a new one.
        const std::string before = ReadBytes(db);
        std::string error;
        auto s = SqliteSettingsStore::Open(db.string(), &error);
        EXPECT_FALSE(s) << c.name;
        EXPECT_NE(error.find("damaged"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(ReadBytes(db), before) << c.name;
    }
}

TEST_F(StoreTest, NewerFormatIsReportedAndLeftAsItIs) {
    { Open()->SetInt("isSoundOn", 1); }
    // The temporary store lives only until the end of this statement, so the file exists and is
    // closed before the raw connection opens it.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.string().c_str(), &raw), SQLITE_OK);
    // SQLite keeps user_version in the file for the application's own use. Raising it to 2 is
    // enough to make the store refuse the file, though the tables are unchanged.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    const std::string before = ReadBytes(db);
    std::string error;
    EXPECT_FALSE(SqliteSettingsStore::Open(db.string(), &error));
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(db), before);
}

TEST_F(StoreTest, AccessTokenIsKeptOutOfTheDatabaseInAPrivateFile) {
    const std::string token = "Bearer 9f8e7d6c5b4a-SECRET";
    {
        auto s = Open();
        s->SetString("myAccessToken", token);
        s->SetInt("isDefaultAccessTokenSet", 1);
        EXPECT_EQ(s->GetString("myAccessToken"), token);
    }
    // Looks at every file in the folder, not just the database, because SQLite may keep journal
    // files with the same content next to it.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() == "settings.secrets") continue;
        EXPECT_EQ(ReadBytes(entry.path()).find("9f8e7d6c5b4a"), std::string::npos) << entry.path();
    }
    const fs::path secrets = dir / "settings.secrets";
    struct stat st {};
    ASSERT_EQ(::stat(secrets.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The token is readable in this file, so the searches above did not miss it merely because it
    // was lost or encoded.
    EXPECT_NE(ReadBytes(secrets).find("9f8e7d6c5b4a"), std::string::npos);

    auto s = Open();
    EXPECT_EQ(s->GetString("myAccessToken"), token);
    EXPECT_TRUE(s->HasKey("myAccessToken"));
    s->DeleteKey("myAccessToken");
    EXPECT_FALSE(s->HasKey("myAccessToken"));
    // Removing the token removes the file too; no empty secrets file stays behind.
    EXPECT_FALSE(fs::exists(secrets));
    s.reset();
    EXPECT_EQ(Open()->GetString("myAccessToken"), "");
    for (const auto& e : errors) EXPECT_EQ(e.find("SECRET"), std::string::npos);
}

TEST_F(StoreTest, TokenFoundInAnOldDatabaseMovesToTheSecretFile) {
    { Open()->SetInt("isSoundOn", 1); }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.string().c_str(), &raw), SQLITE_OK);
    // Puts the token into the table directly, since SetString would send it to the secret file.
    ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO settings VALUES ('myAccessToken', 2, 'Bearer OLD-TOKEN')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    auto s = Open();
    EXPECT_EQ(s->GetString("myAccessToken"), "Bearer OLD-TOKEN");
    s.reset();
    // Searching the raw bytes asks more than a query would: SQLite can leave a deleted row's
    // content in the unused part of a page.
    EXPECT_EQ(ReadBytes(db).find("OLD-TOKEN"), std::string::npos);
}

TEST_F(StoreTest, WithoutASecretServiceTheFileIsUsed) {
    auto secrets = OpenSecretStore((dir / "s.secrets").string(), "mirvo-test", 200);
    EXPECT_NE(secrets->Describe().find("file"), std::string::npos);
    ASSERT_TRUE(secrets->Write("k", "v"));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "s.secrets").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(secrets->Read("k"), "v");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(StoreTest, DefaultPathIsPerUserAndTheFolderIsCreated) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable. The pointer itself is later tested only for null, which tells an unset variable
    // from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    const std::string path = SqliteSettingsStore::DefaultPath("mirvo");
    EXPECT_EQ(path, (dir / "xdg/mirvo/settings.sqlite").string());
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative value is ignored, so the data folder never depends on the current directory.
    EXPECT_EQ(SqliteSettingsStore::DefaultPath("mirvo").find("relative"), std::string::npos);
    // The environment belongs to the whole process, so it is restored before the ASSERT lines
    // below, which leave the function when they fail.
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    std::string error;
    // Neither xdg nor mirvo exists yet, so opening has to create both levels, the last one with
    // access for the owner only.
    auto s = SqliteSettingsStore::Open(path, &error);
    ASSERT_TRUE(s) << error;
    s->SetInt("isSoundOn", 1);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "xdg/mirvo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StoreTest, SecretServiceProbeGivesAWorkingStoreWithARunningApplication) {
    int argc = 1;
    char name[] = "store_test";
    char* argv[] = {name, nullptr};
    // Qt keeps references to argc and argv, so both are declared first and outlive the application
    // object.
    QCoreApplication qapp(argc, argv);
    auto secrets = OpenSecretStore((dir / "probe.secrets").string(), "mirvo-store-test", 500);
    ASSERT_TRUE(secrets);
    ASSERT_TRUE(secrets->Write("probe-key", "value")) << secrets->Describe();
    EXPECT_EQ(secrets->Read("probe-key"), "value");
    EXPECT_TRUE(secrets->Remove("probe-key"));
    // A removed key reads as nullopt, which is distinct from a stored empty string.
    EXPECT_EQ(secrets->Read("probe-key"), std::nullopt);
}

}  // namespace
}  // namespace mirvo::qt
