// The game window on Qt's offscreen platform: letterboxed drawing of a tree, clicks to the topmost button,
// slider drags, real text editing in an input field and the back key.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <QDir>

#include "mirvo/platform/Layout.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

// Builds a plain coloured rectangle for the tests below. Anchors and pivot are left at their
// defaults, and the tests' numbers rest on that: `pos` runs from the parent's centre to the box's
// centre, with y up. So {50, 0} in a 1280 x 720 stage is centred at stage point (690, 360), and
// {0, -250} lies at y = 610 counted from the top. Touching `Image()` here is also what lets tests
// go on to use `image->` directly.
Element::Ptr Box(const std::string& name, Vec2 pos, Vec2 size, Color c) {
    auto e = Element::Create(name);
    e->position = pos;
    e->size = size;
    e->Image().color = c;
    return e;
}

// Gives each test a fresh window, device and stage; only the QApplication is shared. Tests change
// the tree under `root`, send events and draw with `Frame()`, which runs when the test asks for
// it.
class WindowTest : public ::testing::Test {
  protected:
    // QApplication keeps a reference to `argc` and uses `argv` for as long as it lives, so both
    // are static. The platform has to be chosen before the application is built; a value already
    // in the environment wins. One application is allowed per process, so an existing one is
    // reused, and it is left undeleted.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "window_test";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    // The root's anchors span the whole parent and its size is zero, so it fills the stage
    // exactly. The window is half the stage's size: stage point (640, 360) falls on window pixel
    // (320, 180). Tests that read pixels first resize to 1280 x 720, where the two agree.
    void SetUp() override {
        QtDevice::Options o;
        o.dataFolder = dataDir_.path();
        device = std::make_unique<QtDevice>(o);
        window = std::make_unique<GameWindow>(assets, loop, *device);
        window->resize(640, 360);
        root = Element::Create("root");
        root->anchorMin = {0, 0};
        root->anchorMax = {1, 1};
        root->size = {0, 0};
        root->AddChild(Box("background", {0, 0}, {1280, 720}, Color{0.1f, 0.1f, 0.1f, 1}));
        window->SetStage(root);
        window->show();
    }
    // A stage point (layout units from the top-left) in window pixels.
    QPointF At(float x, float y) const { return window->StageToWindow().map(QPointF(x, y)); }
    // Delivers the event straight to the window, and its handlers have run when this returns.
    // `buttons` is what is held after the event: the left button for a press or a drag move, none
    // for a release.
    void Mouse(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QMouseEvent ev(type, p, window->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &ev);
    }
    // Takes stage units with y down, the opposite direction from `Element::position`. It ends with
    // a frame, so what follows from the click has been through one before the test looks.
    void Click(float x, float y) {
        Mouse(QEvent::MouseButtonPress, At(x, y), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, At(x, y), Qt::NoButton);
        window->Frame();
    }
    // Finds the editor whether it is shown or not, and gives null when there is none, so tests
    // check `isVisible()` as well.
    QLineEdit* Editor() const { return window->findChild<QLineEdit*>(); }

    // Members are destroyed in reverse order. The window is built on `assets`, `loop` and
    // `*device`, so it is declared after them and goes first; the data folder outlasts them all.
    QTemporaryDir dataDir_;
    testing::ManualClock clock;
    MainLoop loop{clock};
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets")};
    std::unique_ptr<QtDevice> device;
    std::unique_ptr<GameWindow> window;
    Element::Ptr root;
};

