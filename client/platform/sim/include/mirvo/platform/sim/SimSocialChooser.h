#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/sim/SimSocialService.h"

namespace mirvo {

// The simulated network's own sign-in screen, drawn with the element model from its layout
// (assets/layouts/socialChooser.json): the accounts offered, one of them picked, the permissions asked with a
// switch each, and Continue and Cancel. The layout has a fixed number of slots; accounts and permissions
// beyond them are not offered.
class SimSocialChooser {
  public:
    static constexpr std::size_t kAccountSlots = 4;
    static constexpr std::size_t kPermissionSlots = 4;

    // A null layout (or one without its slots) shows nothing and cancels every request.
    explicit SimSocialChooser(Element::Ptr layout);
    ~SimSocialChooser();
    SimSocialChooser(const SimSocialChooser&) = delete;
    SimSocialChooser& operator=(const SimSocialChooser&) = delete;

    // Reads the layout; on failure `error` is set and the chooser cancels every request.
    static Element::Ptr LoadLayout(const std::string& path, std::string* error);

    // The popup's root, to be drawn above the screens; hidden until a request comes.
    const Element::Ptr& root() const { return root_; }
    bool IsShown() const { return root_ && root_->active && answer_; }

    // Shows the request; a request still open is cancelled first.
    void Show(const SimSocialSignInRequest& request, SimSocialService::Answer answer);
    SimSocialService::Chooser AsChooser();

    void PickAccount(std::size_t index);
    void TogglePermission(std::size_t index);
    void Continue();
    void Cancel();

    // What the popup holds now.
    std::size_t pickedAccount() const { return picked_; }
    const std::vector<bool>& granted() const { return granted_; }

  private:
    void Refresh();
    void Close(std::optional<SimSocialChoice> choice);

    Element::Ptr root_;
    std::vector<Element*> accountSlots_;
    std::vector<Element*> permissionSlots_;
    SimSocialSignInRequest request_;
    SimSocialService::Answer answer_;
    std::size_t picked_ = 0;
    std::vector<bool> granted_;
};

}  // namespace mirvo
