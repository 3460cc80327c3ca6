/*
 * Turns the payloads of table events into typed event structs. Each payload template walks the
 * members in the order they arrive, picks fields by key and lets a repeated key replace what it
 * read before. Whatever depends on two members is settled after the walk, since either may come
 * first. The same template serves a parsed tree and an in-place reader through the decoder macro
 * near the end, so the bodies touch values only through the shared gen helpers. Events with chip
 * amounts come back as Decoded, with the complaints about those amounts beside the value.
 */
#include "mirvo/model/TableEvents.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Decoders.h"

namespace mirvo::model {

using namespace gen;

namespace {

// "fairDeal": nullopt when not an object; an algorithm other than fair::kAlgorithm reads with an empty
// commitment (it cannot be checked).
template <class V>
std::optional<fair::Announcement> FairDealOf(V& f) {
    // KindOf only looks at the value; it can still be walked by Members afterwards.
    if (KindOf(f) != JsonKind::Object) return std::nullopt;
    fair::Announcement a;
    // Held apart until the walk is over, because "algorithm" may arrive before or after
    // "commitment". A missing algorithm is compared as empty text.
    std::string algorithm;
    Members(f, [&](std::string_view key, auto& v) {
        if (Is(key, "dealNo")) {
            // Negative numbers are raised to 0 before the cast; -1 would otherwise turn into
            // 18446744073709551615. The explicit template argument is needed because the literal 0
            // is an int and std::max wants both sides of one type.
            a.dealNo = static_cast<std::uint64_t>(std::max<std::int64_t>(0, Int(v)));
        } else if (Is(key, "algorithm")) {
            algorithm = Text(v);
        } else if (Is(key, "commitment")) {
            a.commitment = Text(v);
        } else if (Is(key, "order")) {
            // A repeated "order" replaces the earlier list instead of growing it; "clientSeeds"
            // below does the same.
            a.order.clear();
            Items(v, [&](auto& id) { a.order.push_back(Int32(id)); });
        } else if (Is(key, "cardsEach")) {
            a.cardsEach = Int32(v);
        } else if (Is(key, "tableCards")) {
            a.tableCards = Int32(v);
        } else if (Is(key, "clientSeeds")) {
            a.clientSeeds.clear();
            Members(v, [&](std::string_view id, auto& seed) {
                int n = 0;
                std::from_chars(id.data(), id.data() + id.size(), n);
                a.clientSeeds[n] = Text(seed);
            });
        }
    });
    // Only the commitment is dropped; the deal number, order, card counts and client seeds are
    // still handed on.
    if (algorithm != fair::kAlgorithm) a.commitment.clear();
    return a;
}

// Reads the table state together with the members that only a table init carries. An object
// payload is walked here once, because a reader moves through its input and the extra members lie
// among those of the state.
template <class V>
Decoded<TableInitEvent> TableInitOf(V& payload) {
    const JsonKind kind = KindOf(payload);
    // Any other kind of payload goes to TableStateOf as a whole. There are then no named members
    // to look for, so the fair deal and the turn time stay unset and the stakes stay empty.
    if (kind != JsonKind::Object) {
        std::size_t entries = 0;
        auto state = TableStateOf(payload, &entries);
        return {{std::move(state.value), entries, std::nullopt, {}, std::nullopt}, std::move(state.warnings)};
    }
    // The table state's members, and the fair deal and stakes beside them, in one pass.
    std::size_t entries = 0;
    // The state's members are gathered as an update first; ToTableState then applies them to an
    // empty table once the walk is done.
    Decoded<ActionUpdate> update;
    std::optional<fair::Announcement> fairDeal;
    std::optional<double> turnLeft;
    // "putIn" as read: the last value of each id at its first place, judged once at the end (as a tree keeps
    // repeated keys).
    std::vector<std::pair<std::string, ChipsRead>> stakes;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "fairDeal")) {
            fairDeal = FairDealOf(v);
        } else if (Is(key, "turnSecondsLeft")) {
            // The -1 stands for a value that is not a number, so the test below turns it away
            // along with negative ones. 12.5 is kept and so is 0, while the text "12" gives
            // nullopt. A bad repeat also clears a good earlier value.
            const double left = KindOf(v) == JsonKind::Number ? Float(v) : -1;
            turnLeft = std::isfinite(left) && left >= 0 ? std::optional<double>(left) : std::nullopt;
        } else if (Is(key, "putIn")) {
            // A second "putIn" starts over, and the amounts dropped here never reach Judge, so
            // they leave no warnings.
            stakes.clear();
            Members(v, [&](std::string_view id, auto& amount) {
                const ChipsRead read = ReadAmount(amount);
                // With the ids "3", "7", "3" and the amounts 5, 1, 9, the list ends as "3" with 9,
                // then "7" with 1. The 5 is never judged. The search is linear, which suits the
                // few players of a table.
                const auto at =
                    std::find_if(stakes.begin(), stakes.end(), [&](const auto& s) { return s.first == id; });
                if (at != stakes.end()) {
                    at->second = read;
                } else {
                    stakes.emplace_back(std::string(id), read);
                }
            });
        } else {
            // Every other key is offered to the reader of action members. Its answer is not needed
            // here, since no further branch follows; RoundCompleteOf does use it.
            ActionMember(update.value, update.warnings, key, v, &entries);
        }
    });
    std::map<int, Chips> putIn;
    for (const auto& [id, read] : stakes) {
        // The amount is judged before the id is checked, so a bad amount under an unusable id can
        // still add its warning.
        const auto chips = Judge(read, "putIn of player " + id, update.warnings);
        int n = 0;
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
        // The whole id must be a positive int: "12" gives 12, while "12a" stops short of the end,
        // "0" and "-3" fail the range test and "99999999999" sets ec. An amount that Judge turns
        // down leaves the player out of the map instead of entering 0.
        if (ec == std::errc() && end == id.data() + id.size() && n > 0 && chips) putIn[n] = *chips;
    }
    // The values are matched to the event's fields by position, here and in the early return
    // above, so a change to the field order of TableInitEvent must be carried to both.
    return {{ToTableState(update.value), entries, std::move(fairDeal), std::move(putIn), turnLeft},
            std::move(update.warnings)};
}

