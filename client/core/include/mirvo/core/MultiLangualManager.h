#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/platform/Element.h"
#include "mirvo/platform/Log.h"

namespace mirvo {

class GLOBALS;

struct MultiLangualMessagesData {
    std::string msgCode;
    std::array<std::string, 3> multiLangMessagesData;  // by language number: en, hd, guj
};

struct MultiLangualScreenData {
    std::weak_ptr<Element> textRef;
    std::array<std::string, 3> textData;
};

struct MultiLangualScreenImageData {
    std::weak_ptr<Element> imageRef;
    std::array<std::string, 3> spriteData;
};

struct MultiLangualTextRefrences {
    std::vector<MultiLangualScreenData> multiLangData;
};

struct MultiLangualImageRefrences {
    std::vector<MultiLangualScreenImageData> multiLangImageData;
};

// Gujarati: remembers the element's font as its default font (unless it already shows the Gujarati font)
// and switches to `gujaratiFont`. Otherwise gives back the remembered default font, if any.
void SwitchFontForLanguage(Element& textElement, bool gujarati, std::string_view gujaratiFont);

// The message table and the switching of the screens' fixed texts and pictures between en, hd and guj.
class MultiLangualManager {
  public:
    static MultiLangualManager* instance;

    MultiLangualManager(GLOBALS& globals, Logger& logger);
    ~MultiLangualManager();
    MultiLangualManager(const MultiLangualManager&) = delete;
    MultiLangualManager& operator=(const MultiLangualManager&) = delete;

    std::string gujLightFont = "gujaratiLight";
    std::string gujBoldFont = "gujaratiBold";
    std::vector<MultiLangualMessagesData> messagesDataList;
    // A null group counts as missing and is skipped.
    std::vector<std::shared_ptr<MultiLangualTextRefrences>> allPopupsForConvertText;
    std::vector<std::shared_ptr<MultiLangualImageRefrences>> allPopupsForConvertImage;
    std::weak_ptr<Element> limitBtn;
    std::array<std::string, 3> limitBtnSpriteData;
    std::array<std::string, 3> noLimitBtnSpriteData;
    std::int32_t langCodeNo = 0;
    // The lobby's and the table screen's variation-instruction containers (child i, first child = rules text
    // of variation i).
    std::weak_ptr<Element> lobbyVariationInstructionContainer;
    std::weak_ptr<Element> tableVariationInstructionContainer;

    // Reads {"messages": [{"msgCode", "multiLangMessagesData": [en, hd, guj]}]} into messagesDataList. A
    // missing or malformed file is logged and leaves the table empty; false then.
    bool LoadMessagesFile(const std::string& path);

    // Registers the instance again and fills GLOBALS.langMessagesDictionary.
    void Start();
    void AddMessagesDataToDictionary();
    std::map<std::string, std::string> AddMsgDataAsPerLang(int tmpLangKey) const;
    void ConvertScreenDataByLanguage(std::string_view langName);
    void ConvertLimitBtnImageDataByLanguage();

    static constexpr std::array<std::string_view, 3> kLangCodes = {"en", "hd", "guj"};

  private:
    void ConvertVariationRulesTexts(const std::weak_ptr<Element>& container);

    GLOBALS& globals_;
    Logger& logger_;
};

}  // namespace mirvo
