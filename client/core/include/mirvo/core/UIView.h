#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/MultiLangualManager.h"
#include "mirvo/platform/Element.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

enum class AnimationDirection { left = 0, right = 1 };

// Slides of a screen change take this long.
inline constexpr double kViewSlideSeconds = 0.33;

// A text of a layout that follows the language: a message code looked up in the message table, or the three
// texts (en, hd, guj) written in the layout.
struct LayoutText {
    std::weak_ptr<Element> element;
    std::string msgCode;
    std::array<std::string, 3> texts;
};

// A picture of a layout that follows the language: "sprites": [en, hd, guj] beside its "sprite".
struct LayoutImage {
    std::weak_ptr<Element> element;
    std::array<std::string, 3> sprites;
};

// A screen tree read from a layout file, with its language-following texts and pictures.
struct ScreenLayout {
    Element::Ptr root;
    std::vector<LayoutText> texts;
    std::vector<LayoutImage> images;
    std::string error;  // why the file could not be used (root is then a stand-in)
};

// Reads a layout file. The text part of an element may carry "msgCode" or "texts": [en, hd, guj], the image
// part "sprites": [en, hd, guj]. A
// missing or malformed file gives an empty stand-in tree named `fallbackName` and the reason in `error`.
ScreenLayout LoadScreenLayout(const std::string& path, const std::string& fallbackName);
// The same from a parsed document.
ScreenLayout BuildScreenLayout(const Json& document, const std::string& fallbackName);

// The base of every screen. The screen's tree (`cam`, the root) holds its canvases as direct children; the
// one named "UICanvas" has the moving part "ViewContent". Screens are never destroyed, only shown and hidden.
class UIView : public AppComponent {
  public:
    // Loads the screen's layout file (`layoutFile` under the assets' layouts folder).
    UIView(CoreApplication& app, std::string layoutFile, std::string rootName);
    ~UIView() override;

    // Collects the canvases.
    void Awake() override;
    // Registers the screen's texts with the language manager (the message table is loaded by then).
    void Start() override;

    virtual void Show();
    virtual void ShowAnimated(AnimationDirection sourceDirection);
    virtual void HideAnimated(AnimationDirection getAwayDirection);
    virtual void Hide();
    virtual void ViewWillAppear() {}
    virtual void ViewWillDisappear() {}

    // The screen's quit-confirmation popup (the back key on this screen); nothing on screens without one.
    virtual void ShowQuitPopup() {}

    // Puts this screen's language-following texts (only these) in the language ("en", "hd", "guj").
    void ApplyLanguageToOwnTexts(std::string_view langCode);

    // True while the screen's canvases are enabled.
    bool IsShown() const;

    // An element of this screen by name or "/"-path; null when the layout lacks it.
    Element* Find(std::string_view name) const;

    Element::Ptr cam;  // the screen's root
    std::vector<Element*> canvases;
    Element* uiCanvas = nullptr;
    Element* viewContent = nullptr;
    std::string layoutError;  // non-empty when the layout could not be read

  protected:
    CoreApplication& app_;
    MainLoop& loop_;
    std::vector<LayoutText> layoutTexts_;
    std::shared_ptr<MultiLangualTextRefrences> textGroup_;
    std::shared_ptr<MultiLangualImageRefrences> imageGroup_;

  private:
    void SetCanvasesEnabled(bool on);
    float CanvasWidth() const;
};

}  // namespace mirvo

#include "mirvo/core/Globals.h"

namespace mirvo {

// A screen with the popups every interactive screen owns: loading (with a retry and a close control after a
// failed request), no internet, server issue and the quit question. `Hooks` is the routing interface GLOBALS
// reaches the screen through.
template <class Hooks>
class UIViewWithPopups : public UIView, public Hooks {
  public:
    UIViewWithPopups(CoreApplication& app, std::string layoutFile, std::string rootName,
                     ScreenName screenName)
        : UIView(app, std::move(layoutFile), std::move(rootName)), screenName_(screenName) {}

