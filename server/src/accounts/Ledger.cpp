/*
 * Moves chips and keeps the books that show whether any were lost. Post changes a balance and
 * writes the matching ledger row in one transaction; refunds and set balances go through it. A
 * deal adds a second account, its pot: OpenDeal gives the id, PostStake puts chips in, PostPayout
 * and PostHouse settle, and CloseDeal or RefundDeal removes the open record. A person's pot row
 * carries the opposite sign of his ledger row, and a settled pot has to sum to 0. RunAudit
 * recomputes these sums from the tables and reports what does not agree.
 */
#include "mirvo/server/Ledger.h"

namespace mirvo::server {

// These names are stored in ledger.kind by Post and matched by HasEntry, so renaming one would
// stop rows already written from being found.
std::string_view LedgerKindName(LedgerKind kind) {
    switch (kind) {
        case LedgerKind::Grant:
            return "grant";
        case LedgerKind::Bonus:
            return "bonus";
        case LedgerKind::Purchase:
            return "purchase";
        case LedgerKind::Bet:
            return "bet";
        case LedgerKind::Win:
            return "win";
        case LedgerKind::Admin:
            return "admin";
        case LedgerKind::Refund:
            return "refund";
    }
    return "unknown";
}

// A positive amount credits and a negative one debits. A missing or deleted user returns before
// anything is written; a debit that would go below 0 returns InsufficientBalance with the
// unchanged balance. From a balance of 100, -100 is posted and leaves 0, while -101 is refused.
LedgerResult Ledger::Post(std::int64_t userId, LedgerKind kind, std::int64_t amount, std::string_view note,
                          std::string_view ref) {
    LedgerResult result;
    Database::Transaction txn(db);
    auto current = db.Query("SELECT balance FROM users WHERE id = ? AND deleted = 0", userId);
    if (!current.Step()) return result;
    const std::int64_t before = current.Int(0);
    result.balance = before;
    if (amount < 0 && before + amount < 0) {
        result.status = LedgerResult::Status::InsufficientBalance;
        return result;
    }
    const std::int64_t after = before + amount;
    // max_chip_level only rises: at 1000, a drop to 900 leaves it alone and a win up to 1200
    // raises it.
    db.Run("UPDATE users SET balance = ?, max_chip_level = MAX(max_chip_level, ?) WHERE id = ?", after, after,
           userId);
    db.Run(
        "INSERT INTO ledger (user_id, kind, amount, balance_after, note, ref, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        userId, LedgerKindName(kind), amount, after, note, ref, clock.Now());
    // Read right after the ledger INSERT, before another insert can replace it. PotRow stores this
    // id as entry_id to tie the two rows together.
    result.entryId = db.LastInsertId();
    txn.Commit();
    result.status = LedgerResult::Status::Posted;
    result.balance = after;
    return result;
}

bool Ledger::HasEntry(LedgerKind kind, std::string_view ref) {
    auto q = db.Query("SELECT 1 FROM ledger WHERE kind = ? AND ref = ? LIMIT 1", LedgerKindName(kind), ref);
    return q.Step();
}

// Turns the wanted balance into a difference and lets Post apply it, so the ledger rows still sum
// to the balance: going from 800 to 500 posts -300. The balance is read in the same transaction
// that posts, which keeps the difference valid. Setting the balance a user already has still
// writes a row, with amount 0.
LedgerResult Ledger::SetBalance(std::int64_t userId, std::int64_t balance, LedgerKind kind,
                                std::string_view note) {
    Database::Transaction txn(db);
    auto current = db.Query("SELECT balance FROM users WHERE id = ? AND deleted = 0", userId);
    if (!current.Step()) return {};
    if (balance < 0) {
        LedgerResult refused;
        refused.status = LedgerResult::Status::InsufficientBalance;
        refused.balance = current.Int(0);
        return refused;
    }
    auto result = Post(userId, kind, balance - current.Int(0), note);
    if (result.ok()) txn.Commit();
    return result;
}

// The returned row id is the dealId for the methods below. PostStake, PostPayout, PostHouse and
// CloseDeal take 0 to mean that no deal is tracked.
std::int64_t Ledger::OpenDeal(std::string_view ref) {
    db.Run("INSERT INTO open_deals (ref, opened_at) VALUES (?, ?)", ref, clock.Now());
    return db.LastInsertId();
}

namespace {
// One row of a deal's pot: `userId` 0 is the house; `entryId` the person's ledger row it mirrors.
void PotRow(Database& db, std::int64_t dealId, std::string_view ref, std::int64_t userId,
            std::string_view kind, std::int64_t amount, std::int64_t entryId, std::int64_t now) {
    // Ids of 0 are written as NULL because the audit finds the house's rows by user_id IS NULL and
    // leaves NULL entry ids out when it looks for linked ledger rows.
    db.Run(
        "INSERT INTO pot_ledger (deal_id, ref, user_id, kind, amount, entry_id, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        dealId, ref, userId ? std::optional<std::int64_t>(userId) : std::nullopt, kind, amount,
        entryId ? std::optional<std::int64_t>(entryId) : std::nullopt, now);
}
}  // namespace

// For a tracked deal the bet, the refund record and the pot row share one transaction, so chips
// cannot be taken without being refundable. Repeated stakes add up in the record: 50 and then 100
// leave one row of 150, beside two pot rows.
LedgerResult Ledger::PostStake(std::int64_t dealId, std::int64_t userId, std::int64_t chips,
                               std::string_view ref) {
    if (!dealId) return PostBet(userId, chips, ref);
    Database::Transaction txn(db);
    auto result = PostBet(userId, chips, ref);
    if (!result.ok()) return result;
    db.Run(
        "INSERT INTO open_deal_stakes (deal_id, user_id, amount) VALUES (?, ?, ?) "
        "ON CONFLICT (deal_id, user_id) DO UPDATE SET amount = amount + excluded.amount",
        dealId, userId, chips);
    PotRow(db, dealId, ref, userId, "stake", chips, result.entryId, clock.Now());
    txn.Commit();
    return result;
}

// The chips credited to the user leave the pot, hence the minus sign on the pot row.
// open_deal_stakes is not touched, so after a nonzero payout the audit finds the pot and the
// stakes of this deal different until CloseDeal runs.
LedgerResult Ledger::PostPayout(std::int64_t dealId, std::int64_t userId, std::int64_t chips,
                                std::string_view ref) {
    if (!dealId) return PostWin(userId, chips, ref);
    Database::Transaction txn(db);
    auto result = PostWin(userId, chips, ref);
    if (!result.ok()) return result;
    PotRow(db, dealId, ref, userId, "win", -chips, result.entryId, clock.Now());
    txn.Commit();
    return result;
}

// The house has no balance and no ledger row, only pot rows. If a person stakes 100 and is paid
// 250, staked = 150 brings the pot to 100 - 250 + 150 = 0; if he loses, won = 100 does.
void Ledger::PostHouse(std::int64_t dealId, std::string_view ref, std::int64_t staked, std::int64_t won) {
    if (!dealId || (staked == 0 && won == 0)) return;
    Database::Transaction txn(db);
    if (staked) PotRow(db, dealId, ref, 0, "house", staked, 0, clock.Now());
    if (won) PotRow(db, dealId, ref, 0, "house", -won, 0, clock.Now());
    txn.Commit();
}

// Removes only the open record; the pot_ledger rows stay for the audit. From here on the pot is
// expected to sum to 0, so payouts and the house's rows must be posted first.
void Ledger::CloseDeal(std::int64_t dealId) {
    if (!dealId) return;
    Database::Transaction txn(db);
    db.Run("DELETE FROM open_deal_stakes WHERE deal_id = ?", dealId);
    db.Run("DELETE FROM open_deals WHERE id = ?", dealId);
    txn.Commit();
}

// Pays the recorded stakes back and closes the deal in one transaction. An id that is not open
// returns without refunds, so a repeated call pays nothing twice.
RefundedDeal Ledger::RefundDeal(std::int64_t dealId) {
    RefundedDeal deal;
    deal.dealId = dealId;
    Database::Transaction txn(db);
    {
        auto st = db.Query("SELECT ref FROM open_deals WHERE id = ?", dealId);
        if (!st.Step()) return deal;
        deal.ref = st.Text(0);
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> stakes;
    {
        auto st = db.Query(
            "SELECT user_id, amount FROM open_deal_stakes WHERE deal_id = ? AND amount > 0 ORDER BY user_id",
            dealId);
        while (st.Step()) stakes.emplace_back(st.Int(0), st.Int(1));
    }
    for (const auto& [user, chips] : stakes) {
        auto posted = Post(user, LedgerKind::Refund, chips, "Refund of a deal cut off", deal.ref);
        if (posted.ok()) {
            deal.refunds.emplace_back(user, chips);
            PotRow(db, dealId, deal.ref, user, "refund", -chips, posted.entryId, clock.Now());
        } else {
            // Post refuses a user who is missing or deleted. His stake goes to the house instead,
            // so the pot still ends at 0: stakes of 100 and 50 with the second unpaid give 150 -
            // 100 - 50.
            deal.unpaid.push_back(user);
            PotRow(db, dealId, deal.ref, 0, "house", -chips, 0, clock.Now());
        }
    }
    db.Run("DELETE FROM open_deal_stakes WHERE deal_id = ?", dealId);
    db.Run("DELETE FROM open_deals WHERE id = ?", dealId);
    txn.Commit();
    return deal;
}

std::vector<RefundedDeal> Ledger::RefundOpenDeals() {
    // The ids are collected before the first refund because RefundDeal deletes from the table
    // being read.
    std::vector<std::int64_t> ids;
    {
        auto st = db.Query("SELECT id FROM open_deals ORDER BY id");
        while (st.Step()) ids.push_back(st.Int(0));
    }
    std::vector<RefundedDeal> deals;
    for (auto id : ids) deals.push_back(RefundDeal(id));
    return deals;
}

Ledger::Audit Ledger::RunAudit() {
    // Every query reads one snapshot: a deal settling meanwhile on a running server is not counted twice.
    // Inside the caller's transaction that snapshot is already the caller's.
    struct Snapshot {
        Database& db;
        bool own;
        explicit Snapshot(Database& db) : db(db), own(!db.InTransaction()) {
            if (own) db.Exec("BEGIN");
        }
        // Nothing was written, so ROLLBACK just ends the read. An exception must not leave the
        // destructor, since that would end the program.
        ~Snapshot() {
            try {
                if (own) db.Exec("ROLLBACK");
            } catch (const std::exception&) {
            }
        }
    } snapshot(db);
    Audit a;
    auto problem = [&a](std::string text) {
        // Once 50 problems are listed further texts are dropped, but the totals keep counting.
        if (a.problems.size() < 50) a.problems.push_back(std::move(text));
    };
    {
        auto st = db.Query(
            "SELECT u.id, u.balance, COALESCE((SELECT SUM(amount) FROM ledger l WHERE l.user_id = u.id), 0) "
            "FROM users u ORDER BY u.id");
        while (st.Step()) {
            ++a.accounts;
            a.balances += st.Int(1);
            a.ledgerSum += st.Int(2);
            if (st.Int(1) != st.Int(2))
                problem("user " + std::to_string(st.Int(0)) + ": balance " + std::to_string(st.Int(1)) +
                        " but ledger rows sum to " + std::to_string(st.Int(2)));
        }
    }
    {
        // LAG gives the user's previous balance_after, or 0 for his first row, so amounts of 1000
        // and -100 must show 1000 and then 900. A wrong balance_after is found here even when the
        // amounts still sum to the balance.
        auto st = db.Query(
            "SELECT id, user_id, balance_after, prev FROM (SELECT id, user_id, balance_after, amount, "
            "LAG(balance_after, 1, 0) OVER (PARTITION BY user_id ORDER BY id) AS prev FROM ledger) "
            "WHERE balance_after != prev + amount OR balance_after < 0 ORDER BY id LIMIT 50");
        while (st.Step())
            problem("ledger row " + std::to_string(st.Int(0)) + " of user " + std::to_string(st.Int(1)) +
                    ": balance after " + std::to_string(st.Int(2)) + " does not follow " +
                    std::to_string(st.Int(3)));
    }
    {
        // Each pot: its rows' sum, and for an open deal the stakes its record holds.
        auto st = db.Query(
            "SELECT p.deal_id, MIN(p.ref), SUM(p.amount), d.id IS NOT NULL, "
            "COALESCE((SELECT SUM(amount) FROM open_deal_stakes s WHERE s.deal_id = p.deal_id), 0) "
            "FROM pot_ledger p LEFT JOIN open_deals d ON d.id = p.deal_id GROUP BY p.deal_id ORDER BY "
            "p.deal_id");
        while (st.Step()) {
            const std::string deal = "deal " + std::to_string(st.Int(0)) + " (" + st.Text(1) + ")";
            const std::int64_t pot = st.Int(2);
            if (st.Int(3)) {
                ++a.openDeals;
                a.openPots += pot;
                if (pot != st.Int(4))
                    problem("open " + deal + ": pot " + std::to_string(pot) + " but stakes " +
                            std::to_string(st.Int(4)));
            } else {
                ++a.closedDeals;
                if (pot != 0) problem("closed " + deal + ": pot left with " + std::to_string(pot));
            }
        }
    }
    {
        // Open deals whose stakes never reached the pot account.
        auto st = db.Query(
            "SELECT d.id, d.ref, SUM(s.amount) FROM open_deals d JOIN open_deal_stakes s ON s.deal_id = d.id "
            "WHERE NOT EXISTS (SELECT 1 FROM pot_ledger p WHERE p.deal_id = d.id) GROUP BY d.id");
        // The query before this one starts from pot_ledger and cannot see a deal without pot rows,
        // so adding to the same totals here counts no deal twice.
        while (st.Step()) {
            ++a.openDeals;
            a.openPots += st.Int(2);
            problem("open deal " + std::to_string(st.Int(0)) + " (" + st.Text(1) + "): stakes " +
                    std::to_string(st.Int(2)) + " not in its pot");
        }
    }
    {
        // A person's pot row and his ledger row are the two sides of one movement.
        auto st = db.Query(
            "SELECT p.id, p.deal_id, p.user_id, p.amount, l.user_id, l.amount FROM pot_ledger p "
            "LEFT JOIN ledger l ON l.id = p.entry_id WHERE p.user_id IS NOT NULL AND "
            "(l.id IS NULL OR l.user_id != p.user_id OR l.amount != -p.amount) ORDER BY p.id LIMIT 50");
        while (st.Step())
            problem("pot row " + std::to_string(st.Int(0)) + " of deal " + std::to_string(st.Int(1)) +
                    ": user " + std::to_string(st.Int(2)) + " " + std::to_string(st.Int(3)) +
                    " has no matching ledger row");
    }
    {
        // Ledger rows that no pot row points to changed the number of chips in play, for example
        // grants, bonuses or bets without a deal. NULL entry ids must be filtered out, because a
        // single NULL in a NOT IN list would keep any row from matching.
        auto st = db.Query(
            "SELECT COALESCE((SELECT SUM(amount) FROM ledger WHERE id NOT IN "
            "(SELECT entry_id FROM pot_ledger WHERE entry_id IS NOT NULL)), 0), "
            "COALESCE((SELECT SUM(amount) FROM pot_ledger WHERE user_id IS NULL), 0)");
        if (st.Step()) {
            a.issued = st.Int(0);
            a.houseNet = st.Int(1);
        }
    }
    // Chips are either on a balance or in an open pot. After a grant of 1000 and an open stake of
    // 100 this reads 900 + 100 = 1000 + 0; once the house has won that stake and the deal is
    // closed, 900 + 0 = 1000 - 100.
    if (a.balances + a.openPots != a.issued + a.houseNet)
        problem("balances " + std::to_string(a.balances) + " + open pots " + std::to_string(a.openPots) +
                " differ from chips issued " + std::to_string(a.issued) + " + the house's net " +
                std::to_string(a.houseNet));
    return a;
}

// Deleted users are included here, unlike in Post, and an unknown id gives 0 just as an empty
// account does.
std::int64_t Ledger::Balance(std::int64_t userId) {
    auto st = db.Query("SELECT balance FROM users WHERE id = ?", userId);
    return st.Step() ? st.Int(0) : 0;
}

std::int64_t Ledger::Sum(std::int64_t userId) {
    auto st = db.Query("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE user_id = ?", userId);
    return st.Step() ? st.Int(0) : 0;
}

std::vector<LedgerEntry> Ledger::Recent(std::int64_t userId, int limit) {
    std::vector<LedgerEntry> out;
    auto st = db.Query(
        "SELECT id, user_id, kind, amount, balance_after, note, ref, created_at FROM ledger "
        "WHERE user_id = ? ORDER BY id DESC LIMIT ?",
        userId, limit);
    while (st.Step())
        out.push_back(
            {st.Int(0), st.Int(1), st.Text(2), st.Int(3), st.Int(4), st.Text(5), st.Text(6), st.Int(7)});
    return out;
}

}  // namespace mirvo::server
