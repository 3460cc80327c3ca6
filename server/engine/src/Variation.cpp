/*
 * Builds the fixed set of game variations and turns catalogues into JSON and back.
 * `builtInVariations` owns the one shared catalogue, made on first use, and its entries are the
 * templates for everything `catalogueFromJson` accepts. A configuration can pick, order, rename
 * and price variations, but cannot invent a code or alter the rules behind one. `variationsReply`
 * wraps a catalogue for a client through `catalogueToJson` and `variationToJson`, which write the
 * display, deal and lock fields but not the rules.
 */
#include "mirvo/engine/Variation.h"

#include <charconv>

namespace mirvo::engine {

namespace {

// Sets only what every variation has; special rules, open cards and table card roles keep the
// defaults of `Variation` until `buildCatalogue` changes them.
Variation make(const char* code, const char* name, int dealType, int cards, const char* en, const char* hi,
               const char* gu) {
    Variation v;
    v.variationCode = code;
    v.variationName = name;
    v.dealType = dealType;
    v.dealCardCount = cards;
    v.variationDescriptionEnglish = en;
    v.variationDescriptionHindi = hi;
    v.variationDescriptionGujarati = gu;
    return v;
}

// Works on its own copy and returns it, so the argument passed in stays unlocked and the result
// must be used. The status text must be exactly "Locked", because `catalogueFromJson` compares
// against that spelling.
Variation locked(Variation v, Chips price) {
    v.lockStatus = "Locked";
    v.chipsForUnlock = price;
    return v;
}

// The order of the `push_back` calls is the order of the catalogue. Code and deal type are
// separate numbers that need not agree: code "6" has deal type 7 and code "10" has 8, so lookups
// must go by code.
std::vector<Variation> buildCatalogue() {
    std::vector<Variation> all;

    all.push_back(
        make("1", "Classic", 1, 3,
             "Standard Teen Patti with three cards each. Trail beats pure sequence, then sequence, colour, "
             "pair and high card. A-K-Q is the highest run, A-2-3 the second.",
             "साधारण तीन पत्ती, हर खिलाड़ी को तीन पत्ते। ट्रेल सबसे ऊपर, फिर प्योर सीक्वेंस, सीक्वेंस, कलर, "
             "पेयर और हाई कार्ड। A-K-Q सबसे ऊँचा सीक्वेंस है, A-2-3 दूसरा।",
             "સામાન્ય તીન પત્તી, દરેક ખેલાડીને ત્રણ પત્તાં. ટ્રેલ સૌથી ઉપર, પછી પ્યોર સિક્વન્સ, સિક્વન્સ, "
             "કલર, પેર અને હાઈ કાર્ડ. A-K-Q સૌથી ઊંચો સિક્વન્સ છે, A-2-3 બીજો."));

    Variation joker =
        make("2", "Joker", 2, 3,
             "One card is turned face up on the table. Every card of its rank is a joker and stands "
             "for any card that makes your hand best.",
             "टेबल पर एक पत्ता खोला जाता है। उसी नंबर का हर पत्ता जोकर है और आपके हाथ को सबसे अच्छा "
             "बनाने वाला कोई भी पत्ता बन सकता है।",
             "ટેબલ પર એક પત્તું ખુલ્લું મુકાય છે. એ જ નંબરનું દરેક પત્તું જોકર છે અને તમારા હાથને "
             "શ્રેષ્ઠ બનાવતું કોઈ પણ પત્તું બની શકે છે.");
    // Set before `push_back`, which stores a copy; a change made to the local afterwards would not
    // reach the catalogue.
    joker.tableCard = TableCardRole::Joker;
    all.push_back(joker);

    Variation ak47 =
        make("3", "AK47", 3, 3,
             "Every Ace, King, Four and Seven is a joker and stands for any card that makes your hand "
             "best.",
             "हर इक्का, बादशाह, चौका और सत्ता जोकर है और आपके हाथ को सबसे अच्छा बनाने वाला कोई भी पत्ता "
             "बन सकता है।",
             "દરેક એક્કો, બાદશાહ, ચોગ્ગો અને સાતો જોકર છે અને તમારા હાથને શ્રેષ્ઠ બનાવતું કોઈ પણ પત્તું "
             "બની શકે છે.");
    // The four wild ranks are joined with OR into one value, so all of them hold at once. They
    // must match the ranks named in the three descriptions.
    ak47.rules.wildRanks =
        HandRules::rankBit(kAce) | HandRules::rankBit(kKing) | HandRules::rankBit(4) | HandRules::rankBit(7);
    all.push_back(ak47);

    Variation muflis =
        make("4", "Muflis", 4, 3,
             "The ranking is turned upside down: the lowest hand wins. The weakest high card beats a "
             "pair, and a trail is the worst hand.",
             "रैंकिंग उलटी है: सबसे कमज़ोर हाथ जीतता है। सबसे छोटा हाई कार्ड पेयर को हराता है, और ट्रेल "
             "सबसे खराब हाथ है।",
             "ક્રમ ઊલટો છે: સૌથી નબળો હાથ જીતે છે. સૌથી નાનું હાઈ કાર્ડ પેરને હરાવે છે, અને ટ્રેલ સૌથી "
             "ખરાબ હાથ છે.");
    muflis.rules.ranking = Ranking::Muflis;
    all.push_back(muflis);

    Variation points =
        make("5", "999", 5, 3,
             "Cards score their face value, an Ace 1, tens and picture cards 0. Your three digits, "
             "highest first, make your hand value (9-9-9 makes 999). The highest value wins.",
             "पत्तों के अंक उनके नंबर जितने होते हैं, इक्का 1, दहला और तस्वीर वाले पत्ते 0। आपके तीन "
             "अंक, बड़े से छोटे क्रम में, आपके हाथ का मूल्य बनाते हैं (9-9-9 से 999)। सबसे ऊँचा मूल्य "
             "जीतता है।",
             "પત્તાંના અંક તેમના નંબર જેટલા હોય છે, એક્કો 1, દસ્સો અને ચિત્રવાળાં પત્તાં 0. તમારા ત્રણ "
             "અંક, મોટાથી નાના ક્રમમાં, તમારા હાથનું મૂલ્ય બનાવે છે (9-9-9 થી 999). સૌથી ઊંચું મૂલ્ય "
             "જીતે છે.");
    points.rules.ranking = Ranking::Points999;
    all.push_back(locked(points, 5000));

    Variation four =
        make("6", "Best of Four", 7, 4, "Four cards each. The best three of your four cards make your hand.",
             "हर खिलाड़ी को चार पत्ते मिलते हैं। चार में से सबसे अच्छे तीन पत्ते आपका हाथ बनाते हैं।",
             "દરેક ખેલાડીને ચાર પત્તાં મળે છે. ચારમાંથી શ્રેષ્ઠ ત્રણ પત્તાં તમારો હાથ બનાવે છે.");
    // Apart from the price, only the card count of 4 sets this variation up here. `rules.choose`
    // stays at its default, unlike in Forehead, which has to lower it to 1.
    all.push_back(locked(four, 2500));

    Variation half =
        make("7", "Half Open", kDealTypeHalfOpen, 4,
             "Four cards each: two face down and two face up for everybody to see. The best three of "
             "your four cards make your hand.",
             "हर खिलाड़ी को चार पत्ते: दो बंद और दो खुले जिन्हें सब देख सकते हैं। चार में से सबसे अच्छे "
             "तीन पत्ते आपका हाथ बनाते हैं।",
             "દરેક ખેલાડીને ચાર પત્તાં: બે બંધ અને બે ખુલ્લાં જે બધા જોઈ શકે. ચારમાંથી શ્રેષ્ઠ ત્રણ પત્તાં "
             "તમારો હાથ બનાવે છે.");
    // Two of the four dealt cards are open, which leaves the two face-down ones the description
    // promises.
    half.openCards = 2;
    all.push_back(half);

    Variation lowest =
        make("8", "Lowest Joker", kDealTypeFullRecord, 3,
             "The lowest card of your hand is a joker and stands for any card that makes your hand "
             "best.",
             "आपके हाथ का सबसे छोटा पत्ता जोकर है और आपके हाथ को सबसे अच्छा बनाने वाला कोई भी पत्ता बन "
             "सकता है।",
             "તમારા હાથનું સૌથી નાનું પત્તું જોકર છે અને તમારા હાથને શ્રેષ્ઠ બનાવતું કોઈ પણ પત્તું બની "
             "શકે છે.");
    lowest.rules.lowestWild = true;
    all.push_back(locked(lowest, 3000));

    Variation forehead =
        make("9", "Forehead", kDealTypeOneCard, 1,
             "One card each, shown to everybody except its owner. You never see your own card and "
             "play blind all deal. The highest card wins, Ace high.",
             "हर खिलाड़ी को एक पत्ता, जो उसके सिवा सबको दिखता है। आप अपना पत्ता कभी नहीं देखते और "
             "पूरी बाज़ी ब्लाइंड खेलते हैं। सबसे बड़ा पत्ता जीतता है, इक्का सबसे बड़ा।",
             "દરેક ખેલાડીને એક પત્તું, જે તેના સિવાય બધાને દેખાય છે. તમે તમારું પત્તું ક્યારેય જોતા "
             "નથી અને આખી બાજી બ્લાઇન્ડ રમો છો. સૌથી મોટું પત્તું જીતે છે, એક્કો સૌથી મોટો.");
    forehead.rules.ranking = Ranking::SingleCard;
    // With one card dealt, the hand must also be chosen from one card, so this value and the card
    // count of 1 belong together.
    forehead.rules.choose = 1;
    forehead.openCards = 1;
    // Turns the open card around: the other players see it and its owner does not. `canSeeCards`
    // is switched off with it, so that the owner has no other way to look, as the description
    // says.
    forehead.openToOthersOnly = true;
    forehead.canSeeCards = false;
    forehead.isNeedToShowTimerOnSeenBtn = 0;
    all.push_back(locked(forehead, 10000));

    Variation burst =
        make("10", "Burst", 8, 3,
             "One card is turned face up on the table. A hand holding a card of its rank is burst and "
             "loses to every hand that is not.",
             "टेबल पर एक पत्ता खोला जाता है। जिस हाथ में उसी नंबर का पत्ता हो वह बर्स्ट है और हर उस "
             "हाथ से हारता है जो बर्स्ट नहीं है।",
             "ટેબલ પર એક પત્તું ખુલ્લું મુકાય છે. જે હાથમાં એ જ નંબરનું પત્તું હોય તે બર્સ્ટ છે અને "
             "બર્સ્ટ ન હોય તેવા દરેક હાથ સામે હારે છે.");
    burst.tableCard = TableCardRole::Burst;
    all.push_back(locked(burst, 7500));

    return all;
}

// Lets a code or price be given as text or as a whole number: 7 and "7" both give "7". Anything
// else, such as 7.5, true or null, gives an empty string, which the callers refuse as an unknown
// code or a bad price.
std::string textOf(const Json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_number_integer()) return std::to_string(j.get<std::int64_t>());
    return {};
}

}  // namespace

