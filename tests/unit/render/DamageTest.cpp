// The renderer's damage and caches, on Qt's offscreen platform with the generated pictures and fonts:
// repainting only the damage of a change gives the same picture as painting everything anew; an unchanged
// tree has no damage; pictures and texts are scaled and laid out once while they keep their size; the game
// window paints only on frames where something changed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/platform/qt/ElementRenderer.h"
#include "mirvo/platform/qt/GameWindow.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

// The fixture builds a small stage of boxes, texts, a ring and a scrolling list, and paints it
// into an image. A scan compares the tree with the one before it, returns the damage and becomes
// the new point of comparison, so a test scans once before its change and once after it. The
// damage is then turned into a region of device pixels, and only that region is painted again over
// the old picture. The last test runs the same path through the game window, with a manual clock
// and counted paints.
constexpr int kW = 640, kH = 360;  // the picture: the stage at half size
const QRectF kStage(0, 0, 1280, 720);

// Positions count from the parent's centre with y upwards, while the stage counts from its top
// left with y downwards: {-500, -250} is stage point (140, 610).
Element::Ptr Box(const std::string& name, Vec2 pos, Vec2 size, Color c, std::string sprite = {}) {
    auto e = Element::Create(name);
    e->position = pos;
    e->size = size;
    e->Image().color = c;
    e->Image().sprite = std::move(sprite);
    return e;
}

Element::Ptr Label(const std::string& name, Vec2 pos, Vec2 size, std::string text, bool wrap = true) {
    auto e = Element::Create(name);
    e->position = pos;
    e->size = size;
    e->Text().text = std::move(text);
    e->Text().fontSize = 30;
    e->Text().wrap = wrap;
    return e;
}

class Damage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv for as long as it lives, so these must
        // outlast this function.
        static int argc = 1;
        static char name[] = "render_damage_test";
        static char* argv[] = {name, nullptr};
        // A process may have only one application object, so an existing one is used, and it is
        // left alive for later suites.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    // Also called by hand to get a fresh tree in the middle of a test. Later children are drawn
    // over earlier ones, so blue, which is slightly transparent, covers part of red.
    void SetUp() override {
        root = Element::Create("root");
        // Anchored to both corners with no size of its own, the root stretches over the whole
        // stage.
        root->anchorMin = {0, 0};
        root->anchorMax = {1, 1};
        root->size = {0, 0};
        root->AddChild(Box("background", {0, 0}, {1280, 720}, Color{0.1f, 0.3f, 0.2f, 1}));
        root->AddChild(Box("panel", {-300, 100}, {500, 300}, Color{1, 1, 1, 1}, "PopupFrame"));
        root->AddChild(Box("avatar", {-300, 100}, {120, 120}, Color{1, 1, 1, 1}, "GuestProfilePic_1"));
        root->AddChild(Box("red", {200, -100}, {200, 150}, Color{0.9f, 0.1f, 0.1f, 1}));
        root->AddChild(Box("blue", {260, -140}, {200, 150}, Color{0.1f, 0.1f, 0.9f, 0.8f}));
        root->AddChild(Label("title", {0, 300}, {400, 60}, "Teen Patti", false));
        auto ring =
            root->AddChild(Box("ring", {450, 200}, {150, 150}, Color{1, 0.8f, 0.2f, 1}, "BlankCircle"));
        ring->Image().radialFill = true;
        ring->Image().fillAmount = 0.6f;
        auto list = root->AddChild(Box("list", {-400, -200}, {300, 200}, Color{0.2f, 0.2f, 0.2f, 1}));
        list->scroll.emplace().contentName = "rows";
        auto rows = list->AddChild(Box("rows", {0, 0}, {300, 600}, Color{0.3f, 0.3f, 0.4f, 1}));
        // Hung by its top edge from the top of the list, so y = 0 shows the start of the content
        // and a larger y scrolls it up.
        rows->anchorMin = rows->anchorMax = {0.5f, 1};
        rows->pivot = {0.5f, 1};
        // Offsets from the centre of the 600 high content: row 0 at 250 reaches up to 295, just
        // inside the edge at 300, and row 4 sits at -190.
        for (int i = 0; i < 5; ++i)
            rows->AddChild(Label("row" + std::to_string(i), {0, 250 - i * 110.0f}, {280, 90},
                                 "Row " + std::to_string(i)));
    }

    // The tree as a full painting would show it.
    QImage Full() {
        QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        // A new QImage holds undefined pixels, so it is filled first. Repaint must use the same
        // colour, or the two pictures would differ wherever it shows.
        p.fillRect(img.rect(), QColor(8, 10, 12));
        p.setTransform(ToDevice());
        renderer.Render(p, *root, kStage);
        return img;
    }
    // `before` with only `region` painted again, as the window does on a frame.
    QImage Repaint(QImage before, const QRegion& region) {
        // The image came in by value and is detached when painting begins, so the caller's copy
        // keeps the old picture for later comparison.
        QPainter p(&before);
        // The region is in device pixels, so it is applied before the stage transform is set.
        p.setClipRegion(region);
        // The fill covers the bounding box, but the clip holds it to the region itself.
        p.fillRect(region.boundingRect(), QColor(8, 10, 12));
        // With the clip off, it is up to Render to stay inside the region it is given. Drawing
        // outside it would blend transparent boxes a second time and show up as a difference.
        p.setClipping(false);
        p.setTransform(ToDevice());
        renderer.Render(p, *root, kStage, &region);
        return before;
    }
    static QTransform ToDevice() { return QTransform::fromScale(kW / kStage.width(), kH / kStage.height()); }
    static qint64 Area(const QRegion& r) {
        qint64 a = 0;
        // The rectangles of a QRegion do not overlap, so their sum is the exact area.
        for (const QRect& x : r) a += qint64(x.width()) * x.height();
        return a;
    }
    // Pixels whose channels differ by more than a rounding step.
    static int Differing(const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                // Differences of up to 2 in a channel pass: 100 against 102 counts as equal, 100
                // against 103 as different. Alpha is not compared.
                n += std::abs(qRed(la[x]) - qRed(lb[x])) > 2 || std::abs(qGreen(la[x]) - qGreen(lb[x])) > 2 ||
                     std::abs(qBlue(la[x]) - qBlue(lb[x])) > 2;
            }
        }
        return n;
    }

    // Declared before the renderer, which is constructed from it.
    AssetLibrary assets{QStringLiteral(MIRVO_BINARY_DIR "/assets"),
                        QStringLiteral(MIRVO_SOURCE_DIR "/assets/layouts")};
    ElementRenderer renderer{assets};
    Element::Ptr root;
};

