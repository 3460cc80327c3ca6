#pragma once

#include "mirvo/core/Keyboard.h"

namespace mirvo {

// The lobby's keys: P the plain game, V the variations game, Esc and Enter on every popup, the arrows on the
// private table's pot slider. Esc with no popup up is the back key (the quit question).
KeyTable LobbyKeyTable();

}  // namespace mirvo
