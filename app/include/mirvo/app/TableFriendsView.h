#pragma once

#include <vector>

#include "mirvo/core/FriendsListView.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

// The table screen's invite popup as the place where the sign-in manager shows the user's friends.
class TableFriendsView : public FriendsListView {
  public:
    explicit TableFriendsView(ViewGamePlayScreen& table) : table_(table) {}
    void ShowFriends(const Json& friends) override;
    std::vector<Element*> FriendRows() const override;

  private:
    ViewGamePlayScreen& table_;
};

}  // namespace mirvo
