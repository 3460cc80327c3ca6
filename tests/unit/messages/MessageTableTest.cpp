// The shared message table, the hand-name list and the currency table, and the walk that requires every
// message code used in the code base to have its three texts.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace mirvo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Checks the data files in the source tree against rules the program depends on, and the code base
// against the message table. The table is loaded as a map from code to texts; hand names and used
// codes are looked up in it. Used codes come from two scanners, one for C++ text and one for
// layout JSON, both giving a code with its line so that a failure can name the place. The loading
// helpers do not throw on a missing or broken file but return something empty or discarded, so
// tests that depend on a file check for that first.
const fs::path kSourceDir = MIRVO_SOURCE_DIR;
// Built from kSourceDir, so it must stay below it: variables at namespace scope in one file are
// initialised in the order they are written.
const fs::path kMessagesFile = kSourceDir / "assets/lang/messages.json";
constexpr std::size_t kLanguageCount = 3;  // en, hd, guj
constexpr std::array<std::string_view, 3> kPlaceholders = {"@@", "##", "$$$"};

// A file that cannot be opened reads as an empty string. Binary mode keeps the bytes as they are,
// so line ends are not translated.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A parsed JSON file, or a discarded value when the file is missing or not JSON.
Json ReadJson(const fs::path& path) {
    // With exceptions off, bad input comes back as a discarded value. An empty text is not valid
    // JSON either, so a missing file ends the same way; callers test for it or for the expected
    // type.
    return Json::parse(ReadFile(path), nullptr, /*allow_exceptions=*/false);
}

// ---- Scanning
// -------------------------------------------------------------------------------------------------

struct Found {
    // Counted from 1.
    int line;
    std::string code;
    friend bool operator==(const Found&, const Found&) = default;
};

// Lets GoogleTest print readable entries such as 5:"winner" when two lists of findings differ.
std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.line << ":\"" << f.code << "\"";
}

bool IsIdentChar(char c) {
    // The cast is needed because isalnum is undefined for negative values, and bytes of UTF-8 text
    // can be negative as a plain char.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The identifier-like run of characters that ends right before position `end`.
std::string_view TokenBefore(std::string_view s, std::size_t end) {
    // Walks back while identifier characters last. Before the quote in 1'000 this gives "1",
    // before the quote of a raw string it gives "R", and after a space or bracket it gives an
    // empty token.
    std::size_t begin = end;
    while (begin > 0 && IsIdentChar(s[begin - 1])) --begin;
    return s.substr(begin, end - begin);
}

// Message codes written as "code"_msg in C++ source text, with their line numbers. Comments, character
// literals and raw strings are skipped; a literal that holds a backslash or nothing is not a code.
std::vector<Found> ScanSourceForCodes(std::string_view s) {
    std::vector<Found> found;
    const std::size_t n = s.size();
    int line = 1;
    std::size_t i = 0;
    // One pass over the text. Each branch moves i past a whole comment or literal, so a quote
    // inside a comment or a slash inside a string is never taken for the start of something new.
    // Line breaks that a branch steps over must be counted there, or all later line numbers would
    // be too low.
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i < n && !(s[i] == '*' && i + 1 < n && s[i + 1] == '/')) {
                if (s[i] == '\n') ++line;
                ++i;
            }
            // An unterminated comment leaves i at n, and the min keeps it from going beyond the
            // end.
            i = std::min(n, i + 2);
        } else if (c == '\'') {
            const std::string_view token = TokenBefore(s, i);
            // A quote after a token that starts with a digit belongs to a number. A prefix such as
            // u8 starts with a letter, so u8'a' is still read as a character literal.
            if (!token.empty() && std::isdigit(static_cast<unsigned char>(token.front())) != 0) {
                ++i;  // digit separator, as in 1'000
                continue;
            }
            // An escape counts as two characters, so the quote in '\'' does not end the literal.
            // This branch is also what keeps '"' from opening a string. A line end stops the
            // search and is left in place for the first branch to count.
            std::size_t j = i + 1;
            while (j < n && s[j] != '\'' && s[j] != '\n')
                j += (s[j] == '\\' && j + 1 < n && s[j + 1] != '\n') ? 2 : 1;
            i = (j < n && s[j] == '\'') ? j + 1 : j;
        } else if (c == '"') {
            const std::string_view prefix = TokenBefore(s, i);
            // The text between the quote and the bracket is the delimiter. C++ allows at most 16
            // characters there, so a bracket further away does not belong to a raw string opening.
            const std::size_t open = s.find('(', i + 1);
            if ((prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR") &&
                open != std::string_view::npos && open - i - 1 <= 16) {
                // For R"raw( the delimiter is raw and the end mark is )raw". Quotes and
                // backslashes before that mark have no meaning. Without an end mark the rest of
                // the text is skipped.
                const std::string close = ")" + std::string(s.substr(i + 1, open - i - 1)) + "\"";
                const std::size_t end = s.find(close, open + 1);
                const std::size_t stop = end == std::string_view::npos ? n : end + close.size();
                line += static_cast<int>(std::count(s.begin() + i, s.begin() + stop, '\n'));
                i = stop;
                continue;
            }
            // A backslash at the line end carries a literal over to the next line, so the line of
            // the opening quote is kept for the report.
            const int startLine = line;
            bool escaped = false;
            std::size_t j = i + 1;
            while (j < n && s[j] != '"' && s[j] != '\n') {
                if (s[j] == '\\') {
                    escaped = true;
                    if (j + 1 < n && s[j + 1] == '\n') ++line;
                    // Jumps over the escaped character, so \" does not end the literal. A
                    // backslash as the very last character puts j at n + 1, which is why the code
                    // below tests j >= n before reading s[j] and limits i with min.
                    j += 2;
                } else {
                    ++j;
                }
            }
            if (j >= n || s[j] == '\n') {  // unterminated: resume at the line end
                i = std::min(j, n);
                continue;
            }
            const std::string_view content = s.substr(i + 1, j - i - 1);
            i = j + 1;
            // The four characters after the closing quote must be the suffix and must end there:
            // "other"_msgs is refused because an s follows. i is at most n here, so substr cannot
            // throw, and near the end it just returns fewer characters.
            const bool suffixed = s.substr(i, 4) == "_msg" && (i + 4 >= n || !IsIdentChar(s[i + 4]));
            if (suffixed && !escaped && !content.empty()) found.push_back({startLine, std::string(content)});
        } else {
            ++i;
        }
    }
    return found;
}

