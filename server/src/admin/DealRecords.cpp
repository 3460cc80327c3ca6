/*
 * Keeps one row per deal in deal_records and turns a finished row back into a readable replay. A
 * row starts as 'running' and is closed either by RecordEnd or, after a stop, by MarkCutOff.
 * Replay loads the row, checks its fields, deals the deck again from the stored seeds, lets the
 * engine value the hands and compares the chip moves with the pot's rows in pot_ledger. A required
 * field that is missing raises Damaged, which Replay turns into a message on err and exit code 1.
 */
#include "DealRecords.h"

#include "../Util.h"
#include "mirvo/engine/Card.h"
#include "mirvo/engine/Hand.h"
#include "mirvo/engine/Variation.h"
#include "mirvo/fair/FairDeal.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace mirvo::server::deals {

// An empty commitment and a potDeal of 0 are stored as NULL, and ReadRow turns them back into the
// empty text and 0 with COALESCE. The state is fixed as 'running' here, which is the value
// MarkCutOff searches for.
std::int64_t RecordStart(Database& db, const DealStart& s) {
    db.Run(
        "INSERT INTO deal_records (table_id, deal_no, state, record, commitment, pot_deal, started_at) "
        "VALUES (?, ?, 'running', ?, ?, ?, ?)",
        s.tableId, static_cast<std::int64_t>(s.dealNo), s.record.dump(),
        s.commitment.empty() ? std::nullopt : std::optional<std::string>(s.commitment),
        s.potDeal ? std::optional<std::int64_t>(s.potDeal) : std::nullopt, s.now);
    // Must stay directly behind the insert, because a further insert would replace the id it
    // gives.
    return db.LastInsertId();
}

// Completes the row that RecordStart made and leaves its record, commitment and start time
// untouched. An empty seed becomes NULL, so ReadRow reports hasSeed as false. Replay later needs
// the result to be an object with a list of moves.
void RecordEnd(Database& db, std::int64_t id, std::string_view state, const std::string& serverSeed,
               const Json& result, std::int64_t now) {
    db.Run("UPDATE deal_records SET state = ?, server_seed = ?, result = ?, ended_at = ? WHERE id = ?", state,
           serverSeed.empty() ? std::nullopt : std::optional<std::string>(serverSeed), result.dump(), now,
           id);
}

int MarkCutOff(Database& db, std::int64_t now) {
    // The filter is the state alone, so this also closes deals that are still being played. It
    // must run before the first RecordStart of a new server run.
    db.Run("UPDATE deal_records SET state = 'cut off', ended_at = ? WHERE state = 'running'", now);
    return db.Changes();
}

namespace {

// A row that cannot be replayed as stored.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One entry of the record's seat list. Once Replay has accepted it, the seat number lies from 1 to
// 5 and occurs once; clientSeed stays empty if the record holds none.
struct Seat {
    int seat = 0;
    std::int64_t userId = 0;
    std::string name;
    bool bot = false;
    std::string clientSeed;
};

// A deal_records row as stored, not yet checked. hasSeed, hasResult and ended keep a NULL column
// apart from an empty text or a 0. The JSON in record and result may be unusable, so test
// is_object before reading from it.
struct Row {
    std::int64_t id = 0, tableId = 0, dealNo = 0, potDeal = 0, startedAt = 0, endedAt = 0;
    std::string state, commitment, serverSeed;
    bool hasSeed = false, hasResult = false, ended = false;
    Json record, result;
};

// Gives nullopt only when the id has no row. A row with broken JSON is still returned, so that the
// caller can say what is wrong with it.
std::optional<Row> ReadRow(Database& db, std::int64_t id) {
    auto st = db.Query(
        "SELECT id, table_id, deal_no, state, record, COALESCE(commitment, ''), COALESCE(pot_deal, 0), "
        "server_seed, result, started_at, ended_at FROM deal_records WHERE id = ?",
        id);
    if (!st.Step()) return std::nullopt;
    Row r;
    r.id = st.Int(0);
    r.tableId = st.Int(1);
    r.dealNo = st.Int(2);
    r.state = st.Text(3);
    // With exceptions switched off, broken text gives a discarded value, for which is_object is
    // false, and nothing is thrown here.
    r.record = Json::parse(st.Text(4), nullptr, false);
    r.commitment = st.Text(5);
    r.potDeal = st.Int(6);
    r.hasSeed = !st.IsNull(7);
    r.serverSeed = st.Text(7);
    r.hasResult = !st.IsNull(8);
    if (r.hasResult) r.result = Json::parse(st.Text(8), nullptr, false);
    r.startedAt = st.Int(9);
    // endedAt has a meaning only when this is true; Replay prints "?" otherwise.
    r.ended = !st.IsNull(10);
    r.endedAt = st.Int(10);
    return r;
}

// Returns a reference into the object passed in, so that object must outlive the result. A missing
// key and a parent that is not an object give the same message, for example "no seats".
const Json& Field(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) throw Damaged(std::string("no ") + key);
    return object.at(key);
}
// The test is on the JSON type and not on the value: 3 passes, while 3.0 is stored as a floating
// number and is refused.
std::int64_t IntField(const Json& object, const char* key) {
    const Json& v = Field(object, key);
    if (!v.is_number_integer()) throw Damaged(std::string(key) + " is not a whole number");
    return v.get<std::int64_t>();
}
std::string TextField(const Json& object, const char* key) {
    const Json& v = Field(object, key);
    if (!v.is_string()) throw Damaged(std::string(key) + " is not a text");
    return v.get<std::string>();
}

