/*
 * Adapts the desktop renderer's fitting to the TextFitter interface, so layout checks measure with
 * the renderer's own rules. Fit passes the rectangle on as Qt's type and narrows the chosen size
 * and box to float.
 */
#pragma once

#include "LayoutCheck.h"
#include "mirvo/platform/qt/ElementRenderer.h"

namespace mirvo::layoutcheck {

// The desktop renderer's own fitting, with its fonts: what the window draws.
class QtTextFitter : public TextFitter {
  public:
    explicit QtTextFitter(ElementRenderer& renderer) : renderer_(renderer) {}
    FittedText Fit(const TextPart& style, const std::string& text, const Rect& rect, bool richText) override {
        const auto f =
            renderer_.FitText(style, text, QRectF(rect.x, rect.y, rect.width, rect.height), richText);
        return FittedText{static_cast<float>(f.px),
                          Rect{static_cast<float>(f.box.x()), static_cast<float>(f.box.y()),
                               static_cast<float>(f.box.width()), static_cast<float>(f.box.height())},
                          f.fits};
    }

  private:
    // Held by reference: the renderer must outlive this fitter.
    ElementRenderer& renderer_;
};

}  // namespace mirvo::layoutcheck
