#pragma once

// The table screen's merge of an update into the held JSON record, kept here as the reference the typed
// merge is checked against.

#include <initializer_list>

#include "mirvo/chips/Chips.h"
#include "mirvo/model/Decoded.h"

namespace mirvo::model::test {

// True for a chip amount the decoders refuse: negative, beyond 2^53 - 1, or no number (a null is read as 0).
inline bool RefusedAmount(const Json& v) {
    const ChipsRead r = ReadChips(v);
    if (r.error == ChipsError::Missing) return false;
    if (r.ok() || r.error == ChipsError::Fraction) return r.value > (Chips{1} << 53) - 1;
    return true;
}

// The update without the amounts its decoder refuses, which leave the held values as they were.
inline Json DropRefusedAmounts(Json update) {
    auto drop = [](Json& object, std::initializer_list<const char*> keys) {
        if (!object.is_object()) return;
        for (const char* k : keys) {
            if (object.contains(k) && RefusedAmount(object[k])) object.erase(k);
        }
    };
    drop(update, {"bet", "pot", "boot", "blind", "chaal", "potValue", "betAmount"});
    if (update.is_object() && update.contains("players") && update["players"].is_structured()) {
        for (Json& entry : update["players"]) {
            drop(entry, {"balance", "out_balance", "total_bet_amount", "total_won_amount"});
            if (entry.is_object() && entry.contains("computeVal"))
                drop(entry["computeVal"], {"blind", "chaal", "raise", "show", "sideshow"});
        }
    }
    return update;
}

inline void ReferenceMerge(Json& res, const Json& update) {
    if (!update.is_object()) return;
    if (!res.is_object()) res = Json::object();
    for (auto it = update.begin(); it != update.end(); ++it) {
        if (it.key() != "players") {
            res[it.key()] = it.value();
            continue;
        }
        if (!it.value().is_object()) continue;
        Json& players = res["players"];
        if (!players.is_object()) players = Json::object();
        for (auto e = it.value().begin(); e != it.value().end(); ++e) {
            if (!e.value().is_object()) continue;
            Json& target = players[e.key()];
            if (!target.is_object()) target = Json::object();
            for (auto field = e.value().begin(); field != e.value().end(); ++field) {
                if (field.key() == "computeVal" && field.value().is_object() &&
                    target.contains("computeVal") && target["computeVal"].is_object()) {
                    for (auto c = field.value().begin(); c != field.value().end(); ++c)
                        target["computeVal"][c.key()] = c.value();
                } else {
                    target[field.key()] = field.value();
                }
            }
        }
    }
}

}  // namespace mirvo::model::test