// There are no chip amounts in this payload, so the event is returned bare, without a warnings
// list. Members that are missing keep the defaults of the struct.
template <class V>
TimerEvent TimerOf(V& payload) {
    TimerEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "currentPlayerId")) {
            e.currentPlayerId = Int32(v);
        } else if (Is(key, "playerId")) {
            e.playerId = Int32(v);
        } else if (Is(key, "preSideShowRequest")) {
            e.preSideShowRequest = Bool(v);
        } else if (Is(key, "timer")) {
            e.timer = Int32(v);
        }
    });
    return e;
}

template <class V>
Decoded<RoundCompleteEvent> RoundCompleteOf(V& payload) {
    Decoded<RoundCompleteEvent> out;
    Members(payload, [&](std::string_view key, auto& v) {
        // The action members get the first look at each key, and a true result means the value has
        // been taken and must not be read again. The null pointer says that no count of player
        // entries is wanted.
        if (ActionMember(out.value.update, out.warnings, key, v, nullptr)) return;
        if (Is(key, "fairReveal")) {
            // A "fairReveal" that is not an object is passed over, so a reveal already read stays
            // in place.
            if (KindOf(v) != JsonKind::Object) return;
            FairReveal reveal;
            Members(v, [&](std::string_view field, auto& f) {
                if (Is(field, "dealNo")) {
                    reveal.dealNo = static_cast<std::uint64_t>(std::max<std::int64_t>(0, Int(f)));
                } else if (Is(field, "serverSeed")) {
                    reveal.serverSeed = Text(f);
                }
            });
            out.value.fairReveal = std::move(reveal);
            return;
        }
        if (!Is(key, "winners")) return;
        out.value.winners.clear();
        Items(v, [&](auto& w) {
            // Entries that are not objects are dropped and leave no blank winner behind.
            if (KindOf(w) != JsonKind::Object) return;
            RoundWinnerEntry e;
            // The amount is kept as read until the entry's walk is over, because its warning names
            // the winner's id and "id" may come after "amount". It starts as Missing for entries
            // that have no amount at all.
            ChipsRead amount{0, ChipsError::Missing, {}};
            Members(w, [&](std::string_view field, auto& f) {
                if (Is(field, "id")) {
                    e.id = Int32(f);
                } else if (Is(field, "amount")) {
                    amount = ReadAmount(f);
                } else if (Is(field, "handType")) {
                    e.handType = Int32(f);
                }
            });
            // An amount that cannot be used counts as 0, but the winner stays in the list with id
            // and hand type.
            e.amount = Judge(
                           amount, [&] { return "amount of winner " + std::to_string(e.id); }, out.warnings)
                           .value_or(0);
            out.value.winners.push_back(e);
        });
    });
    return out;
}