// Values of every "msgCode" key anywhere in a layout document, in document order, with the line of each key.
// Empty values are no code. Nothing when the text is not JSON.
std::optional<std::vector<Found>> ScanLayoutForCodes(std::string_view text) {
    const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return std::nullopt;

    // Lines of the "msgCode" keys in the text, in order; the walk below meets the keys in the same order.
    std::vector<int> keyLines;
    // The parsed document no longer knows its line numbers, so they are taken from the raw text
    // and matched to the keys by order.
    constexpr std::string_view kKey = "\"msgCode\"";
    for (std::size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
        std::size_t next = at + kKey.size();
        while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])) != 0) ++next;
        // Only a key is followed by a colon. In {"note": "msgCode", "msgCode": "winner"} the first
        // match is a value followed by a comma and is passed over.
        if (next < text.size() && text[next] == ':') {
            keyLines.push_back(1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')));
        }
    }

    std::vector<Found> found;
    std::size_t keyIndex = 0;
    // A lambda cannot name itself, so it receives itself as an argument. The walk depends on Json
    // being ordered_json, which keeps keys in document order; a sorted object would pair codes
    // with the wrong lines.
    auto walk = [&](auto&& self, const Json& node) -> void {
        if (node.is_object()) {
            for (auto it = node.begin(); it != node.end(); ++it) {
                const Json& value = it.value();
                if (it.key() == "msgCode") {
                    const int line = keyIndex < keyLines.size() ? keyLines[keyIndex] : 0;
                    // Moves on for every key, including those with an empty value that are not
                    // reported, because keyLines has an entry for them as well.
                    ++keyIndex;
                    if (value.is_string() && !value.get<std::string>().empty()) {
                        found.push_back({line, value.get<std::string>()});
                    }
                }
                self(self, value);
            }
        } else if (node.is_array()) {
            for (const auto& item : node) self(self, item);
        }
    };
    walk(walk, doc);
    return found;
}

// ---- The table
// ------------------------------------------------------------------------------------------------

// Message code to its texts, as far as the table holds them.
std::map<std::string, std::vector<std::string>> LoadMessageTexts() {
    std::map<std::string, std::vector<std::string>> table;
    const Json doc = ReadJson(kMessagesFile);
    // Any other shape gives an empty table, in which no code has its texts.
    if (!doc.is_object() || !doc.contains("messages") || !doc["messages"].is_array()) return table;
    for (const auto& entry : doc["messages"]) {
        if (!entry.is_object() || !entry.contains("msgCode") || !entry["msgCode"].is_string()) continue;
        std::vector<std::string> texts;
        if (entry.contains("multiLangMessagesData") && entry["multiLangMessagesData"].is_array()) {
            // A text that is not a string is stored as an empty one. It keeps its place in the
            // count, and HasThreeTexts then refuses the entry.
            for (const auto& t : entry["multiLangMessagesData"])
                texts.push_back(t.is_string() ? t.get<std::string>() : "");
        }
        // When a code appears twice the later entry wins here; the uniqueness test is what reports
        // the duplicate.
        table[entry["msgCode"].get<std::string>()] = texts;
    }
    return table;
}

