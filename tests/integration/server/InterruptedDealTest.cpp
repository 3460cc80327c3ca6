// The server killed in the middle of a deal: at the next start the stakes each person had posted to that
// deal come back to him, once, and a deal that ended before the kill keeps its result, even when the new
// run's tables reuse the same table ids and so the same ledger refs.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace mirvo::testing {
namespace {

// Read-only queries on the server's database while it runs (WAL lets a reader in beside the writer).
class DbReader {
  public:
    explicit DbReader(const QString& path) {
        if (sqlite3_open_v2(path.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
        sqlite3_busy_timeout(db, 2000);
    }
    ~DbReader() { sqlite3_close(db); }

    struct Row {
        std::string kind, ref;
        long long amount = 0, balanceAfter = 0;
    };
    std::vector<Row> Ledger(long long userId) {
        std::vector<Row> rows;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT kind, ref, amount, balance_after FROM ledger WHERE user_id = ? ORDER BY id", -1, &st,
            nullptr);
        sqlite3_bind_int64(st, 1, userId);
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back(
                {Text(st, 0), Text(st, 1), sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3)});
        sqlite3_finalize(st);
        return rows;
    }
    long long Balance(long long userId) { return Scalar("SELECT balance FROM users WHERE id = ?", userId); }
    long long Sum(long long userId) {
        return Scalar("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE user_id = ?", userId);
    }
    long long OpenDeals() { return Scalar("SELECT COUNT(*) FROM open_deals WHERE id > ?", 0); }

    struct Open {
        long long dealId = 0;
        std::string ref;
        long long stake = 0;
    };
    // The open deal holding the user's stakes, if any.
    std::optional<Open> OpenDealOf(long long userId) {
        std::optional<Open> open;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT d.id, d.ref, s.amount FROM open_deals d JOIN open_deal_stakes s "
                           "ON s.deal_id = d.id WHERE s.user_id = ? ORDER BY d.id DESC LIMIT 1",
                           -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, userId);
        if (sqlite3_step(st) == SQLITE_ROW)
            open = Open{sqlite3_column_int64(st, 0), Text(st, 1), sqlite3_column_int64(st, 2)};
        sqlite3_finalize(st);
        return open;
    }

  private:
    static std::string Text(sqlite3_stmt* st, int col) {
        const auto* p = sqlite3_column_text(st, col);
        return p ? reinterpret_cast<const char*>(p) : "";
    }
    long long Scalar(const char* sql, long long arg) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, arg);
        const long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
    sqlite3* db = nullptr;
};

// The user's balance before the deal `ref` that his ledger ends with.
long long BalanceBefore(const std::vector<DbReader::Row>& rows, const std::string& ref) {
    std::size_t i = rows.size();
    while (i > 0 && rows[i - 1].ref == ref) --i;
    return i > 0 ? rows[i - 1].balanceAfter : 0;
}

class InterruptedDealTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(tmp.isValid());
        // The person never acts and his turn never times out: a deal that reaches him waits for him.
        server = std::make_unique<ServerProcess>(tmp.path(), Json{{"realtime",
                                                                   {{"turnSeconds", 3600},
                                                                    {"betweenDealsSeconds", 0.2},
                                                                    {"botThinkSeconds", 0.05},
                                                                    {"seed", 11}}}});
        ASSERT_TRUE(server->Start()) << server->Log();
        auto r =
            server->Post("/ws/guestuser", {{"device_unique_id", "crash-device"}, {"username", "Staker"}});
        ASSERT_TRUE(r.ok()) << r.body.toStdString();
        userId = r.data().at("user").at("id").get<long long>();
        token = r.data().at("user").at("token").get<std::string>();
    }

    void Seat(long long boot) {
        auto r = server->Post("/ws/me/getTable",
                              {{"gameMode", "PureTeenPatti"},
                               {"maxBlind", "4"},
                               {"bootAmount", std::to_string(boot)},
                               {"maxBet", "128000"},
                               {"potLimit", "1024000"},
                               {"isLimit", "1"}},
                              token);
        ASSERT_TRUE(r.ok()) << r.body.toStdString();
    }

    // Waits until a deal holding the user's stakes has stayed open for a second: it waits for his turn.
    DbReader::Open WaitForStakedDeal() {
        DbReader reader(server->DbPath());
        QDeadlineTimer deadline(30000);
        std::optional<DbReader::Open> last;
        int steady = 0;
        while (!deadline.hasExpired()) {
            auto open = reader.OpenDealOf(userId);
            steady = open && last && open->dealId == last->dealId ? steady + 1 : 0;
            last = open;
            if (steady >= 10) return *open;
            QThread::msleep(100);
        }
        ADD_FAILURE() << "no deal with the user's stakes stayed open\n" << server->Log();
        return {};
    }

    QTemporaryDir tmp;
    std::unique_ptr<ServerProcess> server;
    long long userId = 0;
    std::string token;
};

