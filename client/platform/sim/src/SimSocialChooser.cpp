/*
 * Runs a sign-in dialog built from layout elements: it binds click handlers to numbered account
 * and permission slots, shows one request at a time and hands back one answer for it. Show stores
 * the request and its callback, clicks change picked_ and granted_, and Refresh repaints the slots
 * from that state. Continue and Cancel both end in Close, which hides the layout and calls the
 * callback. A non-empty answer_ marks the dialog as open, so clicks do nothing without it.
 */
#include "mirvo/platform/sim/SimSocialChooser.h"

#include "mirvo/platform/Layout.h"

namespace mirvo {

namespace {

// The basic profile comes with every sign-in; its switch cannot be turned off.
constexpr const char* kPublicProfile = "public_profile";
constexpr const char* kPicked = "Button_Gold_Normal";
constexpr const char* kGranted = "Button_Green_Normal";
constexpr const char* kOff = "Button_Grey_Normal";

void SetTextOf(Element* e, std::string text) {
    if (e) e->SetText(std::move(text));
}

}  // namespace

SimSocialChooser::SimSocialChooser(Element::Ptr layout) : root_(std::move(layout)) {
    if (!root_) return;
    // Slots must be numbered from 0 without a gap, because the search stops at the first one
    // missing: with socialAccount0 and socialAccount2 but no socialAccount1, only slot 0 is used.
    for (std::size_t i = 0; i < kAccountSlots; ++i) {
        Element* slot = root_->Find("socialAccount" + std::to_string(i));
        if (!slot) break;
        slot->Button().onClick = [this, i] { PickAccount(i); };
        accountSlots_.push_back(slot);
    }
    for (std::size_t i = 0; i < kPermissionSlots; ++i) {
        Element* slot = root_->Find("socialPermission" + std::to_string(i));
        if (!slot) break;
        slot->Button().onClick = [this, i] { TogglePermission(i); };
        permissionSlots_.push_back(slot);
    }
    if (Element* b = root_->Find("socialChooserCancelBtn")) b->Button().onClick = [this] { Cancel(); };
    if (Element* b = root_->Find("socialChooserContinueBtn")) b->Button().onClick = [this] { Continue(); };
    root_->SetActive(false);
}

SimSocialChooser::~SimSocialChooser() {
    // The buttons' calls must not outlive the chooser; an open request is cancelled.
    if (answer_) Close(std::nullopt);
    for (Element* e : accountSlots_) e->Button().onClick = nullptr;
    for (Element* e : permissionSlots_) e->Button().onClick = nullptr;
    for (const char* name : {"socialChooserCancelBtn", "socialChooserContinueBtn"})
        if (Element* b = root_ ? root_->Find(name) : nullptr) b->Button().onClick = nullptr;
}

Element::Ptr SimSocialChooser::LoadLayout(const std::string& path, std::string* error) {
    return LoadLayoutFile(path, error);
}

// The returned function holds a bare this, so it must not be called after the chooser is
// destroyed.
SimSocialService::Chooser SimSocialChooser::AsChooser() {
    return [this](const SimSocialSignInRequest& request, SimSocialService::Answer answer) {
        Show(request, std::move(answer));
    };
}

void SimSocialChooser::Show(const SimSocialSignInRequest& request, SimSocialService::Answer answer) {
    if (answer_) Close(std::nullopt);
    // With nothing to pick from, the request is answered as cancelled inside this call and the
    // dialog stays hidden.
    if (!root_ || accountSlots_.empty() || request.accounts.empty()) {
        if (answer) answer(std::nullopt);
        return;
    }
    request_ = request;
    // Entries without a slot are cut off, so the user cannot pick or grant what he cannot see: six
    // permissions on four slots leave the last two out of the choice.
    if (request_.accounts.size() > accountSlots_.size()) request_.accounts.resize(accountSlots_.size());
    if (request_.permissions.size() > permissionSlots_.size())
        request_.permissions.resize(permissionSlots_.size());
    answer_ = std::move(answer);
    picked_ = 0;
    // Every permission starts granted. granted_ keeps the length of request_.permissions, since
    // both are read with the same index.
    granted_.assign(request_.permissions.size(), true);
    root_->SetActive(true);
    Refresh();
}

void SimSocialChooser::PickAccount(std::size_t index) {
    if (!answer_ || index >= request_.accounts.size()) return;
    picked_ = index;
    Refresh();
}

void SimSocialChooser::TogglePermission(std::size_t index) {
    if (!answer_ || index >= granted_.size() || request_.permissions[index] == kPublicProfile) return;
    granted_[index] = !granted_[index];
    Refresh();
}

void SimSocialChooser::Continue() {
    if (!answer_) return;
    SimSocialChoice choice;
    choice.accountId = request_.accounts[picked_].id;
    for (std::size_t i = 0; i < granted_.size(); ++i)
        if (granted_[i]) choice.grantedPermissions.push_back(request_.permissions[i]);
    Close(std::move(choice));
}

void SimSocialChooser::Cancel() {
    if (answer_) Close(std::nullopt);
}

void SimSocialChooser::Close(std::optional<SimSocialChoice> choice) {
    // The callback is moved out and answer_ emptied before the call, so a callback that calls Show
    // again opens a new request that this one does not close.
    auto answer = std::move(answer_);
    answer_ = nullptr;
    if (root_) root_->SetActive(false);
    if (answer) answer(std::move(choice));
}

void SimSocialChooser::Refresh() {
    for (std::size_t i = 0; i < accountSlots_.size(); ++i) {
        Element* slot = accountSlots_[i];
        const bool used = i < request_.accounts.size();
        slot->SetActive(used);
        if (!used) continue;
        const SimSocialAccount& a = request_.accounts[i];
        slot->Image().sprite = i == picked_ ? kPicked : kOff;
        // Child elements are found by the slot's own name plus a suffix, such as
        // socialAccount0Name; a missing child is skipped.
        SetTextOf(slot->Find(slot->name + "Name"), a.name.empty() ? a.id : a.name);
        SetTextOf(slot->Find(slot->name + "Email"), a.email);
    }
    for (std::size_t i = 0; i < permissionSlots_.size(); ++i) {
        Element* slot = permissionSlots_[i];
        const bool used = i < request_.permissions.size();
        slot->SetActive(used);
        if (!used) continue;
        slot->Image().sprite = granted_[i] ? kGranted : kOff;
        slot->Button().interactable = request_.permissions[i] != kPublicProfile;
        SetTextOf(slot->Find(slot->name + "Text"), request_.permissions[i]);
    }
}

}  // namespace mirvo
