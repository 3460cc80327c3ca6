#pragma once

// The table screen's merge of an update into the held JSON record, kept here as the reference the typed
// merge is checked against.

#include "mirvo/model/Decoded.h"

namespace mirvo::model::test {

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