template <class V>
AllCardsEvent AllCardsOf(V& payload) {
    AllCardsEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "cards")) {
            e.hands.clear();
            Items(v, [&](auto& entry) {
                // Only objects count as shown hands; anything else in the list is skipped.
                if (KindOf(entry) != JsonKind::Object) return;
                ShownHand h;
                Members(entry, [&](std::string_view field, auto& f) {
                    if (Is(field, "id")) {
                        h.id = Int32(f);
                    } else if (Is(field, "playerHands")) {
                        h.playerHands = CardsOf(f);
                    } else if (Is(field, "finalHands")) {
                        h.finalHands = FinalHandsOf(f);
                    }
                });
                e.hands.push_back(std::move(h));
            });
        } else if (Is(key, "winnerPlayerId")) {
            e.winnerPlayerIds.clear();
            Items(v, [&](auto& w) { e.winnerPlayerIds.push_back(Int32(w)); });
        }
    });
    // Runs after the walk because "cards" and "winnerPlayerId" may come in either order. Only the
    // first winner decides: for the winners 4 and 9 the hand type is that of player 4. If no shown
    // hand has that id, or there is no winner, winnerHandType keeps its default.
    if (!e.winnerPlayerIds.empty()) {
        for (const ShownHand& h : e.hands) {
            if (h.id == e.winnerPlayerIds.front()) e.winnerHandType = h.finalHands.handType;
        }
    }
    return e;
}

template <class V>
TableCardsEvent TableCardsOf(V& payload) {
    // The payload is itself the card list, so there are no members to walk.
    return {CardsOf(payload)};
}

template <class V>
SetCardsEvent SetCardsOf(V& payload) {
    SetCardsEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        // Hands the whole value to the shared hand reader; without a "cards" member the event
        // keeps its default cards.
        if (Is(key, "cards")) e.cards = HandCardsOf(v);
    });
    return e;
}