TEST_F(Damage, RepaintingTheDamageOfAChangeGivesTheFullPicture) {
    struct Case {
        std::string what;
        std::function<void(Element&)> change;
        // Red covers 100 by 75 of the 640 by 360 pixels, about 3 percent, so a limit of 0.1 leaves
        // room for margins but fails if the whole picture is damaged.
        double maxShare;  // of the picture the damage may cover
    };
    const std::vector<Case> cases = {
        {"a colour",
         [](Element& r) {
             r.Find("red")->Image().color = Color{0.2f, 0.9f, 0.2f, 1};
         },
         0.1},
        {"a move under another box", [](Element& r) { r.Find("red")->position.x += 70; }, 0.15},
        {"hidden", [](Element& r) { r.Find("blue")->SetActive(false); }, 0.1},
        {"drawn above instead of below", [](Element& r) { r.Find("red")->SetAsLastSibling(); }, 0.15},
        {"a longer unwrapped text running past its box",
         [](Element& r) { r.Find("title")->SetText("Teen Patti Royal Championship Night"); }, 0.2},
        {"a scrolled list", [](Element& r) { r.Find("rows")->position.y += 90; }, 0.15},
        {"the turn ring running down", [](Element& r) { r.Find("ring")->Image().fillAmount = 0.35f; }, 0.1},
        {"a picture swapped", [](Element& r) { r.Find("avatar")->Image().sprite = "GuestProfilePic_2"; },
         0.1},
        {"a panel faded", [](Element& r) { r.Find("panel")->color.a = 0.5f; }, 0.3},
        {"a pressed scale",
         [](Element& r) {
             r.Find("panel")->scale = Vec2{0.96f, 0.96f};
         },
         0.3},
        {"a new element",
         [](Element& r) {
             r.AddChild(Box("badge", {0, 0}, {60, 60}, Color{1, 0, 1, 1}));
         },
         0.1},
    };
    for (const Case& c : cases) {
        SetUp();
        // One renderer serves all the cases, so the last tree it scanned must be forgotten or it
        // would be compared with the new one.
        renderer.ForgetScan();
        QImage before = Full();
        // This scan is also the baseline against which the change is measured below.
        ASSERT_TRUE(renderer.Scan(*root, kStage).all) << "a first scan covers everything";
        EXPECT_TRUE(renderer.Scan(*root, kStage).None()) << "nothing changed";
        c.change(*root);
        const auto damage = renderer.Scan(*root, kStage);
        ASSERT_FALSE(damage.None()) << c.what;
        const QRegion region = ElementRenderer::DamageRegion(damage, ToDevice(), QRect(0, 0, kW, kH));
        EXPECT_LE(Area(region), c.maxShare * kW * kH) << c.what;
        const QImage repainted = Repaint(before, region);
        const QImage full = Full();
        EXPECT_EQ(Differing(repainted, full), 0) << c.what;
        // Guards the check above: a change that did not show would make the two pictures equal
        // even if nothing had been repainted.
        EXPECT_GT(Differing(before, full), 0) << c.what << ": the change shows";
        // The scan after the change has become the new baseline, so the same damage is not
        // reported twice.
        EXPECT_TRUE(renderer.Scan(*root, kStage).None()) << c.what;
    }
}