const std::vector<Variation>& builtInVariations() {
    // Built once, on the first call, and initialised safely even when threads race to it. It lives
    // until the program ends, so references and pointers into it stay valid.
    static const std::vector<Variation> all = buildCatalogue();
    return all;
}

// Returns a pointer into the given vector, not a copy: it must not outlive the vector or be kept
// across a change that moves its elements. The match is exact and the first one wins; nullptr
// means no entry has the code.
const Variation* findVariation(const std::vector<Variation>& catalogue, const std::string& code) {
    for (const Variation& v : catalogue)
        if (v.variationCode == code) return &v;
    return nullptr;
}

Json variationToJson(const Variation& v) {
    Json j;
    j["code"] = v.variationCode;
    j["name"] = v.variationName;
    j["description"] = v.variationDescriptionEnglish;
    j["description_hindi"] = v.variationDescriptionHindi;
    j["description_gujarati"] = v.variationDescriptionGujarati;
    j["deal_type"] = v.dealType;
    j["deal_card_count"] = v.dealCardCount;
    j["eIsLocked"] = v.lockStatus;
    // The price goes out as text, 5000 as "5000", while the deal fields stay numbers.
    // `catalogueFromJson` reads both forms.
    j["iChipsToUnlock"] = std::to_string(v.chipsForUnlock);
    j["isNeedToShowTimerOnSeenBtn"] = v.isNeedToShowTimerOnSeenBtn;
    return j;
}