template <class V>
Decoded<CardSeenEvent> CardSeenOf(V& payload) {
    Decoded<CardSeenEvent> out;
    CardSeenEvent& e = out.value;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerId")) {
            e.playerId = Int32(v);
        } else if (Is(key, "cards")) {
            e.cards = HandCardsOf(v);
        } else if (Is(key, "computeVal")) {
            if (KindOf(v) != JsonKind::Object) {
                // A later "computeVal" that is not an object takes back one read earlier.
                e.computeVal.reset();
                return;
            }
            // Starts from a fresh record, so a repeated object never mixes its figures with those
            // of the earlier one.
            ComputeVal c;
            Members(v, [&](std::string_view field, auto& f) {
                if (Is(field, "blind")) {
                    // A rejected amount becomes 0. The dotted name in the warning tells this
                    // figure from amounts with similar names elsewhere.
                    c.blind = Amount(f, "computeVal.blind", out.warnings).value_or(0);
                } else if (Is(field, "chaal")) {
                    c.chaal = Amount(f, "computeVal.chaal", out.warnings).value_or(0);
                } else if (Is(field, "raise")) {
                    c.raise = Amount(f, "computeVal.raise", out.warnings).value_or(0);
                } else if (Is(field, "show")) {
                    c.show = Amount(f, "computeVal.show", out.warnings).value_or(0);
                } else if (Is(field, "sideshow")) {
                    c.sideShow = Amount(f, "computeVal.sideshow", out.warnings).value_or(0);
                }
            });
            e.computeVal = c;
        } else if (Is(key, "isShowPossible")) {
            // The flag is compared as text, so only the exact text "true" sets it; "1" or "TRUE"
            // reads as false.
            e.isShowPossible = Text(v) == "true";
        } else if (Is(key, "isSideShowPossible")) {
            e.isSideShowPossible = Text(v) == "true";
        }
    });
    return out;
}

template <class V>
CardSeenPlayerEvent CardSeenPlayerOf(V& payload) {
    CardSeenPlayerEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerId")) e.playerId = Int32(v);
    });
    return e;
}

template <class V>
FaceUpEvent FaceUpOf(V& payload) {
    FaceUpEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerIndex")) {
            e.playerIndex = Int32(v);
        } else if (Is(key, "cards")) {
            // A plain card list, read by CardsOf, unlike the "cards" of CardSeenOf and SetCardsOf,
            // which go through HandCardsOf.
            e.cards = CardsOf(v);
        }
    });
    return e;
}

// A balance the server states; null states none, so the drawn one stays.
template <class V>
std::optional<Chips> BalanceOf(V& v, const char* what, Warnings& warnings) {
    // Checked ahead of Amount, so a null balance returns early and adds no warning.
    if (KindOf(v) == JsonKind::Null) return std::nullopt;
    return Amount(v, what, warnings);
}

template <class V>
Decoded<SideShowRequestEvent> SideShowRequestOf(V& payload) {
    Decoded<SideShowRequestEvent> out;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "who")) {
            out.value.who = Int32(v);
        } else if (Is(key, "whom")) {
            out.value.whom = Int32(v);
        } else if (Is(key, "whoBalance")) {
            // A missing balance and a null one both end as nullopt, which keeps them apart from a
            // stated balance of 0.
            out.value.whoBalance = BalanceOf(v, "whoBalance", out.warnings);
        }
    });
    return out;
}

template <class V>
SideShowResponseEvent SideShowResponseOf(V& payload) {
    SideShowResponseEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "winnerPlayerId")) {
            e.winnerPlayerId = Int32(v);
            return;
        }
        if (!Is(key, "cards")) return;
        // Keyed hands; a repeated key keeps its first place and takes its last value.
        std::vector<std::pair<std::string, std::optional<HandCards>>> slots;
        Members(v, [&](std::string_view hand, auto& h) {
            std::optional<HandCards> cards;
            if (KindOf(h) == JsonKind::Object) cards = HandCardsOf(h);
            for (auto& slot : slots) {
                if (slot.first == hand) {
                    slot.second = std::move(cards);
                    // Leaves only the lambda for this member; the walk goes on with the next key.
                    return;
                }
            }
            slots.emplace_back(std::string(hand), std::move(cards));
        });
        // The hands are rebuilt from the slots, so a repeated "cards" replaces the earlier hands.
        // Cancelled slots are left out and the others keep the order of their first appearance.
        e.hands.clear();
        for (auto& slot : slots) {
            if (slot.second) e.hands.push_back({std::move(slot.first), std::move(*slot.second)});
        }
    });
    return e;
}

