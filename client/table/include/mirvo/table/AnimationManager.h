#pragma once

#include <functional>

#include "mirvo/chips/Chips.h"
#include "mirvo/platform/Element.h"
#include "mirvo/platform/MainLoop.h"

namespace mirvo {

// The movements of the table: the bet box flying to the pot, the winner's box flying from the pot to the
// seat, the dealt card flying to a seat, and the punches of the dealer marker and the lobby's power button.
// The layout values (times, scales, the winner box template) are set from the table layout.
class AnimationManager {
  public:
    static AnimationManager* instance;

    explicit AnimationManager(MainLoop& loop);
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    float powerBtnScalingVal = 0.15f;
    float powerBtnAnimTime = 1.0f;
    float dealerImgScalingVal = 0.4f;
    float dealerImgAnimTime = 1.0f;
    float betInfoBoxAnimTime = 0.8f;        // the boot's flight to the pot
    float winningAmountBoxAnimTime = 2.5f;  // the winner box lives this long
    float cardThrowAnimTime = 0.2f;         // one dealt card's flight
    // A stake's bet box reaches the pot in this time.
    static constexpr double kStakeBoxSeconds = 0.8;
    // The winner box reaches the seat in this time.
    static constexpr double kWinnerBoxFlightSeconds = 1.5;
    // The pot reads zero this long after the winner box leaves it.
    static constexpr double kPotToZeroSeconds = 1.0;

    Element* totalChipsObj = nullptr;
    Element* winningAmountBoxPrefab = nullptr;
    Vec2 winningAmountBoxDefaultPos;
    // The screen root the positions are measured in.
    Element* stageRoot = nullptr;

    // What the table screen does when a box arrives.
    std::function<void()> onBetInfoBoxArrived;        // WaitingForPuchPotAnimation
    std::function<void()> onPotToZero;                // PatchForMakePotAmountAsZero
    std::function<void()> onWinnerBoxDone;            // UpdateUserBalaceAfterPuchAnimation
    std::function<std::string(Chips)> formatWinning;  // the winner box's text

    void AnimateBetInfoBox(Element* box, float defaultPos_x, float defaultPos_y, float defaultPos_z,
                           Element* target);
    // A stake's box has landed: it goes back to its place, hidden, and the pot is refreshed.
    void OnCompleteBetInfoBoxAnim(Element* box, Vec2 defaultPos);
    Element* WinnerBoxAnimation(Element* target, Chips winningAmount);
    void OncompleteWinnerBoxAnimation();
    void PatchForMakePotAmountAsZero();
    // The copy of a card back flies to the target and is removed.
    void ThrowCardDealerToPlayer(Element* card, Element* target);
    void OnCompleteThrowCardDealerToPlayer() {}
    void AnimateDealerImage(Element* dealerImg);
    void AnimatePowerBtnAfterLogin(Element* powerBtn);

    // The anchored position that puts `e`'s centre on `target`'s centre (both in the stage root).
    Vec2 PositionOver(const Element& e, const Element& target) const;

  private:
    MainLoop& loop_;
};

}  // namespace mirvo