Json catalogueToJson(const std::vector<Variation>& catalogue) {
    // Starting from an explicit array makes an empty catalogue come out as [] instead of null.
    Json a = Json::array();
    for (const Variation& v : catalogue) a.push_back(variationToJson(v));
    return a;
}

Json variationsReply(const std::vector<Variation>& catalogue) {
    Json j;
    j["status"] = true;
    j["message"] = "";
    j["data"] = catalogueToJson(catalogue);
    return j;
}

// All or nothing: the first fault sets `error` and returns before `variations` is filled. An empty
// array is accepted and gives an empty catalogue.
CatalogueLoad catalogueFromJson(const Json& array) {
    CatalogueLoad out;
    if (!array.is_array()) {
        out.error = "variations must be an array";
        return out;
    }
    std::vector<Variation> result;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const Json& e = array[i];
        // The index counts from 0, so a fault in the third entry reads "variation 2: ".
        const std::string where = "variation " + std::to_string(i) + ": ";
        if (!e.is_object()) {
            out.error = where + "not an object";
            return out;
        }
        const std::string code = e.contains("code") ? textOf(e["code"]) : std::string();
        const Variation* base = findVariation(builtInVariations(), code);
        if (!base) {
            out.error = where + "unknown code \"" + code + "\"";
            return out;
        }
        // Searches only the entries accepted so far, so the second occurrence of a code is the one
        // reported.
        if (findVariation(result, code)) {
            out.error = where + "code \"" + code + "\" listed twice";
            return out;
        }
        // Starts from a copy of the built-in entry, so fields the configuration leaves out keep
        // their built-in values and the rules carry over untouched.
        Variation v = *base;
        // Deal type and card count belong to the rules: a configuration that disagrees names another game.
        for (const auto& [key, expected] :
             {std::pair<const char*, int>{"deal_type", base->dealType},
              std::pair<const char*, int>{"deal_card_count", base->dealCardCount}}) {
            if (!e.contains(key)) continue;
            // Compared as 64-bit, so a huge number cannot be cut down to a matching int. For code
            // "6", a `deal_type` of 7 passes, while 6, 7.0 and "7" are refused.
            if (!e[key].is_number_integer() || e[key].get<std::int64_t>() != expected) {
                out.error = where + key + " of code \"" + code + "\" must be " + std::to_string(expected);
                return out;
            }
        }
        // A missing key counts as success and leaves the field alone; only a value that is present
        // but not a string fails.
        auto text = [&](const char* key, std::string& field) -> bool {
            if (!e.contains(key)) return true;
            if (!e[key].is_string()) return false;
            field = e[key].get<std::string>();
            return true;
        };
        if (!text("name", v.variationName) || !text("description", v.variationDescriptionEnglish) ||
            !text("description_hindi", v.variationDescriptionHindi) ||
            !text("description_gujarati", v.variationDescriptionGujarati) ||
            !text("eIsLocked", v.lockStatus)) {
            out.error = where + "a text field is not text";
            return out;
        }
        if (e.contains("iChipsToUnlock")) {
            const std::string price = textOf(e["iChipsToUnlock"]);
            Chips value = -1;
            const auto [ptr, ec] = std::from_chars(price.data(), price.data() + price.size(), value);
            // `from_chars` stops at the first character it cannot use, so the end pointer must be
            // checked too: "5000" passes, "50x" stops early, "-5" parses but is negative, and a
            // number too large for `Chips` sets `ec`.
            if (price.empty() || ec != std::errc() || ptr != price.data() + price.size() || value < 0) {
                out.error = where + "iChipsToUnlock is not a whole number of chips";
                return out;
            }
            v.chipsForUnlock = value;
        }
        // Reduces the status to two spellings: any text but "Locked", even "locked", becomes
        // "Unlocked". The price is kept either way.
        if (v.lockStatus != "Locked") v.lockStatus = "Unlocked";
        result.push_back(std::move(v));
    }
    out.variations = std::move(result);
    return out;
}

}  // namespace mirvo::engine