// `under` covers x 490 to 790 and y 260 to 460, `over` x 590 to 790 and y 310 to 410. The first
// click, (690, 360), is inside both and also on the label; the second, (520, 440), is inside
// `under` alone.
TEST_F(WindowTest, ClicksGoToTheTopmostInteractableButtonAndImagesAboveBlockThem) {
    std::vector<std::string> clicks;
    auto under = root->AddChild(Box("under", {0, 0}, {300, 200}, Color{0, 0, 1, 1}));
    under->Button().onClick = [&] { clicks.push_back("under"); };
    auto over = root->AddChild(Box("over", {50, 0}, {200, 100}, Color{0, 1, 0, 1}));
    over->Button().onClick = [&] { clicks.push_back("over"); };
    over->AddChild(
        Box("label", {0, 0}, {100, 50}, Color{1, 1, 1, 1}));  // a child image still counts as the button

    Click(640 + 50, 360);  // stage centre is (640, 360); `over` is centred 50 units right
    Click(640 - 120, 360 + 80);
    EXPECT_EQ(clicks, (std::vector<std::string>{"over", "under"}));

    // `under` also lies below this point, so a count of 2 shows that the click did not fall
    // through to it either.
    over->Button().interactable = false;
    Click(640 + 50, 360);
    EXPECT_EQ(clicks.size(), 2u) << "a button that cannot be used swallows the click";

    auto blocker = root->AddChild(Box("popupDim", {0, 0}, {1280, 720}, Color{0, 0, 0, 0.5f}));
    Click(640 - 120, 360 + 80);
    EXPECT_EQ(clicks.size(), 2u) << "an image above blocks what is below";
    blocker->Image().raycastTarget = false;  // a frame drawn over the screen lets taps through
    Click(640 - 120, 360 + 80);
    EXPECT_EQ(clicks.size(), 3u);
    // Made to block again first, so that the next click gets through only because the element is
    // inactive.
    blocker->Image().raycastTarget = true;
    blocker->SetActive(false);
    Click(640 - 120, 360 + 80);
    EXPECT_EQ(clicks.size(), 4u);

    // A press that wanders off the button before release is no click.
    Mouse(QEvent::MouseButtonPress, At(640 - 120, 440), Qt::LeftButton);
    // (100, 100) is outside `under`, whose left edge is at 490, so press and release do not share
    // a button.
    Mouse(QEvent::MouseMove, At(100, 100), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(100, 100), Qt::NoButton);
    window->Frame();
    EXPECT_EQ(clicks.size(), 4u);
}

// The scale is the smaller of 1280 / 1280 = 1 and 900 / 720 = 1.25. At scale 1 the stage is 720
// high in a window of 900, which leaves bars of 90 above and below. Window point (640, 450) is
// therefore 360 down the stage.
TEST_F(WindowTest, LetterboxKeepsTheAspectAndMapsPointsBack) {
    window->resize(1280, 900);
    const QPointF topLeft = At(0, 0);
    EXPECT_NEAR(topLeft.x(), 0, 0.01);
    EXPECT_NEAR(topLeft.y(), 90, 0.01);
    const QPointF back = window->ToStage(QPointF(640, 450));
    EXPECT_NEAR(back.x(), 640, 0.01);
    EXPECT_NEAR(back.y(), 360, 0.01);
}

// The bar runs from x = 440 to 840 and stands for 0 to 10, so 640 gives 5, and 900 is held at 10.
// The press at the left end gives 0, which the slider already has, so no 0 is reported; neither
// does the release repeat the 10.
TEST_F(WindowTest, SliderFollowsTheDrag) {
    auto slider = root->AddChild(Box("slider", {0, 0}, {400, 40}, Color{0.3f, 0.3f, 0.3f, 1}));
    auto& s = slider->slider.emplace();
    s.minValue = 0;
    s.maxValue = 10;
    s.wholeNumbers = true;
    std::vector<float> seen;
    s.onValueChanged = [&](float v) { seen.push_back(v); };
    Mouse(QEvent::MouseButtonPress, At(440, 360), Qt::LeftButton);  // left end
    Mouse(QEvent::MouseMove, At(640, 360), Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(900, 360), Qt::LeftButton);  // past the right end
    Mouse(QEvent::MouseButtonRelease, At(900, 360), Qt::NoButton);
    window->Frame();
    EXPECT_EQ(s.value, 10);
    EXPECT_EQ(seen, (std::vector<float>{5, 10}));
}