// A picture's opacity, its partial fill's clip and its own transform end with it: an opaque box drawn
// after a faint nine-slice panel, and one after a quarter-filled ring, show their own colour in full.
TEST_F(Damage, WhatAPictureSetsForItsDrawingEndsWithIt) {
    // If its opacity of 0.2 stayed on the painter, the blue box drawn next would come out faint
    // and miss the limit of 250.
    root->AddChild(Box("ghost", {-500, -250}, {200, 150}, Color{1, 1, 1, 0.2f}, "PopupFrame"));
    auto after = root->AddChild(Box("after", {-500, -250}, {100, 80}, Color{0, 0, 1, 1}));
    // Gives the box a transform of its own, to be applied on top of a painter that the panel has
    // left as it was.
    after->scale = Vec2{0.9f, 0.9f};
    auto ring =
        root->AddChild(Box("quarter", {500, -250}, {150, 150}, Color{1, 0.8f, 0.2f, 1}, "BlankCircle"));
    ring->Image().radialFill = true;
    ring->Image().fillAmount = 0.25f;
    root->AddChild(Box("after2", {500, -250}, {140, 140}, Color{0, 1, 0, 1}));
    // Pixel (550, 325) is stage point (1100, 650), 40 left of and 40 below the ring's centre. A
    // clip left over from the quarter fill would keep the green box from showing there.
    const QImage full = Full();
    // Stage (140, 610) and (1140, 610), at half size; the second point in the ring's unfilled lower left.
    const QRgb blue = full.pixel(70, 305), green = full.pixel(550, 325);
    EXPECT_TRUE(qBlue(blue) > 250 && qRed(blue) < 5 && qGreen(blue) < 5) << std::hex << blue;
    EXPECT_TRUE(qGreen(green) > 250 && qRed(green) < 5 && qBlue(green) < 5) << std::hex << green;
}

TEST_F(Damage, AnAnimatorPlayingItsFramesDamagesAsTimePassesAndStopsWhenDone) {
    auto lady = root->AddChild(Box("lady", {0, 0}, {200, 300}, Color{1, 1, 1, 1}, "DealerLady"));
    auto& a = lady->animator.emplace();
    a.state = "BothEyeBlinking";  // five frames at 12 a second, played once
    renderer.SetTime(0);
    renderer.Scan(*root, kStage);
    EXPECT_TRUE(renderer.Animating());
    int damaged = 0;
    for (int i = 1; i <= 40; ++i) {
        // At 12 frames a second a picture lasts 5 of these steps, so the next four appear about
        // steps 5, 10, 15 and 20. The remaining steps of the 40 show that the last frame causes no
        // more damage.
        renderer.SetTime(i / 60.0);
        damaged += !renderer.Scan(*root, kStage).None();
    }
    EXPECT_EQ(damaged, 4) << "one damage for each next frame";
    EXPECT_FALSE(renderer.Animating()) << "on its last frame";
    a.state = "Claping";  // loops
    // Starts the new state at the time set below, so it is scanned at its beginning.
    a.stateStartedAt = 1;
    renderer.SetTime(1);
    renderer.Scan(*root, kStage);
    EXPECT_TRUE(renderer.Animating());
}

