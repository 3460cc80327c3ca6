/*
 * Loads messages in several languages from a JSON table and switches registered texts, pictures
 * and rule descriptions to a chosen language. LoadMessagesFile has to run before Start, which
 * copies the loaded list into one dictionary per language in the globals.
 * ConvertScreenDataByLanguage turns a language code into the index `langCodeNo`, which the other
 * conversions share, and goes through the groups that screens have added. Elements are held
 * weakly, so those already destroyed are skipped.
 */
#include "mirvo/core/MultiLangualManager.h"

#include <fstream>
#include <sstream>

#include "mirvo/core/Globals.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

MultiLangualManager* MultiLangualManager::instance = nullptr;

// Remembers the normal font on the way into Gujarati and puts it back on the way out. A text with
// no remembered font keeps the one it has.
void SwitchFontForLanguage(Element& textElement, bool gujarati, std::string_view gujaratiFont) {
    auto& text = textElement.Text();
    if (gujarati) {
        // Already in Gujarati: the remembered default stays the normal font.
        if (text.font != gujaratiFont) text.defaultFont = text.font;
        text.font = std::string(gujaratiFont);
    } else if (text.defaultFont) {
        text.font = *text.defaultFont;
    }
}

MultiLangualManager::MultiLangualManager(GLOBALS& globals, Logger& logger)
    : globals_(globals), logger_(logger) {
    instance = this;
}

MultiLangualManager::~MultiLangualManager() {
    // Leaves the pointer alone if another manager has replaced this one.
    if (instance == this) instance = nullptr;
}

bool MultiLangualManager::LoadMessagesFile(const std::string& path) {
    // Cleared before reading, so a failed load leaves no messages from an earlier file.
    messagesDataList.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logger_.Write("Cannot read the message table " + path + "; messages stay empty");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto doc = json::Parse(text.str());
    // A parse failure and a missing list both end as null and share the error below.
    const Json* list = doc ? json::Find(*doc, "messages") : nullptr;
    if (!list || !list->is_array()) {
        logger_.Write("The message table " + path +
                      " is not valid (no \"messages\" list); messages stay empty");
        return false;
    }
    std::size_t skipped = 0;
    for (const auto& entry : *list) {
        std::string code = json::Text(entry, "msgCode");
        const Json* texts = json::Find(entry, "multiLangMessagesData");
        // One malformed entry is counted and skipped, and the rest of the table still loads.
        if (code.empty() || !texts || !texts->is_array()) {
            ++skipped;
            continue;
        }
        MultiLangualMessagesData data;
        data.msgCode = std::move(code);
        // Stops at the shorter of the two lists: with two texts, slots 0 and 1 are filled and
        // later ones stay empty, while surplus texts are ignored.
        for (std::size_t i = 0; i < data.multiLangMessagesData.size() && i < texts->size(); ++i)
            data.multiLangMessagesData[i] = json::AsText((*texts)[i]);
        messagesDataList.push_back(std::move(data));
    }
    if (skipped > 0)
        logger_.Write("The message table " + path + " has " + std::to_string(skipped) + " malformed entries");
    return true;
}

void MultiLangualManager::Start() {
    instance = this;
    AddMessagesDataToDictionary();
}

// Each language's dictionary is replaced whole, so codes from an earlier table do not linger.
void MultiLangualManager::AddMessagesDataToDictionary() {
    for (int n = 0; n < static_cast<int>(kLangCodes.size()); ++n)
        globals_.langMessagesDictionary[std::string(kLangCodes[n])] = AddMsgDataAsPerLang(n);
}

std::map<std::string, std::string> MultiLangualManager::AddMsgDataAsPerLang(int tmpLangKey) const {
    std::map<std::string, std::string> out;
    if (tmpLangKey < 0 || tmpLangKey >= 3) return out;
    // emplace keeps the first entry when a message code occurs twice.
    for (const auto& entry : messagesDataList)
        out.emplace(entry.msgCode, entry.multiLangMessagesData[static_cast<std::size_t>(tmpLangKey)]);
    return out;
}

void MultiLangualManager::ConvertScreenDataByLanguage(std::string_view langName) {
    // An unknown code leaves `langCodeNo` as it was, so everything is converted again in the
    // current language.
    for (int n = 0; n < static_cast<int>(kLangCodes.size()); ++n)
        if (langName == kLangCodes[n]) langCodeNo = n;
    const auto lang = static_cast<std::size_t>(langCodeNo);
    const bool gujarati = langCodeNo == 2;

    for (const auto& group : allPopupsForConvertText) {
        if (!group) {
            logger_.Write("Here Popup Ref is NULL...");
            continue;
        }
        for (const auto& entry : group->multiLangData) {
            auto e = entry.textRef.lock();
            if (!e) {
                logger_.Write("Here Text Ref is NULL...");
                continue;
            }
            SwitchFontForLanguage(*e, gujarati, gujLightFont);
            e->SetText(entry.textData[lang]);
        }
    }
    for (const auto& group : allPopupsForConvertImage) {
        if (!group) continue;
        for (const auto& entry : group->multiLangImageData)
            if (auto e = entry.imageRef.lock()) e->Image().sprite = entry.spriteData[lang];
    }
    ConvertLimitBtnImageDataByLanguage();
    ConvertVariationRulesTexts(lobbyVariationInstructionContainer);
    ConvertVariationRulesTexts(tableVariationInstructionContainer);
}

// The sprite depends on the language and on the kind of table, so this has to run again after
// either changes.
void MultiLangualManager::ConvertLimitBtnImageDataByLanguage() {
    auto button = limitBtn.lock();
    if (!button) return;
    const auto lang = static_cast<std::size_t>(langCodeNo);
    button->Image().sprite =
        globals_.currGameIsLimitTable ? limitBtnSpriteData[lang] : noLimitBtnSpriteData[lang];
}

// Pairs variation i with child i of the container and writes into that item's first child. The
// items must therefore stand in the same order as `allVariationsDataList`; variations without an
// item are skipped.
void MultiLangualManager::ConvertVariationRulesTexts(const std::weak_ptr<Element>& container) {
    auto root = container.lock();
    if (!root) return;
    const bool gujarati = langCodeNo == 2;
    const auto& list = globals_.allVariationsDataList;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Element* item = root->Child(i);
        Element* text = item ? item->Child(0) : nullptr;
        if (!text) continue;
        const auto& v = list[i];
        // Index 1 is Hindi and 2 is Gujarati; anything else falls back to English.
        const std::string& description = langCodeNo == 1   ? v.variationDescriptionHindi
                                         : langCodeNo == 2 ? v.variationDescriptionGujarati
                                                           : v.variationDescriptionEnglish;
        SwitchFontForLanguage(*text, gujarati, gujLightFont);
        text->SetText("<b>" + v.variationName + " : </b>\n" + description);
    }
}

}  // namespace mirvo
