/*
 * Parses one input as JSON, runs the event decoders on it and then tests laws of the state merge.
 * The parsed value is viewed as a record, a payload and a recalculation payload; their typed forms
 * flow through Merge, ApplyRecalculate and ApplyAction. A law that fails goes to Require, which
 * prints its name and aborts, so the fuzzer or the replay sees a crash.
 */
#include "ModelFuzzEntry.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "InPlaceCheck.h"
#include "ReferenceMerge.h"
#include "mirvo/model/TableEvents.h"
#include "mirvo/protocol/Codec.h"

namespace mirvo::model {
namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "model law broken: %s\n", what);
        std::abort();
    }
}

// The typed state drops player entries that are not objects, where the JSON record kept their places.
bool EntriesAreObjects(const Json& record) {
    // A missing or scalar players value has no entries to lose and passes. For an object the loop
    // visits its values, so a players value of {"a":1} returns false.
    const Json* players = record.is_object() && record.contains("players") ? &record["players"] : nullptr;
    if (!players || !players->is_structured()) return true;
    for (const Json& e : *players)
        if (!e.is_object()) return false;
    return true;
}

// The results are dropped: what is tested here is that arbitrary JSON makes no decoder crash or
// throw.
void DecodeEveryEvent(const Json& p) {
    (void)DecodeTableInit(p);
    (void)DecodeRoundInit(p);
    (void)DecodeTimer(p);
    (void)DecodeRoundComplete(p);
    (void)DecodeAllCards(p);
    (void)DecodeTableCards(p);
    (void)DecodeSetCards(p);
    (void)DecodeCardSeen(p);
    (void)DecodeCardSeenPlayer(p);
    (void)DecodeFaceUp(p);
    (void)DecodeSideShowRequest(p);
    (void)DecodeSideShowResponse(p);
    (void)DecodeSeatInResponse(p);
    (void)DecodeSeatInBroadcast(p);
    (void)DecodeLeftTable(p);
    (void)DecodeSeatLost(p);
    (void)DecodeLeaveSwitchedPlayer(p);
    (void)DecodeChat(p);
    (void)DecodeAnimationBroadcast(p);
    (void)DecodeDealerMsg(p);
    (void)DecodeOpenVariationPopup(p);
    (void)DecodeVariationPopupTimer(p);
    (void)DecodeChangedVariation(p);
    (void)DecodePurchaseChips(p);
}

}  // namespace

void CheckModelInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Read as the client reads a payload (its parser, its depth cap): refused text stops here cheaply.
    auto parsed = protocol::ParseJson(text);
    if (!parsed) return;
    const Json input = std::move(parsed).value();
    // With [r, u] the record is r, the payload is u and the recalculation is the whole list; with
    // [r] the whole list takes all three roles.
    const bool triple = input.is_array() && input.size() >= 2;
    const Json& record = triple ? input[0] : input;
    const Json& payload = triple ? input[1] : input;
    const Json& recalcPayload = triple && input.size() >= 3 ? input[2] : input;

    DecodeEveryEvent(payload);
    // Read in place, every decoder gives what it gives from the tree (the payload's own text when it is the
    // whole input, so its spacing, escapes and number forms are read as sent).
    const std::string payloadText = triple ? protocol::DumpJson(payload) : std::string(text);
    // A split payload was written out anew, so it is compared only if the parser takes that text
    // back; unsplit text has already been parsed above.
    if (!triple || protocol::ParseJson(payloadText))
        Require(test::FirstInPlaceMismatch(payloadText).empty(), "in-place decoding differs");
    const TableState held = DecodeTableState(record).value;
    const ActionUpdate update = DecodeActionUpdate(payload).value;
    const TableState once = Merge(held, update);
    Require(Merge(once, update) == once, "merging twice differs from merging once");
    Require(Merge(held, ActionUpdate{}) == held, "an empty update changed the state");
    Require(ToTableState(update) == DecodeTableState(payload).value, "an update read whole differs");
    if (EntriesAreObjects(record)) {
        // The reference merge edits JSON in place, so it gets a copy and input stays intact. Its
        // result is decoded afterwards, which lets both paths be compared as typed states.
        Json merged = record;
        test::ReferenceMerge(merged, test::DropRefusedAmounts(payload));
        Require(DecodeTableState(merged).value == once, "the typed merge differs from the JSON merge");
    }
    const Recalculate recalc = DecodeRecalculate(recalcPayload).value;
    const TableState recalculated = ApplyRecalculate(once, recalc);
    Require(ApplyRecalculate(recalculated, recalc) == recalculated, "a recalculation is not idempotent");
    Require(recalculated.seats.size() == once.seats.size(), "a recalculation changed the seats");
    for (int dealType : {0, kFullRecordDealType}) {
        for (TableMode mode : {TableMode::PureTeenPatti, TableMode::Variations, TableMode::PrivateTable}) {
            // When ActionIsWholeRecord holds, the held state must come back untouched; otherwise
            // it must equal the plain merge.
            const ActionResult r = ApplyAction(held, update, dealType, mode);
            Require(r.held == (ActionIsWholeRecord(dealType, mode) ? held : once), "the action rule broke");
        }
    }
    (void)DeriveRoundWinner(once);
}

}  // namespace mirvo::model
