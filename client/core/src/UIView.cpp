/*
 * Builds a screen's element tree from a JSON layout, gathers the texts and pictures that change
 * with the language, and shows, hides or slides the screen. The constructor loads the layout and
 * leaves a root element even when loading fails. Awake must follow, because it finds or creates
 * the canvas and moving part that the show and hide methods use. Start then resolves message codes
 * and registers the results with the language manager, so the message dictionaries must be filled
 * by then.
 */
#include "mirvo/core/UIView.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "mirvo/core/MultiLangualManager.h"
#include "mirvo/platform/Layout.h"
#include "mirvo/platform/Tween.h"

namespace mirvo {
namespace {

// Layouts are authored for this stage; a canvas stretched over it is this wide.
constexpr float kStageWidth = 1280;
constexpr float kStageHeight = 720;

// Walks the JSON and the built elements in step, pairing each node's language data with the
// element made from it.
void CollectTexts(const Json& node, Element& e, std::vector<LayoutText>& out,
                  std::vector<LayoutImage>& images) {
    if (!node.is_object()) return;
    if (const Json* image = json::Find(node, "image"); image && image->is_object()) {
        if (const Json* sprites = json::Find(*image, "sprites"); sprites && sprites->is_array()) {
            LayoutImage picture;
            picture.element = e.shared_from_this();
            const std::string drawn = e.image ? e.image->sprite : std::string();
            for (std::size_t i = 0; i < picture.sprites.size(); ++i) {
                picture.sprites[i] = i < sprites->size() ? json::AsText((*sprites)[i]) : std::string();
                // With two sprites listed and "a" drawn, the third slot becomes "a", so switching
                // language never blanks the picture.
                if (picture.sprites[i].empty())
                    picture.sprites[i] = drawn;  // a missing one keeps the picture
            }
            images.push_back(std::move(picture));
        }
    }
    if (const Json* text = json::Find(node, "text"); text && text->is_object()) {
        LayoutText t;
        t.msgCode = json::Text(*text, "msgCode");
        if (const Json* texts = json::Find(*text, "texts"); texts && texts->is_array()) {
            for (std::size_t i = 0; i < t.texts.size() && i < texts->size(); ++i) {
                t.texts[i] = json::AsText((*texts)[i]);
            }
        }
        // A text with neither a message code nor a first-language text is left out, and a language
        // switch does not touch it.
        if (!t.msgCode.empty() || !t.texts[0].empty()) {
            t.element = e.shared_from_this();
            out.push_back(std::move(t));
        }
    }
    const Json* kids = json::Find(node, "children");
    if (!kids || !kids->is_array()) return;
    // The loader builds the children in document order.
    for (std::size_t i = 0; i < kids->size() && i < e.children().size(); ++i) {
        CollectTexts((*kids)[i], *e.children()[i], out, images);
    }
}

}  // namespace

ScreenLayout BuildScreenLayout(const Json& document, const std::string& fallbackName) {
    ScreenLayout out;
    out.root = LoadLayout(document, &out.error);
    if (!out.root) {
        // A bare root stands in for the failed layout, so callers can use `root` without a null
        // check and read `error` for the outcome.
        out.root = Element::Create(fallbackName);
        return out;
    }
    // Callers take a non-empty error as failure, so it must be empty beside a built tree.
    out.error.clear();
    CollectTexts(document, *out.root, out.texts, out.images);
    return out;
}

ScreenLayout LoadScreenLayout(const std::string& path, const std::string& fallbackName) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScreenLayout out;
        out.root = Element::Create(fallbackName);
        out.error = path + ": cannot be read";
        return out;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto doc = json::Parse(buffer.str());
    if (!doc) {
        ScreenLayout out;
        out.root = Element::Create(fallbackName);
        out.error = path + ": not valid JSON";
        return out;
    }
    ScreenLayout out = BuildScreenLayout(*doc, fallbackName);
    // The path is added only to a real error; on its own it would make a good layout look failed.
    if (!out.error.empty()) out.error = path + out.error;
    return out;
}

UIView::UIView(CoreApplication& app, std::string layoutFile, std::string rootName)
    : app_(app), loop_(app.services().loop) {
    ScreenLayout layout = LoadScreenLayout(app.services().assetsDir + "/layouts/" + layoutFile, rootName);
    cam = std::move(layout.root);
    layoutTexts_ = std::move(layout.texts);
    if (!layout.images.empty()) {
        imageGroup_ = std::make_shared<MultiLangualImageRefrences>();
        for (auto& image : layout.images)
            imageGroup_->multiLangImageData.push_back({std::move(image.element), std::move(image.sprites)});
    }
    layoutError = std::move(layout.error);
    if (!layoutError.empty()) app.services().logger.Write("Layout not loaded: " + layoutError);
}

UIView::~UIView() {
    // Slides, delayed calls and routines can outlast the view, and the delayed Show and Hide
    // capture it, so all are stopped here.
    loop_.tweens().Kill(viewContent);
    loop_.CancelInvokes(this);
    loop_.StopRoutines(this);
}

void UIView::Awake() {
    canvases.clear();
    // These are plain pointers; the root owns the elements.
    for (const auto& c : cam->children()) canvases.push_back(c.get());
    uiCanvas = cam->Find("UICanvas");
    viewContent = uiCanvas ? uiCanvas->Find("ViewContent") : nullptr;
    if (!uiCanvas) {
        // A screen always has the canvas and its moving part, even when its layout is missing.
        uiCanvas = cam->AddChild(Element::Create("UICanvas"));
        // Anchors from 0 to 1 with zero size stretch the element over its parent.
        uiCanvas->anchorMin = {0, 0};
        uiCanvas->anchorMax = {1, 1};
        uiCanvas->size = {0, 0};
        canvases.push_back(uiCanvas);
    }
    // Comes after the canvas check, because the new part is added to `uiCanvas`, which is set by
    // now.
    if (!viewContent) {
        viewContent = uiCanvas->AddChild(Element::Create("ViewContent"));
        viewContent->anchorMin = {0, 0};
        viewContent->anchorMax = {1, 1};
        viewContent->size = {0, 0};
    }
}

