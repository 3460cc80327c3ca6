// The element helpers the parts share.

#include "mirvo/table/parts/TableContext.h"

#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"

namespace mirvo::ui {

void Punch(MainLoop& loop, Element* e, float strength, double seconds) {
    if (!e) return;
    loop.tweens().Kill(e, true);
    loop.tweens().PunchScale(e->shared_from_this(), PunchSwing(strength), seconds);
}

}  // namespace mirvo::ui
