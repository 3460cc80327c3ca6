#pragma once

// A real SQLite ledger with its accounts in a folder of its own, on a manual clock, for the in-process
// fault and audit tests.

#include "mirvo/server/Accounts.h"
#include "mirvo/server/Clock.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"

#include <gtest/gtest.h>

#include <sodium.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace mirvo::server {

struct LedgerFiles {
    std::filesystem::path dir;
    ManualClock clock;
    std::unique_ptr<ServerConfig> config;
    std::unique_ptr<Database> db;
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<Accounts> accounts;

    // New accounts start with `initialBalance`; the database waits `busyMs` on a lock. Call with
    // ASSERT_NO_FATAL_FAILURE.
    void Open(const std::string& prefix, std::int64_t initialBalance, int busyMs) {
        ASSERT_GE(sodium_init(), 0);
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir);
        std::string error;
        auto cfg = ServerConfig::FromJson({{"cipherKey", "00112233445566778899aabbccddeeff"},
                                           {"generalSettings", {{"INITIAL_USER_BALANCE", initialBalance}}}},
                                          &error);
        ASSERT_TRUE(cfg) << error;
        config = std::make_unique<ServerConfig>(*cfg);
        db = Database::Open({(dir / "db").string(), busyMs, false}, &error);
        ASSERT_TRUE(db) << error;
        ledger = std::make_unique<Ledger>(*db, clock);
        accounts = std::make_unique<Accounts>(*db, *ledger, *config, clock);
    }
    ~LedgerFiles() {
        accounts.reset();
        ledger.reset();
        db.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace mirvo::server
