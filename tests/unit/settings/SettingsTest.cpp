// The settings popup on the manual clock: the four switches (stored, kept over a restart, their effects at
// the table and on the push manager), the referral code, and the language choice from the popup and the
// lobby bar (the language already active is not applied again).

#include <string>
#include <vector>

#include "LobbyFixture.h"

namespace mirvo {
namespace {

struct SettingsTest : LobbyTest {
    std::vector<bool> pushCalls;
    std::vector<bool> soundCalls;

    void SetUp() override {
        LobbyTest::SetUp();
        lobby->settings().pushSwitched = [this](bool on) { pushCalls.push_back(on); };
        lobby->settings().soundSwitched = [this](bool on) { soundCalls.push_back(on); };
    }
    std::string Box(const char* name) { return lobby->Find("settingPopup")->Find(name)->image->sprite; }
    Element* LangButton(const char* bar, const char* code) { return lobby->Find(bar)->Find(code); }
    std::string Sprite(Element* e) { return e->image->sprite; }
    std::string LabelFont(Element* e) { return e->Child(0)->text->font; }
};

struct Switch {
    const char* button;
    IntKey key;
    bool GLOBALS::*session;  // null: no session copy in GLOBALS (sound is the sound manager's)
};

const Switch kSwitches[] = {
    {"pushNotificationBtn", keys::isPushNotificationOn, &GLOBALS::isPushNotificationOn},
    {"soundBtn", keys::isSoundOn, nullptr},
    {"vibrationBtn", keys::isVibrationOn, &GLOBALS::isVibrationOn},
    {"chatMessageBtn", keys::isChatMessageOn, &GLOBALS::isChatMessageOn},
};

TEST_F(SettingsTest, EachSwitchTurnsOnFromNeverWrittenThenOffAndShowsItsBox) {
    Click("gearBtn");
    ASSERT_TRUE(Shown("settingPopup"));
    for (const Switch& s : kSwitches) {
        SCOPED_TRACE(s.button);
        ASSERT_FALSE(store.HasKey(s.key.name));
        Click(s.button);
        EXPECT_EQ(Get(store, s.key), 1) << "a switch never written reads 0 and turns on";
        EXPECT_EQ(Box(s.button), "FilledGreenBox");
        if (s.session) {
            EXPECT_TRUE(g->*s.session);
        }
        Click(s.button);
        EXPECT_EQ(Get(store, s.key), 0);
        EXPECT_EQ(Box(s.button), "EmptyGreenBox");
        if (s.session) {
            EXPECT_FALSE(g->*s.session);
        }
        Set(store, s.key, 7);  // anything but 1 is off, and a tap turns it on
        Click(s.button);
        EXPECT_EQ(Get(store, s.key), 1);
    }
    EXPECT_EQ(pushCalls, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(soundCalls, (std::vector<bool>{true, false, true}));
}

TEST_F(SettingsTest, OpeningThePopupReadsTheStoredSwitchesAndTheReferralCode) {
    Set(store, keys::isPushNotificationOn, 1);
    Set(store, keys::isSoundOn, 0);
    Set(store, keys::isVibrationOn, 1);
    Set(store, keys::isChatMessageOn, 0);
    g->myReferralCode = "ASHA2345";
    lobby->settings().OnSetting();
    EXPECT_EQ(Box("pushNotificationBtn"), "FilledGreenBox");
    EXPECT_EQ(Box("soundBtn"), "EmptyGreenBox");
    EXPECT_EQ(Box("vibrationBtn"), "FilledGreenBox");
    EXPECT_EQ(Box("chatMessageBtn"), "EmptyGreenBox");
    EXPECT_EQ(lobby->Find("settingPopup")->Find("settingLoveCodeText")->text->text, "ASHA2345");
    Click("settingBoxCloseBtn");
    EXPECT_FALSE(Shown("settingPopup"));
}

TEST_F(SettingsTest, SwitchesOffSurviveARestartAndTakeEffectAtTheTable) {
    g->ApplyStartupDefaults();  // the first start: all four on
    ASSERT_TRUE(g->isChatMessageOn && g->isVibrationOn);
    Click("gearBtn");
    Click("soundBtn");
    Click("vibrationBtn");
    Click("chatMessageBtn");

    // A new start of the client on the same stored settings.
    app.reset();
    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json");
    app = std::make_unique<CoreApplication>(
        CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
    g = &app->globals();
    lobby = &app->Add<ViewLobbyScreen>(*app);
    table = &app->Add<ViewGamePlayScreen>(*app);
    app->Start();
    const SwitchStates s = g->ApplyStartupDefaults();
    EXPECT_FALSE(s.sound);
    EXPECT_FALSE(g->isVibrationOn);
    EXPECT_FALSE(g->isChatMessageOn);
    EXPECT_TRUE(g->isPushNotificationOn);
    lobby->settings().ShowSettingPopup();
    EXPECT_EQ(Box("soundBtn"), "EmptyGreenBox");
    EXPECT_EQ(Box("chatMessageBtn"), "EmptyGreenBox");

    // At the table: no chat button, even when a seat-in asks for it; no vibration on the user's turn; the
    // table's sound button shows sound off.
    std::vector<std::string> sounds;
    table->playSound = [&sounds](const std::string& name) { sounds.push_back(name); };
    table->Show();
    table->chat().SetButtonShown(true);
    EXPECT_FALSE(table->Find("chatBtn")->active);
    table->ShowUserActionsBtnsPanel();
    EXPECT_EQ(device.vibrations, 0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(table->Find("soundOnOffBtnIcon")->image->sprite, "Icon_SoundOff");

    // Switched on again, both come back.
    g->isChatMessageOn = true;
    g->isVibrationOn = true;
    table->chat().SetButtonShown(true);
    EXPECT_TRUE(table->Find("chatBtn")->active);
    // The user's next turn (a turn vibrates once, at its start).
    table->betting().BeginTurn(false, false);
    table->ShowUserActionsBtnsPanel();
    EXPECT_EQ(device.vibrations, 1);
}

TEST_F(SettingsTest, ALanguageFromThePopupOrTheBarSwitchesEveryScreenAndMarksBothBars) {
    Set(store, keys::myLangCode, "en");
    Element* title = lobby->Find("settingBoxTitle");
    Element* tableText = nullptr;
    table->cam->ForEach([&](Element& e) {
        if (!tableText && e.text && e.text->text == "Pack") tableText = &e;
    });
    Click("gearBtn");
    lobby->settings().OnSelectLanguage("hd");
    EXPECT_EQ(title->text->text, "सेटिंग्स");
    EXPECT_EQ(g->myLangCode, "hd");
    EXPECT_EQ(Get(store, keys::myLangCode), "hd");
    for (const char* bar : {"LanguageBarLobbyScreen", "settingLanguageBar"}) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(Sprite(LangButton(bar, "hd")), "ActiveBtn");
        EXPECT_EQ(LabelFont(LangButton(bar, "hd")), "latinSemiBold");
        EXPECT_EQ(Sprite(LangButton(bar, "en")), "DeactiveBtn");
        EXPECT_EQ(LabelFont(LangButton(bar, "en")), "latinLight");
    }
    ASSERT_NE(tableText, nullptr);
    EXPECT_EQ(tableText->text->text, "पैक") << "the table screen follows too";
    Element* seen = table->Find("cardSeenImage");
    EXPECT_EQ(seen->image->sprite, "SeenBadge_hd") << "and its picture groups";

    // Gujarati from the lobby bar: the Gujarati font, and the normal font back in English.
    const std::string normalFont = title->text->font;
    LangButton("LanguageBarLobbyScreen", "guj")->button->onClick();
    EXPECT_EQ(title->text->text, "સેટિંગ્સ");
    EXPECT_NE(title->text->font, normalFont);
    LangButton("settingLanguageBar", "en")->button->onClick();
    EXPECT_EQ(title->text->text, "Settings");
    EXPECT_EQ(title->text->font, normalFont);
    EXPECT_EQ(seen->image->sprite, "SeenBadge");
}

TEST_F(SettingsTest, TheLanguageAlreadyStoredIsNotAppliedAgainNotEvenTheButtonLooks) {
    int converted = 0;
    lobby->settings().convertScreens = [&converted](const std::string&) { ++converted; };
    Set(store, keys::myLangCode, "hd");
    Element* hd = LangButton("settingLanguageBar", "hd");
    hd->Image().sprite = "DeactiveBtn";
    hd->button->onClick();
    EXPECT_EQ(converted, 0);
    EXPECT_EQ(Sprite(hd), "DeactiveBtn");
    lobby->settings().OnSelectLanguage("fr");  // not one of the three
    EXPECT_EQ(converted, 0);
    EXPECT_EQ(Get(store, keys::myLangCode), "hd");
    lobby->settings().OnSelectLanguage("guj");
    EXPECT_EQ(converted, 1);
    // The lobby's showing applies the stored language without the test.
    lobby->Show();
    EXPECT_EQ(converted, 2);
}

}  // namespace
}  // namespace mirvo
