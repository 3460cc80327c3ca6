#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mirvo/core/FriendsListView.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

class ChatPart;

// The private table: its information popup (limits, self-hiding), the friends popup with its rows, search
// and invite buttons, and the owner's change-variation-type button. It is where the social sign-in manager
// shows the user's friends.
class PrivateTablePart : public FriendsListView {
  public:
    static constexpr double kPrivateTableInfoSeconds = 5.0;  // the information popup stays up
    // A refused invitation's reason stays this long in the popup.
    static constexpr float kAlertSeconds = 4.0f;
    static constexpr Color kAlertRed{1.0f, 0.25f, 0.25f, 1.0f};

    PrivateTablePart(TableContext& table, ChatPart& chat);
    ~PrivateTablePart() override;
    PrivateTablePart(const PrivateTablePart&) = delete;
    PrivateTablePart& operator=(const PrivateTablePart&) = delete;

    // Finds the part's elements and binds its buttons and the search field.
    void Bind();
    // The table is shown: the friends button for a private table; the change button stays as it was there.
    void OnTableShown(bool isPrivateTable);
    // The change-variation-type button, shown (and usable) for the private table's owner only.
    void SetChangeVariationTypeBtn(bool isOwner);

    void ShowPrivateTableInfoPopup();
    void HidePrivateTableInfoPopup();
    void ShowMyFBFriendsPopup();
    // Closes the popup, brings back its button at a private table and resets the invite buttons.
    void HideMyFBFriendsPopup();
    // Shows or hides the friends popup alone.
    void SetMyFBFriendPopupShown(bool on);
    // `fbFriendsList`: {"data": [{"id", "name", "first_name"}, ...]}; one row for each entry with an id.
    void SetMyFBFriendList(const Json& fbFriendsList);
    void ShowFriends(const Json& friends) override { SetMyFBFriendList(friends); }
    std::vector<Element*> FriendRows() const override;
    void OnSendRequestForPvtTable(Element* row, const std::string& friendFBId);
    // The server's answer to an invitation: a refusal brings the row's invite button back and says why.
    void OnInviteAnswered(Element* row, const Json& reply);
    void ResetAllFriendsSendRequestBtns();
    // Rows whose name holds the typed text (any case) stay; an empty text shows all.
    void OnEditSearchFBFriends(const std::string& editedInputData);
    void OnSearchFBFriends(const std::string& searchedInputData);

  private:
    TableContext& table_;
    ChatPart& chat_;
    Element* privateTableInfoPopup_ = nullptr;
    Element* myFBFriendPopup_ = nullptr;
    Element* showMyFBFriendsBtn_ = nullptr;
    Element* changePvtTableVariationTypeBtn_ = nullptr;
    Element* myFBFriendsDataParent_ = nullptr;
    Element* myFBFriendDataPrefab_ = nullptr;
    Element* searchMyFBFriendsInputField_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