// Exactly three texts are required, so an unknown code, two or four texts, or a single empty one
// all give false.
bool HasThreeTexts(const std::map<std::string, std::vector<std::string>>& table, const std::string& code) {
    const auto it = table.find(code);
    return it != table.end() && it->second.size() == kLanguageCount &&
           std::none_of(it->second.begin(), it->second.end(), [](const std::string& t) { return t.empty(); });
}

// Counts matches that do not overlap: "####" holds "##" twice, not three times. The searched text
// must not be empty, since the position would then never advance.
std::size_t CountOf(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

// Code points of a UTF-8 text (the JSON reader has already rejected invalid UTF-8).
std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The first byte tells the length of the sequence, and its marker bits are masked off.
        // Each following byte adds six bits: E0 A4 95 starts with 0, becomes 0x24 and then 0x915,
        // a Devanagari letter.
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

bool InRange(char32_t cp, char32_t lo, char32_t hi) {
    // Both ends belong to the range.
    return cp >= lo && cp <= hi;
}

// What is wrong with a text written for a script block [lo, hi], or nothing.
std::string ScriptFault(std::string_view text, char32_t lo, char32_t hi) {
    // Stops at the first fault. Digits, spaces, punctuation and the placeholders are accepted but
    // do not count as the script, so a text made up of nothing else is reported at the end.
    bool inScript = false;
    for (char32_t cp : CodePoints(text)) {
        if (InRange(cp, lo, hi)) inScript = true;
        if (InRange(cp, U'A', U'Z') || InRange(cp, U'a', U'z')) return "has Latin letters";
        // The range runs over the Indic blocks from Devanagari to Sinhala, so Gujarati letters in
        // a Hindi text are caught, and the other way round.
        const bool otherIndic = InRange(cp, 0x0900, 0x0DFF) && !InRange(cp, lo, hi);
        if (otherIndic) return "mixes in another script";
    }
    return inScript ? "" : "is not written in its script";
}

TEST(MessageTable, EveryEntryHasAUniqueCodeAndThreeTextsWithTheSamePlaceholders) {
    const Json doc = ReadJson(kMessagesFile);
    ASSERT_FALSE(doc.is_discarded()) << kMessagesFile << " is missing or not JSON";
    ASSERT_TRUE(doc.is_object() && doc.contains("messages") && doc["messages"].is_array());
    ASSERT_FALSE(doc["messages"].empty());

    struct Script {
        const char* language;
        char32_t lo, hi;
    };
    // The order follows the columns of the table after English: script k belongs to text k + 1.
    const std::array<Script, 2> scripts = {{{"Hindi", 0x0900, 0x097F}, {"Gujarati", 0x0A80, 0x0AFF}}};

    std::set<std::string> seen;
    std::size_t index = 0;
    for (const auto& entry : doc["messages"]) {
        // Adds the entry's number and content to any failure in this pass. A failing ASSERT ends
        // the whole test, so later entries are then not looked at; an EXPECT lets the loop go on.
        SCOPED_TRACE("entry " + std::to_string(index++) + ": " + entry.dump());
        ASSERT_TRUE(entry.is_object());
        ASSERT_TRUE(entry.contains("msgCode") && entry["msgCode"].is_string());
        const std::string code = entry["msgCode"].get<std::string>();
        EXPECT_FALSE(code.empty());
        EXPECT_TRUE(seen.insert(code).second) << "duplicate code " << code;

        ASSERT_TRUE(entry.contains("multiLangMessagesData") && entry["multiLangMessagesData"].is_array());
        const Json& texts = entry["multiLangMessagesData"];
        ASSERT_EQ(texts.size(), kLanguageCount);
        ASSERT_TRUE(std::all_of(texts.begin(), texts.end(), [](const Json& t) { return t.is_string(); }));
        // English is the reference for the placeholders. Only their number is compared, not their
        // position, so a translation may use another word order.
        const std::string english = texts[0].get<std::string>();
        for (std::size_t lang = 0; lang < kLanguageCount; ++lang) {
            const std::string text = texts[lang].get<std::string>();
            EXPECT_FALSE(text.empty()) << "language " << lang;
            for (std::string_view ph : kPlaceholders) {
                EXPECT_EQ(CountOf(text, ph), CountOf(english, ph))
                    << "placeholder " << ph << " in language " << lang;
            }
        }
        for (std::size_t k = 0; k < scripts.size(); ++k) {
            // The fault is worded to finish the sentence in the failure message, as in "the Hindi
            // text has Latin letters".
            const std::string fault =
                ScriptFault(texts[k + 1].get<std::string>(), scripts[k].lo, scripts[k].hi);
            EXPECT_EQ(fault, "") << "the " << scripts[k].language << " text " << fault;
        }
    }
}

TEST(MessageTable, HandNamesAreCodesOfTheTableByHandType) {
    const Json doc = ReadJson(kSourceDir / "assets/data/hand_names.json");
    ASSERT_TRUE(doc.is_object() && doc.contains("wonHandsNameList") && doc["wonHandsNameList"].is_array());
    const Json& names = doc["wonHandsNameList"];
    // Hand types 0 (no hand) to 6 (trail).
    ASSERT_EQ(names.size(), 7u);
    const auto table = LoadMessageTexts();
    for (std::size_t type = 0; type < names.size(); ++type) {
        // Must come before get<std::string>(), which throws on a value of another type.
        ASSERT_TRUE(names[type].is_string()) << "hand type " << type;
        EXPECT_TRUE(HasThreeTexts(table, names[type].get<std::string>()))
            << "hand type " << type << ": " << names[type] << " has no three texts in the message table";
    }
    // The set drops repeated names, so it is smaller than the list as soon as two types share one.
    std::set<std::string> distinct;
    for (const auto& n : names) distinct.insert(n.get<std::string>());
    EXPECT_EQ(distinct.size(), names.size()) << "two hand types share a name";
}

TEST(CurrencyTable, EveryRecordHasATwoLetterCountryCodeOnceAndASymbol) {
    const Json doc = ReadJson(kSourceDir / "assets/data/currency.json");
    ASSERT_TRUE(doc.is_array()) << "currency.json is missing or not a JSON array";
    std::map<std::string, std::string> symbols;
    for (const auto& record : doc) {
        SCOPED_TRACE(record.dump());
        ASSERT_TRUE(record.is_object());
        for (const char* key : {"countryName", "countryCode", "currencySymbol"}) {
            ASSERT_TRUE(record.contains(key) && record[key].is_string()) << key;
            EXPECT_FALSE(record[key].get<std::string>().empty()) << key;
        }
        const std::string code = record["countryCode"].get<std::string>();
        // The length is tested first, so the two index accesses are made only on a code that has
        // both characters.
        EXPECT_TRUE(code.size() == 2 && std::isupper(static_cast<unsigned char>(code[0])) &&
                    std::isupper(static_cast<unsigned char>(code[1])))
            << "country code " << code;
        EXPECT_TRUE(symbols.emplace(code, record["currencySymbol"].get<std::string>()).second)
            << "country code " << code << " appears twice";
    }
    // For a missing country operator[] adds an empty symbol, so the test fails with a plain
    // comparison instead of an exception.
    EXPECT_EQ(symbols["IN"], "₹");
    for (const char* code : {"US", "GB", "DE", "FR", "AE", "SA", "CA", "AU", "NZ", "SG", "MY",
                             "NP", "BD", "PK", "LK", "KE", "UG", "TZ", "ZA", "JP", "CN", "HK"}) {
        EXPECT_EQ(symbols.count(code), 1u) << code << " has no currency";
    }
}

// ---- The walk
// -------------------------------------------------------------------------------------------------

struct UsedCode {
    std::string where;  // path relative to the source tree, and line
    std::string code;
};

// Matches by beginning, so build, build-debug and the like are all left out. A build folder under
// any other name is recognised by the cache file CMake writes into it.
bool IsSkippedDir(const fs::path& dir) {
    const std::string name = dir.filename().string();
    return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0 ||
           name.rfind("cmake-build", 0) == 0 || name == "node_modules" || fs::exists(dir / "CMakeCache.txt");
}

// Every file under `root` whose extension is one of `extensions`, build folders and hidden folders left out.
std::vector<fs::path> FilesUnder(const fs::path& root, const std::set<std::string>& extensions) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that does not exist gives an empty list, not an error, so a caller has to notice
    // for itself that nothing was found.
    if (!fs::is_directory(root, ec)) return files;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    // The error_code forms are used so that a file system error does not throw; it ends the walk
    // with the files gathered so far.
    for (; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) {
            // Has to be called before the next increment, which would otherwise step into the
            // folder.
            if (IsSkippedDir(it->path())) it.disable_recursion_pending();
        } else if (it->is_regular_file(ec) && extensions.count(it->path().extension().string()) != 0) {
            files.push_back(it->path());
        }
    }
    // The order of directory iteration is unspecified; sorting keeps the report the same from run
    // to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string Relative(const fs::path& path) {
    // Works on the path text alone and always writes forward slashes, so reports look alike on
    // every platform.
    return path.lexically_relative(kSourceDir).generic_string();
}

