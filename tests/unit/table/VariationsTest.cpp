// The table's variations: the shared countdown, the paged grid, choosing, buying at the table, the
// announcement of the variation in force and the private table's variation type.

#include "TableFixture.h"
#include "mirvo/net/GlobalChannel.h"

namespace mirvo::test {
namespace {

// A catalogue of `n` variations, codes 1..n; codes 4 and 5 locked (4 for 5,000 chips, 5 for 30,000).
std::vector<VariationsData> Catalogue(int n) {
    // Code 3 is the odd one out, with deal type 13 and one card instead of type 1 and three cards.
    // Tests can therefore tell from the deal values whether the chosen variation's own data was
    // used.
    std::vector<VariationsData> all;
    for (int i = 1; i <= n; ++i) {
        VariationsData v;
        v.variationCode = std::to_string(i);
        v.variationName = "Variation " + std::to_string(i);
        v.variationDescriptionEnglish = "Rules " + std::to_string(i);
        v.variationDescriptionHindi = "नियम " + std::to_string(i);
        v.variationDescriptionGujarati = "નિયમો " + std::to_string(i);
        v.dealType = i == 3 ? 13 : 1;
        v.dealCardCount = i == 3 ? 1 : 3;
        v.lockStatus = i == 4 || i == 5 ? "Locked" : "Unlocked";
        v.chipsForUnlock = i == 4 ? 5000 : i == 5 ? 30000 : 0;
        all.push_back(v);
    }
    return all;
}

// Adds the lobby channel to the table fixture. It shares the recording emitter, so Sent also finds
// purchases that go out on that channel.
struct VariationsTest : TableTest {
    std::unique_ptr<GlobalChannelMessages> global;