TEST_F(WindowTest, ScrollViewDragsItsContentWithinItsEnds) {
    auto view = root->AddChild(Box("list", {0, 0}, {400, 300}, Color{0.2f, 0.2f, 0.2f, 1}));
    // The content is named before it exists, so the name is looked up later, once `rows` has been
    // added.
    view->scroll.emplace().contentName = "rows";
    auto rows = view->AddChild(Box("rows", {0, 0}, {400, 900}, Color{0.4f, 0.4f, 0.4f, 1}));
    // Hung by its top edge from the view's top edge, so `position.y` is the distance scrolled: 0
    // at the start and 900 - 300 = 600 at the end.
    rows->anchorMin = rows->anchorMax = {0.5f, 1};
    rows->pivot = {0.5f, 1};
    bool clicked = false;
    // The row's centre is 50 below the content's top. The view's top is at stage y = 210, so the
    // unscrolled row is centred at 260, where the drag starts and the last click lands.
    auto row = rows->AddChild(Box("row0", {0, -50}, {380, 80}, Color{0.6f, 0.6f, 0.6f, 1}));
    row->anchorMin = row->anchorMax = {0.5f, 1};
    row->Button().onClick = [&] { clicked = true; };

    // A drag that starts on a row scrolls instead of clicking it.
    Mouse(QEvent::MouseButtonPress, At(640, 260), Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(640, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(640, 160), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(640, 160), Qt::NoButton);
    window->Frame();
    EXPECT_FALSE(clicked);
    // The pointer went up from 260 to 160, so the content moved 100 of its 600 units. The
    // normalized position counts from 1 at the top down to 0 at the bottom, here about 0.83.
    EXPECT_NEAR(rows->position.y, 100, 0.5);
    EXPECT_NEAR(view->scroll->normalizedPosition.y, 1 - 100.0 / 600.0, 0.01);

    // Past the end it stops at the bottom; back past the start it stops at the top.
    Mouse(QEvent::MouseButtonPress, At(640, 400), Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(640, -900), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(640, -900), Qt::NoButton);
    // No frame was drawn since the move, so the drag has to shift the content while the event is
    // handled. It asked for 1300 more units on top of 100 and was held at 600.
    EXPECT_NEAR(rows->position.y, 600, 0.5);
    EXPECT_NEAR(view->scroll->normalizedPosition.y, 0, 0.01);
    Mouse(QEvent::MouseButtonPress, At(640, 300), Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(640, 1500), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(640, 1500), Qt::NoButton);
    EXPECT_NEAR(rows->position.y, 0, 0.5);
    // With the content back at the top the same row takes a click, so the earlier drag was what
    // kept `clicked` false.
    Click(640, 260);
    EXPECT_TRUE(clicked);
}

TEST_F(WindowTest, InputFieldTakesRealTextEditingInAnyScriptAndHonoursItsLimit) {
    auto field = root->AddChild(Box("nameInput", {0, 0}, {400, 60}, Color{1, 1, 1, 1}));
    auto& in = field->input.emplace();
    // The limit counts code points, not bytes or visible letters. The first commit has 3 and the
    // second 4; of those 7 the first 5 stay, so the second commit is cut in its middle and not
    // refused whole.
    in.characterLimit = 5;
    std::string ended;
    in.onEndEdit = [&](const std::string& v) { ended = v; };
    Click(640, 360);
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());

    // An input method commits composed text.
    QInputMethodEvent compose;
    compose.setCommitString(QStringLiteral("ગુજ"));
    QCoreApplication::sendEvent(editor, &compose);
    EXPECT_EQ(in.text, "ગુજ");
    QInputMethodEvent more;
    more.setCommitString(QStringLiteral("રાતી"));
    QCoreApplication::sendEvent(editor, &more);
    EXPECT_EQ(in.text, "ગુજરા") << "five characters at most";

    // Sent to the editor, not the window, since the editor is what has the keyboard during an
    // edit. The device must not see it as a back press too, or leaving a field would also leave
    // the screen.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &esc);
    window->Frame();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(ended, "ગુજરા");
    EXPECT_FALSE(device->TakeBackKeyPress()) << "Escape while editing only ends the edit";

    // A field that goes away ends its edit.
    Click(640, 360);
    // The pointer from the first edit is checked again: the window shows the same editor widget
    // for the second edit.
    ASSERT_TRUE(editor->isVisible());
    field->SetActive(false);
    window->Frame();
    EXPECT_FALSE(editor->isVisible());
}

