/*
 * Adjusts the layout of the launch, lobby and table screens for certain screen widths. The
 * constructor looks up the elements by name once and keeps pointers to them; Apply then picks one
 * of two sets of values from the width and writes positions and scales straight into those
 * elements. An element that was not found stays null and is skipped, so a screen may lack some of
 * them or be missing altogether.
 */
#include "mirvo/services/ResolutionManager.h"

#include <algorithm>
#include <array>

namespace mirvo {

ResolutionManager* ResolutionManager::instance = nullptr;

namespace {

// A missing screen is treated like a missing element: both give null, which Place and Scale
// accept.
Element* FindIn(const Element::Ptr& root, std::string_view name) {
    return root ? root->Find(name) : nullptr;
}

// Overwrites the position and does not shift it, so applying the same layout twice gives the same
// result.
void Place(Element* e, Vec2 position) {
    if (e) e->position = position;
}

void Scale(Element* e, Vec2 scale) {
    if (e) e->scale = scale;
}

}  // namespace

// The pointers refer to elements owned by the screen trees, so they hold only as long as those
// elements exist. Elements added after this point are not picked up.
ResolutionManager::ResolutionManager(const Element::Ptr& launchRoot, const Element::Ptr& lobbyRoot,
                                     const Element::Ptr& tableRoot)
    : launch_(launchRoot), lobby_(lobbyRoot), table_(tableRoot) {
    instance = this;
    guestAccountBox = FindIn(launch_, "guestAccountBox");
    createNewAccountBox = FindIn(launch_, "createNewAccountBox");
    sendEmailBoxLaunchScreen = FindIn(launch_, "sendEmailBoxLaunchScreen");
    powerBtnGuest = FindIn(launch_, "powerBtnGuest");
    powerBtnSignIn = FindIn(launch_, "powerBtnSignIn");
    powerBtnForFB = FindIn(launch_, "powerBtnForFB");

    bottomPanelForLobbyScreen = FindIn(lobby_, "bottomPanelForLobbyScreen");
    limitBtn = FindIn(lobby_, "limitBtn");
    unlockVariationRankBtn = FindIn(lobby_, "unlockVariationRankBtn");
    shareLuv = FindIn(lobby_, "shareLuv");
    showPvtInvitationsBtn = FindIn(lobby_, "showPvtInvitationsBtn");
    pvtTableInvitationsPopup = FindIn(lobby_, "pvtTableInvitationsPopup");
    pvtTableInvitationsMsg = FindIn(lobby_, "pvtTableInvitationsMsg");
    if (lobby_) {
        lobby_->ForEach([this](Element& e) {
            // Finding the text at position 0 means the name starts with it: "gearBtn" and
            // "gearBtn2" are taken, "myGearBtn" is not. The whole lobby tree is walked because
            // there can be several.
            if (e.name.rfind("gearBtn", 0) == 0) gearBtnsList.push_back(&e);
        });
    }
    sendEmailBoxLobbyScreen = FindIn(lobby_, "sendEmailBoxLobbyScreen");
    leaderboardBox = FindIn(lobby_, "leaderboardBox");
    settingBox = FindIn(lobby_, "settingBox");
    balanceAndActivityBox = FindIn(lobby_, "balanceAndActivityBox");
    getMoreChipsBox = FindIn(lobby_, "getMoreChipsBox");
    setupPvtTableBox = FindIn(lobby_, "setupPvtTableBox");
    selectTableBox = FindIn(lobby_, "selectTableBox");
    termsAndConditionsBox = FindIn(lobby_, "termsAndConditionsBox");
    helpAndSupportBox = FindIn(lobby_, "helpAndSupportBox");
    howToPlayBox = FindIn(lobby_, "howToPlayBox");
    learnAllVariationsBox = FindIn(lobby_, "learnAllVariationsBox");

    screenshotBtn = FindIn(table_, "screenshotBtn");
    showMyFriendsBtn = FindIn(table_, "showMyFriendsBtn");
    themeChangedBtn = FindIn(table_, "themeChangedBtn");
    picVariationBoxTitle = FindIn(table_, "picVariationBoxTitle");
    backButtonBox = FindIn(table_, "backButtonBox");
    chatBox = FindIn(table_, "chatBox");
    predefineMessagesBox = FindIn(table_, "predefineMessagesBox");
    // Several table elements have names that differ from the fields holding them. The texts must
    // match the names in the screen tree letter for letter, including the spelling in the next
    // line; a changed name would leave the field null and the element silently unadjusted.
    raiseBtn = FindIn(table_, "raiseActionBtn");
    increaseRaiseBtn = FindIn(table_, "increseRaiseBtn");
    sideshowBtn = FindIn(table_, "sideShowActionBtn");
    showBtn = FindIn(table_, "showActionBtn");
    raiseBtnText = FindIn(table_, "raiseAmountText");
    centerPanelForGameplayScreen = FindIn(table_, "centerPanelForGameplayScreen");
    picVariationBox = FindIn(table_, "picVariationBox");
    learnAllVariationsBoxGamePlayScreen = FindIn(table_, "learnAllVariationsBoxGamePlayScreen");
    selectTableBoxGameplayScreen = FindIn(table_, "selectTableBoxGameplayScreen");
    getMoreChipsBoxGameplayScreen = FindIn(table_, "getMoreChipsBoxGameplayScreen");
    dealerMsgBarTop = FindIn(table_, "dealerMsgBarTop");
}

ResolutionManager::~ResolutionManager() {
    if (instance == this) instance = nullptr;
}

// Only exact widths count, with no nearest match: 2400 gives A, 1520 gives B, and 2401 gives None.
// The list needs no order, since it is searched from the start.
ResolutionManager::Column ResolutionManager::ColumnForWidth(int width) {
    static constexpr std::array<int, 13> kColumnA = {2201, 2960, 2160, 2280, 2400, 2688, 2316,
                                                     2340, 1480, 1600, 1530, 1440, 2248};
    if (std::find(kColumnA.begin(), kColumnA.end(), width) != kColumnA.end()) return Column::A;
    if (width == 1520 || width == 1560) return Column::B;
    return Column::None;
}

// Writes the layout for the given width and returns the column used, so the caller can see whether
// anything was changed. Most values are shared by A and B; only a few scales differ.
ResolutionManager::Column ResolutionManager::Apply(int screenWidth) {
    const Column column = ColumnForWidth(screenWidth);
    // A width that is not listed leaves the elements as they are. This does not undo a layout
    // applied earlier for another width.
    if (column == Column::None) return column;
    const bool a = column == Column::A;

    // The first of the scales that depend on the column: A takes the smaller value here, B the
    // larger.
    Scale(guestAccountBox, a ? vect09 : vect120);
    Scale(createNewAccountBox, vect085);
    Scale(sendEmailBoxLaunchScreen, vect085);
    for (Element* e : {powerBtnGuest, powerBtnSignIn, powerBtnForFB}) Scale(e, vect07);

    // The lobby positions are the same for both columns.
    Place(bottomPanelForLobbyScreen, {0, 85});
    Place(limitBtn, {-300, 755});
    Scale(limitBtn, vect06);
    Place(unlockVariationRankBtn, {-1328, 790});
    Place(shareLuv, {-1018, 787});
    Place(showPvtInvitationsBtn, {-1150, 790});
    Place(pvtTableInvitationsPopup, {-1000, 530});
    Place(pvtTableInvitationsMsg, {0, -200});
    // Width 2400 belongs to column A but gets a smaller gear of its own: 2400 uses vect08, 2160
    // uses vect09 and 1520, in column B, uses vect120.
    for (Element* e : gearBtnsList) Scale(e, a ? (screenWidth == 2400 ? vect08 : vect09) : vect120);
    Scale(sendEmailBoxLobbyScreen, vect085);
    for (Element* e : {leaderboardBox, settingBox, balanceAndActivityBox}) Scale(e, vect09);
    // These lobby boxes share one scale in both columns; a new box of this kind needs a lookup in
    // the constructor as well as an entry here.
    for (Element* e : {getMoreChipsBox, setupPvtTableBox, selectTableBox, termsAndConditionsBox,
                       helpAndSupportBox, howToPlayBox, learnAllVariationsBox}) {
        Scale(e, vect08);
    }

    Place(screenshotBtn, {-800, 470});
    Place(showMyFriendsBtn, {-760, 475});
    Place(themeChangedBtn, {-950, -300});
    Place(picVariationBoxTitle, {0, 500});
    Place(backButtonBox, {370, -200});
    Place(chatBox, {400, 500});
    Scale(chatBox, vect08);
    Place(predefineMessagesBox, {960, 500});
    Scale(predefineMessagesBox, vect08);
    Place(raiseBtn, {330, -470});
    Place(increaseRaiseBtn, {370, -520});
    // This button and the next are put on exactly the same spot, so moving one means moving the
    // other too.
    Place(sideshowBtn, {590, -467});
    Place(showBtn, {590, -467});
    Place(raiseBtnText, {-5, 3});
    // The remaining scale that depends on the column, applied to the table's centre panel and the
    // variation box.
    for (Element* e : {centerPanelForGameplayScreen, picVariationBox}) Scale(e, a ? vect085 : vect097);
    for (Element* e :
         {learnAllVariationsBoxGamePlayScreen, selectTableBoxGameplayScreen, getMoreChipsBoxGameplayScreen}) {
        Scale(e, vect08);
    }
    // This changes the picture and not the layout. It writes to the element directly, without
    // Place or Scale, and so needs its own null check.
    if (dealerMsgBarTop) dealerMsgBarTop->Image().sprite = blueDealerLadyMsgImg;
    return column;
}

}  // namespace mirvo
