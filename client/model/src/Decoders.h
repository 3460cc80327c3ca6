#pragma once

// The decoders of the table records as templates over the input (see Generic.h): a tree (`const Json`) or a
// value read in place (`gen::Value`). Each visits an object's members once, in order; a member that repeats
// takes its last value (an object or list member is decoded afresh), as in a tree, where a repeated key keeps
// its first place and its last value.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Generic.h"
#include "mirvo/model/TableEvents.h"

namespace mirvo::model::gen {

// "balance of player 3"; built only for a warning.
struct SeatWhat {
    std::string_view field;
    std::string_view key;
    std::string operator()() const {
        std::string out(field);
        out += " of player ";
        out += key.empty() ? std::string_view("(listed)") : key;
        return out;
    }
};

// A chip amount as read, judged once the text naming it is known.
template <class V>
ChipsRead ReadAmount(V& v) {
    const JsonKind kind = KindOf(v);
    if (kind == JsonKind::Array || kind == JsonKind::Object)
        return ChipsRead{0, ChipsError::NotANumber, DumpOf(v)};
    return ChipsOfScalar(ScalarOf(v));
}

// The checks of CheckedChips on an amount already read; `what` is text or a callable making it.
template <class W>
std::optional<Chips> Judge(ChipsRead r, const W& what, Warnings& warnings) {
    if (r.error == ChipsError::Missing) return Chips{0};
    if ((r.ok() || r.error == ChipsError::Fraction) && r.value > kMaxWireChips)
        r = ChipsRead{0, ChipsError::OutOfRange, std::to_string(r.value)};
    if (r.ok()) return r.value;
    if constexpr (std::is_invocable_v<W>) {
        warnings.push_back(r.Describe(what()));
    } else {
        warnings.push_back(r.Describe(what));
    }
    if (r.error == ChipsError::Fraction) return r.value;
    return std::nullopt;
}

template <class V, class W>
std::optional<Chips> Amount(V& v, const W& what, Warnings& warnings) {
    return Judge(ReadAmount(v), what, warnings);
}

template <class V>
Card CardOf(V& card) {
    Card c;
    Members(card, [&](std::string_view key, auto& v) {
        if (Is(key, "rank")) {
            c.rank = Int(v);
        } else if (Is(key, "suit")) {
            c.suit = Int(v);
        } else if (Is(key, "visibility")) {
            c.visibility = Int32(v);
        } else if (Is(key, "isJoker")) {
            c.isJoker = Bool(v);
        } else if (Is(key, "isBurst")) {
            c.isBurst = Bool(v);
        }
    });
    return c;
}

template <class V>
std::vector<Card> CardsOf(V& list) {
    std::vector<Card> out;
    Items(list, [&](auto& item) { out.push_back(CardOf(item)); });
    return out;
}

template <class V>
FinalHands FinalHandsOf(V& finalHands) {
    FinalHands f;
    Members(finalHands, [&](std::string_view key, auto& v) {
        if (Is(key, "cards")) {
            f.cards = CardsOf(v);
        } else if (Is(key, "modifiedHand")) {
            f.modifiedHand = Text(v) == "true";
        } else if (Is(key, "displayValue")) {
            f.displayValue = Float(v);
        } else if (Is(key, "handType")) {
            f.handType = Int32(v);
        }
    });
    return f;
}

template <class V>
HandCards HandCardsOf(V& cards) {
    HandCards h;
    Members(cards, [&](std::string_view key, auto& v) {
        if (Is(key, "playerHands")) {
            if (KindOf(v) == JsonKind::Array) {
                h.playerHands = CardsOf(v);
            } else {
                h.playerHands.reset();
            }
        } else if (Is(key, "finalHands")) {
            h.finalHands = FinalHandsOf(v);
        }
    });
    return h;
}

template <class V>
SeatUpdate SeatUpdateOf(V& entry, std::string key, Warnings& w) {
    SeatUpdate u;
    Members(entry, [&](std::string_view name, auto& v) {
        const auto what = [&](std::string_view field) { return SeatWhat{field, key}; };
        if (Is(name, "id")) {
            u.id = Int32(v);
        } else if (Is(name, "table_id")) {
            u.tableId = Int32(v);
        } else if (Is(name, "user_id")) {
            u.userId = Int32(v);
        } else if (Is(name, "username")) {
            u.userName = Text(v);
        } else if (Is(name, "avatar")) {
            u.avatar = Text(v);
        } else if (Is(name, "balance")) {
            u.balance = Amount(v, what("balance"), w);
        } else if (Is(name, "mode")) {
            u.mode = Text(v);
        } else if (Is(name, "lastAction")) {
            u.lastAction = Text(v);
        } else if (Is(name, "isCardSeen")) {
            u.isCardSeen = Bool(v);
        } else if (Is(name, "isShowPossible")) {
            u.isShowPossible = Bool(v);
        } else if (Is(name, "isSideShowPossible")) {
            u.isSideShowPossible = Bool(v);
        } else if (Is(name, "blindCnt")) {
            u.blindCnt = Int32(v);
        } else if (Is(name, "autoPackedCnt")) {
            u.autoPackedCnt = Int32(v);
        } else if (Is(name, "computeVal")) {
            if (KindOf(v) == JsonKind::Object) {
                ComputeValUpdate c;
                Members(v, [&](std::string_view field, auto& cv) {
                    if (Is(field, "blind")) {
                        c.blind = Amount(cv, what("computeVal.blind"), w);
                    } else if (Is(field, "chaal")) {
                        c.chaal = Amount(cv, what("computeVal.chaal"), w);
                    } else if (Is(field, "raise")) {
                        c.raise = Amount(cv, what("computeVal.raise"), w);
                    } else if (Is(field, "show")) {
                        c.show = Amount(cv, what("computeVal.show"), w);
                    } else if (Is(field, "sideshow")) {
                        c.sideShow = Amount(cv, what("computeVal.sideshow"), w);
                    }
                });
                u.computeVal = std::optional<ComputeValUpdate>(c);
            } else {
                u.computeVal = std::optional<ComputeValUpdate>();
            }
        } else if (Is(name, "cards")) {
            u.cards = KindOf(v) == JsonKind::Object ? std::optional<HandCards>(HandCardsOf(v))
                                                    : std::optional<HandCards>();
        } else if (Is(name, "out_balance")) {
            u.outBalance = Amount(v, what("out_balance"), w);
        } else if (Is(name, "hands_played")) {
            u.handsPlayed = Int32(v);
        } else if (Is(name, "hands_won")) {
            u.handsWon = Int32(v);
        } else if (Is(name, "total_bet_count")) {
            u.totalBetCount = Int32(v);
        } else if (Is(name, "total_bet_amount")) {
            u.totalBetAmount = Amount(v, what("total_bet_amount"), w);
        } else if (Is(name, "total_won_amount")) {
            u.totalWonAmount = Amount(v, what("total_won_amount"), w);
        } else if (Is(name, "round_user_id")) {
            u.roundUserId = Int32(v);
        }
    });
    u.key = std::move(key);
    return u;
}

// The object entries of a "players" object (by key) or list, in order, each with its key (empty in a list).
// An entry that is not an object is left out with a warning. `entries` gets the number of entries of any
// kind. The warnings of an object's entries are kept per entry, so that a repeated key's replaced entry
// takes its own along.
template <class V>
std::vector<SeatUpdate> SeatUpdatesOf(V& players, Warnings& warnings, std::size_t* entries = nullptr) {
    std::vector<SeatUpdate> out;
    const JsonKind kind = KindOf(players);
    if (kind == JsonKind::Array) {
        std::size_t n = 0;
        Items(players, [&](auto& item) {
            ++n;
            const JsonKind k = KindOf(item);
            if (k != JsonKind::Object) {
                warnings.push_back(std::string("Player entry (listed) of type ") + protocol::ToString(k) +
                                   " ignored");
                return;
            }
            out.push_back(SeatUpdateOf(item, std::string(), warnings));
        });
        if (entries) *entries = n;
        return out;
    }
    if (kind != JsonKind::Object) {
        if (entries) *entries = 0;
        return out;
    }
    struct Slot {
        std::string key;
        std::optional<SeatUpdate> seat;
        Warnings warnings;
    };
    std::vector<Slot> slots;
    Members(players, [&](std::string_view key, auto& v) {
        Slot* slot = nullptr;
        for (Slot& s : slots) {
            if (s.key == key) {
                slot = &s;
                slot->seat.reset();
                slot->warnings.clear();
                break;
            }
        }
        if (!slot) {
            slots.push_back(Slot{std::string(key), std::nullopt, {}});
            slot = &slots.back();
        }
        const JsonKind k = KindOf(v);
        if (k != JsonKind::Object) {
            slot->warnings.push_back("Player entry " + slot->key + " of type " + protocol::ToString(k) +
                                     " ignored");
            return;
        }
        slot->seat = SeatUpdateOf(v, slot->key, slot->warnings);
    });
    if (entries) *entries = slots.size();
    out.reserve(slots.size());
    for (Slot& s : slots) {
        for (std::string& line : s.warnings) warnings.push_back(std::move(line));
        if (s.seat) out.push_back(std::move(*s.seat));
    }
    return out;
}

// One member of a partial table record; false when `key` is not one of its fields.
template <class V>
bool ActionMember(ActionUpdate& u, Warnings& w, std::string_view key, V& v, std::size_t* entries) {
    if (Is(key, "bet")) {
        u.bet = Amount(v, "bet", w);
    } else if (Is(key, "pot")) {
        u.pot = Amount(v, "pot", w);
    } else if (Is(key, "boot")) {
        u.boot = Amount(v, "boot", w);
    } else if (Is(key, "blind")) {
        u.blind = Amount(v, "blind", w);
    } else if (Is(key, "chaal")) {
        u.chaal = Amount(v, "chaal", w);
    } else if (Is(key, "isLimit")) {
        u.isLimit = Int(v) == 1;
    } else if (Is(key, "potValue")) {
        u.potValue = Amount(v, "potValue", w);
    } else if (Is(key, "betAmount")) {
        u.betAmount = Amount(v, "betAmount", w);
    } else if (Is(key, "currentPlayerId")) {
        u.currentPlayerId = Int32(v);
    } else if (Is(key, "dealerId")) {
        u.dealerId = Int32(v);
    } else if (Is(key, "actionPlayerId")) {
        u.actionPlayerId = Int32(v);
    } else if (Is(key, "ownerId")) {
        u.ownerId = Int32(v);
    } else if (Is(key, "preSideShowRequest")) {
        u.preSideShowRequest = Bool(v);
    } else if (Is(key, "variationCode")) {
        u.variationCode = Text(v);
    } else if (Is(key, "dealType")) {
        u.dealType = Int32(v);
    } else if (Is(key, "dealCardCount")) {
        u.dealCardCount = Int32(v);
    } else if (Is(key, "players")) {
        const JsonKind kind = KindOf(v);
        u.playersShape = kind == JsonKind::Object  ? PlayersShape::Keyed
                         : kind == JsonKind::Array ? PlayersShape::Listed
                                                   : PlayersShape::Other;
        u.seats = SeatUpdatesOf(v, w, entries);
    } else {
        return false;
    }
    return true;
}

template <class V>
Decoded<ActionUpdate> ActionUpdateOf(V& payload, std::size_t* entries = nullptr) {
    Decoded<ActionUpdate> out;
    Members(payload,
            [&](std::string_view key, auto& v) { ActionMember(out.value, out.warnings, key, v, entries); });
    return out;
}

// A whole record reads as an update of every field applied to the empty state, with the same entries kept.
template <class V>
Decoded<TableState> TableStateOf(V& record, std::size_t* entries) {
    Decoded<TableState> out;
    const JsonKind kind = KindOf(record);
    if (kind != JsonKind::Object) {
        if (kind != JsonKind::Null)
            out.warnings.push_back(std::string("Table state of type ") + protocol::ToString(kind) +
                                   " ignored");
        return out;
    }
    Decoded<ActionUpdate> update = ActionUpdateOf(record, entries);
    out.value = ToTableState(update.value);
    out.warnings = std::move(update.warnings);
    return out;
}

// The input's next value under a reader, decoded by `decode`, and passed over when it read nothing.
template <class F>
auto FromReader(protocol::JsonReader& reader, F&& decode) {
    Value value(reader);
    auto out = decode(value);
    if (!value.used) reader.Skip();
    return out;
}

}  // namespace mirvo::model::gen