TEST(CodeWalk, ScannerFindsCodeLiteralsAndSkipsCommentsAndOtherStrings) {
    const std::string source = R"src(#include "mirvo/msgcode/MessageCode.h"
// A comment that mentions "in_line_comment"_msg.
/* "in_block_comment"_msg
   and "still_in_block"_msg */
auto a = "not_enough_balance"_msg; auto b = "plain text";
char q = '"'; auto c = "after_char_literal"_msg;
auto d = R"raw("inside_raw"_msg)raw"; auto e = "esc\"aped"_msg; auto f = ""_msg; auto g = "other"_msgs;
int n = 1'000; auto h = "after_digit_separator"_msg; auto i = "unterminated
auto j = "@@_has_left_table"_msg;
)src";
    const std::vector<Found> expected = {{5, "not_enough_balance"},
                                         {6, "after_char_literal"},
                                         {8, "after_digit_separator"},
                                         {9, "@@_has_left_table"}};
    EXPECT_EQ(ScanSourceForCodes(source), expected);
}

TEST(CodeWalk, LayoutScannerFindsMsgCodeKeysAtAnyDepth) {
    const std::string layout = R"json({
  "name": "profilePopup",
  "children": [
    {"text": {"msgCode": "profile_update"}},
    {"children": [{"note": "msgCode", "msgCode": "winner"}]}
  ],
  "msgCode": ""
})json";
    const std::vector<Found> expected = {{4, "profile_update"}, {5, "winner"}};
    EXPECT_EQ(ScanLayoutForCodes(layout), expected);
    // Broken JSON gives nullopt, which differs from the empty list of a layout without codes.
    EXPECT_EQ(ScanLayoutForCodes("{\"msgCode\": "), std::nullopt);
}

