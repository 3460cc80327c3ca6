// The screenshot button: the picture is saved first, then the border shrinks, slides and comes back.

#include "TableFixture.h"

namespace mirvo::test {
namespace {

// Records every save and what the screen looked like at that moment.
struct RecordingScreenSaver : ScreenSaver {
    const ViewGamePlayScreen* screen = nullptr;
    std::vector<std::string> saves;  // "album/name"
    bool borderShownAtSave = false;
    std::string failure;  // when set, every save fails with it

    std::string SaveScreenshot(const std::string& album, const std::string& name,
                               std::string* error) override {
        saves.push_back(album + "/" + name);
        borderShownAtSave = borderShownAtSave || screen->Find("screenshotBorder")->ActiveInHierarchy();
        if (!failure.empty()) {
            *error = failure;
            return {};
        }
        return "/pictures/" + album + "/" + name + ".jpg";
    }
};

struct ScreenshotEffectTest : TableTest {
    RecordingScreenSaver saver;
    Element* border = nullptr;
    Element* button = nullptr;

    void SetUp() override {
        TableTest::SetUp();
        saver.screen = screen;
        screen->SetScreenSaver(&saver);
        border = screen->Find("screenshotBorder");
        button = screen->Find("screenshotBtn");
        ASSERT_NE(border, nullptr);
        ASSERT_NE(button, nullptr);
    }
    void Tap() { button->Button().onClick(); }
    bool Enabled() const { return button->Button().interactable; }
    void ExpectAtRest() {
        EXPECT_FALSE(Shown(border));
        EXPECT_EQ(border->scale, (Vec2{1, 1}));
        EXPECT_EQ(border->position, (Vec2{0, 0}));
        EXPECT_FALSE(loop.tweens().IsTweening(border));
        EXPECT_TRUE(Enabled());
    }
};

TEST_F(ScreenshotEffectTest, TheBorderShrinksThenSlidesThenComesBackAndTheButtonWorksAgain) {
    ExpectAtRest();
    Tap();
    EXPECT_EQ(saver.saves, (std::vector<std::string>{"MirvoTeenPatti/MyScreenshot"}));
    EXPECT_FALSE(saver.borderShownAtSave) << "the picture is taken without the border";
    EXPECT_EQ(sounds, (std::vector<std::string>{"cameraShutterSound"}));
    EXPECT_TRUE(Shown(border));
    EXPECT_FALSE(Enabled());
    EXPECT_EQ(border->scale, (Vec2{1, 1})) << "nothing moves before the end of the frame";

    Advance(0.55);  // half way through the shrink
    EXPECT_NEAR(border->scale.x, 0.925f, 0.03f);
    EXPECT_NEAR(border->scale.y, 0.9f, 0.03f);
    EXPECT_EQ(border->position, (Vec2{0, 0}));

    Advance(0.5);  // shrunk; sliding by its x position (0) + 20
    EXPECT_NEAR(border->scale.x, 0.85f, 1e-4f);
    EXPECT_NEAR(border->scale.y, 0.8f, 1e-4f);
    EXPECT_GT(border->position.x, 0);
    Advance(0.9);
    EXPECT_NEAR(border->position.x, 20, 2);
    EXPECT_EQ(border->position.y, 0);
    EXPECT_TRUE(Shown(border));
    EXPECT_FALSE(Enabled());

    Advance(0.2);
    ExpectAtRest();
    EXPECT_FALSE(loop.IsRoutineRunning(&screen->leaving(), "ScreenshotEffect"));

    // The effect can run again, from the same place.
    Tap();
    Advance(2.1);
    EXPECT_EQ(saver.saves.size(), 2u);
    ExpectAtRest();
}

TEST_F(ScreenshotEffectTest, ATapDuringTheEffectIsIgnoredAndStoppingItPartWayLeavesNothingBehind) {
    Tap();
    Advance(1.5);
    const Vec2 midway = border->position;
    Tap();
    EXPECT_EQ(saver.saves.size(), 1u) << "no second picture while the effect runs";
    EXPECT_EQ(border->position, midway);
    Advance(0.6);
    ExpectAtRest();

    // Leaving the table in the middle of the slide.
    Tap();
    Advance(1.5);
    ASSERT_TRUE(loop.tweens().IsTweening(border));
    screen->CommonBackToLobby();
    ExpectAtRest();
    Advance(1);
    EXPECT_EQ(border->position, (Vec2{0, 0}));
}

TEST_F(ScreenshotEffectTest, AFailedSaveIsLoggedAndTheEffectStillRuns) {
    saver.failure = "the disk is full";
    Tap();
    EXPECT_TRUE(logger.Contains("The screenshot could not be saved: the disk is full"));
    EXPECT_TRUE(Shown(border));
    Advance(2.1);
    ExpectAtRest();

    // Without a saver (no window), only the effect runs.
    screen->SetScreenSaver(nullptr);
    Tap();
    EXPECT_TRUE(Shown(border));
    Advance(2.1);
    ExpectAtRest();
}

}  // namespace
}  // namespace mirvo::test
