#pragma once

#include "mirvo/engine/Table.h"

namespace mirvo::engine {

struct BotChoice {
    enum class Kind : std::uint8_t { Wait, SeeCards, Act, AnswerSideShow } kind = Kind::Wait;
    ActionWord action = ActionWord::Packed;
    int xFactor = 1;
    bool accept = false;
};

// A rough worth of what the seat knows of its hand, 0 (hopeless) .. 1 (unbeatable); 0.5 when nothing is
// known.
double botHandWorth(const BotView& view);

// Decides the seat's next step from what it may know (Table::botView) and its own generator. SeeCards asks to
// look first; the caller then asks again for the action.
BotChoice decideBot(const BotView& view, Rng& rng);

}  // namespace mirvo::engine