// Gives for example "seat 2 (Name, bot)" or "seat 2 (Name, user 17)". A seat outside the map still
// gets a label, because the moves may name a seat that the seat list lacks.
std::string SeatName(const std::map<int, Seat>& seats, int seat) {
    auto it = seats.find(seat);
    if (it == seats.end()) return "seat " + std::to_string(seat) + " (not dealt in)";
    const Seat& s = it->second;
    return "seat " + std::to_string(seat) + " (" + s.name +
           (s.bot ? ", bot)" : ", user " + std::to_string(s.userId) + ")");
}

// The separator is put in front of each card except the first, so no blank is left at either end
// and an empty list gives an empty text.
std::string CardsText(const std::vector<engine::Card>& cards) {
    std::string out;
    for (const auto& c : cards) out += (out.empty() ? "" : " ") + engine::cardText(c);
    return out;
}

// The switch has no default, so a compiler can warn when a new hand type is added. None leaves the
// switch and takes the text after it.
const char* HandName(engine::HandType t) {
    switch (t) {
        case engine::HandType::HighCard:
            return "high card";
        case engine::HandType::Pair:
            return "pair";
        case engine::HandType::Colour:
            return "colour";
        case engine::HandType::Sequence:
            return "sequence";
        case engine::HandType::PureSequence:
            return "pure sequence";
        case engine::HandType::Trail:
            return "trail";
        case engine::HandType::None:
            break;
    }
    return "no hand";
}

// The cast relies on fair::SuitOf numbering the suits as engine::Suit does. Only rank and suit are
// set here; the joker and burst marks come later from markCards.
engine::Card CardOf(int code) {
    return engine::Card{fair::RankOf(code), static_cast<engine::Suit>(fair::SuitOf(code))};
}

// Reads the options in pairs, starting behind the command name in args[0]. A repeated option
// overrides the earlier one, and without --table the deals of all tables are listed.
int ListDeals(Database& db, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::int64_t> table;
    std::int64_t last = 20;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        // A missing value, a text that is no number and a real 0 all end up as 0, so the one test
        // for value > 0 below covers them. For example, "--last" at the end of the line leads to
        // the usage message.
        const std::int64_t value = i + 1 < args.size() ? ParseInt(args[i + 1]).value_or(0) : 0;
        if (args[i] == "--table" && value > 0) {
            table = value;
        } else if (args[i] == "--last" && value > 0) {
            last = value;
        } else {
            err << "deals takes --table <table id> and --last <count>, both whole numbers from 1\n";
            return 2;
        }
    }
    // The inner query picks the newest rows and the outer one puts them back in rising order: with
    // ids 1 to 100 and a limit of 20, it lists 81 to 100. The table id is bound twice, and 0
    // switches the filter off, which is why --table must be above 0.
    auto st = db.Query(
        "SELECT id, table_id, deal_no, state, record, started_at FROM (SELECT * FROM deal_records "
        "WHERE ? = 0 OR table_id = ? ORDER BY id DESC LIMIT ?) ORDER BY id",
        table.value_or(0), table.value_or(0), last);
    out << "deal\ttable\tdeal no\tstate\tvariation\tstarted\tseats\n";
    while (st.Step()) {
        const Json record = Json::parse(st.Text(4), nullptr, false);
        // A damaged row is listed as far as it reads; `replay` names what is wrong with it.
        auto text = [](const Json& j, const char* key) {
            return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "?";
        };
        std::string variation = text(record, "variationName"), seats;
        // A missing bot flag reads as null, which does not equal true, so only a stored true adds
        // the mark.
        if (record.is_object() && record.contains("seats") && record["seats"].is_array())
            for (const auto& s : record["seats"])
                seats += (seats.empty() ? "" : ", ") + text(s, "name") +
                         (s.is_object() && s.value("bot", Json()) == true ? " (bot)" : "");
        out << st.Int(0) << '\t' << st.Int(1) << '\t' << st.Int(2) << '\t' << st.Text(3) << '\t' << variation
            << '\t' << FormatUtc(st.Int(5)) << '\t' << (seats.empty() ? "?" : seats) << '\n';
    }
    return 0;
}

