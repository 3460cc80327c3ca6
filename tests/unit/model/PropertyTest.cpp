// Seeded random records and updates: decoding never fails, merging is idempotent, an empty update changes
// nothing, the typed merge reads exactly like the JSON merge it replaces, and an encoded state reads back.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ReferenceMerge.h"
#include "mirvo/model/TableEvents.h"

namespace mirvo::model {
namespace {

// Source of random JSON shaped like table records, with wrong kinds mixed in at each level. All
// methods draw from one generator, so adding, removing or reordering a draw changes every value
// made after it.
class Gen {
  public:
    explicit Gen(std::uint32_t seed) : rng_(seed) {}

    // Both bounds of the distribution are inclusive, so the result is 0 to n - 1, and n must be at
    // least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(int percent) { return Pick(100) < percent; }

    // A value for any field: mostly what the server sends, sometimes not.
    Json Scalar() {
        // Seven of the ten draws pick an odd kind; 7, 8 and 9 fall to the default, a plain whole
        // number.
        switch (Pick(10)) {
            case 0:
                return nullptr;
            case 1:
                return Chance(50);
            case 2:
                // Steps of a quarter: a draw of 7 gives 1.75, a draw of 8 gives 2.0, so both real
                // fractions and whole numbers stored as floating point occur.
                return Pick(2000) / 4.0;
            case 3:
                return std::to_string(Pick(500));
            case 4:
                return Pick(3) == 0 ? "true" : (Chance(50) ? "null" : "x");
            case 5:
                // Zero is possible here too, so this is not always a negative amount.
                return -Pick(50);
            case 6:
                return Json::array({Pick(5)});
            default:
                return Pick(20000);
        }
    }

    Json Card() {
        if (Chance(10)) return Scalar();
        // The members of a braced list are evaluated left to right, which keeps the order of the
        // draws fixed.
        return {{"rank", Pick(15)}, {"suit", Pick(4)}, {"visibility", Pick(2)}, {"isJoker", Chance(10)}};
    }

    Json Cards() {
        if (Chance(15)) return Scalar();
        Json a = Json::array();
        for (int i = Pick(4); i > 0; --i) a.push_back(Card());
        return a;
    }

    Json Hand() {
        if (Chance(15)) return Scalar();
        Json h = Json::object();
        if (Chance(80)) h["playerHands"] = Cards();
        if (Chance(80)) {
            Json f = Json::object();
            if (Chance(70)) f["cards"] = Cards();
            // The flag is sent as text here, not as a JSON boolean.
            if (Chance(70)) f["modifiedHand"] = Chance(50) ? "true" : "false";
            if (Chance(70)) f["handType"] = Pick(10);
            if (Chance(50)) f["displayValue"] = Scalar();
            h["finalHands"] = Chance(90) ? f : Scalar();
        }
        return h;
    }

    Json ComputeVal() {
        if (Chance(15)) return Scalar();
        Json c = Json::object();
        for (const char* k : {"blind", "chaal", "raise", "show", "sideshow"})
            if (Chance(60)) c[k] = Chance(80) ? Json(Pick(100) * 100) : Scalar();
        return c;
    }

    // A player entry with a random part of its fields.
    Json Entry(int id) {
        Json e = Json::object();
        static const char* kFields[] = {"table_id",         "user_id",
                                        "username",         "avatar",
                                        "balance",          "mode",
                                        "lastAction",       "isCardSeen",
                                        "isShowPossible",   "isSideShowPossible",
                                        "blindCnt",         "autoPackedCnt",
                                        "out_balance",      "hands_played",
                                        "hands_won",        "total_bet_count",
                                        "total_bet_amount", "total_won_amount",
                                        "round_user_id"};
        // The id is missing in a fifth of the entries and is a stray value in about 8 of 100, so
        // the key in "players" and the id inside can disagree.
        if (Chance(80)) e["id"] = Chance(90) ? Json(id) : Scalar();
        for (const char* f : kFields) {
            // Each field is left out more often than not, so an update touches part of a seat and
            // the merge has to keep the rest.
            if (!Chance(40)) continue;
            // Copied to a string so that the comparison below looks at the text and not at
            // pointers.
            const std::string field = f;
            if (field == "mode")
                e[f] = Chance(80)
                           ? Json(std::vector<const char*>{"playing", "packed", "exit", "waiting"}[Pick(4)])
                           : Scalar();
            else
                e[f] = Scalar();
        }
        if (Chance(50)) e["computeVal"] = ComputeVal();
        if (Chance(25)) e["cards"] = Hand();
        return e;
    }

