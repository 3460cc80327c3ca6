#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mirvo/chips/Chips.h"
#include "mirvo/core/Owned.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/SettingsStore.h"

namespace mirvo {

// The one writer of the user's balance: GLOBALS.myBalance, its stored copy (keys::myBalance, decimal text
// of a whole number) and its display text.
class Wallet {
  public:
    using Balance = Owned<Chips, Wallet>;

    Wallet(Balance& balance, SettingsStore& store, Logger& log)
        : balance_(balance), store_(store), log_(log) {}

    // A new balance: held and stored.
    void Set(Chips balance);
    // The stored balance taken as the held one. False when nothing usable is stored (an empty text, or one
    // that is not a whole number, which is logged); the held balance stays then.
    bool Restore();
    // A balance held without storing it (the launch screen's 0 before anybody signs in).
    void Hold(Chips balance);
    // The first run's stored balance (keys::kDefaultBalance); the held one stays.
    void StoreFirstRunBalance();

    Chips balance() const { return balance_; }
    // Currency symbol + "###,###" (a zero balance shows the symbol only).
    std::string Text(std::string_view currency) const;

  private:
    Balance& balance_;
    SettingsStore& store_;
    Logger& log_;
};

}  // namespace mirvo
