#pragma once

// Checks a screen's element tree, after layout, as a player would look at it: no two visible texts may lie
// on top of each other, none may be drawn below a minimum size, none may overflow its box.
//
//   ApproxTextFitter fitter;                       // or layoutcheck::QtTextFitter (real fonts)
//   auto findings = layoutcheck::Check(*root, {0, 0, 1280, 720}, fitter);
//   EXPECT_TRUE(findings.empty()) << layoutcheck::Describe(findings);

#include <string>
#include <vector>

#include "mirvo/platform/Element.h"

namespace mirvo::layoutcheck {

// How a renderer draws one text in a rectangle of the text's own layout space (before any scale).
struct FittedText {
    float fontSize = 0;  // the size drawn, after shrinking to fit
    Rect box;            // what its lines cover
    bool fits = true;    // false: too large for the rectangle even at its smallest size
};

class TextFitter {
  public:
    virtual ~TextFitter() = default;
    virtual FittedText Fit(const TextPart& style, const std::string& text, const Rect& rect,
                           bool richText) = 0;
};

// Without fonts: every character half an em wide, lines 1.2 em high, shrinking like the desktop renderer
// (steps of 10 % down to 55 % of the size). Good enough for tests that build a tree by hand.
class ApproxTextFitter : public TextFitter {
  public:
    FittedText Fit(const TextPart& style, const std::string& text, const Rect& rect, bool richText) override;
};

struct Options {
    float minFontSize = 13;  // layout units (the window shows 1280 x 720 units; 960 x 600 draws them at 0.75)
    float tolerance = 1;     // overlaps no larger than this in either direction are ignored
    bool overflow = true;    // report texts that do not fit their box
};

struct Finding {
    enum class Kind { Overlap, TooSmall, Overflow };
    Kind kind = Kind::Overlap;
    std::string first;   // path and text of the element
    std::string second;  // the other text of an overlap
    std::string Describe() const;
};

// Walks the shown part of the tree in drawing order. A text counts when it is shown, not transparent, not
// empty (an input field shows its text or placeholder) and not clipped away by a scroll view. Two texts that
// overlap are not a finding when an opaque picture drawn between them covers the overlap (a popup's panel
// over the screen below).
std::vector<Finding> Check(Element& root, const Rect& stage, TextFitter& fitter, const Options& options = {});

// One line per finding.
std::string Describe(const std::vector<Finding>& findings);

}  // namespace mirvo::layoutcheck
