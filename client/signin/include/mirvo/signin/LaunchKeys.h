#pragma once

#include "mirvo/core/Keyboard.h"

namespace mirvo {

// The launch screen's keys: G guest play, E the e-mail sign-in, N a new account; Esc and Enter on its popups
// (Enter signs in, creates the account, sends).
KeyTable LaunchKeyTable();

}  // namespace mirvo
