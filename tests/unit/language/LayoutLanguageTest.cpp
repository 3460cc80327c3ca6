// Every text of the game's layouts in all three languages: a "texts" list has an English, a Hindi and a
// Gujarati text; a "msgCode" names an entry of the message table with all three; a fixed text with words
// in it is one of the few that are the same in every language.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mirvo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Layouts and messages are read from the source tree, whose path the build has to pass in as
// MIRVO_SOURCE_DIR.
const fs::path kSourceDir = MIRVO_SOURCE_DIR;

// The last argument of parse turns exceptions off: malformed text, and the empty text of a file
// that cannot be opened, come back as a discarded value, which the layout test catches with
// is_discarded().
Json ReadJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return Json::parse(text.str(), nullptr, false);
}

// Texts that read the same in every language: the language names themselves, the first-run user name, the
// support address and the development-server switch.
const std::set<std::string> kLanguageNeutral = {
    "englishLanguageBtnText",
    "hindiLanguageBtnText",
    "gujaratiLanguageBtnText",
    "enText",
    "hdText",
    "gujText",
    "enSettingText",
    "hdSettingText",
    "gujSettingText",
    "userNameTextLobbyScreen",
    "supportEmailText",
    "changeServerBtnText",
};

// The simulated device services (ads, app store, social sign-in) stand in for the device's own dialogs and
// are not the game's screens.
bool IsGameLayout(const fs::path& file) {
    // The file name alone decides, so any layout whose name happens to begin with these three
    // letters is skipped too.
    const std::string name = file.filename().string();
    return !name.starts_with("sim") && name != "socialChooser.json";
}

// True when the text has a word (two Latin, Devanagari or Gujarati letters in a row), not only digits,
// signs or symbols.
bool HasWords(const std::string& text) {
    // Counts neighbouring letters, not letters in total: "A 1 B" never gets past one and gives
    // false, "OK" reaches two.
    int run = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        std::size_t len = 1;
        // A four-byte lead keeps its marker bits in cp. That is enough here, because the value
        // then lies above 0x0AFF and counts as no letter.
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3, cp = c & 0x0F;
        else if (c >= 0xC0)
            len = 2, cp = c & 0x1F;
        // Each following byte adds six bits: 0xE0 0xA4 0x95 goes from 0 to 0x24 to 0x915, a
        // Devanagari letter. The second condition keeps a sequence cut off at the end of the text
        // from reading past it.
        for (std::size_t k = 1; k < len && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // The range takes whole blocks, so vowel signs count as letters: "હા" is a letter and a
        // sign, a run of two. The rupee sign, U+20B9, lies above it. Testing cp < 0x80 first keeps
        // the argument of isalpha in its valid range.
        const bool letter =
            (cp < 0x80 && std::isalpha(static_cast<int>(cp))) || (cp >= 0x0900 && cp <= 0x0AFF);
        run = letter ? run + 1 : 0;
        if (run >= 2) return true;
        i += len;
    }
    return false;
}

// One finding. The element is the node's own name without its parents, and empty when the node has
// none.
struct Problem {
    std::string file, element, what;
};

// Checks a node, then its children, and goes on after a finding, so one run lists the problems in
// document order. The three kinds of text exclude one another: an element with "texts" is not
// checked for its "msgCode", and one with either is not checked for a fixed text.
void Walk(const Json& node, const std::string& file, const std::map<std::string, int>& messages,
          std::vector<Problem>& out) {
    if (!node.is_object()) return;
    const std::string name = node.value("name", "");
    if (auto t = node.find("text"); t != node.end() && t->is_object()) {
        if (auto texts = t->find("texts"); texts != t->end()) {
            static const char* kLanguages[] = {"en", "hd", "guj"};
            for (int n = 0; n < 3; ++n) {
                // The array and size tests must come before [n], which does not check bounds on a
                // const array. A list holding only "Yes" is reported twice, for hd and for guj.
                const bool ok = texts->is_array() && texts->size() > static_cast<std::size_t>(n) &&
                                (*texts)[n].is_string() && !(*texts)[n].get<std::string>().empty();
                if (!ok) out.push_back({file, name, std::string("no ") + kLanguages[n] + " text"});
            }
        } else if (auto code = t->find("msgCode"); code != t->end()) {
            const std::string c = code->is_string() ? code->get<std::string>() : "";
            auto it = messages.find(c);
            if (it == messages.end())
                out.push_back({file, name, "message key \"" + c + "\" not in the table"});
            else if (it->second < 3)
                out.push_back({file, name, "message key \"" + c + "\" lacks a language"});
        } else if (HasWords(t->value("text", "")) && !kLanguageNeutral.contains(name)) {
            out.push_back({file, name, "fixed text \"" + t->value("text", "") + "\" follows no language"});
        }
    }
    if (auto image = node.find("image");
        image != node.end() && image->is_object() && image->contains("sprites")) {
        const Json& sprites = (*image)["sprites"];
        bool ok = sprites.is_array() && sprites.size() == 3;
        // A value of the wrong shape is replaced by an empty list, so the loop does not run and ok
        // stays false.
        for (const Json& s : ok ? sprites : Json::array())
            ok = ok && s.is_string() && !s.get<std::string>().empty();
        if (!ok) out.push_back({file, name, "picture group without three pictures"});
    }
    if (auto kids = node.find("children"); kids != node.end() && kids->is_array())
        for (const Json& child : *kids) Walk(child, file, messages, out);
}