TEST_F(Damage, PicturesAndTextsAreScaledAndLaidOutOnceWhileTheyKeepTheirSize) {
    const QImage first = Full();
    // The counters only add up, so later checks compare against this reading instead of zero.
    const auto after1 = renderer.Misses();
    EXPECT_GT(after1.scaledSprites, 0u);
    EXPECT_GT(after1.textLayouts, 0u);
    const QImage second = Full();
    EXPECT_EQ(renderer.Misses().scaledSprites, after1.scaledSprites);
    EXPECT_EQ(renderer.Misses().textLayouts, after1.textLayouts);
    EXPECT_EQ(first, second);
    root->Find("panel")->position.x += 10;  // moved, not resized
    Full();
    EXPECT_EQ(renderer.Misses().scaledSprites, after1.scaledSprites);
    // A new width makes the scaled panel picture stale, and the new title its layout. Each counter
    // rises by exactly one, so the other pictures and texts still come from the caches.
    root->Find("panel")->size.x += 40;
    root->Find("title")->SetText("Lobby");
    Full();
    EXPECT_EQ(renderer.Misses().scaledSprites, after1.scaledSprites + 1);
    EXPECT_EQ(renderer.Misses().textLayouts, after1.textLayouts + 1);
}

TEST_F(Damage, TheWindowPaintsOnlyFramesWhereSomethingChanged) {
    // Declared before the device that uses the folder, so it is removed only after the device is
    // gone.
    QTemporaryDir dataDir;
    QtDevice::Options o;
    o.dataFolder = dataDir.path();
    QtDevice device(o);
    testing::ManualClock clock;
    MainLoop loop{clock};
    GameWindow window(assets, loop, device);
    window.resize(kW, kH);
    window.SetStage(root);
    window.show();
    // Showing the window queues events of its own, which are handled here so that they do not
    // disturb the counted frames.
    QCoreApplication::processEvents();  // shown on the offscreen screen
    // Moves the clock by a sixtieth of a second for each frame and returns how many of the frames
    // painted.
    auto frames = [&](int n) {
        const auto before = window.Paints();
        for (int i = 0; i < n; ++i) {
            clock.Set(clock.Now() + 1.0 / 60);
            window.Frame();
        }
        return window.Paints() - before;
    };
    // Lets the first painting of the stage pass uncounted.
    frames(3);
    EXPECT_EQ(frames(10), 0u) << "idle";
    // 0.25 seconds at 60 frames a second is 15 frames. At least 14 paints are asked for, which
    // leaves one for rounding at either end.
    loop.tweens().MoveBy(root->Find("red")->shared_from_this(), Vec2{100, 0}, 0.25);
    EXPECT_GE(frames(20), 14u) << "a tween of 15 frames draws every frame";
    EXPECT_EQ(frames(10), 0u) << "idle again once it ended";
    // Posted work runs in a turn of the loop, so the text changes within one of the frames counted
    // next.
    loop.Post([&] { root->Find("title")->SetText("Lobby"); });
    EXPECT_EQ(frames(5), 1u) << "one changed text, one paint";
    loop.Post([] {});
    EXPECT_EQ(frames(5), 0u) << "work that changed nothing paints nothing";
    // A held button is drawn pressed, and let go again.
    auto button = root->Find("blue");
    button->Button();
    // Blue's centre {260, -140} in stage coordinates, where y runs downwards: (900, 500), then
    // mapped to the window.
    const QPointF at = window.StageToWindow().map(QPointF(640 + 260, 360 + 140));
    QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the press is in effect for the first of the three
    // frames, and holding the button paints nothing more.
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_EQ(frames(3), 1u);
    // Qt gives the buttons still held after the event, hence none here, while the press lists the
    // left one.
    QMouseEvent release(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    EXPECT_EQ(frames(3), 1u);
}

}  // namespace
}  // namespace mirvo
