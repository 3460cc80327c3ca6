#pragma once

// The launch screen's checks live with the core, where the lobby's popups use them too.
#include "mirvo/core/FieldChecks.h"
