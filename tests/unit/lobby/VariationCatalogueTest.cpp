// The lobby's variations catalogue: the grid of the unlock popup, choosing a variation, buying a locked one
// and the server's answer, and the learn popup.

#include <string>
#include <vector>

#include "LobbyFixture.h"
#include "mirvo/table/VariationBoxes.h"

namespace mirvo {
namespace {

// Drives the lobby through its buttons and boxes and compares what the player sees with what g
// remembers. Rows from one fixed list become JSON records, which reach g either directly or as a
// canned web reply, and the grid and popups are then read back through element lookups. Purchases
// go over the global connection: sent frames are read from a scripted connection and server
// answers are dispatched as events. State in g carries over from step to step within a test, so
// the order of steps matters and several cases start from what the previous one left.
struct Row {
    const char* code;
    const char* name;
    bool locked;
    Chips price;
};

// Codes 1..7 as the development server offers them, then made-up ones.
const std::vector<Row> kRows = {
    {"1", "Classic", false, 0},   {"2", "Joker", false, 0},          {"3", "AK47", false, 0},
    {"4", "Muflis", false, 0},    {"5", "999", true, 1000},          {"6", "Best of Four", true, 2500},
    {"7", "Half Open", false, 0}, {"8", "Lowest Joker", true, 3000}, {"9", "Forehead", true, 10000},
};

// The lock state and the price travel as strings, so Best of Four arrives with "Locked" and
// "2500". The three descriptions differ in wording, which lets a test tell from the shown text
// which language was picked.
Json RecordOf(const Row& r) {
    const std::string name = r.name;
    return Json{{"code", r.code},
                {"name", name},
                {"description", "Rules of " + name},
                {"description_hindi", name + " के नियम"},
                {"description_gujarati", name + " ના નિયમો"},
                {"deal_type", 3},
                {"deal_card_count", 4},
                {"eIsLocked", r.locked ? "Locked" : "Unlocked"},
                {"iChipsToUnlock", std::to_string(r.price)}};
}

// Takes the first n rows, and n above the nine known rows gives just those nine. Because it is a
// prefix, seven records end at Half Open, and Lowest Joker and Forehead appear only from eight and
// nine on.
Json CatalogueJson(std::size_t n) {
    Json list = Json::array();
    for (std::size_t i = 0; i < n && i < kRows.size(); ++i) list.push_back(RecordOf(kRows[i]));
    return list;
}

// Records the table screen's part of a lobby purchase and selection.
struct RecordingTable : TableHooks {
    // GoogleTest builds a new fixture for each test, so both counters start at zero and can be
    // compared with exact call counts.
    int unselected = 0;
    int purchased = 0;
    void UnSelectAllVariations() override { ++unselected; }
    void OnVariationPurchased() override { ++purchased; }
};

struct VariationCatalogueTest : LobbyTest {
    RecordingTable tableHooks;

    // The base set-up has to come first, since g is used right after it. The hooks are a member of
    // the fixture and die with it, so TearDown takes their address out of g before the base is
    // torn down.
    void SetUp() override {
        LobbyTest::SetUp();
        g->RegisterTable(&tableHooks);
    }
    void TearDown() override {
        g->RegisterTable(nullptr);
        LobbyTest::TearDown();
    }

