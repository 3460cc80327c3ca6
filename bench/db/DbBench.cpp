// The ledger's hot path of a deal (open the deal, five stakes, the win, close), on a database that keeps its
// prepared statements and on one that prepares every statement again, measured in the same run. Prints the
// time per deal of each and their ratio.
//
//   bench_db [deals per round, default 2000] [rounds, default 5]

#include "mirvo/server/Accounts.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace mirvo::server;

namespace {

// Two databases in one temporary folder get the same accounts and the same run of deals, and
// steady_clock times them round by round. Open() builds a Books, Round() plays deals on it and
// returns their mean cost, and main() compares the medians. Ledger and Accounts are built on *db,
// so db is declared first and destroyed last. Their addresses stay the same when a Books is moved,
// because the struct holds unique_ptrs.
struct Books {
    std::unique_ptr<Database> db;
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<Accounts> accounts;
    std::vector<std::int64_t> players;
};

// The cache flag is the one setting that differs between the two databases. A failed open ends the
// process, so callers get a Books with a database.
Books Open(const std::filesystem::path& file, bool cache, const ServerConfig& config, const Clock& clock) {
    Books b;
    std::string error;
    b.db = Database::Open({file.string(), 2000, false, cache}, &error);
    if (!b.db) {
        std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), error.c_str());
        std::exit(1);
    }
    b.ledger = std::make_unique<Ledger>(*b.db, clock);
    b.accounts = std::make_unique<Accounts>(*b.db, *b.ledger, config, clock);
    for (int i = 0; i < 5; ++i) {
        NewUser u;
        u.userType = "guest";
        u.username = "Player" + std::to_string(i);
        u.deviceUniqueId = "bench-" + std::to_string(i);
        b.players.push_back(b.accounts->Create(u));
    }
    return b;
}

// Nanoseconds per deal over `deals` deals.
double Round(Books& b, int deals, int& serial) {
    const auto start = std::chrono::steady_clock::now();
    for (int d = 0; d < deals; ++d) {
        // The caller's serial carries on from round to round, so a reference is not used twice in
        // one database.
        const std::string ref = "deal-" + std::to_string(++serial);
        const std::int64_t id = b.ledger->OpenDeal(ref);
        for (std::int64_t p : b.players) b.ledger->PostBet(p, 10, ref);
        // Five stakes of 10 pay for the win of 50. The winner moves on by one seat per deal:
        // serial 1 pays players[1], serial 5 pays players[0]. Over five deals in a row a player
        // stakes 50 and wins 50.
        b.ledger->PostWin(b.players[static_cast<std::size_t>(serial) % b.players.size()], 50, ref);
        b.ledger->CloseDeal(id);
    }
    const auto ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return ns / deals;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value, index 2 of 4. The list must not be empty, which main() ensures with at least one round.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, which max() then raises to 1.
    const int deals = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (sodium_init() < 0) return 1;
    std::string error;
    auto config = ServerConfig::FromJson({{"cipherKey", "00112233445566778899aabbccddeeff"},
                                          {"generalSettings", {{"INITIAL_USER_BALANCE", 1000000000}}}},
                                         &error);
    if (!config) {
        std::fprintf(stderr, "config: %s\n", error.c_str());
        return 1;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("mirvo-db-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ManualClock clock;
    {
        // The inner block closes both databases before remove_all() deletes their folder.
        Books cached = Open(dir / "cached.db", true, *config, clock);
        Books uncached = Open(dir / "uncached.db", false, *config, clock);
        int serialA = 0, serialB = 0;
        // With the default 2000 this is 201 deals; the + 1 leaves one deal when fewer than ten are
        // asked for.
        Round(cached, deals / 10 + 1, serialA);  // warm-up
        Round(uncached, deals / 10 + 1, serialB);
        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r) {  // interleaved, so both see the same machine
            a.push_back(Round(cached, deals, serialA));
            b.push_back(Round(uncached, deals, serialB));
        }
        const double ca = Median(a), cb = Median(b);
        std::printf("%-44s %12s\n", "ledger hot path of a deal (7 postings)", "us per deal");
        std::printf("%-44s %12.1f\n", "statements kept per connection", ca / 1000);
        std::printf("%-44s %12.1f\n", "prepared again on every call (peer)", cb / 1000);
        // Above 1 means the kept statements are faster: 200 us against 500 us prints 2.50x.
        std::printf("%-44s %11.2fx\n", "speed-up against the peer", cb / ca);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