TEST(CodeWalk, EveryMessageCodeUsedInTheCodeBaseHasThreeTexts) {
    const auto table = LoadMessageTexts();
    // Without this stop a missing table would make every single use look like an error.
    ASSERT_FALSE(table.empty()) << kMessagesFile << " holds no messages";

    std::vector<UsedCode> used;
    std::vector<std::string> unreadable;
    std::size_t sourceFiles = 0;
    // The tests folder is not among the roots, so sample codes written in tests need no texts.
    for (const char* root : {"common", "client", "server", "tools", "app"}) {
        for (const fs::path& file : FilesUnder(kSourceDir / root, {".h", ".hpp", ".cpp", ".cc"})) {
            ++sourceFiles;
            for (const Found& f : ScanSourceForCodes(ReadFile(file))) {
                used.push_back({Relative(file) + ":" + std::to_string(f.line), f.code});
            }
        }
    }
    for (const fs::path& file : FilesUnder(kSourceDir / "assets/layouts", {".json"})) {
        const auto found = ScanLayoutForCodes(ReadFile(file));
        if (!found) {
            // Collected instead of skipped silently: a layout that cannot be parsed yields no
            // codes and would otherwise look correct.
            unreadable.push_back(Relative(file));
            continue;
        }
        for (const Found& f : *found) used.push_back({Relative(file) + ":" + std::to_string(f.line), f.code});
    }
    // Guards against passing with nothing examined, for instance when the source path is wrong and
    // every root comes back empty.
    EXPECT_GT(sourceFiles, 0u) << "the walk found no source files under " << kSourceDir;

    // All misses go into one message with file and line, so a single run lists everything that
    // still needs texts.
    std::ostringstream missing;
    for (const UsedCode& u : used) {
        if (!HasThreeTexts(table, u.code)) missing << "  " << u.where << ": \"" << u.code << "\"\n";
    }
    EXPECT_TRUE(missing.str().empty())
        << "message codes used without three texts in assets/lang/messages.json:\n"
        << missing.str();
    std::ostringstream broken;
    for (const std::string& file : unreadable) broken << "  " << file << "\n";
    EXPECT_TRUE(broken.str().empty())
        << "layouts that are not JSON, so their message codes cannot be checked:\n"
        << broken.str();
}

}  // namespace
}  // namespace mirvo
