#pragma once

#include <vector>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

// Where the signed-in user's friends are shown (the table screen's invite popup). The social sign-in manager
// hands each fetched list over through this and binds its entries to the rows, without knowing the screen;
// the application connects the two.
class FriendsListView {
  public:
    virtual ~FriendsListView() = default;
    // Shows `friends` ({"data": [{"id", "name", "first_name"}, ...]}): one row per entry with an id, in
    // order.
    virtual void ShowFriends(const Json& friends) = 0;
    // The rows shown now, in the list's order.
    virtual std::vector<Element*> FriendRows() const = 0;
};

}  // namespace mirvo