    void SetUp() override {
        TableTest::SetUp();
        global = std::make_unique<GlobalChannelMessages>(*g, emitter, receivers);
        screen->globalNet = global.get();
        // The mode and the catalogue are set before the rebuild, which makes the boxes from the
        // catalogue held in the globals.
        g->gameMode = GameMode::VariationsDhamaal;
        g->allVariationsDataList = Catalogue(23);
        screen->RebuildVariationButtons();
    }
    void TearDown() override {
        // The screen drops its pointer before the channel is destroyed, and the base TearDown
        // comes last because the channel refers to globals it frees.
        screen->globalNet = nullptr;
        global.reset();
        TableTest::TearDown();
    }
    VariationsPart& part() { return screen->variations(); }
    VariationButtonProperties& Box(const std::string& code) {
        VariationButtonProperties* b = part().grid().Find(code);
        EXPECT_TRUE(b) << "no box for " << code;
        return *b;
    }
    // The handler is called directly, which would bypass a disabled button, so the interactable
    // flag is checked first. A failed ASSERT leaves just this helper; the calling test goes on.
    void Tap(Element* e) {
        ASSERT_TRUE(e && e->button && e->button->onClick) << (e ? e->name : std::string("null"));
        ASSERT_TRUE(e->button->interactable) << e->name;
        e->button->onClick();
    }
    void Tap(std::string_view name) { Tap(screen->Find(name)); }
    // Both popups have a child called TimePanel, so the search starts inside the right popup
    // instead of at the screen.
    Element* PickSeconds() { return screen->Find("picVariationBox")->Find("TimePanel")->Child(0); }
    Element* WaitSeconds() { return screen->Find("pickVariationWaitingPopup")->Find("TimePanel")->Child(0); }
    Element* PickBar() { return screen->Find("pickedVarTimeBarForPickedPlayer"); }
    Element* WaitBar() { return screen->Find("pickedVarTimeBarForWaitingPlayer"); }
    // Lists the sprites of the active paging circles from first to last. Inactive circles are
    // skipped, so the length of the result is also the number of pages shown.
    std::vector<std::string> Dots() {
        std::vector<std::string> out;
        for (const auto& c : screen->Find("pagingCircleParent")->children())
            if (c->active) out.push_back(c->image->sprite);
        return out;
    }
};

TEST_F(VariationsTest, TheCountdownColoursAndCloses) {
    // Index 3 is the user's own seat, so the choosing popup opens rather than the waiting one.
    Event("openVariationPopup", Json{{"playerIndex", 3}, {"playerName", "Meera"}});
    ASSERT_TRUE(Shown(screen->Find("picVariationBox")));
    Event("variationPopupTimer", Json{{"timer", 19}});
    // Advancing by zero runs what is already due without letting time pass.
    Advance(0);
    // The bar starts at the seconds left out of 20 and has already taken one small step: 19/20 -
    // 0.2/19 = 0.95 - 0.0105, about 0.9395.
    EXPECT_FLOAT_EQ(PickBar()->image->fillAmount, 19.0f / 20 - 0.2f / 19);

    struct Step {
        double at;  // seconds after the message
        std::string shown;
        Color colour;
    };
    const Color green{0, 1, 0, 1}, orange{1, 0.5f, 0, 1}, red{1, 0, 0, 1};
    double now = 0;
    // The rows sit on both sides of each colour change: 14 is still green and 13 is orange, 7 is
    // still orange and 6 is red. The number shown is 19 minus the whole seconds passed, so 13
    // seconds give 6.
    for (const Step& s : {Step{0, "19", green}, Step{5.0, "14", green}, Step{6.0, "13", orange},
                          Step{12.0, "7", orange}, Step{13.0, "6", red}}) {
        SCOPED_TRACE(s.at);
        // Advance takes a difference, while the table holds times since the message. The extra
        // 0.01 puts each check just past the tick: for the second row it is 5.0 - 0.01 + 0.01 =
        // 5.0, which ends at 5.01.
        Advance(s.at - now + 0.01);
        now = s.at + 0.01;
        for (Element* t : {PickSeconds(), WaitSeconds()}) {
            EXPECT_EQ(Text(t), s.shown);
            EXPECT_EQ(t->text->color, s.colour);
        }
        EXPECT_EQ(PickBar()->image->color, s.colour);
        EXPECT_EQ(WaitBar()->image->color, s.colour);
    }
    // Six seconds left out of 20 is about 0.3, so the bar has to be below 0.4 by now.
    EXPECT_LT(PickBar()->image->fillAmount, 0.4f);
    EXPECT_TRUE(part().IsCountdownRunning());

    // The server's next seconds put the running countdown in step; it does not start a second one.
    Event("variationPopupTimer", Json{{"timer", 4}});
    Advance(1.01);
    EXPECT_EQ(Text(PickSeconds()), "3");

    // Closing has to stop the countdown and also put the bars, their colour and the choosing
    // popup's number back, so the next opening doesn't show old values.
    Event("closeVariationPopup", Json::object());
    EXPECT_FALSE(part().IsCountdownRunning());
    EXPECT_FALSE(Shown(screen->Find("picVariationBox")));
    for (Element* bar : {PickBar(), WaitBar()}) {
        EXPECT_EQ(bar->image->fillAmount, 0.0f);
        EXPECT_EQ(bar->image->color, green);
    }
    EXPECT_EQ(Text(PickSeconds()), "20");
    // The waiting popup's number is compared with itself two seconds later; a countdown still
    // running would have changed it.
    const std::string left = Text(WaitSeconds());
    Advance(2);
    EXPECT_EQ(Text(WaitSeconds()), left) << "no countdown runs after the close";
}

TEST_F(VariationsTest, TwentyThreeVariationsMakeThreePagedPages) {
    // Ten boxes fit on a page, so 23 variations need three pages and 30 boxes, of which 30 - 23 =
    // 7 are spare.
    EXPECT_EQ(part().pageCount(), 3);
    EXPECT_EQ(Dots(), (std::vector<std::string>{"FilledCircle", "BlankCircle", "BlankCircle"}));
    // boxes() holds just the boxes that carry a variation, while BoxCount also includes the spare
    // ones filling the last page.
    ASSERT_EQ(part().grid().boxes().size(), 23u);
    EXPECT_EQ(part().grid().BoxCount(), 30u);
    // The seven spare boxes are invisible and take no taps.
    int invisible = 0;
    for (const auto& group : part().grid().content()->children())
        for (const auto& box : group->children())
            if (box->image->color.a == 0 && !box->button->interactable) ++invisible;
    EXPECT_EQ(invisible, 7);
    EXPECT_EQ(Text(Box("12").variationNameText), "Variation 12");
    EXPECT_EQ(Box("12").box->name, "Variation 12");

    Event("openVariationPopup", Json{{"playerIndex", 3}, {"playerName", "Meera"}});
    Element* content = part().grid().content();
    // One page is as wide as the viewport, so page n has the content at -n times this width.
    const float width = screen->Find("variationsViewport")->size.x;
    Tap("variationsNextPageBtn");
    // The page turn is animated; the position is read after 1.1 seconds, when the content has come
    // to rest.
    Advance(1.1);
    EXPECT_EQ(part().currentPage(), 1);
    EXPECT_FLOAT_EQ(content->position.x, -width);
    EXPECT_EQ(Dots(), (std::vector<std::string>{"BlankCircle", "FilledCircle", "BlankCircle"}));
    // A swipe to the left turns to the last page; past it nothing moves.
    screen->Find("variationsViewport")->scroll->onSwipe({-120, 5});
    Advance(1.1);
    screen->Find("variationsViewport")->scroll->onSwipe({-120, 5});
    Advance(1.1);
    EXPECT_EQ(part().currentPage(), 2);
    // Two swipes were made from page 1, but the position is that of page 2, the last one, since
    // pages count from 0.
    EXPECT_FLOAT_EQ(content->position.x, -2 * width);
    Tap("variationsPrevPageBtn");
    Advance(1.1);
    EXPECT_EQ(part().currentPage(), 1);
    EXPECT_EQ(Dots(), (std::vector<std::string>{"BlankCircle", "FilledCircle", "BlankCircle"}));
}

TEST_F(VariationsTest, LockStateComesFromTheCatalogueAndTheUsersUnlocks) {
    // Code 5 is locked in the catalogue but listed among the user's unlocks, code 4 is locked in
    // both, and code 1 is open to everybody. Either source is enough to unlock a box.
    g->UnlockByUserdata = {"5"};
    screen->RebuildVariationButtons();
    EXPECT_TRUE(Box("4").IsLocked());
    // The tests address the parts of a box by position: child 0 carries the lock or check box
    // sprite, and child 2 is active just for an unlocked variation.
    EXPECT_EQ(Sprite(Box("4").box->Child(0)), "LockImage");
    EXPECT_FALSE(Shown(Box("4").box->Child(2)));
    for (const char* code : {"1", "5"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Box(code).isLock, "Unlocked");
        EXPECT_EQ(Sprite(Box(code).box->Child(0)), "EmptyGreenBoxVariation");
        // Reads the child's own flag instead of Shown, which goes by the whole hierarchy, as this
        // test doesn't open the choosing popup.
        EXPECT_TRUE(Box(code).box->Child(2)->active);
    }
    // Offline the grid stays as it was.
    device.SetOnline(false);
    // A rebuild from this catalogue would leave three boxes, so the unchanged 23 prove that the
    // offline call did nothing.
    g->allVariationsDataList = Catalogue(3);
    screen->RebuildVariationButtons();
    EXPECT_EQ(part().grid().boxes().size(), 23u);
}

TEST_F(VariationsTest, ChoosingAndPlayingAVariation) {
    // The user sits at server seat 3 and the other player at seat 1, so the playerIndex of the
    // next two events decides which popup each one opens.
    Init(Record({{{"id", 3}, {"user_id", 77}}, {{"id", 1}, {"user_id", 101}}}, 1, 1));
    // From waiting (the last chooser) to choosing: the back button stays away while either popup is up.
    Event("openVariationPopup", Json{{"playerIndex", 1}, {"playerName", "Ravi"}});
    EXPECT_FALSE(Shown(screen->Find("backBtn")));
    Event("openVariationPopup", Json{{"playerIndex", 3}, {"playerName", "Meera"}});
    EXPECT_FALSE(Shown(screen->Find("pickVariationWaitingPopup")));
    EXPECT_FALSE(Shown(screen->Find("backBtn")));

    Tap(Box("3").box);
    EXPECT_TRUE(Box("3").isVariationSelected);
    EXPECT_EQ(Sprite(Box("3").variationCheckBoxBtn), "FilledGreenBox");
    EXPECT_EQ(g->currSelectedVariationCode, "3");
    // The deal type is taken over along with the code; 13 is the value that sets code 3 apart in
    // the catalogue.
    EXPECT_EQ(g->currSelectedVairationDealType, 13);
    // Another box takes the selection over.
    Tap(Box("2").box);
    EXPECT_FALSE(Box("3").isVariationSelected);
    EXPECT_EQ(Sprite(Box("3").variationCheckBoxBtn), "EmptyGreenBox");
    EXPECT_EQ(g->currSelectedVariationCode, "2");

    Tap("playVariationBtn");
    // The message carries the deal type and card count of code 2, so nothing of the earlier choice
    // of code 3 (type 13, one card) may remain.
    EXPECT_EQ(
        Sent("selectedVariation"),
        (std::vector<std::string>{
            R"({"selectedVariationCode":"2","selectedVariationDealType":1,"selectedVariationCardCount":3})"}));
    // The play button is blocked for about five seconds after a tap, which keeps a double tap from
    // sending the choice twice. It is still blocked at 4.9 seconds and free again at 5.1.
    EXPECT_FALSE(screen->Find("playVariationBtn")->button->interactable);
    Advance(4.9);
    EXPECT_FALSE(screen->Find("playVariationBtn")->button->interactable);
    Advance(0.2);
    EXPECT_TRUE(screen->Find("playVariationBtn")->button->interactable);

    // Closing unselects every box and brings the back button back.
    Event("closeVariationPopup", Json::object());
    EXPECT_FALSE(Box("2").isVariationSelected);
    EXPECT_TRUE(Shown(screen->Find("backBtn")));
}

TEST_F(VariationsTest, BuyingALockedVariationAtTheTable) {
    Event("openVariationPopup", Json{{"playerIndex", 3}, {"playerName", "Meera"}});
    // 30,000 above a balance of 25,000: the too-few-chips popup, nothing sent.
    Tap(Box("5").box);
    // Tapping a locked box leads to the purchase popup, filled with that variation's price and
    // title.
    ASSERT_TRUE(Shown(screen->Find("BuyVariationPopup")));
    EXPECT_EQ(Text(screen->Find("BuyVariationPopup")->Find("variationChipsToUnlock")), "30,000");
    EXPECT_EQ(Text(screen->Find("BuyVariationPopup")->Find("variationTitle")), "Variation 5");
    Tap("buyVariationBtn");
    EXPECT_TRUE(Shown(screen->Find("InsufficientBalancePopup")));
    EXPECT_FALSE(Shown(screen->Find("ConfirmBuyVariationPopup")));
    EXPECT_TRUE(Sent("purchaseVariations").empty());
    Tap("InsufficientBalancePopupCloseBtn");

    // 5,000 with exactly 5,000: the confirmation, then the purchase on the lobby channel.
    g->wallet.Hold(5000);
    Tap(Box("4").box);
    Tap("buyVariationBtn");
    ASSERT_TRUE(Shown(screen->Find("ConfirmBuyVariationPopup")));
    EXPECT_EQ(Text(screen->Find("informationMsg")), "Unlock this variation for 5,000 chips?");
    Tap("confirmBuyVariationBtn");
    // The variation code is text in the catalogue but goes out as a number, together with the
    // user's id.
    EXPECT_EQ(Sent("purchaseVariations"), (std::vector<std::string>{R"({"iUserId":77,"iVariationId":4})"}));

    // No answer (a refused purchase): nothing changes, the popups stay.
    Advance(6);
    // The balance is not lowered when the request is sent; without an answer it has to remain
    // 5000.
    EXPECT_EQ(g->myBalance, 5000);
    EXPECT_TRUE(Box("4").IsLocked());
    EXPECT_TRUE(Shown(screen->Find("BuyVariationPopup")));

    // The answer: the popups close and the box is playable.
    g->UnlockByUserdata = {"4"};
    // The unlock list is updated before this call, because the box's lock state is worked out from
    // it.
    screen->OnVariationPurchased();
    EXPECT_FALSE(Shown(screen->Find("BuyVariationPopup")));
    EXPECT_FALSE(Shown(screen->Find("ConfirmBuyVariationPopup")));
    EXPECT_FALSE(Box("4").IsLocked());
}

TEST_F(VariationsTest, TheWaitingPopupNamesTheChooser) {
    // Ravi's record has no avatar and so gets GuestProfilePic_1, while the event names
    // GuestProfilePic_4. The picture checked below must therefore come from the event.
    Init(Record({{{"id", 3}, {"user_id", 77}}, {{"id", 1}, {"user_id", 101}, {"username", "Ravi"}}}, 1, 1));
    Event("openVariationPopup",
          Json{{"playerIndex", 1}, {"playerName", "Ravi"}, {"avatar", "GuestProfilePic_4"}});
    EXPECT_TRUE(Shown(screen->Find("pickVariationWaitingPopup")));
    // The chooser's index 1 is not the user's seat 3, so the user gets the waiting popup and not
    // the grid.
    EXPECT_FALSE(Shown(screen->Find("picVariationBox")));
    EXPECT_EQ(Text("PickVariationWaitingMsg"), "Ravi is choosing the variation for this round...");
    EXPECT_EQ(Text("pickedVariationUserName"), "Ravi");
    EXPECT_EQ(Sprite(screen->Find("pickedVariationUserProfile")), "GuestProfilePic_4");
    Event("closeVariationPopup", Json::object());
    EXPECT_FALSE(Shown(screen->Find("pickVariationWaitingPopup")));
}

TEST_F(VariationsTest, TheVariationInForceIsAnnouncedInTheScreenLanguage) {
    // The language code "hd" selects the Hindi description; the variation's name has a single form
    // and stays the same.
    g->myLangCode = "hd";
    // The event gives the id as the number 3, which has to match the catalogue's text code "3".
    Event("changedVariation", Json{{"variationId", 3}});
    EXPECT_EQ(g->currSelectedVariationName, "Variation 3");
    EXPECT_EQ(g->currSelectedVairationDealType, 13);
    EXPECT_EQ(g->currSelectedVariationDealCardCount, 1);
    EXPECT_EQ(Text("currVariationNameTextVariationInfoBox"), "Variation 3");
    EXPECT_EQ(Text("currVariationDescriptionTextVariationInfoBox"), "नियम 3");

    Element* box = screen->Find("variationInfoBox");
    // The announcement starts at this marker in double size, then shrinks to normal size and moves
    // away to its resting place, which it has reached after 4.2 seconds.
    const Vec2 centred = screen->Find("variationInfoBoxCenteredPos")->position;
    ASSERT_TRUE(Shown(box));
    EXPECT_EQ(box->position, centred);
    EXPECT_EQ(box->scale, (Vec2{2, 2}));
    Advance(4.2);
    EXPECT_EQ(box->scale, (Vec2{1, 1}));
    EXPECT_FALSE(box->position == centred);
    // Once the box is at rest, a tap on it opens the description.
    Tap(box);
    EXPECT_TRUE(Shown(screen->Find("variationInfoDescriptionBox")));
}

TEST_F(VariationsTest, TheOwnerSwitchesThePrivateTablesVariationType) {
    g->gameMode = GameMode::PrivateYaarDost;
    // The base SetUp already showed the screen in another mode, so it is shown again to take up
    // the private table mode.
    screen->Show();
    Element* btn = screen->Find("changePvtTableVariationTypeBtn");
    const std::string first = Sprite(btn);
    // The button's sprite stands for the type in force: the Joker sprite for all variations, the
    // Standard sprite for the standard one.
    EXPECT_EQ(first, "JokerVariationBtn");
    screen->variations().OnChangeVariationTypeForPvtTable();
    EXPECT_EQ(Sprite(btn), "StandardVariationBtn");
    EXPECT_FALSE(g->isAllVariationsTypeForPvtTable);
    screen->variations().OnChangeVariationTypeForPvtTable();
    EXPECT_EQ(Sprite(btn), first);
    const auto dealer = Sent("dealerMsg");
    // The count is asserted before the list is indexed. Each of the two switches sends one dealer
    // message for the table and one changePrivateType request.
    ASSERT_EQ(dealer.size(), 2u);
    EXPECT_NE(dealer[0].find("changed_pvt_table_with_standard_variation"), std::string::npos);
    EXPECT_NE(dealer[1].find("changed_pvt_table_with_all_variations"), std::string::npos);
    EXPECT_EQ(Sent("changePrivateType").size(), 2u);
}

}  // namespace
}  // namespace mirvo::test
