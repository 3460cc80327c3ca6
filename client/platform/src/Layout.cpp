/*
 * Builds an element tree from a JSON document, one element per object, recursing through children.
 * An absent optional key leaves the element's default in place, while a value of the wrong type is
 * a failure. The first failure abandons the whole tree: a null result travels up through Build,
 * and the message kept in Loader names the element at fault. LoadLayoutFile reads and parses a
 * file, hands the document to LoadLayout and puts the file's path before the message.
 */
#include "mirvo/platform/Layout.h"

#include <fstream>
#include <sstream>

namespace mirvo {
namespace {

// One Loader serves one load, since error is never cleared.
struct Loader {
    std::string error;

    // Keeps the first message and returns false, so a caller can report and fail in one statement.
    bool Fail(const std::string& path, const std::string& what) {
        if (error.empty()) error = path + ": " + what;
        return false;
    }

    // An absent key counts as success and out keeps its value; out is written only after both
    // numbers have been checked.
    bool ReadVec(const Json& node, const char* key, Vec2& out, const std::string& path) {
        auto it = node.find(key);
        if (it == node.end()) return true;
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
            return Fail(path, std::string("'") + key + "' must be [number, number]");
        }
        out = Vec2{(*it)[0].get<float>(), (*it)[1].get<float>()};
        return true;
    }

    bool ReadColor(const Json& node, const char* key, Color& out, const std::string& path) {
        auto it = node.find(key);
        if (it == node.end()) return true;
        if (!it->is_array() || (it->size() != 3 && it->size() != 4)) {
            return Fail(path, std::string("'") + key + "' must be [r, g, b] or [r, g, b, a]");
        }
        // Starting at 1 gives a three-number color full alpha: [0.2, 0.4, 0.6] becomes 0.2, 0.4,
        // 0.6, 1.
        float v[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_number()) return Fail(path, std::string("'") + key + "' must hold numbers");
            v[i] = (*it)[i].get<float>();
        }
        out = Color{v[0], v[1], v[2], v[3]};
        return true;
    }

    template <class T>
    bool Read(const Json& node, const char* key, T& out, const std::string& path) {
        auto it = node.find(key);
        if (it == node.end()) return true;
        // bool is tested before the arithmetic case because it is arithmetic too, and is_number()
        // would refuse true and false. The checks come before get, which throws on a wrong type.
        if constexpr (std::is_same_v<T, bool>) {
            if (!it->is_boolean()) return Fail(path, std::string("'") + key + "' must be true or false");
        } else if constexpr (std::is_arithmetic_v<T>) {
            if (!it->is_number()) return Fail(path, std::string("'") + key + "' must be a number");
        } else {
            if (!it->is_string()) return Fail(path, std::string("'") + key + "' must be text");
        }
        out = it->get<T>();
        return true;
    }