// Message code -> number of non-empty texts.
std::map<std::string, int> ReadMessages() {
    std::map<std::string, int> out;
    const Json doc = ReadJson(kSourceDir / "assets/lang/messages.json");
    for (const Json& entry : doc.value("messages", Json::array())) {
        int n = 0;
        for (const Json& text : entry.value("multiLangMessagesData", Json::array()))
            n += text.is_string() && !text.get<std::string>().empty();
        // A code that appears twice keeps the count of its later entry.
        out[entry.value("msgCode", "")] = n;
    }
    return out;
}

// Four of the elements must stay silent: "ok", "known", "amount", which has no two letters in a
// row, and "enText", which is on the neutral list.
TEST(LayoutLanguage, TheWalkFindsEachKindOfMissingText) {
    const Json layout = Json::parse(R"({"name": "root", "children": [
        {"name": "ok", "text": {"texts": ["Yes", "हाँ", "હા"]}},
        {"name": "noGuj", "text": {"texts": ["Yes", "हाँ", ""]}},
        {"name": "short", "text": {"texts": ["Yes"]}},
        {"name": "known", "text": {"msgCode": "k"}},
        {"name": "unknown", "text": {"msgCode": "nope"}},
        {"name": "half", "text": {"msgCode": "half"}},
        {"name": "plain", "text": {"text": "Close"}},
        {"name": "amount", "text": {"text": "₹ 1,000"}},
        {"name": "enText", "text": {"text": "English"}},
        {"name": "badge", "image": {"sprite": "B", "sprites": ["B", "B_hd"]}}]})");
    std::vector<Problem> problems;
    Walk(layout, "test.json", {{"k", 3}, {"half", 2}}, problems);
    std::vector<std::string> seen;
    for (const auto& p : problems) seen.push_back(p.element + ": " + p.what);
    EXPECT_EQ(seen, (std::vector<std::string>{"noGuj: no guj text", "short: no hd text", "short: no guj text",
                                              "unknown: message key \"nope\" not in the table",
                                              "half: message key \"half\" lacks a language",
                                              "plain: fixed text \"Close\" follows no language",
                                              "badge: picture group without three pictures"}));
}

TEST(LayoutLanguage, EveryTextOfEveryLayoutHasAllThreeLanguages) {
    const auto messages = ReadMessages();
    ASSERT_FALSE(messages.empty());
    std::vector<Problem> problems;
    int layouts = 0;
    for (const auto& entry : fs::directory_iterator(kSourceDir / "assets/layouts")) {
        if (entry.path().extension() != ".json" || !IsGameLayout(entry.path())) continue;
        const Json doc = ReadJson(entry.path());
        ASSERT_FALSE(doc.is_discarded()) << entry.path() << " is not JSON";
        Walk(doc, entry.path().filename().string(), messages, problems);
        ++layouts;
    }
    // Without a lower limit the test would pass on a folder in which it found nothing to check.
    EXPECT_GE(layouts, 5);
    for (const auto& p : problems) ADD_FAILURE() << p.file << " " << p.element << ": " << p.what;
}

}  // namespace
}  // namespace mirvo