// A multi-line field is edited in a QPlainTextEdit instead of the QLineEdit, with the same rules
// for limit, Escape and `onEndEdit`.
TEST_F(WindowTest, MultiLineFieldsEditInATextArea) {
    auto field = root->AddChild(Box("message", {0, 0}, {500, 200}, Color{1, 1, 1, 1}));
    auto& in = field->input.emplace();
    in.multiLine = true;
    in.characterLimit = 12;
    std::string ended;
    in.onEndEdit = [&](const std::string& v) { ended = v; };
    Click(640, 360);
    auto* area = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->isVisible());
    // Inserted in one piece, as a paste would be: 6 code points, the line break and 8 more make
    // 15, of which the last 3 are dropped.
    area->insertPlainText(QStringLiteral("नमस्ते\nदुनिया!!"));
    EXPECT_EQ(in.text, "नमस्ते\nदुनिय") << "twelve characters (code points) at most, the line break included";
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &esc);
    window->Frame();
    EXPECT_FALSE(area->isVisible());
    EXPECT_EQ(ended, in.text);
}

// Taking the press also clears it, so one Escape is reported once and the second call gives false.
TEST_F(WindowTest, EscapeIsTheBackKey) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &esc);
    EXPECT_TRUE(device->TakeBackKeyPress());
    EXPECT_FALSE(device->TakeBackKeyPress());
}

TEST_F(WindowTest, DrawsFillAmountsAlphaAndPlaceholdersForMissingSprites) {
    window->resize(1280, 720);
    auto half = root->AddChild(Box("half", {-320, 0}, {400, 200}, Color{1, 0, 0, 1}));
    // `half` covers x 120 to 520 and fills from the left, so red ends at 320: pixel 160 is inside
    // the fill and 460 beyond it.
    half->image->fillAmount = 0.5f;
    auto hidden = root->AddChild(Box("faded", {320, 0}, {400, 200}, Color{0, 1, 0, 1}));
    // This is the element's own colour, not its image's, and its alpha carries down to the
    // children. The pixel read at (960, 360) is under both the green box and its blue child, so
    // either one showing would fail the checks.
    hidden->color.a = 0;  // the whole subtree is transparent
    hidden->AddChild(Box("child", {0, 0}, {100, 100}, Color{0, 0, 1, 1}));
    auto missing = root->AddChild(Box("missing", {0, -250}, {200, 120}, Color{0.9f, 0.6f, 0.1f, 1}));
    missing->image->sprite = "NoSuchSprite";
    window->Frame();
    const QImage img = window->Capture();
    ASSERT_EQ(img.size(), QSize(1280, 720));
    auto isRed = [&](int x, int y) {
        return img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).green() < 50;
    };
    EXPECT_TRUE(isRed(160, 360));   // left half of `half`
    EXPECT_FALSE(isRed(460, 360));  // right half is not filled
    const QColor faded = img.pixelColor(960, 360);
    EXPECT_LT(faded.green(), 60);
    EXPECT_LT(faded.blue(), 60);
    // The background's red is about 26 of 255, so a value above 60 has to come from the
    // placeholder.
    const QColor placeholder = img.pixelColor(640, 610);
    EXPECT_GT(placeholder.red(), 60) << "a missing sprite still draws a shape";
}

TEST_F(WindowTest, DownloadedPicturesAreDrawnAndFollowTheirBytes) {
    window->resize(1280, 720);
    auto png = [](QColor c) {
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(c);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes.toStdString();
    };
    std::string bytes = png(Qt::red);
    // Hands out a pointer to a local string, and null for other names. `assets` belongs to the
    // fixture and outlives that string, so the source is taken away again before the test ends.
    assets.SetPictureSource(
        [&](const std::string& name) { return name == "url:http://x/a.png" ? &bytes : nullptr; });
    auto pic = root->AddChild(Box("avatar", {0, 0}, {200, 200}, Color{1, 1, 1, 1}));
    pic->image->sprite = "url:http://x/a.png";
    window->Frame();
    EXPECT_GT(window->Capture().pixelColor(640, 360).red(), 200);
    // The name and the string object stay the same and only the contents change, so a picture
    // cached by name alone would still come out red.
    bytes = png(Qt::blue);
    window->Frame();
    const QColor now = window->Capture().pixelColor(640, 360);
    EXPECT_GT(now.blue(), 200);
    EXPECT_LT(now.red(), 50);
    assets.SetPictureSource(nullptr);
}

