#pragma once

#include <string>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

// Builds an element tree from a layout document:
//   {"name": "...", "active": true, "anchor": "stretch" | [x, y], "anchorMin": [x, y], "anchorMax": [x, y],
//    "pivot": [x, y], "position": [x, y], "size": [w, h], "scale": [x, y], "color": [r, g, b, a],
//    "text": {"text", "font", "fontSize", "color", "align": "left|center|right", "wrap"},
//    "image": {"sprite", "color", "fillAmount", "radialFill", "preserveAspect"},
//    "button": {"interactable"}, "slider": {"min", "max", "value", "wholeNumbers"},
//    "input": {"text", "placeholder", "characterLimit", "content": "standard|email|password|integer"},
//    "scroll": {"horizontal", "vertical", "content"}, "animator": {"states": [...], "state"},
//    "children": [...]}
// Returns null and sets `error` (with the path of the bad node) when the document is malformed.
Element::Ptr LoadLayout(const Json& document, std::string* error = nullptr);

// Reads and parses a layout file.
Element::Ptr LoadLayoutFile(const std::string& path, std::string* error = nullptr);

}  // namespace mirvo
