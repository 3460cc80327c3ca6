/*
 * Builds element trees from JSON documents or in code, then checks lookup, copying, sibling order
 * and computed rectangles. Several tests share one sample tree, built afresh on each call so that
 * changes in one test do not reach another. ComputeWorldRect turns an element's anchors, pivot,
 * size and position into a screen rectangle. Lists and scroll views need ArrangeLayout first: it
 * writes sizes and positions back into the elements, so it has to run again after rows, visibility
 * or the scroll position change.
 */
#include <gtest/gtest.h>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/Layout.h"

namespace mirvo {
namespace {

// The details matter to the tests: chatRowTemplate has no active flag of its own but sits under an
// inactive popup, and timer leaves out raycastTarget so that its default can be checked.
Element::Ptr Sample() {
    auto doc = Json::parse(R"({
      "name": "LobbyScreen", "anchor": "stretch",
      "children": [
        {"name": "header", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 80],
         "children": [{"name": "balanceText", "text": {"text": "<b>1,000</b>", "align": "right"}}]},
        {"name": "chatPopup", "active": false, "size": [400, 300],
         "children": [{"name": "chatRowTemplate", "text": {"text": "row"}, "button": {}}]},
        {"name": "timer", "image": {"sprite": "TimerRing", "fillAmount": 0.5}},
        {"name": "frame", "image": {"sprite": "Border", "raycastTarget": false}}
      ]})");
    std::string error;
    auto root = LoadLayout(doc, &error);
    EXPECT_TRUE(root) << error;
    return root;
}

TEST(Element, FindByNameAndPathAndActiveInHierarchy) {
    auto root = Sample();
    ASSERT_TRUE(root->Find("balanceText"));
    EXPECT_EQ(root->Find("balanceText")->text->text, "<b>1,000</b>");
    // Pointers are compared here, so the path and the bare name must lead to the same element, not
    // to equal copies.
    EXPECT_EQ(root->Find("header/balanceText"), root->Find("balanceText"));
    // balanceText exists, but under header. A path through the wrong parent finds nothing and does
    // not fall back to the bare name.
    EXPECT_EQ(root->Find("chatPopup/balanceText"), nullptr);
    EXPECT_EQ(root->Find("nothing"), nullptr);
    // The inactive popup above the template is what makes it inactive in the hierarchy.
    EXPECT_FALSE(root->Find("chatRowTemplate")->ActiveInHierarchy());
    EXPECT_TRUE(root->Find("balanceText")->ActiveInHierarchy());
    EXPECT_FLOAT_EQ(root->Find("timer")->image->fillAmount, 0.5f);
    EXPECT_TRUE(root->Find("timer")->image->raycastTarget);
    EXPECT_FALSE(root->Find("frame")->image->raycastTarget);
}

TEST(Element, CopiesOfTemplatesAreIndependentAndSiblingOrderMoves) {
    auto root = Sample();
    auto* popup = root->Find("chatPopup");
    auto* tmpl = root->Find("chatRowTemplate");
    for (int i = 0; i < 3; ++i) {
        auto copy = tmpl->Clone();
        copy->name = "row" + std::to_string(i);
        // The copy must own its text part: if it shared the template's, this would change the
        // "row" that is checked below.
        copy->SetText("line " + std::to_string(i));
        popup->AddChild(copy);
    }
    EXPECT_EQ(tmpl->text->text, "row");
    // The template is still a child of the popup, so three copies make four, and the last index is
    // 3.
    ASSERT_EQ(popup->children().size(), 4u);
    popup->Find("row2")->SetAsFirstSibling();
    EXPECT_EQ(popup->Child(0)->name, "row2");
    popup->Find("row2")->SetAsLastSibling();
    EXPECT_EQ(popup->Child(3)->name, "row2");
    EXPECT_EQ(popup->Find("row2")->SiblingIndex(), 3);
    popup->Find("row0")->Detach();
    EXPECT_EQ(popup->children().size(), 3u);
}

