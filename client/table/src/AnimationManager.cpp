/*
 * Flies, punches and throws table elements by handing tweens and delayed calls to the main loop.
 * Flights get their end point from PositionOver, which turns the gap between two centres on the
 * stage into the moving element's own coordinates. Stake boxes are reused and go back to their
 * place on arrival, while winner boxes and thrown cards are detached when their time is up. The
 * screen learns of arrivals through the optional on... callbacks. Delayed calls hold elements
 * weakly or are registered under this object, so that the destructor can cancel them.
 */
#include "mirvo/table/AnimationManager.h"

#include "mirvo/platform/Tween.h"

namespace mirvo {

AnimationManager* AnimationManager::instance = nullptr;

namespace {
constexpr Rect kStage{0, 0, 1280, 720};

Vec2 Centre(const Element& e) {
    const Rect r = ComputeWorldRect(e, kStage);
    return {r.x + r.width / 2, r.y + r.height / 2};
}
}  // namespace

AnimationManager::AnimationManager(MainLoop& loop) : loop_(loop) {
    instance = this;
}

// Cancels the named calls WinnerBoxAnimation registers with this object, since their lambdas
// capture it. The static pointer is cleared just when it still points here, because a newer
// manager may have replaced it.
AnimationManager::~AnimationManager() {
    loop_.CancelInvokes(this);
    if (instance == this) instance = nullptr;
}

Vec2 AnimationManager::PositionOver(const Element& e, const Element& target) const {
    // The move is measured between the two centres on the stage; positions are y-up, the stage y-down.
    const Vec2 from = Centre(e);
    const Vec2 to = Centre(target);
    float sx = 1, sy = 1;
    // A child's offset is multiplied by each ancestor's scale on its way to the stage, so the
    // stage distance is divided by their product: 100 units under a parent scaled 0.5 need a local
    // move of 200.
    for (const Element* p = e.parent(); p; p = p->parent()) {
        sx *= p->scale.x;
        sy *= p->scale.y;
    }
    // An ancestor scaled to zero would make the division below blow up.
    if (sx == 0) sx = 1;
    if (sy == 0) sy = 1;
    return {e.position.x + (to.x - from.x) / sx, e.position.y - (to.y - from.y) / sy};
}

void AnimationManager::AnimateBetInfoBox(Element* box, float defaultPos_x, float defaultPos_y,
                                         float defaultPos_z, Element* target) {
    (void)defaultPos_z;
    if (!box || !target) return;
    loop_.tweens().Kill(box);
    // Each box carries its own way home: stakes close together fly at once.
    std::weak_ptr<Element> flying = box->shared_from_this();
    const Vec2 home{defaultPos_x, defaultPos_y};
    loop_.tweens().MoveTo(box->shared_from_this(), PositionOver(*box, *target), kStakeBoxSeconds,
                          Ease::Linear,
                          [this, flying, home] { OnCompleteBetInfoBoxAnim(flying.lock().get(), home); });
}

// The box may be gone by now and arrive as null; the arrival is still reported, so the listener
// must not count on the box.
void AnimationManager::OnCompleteBetInfoBoxAnim(Element* box, Vec2 defaultPos) {
    if (box) {
        box->SetActive(false);
        box->position = defaultPos;
    }
    if (onBetInfoBoxArrived) onBetInfoBoxArrived();
}

// Returns the flying copy, owned by the tree under totalChipsObj and detached after
// winningAmountBoxAnimTime, so the caller must not keep the pointer longer. Null means nothing was
// started, neither the pot reset nor the done callback.
Element* AnimationManager::WinnerBoxAnimation(Element* target, Chips winningAmount) {
    if (!target || !winningAmountBoxPrefab || !totalChipsObj) return nullptr;
    auto copy = winningAmountBoxPrefab->Clone();
    copy->name = "winningAmountBox";
    copy->scale = {1, 1};
    // The start must be set before PositionOver is called, which measures from where the copy now
    // stands.
    copy->position = winningAmountBoxDefaultPos;
    copy->SetActive(true);
    if (Element* text = copy->Child(0)) {
        text->SetText(formatWinning ? formatWinning(winningAmount) : std::to_string(winningAmount));
    }
    Element* box = totalChipsObj->AddChild(copy);
    loop_.tweens().MoveTo(copy, PositionOver(*box, *target), kWinnerBoxFlightSeconds, Ease::Linear);
    std::weak_ptr<Element> weak = copy;
    loop_.CallAfter(winningAmountBoxAnimTime, [weak] {
        if (auto e = weak.lock()) e->Detach();
    });
    loop_.Invoke(this, "PatchForMakePotAmountAsZero", kPotToZeroSeconds,
                 [this] { PatchForMakePotAmountAsZero(); });
    loop_.Invoke(this, "OncompleteWinnerBoxAnimation", winningAmountBoxAnimTime,
                 [this] { OncompleteWinnerBoxAnimation(); });
    return box;
}

void AnimationManager::OncompleteWinnerBoxAnimation() {
    if (onWinnerBoxDone) onWinnerBoxDone();
}

void AnimationManager::PatchForMakePotAmountAsZero() {
    if (onPotToZero) onPotToZero();
}

void AnimationManager::ThrowCardDealerToPlayer(Element* card, Element* target) {
    if (!card || !target) return;
    std::shared_ptr<Element> keep = card->shared_from_this();
    loop_.tweens().MoveTo(keep, PositionOver(*card, *target), cardThrowAnimTime, Ease::Linear);
    std::weak_ptr<Element> weak = keep;
    // Detaches the card as its flight ends; the weak pointer makes this harmless when the card has
    // gone earlier.
    loop_.CallAfter(cardThrowAnimTime, [weak] {
        if (auto e = weak.lock()) e->Detach();
    });
}

void AnimationManager::AnimateDealerImage(Element* dealerImg) {
    if (!dealerImg) return;
    loop_.tweens().PunchScale(dealerImg->shared_from_this(), {dealerImgScalingVal, dealerImgScalingVal},
                              dealerImgAnimTime);
}

void AnimationManager::AnimatePowerBtnAfterLogin(Element* powerBtn) {
    if (!powerBtn) return;
    loop_.tweens().PunchScale(powerBtn->shared_from_this(), {powerBtnScalingVal, powerBtnScalingVal},
                              powerBtnAnimTime);
}

}  // namespace mirvo