// The pot's own account in the ledger: the people's stakes, wins and refunds and the house's rows.
struct PotAccount {
    int rows = 0;
    // houseIn and houseOut are both kept as positive amounts, while sum keeps the signs of the
    // rows.
    std::int64_t sum = 0, houseIn = 0, houseOut = 0;
    std::map<std::int64_t, std::int64_t> stakes, paid;  // user -> chips in, chips out
};

// A positive amount is chips going into the pot and a negative one is chips leaving it. Two stakes
// of 100 and a win of 200 give stakes of 100 for each user, paid 200 for the winner and a sum of
// 100 + 100 - 200 = 0. Rows without a user count as the house's.
PotAccount ReadPot(Database& db, std::int64_t potDeal) {
    PotAccount a;
    auto st = db.Query(
        "SELECT COALESCE(user_id, 0), kind, amount FROM pot_ledger WHERE deal_id = ? ORDER BY id", potDeal);
    while (st.Step()) {
        ++a.rows;
        const std::int64_t user = st.Int(0), amount = st.Int(2);
        a.sum += amount;
        // The sign picks the counter and is then dropped, so a row of -50 adds 50 to houseOut.
        if (user == 0)
            (amount > 0 ? a.houseIn : a.houseOut) += amount > 0 ? amount : -amount;
        else if (amount > 0)
            a.stakes[user] += amount;
        else
            a.paid[user] -= amount;
    }
    return a;
}