    // "players" with ids from a small range, so that updates meet held seats; `objectsOnly` keeps every
    // entry an object (a held record as the server builds it).
    Json Players(bool objectsOnly, bool allowList) {
        if (!objectsOnly && Chance(8)) return Scalar();
        const bool list = allowList && Chance(10);
        Json p = list ? Json::array() : Json::object();
        for (int i = Pick(7); i > 0; --i) {
            // With up to six entries over ids 1 to 8 the same id can come up twice: in an object
            // the later entry replaces the earlier, in a list both stay.
            const int id = 1 + Pick(8);
            Json e = (!objectsOnly && Chance(10)) ? Scalar() : Entry(id);
            if (list)
                p.push_back(std::move(e));
            else
                p[std::to_string(id)] = std::move(e);
        }
        return p;
    }

    Json Record(bool objectsOnly, bool allowList) {
        Json r = Json::object();
        static const char* kFields[] = {"currentPlayerId",
                                        "dealerId",
                                        "actionPlayerId",
                                        "potValue",
                                        "betAmount",
                                        "ownerId",
                                        "preSideShowRequest",
                                        "isLimit",
                                        "bet",
                                        "pot",
                                        "boot",
                                        "blind",
                                        "chaal",
                                        "variationCode",
                                        "dealType",
                                        "dealCardCount"};
        for (const char* f : kFields)
            if (Chance(35)) r[f] = Chance(70) ? Json(Pick(9)) : Scalar();
        if (Chance(85)) r["players"] = Players(objectsOnly, allowList);
        return r;
    }

  private:
    // The engine's sequence is fixed by the standard but the distribution's is not, so the same
    // seed may give other records under another standard library.
    std::mt19937 rng_;
};

TEST(ModelProperties, RandomRecordsAndUpdatesKeepTheMergeLaws) {
    Gen gen(20240613);
    for (int round = 0; round < 3000; ++round) {
        // The held record has only objects as player entries, while the update may hold anything,
        // down to a bare scalar in place of the whole payload.
        const Json record = gen.Record(true, true);
        const Json payload = gen.Chance(5) ? gen.Scalar() : gen.Record(false, true);
        // Prints both inputs on a failure, so a failing round can be replayed without running the
        // ones before it.
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << "\nrecord " << record.dump() << "\nupdate " << payload.dump());
        const TableState held = DecodeTableState(record).value;
        const ActionUpdate update = DecodeActionUpdate(payload).value;

        const TableState once = Merge(held, update);
        ASSERT_EQ(Merge(once, update), once) << "merging twice is merging once";
        ASSERT_EQ(Merge(held, ActionUpdate{}), held) << "an empty update is the identity";

        Json merged = record;
        // Refused amounts are dropped first because the JSON merge copies whatever it is given.
        // With 500 held and an update of -5, the typed merge keeps 500, while a plain copy would
        // store -5, which then reads as 0.
        test::ReferenceMerge(merged, test::DropRefusedAmounts(payload));
        ASSERT_EQ(once, DecodeTableState(merged).value) << "reads like the JSON merge, read afterwards";
        // An update turned into a state on its own must equal the same payload read as a full
        // record, so the two decoders cannot drift apart.
        ASSERT_EQ(ToTableState(update), DecodeTableState(payload).value);
        ASSERT_EQ(DecodeTableState(EncodeTableState(once)).value, once) << "the encoded state reads back";

        const Recalculate recalc = DecodeRecalculate(gen.Record(false, true)).value;
        // A recalculation may change seats but neither adds nor removes any, even when its payload
        // names players who are not held, and applying it twice is the same as once.
        const TableState recalculated = ApplyRecalculate(once, recalc);
        ASSERT_EQ(ApplyRecalculate(recalculated, recalc), recalculated);
        ASSERT_EQ(recalculated.seats.size(), once.seats.size());

        for (TableMode mode : {TableMode::PureTeenPatti, TableMode::Variations, TableMode::PrivateTable}) {
            const ActionResult r = ApplyAction(held, update, 12, mode);
            // Of the three modes only PureTeenPatti returns the merged state as held; the other
            // two must give the held state back unchanged.
            ASSERT_EQ(r.held, mode == TableMode::PureTeenPatti ? once : held);
        }
        (void)DeriveRoundWinner(once);
        (void)DecodeAllCards(payload);
        (void)DecodeCardSeen(payload);
        (void)DecodeSideShowResponse(payload);
    }
}

}  // namespace
}  // namespace mirvo::model
