// The lobby's chip shop: prices and chips from the purchase manager, the buy buttons, and a paid pack told to
// the server on the lobby channel with its receipt; the balance shown is the server's.

#include <cctype>

#include "LobbyFixture.h"

namespace mirvo {
namespace {

// Stands in for the store. A purchase is recorded but never completed, so tests report the outcome
// to the lobby themselves. Pack numbers start at 0, and one outside 0 to 3 gives an empty price
// and zero chips.
struct Packs : PurchaseRequests {
    void BuyMyConsumableProduct(int n) override { bought.push_back(n); }
    void QuickBuyMyConsumableProduct(int) override {}
    int ProductCount() const override { return 4; }
    std::string ProductPrice(int n) const override {
        return n >= 0 && n < 4 ? prices[static_cast<std::size_t>(n)] : "";
    }
    std::int64_t ProductChips(int n) const override {
        return n >= 0 && n < 4 ? chips[static_cast<std::size_t>(n)] : 0;
    }
    // Prices and chips share their index, and the bounds above are fixed at 4, so both lists must
    // keep four entries.
    std::vector<std::string> prices{"₹79.00", "₹329.00", "₹649.00", "₹2,999.00"};
    std::vector<std::int64_t> chips{100000, 500000, 1000000, 5000000};
    std::vector<int> bought;
};

struct PurchaseTest : LobbyTest {
    Packs packs;
    socketio::testing::ScriptedConnection* c = nullptr;
    void SetUp() override {
        LobbyTest::SetUp();
        lobby->purchases = &packs;
        c = ConnectGlobal();
        ASSERT_NE(c, nullptr);
    }
    // The purchaseChips frames sent since the last call.
    std::vector<std::string> PurchaseFrames() {
        // Taking the frames empties the list, so a second call without a new purchase returns
        // nothing.
        std::vector<std::string> out;
        for (auto& f : c->TakeSent())
            if (f.find("\"purchaseChips\"") != std::string::npos) out.push_back(f);
        return out;
    }
    // Answers the acknowledged emit `frame` ("42<id>[...]") with `reply`.
    void Answer(const std::string& frame, const std::string& reply) {
        // Skips the "42" and reads digits up to the bracket: a frame starting "4217[" leaves end
        // at 4, gives id 17 and is answered with "4317" plus the reply.
        std::size_t end = 2;
        while (end < frame.size() && std::isdigit(static_cast<unsigned char>(frame[end]))) ++end;
        // If end is still 2 there were no digits, so the frame asked for no acknowledgement and
        // can't be answered.
        ASSERT_GT(end, 2u) << "no ack id: " << frame;
        c->ServerText("43" + frame.substr(2, end - 2) + reply);
        Advance(0.01);
    }
};

TEST_F(PurchaseTest, PricesAreDrawnInTheStoresOrderAndTheBuyButtonsBuyTheirPack) {
    lobby->RefereshIAPProductPriceUI();
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(TextOf(("iAPProductPriceText" + n).c_str()), packs.prices[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(TextOf("getMoreChipsPack3ChipsText"), "5,000,000");
    Click("getMoreChipsBtn");
    EXPECT_TRUE(Shown("getMoreChipsPopup"));
    // Pack 2 is bought before pack 0, so the recorded list proves both the pack numbers and the
    // click order.
    Click("getMoreChipsPack2BuyBtn");
    Click("getMoreChipsPack0BuyBtn");
    EXPECT_EQ(packs.bought, (std::vector<int>{2, 0}));
}

TEST_F(PurchaseTest, APaidPackSendsTheReceiptAndShowsTheServersBalance) {
    Click("getMoreChipsBtn");
    // Called directly, as the fake store never reports a finished purchase.
    lobby->OnProductPurchased(100000, "R.S", false);
    Advance(0.01);
    EXPECT_FALSE(Shown("getMoreChipsPopup"));
    EXPECT_TRUE(Shown("iAPSuccessPopup"));
    EXPECT_NE(TextOf("iAPSuccessMsg").find("₹100,000"), std::string::npos) << TextOf("iAPSuccessMsg");
    const auto frames = PurchaseFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NE(frames[0].find("\"receipt\":\"R.S\""), std::string::npos) << frames[0];
    EXPECT_NE(frames[0].find("\"chips\":100000"), std::string::npos) << frames[0];
    // Nothing is added before the server confirms, then its balance is shown everywhere.
    EXPECT_EQ(g->myBalance, 100000);
    // The balance is 201000 on purpose: adding the pack locally would give 100000 + 100000 =
    // 200000 and fail the checks below.
    Answer(frames[0], R"([{"status":true,"balance":201000,"chips":100000}])");
    EXPECT_EQ(g->myBalance, 201000);
    for (const char* label :
         {"userBalanceTextLobbyScreen", "balanceAndActivityBalanceText", "profileBalanceText"})
        if (lobby->Find(label)) {
            EXPECT_EQ(TextOf(label), "₹201,000") << label;
        }
    Advance(PurchasePart::kSuccessPopupSeconds + 0.1);
    EXPECT_FALSE(Shown("iAPSuccessPopup"));
}

TEST_F(PurchaseTest, ARefusalOrAnUnusableAnswerShowsNotCreditedAndChangesNothing) {
    const std::string notCredited = g->GetLangMessage(std::string_view("iap_not_credited"));
    // An empty text would also match a blank popup, so the later comparison needs a real message.
    ASSERT_FALSE(notCredited.empty());
    // A refusal, an array holding a string instead of an object, and an empty array must all end
    // the same way.
    for (const char* reply : {R"([{"status":false,"message":"receipt_used"}])", R"(["nonsense"])", "[]"}) {
        SCOPED_TRACE(reply);
        // Clears the popup of the round before, so the check below sees one raised by this reply.
        lobby->HideSuccessPopup();
        lobby->OnProductPurchased(500000, "R.T", false);
        Advance(0.01);
        const auto frames = PurchaseFrames();
        ASSERT_EQ(frames.size(), 1u);
        Answer(frames[0], reply);
        EXPECT_EQ(g->myBalance, 100000);
        EXPECT_TRUE(Shown("successPopup"));
        EXPECT_EQ(TextOf("successPopupMsgText"), notCredited);
        EXPECT_FALSE(Shown("iAPSuccessPopup"));
    }
}

TEST_F(PurchaseTest, ACancelledPurchaseSendsNothingAndKeepsTheShopOpen) {
    Click("getMoreChipsBtn");
    Click("getMoreChipsPack1BuyBtn");
    // The argument doubles as the language key of the message shown. Unlike a paid pack, this
    // leaves the shop popup open.
    lobby->OnPurchaseNotCompleted("iap_purchase_cancelled");
    Advance(0.01);
    EXPECT_TRUE(PurchaseFrames().empty());
    EXPECT_EQ(g->myBalance, 100000);
    EXPECT_TRUE(Shown("getMoreChipsPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), g->GetLangMessage(std::string_view("iap_purchase_cancelled")));
}

}  // namespace
}  // namespace mirvo
