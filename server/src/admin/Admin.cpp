/*
 * Runs one admin command against the database and prints its result. The command is chosen by name
 * and, for those handled here, by argument count; they return 0 when done, 1 when the work failed
 * and 2 when the arguments were wrong. Changes to an account or balance go through Ledger or
 * Accounts, and the event telling of them is recorded in the same transaction, so neither is kept
 * without the other.
 */
#include "mirvo/server/Admin.h"

#include "../Util.h"
#include "../accounts/OutboxSeal.h"
#include "DealRecords.h"
#include "mirvo/server/Accounts.h"
#include "mirvo/server/AdminEvents.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/PushProvider.h"

#include <nlohmann/json.hpp>

namespace mirvo::server {

const char* AdminUsage() {
    return "admin commands:\n"
           "  users                      list the accounts\n"
           "  set-balance <id> <chips>   set a balance (recorded for editChipsByAdmin)\n"
           "  disable <id> | enable <id> disable or re-enable an account (disable signs it out)\n"
           "  delete <id>                delete an account (signs it out)\n"
           "  outbox                     print the mails waiting in the outbox\n"
           "  push <id> <title> <text>   push a notification to the device the account last signed in on\n"
           "  audit                      check that chips are conserved (exit 1 when not)\n"
           "  deals [--table T] [--last N] list the last N deals (20), of table T or of all\n"
           "  replay <deal>              deal a deal again from its seeds: cards, seed check, stakes\n";
}

int RunAdminCommand(Database& db, const ServerConfig& config, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err) {
    SystemClock clock;
    Ledger ledger(db, clock);
    Accounts accounts(db, ledger, config, clock);
    AdminEvents events(db, clock);
    if (args.empty()) {
        err << AdminUsage();
        return 2;
    }
    const std::string& cmd = args[0];
    // A missing argument, a malformed number, an unknown id and a deleted account all give
    // nullopt, so callers need one check. It also means that a deleted account cannot be enabled
    // again or given chips.
    auto userArg = [&](std::size_t i) -> std::optional<UserRecord> {
        if (args.size() <= i) return std::nullopt;
        auto id = ParseInt(args[i]);
        if (!id) return std::nullopt;
        auto user = accounts.Find(*id);
        if (!user || user->deleted) return std::nullopt;
        return user;
    };
    try {
        if (cmd == "users" && args.size() == 1) {
            auto st = db.Prepare(
                "SELECT id, user_type, username, COALESCE(email, ''), COALESCE(fb_id, ''), balance, "
                "disabled, deleted "
                "FROM users ORDER BY id");
            out << "id\ttype\tusername\temail\tfb_id\tbalance\tstate\n";
            while (st.Step()) {
                // Deleted is tested before disabled, so an account that is both is shown as
                // deleted.
                out << st.Int(0) << '\t' << st.Text(1) << '\t' << st.Text(2) << '\t' << st.Text(3) << '\t'
                    << st.Text(4) << '\t' << st.Int(5) << '\t'
                    << (st.Int(7)   ? "deleted"
                        : st.Int(6) ? "disabled"
                                    : "active")
                    << '\n';
            }
            return 0;
        }
        if (cmd == "set-balance" && args.size() == 3) {
            auto user = userArg(1);
            auto chips = ParseInt(args[2]);
            if (!user || !chips || *chips < 0) {
                err << "set-balance needs an existing user id and a whole number of chips from 0\n";
                return 2;
            }
            // Encloses the transaction inside SetBalance, so the new balance and its event are
            // committed together. A refused change returns before this commit.
            Database::Transaction txn(db);
            auto result = ledger.SetBalance(user->id, *chips, LedgerKind::Admin, "Balance set by admin");
            if (!result.ok()) {
                err << "balance not changed\n";
                return 1;
            }
            // The balance is sent as a JSON string, not a number: 500 gives {"balance":"500"}.
            events.Record(user->id, "editChipsByAdmin",
                          nlohmann::json{{"balance", std::to_string(result.balance)}}.dump());
            txn.Commit();
            out << "user " << user->id << " balance " << result.balance << '\n';
            return 0;
        }
        if ((cmd == "disable" || cmd == "enable" || cmd == "delete") && args.size() == 2) {
            auto user = userArg(1);
            if (!user) {
                err << cmd << " needs an existing user id\n";
                return 2;
            }
            Database::Transaction txn(db);
            // Enabling records no event; disabling and deleting record autoLogout, with the reason
            // telling them apart.
            if (cmd == "enable") {
                accounts.SetDisabled(user->id, false);
            } else if (cmd == "disable") {
                accounts.SetDisabled(user->id, true);
                events.Record(user->id, "autoLogout", nlohmann::json{{"reason", "user_disabled"}}.dump());
            } else {
                accounts.MarkDeleted(user->id);
                events.Record(user->id, "autoLogout", nlohmann::json{{"reason", "user_deleted"}}.dump());
            }
            txn.Commit();
            // Adding "d" to the command gives the past form for all three: disabled, enabled,
            // deleted.
            out << "user " << user->id << ' ' << cmd << "d\n";
            return 0;
        }
        if (cmd == "push" && args.size() == 4) {
            auto user = userArg(1);
            if (!user) {
                err << "push needs an existing user id\n";
                return 2;
            }
            // Only the title is required; an empty text is passed on.
            if (args[2].empty()) {
                err << "push needs a title\n";
                return 2;
            }
            PushProvider push(config.pushService, db, clock);
            Database::Transaction txn(db);
            // A false result leaves before Commit and is reported as an account without a device
            // for push.
            if (!push.Queue(user->deviceId, args[2], args[3])) {
                err << "user " << user->id << " has no device registered for push\n";
                return 1;
            }
            txn.Commit();
            out << "user " << user->id << " push queued for " << user->deviceId << '\n';
            return 0;
        }
        if (cmd == "audit" && args.size() == 1) {
            const Ledger::Audit a = ledger.RunAudit();
            out << "accounts " << a.accounts << ", balances " << a.balances << ", ledger rows sum "
                << a.ledgerSum << '\n'
                << "open deals " << a.openDeals << ", open pots " << a.openPots << "; closed deals "
                << a.closedDeals << '\n'
                << "balances + open pots " << a.balances + a.openPots << "; chips issued " << a.issued
                << " + the house's net at the tables " << a.houseNet << '\n';
            // The listed problems can be fewer than those found, because the audit stops adding
            // texts at 50. The exit code follows the audit's verdict, so a script can test it
            // without reading the output.
            for (const auto& p : a.problems) out << "problem: " << p << '\n';
            out << (a.ok() ? "chips conserved\n" : "chips NOT conserved\n");
            return a.ok() ? 0 : 1;
        }
        // The arguments are passed on whole and their number is not checked here; RunDealCommand's
        // return value becomes the exit code.
        if (cmd == "deals" || cmd == "replay") return deals::RunDealCommand(db, args, out, err);
        if (cmd == "outbox" && args.size() == 1) {
            // Passing false keeps this reading command from creating a key file. Without a key,
            // unsealed mails still print in full.
            auto key = OutboxKey(db.Path(), false);
            auto st = db.Prepare(
                "SELECT id, kind, recipient, reply_to, subject, body, created_at, sealed FROM outbox ORDER "
                "BY id");
            while (st.Step()) {
                out << "--- mail " << st.Int(0) << " (" << st.Text(1) << ") " << FormatUtc(st.Int(6)) << '\n'
                    << "To: " << st.Text(2) << '\n';
                if (!st.Text(3).empty()) out << "Reply-To: " << st.Text(3) << '\n';
                std::string body = st.Text(5);
                if (st.Int(7)) {
                    // A missing key and a failed decryption both end as nullopt, so the mail is
                    // listed with its headers and a notice in place of the body. Printing leaves
                    // the outbox rows as they are.
                    auto plain = key ? AesCryptor(*key).Decrypt(body) : std::nullopt;
                    body =
                        plain ? *plain : "(sealed; the outbox key beside the database is missing or changed)";
                }
                out << "Subject: " << st.Text(4) << "\n\n" << body << '\n';
            }
            return 0;
        }
    } catch (const DbError& e) {
        // Other exception types are not caught here and pass on to the caller.
        err << "database error: " << e.what() << '\n';
        return 1;
    }
    // Also reached by a known command with the wrong number of arguments, such as set-balance with
    // only an id.
    err << "unknown admin command\n" << AdminUsage();
    return 2;
}

}  // namespace mirvo::server
