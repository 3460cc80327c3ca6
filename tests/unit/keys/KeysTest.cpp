// Keyboard play: a key taps the control it stands for, under the tap's rules; Esc and Enter on the top popup;
// the arrows on a slider; the hints while Alt is held.

#include <functional>

#include "../table/TableFixture.h"
#include "mirvo/core/Keyboard.h"
#include "mirvo/table/TableKeys.h"

namespace mirvo::test {
namespace {

KeyEvent Down(Key k) {
    return KeyEvent{k, true};
}

// The user (id 3, playing blind) and Aarav (id 1); it is the user's turn.
struct KeysTest : TableTest {
    KeyboardRouter* keys = nullptr;

    void SetUp() override {
        TableTest::SetUp();
        keys = &app->Add<KeyboardRouter>(*app);
        keys->SetKeys(ScreenName::GamePlayScreen, *screen, TableKeyTable());
        g->myCurrGameState = "playing";  // the back button comes back when its popup closes
        Turn(false, false);
    }
    void Turn(bool showPossible, bool sideShowPossible) {
        Init(Record({{{"id", 3},
                      {"user_id", 77},
                      {"username", "Meera"},
                      {"balance", 25000},
                      {"isShowPossible", showPossible},
                      {"isSideShowPossible", sideShowPossible}},
                     {{"id", 1}, {"user_id", 101}, {"username", "Aarav"}},
                     {{"id", 2}, {"user_id", 102}, {"username", "Kabir"}}},
                    3, 1));
        Redraw();
        ASSERT_TRUE(Shown(screen->Find("userActionsBtnsPanel")));
    }
    // The key, then what went out because of it (the key's tap runs on the loop).
    std::vector<std::string> Press(Key k, bool* used = nullptr) {
        emitter.sent.clear();
        const bool u = keys->OnKey(Down(k));
        if (used) *used = u;
        keys->OnKey(KeyEvent{k, false});
        Advance(0.05);
        return emitter.sent;
    }
};

TEST_F(KeysTest, EachPanelKeySendsWhatATapOnItsButtonSends) {
    struct Case {
        Key key;
        const char* button;
        bool showPossible;
        bool sideShowPossible;
    };
    for (const Case& c :
         {Case{Key::P, "packActionBtn", false, false}, Case{Key::B, "blindActionBtn", false, false},
          Case{Key::R, "raiseActionBtn", false, false}, Case{Key::S, "showActionBtn", true, false},
          Case{Key::D, "sideShowActionBtn", false, true}}) {
        SCOPED_TRACE(c.button);
        Turn(c.showPossible, c.sideShowPossible);
        const auto byKey = Press(c.key);
        Turn(c.showPossible, c.sideShowPossible);
        emitter.sent.clear();
        screen->Find(c.button)->button->onClick();
        EXPECT_FALSE(byKey.empty());
        EXPECT_EQ(byKey, emitter.sent);
    }
    // The seen cards' chaal, and Space on the user's own see-cards button.
    Turn(false, false);
    ui::SetShown(Seat(0).cardSeeBtn, true);
    EXPECT_EQ(Press(Key::Space), (std::vector<std::string>{R"(cardSeen:{"playerId":3})"}));
    screen->betting().ShowSeenStakes(Seat(0), false, false);
    EXPECT_EQ(
        Press(Key::C),
        (std::vector<std::string>{
            R"(animationBroadcast:{"playerIndex":3,"animationType":"BetAmountBoxAnim","animData":{"betAmount":200}})",
            R"(action:{"playerId":3,"action":"chaal","xFactor":1})"}));
}

TEST_F(KeysTest, AKeyDoesNothingWhereATapWouldDoNothing) {
    bool used = true;
    // Hidden: the chaal while the user plays blind. Disabled: a side show nobody may ask for yet.
    EXPECT_TRUE(Press(Key::C, &used).empty());
    EXPECT_FALSE(used);
    ASSERT_TRUE(Shown(screen->Find("sideShowActionBtn")));
    ASSERT_FALSE(screen->Find("sideShowActionBtn")->button->interactable);
    EXPECT_TRUE(Press(Key::D).empty());
    EXPECT_TRUE(Press(Key::S).empty());
    // Covered: a popup's backdrop lies over the panel.
    screen->ShowGetMoreChipsPopup();
    EXPECT_TRUE(Press(Key::P).empty());
    EXPECT_TRUE(Press(Key::B).empty());
    screen->HideGetMoreChipsPopup();
    // Not the user's turn: the panel has gone.
    screen->HideUserActionsBtnsPanel();
    EXPECT_TRUE(Press(Key::P).empty());
    // A held key taps once.
    Turn(false, false);
    emitter.sent.clear();
    keys->OnKey(Down(Key::P));
    keys->OnKey(KeyEvent{Key::P, true, true});
    Advance(0.05);
    EXPECT_EQ(Sent("action").size(), 1u);
}

TEST_F(KeysTest, EscClosesTheTopPopupThenAsksBeforeLeaving) {
    screen->ShowQuickIAPPopup();
    screen->ShowGetMoreChipsPopup();  // drawn above the quick purchase
    Press(Key::Escape);
    EXPECT_FALSE(Shown(screen->Find("getMoreChipsPopup")));
    EXPECT_TRUE(Shown(screen->Find("quickIAPPopup")));
    Press(Key::Escape);
    EXPECT_FALSE(Shown(screen->Find("quickIAPPopup")));
    // No popup: the back button's question, which Esc closes again and Enter answers.
    bool used = false;
    Press(Key::Escape, &used);
    EXPECT_TRUE(used);
    EXPECT_TRUE(Shown(screen->Find("backBtnPopup")));
    Press(Key::Escape);
    EXPECT_FALSE(Shown(screen->Find("backBtnPopup")));
    Press(Key::Escape);
    Press(Key::Enter);
    EXPECT_TRUE(Shown(screen->Find("backBtnPermissionPopup"))) << "Enter: back to the lobby, which asks";
    Press(Key::Escape);
    EXPECT_FALSE(Shown(screen->Find("backBtnPermissionPopup")));
    // Without a back button to tap, Esc is the device's back key: the window opens the quit question.
    screen->leaving().OfferDirectToLobby();
    Press(Key::Escape, &used);
    EXPECT_FALSE(used);
    Press(Key::Enter, &used);
    EXPECT_FALSE(used) << "Enter with no popup up";
}

TEST_F(KeysTest, ArrowsAndDigitsPickTheMultiple) {
    Press(Key::V);
    ASSERT_EQ(screen->betting().State(), TurnState::BlindPanelOpen);
    Press(Key::Left);
    EXPECT_EQ(screen->betting().BlindMultiple(), 1) << "no multiple below the first";
    Press(Key::Right);
    Press(Key::Right);
    EXPECT_EQ(screen->betting().BlindMultiple(), 3);
    EXPECT_EQ(Text("blindAmountText"), "$300");
    Press(Key::Num4);
    EXPECT_EQ(screen->betting().BlindMultiple(), 4);
    for (int i = 0; i < 3; ++i) Press(Key::Right);
    EXPECT_EQ(screen->Find("increseBlindSlider")->slider->value, 4) << "none above the last";
    EXPECT_EQ(Press(Key::B).back(), R"(action:{"playerId":3,"action":"blind","xFactor":4})");
    // With no slider shown the arrows are not the table's.
    bool used = true;
    Press(Key::Right, &used);
    EXPECT_FALSE(used);
}

TEST_F(KeysTest, HoldingAltShowsEachControlsKey) {
    Element* pack = screen->Find("packActionBtn");
    auto hint = [&](Element* control) { return control->Find(KeyboardRouter::kHintName); };
    ASSERT_NE(hint(pack), nullptr);
    EXPECT_EQ(Text(hint(pack)->Find("keyHintText")), "P");
    EXPECT_EQ(Text(hint(screen->Find("quitPopupYesBtn"))->Find("keyHintText")), "Enter");
    EXPECT_EQ(Text(hint(screen->Find("quitPopupNoBtn"))->Find("keyHintText")), "Esc");
    EXPECT_FALSE(Shown(hint(pack)));

    keys->OnKey(Down(Key::Alt));
    Advance(0.3);
    keys->OnKey(KeyEvent{Key::Alt, true, true});  // the held key repeats: the wait goes on
    EXPECT_FALSE(Shown(hint(pack)));
    Advance(0.3);
    EXPECT_TRUE(keys->HintsShown());
    EXPECT_TRUE(Shown(hint(pack)));
    EXPECT_FALSE(Shown(hint(screen->Find("chaalActionBtn")))) << "a hidden button's hint stays hidden";
    keys->OnKey(KeyEvent{Key::Alt, false});
    EXPECT_FALSE(Shown(hint(pack)));
    // A short press shows nothing.
    keys->OnKey(Down(Key::Alt));
    Advance(0.2);
    keys->OnKey(KeyEvent{Key::Alt, false});
    Advance(1);
    EXPECT_FALSE(keys->HintsShown());
}

// A tap reaches a control when nothing that takes taps is drawn over its centre.
TEST(TapReachesTest, OnlyWhatATapAtTheCentreWouldHit) {
    auto root = Element::Create("root");
    root->anchorMin = {0, 0};
    root->anchorMax = {1, 1};
    root->size = {0, 0};
    auto make = [](const char* name, Vec2 pos, Vec2 size) {
        auto e = Element::Create(name);
        e->position = pos;
        e->size = size;
        return e;
    };
    Element* button = root->AddChild(make("button", {0, 0}, {100, 50}));
    button->Button();
    Element* label = button->AddChild(make("label", {0, 0}, {80, 30}));
    label->Image();  // a picture inside the button is the button's
    EXPECT_TRUE(KeyboardRouter::TapReaches(*button));

    Element* cover = root->AddChild(make("cover", {0, 0}, {400, 400}));
    cover->Image().raycastTarget = false;
    EXPECT_TRUE(KeyboardRouter::TapReaches(*button)) << "a picture that lets taps through";
    cover->image->raycastTarget = true;
    EXPECT_FALSE(KeyboardRouter::TapReaches(*button));
    cover->scale = {0.1f, 0.1f};  // shrunk about its centre to 40 x 40: still over the button's centre
    EXPECT_FALSE(KeyboardRouter::TapReaches(*button));
    cover->position = {60, 0};
    EXPECT_TRUE(KeyboardRouter::TapReaches(*button)) << "moved off the centre";
    cover->SetActive(false);

    // Inside a scroll view, only while its centre is in view.
    Element* view = root->AddChild(make("view", {300, 0}, {200, 100}));
    view->scroll.emplace();
    Element* row = view->AddChild(make("row", {0, 0}, {100, 40}));
    row->Button();
    EXPECT_TRUE(KeyboardRouter::TapReaches(*row));
    row->position = {0, 200};
    EXPECT_FALSE(KeyboardRouter::TapReaches(*row));
    button->SetActive(false);
    EXPECT_FALSE(KeyboardRouter::TapReaches(*button));
}

}  // namespace
}  // namespace mirvo::test