// Shared by the seat-in response and the broadcast. The status pointer may be null, and the
// "status" member is then ignored.
template <class V>
SeatInPlayer SeatInPlayerOf(V& payload, bool* status) {
    SeatInPlayer p;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "userId")) {
            p.userId = Int32(v);
        } else if (Is(key, "playerIndex")) {
            p.playerIndex = Int32(v);
        } else if (Is(key, "userName")) {
            p.userName = Text(v);
        } else if (Is(key, "avatar")) {
            p.avatar = Text(v);
        } else if (Is(key, "status") && status) {
            *status = Text(v) == "true";
        }
    });
    return p;
}

template <class V>
SeatInResponseEvent SeatInResponseOf(V& payload) {
    SeatInResponseEvent e;
    // The flag is filled through the pointer during the same walk that builds the player; with no
    // "status" member it keeps its default.
    e.player = SeatInPlayerOf(payload, &e.status);
    return e;
}

template <class V>
SeatInBroadcastEvent SeatInBroadcastOf(V& payload) {
    // The broadcast takes the same player fields, and the null pointer says that no status is
    // wanted.
    return SeatInPlayerOf(payload, nullptr);
}

template <class V>
LeftTableEvent LeftTableOf(V& payload) {
    LeftTableEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerId")) {
            e.playerId = Int32(v);
        } else if (Is(key, "userName")) {
            e.userName = Text(v);
        } else if (Is(key, "playerCount")) {
            // The value is taken once as a scalar and then looked at twice, as text and as a
            // number.
            const Scalar s = ScalarOf(v);
            // A null, or the text "null", leaves the count unset, which differs from a count of 0.
            // A repeat with null also clears a count read before.
            if (AsText(s) != "null") {
                e.playerCount = AsInt(s);
            } else {
                e.playerCount.reset();
            }
        }
    });
    return e;
}

template <class V>
SeatReconnectingEvent SeatReconnectingOf(V& payload) {
    SeatReconnectingEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerId")) {
            e.playerId = Int32(v);
        } else if (Is(key, "reconnecting")) {
            e.reconnecting = Bool(v);
        }
    });
    return e;
}

template <class V>
SeatLostEvent SeatLostOf(V& payload) {
    SeatLostEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerId")) e.playerId = Int32(v);
    });
    return e;
}

template <class V>
LeaveSwitchedPlayerEvent LeaveSwitchedPlayerOf(V& payload) {
    LeaveSwitchedPlayerEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "userId")) {
            e.userId = Int32(v);
        } else if (Is(key, "table_id")) {
            e.tableId = Int32(v);
        }
    });
    return e;
}

template <class V>
ChatEvent ChatOf(V& payload) {
    ChatEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "senderPlayerIndex")) {
            e.senderPlayerIndex = Int32(v);
        } else if (Is(key, "senderUserName")) {
            e.senderUserName = Text(v);
        } else if (Is(key, "message")) {
            e.message = Text(v);
        }
    });
    return e;
}

template <class V>
Decoded<AnimationBroadcastEvent> AnimationBroadcastOf(V& payload) {
    Decoded<AnimationBroadcastEvent> out;
    AnimationBroadcastEvent& e = out.value;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerIndex")) {
            e.playerIndex = Int32(v);
        } else if (Is(key, "animationType")) {
            e.animationType = Text(v);
        } else if (Is(key, "animData")) {
            // All four fields go back to their empty values first, so a repeated "animData"
            // replaces the earlier one as a whole, including the fields it leaves out. Warnings
            // from the earlier one remain.
            e.betAmount = 0;
            e.winnerPlayerIndex = 0;
            e.winningAmount = 0;
            e.showActionUserName.clear();
            Members(v, [&](std::string_view field, auto& f) {
                if (Is(field, "betAmount")) {
                    e.betAmount = Amount(f, "animData.betAmount", out.warnings).value_or(0);
                } else if (Is(field, "winnerPlayerIndex")) {
                    e.winnerPlayerIndex = Int32(f);
                } else if (Is(field, "winningAmount")) {
                    e.winningAmount = Amount(f, "animData.winningAmount", out.warnings).value_or(0);
                } else if (Is(field, "showActionUserName")) {
                    e.showActionUserName = Text(f);
                }
            });
        }
    });
    return out;
}

