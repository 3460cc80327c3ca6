/*
 * Lets the player choose the table and deck artwork and remembers the choice. Buttons are named by
 * number, and that number selects the picture, goes into the settings store and finds the button
 * again when the popup opens. A click goes through OnSelectTable or OnSelectDeck, which also store
 * the number; opening the popup goes through the Automatic methods, which read back what was
 * stored and fall back to 1. Bind has to run first, as it finds the popup and the borders.
 */
#include "mirvo/lobby/parts/ArtworkPart.h"

#include <charconv>
#include <string>

#include "mirvo/core/StoredKeys.h"

namespace mirvo {

namespace {

// A button named by its number ("1", "2", ...); 0 when the name is not a number.
int ButtonNumber(const Element* button) {
    // The whole name must be a number: "3" gives 3, but "3a" stops before the end and gives 0, as
    // does a number too large for int. A name like "-2" does parse, so callers still check for
    // values above zero.
    if (!button) return 0;
    int n = 0;
    const std::string& s = button->name;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size() ? n : 0;
}

}  // namespace

ArtworkPart::ArtworkPart(LobbyContext& lobby) : lobby_(lobby) {
    // Entry n - 1 holds picture n; the range checks and lookups below rely on this.
    for (int n = 1; n <= kArtworkCount; ++n) {
        tableSpriteList_.push_back(Picture{"Table" + std::to_string(n), {}});
        deckSpriteList_.push_back(Picture{"Deck" + std::to_string(n), {}});
    }
}

void ArtworkPart::Bind() {
    selectTablePopup_ = lobby_.Find("selectTablePopup");
    selectedTableBorder_ = lobby_.Find("selectedTableBorder");
    selectedDeckBorder_ = lobby_.Find("selectedDeckBorder");
    if (Element* row = lobby_.Find("tableBtns")) {
        // Children without a positive number for a name, such as decoration in the row, get no
        // click handler.
        for (const auto& b : row->children())
            if (ButtonNumber(b.get()) > 0)
                lobby_.BindTouch(b.get(), [this, e = b.get()] { OnSelectTable(e); });
    }
    if (Element* row = lobby_.Find("deckBtns")) {
        for (const auto& b : row->children())
            if (ButtonNumber(b.get()) > 0)
                lobby_.BindTouch(b.get(), [this, e = b.get()] { OnSelectDeck(e); });
    }
    lobby_.BindTouch("selectTableBoxCloseBtn", [this] { HideSelectTablePopup(); });
    lobbyui::SetShown(selectTablePopup_, false);
}

void ArtworkPart::OnSelectTable(Element* button) {
    const int n = ButtonNumber(button);
    // A null button has the number 0 and leaves here, so the use of button->position below needs
    // no test of its own.
    if (n < 1 || n > static_cast<int>(tableSpriteList_.size())) return;
    GLOBALS& g = lobby_.Globals();
    g.selectedTableNum = n;
    // Numbers start at 1 and the list at 0: button "2" takes entry 1, which is Table2.
    g.selectedTableForGameplay = tableSpriteList_[static_cast<std::size_t>(n - 1)];
    if (selectedTableBorder_) selectedTableBorder_->position = button->position;
    Set(g.store(), keys::table, n);
}

void ArtworkPart::OnSelectDeck(Element* button) {
    const int n = ButtonNumber(button);
    // The same bounds as for tables, checked against the deck list.
    if (n < 1 || n > static_cast<int>(deckSpriteList_.size())) return;
    GLOBALS& g = lobby_.Globals();
    g.selectedDeckNum = n;
    g.selectedDeckForGameplay = deckSpriteList_[static_cast<std::size_t>(n - 1)];
    if (selectedDeckBorder_) selectedDeckBorder_->position = button->position;
    Set(g.store(), keys::deck, n);
}

// Sets only the globals. The store and the border are left alone, so falling back to table 1 does
// not overwrite what was remembered.
void ArtworkPart::AutomaticOnSelectTable(int tableNum) {
    // Nothing stored (0), or a number the artwork list lacks, is table 1.
    if (tableNum < 2 || tableNum > static_cast<int>(tableSpriteList_.size())) tableNum = 1;
    GLOBALS& g = lobby_.Globals();
    g.selectedTableNum = tableNum;
    if (!tableSpriteList_.empty())
        g.selectedTableForGameplay = tableSpriteList_[static_cast<std::size_t>(tableNum - 1)];
}

void ArtworkPart::AutomaticOnSelectDeck(int deckNum) {
    // With nothing stored, 0 becomes deck 1; a number past the end of the list does too.
    if (deckNum < 2 || deckNum > static_cast<int>(deckSpriteList_.size())) deckNum = 1;
    GLOBALS& g = lobby_.Globals();
    g.selectedDeckNum = deckNum;
    if (!deckSpriteList_.empty())
        g.selectedDeckForGameplay = deckSpriteList_[static_cast<std::size_t>(deckNum - 1)];
}

void ArtworkPart::ShowSelectTablePopup() {
    // The popup opens on the remembered artwork (table and deck 1 the first time), so a play without a
    // choice still names real artwork.
    GLOBALS& g = lobby_.Globals();
    // These two run before the borders are placed, because they settle the numbers used in the
    // lookups below.
    AutomaticOnSelectTable(static_cast<int>(Get(g.store(), keys::table)));
    AutomaticOnSelectDeck(static_cast<int>(Get(g.store(), keys::deck)));
    // The path names the row and then the button by its number, as in tableBtns/3. If the button
    // is missing, the border keeps its last position.
    if (Element* b = lobby_.Find("tableBtns/" + std::to_string(g.selectedTableNum));
        b && selectedTableBorder_)
        selectedTableBorder_->position = b->position;
    if (Element* b = lobby_.Find("deckBtns/" + std::to_string(g.selectedDeckNum)); b && selectedDeckBorder_)
        selectedDeckBorder_->position = b->position;
    lobbyui::SetShown(selectTablePopup_, true);
}

void ArtworkPart::HideSelectTablePopup() {
    lobbyui::SetShown(selectTablePopup_, false);
}

}  // namespace mirvo
