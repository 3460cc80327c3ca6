#pragma once

// Every table decoder applied to one payload twice: from its tree and in place from a reader. Shared by the
// model's tests and its fuzz target.

#include <set>
#include <string>
#include <string_view>

#include "mirvo/model/TableEvents.h"
#include "mirvo/protocol/Codec.h"
#include "mirvo/protocol/JsonReader.h"

namespace mirvo::model::test {

// True when an object of the text names a key twice (the reader's next value, read whole).
inline bool RepeatsAKey(protocol::JsonReader& r) {
    switch (r.Peek()) {
        case protocol::JsonKind::Object: {
            r.EnterObject();
            std::set<std::string> keys;
            std::string_view key;
            bool repeats = false;
            while (r.NextMember(key)) {
                repeats = !keys.insert(std::string(key)).second || repeats;
                repeats = RepeatsAKey(r) || repeats;
            }
            return repeats;
        }
        case protocol::JsonKind::Array: {
            r.EnterArray();
            bool repeats = false;
            while (r.NextItem()) repeats = RepeatsAKey(r) || repeats;
            return repeats;
        }
        default:
            r.Skip();
            return false;
    }
}

// The name of the first decoder whose two results differ, or that left the reader failed or not at the end
// of a valid payload; empty when all agree. `text` must be valid JSON (checked by the caller).
inline std::string FirstInPlaceMismatch(std::string_view text) {
    auto tree = protocol::ParseJson(text);
    if (!tree) return "payload is not valid json";
    const Json& payload = *tree;
    // A key sent twice counts with its last value both ways; in place, the first value's warnings are
    // logged too, so warnings are compared only for texts without one.
    protocol::JsonReader scan(text, protocol::Limits{}.maxJsonDepth);
    const bool compareWarnings = !RepeatsAKey(scan);
    std::string mismatch;
    auto check = [&](const char* name, auto decode) {
        if (!mismatch.empty()) return;
        protocol::JsonReader reader(text, protocol::Limits{}.maxJsonDepth);
        const auto inPlace = decode(reader);
        const bool finished = reader.Finish();
        const auto fromTree = decode(payload);
        if (!finished || !(inPlace == fromTree)) mismatch = name;
    };
    auto checkDecoded = [&](const char* name, auto decode) {
        if (!mismatch.empty()) return;
        protocol::JsonReader reader(text, protocol::Limits{}.maxJsonDepth);
        const auto inPlace = decode(reader);
        const bool finished = reader.Finish();
        const auto fromTree = decode(payload);
        if (!finished || !(inPlace.value == fromTree.value) ||
            (compareWarnings && inPlace.warnings != fromTree.warnings))
            mismatch = name;
    };
#define MIRVO_BOTH(kind, Name) kind(#Name, [](auto& in) { return Name(in); })
    MIRVO_BOTH(checkDecoded, DecodeTableInit);
    MIRVO_BOTH(checkDecoded, DecodeRoundInit);
    MIRVO_BOTH(checkDecoded, DecodeAction);
    MIRVO_BOTH(checkDecoded, DecodeRecalculate);
    MIRVO_BOTH(checkDecoded, DecodeTableState);
    MIRVO_BOTH(check, DecodeTimer);
    MIRVO_BOTH(checkDecoded, DecodeRoundComplete);
    MIRVO_BOTH(check, DecodeAllCards);
    MIRVO_BOTH(check, DecodeTableCards);
    MIRVO_BOTH(check, DecodeSetCards);
    MIRVO_BOTH(checkDecoded, DecodeCardSeen);
    MIRVO_BOTH(check, DecodeCardSeenPlayer);
    MIRVO_BOTH(check, DecodeFaceUp);
    MIRVO_BOTH(checkDecoded, DecodeSideShowRequest);
    MIRVO_BOTH(check, DecodeSideShowResponse);
    MIRVO_BOTH(check, DecodeSeatInResponse);
    MIRVO_BOTH(check, DecodeSeatInBroadcast);
    MIRVO_BOTH(check, DecodeLeftTable);
    MIRVO_BOTH(check, DecodeSeatLost);
    MIRVO_BOTH(check, DecodeLeaveSwitchedPlayer);
    MIRVO_BOTH(check, DecodeChat);
    MIRVO_BOTH(checkDecoded, DecodeAnimationBroadcast);
    MIRVO_BOTH(check, DecodeDealerMsg);
    MIRVO_BOTH(check, DecodeOpenVariationPopup);
    MIRVO_BOTH(check, DecodeVariationPopupTimer);
    MIRVO_BOTH(check, DecodeChangedVariation);
    MIRVO_BOTH(checkDecoded, DecodePurchaseChips);
#undef MIRVO_BOTH
    return mismatch;
}

}  // namespace mirvo::model::test