    // Returns the finished element, or null with error set. parentPath is empty for the root, so
    // messages read like /Root/Panel: 'size' must be [number, number].
    Element::Ptr Build(const Json& node, const std::string& parentPath) {
        if (!node.is_object()) {
            Fail(parentPath, "an element must be an object");
            return nullptr;
        }
        auto nameIt = node.find("name");
        if (nameIt == node.end() || !nameIt->is_string()) {
            Fail(parentPath, "an element needs a text 'name'");
            return nullptr;
        }
        const std::string path = parentPath + "/" + nameIt->get<std::string>();
        auto e = Element::Create(nameIt->get<std::string>());
        bool ok = Read(node, "active", e->active, path);
        if (auto it = node.find("anchor"); it != node.end()) {
            // "stretch" spans the parent with nothing added to its size; another value must be a
            // point, which is used for both anchors.
            if (it->is_string() && *it == "stretch") {
                e->anchorMin = {0, 0};
                e->anchorMax = {1, 1};
                e->size = {0, 0};
            } else {
                Vec2 a;
                ok = ok && ReadVec(node, "anchor", a, path);
                e->anchorMin = e->anchorMax = a;
            }
        }
        // Read after the shorthand so that explicit keys win: anchor [0.5, 1] with anchorMin [0,
        // 1] spans x from 0 to 0.5. The chain stops at the first failure.
        ok = ok && ReadVec(node, "anchorMin", e->anchorMin, path) &&
             ReadVec(node, "anchorMax", e->anchorMax, path) && ReadVec(node, "pivot", e->pivot, path) &&
             ReadVec(node, "position", e->position, path) && ReadVec(node, "size", e->size, path) &&
             ReadVec(node, "scale", e->scale, path) && ReadColor(node, "color", e->color, path);
        if (!ok) return nullptr;

        if (auto it = node.find("text"); it != node.end()) {
            // The comma operator records the message and then yields null; the half-built element
            // is released with e.
            if (!it->is_object()) return Fail(path, "'text' must be an object"), nullptr;
            auto& t = e->Text();
            std::string align = "center";
            ok = Read(*it, "text", t.text, path) && Read(*it, "font", t.font, path) &&
                 Read(*it, "fontSize", t.fontSize, path) && ReadColor(*it, "color", t.color, path) &&
                 Read(*it, "align", align, path) && Read(*it, "wrap", t.wrap, path);
            // Unknown words are not an error and fall back to center.
            t.align = align == "left"    ? TextAlign::Left
                      : align == "right" ? TextAlign::Right
                                         : TextAlign::Center;
        }
        // From here each part also tests ok, so a failure above skips the rest and reaches the
        // null return before the children.
        if (auto it = node.find("image"); ok && it != node.end()) {
            if (!it->is_object()) return Fail(path, "'image' must be an object"), nullptr;
            auto& im = e->Image();
            ok = Read(*it, "sprite", im.sprite, path) && ReadColor(*it, "color", im.color, path) &&
                 Read(*it, "fillAmount", im.fillAmount, path) &&
                 Read(*it, "radialFill", im.radialFill, path) &&
                 Read(*it, "preserveAspect", im.preserveAspect, path) &&
                 Read(*it, "raycastTarget", im.raycastTarget, path);
        }
        if (auto it = node.find("button"); ok && it != node.end()) {
            if (!it->is_object()) return Fail(path, "'button' must be an object"), nullptr;
            // Button() creates the part, so an empty object is enough to make the element a
            // button.
            ok = Read(*it, "interactable", e->Button().interactable, path);
        }
        if (auto it = node.find("slider"); ok && it != node.end()) {
            if (!it->is_object()) return Fail(path, "'slider' must be an object"), nullptr;
            auto& s = e->slider.emplace();
            ok = Read(*it, "min", s.minValue, path) && Read(*it, "max", s.maxValue, path) &&
                 Read(*it, "value", s.value, path) && Read(*it, "wholeNumbers", s.wholeNumbers, path);
        }
        if (auto it = node.find("input"); ok && it != node.end()) {
            if (!it->is_object()) return Fail(path, "'input' must be an object"), nullptr;
            auto& in = e->input.emplace();
            std::string content = "standard";
            ok = Read(*it, "text", in.text, path) && Read(*it, "placeholder", in.placeholder, path) &&
                 Read(*it, "characterLimit", in.characterLimit, path) &&
                 Read(*it, "content", content, path) && Read(*it, "multiLine", in.multiLine, path);
            // An unrecognised word gives Standard, again without an error.
            in.content = content == "email"      ? InputContent::Email
                         : content == "password" ? InputContent::Password
                         : content == "integer"  ? InputContent::Integer
                                                 : InputContent::Standard;
        }
        if (auto it = node.find("scroll"); ok && it != node.end()) {
            if (!it->is_object()) return Fail(path, "'scroll' must be an object"), nullptr;
            auto& s = e->scroll.emplace();
            // The content name is only stored, as the children are not built yet. Layout looks it
            // up later and takes the first child when it is empty.
            ok = Read(*it, "horizontal", s.horizontal, path) && Read(*it, "vertical", s.vertical, path) &&
                 Read(*it, "content", s.contentName, path);
        }
        if (auto it = node.find("list"); ok && it != node.end()) {
            if (!it->is_object()) return Fail(path, "'list' must be an object"), nullptr;
            auto& l = e->list.emplace();
            ok = Read(*it, "spacing", l.spacing, path) && Read(*it, "paddingTop", l.paddingTop, path) &&
                 Read(*it, "paddingBottom", l.paddingBottom, path) &&
                 Read(*it, "fitContent", l.fitContent, path) && Read(*it, "fitText", l.fitText, path) &&
                 Read(*it, "minRowHeight", l.minRowHeight, path);
        }
        if (auto it = node.find("animator"); ok && it != node.end()) {
            if (!it->is_object()) return Fail(path, "'animator' must be an object"), nullptr;
            auto& a = e->animator.emplace();
            if (auto st = it->find("states"); st != it->end()) {
                if (!st->is_array()) return Fail(path, "'animator.states' must be a list"), nullptr;
                for (const auto& s : *st) {
                    if (!s.is_string()) return Fail(path, "'animator.states' must hold texts"), nullptr;
                    a.states.push_back(s.get<std::string>());
                }
            }
            ok = Read(*it, "state", a.state, path);
            // With states idle and open and no state given, idle becomes both the current and the
            // default state.
            if (a.state.empty() && !a.states.empty()) a.state = a.states.front();
            a.defaultState = a.state;
        }
        if (!ok) return nullptr;
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) return Fail(path, "'children' must be a list"), nullptr;
            // Children keep their document order, which is also the order a list stacks them in.
            // One bad child drops its parent as well, up to the root.
            for (const auto& c : *it) {
                auto child = Build(c, path);
                if (!child) return nullptr;
                e->AddChild(std::move(child));
            }
        }
        return e;
    }
};

}  // namespace

Element::Ptr LoadLayout(const Json& document, std::string* error) {
    Loader loader;
    auto root = loader.Build(document, "");
    // error may be null and is written only on failure, so after a success it keeps its old text.
    if (!root && error) *error = loader.error;
    return root;
}

Element::Ptr LoadLayoutFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be read";
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Parse also refuses text over its size or nesting limit, and those cases get the same
    // message.
    auto doc = json::Parse(buffer.str());
    if (!doc) {
        if (error) *error = path + ": not valid JSON";
        return nullptr;
    }
    std::string inner;
    auto root = LoadLayout(*doc, &inner);
    // inner starts with a slash or a colon, so no separator is needed: menu.json and /Root: 'text'
    // must be an object join into one readable path.
    if (!root && error) *error = path + inner;
    return root;
}

}  // namespace mirvo
