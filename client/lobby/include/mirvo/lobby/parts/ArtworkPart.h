#pragma once

#include <vector>

#include "mirvo/core/Globals.h"
#include "mirvo/lobby/parts/LobbyContext.h"

namespace mirvo {

// The table-and-deck artwork popup: the numbered table and deck buttons with their selection borders, and the
// choice they make. The choice goes to the session (selectedTableNum, selectedDeckNum and their pictures) and
// to the stored settings; this part is its only writer.
class ArtworkPart {
  public:
    // Tables and decks the layout offers, named "1" to this number.
    static constexpr int kArtworkCount = 4;

    explicit ArtworkPart(LobbyContext& lobby);
    ArtworkPart(const ArtworkPart&) = delete;
    ArtworkPart& operator=(const ArtworkPart&) = delete;

    // Finds the popup's elements, binds its buttons and hides it.
    void Bind();

    // A table or deck button: its number becomes the choice and is stored.
    void OnSelectTable(Element* button);
    void OnSelectDeck(Element* button);
    // Takes a stored number as the choice without storing it; 0 or a number the artwork lacks is 1.
    void AutomaticOnSelectTable(int tableNum);
    void AutomaticOnSelectDeck(int deckNum);
    // Opens the popup on the remembered choice (table and deck 1 the first time).
    void ShowSelectTablePopup();
    void HideSelectTablePopup();

  private:
    LobbyContext& lobby_;
    std::vector<Picture> tableSpriteList_;
    std::vector<Picture> deckSpriteList_;
    Element* selectTablePopup_ = nullptr;
    Element* selectedTableBorder_ = nullptr;
    Element* selectedDeckBorder_ = nullptr;
};

}  // namespace mirvo