TEST(Element, RectsFollowAnchorsPivotAndPosition) {
    auto root = Sample();
    Rect screen{0, 0, 1280, 720};
    // The header's anchors span the full width, so its own width of 0 adds nothing to the 1280.
    // With anchors and pivot at the top edge, its 80 units hang down from y = 0.
    Rect header = ComputeWorldRect(*root->Find("header"), screen);
    EXPECT_FLOAT_EQ(header.x, 0);
    EXPECT_FLOAT_EQ(header.y, 0);
    EXPECT_FLOAT_EQ(header.width, 1280);
    EXPECT_FLOAT_EQ(header.height, 80);
    // With no anchors given the popup sits in the middle: (1280 - 400) / 2 = 440 and (720 - 300) /
    // 2 = 210.
    Rect popup = ComputeWorldRect(*root->Find("chatPopup"), screen);
    EXPECT_FLOAT_EQ(popup.x, 440);
    EXPECT_FLOAT_EQ(popup.y, 210);
    root->Find("chatPopup")->position = {100, 50};  // y up in layouts
    popup = ComputeWorldRect(*root->Find("chatPopup"), screen);
    EXPECT_FLOAT_EQ(popup.x, 540);
    // Screen y grows downwards while layout y grows upwards, so moving up by 50 is subtracted: 210
    // - 50 = 160.
    EXPECT_FLOAT_EQ(popup.y, 160);
}

TEST(Layout, MalformedDocumentsNameTheBadNode) {
    struct Case {
        const char* doc;
        const char* expect;
    } cases[] = {
        {R"([1,2])", "an element must be an object"},
        {R"({"children": []})", "needs a text 'name'"},
        {R"({"name": "a", "children": [{"name": "b", "size": [1]}]})", "/a/b: 'size'"},
        {R"({"name": "a", "color": "red"})", "'color'"},
        {R"({"name": "a", "text": {"fontSize": "big"}})", "'fontSize' must be a number"},
        {R"({"name": "a", "children": {}})", "'children' must be a list"},
        {R"({"name": "a", "animator": {"states": [1]}})", "must hold texts"},
    };
    // Each document must yield no tree and a message that holds the expected fragment. Only the
    // fragment is compared, so the wording around it may change, but the path of a nested node,
    // such as /a/b, has to stay.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(LoadLayout(Json::parse(c.doc), &error), nullptr) << c.doc;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.doc << " -> " << error;
    }
    std::string error;
    // An unreadable file fails in the same way as a bad document: a null result and a reason in
    // the error string.
    EXPECT_EQ(LoadLayoutFile("/nonexistent/layout.json", &error), nullptr);
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// A list in a scroll view: rows one under another, the content as tall as its rows, the view showing the
// part its normalized position asks for, never scrolled past either end.
TEST(Element, ListsStackTheirShownRowsAndScrollViewsShowTheAskedPart) {
    auto doc = Json::parse(R"({
      "name": "root", "anchor": "stretch",
      "children": [{"name": "view", "size": [300, 100], "scroll": {"vertical": true, "content": "rows"},
        "children": [{"name": "rows", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
          "size": [0, 0], "list": {"spacing": 4, "paddingTop": 6, "paddingBottom": 6},
          "children": [{"name": "template", "active": false, "size": [280, 30]}]}]}]})");
    std::string error;
    auto root = LoadLayout(doc, &error);
    ASSERT_TRUE(root) << error;
    Element* rows = root->Find("rows");
    Element* view = root->Find("view");
    const Rect stage{0, 0, 1280, 720};
    for (int i = 0; i < 5; ++i) {
        // The template stays inactive and takes no room in the list; each copy is given its own
        // active flag below.
        auto row = root->Find("template")->Clone();
        row->name = "row" + std::to_string(i);
        row->SetActive(i != 2);  // a hidden row takes no room
        rows->AddChild(row);
    }
    ArrangeLayout(*root, stage);
    // Five rows less the hidden one leave four rows and three gaps: 6 + 120 + 12 + 6 = 144. That
    // is 44 more than the view's 100, so there is something to scroll.
    EXPECT_FLOAT_EQ(rows->size.y, 6 + 4 * 30 + 3 * 4 + 6);
    const Rect v = ComputeWorldRect(*view, stage);
    const Rect first = ComputeWorldRect(*root->Find("row0"), stage);
    const Rect second = ComputeWorldRect(*root->Find("row1"), stage);
    const Rect after = ComputeWorldRect(*root->Find("row3"), stage);
    EXPECT_FLOAT_EQ(first.y, v.y + 6) << "top position: the first row under the padding";
    EXPECT_FLOAT_EQ(second.y, first.y + 34);
    // row2 is hidden, so row3 follows row1 after a single step of 30 + 4 = 34, with no second gap
    // left for the missing row.
    EXPECT_FLOAT_EQ(after.y, second.y + 34);

    view->scroll->normalizedPosition.y = 0;  // the bottom, where a chat's newest line is
    ArrangeLayout(*root, stage);
    const Rect content = ComputeWorldRect(*rows, stage);
    // At the bottom the lower edges meet, which puts the top of the 144 high content 44 above the
    // top of the view.
    EXPECT_FLOAT_EQ(content.y + content.height, v.y + v.height);

    view->scroll->normalizedPosition.y = -3;  // out of range: held at the bottom
    ArrangeLayout(*root, stage);
    EXPECT_FLOAT_EQ(ComputeWorldRect(*rows, stage).y, content.y);

    // Only row0 stays shown: 6 + 30 + 6 = 42, less than the view's 100. The position still asks
    // for the bottom, but there is nothing to scroll.
    for (int i : {1, 3, 4}) root->Find("row" + std::to_string(i))->SetActive(false);
    view->scroll->normalizedPosition.y = 0;
    ArrangeLayout(*root, stage);
    EXPECT_FLOAT_EQ(ComputeWorldRect(*rows, stage).y, v.y) << "shorter than the view: pinned to the top";
}

