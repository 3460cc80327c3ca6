#pragma once

#include "mirvo/core/Keyboard.h"

namespace mirvo {

// The table screen's keys: the action panel (P pack, B blind, C chaal, R raise, S show, D side show), the
// multiples (V and T open the blind's and the raise's, 1 to 4 pick a pot multiple, the arrows move the
// slider), Space to see the cards, Esc and Enter on the popups, Esc for the back button.
KeyTable TableKeyTable();

}  // namespace mirvo
