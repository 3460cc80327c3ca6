#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvo::model {

// The wire records keep their keys in the order received; the seat rotation depends on it.
using Json = nlohmann::ordered_json;

// What a decoder could not read as sent ("Fraction in balance of player 3: 12.5"); the value then holds its
// fallback. Decoding never fails and never throws.
using Warnings = std::vector<std::string>;

// A decoded value with the problems met on the way.
template <class T>
struct Decoded {
    T value;
    Warnings warnings;
};

}  // namespace mirvo::model