// Rows that fit their text: as tall as the measured text at the row's width, never below the minimum.
TEST(Element, ListRowsCanFitTheirText) {
    // Replaces real font measuring with 20 units for each started line of ten characters. Adding 9
    // before the division rounds up: 5 characters give one line, 29 give three, and none give a
    // height of 0. The width check makes sure that rows are measured at their own width, not at
    // the list's 400.
    struct LinesOfTen : TextMeasurer {
        float TextHeight(const TextPart& t, float width) override {
            EXPECT_FLOAT_EQ(width, 200);
            return 20.0f * static_cast<float>((t.text.size() + 9) / 10);  // a line per ten characters
        }
    } measurer;
    auto list = Element::Create("rows");
    list->anchorMin = {0, 1};
    list->anchorMax = {1, 1};
    list->list.emplace();
    list->list->fitText = true;
    list->list->minRowHeight = 30;
    for (const char* text : {"short", "thirty characters long, or so", ""}) {
        auto row = Element::Create(text);
        row->size = {200, 30};
        row->SetText(text);
        list->AddChild(row);
    }
    ArrangeLayout(*list, Rect{0, 0, 400, 300}, &measurer);
    EXPECT_FLOAT_EQ(list->Child(0)->size.y, 30) << "one line stays at the minimum";
    EXPECT_FLOAT_EQ(list->Child(1)->size.y, 60);
    EXPECT_FLOAT_EQ(list->Child(2)->size.y, 30);
    // Positions count downwards from the top as negative y. The list sets no spacing or padding,
    // so the third row starts right after 30 + 60.
    EXPECT_FLOAT_EQ(list->Child(2)->position.y, -(30 + 60));
    // The empty row measures 0 but is held at the minimum, so the sum is 30 + 60 + 30.
    EXPECT_FLOAT_EQ(list->size.y, 120);
    ArrangeLayout(*list, Rect{0, 0, 400, 300});  // without a measurer the rows keep their heights
    EXPECT_FLOAT_EQ(list->Child(1)->size.y, 60);
}

}  // namespace
}  // namespace mirvo