template <class V>
DealerMsgEvent DealerMsgOf(V& payload) {
    DealerMsgEvent e;
    // Set before the walk, so a payload without "isDisplayOnTop" gives the same text as one that
    // sends null.
    e.isDisplayOnTopText = "null";
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "msg")) {
            e.msg = Text(v);
        } else if (Is(key, "name1")) {
            e.name1 = Text(v);
        } else if (Is(key, "name2")) {
            e.name2 = Text(v);
        } else if (Is(key, "isDisplayOnTop")) {
            const JsonKind kind = KindOf(v);
            // Arrays and objects cannot be read as a scalar. They count as not on top, and their
            // JSON is kept as the text.
            if (kind == JsonKind::Array || kind == JsonKind::Object) {
                e.onTop = false;
                e.isDisplayOnTopText = DumpOf(v);
                return;
            }
            const Scalar s = ScalarOf(v);
            e.onTop = AsBool(s);
            // A string is written back as JSON and so keeps its quotes, which tells the string
            // "true" from the boolean true in the stored text.
            e.isDisplayOnTopText = s.kind == JsonKind::String ? DumpOf(Json(std::string(s.text)))
                                   : s.kind == JsonKind::Null ? std::string("null")
                                                              : AsText(s);
        }
    });
    return e;
}

template <class V>
OpenVariationPopupEvent OpenVariationPopupOf(V& payload) {
    OpenVariationPopupEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerIndex")) {
            e.playerIndex = Int32(v);
        } else if (Is(key, "playerName")) {
            e.playerName = Text(v);
        } else if (Is(key, "avatar")) {
            e.avatar = Text(v);
        }
    });
    return e;
}

template <class V>
VariationPopupTimerEvent VariationPopupTimerOf(V& payload) {
    VariationPopupTimerEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "timer")) e.timer = Int32(v);
    });
    return e;
}

template <class V>
ChangedVariationEvent ChangedVariationOf(V& payload) {
    ChangedVariationEvent e;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "variationId")) e.variationId = Int32(v);
    });
    return e;
}

template <class V>
Decoded<PurchaseChipsEvent> PurchaseChipsOf(V& payload) {
    Decoded<PurchaseChipsEvent> out;
    Members(payload, [&](std::string_view key, auto& v) {
        if (Is(key, "playerId")) {
            out.value.playerId = Int32(v);
        } else if (Is(key, "balance")) {
            // A null leaves the balance unset without a warning, as with "whoBalance"; a null that
            // repeats the key clears a balance read before.
            out.value.balance = BalanceOf(v, "balance", out.warnings);
        }
    });
    return out;
}

}  // namespace

// Each decoder twice: from a tree, and in place from a reader.
#define MIRVO_EVENT_DECODER(Type, Name, Impl)                       \
    Type Name(const Json& payload) {                                \
        return Impl(payload);                                       \
    }                                                               \
    Type Name(protocol::JsonReader& reader) {                       \
        return FromReader(reader, [](auto& v) { return Impl(v); }); \
    }

