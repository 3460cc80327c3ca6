/*
 * Keeps the balance in memory and in the store: Set writes both, Hold only memory,
 * StoreFirstRunBalance only the store, and Restore brings the stored value into memory.
 */
#include "mirvo/core/Wallet.h"

#include "mirvo/core/StoredKeys.h"

namespace mirvo {

void Wallet::Set(Chips balance) {
    balance_.Set(balance);
    mirvo::Set(store_, keys::myBalance, std::to_string(balance));
}

// False leaves the balance in memory untouched; an empty entry fails silently, unreadable text
// with a log line.
bool Wallet::Restore() {
    const std::string text = Get(store_, keys::myBalance);
    if (text.empty()) return false;
    const ChipsRead read = ParseChips(text, ChipsSign::Signed);
    if (!read.ok()) {
        log_.Write("Stored balance is not a whole number: " + read.Describe("myBalance"));
        return false;
    }
    balance_.Set(read.value);
    return true;
}

void Wallet::Hold(Chips balance) {
    balance_.Set(balance);
}

void Wallet::StoreFirstRunBalance() {
    mirvo::Set(store_, keys::myBalance, keys::kDefaultBalance);
}

std::string Wallet::Text(std::string_view currency) const {
    return std::string(currency) + FormatAmount(balance_);
}

}  // namespace mirvo
