/*
 * Checks the layout checker on small trees built by hand. Each test adds labels and panels to a
 * Screen, whose Findings lays them out on a 1280 x 720 stage with ApproxTextFitter. The expected
 * results follow from that fitter's arithmetic, half the font size per character and 1.2 times it
 * per line, so no fonts are needed. The order of the Add calls matters, because it is the drawing
 * order.
 */
#include <gtest/gtest.h>

#include "LayoutCheck.h"

namespace mirvo::layoutcheck {
namespace {

constexpr Rect kStage{0, 0, 1280, 720};

// A text of `width` x 40 at (x, y) from the stage's centre.
Element::Ptr Label(const std::string& name, const std::string& text, float x, float y, float width = 200,
                   float fontSize = 24) {
    auto e = Element::Create(name);
    e->position = {x, y};
    e->size = {width, 40};
    e->Text().text = text;
    e->Text().fontSize = fontSize;
    return e;
}

// Anchored to all four corners with no extra size, so it fills its parent; under the root it
// covers the whole stage.
Element::Ptr Panel(const std::string& name, float alpha = 1) {
    auto e = Element::Create(name);
    e->anchorMin = {0, 0};
    e->anchorMax = {1, 1};
    e->size = {0, 0};
    e->Image().color.a = alpha;
    return e;
}

struct Screen {
    Element::Ptr root = Element::Create("screen");
    Element* Add(Element::Ptr e) { return root->AddChild(std::move(e)); }
    // Walks the tree afresh on each call, so a test can add elements and ask again.
    std::vector<Finding> Findings(Options o = {}) {
        ApproxTextFitter fitter;
        return Check(*root, kStage, fitter, o);
    }
};

TEST(LayoutCheckTest, TwoTextsOnTopOfEachOtherAreReportedByName) {
    Screen s;
    s.Add(Label("pot", "$283,000", 0, 0));
    // At size 24 the texts are 96 and 72 wide and 28.8 high. With centres 20 and 10 apart they
    // share about 64 x 19, far above the tolerance.
    s.Add(Label("tag", "Packed", 20, 10));
    s.Add(Label("far", "Far away", 0, 200));
    const auto found = s.Findings();
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].kind, Finding::Kind::Overlap);
    EXPECT_EQ(found[0].Describe(), "overlap: screen/pot \"$283,000\" and screen/tag \"Packed\"");
}

TEST(LayoutCheckTest, TextsThatMerelyShareABoxDoNotOverlap) {
    // Two short centred texts in wide boxes that overlap: their lines stay apart.
    Screen s;
    // The boxes share 180 units, but each letter is only 12 wide and their centres are 120 apart.
    s.Add(Label("left", "A", -60, 0, 300));
    s.Add(Label("right", "B", 60, 0, 300));
    EXPECT_TRUE(s.Findings().empty()) << Describe(s.Findings());
}

TEST(LayoutCheckTest, AnOpaquePopupPanelHidesTheScreenBelow) {
    struct Case {
        const char* what;
        float panelAlpha;
        bool panelFirst;  // drawn before both texts
        bool reported;
    };
    // Only the first panel hides the lower text: 0.6 is not opaque enough, and a panel drawn
    // before both texts covers neither.
    for (const Case& c :
         {Case{"opaque panel between", 1, false, false}, Case{"dim panel between", 0.6f, false, true},
          Case{"opaque panel under both", 1, true, true}}) {
        Screen s;
        if (c.panelFirst) s.Add(Panel("panel", c.panelAlpha));
        s.Add(Label("below", "Chaal limit $2,000", 0, 0));
        if (!c.panelFirst) s.Add(Panel("panel", c.panelAlpha));
        s.Add(Label("popup", "Do you want to leave?", 0, 0));
        EXPECT_EQ(!s.Findings().empty(), c.reported) << c.what << "\n" << Describe(s.Findings());
    }
}

TEST(LayoutCheckTest, HiddenTransparentEmptyAndScrolledAwayTextsDoNotCount) {
    Screen s;
    s.Add(Label("shown", "Pot $500", 0, 0));
    // The next three lie exactly on "Pot $500", so any of them that counted would give a finding.
    s.Add(Label("inactive", "Packed", 0, 0))->active = false;
    s.Add(Label("clear", "Winner", 0, 0))->color.a = 0;
    s.Add(Label("empty", "", 0, 0));
    Element* view = s.Add(Label("view", "", 0, -300, 400));
    view->scroll.emplace();
    // 300 from the centre of a view at -300 puts this line right on "Pot $500", so only the view's
    // clip keeps the two from being reported.
    view->AddChild(Label("line", "Asha : hello", 0, 300));  // far outside the view
    EXPECT_TRUE(s.Findings().empty()) << Describe(s.Findings());
    // The same line inside the view counts.
    view->AddChild(Label("line2", "Asha : hello", 0, 0));
    s.Add(Label("over", "Ravi : hi", 0, -300));
    EXPECT_EQ(s.Findings().size(), 1u) << Describe(s.Findings());
}

TEST(LayoutCheckTest, SmallAndOverflowingTextsAreReported) {
    Screen s;
    s.Add(Label("tiny", "In this deal", 0, 0, 200, 10));
    // Scaled down to a third: drawn at 8.
    Element* scaled = s.Add(Label("scaled", "$500", 0, 200, 200, 24));
    scaled->scale = {1.0f / 3, 1.0f / 3};
    // Too long for its box even at its smallest size.
    s.Add(Label("long", "$1,000,000,000,000", 0, -200, 60, 24))->Text().wrap = false;
    const auto found = s.Findings();
    std::vector<std::pair<Finding::Kind, std::string>> got;
    // Keeps only the path, which ends at the first space of the label.
    for (const Finding& f : found) got.emplace_back(f.kind, f.first.substr(0, f.first.find(' ')));
    EXPECT_EQ(got,
              (std::vector<std::pair<Finding::Kind, std::string>>{{Finding::Kind::TooSmall, "screen/tiny"},
                                                                  {Finding::Kind::TooSmall, "screen/scaled"},
                                                                  {Finding::Kind::Overflow, "screen/long"}}))
        << Describe(found);
    Options lenient;
    // Low enough for the texts drawn at 10 and 8; with overflow off as well, nothing remains to
    // report.
    lenient.minFontSize = 5;
    lenient.overflow = false;
    EXPECT_TRUE(s.Findings(lenient).empty());
}

}  // namespace
}  // namespace mirvo::layoutcheck