void UIView::Start() {
    auto* lang = MultiLangualManager::instance;
    // Pictures are registered before the return below, as a layout may have pictures but no texts.
    if (lang && imageGroup_) lang->allPopupsForConvertImage.push_back(imageGroup_);
    if (!lang || layoutTexts_.empty()) return;
    auto group = std::make_shared<MultiLangualTextRefrences>();
    const auto& dict = app_.globals().langMessagesDictionary;
    for (const auto& t : layoutTexts_) {
        MultiLangualScreenData data;
        data.textRef = t.element;
        auto element = t.element.lock();
        const std::string drawn = element && element->text ? element->text->text : std::string();
        // Each language takes the first non-empty text from the message table, the layout's text
        // for that language, the layout's first text, and what is drawn now. Without a code,
        // "Play" followed by two empty texts gives "Play" in all three.
        for (std::size_t n = 0; n < data.textData.size(); ++n) {
            std::string text;
            if (!t.msgCode.empty()) {
                auto langIt = dict.find(std::string(MultiLangualManager::kLangCodes[n]));
                if (langIt != dict.end()) {
                    auto it = langIt->second.find(t.msgCode);
                    if (it != langIt->second.end()) text = it->second;
                }
            }
            if (text.empty()) text = t.texts[n];
            if (text.empty()) text = !t.texts[0].empty() ? t.texts[0] : drawn;
            data.textData[n] = std::move(text);
        }
        group->multiLangData.push_back(std::move(data));
    }
    // Kept for ApplyLanguageToOwnTexts, and copied before the move below empties `group`.
    textGroup_ = group;
    lang->allPopupsForConvertText.push_back(std::move(group));
}

// Switches this view alone and leaves the manager's current language as it is. It needs the group
// made by Start, and an unknown code changes nothing.
void UIView::ApplyLanguageToOwnTexts(std::string_view langCode) {
    if (!textGroup_) return;
    const auto& codes = MultiLangualManager::kLangCodes;
    const auto it = std::find(codes.begin(), codes.end(), langCode);
    if (it == codes.end()) return;
    const auto n = static_cast<std::size_t>(it - codes.begin());
    const bool gujarati = n == 2;
    if (imageGroup_)
        for (const auto& entry : imageGroup_->multiLangImageData)
            if (auto e = entry.imageRef.lock()) e->Image().sprite = entry.spriteData[n];
    for (const auto& entry : textGroup_->multiLangData) {
        auto e = entry.textRef.lock();
        if (!e) continue;
        SwitchFontForLanguage(*e, gujarati,
                              MultiLangualManager::instance ? MultiLangualManager::instance->gujLightFont
                                                            : std::string(GLOBALS::kGujaratiLightFont));
        e->SetText(entry.textData[n]);
    }
}

bool UIView::IsShown() const {
    return cam->active && uiCanvas && uiCanvas->active;
}

Element* UIView::Find(std::string_view name) const {
    return cam->Find(name);
}

void UIView::SetCanvasesEnabled(bool on) {
    cam->SetActive(on);
    for (Element* c : canvases) c->SetActive(on);
}

float UIView::CanvasWidth() const {
    const Rect r = ComputeWorldRect(*uiCanvas, Rect{0, 0, kStageWidth, kStageHeight});
    // A canvas without width falls back to the stage's, so a slide still has a distance to cover.
    return r.width > 0 ? r.width : kStageWidth;
}

// ShowAnimated also ends here, so ViewWillAppear runs at the start of a slide and again at its
// end.
void UIView::Show() {
    ViewWillAppear();
    // A slide still running would go on moving the content after the position is reset.
    loop_.tweens().Kill(viewContent);
    viewContent->position = {0, 0};
    SetCanvasesEnabled(true);
}

void UIView::Hide() {
    SetCanvasesEnabled(false);
}

void UIView::ShowAnimated(AnimationDirection sourceDirection) {
    SetCanvasesEnabled(true);
    const float w = CanvasWidth();
    loop_.tweens().Kill(viewContent);
    // With a width of 1280, a screen from the right starts at x = 1280 and slides to 0.
    viewContent->position = {sourceDirection == AnimationDirection::right ? w : -w, uiCanvas->position.y};
    ViewWillAppear();
    loop_.tweens().MoveTo(viewContent->shared_from_this(), {0, viewContent->position.y}, kViewSlideSeconds);
    loop_.Invoke(this, "Show", kViewSlideSeconds, [this] { Show(); });
}

void UIView::HideAnimated(AnimationDirection getAwayDirection) {
    SetCanvasesEnabled(true);
    uiCanvas->position.x = 0;
    const float w = CanvasWidth();
    loop_.tweens().Kill(viewContent);
    // Going `right` moves the content to -w, the same way that a screen shown from the right
    // travels, so the two slide together.
    const Vec2 to{getAwayDirection == AnimationDirection::right ? -w : w, viewContent->position.y};
    loop_.tweens().MoveTo(viewContent->shared_from_this(), to, kViewSlideSeconds);
    ViewWillDisappear();
    // The canvases are switched off only when the slide is over, which keeps the content visible
    // on its way out.
    loop_.Invoke(this, "Hide", kViewSlideSeconds, [this] { Hide(); });
}

}  // namespace mirvo
