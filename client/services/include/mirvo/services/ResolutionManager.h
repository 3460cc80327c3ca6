#pragma once

#include <vector>

#include "mirvo/platform/Element.h"

namespace mirvo {

// Moves and scales a fixed set of elements of the launch screen, the lobby and the table screen once at
// start, on the screen widths whose layouts would crowd. Elements a layout lacks are skipped.
class ResolutionManager {
  public:
    static ResolutionManager* instance;

    ResolutionManager(const Element::Ptr& launchRoot, const Element::Ptr& lobbyRoot,
                      const Element::Ptr& tableRoot);
    ~ResolutionManager();

    // Which adjustment a width gets.
    enum class Column { None, A, B };
    static Column ColumnForWidth(int width);

    // Applies the adjustment for the width; returns the column applied.
    Column Apply(int screenWidth);

    const Vec2 vect06{0.6f, 0.6f};
    const Vec2 vect07{0.7f, 0.7f};
    const Vec2 vect08{0.8f, 0.8f};
    const Vec2 vect085{0.85f, 0.85f};
    const Vec2 vect09{0.9f, 0.9f};
    const Vec2 vect097{0.97f, 0.95f};
    const Vec2 vect120{1.2f, 1.2f};

    // Launch screen.
    Element* guestAccountBox = nullptr;
    Element* createNewAccountBox = nullptr;
    Element* sendEmailBoxLaunchScreen = nullptr;
    Element* powerBtnGuest = nullptr;
    Element* powerBtnSignIn = nullptr;
    Element* powerBtnForFB = nullptr;
    // Lobby.
    Element* bottomPanelForLobbyScreen = nullptr;
    Element* limitBtn = nullptr;
    Element* unlockVariationRankBtn = nullptr;
    Element* shareLuv = nullptr;
    Element* showPvtInvitationsBtn = nullptr;
    Element* pvtTableInvitationsPopup = nullptr;
    Element* pvtTableInvitationsMsg = nullptr;
    std::vector<Element*> gearBtnsList;  // every lobby element named "gearBtn..."
    Element* sendEmailBoxLobbyScreen = nullptr;
    Element* leaderboardBox = nullptr;
    Element* settingBox = nullptr;
    Element* balanceAndActivityBox = nullptr;
    Element* getMoreChipsBox = nullptr;
    Element* setupPvtTableBox = nullptr;
    Element* selectTableBox = nullptr;
    Element* termsAndConditionsBox = nullptr;
    Element* helpAndSupportBox = nullptr;
    Element* howToPlayBox = nullptr;
    Element* learnAllVariationsBox = nullptr;
    // Table screen.
    Element* screenshotBtn = nullptr;
    Element* showMyFriendsBtn = nullptr;
    Element* themeChangedBtn = nullptr;
    Element* picVariationBoxTitle = nullptr;
    Element* backButtonBox = nullptr;
    Element* chatBox = nullptr;
    Element* predefineMessagesBox = nullptr;
    Element* raiseBtn = nullptr;
    Element* increaseRaiseBtn = nullptr;
    Element* sideshowBtn = nullptr;
    Element* showBtn = nullptr;
    Element* raiseBtnText = nullptr;
    Element* centerPanelForGameplayScreen = nullptr;
    Element* picVariationBox = nullptr;
    Element* learnAllVariationsBoxGamePlayScreen = nullptr;
    Element* selectTableBoxGameplayScreen = nullptr;
    Element* getMoreChipsBoxGameplayScreen = nullptr;
    Element* dealerMsgBarTop = nullptr;
    std::string blueDealerLadyMsgImg = "DealerMsgBarBlue";

  private:
    // Keeps the trees alive while the pointers are held.
    Element::Ptr launch_, lobby_, table_;
};

}  // namespace mirvo