TEST_F(WindowTest, PicturesOfPeopleAreCutRoundAndOtherPicturesStaySquare) {
    window->resize(1280, 720);
    auto png = [] {
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes.toStdString();
    };
    const std::string bytes = png();
    assets.SetPictureSource(
        [&](const std::string& n) { return n == "url:http://x/me.png" ? &bytes : nullptr; });
    // A generated guest picture, a downloaded one, and a plain panel, each 200 x 200.
    auto guest = root->AddChild(Box("guest", {-400, 0}, {200, 200}, Color{1, 1, 1, 1}));
    // The picture source returns null for this name, so this picture does not come from downloaded
    // bytes.
    guest->image->sprite = "GuestProfilePic_1";
    auto downloaded = root->AddChild(Box("downloaded", {0, 0}, {200, 200}, Color{1, 1, 1, 1}));
    downloaded->image->sprite = "url:http://x/me.png";
    root->AddChild(Box("panel", {400, 0}, {200, 200}, Color{0, 0, 1, 1}));
    window->Frame();
    const QImage img = window->Capture();
    // The background is 0.1 in each channel, about 26 of 255, so a limit of 40 leaves some room.
    auto background = [&](int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return c.red() < 40 && c.green() < 40 && c.blue() < 40;
    };
    // 8 px in from each square corner lies outside the circle.
    for (int cx : {240, 640}) {
        SCOPED_TRACE(cx);
        EXPECT_FALSE(background(cx, 360)) << "the middle shows the picture";
        // A point 92 off on both axes is about 130 from the centre: outside the circle of radius
        // 100, yet inside the 200 x 200 square.
        for (auto [dx, dy] : {std::pair{-92, -92}, {92, -92}, {-92, 92}, {92, 92}})
            EXPECT_TRUE(background(cx + dx, 360 + dy)) << "a corner sticks out at " << dx << "," << dy;
    }
    EXPECT_GT(img.pixelColor(1040 - 92, 360 - 92).blue(), 200) << "a panel keeps its corners";
    assets.SetPictureSource(nullptr);
}

TEST_F(WindowTest, AnEmptyFieldsHintIsLighterThanTypedText) {
    window->resize(1280, 720);
    // White behind both fields, so that the dark background cannot be taken for the darkest pixel
    // of the text.
    root->AddChild(Box("paper", {0, 0}, {1000, 400}, Color{1, 1, 1, 1}));
    auto field = [&](const char* name, float y, const std::string& typed) {
        auto f = root->AddChild(Box(name, {0, y}, {600, 80}, Color{1, 1, 1, 1}));
        auto& in = f->input.emplace();
        in.text = typed;
        // The hint reads the same as the typed text, so the two fields differ only in whether
        // `text` is empty.
        in.placeholder = "name@example.com";
        auto& t = f->text.emplace();
        t.font = "latin";
        t.fontSize = 32;
        t.color = Color{0.16f, 0.08f, 0.04f, 1};
        return f;
    };
    field("typed", 100, "name@example.com");
    field("hint", -100, "");
    window->Frame();
    const QImage img = window->Capture();
    // The darkest pixel of each field's text.
    auto darkest = [&](int top) {
        int least = 255;
        for (int y = top; y < top + 80; ++y)
            for (int x = 340; x < 940; ++x) least = std::min(least, qGray(img.pixel(x, y)));
        return least;
    };
    // The fields are centred 100 above and below the middle and are 80 high, so their top rows are
    // 220 and 420. The text colour is a grey of about 25: typed text must come near it, while the
    // hint has to stay between that and the white paper at 255.
    const int typed = darkest(360 - 100 - 40), hint = darkest(360 + 100 - 40);
    EXPECT_LT(typed, 70);
    EXPECT_GT(hint, 110) << "the hint reads as typed text";
    EXPECT_LT(hint, 200) << "the hint is still drawn";
}