// Returns 0 only if the pot balances and the commitment, where there is one, matches. The fields
// are checked before they steer the dealing, since the row may hold anything. A mismatch in seed
// or chips does not stop the replay; it is remembered and decides the exit code at the end.
int Replay(Database& db, std::int64_t id, std::ostream& out, std::ostream& err) {
    const auto row = ReadRow(db, id);
    if (!row) {
        err << "deal " << id << ": no such deal (admin deals lists the recent ones)\n";
        return 1;
    }
    const std::string where = "deal " + std::to_string(id) + " (table " + std::to_string(row->tableId) +
                              ", deal " + std::to_string(row->dealNo) + " of the table)";
    // Both state tests come before the record is looked at: a running or cut off deal has no seed
    // to deal from, which is no damage to the row.
    if (row->state == "running") {
        err << where << " is still running: its server seed stays secret until it ends; replay it then\n";
        return 1;
    }
    if (row->state == "cut off") {
        err << where
            << " was cut off by a stop of the server before its end: its seed was never revealed, so it "
               "cannot be replayed (its stakes were returned at the next start)\n";
        return 1;
    }
    try {
        const Json& rec = row->record;
        if (!rec.is_object()) throw Damaged("the record is not a JSON object");
        const std::string algorithm = TextField(rec, "algorithm");
        // Decides where the deck comes from and whether there is a commitment to check. An
        // algorithm other than the two known ones is refused, since dealing it by the wrong method
        // would show cards nobody held.
        const bool fixedSeed = algorithm == kFixedSeed;
        if (!fixedSeed && algorithm != fair::kAlgorithm) throw Damaged("unknown algorithm " + algorithm);
        const std::int64_t cardsEach = IntField(rec, "cardsEach"), tableCards = IntField(rec, "tableCards");
        std::map<int, Seat> seats;
        std::map<int, std::string> clientSeeds;
        const Json& seatList = Field(rec, "seats");
        if (!seatList.is_array()) throw Damaged("seats is not a list");
        for (const Json& s : seatList) {
            Seat seat;
            seat.seat = static_cast<int>(IntField(s, "seat"));
            seat.userId = IntField(s, "userId");
            seat.name = TextField(s, "name");
            // A missing flag is damage, while a flag that is not a boolean counts as false.
            seat.bot = Field(s, "bot").is_boolean() && s.at("bot").get<bool>();
            if (s.contains("clientSeed")) {
                seat.clientSeed = TextField(s, "clientSeed");
                if (!fair::IsSeedText(seat.clientSeed))
                    throw Damaged("the client seed of seat " + std::to_string(seat.seat) + " is not a seed");
                // The map is sorted by seat number, so the sequence of the seat list has no
                // influence on what DealKey receives. Seats without a seed are left out and not
                // entered as empty.
                clientSeeds[seat.seat] = seat.clientSeed;
            }
            // emplace reports false when the number is already taken, so this one condition stores
            // the seat and catches duplicates.
            if (seat.seat < 1 || seat.seat > 5 || !seats.emplace(seat.seat, seat).second)
                throw Damaged("seat " + std::to_string(seat.seat) + " is out of range or twice");
        }
        std::vector<int> order;
        const Json& orderList = Field(rec, "order");
        if (!orderList.is_array()) throw Damaged("order is not a list");
        for (const Json& o : orderList) {
            // The type is tested first, as get would throw on a text. Checking the seat against
            // the map lets the printing loop below rely on every seat in order having been listed.
            if (!o.is_number_integer() || !seats.count(o.get<int>())) throw Damaged("order names no seat");
            order.push_back(o.get<int>());
        }
        // A deal needs two seats and one card each, and the deck must suffice: five seats with 3
        // cards and 1 table card take 5 * 3 + 1 = 16. The casts to int for DealFrom further down
        // depend on this limit.
        if (order.size() < 2 || cardsEach < 1 || tableCards < 0 ||
            static_cast<std::int64_t>(order.size()) * cardsEach + tableCards > fair::kDeckSize)
            throw Damaged("the order or the card counts cannot be dealt");
        const std::string code = TextField(rec, "variation");
        // The code must be one of the engine's built-in variations, because the rules are taken
        // from there. The record supplies only the code, and a name stored beside it is not used.
        const engine::Variation* variation = engine::findVariation(engine::builtInVariations(), code);
        if (!variation) throw Damaged("variation " + code + " has no rules");

        // The deck, from the seeds by the published algorithm, or from the fixed test seed.
        std::array<int, fair::kDeckSize> deck{};
        // Stays true for a fixed-seed deal, so that its exit code depends on the pot alone.
        bool commitmentOk = true;
        if (fixedSeed) {
            const Json& seed = Field(rec, "engineSeed");
            if (!seed.is_number_unsigned() && !seed.is_number_integer())
                throw Damaged("engineSeed is not a whole number");
            // The engine's cards are converted to the codes of the fair deal, so both branches
            // hand the same kind of deck to DealFrom.
            const auto cards = engine::shuffledDeck(seed.get<std::uint64_t>());
            for (std::size_t i = 0; i < deck.size(); ++i)
                deck[i] = fair::CardCode(cards[i].rank, static_cast<int>(cards[i].suit));
        } else {
            if (!row->hasSeed || !fair::IsSeedText(row->serverSeed))
                throw Damaged("the deal ended without a readable server seed");
            if (row->commitment.empty()) throw Damaged("no commitment");
            // A mismatch is only noted. The cards are still dealt from the stored seed and shown,
            // and the exit code becomes 1 at the end.
            commitmentOk =
                fair::Commitment(row->serverSeed, static_cast<std::uint64_t>(row->dealNo)) == row->commitment;
            // The key depends on the server seed, the table's deal number and the client seeds
            // together, so all of them must be exactly those of the original deal to give the same
            // deck.
            deck = fair::ShuffledDeck(
                fair::DealKey(row->serverSeed, static_cast<std::uint64_t>(row->dealNo), clientSeeds));
        }
        const fair::Dealt dealt =
            fair::DealFrom(deck, order, static_cast<int>(cardsEach), static_cast<int>(tableCards));

        // Printing starts before the rest of the row is checked. Damage found from here on leaves
        // the lines already written on out, followed by the message on err.
        out << where << ", " << row->state << '\n';
        const bool isLimit = Field(rec, "isLimit").is_boolean() && rec.at("isLimit").get<bool>();
        out << "  game " << TextField(rec, "mode") << (isLimit ? ", limit" : ", no limit")
            << (rec.value("private", false) ? ", private table" : "") << ", boot " << IntField(rec, "boot")
            << ", max blind " << IntField(rec, "maxBlind") << ", max bet " << IntField(rec, "maxBet")
            << ", pot limit " << IntField(rec, "potLimit") << "; variation " << code << " ("
            << variation->variationName << ")\n";
        out << "  started " << FormatUtc(row->startedAt) << " UTC, ended "
            << (row->ended ? FormatUtc(row->endedAt) + " UTC" : std::string("?")) << '\n';
        if (fixedSeed) {
            out << "  dealt from the fixed test seed (realtime.seed), engine seed "
                << rec.at("engineSeed").dump()
                << ": no fair deal was announced, so there is no commitment to check\n";
        } else {
            out << "  fair deal " << algorithm << ": commitment " << row->commitment << '\n'
                << "  server seed " << row->serverSeed << '\n';
            for (const auto& [seat, seed] : clientSeeds)
                out << "  client seed of " << SeatName(seats, seat) << ": " << seed << '\n';
            out << (commitmentOk
                        ? "  commitment checked: SHA-256(\"<server seed>:" + std::to_string(row->dealNo) +
                              "\") is the commitment\n"
                        : "  commitment NOT matched: the stored seed does not give the commitment\n");
            if (rec.value("unfairTest", false))
                out << "  warning: this server ran with --unfair-test and dealt from another seed than the "
                       "one committed to; its players were dealt other cards than these\n";
        }

        // What the variation derives: the table card's role, wild and burst cards, each hand's value.
        engine::HandRules rules = variation->rules;
        std::vector<engine::Card> table;
        for (int c : dealt.tableCards) table.push_back(CardOf(c));
        // The rank is added to the wild ranks the variation already has, and does not replace
        // them. With a seven on the table, the sevens in each hand become wild as well.
        if (!table.empty() && variation->tableCard == engine::TableCardRole::Joker)
            rules.wildRanks |= engine::HandRules::rankBit(table.front().rank);
        if (!table.empty() && variation->tableCard == engine::TableCardRole::Burst)
            rules.burstRanks |= engine::HandRules::rankBit(table.front().rank);
        out << "cards, dealt from the seat after the dealer:\n";
        for (int seat : order) {
            std::vector<engine::Card> hand;
            for (int c : dealt.hands.at(seat)) hand.push_back(CardOf(c));
            // Sets the isJoker and isBurst marks that the notes below are built from, so it has to
            // come before the loop over the hand.
            engine::markCards(hand, rules);
            const engine::HandValue value = engine::evaluate(hand, rules);
            std::string notes;
            std::vector<engine::Card> wild, burst;
            for (const auto& c : hand) {
                if (c.isJoker) wild.push_back(c);
                if (c.isBurst) burst.push_back(c);
            }
            if (!wild.empty()) notes += "; wild " + CardsText(wild);
            if (!burst.empty()) notes += "; burst " + CardsText(burst);
            // The open cards are the last ones of the hand: with 3 cards and openCards 1, the
            // third is shown. The upper limit keeps the iterator from moving in front of the first
            // card.
            if (variation->openCards > 0 && variation->openCards <= static_cast<int>(hand.size()))
                notes += std::string("; face up") + (variation->openToOthersOnly ? " to the others " : " ") +
                         CardsText({hand.end() - variation->openCards, hand.end()});
            if (variation->rules.ranking == engine::Ranking::Points999)
                notes += "; " + std::to_string(value.displayValue) + " points";
            else
                notes += std::string("; ") + (wild.empty() ? "" : "plays as ") + HandName(value.type);
            // Shows the cards the hand was counted with whenever the engine says they differ from
            // those dealt.
            if (value.modified) notes += " (" + CardsText(value.cards) + ")";
            out << "  " << SeatName(seats, seat) << ": " << CardsText(hand) << notes << '\n';
        }
        for (const auto& c : table)
            out << "  table card: " << engine::cardText(c)
                << (variation->tableCard == engine::TableCardRole::Joker ? " (joker: its rank is wild)"
                    : variation->tableCard == engine::TableCardRole::Burst
                        ? " (burst: a hand of its rank loses)"
                        : "")
                << '\n';

        // The stakes and pay-outs in order, and the pot: staked in, paid (or returned) out.
        if (!row->hasResult || !row->result.is_object()) throw Damaged("the deal's result is missing");
        // The cards have been printed by now, so a deal with a damaged result still shows its
        // hands.
        const Json& moves = Field(row->result, "moves");
        if (!moves.is_array()) throw Damaged("moves is not a list");
        out << "stakes and pay-outs, in order:\n";
        std::int64_t staked = 0, paid = 0, returned = 0, botStakes = 0, botWins = 0;
        std::map<std::int64_t, std::int64_t> personStakes, personPaid;
        for (const Json& m : moves) {
            const std::string kind = TextField(m, "kind");
            const int seat = static_cast<int>(IntField(m, "seat"));
            const std::int64_t user = IntField(m, "userId"), amount = IntField(m, "amount");
            // The direction comes from the kind of move, so amounts are stored without a sign. A
            // negative one would turn a stake into a payment unnoticed.
            if (amount < 0) throw Damaged("a negative amount");
            // Only people are compared user by user with the ledger, and they are recognised by a
            // user id above 0.
            const bool person = user > 0;
            if (kind == "boot" || kind == "bet") {
                staked += amount;
                (person ? personStakes[user] : botStakes) += amount;
                const std::string note = kind == "boot" ? "boot" : m.value("note", std::string("bet"));
                out << "  " << SeatName(seats, seat) << " stakes " << amount << " (" << note << ")\n";
            } else if (kind == "win") {
                paid += amount;
                (person ? personPaid[user] : botWins) += amount;
                out << "  " << SeatName(seats, seat) << " wins " << amount << '\n';
            } else if (kind == "return") {
                // Refunds go into the same per-user total as wins because ReadPot also puts both
                // into paid. They are kept apart only for the pot line.
                returned += amount;
                (person ? personPaid[user] : botWins) += amount;
                out << "  " << SeatName(seats, seat) << " gets back " << amount << " (deal called off)\n";
            }
        }
        int problems = 0;
        // With 300 staked and 300 paid, the line reads "pot 300: paid out 300". The part about
        // returns appears only when something was returned.
        out << "  pot " << staked << ": paid out " << paid << (returned ? ", returned " : "")
            << (returned ? std::to_string(returned) : std::string()) << '\n';
        if (row->potDeal) {
            const PotAccount pot = ReadPot(db, row->potDeal);
            std::int64_t peopleIn = 0, peopleOut = 0;
            for (const auto& [user, chips] : pot.stakes) peopleIn += chips;
            for (const auto& [user, chips] : pot.paid) peopleOut += chips;
            out << "  the pot's account in the ledger (open deal " << row->potDeal << ", " << pot.rows
                << " rows): the people's stakes " << peopleIn << " and wins " << peopleOut
                << ", the house's bots in " << pot.houseIn << " and out " << pot.houseOut << "; it sums to "
                << pot.sum << '\n';
            auto report = [&](const std::string& what) {
                out << "problem: " << what << '\n';
                ++problems;
            };
            if (pot.sum != 0) report("the pot's account does not sum to zero");
            // Comparing the maps also compares their keys, so a user found on one side only is a
            // difference, even with an amount of 0.
            if (pot.stakes != personStakes) report("the people's stakes differ from the pot's account");
            if (pot.paid != personPaid) report("the people's wins differ from the pot's account");
        } else {
            out << "  no person staked in this deal: the pot has no account in the ledger\n";
        }
        // The pay-outs are not held against the stakes in this state, because the pot went to the
        // house's bots. Problems found in the ledger above still count.
        if (row->state == "left without people") {
            out << "  every person left during the deal: the pot of " << staked
                << " went to the house's bots\n";
        } else if (staked != paid + returned) {
            out << "problem: " << staked << " staked but " << paid + returned << " paid out\n";
            ++problems;
        }
        if (!commitmentOk) out << "seed NOT matched: these are not the cards the commitment promised\n";
        if (problems) out << "pot NOT balanced\n";
        if (problems || !commitmentOk) return 1;
        out << "pot balanced\n";
        return 0;
    } catch (const Damaged& e) {
        err << where << ": the stored record is damaged (" << e.what() << ")\n";
        return 1;
    } catch (const Json::exception& e) {
        // Raised by the JSON library itself, for instance when "private" holds a text where a
        // boolean is expected. It is reported like Damaged, so the caller sees one kind of
        // failure.
        err << where << ": the stored record is damaged (" << e.what() << ")\n";
        return 1;
    }
}

}  // namespace

// Expects args[0] to exist, and treats a command other than "deals" as a replay. A missing, extra
// or malformed id gives the usage code 2, while a well-formed id without a row gives 1 from
// Replay.
int RunDealCommand(Database& db, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args[0] == "deals") return ListDeals(db, args, out, err);
    const auto id = args.size() == 2 ? ParseInt(args[1]) : std::nullopt;
    if (!id || *id < 1) {
        err << "replay needs a deal id (a whole number from 1; admin deals lists them)\n";
        return 2;
    }
    return Replay(db, *id, out, err);
}

}  // namespace mirvo::server::deals