// Each line defines two overloads with one name. The lambda in the reader overload is needed
// because Impl names a template, which cannot be passed as an argument by itself. A new event
// needs its template above and a line here. The type must have no comma outside parentheses, or
// the preprocessor would split it into two arguments.
MIRVO_EVENT_DECODER(Decoded<TableInitEvent>, DecodeTableInit, TableInitOf)
MIRVO_EVENT_DECODER(TimerEvent, DecodeTimer, TimerOf)
MIRVO_EVENT_DECODER(Decoded<RoundCompleteEvent>, DecodeRoundComplete, RoundCompleteOf)
MIRVO_EVENT_DECODER(AllCardsEvent, DecodeAllCards, AllCardsOf)
MIRVO_EVENT_DECODER(TableCardsEvent, DecodeTableCards, TableCardsOf)
MIRVO_EVENT_DECODER(SetCardsEvent, DecodeSetCards, SetCardsOf)
MIRVO_EVENT_DECODER(Decoded<CardSeenEvent>, DecodeCardSeen, CardSeenOf)
MIRVO_EVENT_DECODER(CardSeenPlayerEvent, DecodeCardSeenPlayer, CardSeenPlayerOf)
MIRVO_EVENT_DECODER(FaceUpEvent, DecodeFaceUp, FaceUpOf)
MIRVO_EVENT_DECODER(Decoded<SideShowRequestEvent>, DecodeSideShowRequest, SideShowRequestOf)
MIRVO_EVENT_DECODER(SideShowResponseEvent, DecodeSideShowResponse, SideShowResponseOf)
MIRVO_EVENT_DECODER(SeatInResponseEvent, DecodeSeatInResponse, SeatInResponseOf)
MIRVO_EVENT_DECODER(SeatInBroadcastEvent, DecodeSeatInBroadcast, SeatInBroadcastOf)
MIRVO_EVENT_DECODER(LeftTableEvent, DecodeLeftTable, LeftTableOf)
MIRVO_EVENT_DECODER(SeatLostEvent, DecodeSeatLost, SeatLostOf)
MIRVO_EVENT_DECODER(SeatReconnectingEvent, DecodeSeatReconnecting, SeatReconnectingOf)
MIRVO_EVENT_DECODER(LeaveSwitchedPlayerEvent, DecodeLeaveSwitchedPlayer, LeaveSwitchedPlayerOf)
MIRVO_EVENT_DECODER(ChatEvent, DecodeChat, ChatOf)
MIRVO_EVENT_DECODER(Decoded<AnimationBroadcastEvent>, DecodeAnimationBroadcast, AnimationBroadcastOf)
MIRVO_EVENT_DECODER(DealerMsgEvent, DecodeDealerMsg, DealerMsgOf)
MIRVO_EVENT_DECODER(OpenVariationPopupEvent, DecodeOpenVariationPopup, OpenVariationPopupOf)
MIRVO_EVENT_DECODER(VariationPopupTimerEvent, DecodeVariationPopupTimer, VariationPopupTimerOf)
MIRVO_EVENT_DECODER(ChangedVariationEvent, DecodeChangedVariation, ChangedVariationOf)
MIRVO_EVENT_DECODER(Decoded<PurchaseChipsEvent>, DecodePurchaseChips, PurchaseChipsOf)

#undef MIRVO_EVENT_DECODER

Decoded<RoundInitEvent> DecodeRoundInit(const Json& payload) {
    // A round init is read as a table init, and its stakes and turn time are then dropped.
    // Warnings about those stakes still come along, since the whole list is moved over.
    auto e = DecodeTableInit(payload);
    return {{std::move(e.value.state), e.value.playerEntries, std::move(e.value.fairDeal)},
            std::move(e.warnings)};
}

Decoded<RoundInitEvent> DecodeRoundInit(protocol::JsonReader& reader) {
    // The same steps as for a tree; this call picks the overload that reads in place.
    auto e = DecodeTableInit(reader);
    return {{std::move(e.value.state), e.value.playerEntries, std::move(e.value.fairDeal)},
            std::move(e.warnings)};
}

// The result points into response.hands, so it is good only while the response lives and its hands
// are not changed. It is null when no hand has the key.
const SideShowHand* FindSideShowHand(const SideShowResponseEvent& response, int playerIndex) {
    // Keys are compared as text: index 3 finds "3" but not "03".
    const std::string key = std::to_string(playerIndex);
    for (const SideShowHand& h : response.hands) {
        if (h.key == key) return &h;
    }
    return nullptr;
}

}  // namespace mirvo::model