TEST_F(WindowTest, AnimatorStatesPlayTheirSpriteSequences) {
    window->resize(1280, 720);
    auto dealer = root->AddChild(Box("dealerLady", {0, 0}, {400, 400}, Color{1, 1, 1, 1}));
    dealer->image->sprite = "DealerLady";
    dealer->image->preserveAspect = true;
    auto& anim = dealer->animator.emplace();
    anim.states = {"Default", "Claping"};
    anim.state = "Claping";
    // Counted on the same manual clock that the loop below sets, so the state is 0, 0.2 and 0.4 s
    // old in the three captures, without any real waiting.
    anim.stateStartedAt = 0;
    std::vector<QImage> frames;
    for (double t : {0.0, 0.2, 0.4}) {
        clock.Set(t);
        window->Frame();
        frames.push_back(window->Capture());
    }
    // Only neighbouring captures are compared; the first and the last may be alike if the sequence
    // comes round again.
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_NE(frames[1], frames[2]);
    // An unknown state shows the element's own sprite (here: the placeholder of a missing one), no crash.
    anim.state = "NoSuchState";
    window->Frame();
    EXPECT_FALSE(window->Capture().isNull());
}

// Tags match in either case and are taken out of the text. A bold run left open goes on to the
// end, a closing tag with nothing open is dropped, nested tags give one range, and `<bold>` is
// ordinary text.
TEST(RichText, BoldTagsBecomeRanges) {
    struct Case {
        const char* source;
        const char* text;
        // Start and length, counted in the text without its tags: in "abcd" the pair {3, 1} is the
        // "d".
        std::vector<std::pair<int, int>> bold;
    };
    const Case cases[] = {
        {"plain", "plain", {}},
        {"<B>Joker : </B>\nwild card", "Joker : \nwild card", {{0, 8}}},
        {"a<b>b</b>c<b>d", "abcd", {{1, 1}, {3, 1}}},
        {"x</b>y<b><b>z</b></b>", "xyz", {{2, 1}}},
        {"<bold> stays", "<bold> stays", {}},
    };
    for (const Case& c : cases) {
        const RichText r = ParseRichText(QString::fromUtf8(c.source));
        EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.source;
        EXPECT_EQ(r.bold, c.bold) << c.source;
    }
}

// Every layout file loads and draws, also with its popups up; the pictures go next to the program's
// screenshots for a look.
TEST_F(WindowTest, EveryLayoutLoadsAndDraws) {
    window->resize(1280, 720);
    const QString out = QStringLiteral(MIRVO_BINARY_DIR "/screenshots");
    QDir().mkpath(out);
    struct View {
        const char* file;
        const char* picture;
        // `hide` is applied after `show`, so a name in both lists would end up hidden.
        std::vector<std::string> show, hide;
    };
    const View views[] = {
        {"loader", "loader", {}, {}},
        {"splash", "splash", {}, {}},
        {"launch", "launch", {}, {}},
        {"lobby", "lobby", {}, {}},
        {"table", "table", {"actionPanel"}, {}},
        {"lobby",
         "lobby_loading_retry",
         {"loadingPopup", "loadingRetryBox"},
         {"loadingIndicator", "loadingMsgText"}},
        {"launch", "launch_server_issue", {"serverIssuePopup"}, {}},
        {"table", "table_quit", {"quitPopup"}, {}},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.picture);
        std::string error;
        auto tree =
            LoadLayoutFile(std::string(MIRVO_SOURCE_DIR "/assets/layouts/") + v.file + ".json", &error);
        ASSERT_TRUE(tree) << error;
        // Screens grow; a part a layout no longer has is simply not shown.
        for (const auto& name : v.show) {
            if (Element* e = tree->Find(name)) e->SetActive(true);
        }
        for (const auto& name : v.hide) {
            if (Element* e = tree->Find(name)) e->SetActive(false);
        }
        window->SetStage(tree);
        window->Frame();
        const QImage img = window->Capture();
        EXPECT_TRUE(img.save(out + "/layout_" + v.picture + ".png"));
        // Every fourth pixel each way makes 320 x 180 samples. The mask drops alpha and keeps the
        // top 4 bits of each channel, so slight shading does not count as a new colour and a
        // nearly blank screen stays under the limit.
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 4) {
            for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y) & 0xF0F0F0);
        }
        EXPECT_GT(colours.size(), 100);
    }
}

}  // namespace
}  // namespace mirvo
