/*
 * Hands the friends list to the table and returns the rows in its friends container, without the
 * template row and empty if there is no container.
 */
#include "mirvo/app/TableFriendsView.h"

namespace mirvo {

void TableFriendsView::ShowFriends(const Json& friends) {
    table_.SetMyFBFriendList(friends);
}

std::vector<Element*> TableFriendsView::FriendRows() const {
    std::vector<Element*> rows;
    if (!table_.myFBFriendsDataParent) return rows;
    for (const auto& c : table_.myFBFriendsDataParent->children())
        if (c.get() != table_.myFBFriendDataPrefab) rows.push_back(c.get());
    return rows;
}

}  // namespace mirvo