TEST_F(InterruptedDealTest, StakesOfTheDealCutOffComeBackOnceAndFinishedDealsKeepTheirResult) {
    // A deal at table 1 ends when the person is moved to other stakes (his boot stays in that pot); his deal
    // at table 2 is cut off by the kill.
    Seat(1000);
    const DbReader::Open left = WaitForStakedDeal();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(left.ref.rfind("table 1 deal ", 0), 0u) << left.ref;
    EXPECT_EQ(left.stake, 1000);
    Seat(500);
    const DbReader::Open cut = WaitForStakedDeal();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(cut.ref.rfind("table 2 deal ", 0), 0u) << cut.ref;
    EXPECT_EQ(cut.stake, 500);

    server->Crash();
    long long before = 0;
    std::vector<std::string> firstRunRefs;
    {
        DbReader reader(server->DbPath());
        auto open = reader.OpenDealOf(userId);
        ASSERT_TRUE(open && open->dealId == cut.dealId) << "the deal ended before the kill";
        EXPECT_EQ(reader.OpenDeals(), 1) << "the deal at table 1 was closed when the person left it";
        const auto rows = reader.Ledger(userId);
        for (const auto& row : rows) firstRunRefs.push_back(row.ref);
        before = BalanceBefore(rows, cut.ref);
        EXPECT_EQ(reader.Balance(userId), before - 500);
    }

    ASSERT_TRUE(server->Restart()) << server->Log();
    {
        DbReader reader(server->DbPath());
        EXPECT_EQ(reader.Balance(userId), before);
        EXPECT_EQ(reader.Sum(userId), reader.Balance(userId));
        EXPECT_EQ(reader.OpenDeals(), 0);
        std::vector<std::string> refunded;
        for (const auto& row : reader.Ledger(userId))
            if (row.kind == "refund") refunded.push_back(row.ref + " " + std::to_string(row.amount));
        EXPECT_EQ(refunded, std::vector<std::string>{cut.ref + " 500"});
    }
    EXPECT_NE(server->Log().find("refunded " + cut.ref), std::string::npos) << server->Log();

    // The new run numbers its tables from 1 again, so its deals at table 1 reuse the refs of the first run's
    // finished deals there; one of them is cut off too, and only its own stake comes back.
    Seat(1000);
    const DbReader::Open again = WaitForStakedDeal();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(std::find(firstRunRefs.begin(), firstRunRefs.end(), again.ref), firstRunRefs.end())
        << again.ref << " was not dealt in the first run";
    server->Crash();
    long long beforeAgain = 0;
    {
        DbReader reader(server->DbPath());
        ASSERT_TRUE(reader.OpenDealOf(userId)) << "the deal ended before the kill";
        beforeAgain = BalanceBefore(reader.Ledger(userId), again.ref);
    }
    ASSERT_TRUE(server->Restart()) << server->Log();
    DbReader reader(server->DbPath());
    EXPECT_EQ(reader.Balance(userId), beforeAgain);
    EXPECT_EQ(reader.Sum(userId), beforeAgain);
    EXPECT_EQ(reader.OpenDeals(), 0);
    std::vector<std::string> refunded;
    for (const auto& row : reader.Ledger(userId))
        if (row.kind == "refund") refunded.push_back(row.ref + " " + std::to_string(row.amount));
    EXPECT_EQ(refunded, (std::vector<std::string>{cut.ref + " 500", again.ref + " 1000"}));

    // A start with nothing open refunds nothing.
    ASSERT_TRUE(server->Restart()) << server->Log();
    EXPECT_EQ(reader.Sum(userId), beforeAgain);
}

}  // namespace
}  // namespace mirvo::testing