    // The catalogue arrives as from the web service.
    void ReceiveCatalogue(std::size_t n) { g->SetVariationsSettings(CatalogueJson(n)); }
    VariationGrid& grid() { return lobby->variations().grid(); }
    // Box elements carry the variation's name, not its code, while grid().Find takes the code:
    // Box("999") and grid().Find("5") mean the same variation. A name without a box gives null,
    // which the offline test relies on.
    Element* Box(const char* variationName) {
        return lobby->Find("variationsContentParent")->Find(variationName);
    }
    // Calls the handler directly, so the assertion first makes sure that a player could tap the
    // box at all. A failed ASSERT leaves only this helper; the calling test runs on.
    void TapBox(const char* variationName) {
        Element* box = Box(variationName);
        ASSERT_TRUE(box && box->button && box->button->interactable && box->button->onClick) << variationName;
        box->button->onClick();
    }
    // Expects the box to exist and has no null check, so use it only for names in the current
    // catalogue.
    std::string CheckOf(const char* variationName) {
        return Box(variationName)->Find("checkMark")->image->sprite;
    }
    // The purchaseVariations frames the global connection sent.
    std::vector<std::string> PurchaseFrames(socketio::testing::ScriptedConnection* c) {
        std::vector<std::string> out;
        for (const std::string& f : c->sent)
            if (f.find("purchaseVariations") != std::string::npos) out.push_back(f);
        return out;
    }
    // The payload becomes the only element of the event's argument array. It has to be valid JSON,
    // because this form of parse throws otherwise.
    void ReplyPurchase(const std::string& payload) {
        ASSERT_TRUE(net->DispatchGlobalEvent("purchaseVariations", Json::array({Json::parse(payload)})));
    }
};

TEST_F(VariationCatalogueTest, TheGridGrowsByWholeGroupsAndHidesItsSpareBoxes) {
    struct Case {
        std::size_t records, groups;
    };
    // Groups once added stay, so the cases grow.
    for (const Case& c : {Case{7, 2}, Case{8, 2}, Case{9, 3}}) {
        // A group holds four boxes and the count is rounded up: 7 records need 2 groups with 8
        // boxes, 8 records fill the same 2, and 9 need a third group, making 12 boxes. BoxCount
        // includes the spare ones, whereas boxes() lists only those that stand for a record.
        ReceiveCatalogue(c.records);
        EXPECT_EQ(grid().GroupCount(), c.groups) << c.records;
        EXPECT_EQ(grid().BoxCount(), c.groups * 4) << c.records;
        ASSERT_EQ(grid().boxes().size(), c.records);
        ASSERT_EQ(g->allVariationsDataObjectList.size(), c.records);
        const Element* last = grid().boxes().back().box;
        EXPECT_EQ(last->name, kRows[c.records - 1].name);
        // The list in g points at the very element the grid shows, so the two must be rebuilt
        // together.
        EXPECT_EQ(g->allVariationsDataObjectList.back().get(), last);
        EXPECT_EQ(last->image->color, (Color{1, 1, 1, 1}));
        // The boxes past the catalogue are there but invisible and take no taps.
        Element* group = lobby->Find("variationsContentParent")->children().back().get();
        // Starts at the first unused box of the last group: with 7 records only box 3 is checked,
        // with 9 records boxes 1 to 3. A remainder of 0 means a full group, so k starts at 4 and
        // the loop does not run.
        for (std::size_t k = c.records % 4 == 0 ? 4 : c.records % 4; k < 4; ++k) {
            Element* spare = group->Child(k);
            EXPECT_EQ(spare->image->color.a, 0) << c.records << " box " << k;
            EXPECT_EQ(spare->Child(1)->text->color.a, 0) << c.records << " box " << k;
            EXPECT_FALSE(spare->button->interactable) << c.records << " box " << k;
        }
    }
    EXPECT_TRUE(lobby->variations().isAllVariationUIDataSet);
    // The template of a group stays outside the grid and is never shown.
    Element* groupTemplate = lobby->Find("variationsGroupTemplate");
    EXPECT_FALSE(groupTemplate->active);
    EXPECT_NE(groupTemplate->parent(), lobby->Find("variationsContentParent"));
}

TEST_F(VariationCatalogueTest, BoughtVariationsShowUnlockedAndOfflineTheGridStaysAsItIs) {
    // Set before the catalogue arrives, so the grid has to combine both sources while it is being
    // built: code 5 is locked and not bought, code 6 is locked in its record but bought.
    g->UnlockByUserdata = {"6"};
    ReceiveCatalogue(7);
    auto picture = [&](const char* name) { return Box(name)->Child(0)->image->sprite; };
    EXPECT_EQ(picture("999"), "LockImage");
    EXPECT_FALSE(Box("999")->Child(2)->active);
    EXPECT_TRUE(grid().Find("5")->IsLocked());
    // A locked record whose code the user bought.
    EXPECT_EQ(picture("Best of Four"), "EmptyGreenBoxVariation");
    EXPECT_TRUE(Box("Best of Four")->Child(2)->active);
    // The bought code overrides the record, which itself still said "Locked".
    EXPECT_EQ(grid().Find("6")->isLock, "Unlocked");
    EXPECT_EQ(picture("Joker"), "EmptyGreenBoxVariation");

    // A profile names the bought ones: they show the opened lock.
    g->SetMyProfile(Json{{"id", 42}, {"username", "Asha"}, {"vUnlockedVariations", "5,6"}}, false);
    EXPECT_EQ(g->UnlockByUserdata, (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(picture("999"), "UnlockImage");
    EXPECT_EQ(picture("Best of Four"), "UnlockImage");

    // Offline a new catalogue leaves the grid as it was.
    device.SetOnline(false);
    Json renamed = CatalogueJson(7);
    // Index 1 is Joker. Since boxes are looked up by name, a rebuilt grid would lose "Joker" and
    // gain "Wild Joker"; the two lookups below prove that neither happened.
    renamed[1]["name"] = "Wild Joker";
    g->SetVariationsSettings(renamed);
    EXPECT_NE(Box("Joker"), nullptr);
    EXPECT_EQ(Box("Wild Joker"), nullptr);
    EXPECT_TRUE(Shown("internetConnectivityPopup"));
}

TEST_F(VariationCatalogueTest, TheUnlockButtonOpensTheGridAndItsCloseButtonScrollsBack) {
    ReceiveCatalogue(9);
    // Offline only the no-internet popup comes.
    device.SetOnline(false);
    Click("unlockVariationRankBtn");
    EXPECT_FALSE(Shown("unlockVariationPopup"));
    EXPECT_TRUE(Shown("internetConnectivityPopup"));
    device.SetOnline(true);

    // Opened by hand so that there is something to close: opening the grid has to put the
    // invitations popup away.
    lobby->Find("pvtTableInvitationsPopup")->SetActive(true);
    Click("unlockVariationRankBtn");
    EXPECT_TRUE(Shown("unlockVariationPopup"));
    EXPECT_FALSE(Shown("pvtTableInvitationsPopup"));
    ScrollViewPart& scroll = *lobby->Find("variationsScrollView")->scroll;
    // Moved away from the start position first, otherwise the check after closing would pass
    // without any scrolling back.
    scroll.normalizedPosition = {0, 0.2f};
    Click("unlockVariationCloseBtn");
    EXPECT_FALSE(Shown("unlockVariationPopup"));
    EXPECT_EQ(scroll.normalizedPosition, (Vec2{0, 1}));

    // Without a catalogue the popup waits for it.
    g->allVariationsDataList.clear();
    variationsReply.body = Json{{"status", true}, {"data", CatalogueJson(4)}}.dump();
    Click("unlockVariationRankBtn");
    EXPECT_TRUE(Shown("loadingPopup"));
    EXPECT_FALSE(Shown("unlockVariationPopup"));
    // The reply is handled half a second after it arrives, so 0.6 s is just enough to get past the
    // wait.
    Advance(0.6);
    EXPECT_TRUE(Shown("unlockVariationPopup"));
    EXPECT_FALSE(Shown("loadingPopup"));
    EXPECT_EQ(grid().boxes().size(), 4u);
}

TEST_F(VariationCatalogueTest, AnUnlockedBoxBecomesTheVariationTheVariationsTableIsAskedFor) {
    ReceiveCatalogue(9);
    Click("unlockVariationRankBtn");
    TapBox("Joker");
    EXPECT_EQ(CheckOf("Joker"), "FilledGreenBox");
    // Name, description and card count are stored along with the code; all four come from the
    // tapped record.
    EXPECT_EQ(g->currSelectedVariationCode, "2");
    EXPECT_EQ(g->currSelectedVariationName, "Joker");
    EXPECT_EQ(g->currSelectedVariationDescription, "Rules of Joker");
    EXPECT_EQ(g->currSelectedVariationDealCardCount, 4);
    EXPECT_EQ(tableHooks.unselected, 1) << "the table's picker is unmarked too";

    // Another box takes the mark; a second tap clears it, the choice stays.
    TapBox("Half Open");
    EXPECT_EQ(CheckOf("Joker"), "EmptyGreenBox");
    EXPECT_EQ(CheckOf("Half Open"), "FilledGreenBox");
    // The mark and the choice are separate: this tap empties the check mark, yet code 7 stays in g
    // and is the one sent with the seat request below.
    TapBox("Half Open");
    EXPECT_EQ(CheckOf("Half Open"), "EmptyGreenBox");
    EXPECT_EQ(g->currSelectedVariationCode, "7");

    Set(store, keys::isSelect, 1);
    Click("variationsBtn");
    ASSERT_NE(LastSeatRequest(), nullptr);
    // The form is compared by position, so variationId has to remain its second field.
    EXPECT_EQ(LastSeatRequest()->form[1], (std::pair<std::string, std::string>{"variationId", "7"}));

    // A rebuilt grid marks the box of the current choice again.
    TapBox("AK47");
    // The same nine records again. New boxes know nothing of earlier taps, so the mark on AK47 has
    // to come from the choice kept in g.
    ReceiveCatalogue(9);
    EXPECT_EQ(CheckOf("AK47"), "FilledGreenBox");
    EXPECT_EQ(CheckOf("Joker"), "EmptyGreenBox");
    EXPECT_TRUE(grid().Find("3")->isVariationSelected);
}

TEST_F(VariationCatalogueTest, ALockedBoxIsOfferedAtItsPriceAndConfirmedOnlyWhenTheBalanceCoversIt) {
    socketio::testing::ScriptedConnection* c = ConnectGlobal();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(net->isGlobalConnectDone);
    g->myLangCode = "hd";
    ReceiveCatalogue(9);
    Click("unlockVariationRankBtn");

    const std::string confirm = g->GetLangMessage("Confirm_Buy_Msg"_msg);
    // Guards the lambda below: without the placeholder, find gives npos and replace would throw
    // out_of_range.
    ASSERT_NE(confirm.find("$$$"), std::string::npos);
    auto confirmText = [&](const std::string& price) {
        std::string t = confirm;
        t.replace(t.find("$$$"), 3, price);
        return t;
    };
    struct Case {
        const char* box;
        Chips balance;
        const char* shownPrice;
        bool confirms;
    };
    // The balances sit on the boundary of the price: 2500 against 2,500 is enough, 2499 is one
    // chip short. Prices are compared with their thousands separator, the way the popup shows
    // them.
    for (const Case& k : {Case{"Best of Four", 2500, "2,500", true},
                          Case{"Best of Four", 2499, "2,500", false}, Case{"999", 1000, "1,000", true}}) {
        g->wallet.Hold(k.balance);
        TapBox(k.box);
        ASSERT_TRUE(Shown("BuyVariationPopup")) << k.box;
        EXPECT_EQ(TextOf("variationTitle"), k.box);
        EXPECT_EQ(TextOf("variationDescription"), std::string(k.box) + " के नियम") << "the screen language";
        EXPECT_EQ(TextOf("variationChipsToUnlock"), k.shownPrice);
        Click("buyVariationBtn");
        EXPECT_EQ(Shown("ConfirmBuyVariationPopup"), k.confirms) << k.box << " " << k.balance;
        EXPECT_EQ(Shown("InsufficientBalancePopup"), !k.confirms) << k.box << " " << k.balance;
        if (k.confirms) {
            EXPECT_EQ(TextOf("informationMsg"), confirmText(k.shownPrice));
        }
        // The connection keeps its sent frames over the whole loop, so this also covers the cases
        // before the current one.
        EXPECT_TRUE(PurchaseFrames(c).empty()) << "nothing is sent before the confirmation";
        // Which popup is open depends on the case, so the matching button is used. Everything is
        // closed again before the next box is tapped.
        Click(k.confirms ? "ConfirmBuyVariationPopupCloseBtn" : "insufficientBalanceOkBtn");
        EXPECT_FALSE(Shown("ConfirmBuyVariationPopup"));
        EXPECT_FALSE(Shown("InsufficientBalancePopup"));
        Click("BuyVariationPopupCloseBtn");
        EXPECT_FALSE(Shown("BuyVariationPopup"));
    }

    // Confirming reports exactly the purchase; the popups wait for the server's answer.
    g->wallet.Hold(5000);
    TapBox("Best of Four");
    Click("buyVariationBtn");
    Click("confirmBuyVariationBtn");
    Advance(0.01);
    const std::vector<std::string> frames = PurchaseFrames(c);
    ASSERT_EQ(frames.size(), 1u);
    // The record holds its code as the string "6", but the frame must carry the id as a number, so
    // the quotes have to be gone.
    EXPECT_NE(frames[0].find(R"(["purchaseVariations",{"iUserId":42,"iVariationId":6}])"), std::string::npos)
        << frames[0];
    EXPECT_TRUE(Shown("BuyVariationPopup"));
    EXPECT_TRUE(Shown("ConfirmBuyVariationPopup"));
    // The price of 2,500 is not taken off locally; 5000 stands until a reply names a new balance.
    EXPECT_EQ(g->myBalance, 5000) << "the server says what the balance is";
}

TEST_F(VariationCatalogueTest, ThePurchaseReplySetsTheBalanceAndTheBoughtListAndClosesTheOffer) {
    ReceiveCatalogue(9);
    Click("unlockVariationRankBtn");
    // No balance is set in this test, so the one the fixture starts with must cover 2,500, or the
    // confirmation would not open.
    TapBox("Best of Four");
    Click("buyVariationBtn");
    ASSERT_TRUE(Shown("ConfirmBuyVariationPopup"));

    // The confirm button was never pressed here, so the closed popups, the new balance and the
    // opened box are all effects of the reply alone.
    ReplyPurchase(R"({"balance": 97500, "vUnlockedVariations": "3,6"})");
    EXPECT_EQ(g->myBalance, 97500);
    EXPECT_EQ(TextOf("userBalanceTextLobbyScreen"), "₹97,500");
    EXPECT_EQ(g->UnlockByUserdata, (std::vector<std::string>{"3", "6"}));
    EXPECT_FALSE(grid().Find("6")->IsLocked());
    EXPECT_EQ(Box("Best of Four")->Child(0)->image->sprite, "EmptyGreenBoxVariation");
    EXPECT_TRUE(Box("Best of Four")->Child(2)->active);
    EXPECT_FALSE(Shown("BuyVariationPopup"));
    EXPECT_FALSE(Shown("ConfirmBuyVariationPopup"));
    EXPECT_TRUE(Shown("unlockVariationPopup")) << "the grid stays open with the new box";
    EXPECT_EQ(tableHooks.purchased, 1);

    struct Case {
        const char* payload;
        Chips balance;
        std::vector<std::string> bought;
    };
    // The cases form a chain, each starting from what the last one left. The first keeps 97500 but
    // still takes over the list "6"; the second changes only the balance; the third empties the
    // list, which the checks after the loop depend on.
    for (const Case& k : {
             // A balance that is not whole chips is logged and the balance stays.
             Case{R"({"balance": "12.5", "vUnlockedVariations": "6"})", 97500, {"6"}},
             // Without a list the bought ones stay.
             Case{R"({"balance": 90000})", 90000, {"6"}},
             // An empty list leaves nothing bought.
             Case{R"({"balance": 80000, "vUnlockedVariations": ""})", 80000, {}},
         }) {
        ReplyPurchase(k.payload);
        EXPECT_EQ(g->myBalance, k.balance) << k.payload;
        EXPECT_EQ(g->UnlockByUserdata, k.bought) << k.payload;
    }
    EXPECT_TRUE(logger.Contains("purchaseVariations without a usable balance"));
    EXPECT_TRUE(grid().Find("6")->IsLocked()) << "no longer bought: locked again";
    EXPECT_EQ(Box("Best of Four")->Child(0)->image->sprite, "LockImage");
}

TEST_F(VariationCatalogueTest, TheLearnPopupAsksForAMissingCatalogueAndShowsTheRulesInTheScreenLanguage) {
    g->allVariationsDataList.clear();
    g->myLangCode = "hd";
    variationsReply.body = Json{{"status", true}, {"data", CatalogueJson(4)}}.dump();
    // Counted before the click and compared as a difference, so requests made earlier by the
    // fixture do not matter.
    const int before = Requests("/ws/me/variations");
    Click("learnVariationsBtn");
    ASSERT_EQ(Requests("/ws/me/variations"), before + 1);
    EXPECT_EQ(http.sent.back().headers, (Form{{"Authorization", "Bearer t0ken"}}));
    EXPECT_TRUE(Shown("loadingPopup"));
    // 0.4 s and then 0.2 s fall on either side of the half-second wait, which pins the delay from
    // both directions.
    Advance(0.4);
    EXPECT_FALSE(Shown("learnAllVariationsPopup")) << "the reply is read 0.5 s after it arrived";
    Advance(0.2);
    EXPECT_TRUE(Shown("learnAllVariationsPopup"));
    EXPECT_FALSE(Shown("loadingPopup"));
    EXPECT_EQ(g->allVariationsDataList.size(), 4u);
    EXPECT_EQ(grid().boxes().size(), 4u) << "the grid got the catalogue too";

    Element* rows = lobby->Find("variationInstructionParent");
    auto rowText = [&](std::size_t i) { return rows->Child(i)->Child(0)->text->text; };
    ASSERT_EQ(rows->children().size(), 4u);
    EXPECT_EQ(rowText(1), "<B>Joker : </B>\nJoker के नियम");

    // The language bar rewrites the rows; another open builds them again in the screen language.
    Click("guj");
    EXPECT_NE(rowText(1).find("Joker ના નિયમો"), std::string::npos);
    EXPECT_EQ(rows->Child(1)->Child(0)->text->font, "gujaratiLight");
    Click("learnAllVariationsBoxCloseBtn");
    EXPECT_FALSE(Shown("learnAllVariationsPopup"));
    // No record has a description for this code, so the rows are still built, one per variation,
    // but with empty text.
    g->myLangCode = "fr";
    Click("learnVariationsBtn");
    EXPECT_TRUE(Shown("learnAllVariationsPopup")) << "at once";
    // The catalogue is already in g, so opening the popup again must not cost another request.
    EXPECT_EQ(Requests("/ws/me/variations"), before + 1);
    EXPECT_EQ(rows->children().size(), 4u) << "the rows are replaced";
    EXPECT_EQ(rowText(0), "") << "no rules in an unknown language";
}

TEST_F(VariationCatalogueTest, AFailedOrRefusedCatalogueRequestTellsTheUser) {
    g->allVariationsDataList.clear();
    struct Case {
        HttpResponse reply;
        const char* shown;  // the popup that tells the user
    };
    // Three kinds of failure: no connection at all, a reply with status false, and a reply with
    // status true but an empty list, which counts as a failure too. Only the first offers a retry;
    // the other two show a message.
    for (const Case& k :
         {Case{{"connection refused", 0, "", {}}, "loadingRetryBox"},
          Case{{"", 200, R"({"status": false, "message": "invalid_token", "data": {}})", {}}, "successPopup"},
          Case{{"", 200, R"({"status": true, "data": []})", {}}, "successPopup"}}) {
        variationsReply = k.reply;
        Click("learnVariationsBtn");
        Advance(0.6);
        EXPECT_FALSE(Shown("learnAllVariationsPopup")) << k.shown;
        EXPECT_TRUE(Shown(k.shown)) << k.reply.body;
        // Turned into a std::string because comparing two char pointers would compare addresses,
        // not text.
        if (std::string(k.shown) == "successPopup") {
            EXPECT_FALSE(Shown("loadingPopup"));
            EXPECT_FALSE(TextOf("successPopupMsgText").empty());
            Click("successBoxLobbyScreenCloseBtn");
        } else {
            EXPECT_TRUE(logger.Contains("Exception Fired :connection refused"));
            // The retry asks again.
            const int before = Requests("/ws/me/variations");
            // The good reply must be in place before the retry button is pressed, since the retry
            // sends its request at once.
            variationsReply =
                HttpResponse{"", 200, Json{{"status", true}, {"data", CatalogueJson(2)}}.dump(), {}};
            Click("loadingRetryBtn");
            EXPECT_EQ(Requests("/ws/me/variations"), before + 1);
            Advance(0.6);
            EXPECT_TRUE(Shown("learnAllVariationsPopup"));
            Click("learnAllVariationsBoxCloseBtn");
            // The successful retry filled the list. Left that way, the next case would open the
            // popup at once and never ask the server.
            g->allVariationsDataList.clear();
        }
    }
    // Offline nothing is asked.
    device.SetOnline(false);
    const int before = Requests("/ws/me/variations");
    Click("learnVariationsBtn");
    EXPECT_EQ(Requests("/ws/me/variations"), before);
    EXPECT_TRUE(Shown("internetConnectivityPopup"));
}

}  // namespace
}  // namespace mirvo