    ~UIViewWithPopups() override = default;

    Element* quitPopup = nullptr;
    Element* loadingMsgText = nullptr;
    Element* loadingRetryBox = nullptr;
    Element* loadingRetryMsgText = nullptr;
    Element* loadingIndicator = nullptr;

    void Awake() override {
        UIView::Awake();
        this->loadingPopup = Find("loadingPopup");
        this->internetConnectivityPopup = Find("internetConnectivityPopup");
        this->serverIssuePopup = Find("serverIssuePopup");
        quitPopup = Find("quitPopup");
        loadingMsgText = Find("loadingMsgText");
        loadingRetryBox = Find("loadingRetryBox");
        loadingRetryMsgText = Find("loadingRetryMsgText");
        loadingIndicator = Find("loadingIndicator");
        Bind("loadingRetryBtn", [this] { OnRetryRequest(); });
        Bind("loadingCloseBtn", [this] { this->HideLoadingPopup(); });
        Bind("internetConnectivityPopupOkBtn", [this] { this->HideNoInternetConnectionPopup(); });
        Bind("serverIssuePopupOkBtn", [this] { this->HideServerIssuePopup(); });
        Bind("quitPopupYesBtn", [this] { OnQuit(); });
        Bind("quitPopupNoBtn", [this] { HideQuitPopup(); });
        for (Element* p :
             {this->loadingPopup, this->internetConnectivityPopup, this->serverIssuePopup, quitPopup}) {
            if (p) p->SetActive(false);
        }
        app_.globals().RegisterScreen(screenName_, this);
        Hide();
    }

    void ShowQuitPopup() override {
        if (quitPopup) quitPopup->SetActive(true);
    }
    virtual void HideQuitPopup() {
        if (quitPopup) quitPopup->SetActive(false);
    }
    virtual void OnQuit() { app_.services().device.Quit(); }

    void ShowLoadingPopup() override {
        retry_ = nullptr;
        if (loadingRetryBox) loadingRetryBox->SetActive(false);
        if (loadingIndicator) loadingIndicator->SetActive(true);
        if (loadingMsgText) loadingMsgText->SetActive(true);
        Hooks::ShowLoadingPopup();
    }
    void HideLoadingPopup() override {
        retry_ = nullptr;
        Hooks::HideLoadingPopup();
    }
    // Offline: the no-internet popup comes up and the server-issue popup stays; online: both go.
    void HideServerIssuePopup() override {
        if (!IsOnline(app_.services().device.GetReachability())) {
            this->ShowNoInternetConnectionPopup();
            return;
        }
        this->HideNoInternetConnectionPopup();
        Hooks::HideServerIssuePopup();
    }
    // A request failed: the loading popup stays up with the reason, a retry and a close control.
    void OfferRetry(const std::string& message, std::function<void()> retry) override {
        retry_ = std::move(retry);
        Hooks::ShowLoadingPopup();
        if (loadingIndicator) loadingIndicator->SetActive(false);
        if (loadingMsgText) loadingMsgText->SetActive(false);
        if (loadingRetryMsgText && !message.empty()) loadingRetryMsgText->SetText(message);
        if (loadingRetryBox) loadingRetryBox->SetActive(true);
    }
    // The popup goes; a request that shows it brings it back while it runs.
    void OnRetryRequest() {
        auto retry = std::move(retry_);
        this->HideLoadingPopup();
        if (retry && app_.globals().CheckingForInternetConnectivity()) retry();
    }

  protected:
    // Sets a button's click handler when the layout has the element.
    void Bind(std::string_view name, std::function<void()> onClick) {
        if (Element* e = Find(name)) e->Button().onClick = std::move(onClick);
    }

    ScreenName screenName_;
    std::function<void()> retry_;
};

}  // namespace mirvo
