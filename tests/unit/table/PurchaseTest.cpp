// The table's purchase popups: prices and chips from the purchase manager, buying from them, and a paid pack
// told to the server with its receipt (the quick purchase's dealer message, the plain one's success popup).

#include "TableFixture.h"

namespace mirvo::test {
namespace {

// Runs the purchase popups against Packs, which serves prices and chips from two lists and writes
// down what it is asked to buy. PurchaseTest hooks it to the screen, and Tap presses buttons by
// name. No payment takes place: a test reports the finished purchase itself through
// OnProductPurchased, then plays the server's part with an event or a stored acknowledgement.
struct Packs : PurchaseRequests {
    void BuyMyConsumableProduct(int n) override { calls.push_back("buy " + std::to_string(n)); }
    void QuickBuyMyConsumableProduct(int n) override { calls.push_back("quick " + std::to_string(n)); }
    int ProductCount() const override { return 4; }
    std::string ProductPrice(int n) const override {
        // The limit 4 matches ProductCount and the length of both lists, so adding a pack means
        // changing all of them together. From index 4 on the price is empty and the chips are 0.
        return n < 4 ? prices[static_cast<std::size_t>(n)] : "";
    }
    std::int64_t ProductChips(int n) const override { return n < 4 ? chips[static_cast<std::size_t>(n)] : 0; }
    std::vector<std::string> prices{"₹79.00", "₹329.00", "₹649.00", "₹2,999.00"};
    std::vector<std::int64_t> chips{100000, 500000, 1000000, 5000000};
    std::vector<std::string> calls;
};

struct PurchaseTest : TableTest {
    Packs packs;
    void SetUp() override {
        TableTest::SetUp();
        // The base SetUp has to run first, because the screen is used here.
        screen->purchases = &packs;
    }
    // Calls the handler directly, whether or not the button is shown or usable. A failed assertion
    // here leaves Tap but not the test that called it.
    void Tap(std::string_view name) {
        Element* e = screen->Find(name);
        ASSERT_TRUE(e && e->button && e->button->onClick) << name;
        e->button->onClick();
    }
};

TEST_F(PurchaseTest, ThePopupsShowThePacksAndTheirPricesAndTheirButtonsBuy) {
    screen->RefereshIAPProductPriceUI();
    EXPECT_EQ(Text("iAPProductPriceText0"), "₹79.00");
    EXPECT_EQ(Text("iAPProductPriceText3"), "₹2,999.00");
    EXPECT_EQ(Text("getMoreChipsPack1ChipsText"), "$500,000");
    // Changed after the refresh above, so seeing $0.99 means that opening the popup reads the
    // price anew.
    packs.prices[0] = "$0.99";
    screen->ShowQuickIAPPopup();
    EXPECT_EQ(Text("quickIAPProductPriceText"), "$0.99");
    EXPECT_NE(Text("quickIAPPopupMsg").find("$100,000"), std::string::npos);
    EXPECT_EQ(Text("quickIAPPopupMsg").find("$$$"), std::string::npos);
    Tap("quickIAPPopupBuyBtn");
    Tap("getMoreChipsPack2BuyBtn");
    // The quick popup buys pack 0 by the quick route, the pack button by the plain one.
    EXPECT_EQ(packs.calls, (std::vector<std::string>{"quick 0", "buy 2"}));
}

TEST_F(PurchaseTest, AQuickPurchaseClosesThePopupShowsTheDealerMessageAndSendsTheReceipt) {
    Init(Record({{{"id", 3}, {"user_id", 77}, {"balance", 1000}}, {{"id", 1}, {"user_id", 101}}}, 3, 1));
    screen->ShowQuickIAPPopup();
    screen->OnProductPurchased(100000, "R.S", true);
    EXPECT_FALSE(Shown(screen->Find("quickIAPPopup")));
    EXPECT_FALSE(Shown(screen->Find("iAPSuccessPopup")));
    EXPECT_NE(Text("dealerMsgTextTop").find("$100,000"), std::string::npos) << Text("dealerMsgTextTop");
    ASSERT_EQ(Sent("purchaseChips").size(), 1u);
    // Parsed before comparing, so the order of the keys in the message does not matter.
    const Json sent = Json::parse(Sent("purchaseChips")[0]);
    EXPECT_EQ(sent, (Json{{"userId", 77}, {"playerId", 3}, {"chips", 100000}, {"receipt", "R.S"}}));
    // The balance is the server's: nothing changes until its purchaseChips record.
    EXPECT_EQ(g->myBalance, 25000);
    // The server's balance replaces the old one instead of being added: the wallet goes from 25000
    // to 101000, not to 126000.
    Event("purchaseChips", Json{{"playerId", 3}, {"balance", 101000}});
    EXPECT_EQ(g->myBalance, 101000);
    EXPECT_EQ(Seat(0).balance, 101000);
    // A record without a usable balance leaves the seat and the wallet as they are.
    for (const Json& balance : {Json(nullptr), Json("x"), Json(-5), Json(1e300)}) {
        // The four values are null, text, a negative number and a number far too large for a
        // 64-bit integer.
        SCOPED_TRACE(balance.dump());
        Event("purchaseChips", Json{{"playerId", 3}, {"balance", balance}});
        EXPECT_EQ(g->myBalance, 101000);
        EXPECT_EQ(Seat(0).balance, 101000);
    }
}

TEST_F(PurchaseTest, APlainPurchaseShowsTheSuccessPopupAndARefusalIsExplained) {
    screen->OnProductPurchased(500000, "R.T", false);
    EXPECT_TRUE(Shown(screen->Find("iAPSuccessPopup")));
    EXPECT_NE(Text("iAPSuccessMsg").find("$500,000"), std::string::npos);
    Tap("iAPSuccessPopupOkBtn");
    EXPECT_FALSE(Shown(screen->Find("iAPSuccessPopup")));
    ASSERT_EQ(emitter.acks.size(), 1u);
    // The acknowledgement waits in the emitter until the test calls it. The player sees the
    // table's own message for a refusal, not the server's "receipt_used".
    emitter.acks[0](Json::array({Json{{"status", false}, {"message", "receipt_used"}}}));
    EXPECT_EQ(Text("dealerMsgText"), g->GetLangMessage("iap_not_credited"));
    EXPECT_EQ(g->myBalance, 25000);
}

}  // namespace
}  // namespace mirvo::test
