#pragma once

#include "mirvo/server/Clock.h"
#include "mirvo/server/Database.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvo::server {

// Kinds of balance change; every change of a balance is one ledger row.
enum class LedgerKind { Grant, Bonus, Purchase, Bet, Win, Admin, Refund };
std::string_view LedgerKindName(LedgerKind kind);

struct LedgerEntry {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string kind;
    std::int64_t amount = 0;
    std::int64_t balanceAfter = 0;
    std::string note;
    std::string ref;
    std::int64_t createdAt = 0;
};

struct LedgerResult {
    enum class Status { Posted, NoSuchUser, InsufficientBalance };
    Status status = Status::NoSuchUser;
    std::int64_t balance = 0;  // the balance after the change (or as it stands when refused)
    std::int64_t entryId = 0;
    bool ok() const { return status == Status::Posted; }
};

// A deal cut off before it was settled, with the stakes returned to each person.
struct RefundedDeal {
    std::int64_t dealId = 0;  // the open record
    std::string ref;
    std::vector<std::pair<std::int64_t, std::int64_t>> refunds;  // user, chips
    std::vector<std::int64_t> unpaid;                            // users whose account is gone
};

// The only writer of balances. Each Post is one transaction (or a savepoint inside the caller's);
// a change that would take a balance below zero is refused and changes nothing.
class Ledger {
  public:
    Ledger(Database& db, const Clock& clock) : db(db), clock(clock) {}

    LedgerResult Post(std::int64_t userId, LedgerKind kind, std::int64_t amount, std::string_view note,
                      std::string_view ref = {});
    // Sets the balance to `balance` by posting the difference.
    LedgerResult SetBalance(std::int64_t userId, std::int64_t balance, LedgerKind kind,
                            std::string_view note);

    // Convenience for the table side: a bet is a negative change, a win a positive one.
    LedgerResult PostBet(std::int64_t userId, std::int64_t chips, std::string_view ref) {
        return Post(userId, LedgerKind::Bet, -chips, "Bet", ref);
    }
    LedgerResult PostWin(std::int64_t userId, std::int64_t chips, std::string_view ref) {
        return Post(userId, LedgerKind::Win, chips, "Win", ref);
    }

    // Deals in progress. Each stake is posted together with its deal's open record, so a deal that never
    // reaches CloseDeal (the server died) can be returned by RefundOpenDeals at the next start.
    // OpenDeal gives the record's id; PostStake with id 0 is a plain bet.
    // The deal's pot is an account of its own (`pot_ledger`): a stake goes into it in the transaction of its
    // bet, a payout or refund comes out of it in the transaction of its credit; the house's bots' stakes and
    // wins go in with PostHouse when the deal is settled. A closed deal's pot sums to zero.
    std::int64_t OpenDeal(std::string_view ref);
    LedgerResult PostStake(std::int64_t dealId, std::int64_t userId, std::int64_t chips,
                           std::string_view ref);
    // A person's win, out of the deal's pot (a plain win with id 0).
    LedgerResult PostPayout(std::int64_t dealId, std::int64_t userId, std::int64_t chips,
                            std::string_view ref);
    // The house's bots in the deal: what they staked into its pot and what they took out of it.
    void PostHouse(std::int64_t dealId, std::string_view ref, std::int64_t staked, std::int64_t won);
    void CloseDeal(std::int64_t dealId);
    // Returns the stakes of one open deal to their people (a "refund" row each, with the deal's ref) and
    // clears its records, in one transaction; a stake of an account that is gone stays with the house.
    RefundedDeal RefundDeal(std::int64_t dealId);
    // RefundDeal for every open deal; call before any deal is dealt.
    std::vector<RefundedDeal> RefundOpenDeals();

    // Whether chips are conserved: every balance is the sum of its rows (each row continuing the one
    // before), every closed deal's pot sums to zero, every open one's to the stakes it holds, and every
    // person's row of a pot matches his ledger row. Then balances plus open pots equal the chips issued
    // outside the tables plus the house's net at them.
    struct Audit {
        std::int64_t accounts = 0, balances = 0, ledgerSum = 0;
        std::int64_t openDeals = 0, openPots = 0, closedDeals = 0;
        std::int64_t issued = 0, houseNet = 0;
        std::vector<std::string> problems;  // empty: conserved
        bool ok() const { return problems.empty(); }
    };
    Audit RunAudit();

    // Several changes in one transaction: none is kept unless Commit is called.
    class Batch {
      public:
        explicit Batch(Ledger& ledger) : txn(ledger.db) {}
        void Commit() { txn.Commit(); }

      private:
        Database::Transaction txn;
    };

    // Whether a row of `kind` carries `ref` (a receipt already credited).
    bool HasEntry(LedgerKind kind, std::string_view ref);

    std::int64_t Balance(std::int64_t userId);
    std::int64_t Sum(std::int64_t userId);
    std::vector<LedgerEntry> Recent(std::int64_t userId, int limit);

  private:
    Database& db;
    const Clock& clock;
};

}  // namespace mirvo::server
