// The message table and the switching of screen texts and pictures between the three languages.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoreFixture.h"

namespace mirvo::test {
namespace {

using LanguageTest = CoreTest;

// Loads the shipped message file and checks that Start turns its list into one dictionary per
// language, keyed by message code.
TEST_F(LanguageTest, MessageTableFillsTheDictionaryInThreeLanguages) {
    ASSERT_FALSE(app->lang().messagesDataList.empty());
    app->Start();
    const auto& d = g->langMessagesDictionary;
    ASSERT_EQ(d.size(), 3u);
    const auto& first = app->lang().messagesDataList.front();
    // The texts in a message are in a fixed order: 0 is English, 1 is "hd" and 2 is "guj". The
    // same order holds for the screen texts and sprites further down.
    EXPECT_EQ(d.at("en").at(first.msgCode), first.multiLangMessagesData[0]);
    EXPECT_EQ(d.at("hd").at(first.msgCode), first.multiLangMessagesData[1]);
    EXPECT_EQ(d.at("guj").at(first.msgCode), first.multiLangMessagesData[2]);
    // Equal sizes show that no message was lost; two entries with the same code would collapse
    // into one and fail here.
    EXPECT_EQ(d.at("en").size(), app->lang().messagesDataList.size());
    EXPECT_EQ(g->wonHandsNameList.front(), "hand_none");
    EXPECT_FALSE(g->currencyDataFile.empty());

    g->myLangCode = "hd";
    std::string text =
        g->GetLangMessage("welcome_@@_wait_untill_start_new_round"_msg, MessageArgs{.firstUser = "Ravi"});
    // Shows that the name was filled into the Hindi text and that no marker is left over.
    EXPECT_NE(text.find("Ravi"), std::string::npos);
    EXPECT_EQ(text.find("@@"), std::string::npos);
}

// The message file is cut off in the middle and the two data files do not exist. Start must log
// all three problems and carry on with empty tables.
TEST_F(LanguageTest, MissingOrBrokenAssetsAreReportedAndLeaveEmptyTables) {
    const auto dir = std::filesystem::path(MIRVO_BINARY_DIR) / "core-broken-assets";
    std::filesystem::create_directories(dir / "lang");
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "lang/messages.json") << "{\"messages\": [oops";
    // The first application is destroyed before another is built on the same services. Since
    // MakeApp is not used here, g still points into the old one until it is set again below.
    app.reset();
    app = std::make_unique<CoreApplication>(
        CoreServices{loop, store, device, http, logger, TestConfig(), dir.string()});
    app->Start();
    g = &app->globals();
    EXPECT_TRUE(logger.Contains("is not valid"));
    EXPECT_TRUE(logger.Contains("Cannot read the hand names file"));
    EXPECT_TRUE(logger.Contains("Cannot read the currency file"));
    EXPECT_TRUE(app->lang().messagesDataList.empty());
    EXPECT_EQ(g->GetLangMessage("not_enough_balance"_msg), "");
    // A best hand beyond the list reads as no name.
    g->SetMyProfile(Json{{"best_hand_id", 3}}, false);
    EXPECT_EQ(g->myBestHandName, "");
}

// Builds a small screen with one text, one picture, the limit button and a rules list, and
// registers them with the language manager. Two broken references are added on purpose, a null
// popup and an element that no longer exists, so that conversion has to get past them.
struct ScreenSwitch : CoreTest {
    Element::Ptr screen = Element::Create("screen");
    Element* title = nullptr;
    Element* banner = nullptr;
    Element* limit = nullptr;
    Element::Ptr lobbyRules = Element::Create("variationInstructions");
    void SetUp() override {
        CoreTest::SetUp();
        title = screen->AddChild(Element::Create("title"));
        // A font other than the one used for Gujarati, so that a switch away and back can be told
        // from no switch at all.
        title->Text().font = "latinBold";
        banner = screen->AddChild(Element::Create("banner"));
        limit = screen->AddChild(Element::Create("limitBtn"));
        auto& m = app->lang();
        auto texts = std::make_shared<MultiLangualTextRefrences>();
        texts->multiLangData.push_back({title->weak_from_this(), {"Play", "खेलें", "રમો"}});
        auto gone = Element::Create("gone");
        // The list holds a weak reference, and gone is the sole owner, so the element dies when
        // SetUp returns.
        texts->multiLangData.push_back({gone->weak_from_this(), {"a", "b", "c"}});  // destroyed below
        m.allPopupsForConvertText = {texts, nullptr};
        auto images = std::make_shared<MultiLangualImageRefrences>();
        images->multiLangImageData.push_back(
            {banner->weak_from_this(), {"banner_en", "banner_hd", "banner_guj"}});
        m.allPopupsForConvertImage = {images};
        m.limitBtn = limit->weak_from_this();
        m.limitBtnSpriteData = {"limit_en", "limit_hd", "limit_guj"};
        m.noLimitBtnSpriteData = {"nolimit_en", "nolimit_hd", "nolimit_guj"};
        auto item = lobbyRules->AddChild(Element::Create("item0"));
        item->AddChild(Element::Create("rules"))->Text().font = "latin";
        m.lobbyVariationInstructionContainer = lobbyRules;
        VariationsData v;
        v.variationName = "Muflis";
        v.variationDescriptionEnglish = "Lowest wins";
        v.variationDescriptionGujarati = "સૌથી નીચું જીતે";
        g->allVariationsDataList = {v};
    }
    // The text is two levels down: the first item of the container, then its "rules" child.
    Element* Rules() { return lobbyRules->Child(0)->Child(0); }
};

TEST_F(ScreenSwitch, GujaratiAndBackRestoresEveryDefaultFont) {
    auto& m = app->lang();
    // Set before the conversion, because the limit button's sprite depends on the table kind as
    // well as the language.
    g->currGameIsLimitTable = false;
    m.ConvertScreenDataByLanguage("guj");
    EXPECT_EQ(m.langCodeNo, 2);
    EXPECT_EQ(title->Text().text, "રમો");
    EXPECT_EQ(title->Text().font, "gujaratiLight");
    EXPECT_EQ(banner->Image().sprite, "banner_guj");
    EXPECT_EQ(limit->Image().sprite, "nolimit_guj");
    // The rules text is put together from the variation's name in bold, a line break and the
    // description in the chosen language.
    EXPECT_EQ(Rules()->Text().text, "<b>Muflis : </b>\nસૌથી નીચું જીતે");
    EXPECT_EQ(Rules()->Text().font, "gujaratiLight");
    EXPECT_TRUE(logger.Contains("Here Popup Ref is NULL..."));
    EXPECT_TRUE(logger.Contains("Here Text Ref is NULL..."));

    // The second switch finds the title already in gujaratiLight. If it saved that as the normal
    // font, the return to English would not bring back latinBold.
    m.ConvertScreenDataByLanguage("guj");  // twice in Gujarati still remembers the normal font
    m.ConvertScreenDataByLanguage("en");
    EXPECT_EQ(title->Text().text, "Play");
    EXPECT_EQ(title->Text().font, "latinBold");
    EXPECT_EQ(Rules()->Text().font, "latin");
    EXPECT_EQ(Rules()->Text().text, "<b>Muflis : </b>\nLowest wins");
}

TEST_F(ScreenSwitch, UnknownLanguageKeepsTheNumberAndReapplies) {
    auto& m = app->lang();
    m.ConvertScreenDataByLanguage("hd");
    // Spoils the text by hand, so that the Hindi text found afterwards proves that the screen was
    // converted again.
    title->SetText("changed");
    // "fr" has no number of its own. The previous 1 stays, and the conversion runs once more with
    // it, so the screen returns to Hindi.
    m.ConvertScreenDataByLanguage("fr");
    EXPECT_EQ(m.langCodeNo, 1);
    EXPECT_EQ(title->Text().text, "खेलें");
    g->currGameIsLimitTable = true;
    // Refreshes the limit button alone after the table kind changes. It uses the language number
    // still held, 1, and therefore picks limit_hd.
    m.ConvertLimitBtnImageDataByLanguage();
    EXPECT_EQ(limit->Image().sprite, "limit_hd");
}

}  // namespace
}  // namespace mirvo::test
