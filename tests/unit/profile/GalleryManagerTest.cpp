// The avatar picker: a picture of any size becomes a 256 x 256 avatar with its centre kept, in the data
// folder's avatar file and in the session; the profile update then sends it; a pick that ends without a
// picture says why in the screen's language and changes nothing.

#include <filesystem>
#include <fstream>

#include "FakePictures.h"
#include "LobbyFixture.h"
#include "mirvo/cipher/AesCryptor.h"
#include "mirvo/services/GalleryManager.h"

namespace mirvo {
namespace {

using testing::FakePictures;

// Checks the avatar picker at two levels: the crop and scale function on pictures painted in
// memory, and the whole pick driven through the profile editor's buttons. In the second kind a
// test puts an answer in pictures.next, clicks a button, advances the time and then compares the
// avatar file, the stored settings, the session g and the lobby's images. The fixture joins
// gallery manager, fake picture source and profile screen, and gives each test its own folder on
// disk. The colours are written as 0xRRGGBBAA, which is how PixelAt results are compared.
constexpr std::uint32_t kBlue = 0x2040C0FF, kRed = 0xD02020FF, kGreen = 0x20C040FF;

TEST(ScaleAndCrop, KeepsTheCentreOfAnyPicture) {
    struct Case {
        int w, h;
    };
    for (Case c : {Case{4000, 3000}, Case{3000, 4000}, Case{100, 50}, Case{256, 256}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The largest centred square. For 4000 x 3000 it is 3000, so 500 columns go on the left
        // and on the right; for 100 x 50 it is 50, which then has to be enlarged to 256.
        const int side = std::min(c.w, c.h);
        // Blue where the crop cuts, the centred square red with a green mark at its middle.
        PixelImage square = FakePictures::Filled(c.w, c.h, kBlue, side, kRed);
        // An eighth of the square stays about an eighth of the avatar, near 32 pixels from 112 to
        // 144, whatever the picture's size. For 100 x 50 the mark is 6 pixels, columns 47 to 52
        // and rows 22 to 27.
        const int mark = side / 8;
        for (int y = (c.h - mark) / 2; y < (c.h + mark) / 2; ++y)
            for (int x = (c.w - mark) / 2; x < (c.w + mark) / 2; ++x) {
                // Pixels lie row by row, four bytes each in the order red, green, blue, alpha; the
                // bytes written here have to spell kGreen.
                std::uint8_t* p = &square.rgba[(static_cast<std::size_t>(y) * c.w + x) * 4];
                p[0] = 0x20, p[1] = 0xC0, p[2] = 0x40, p[3] = 0xFF;
            }
        const PixelImage out = GalleryManager::ScaleAndCrop(square, 256, 256);
        ASSERT_EQ(out.width, 256);
        ASSERT_EQ(out.height, 256);
        ASSERT_EQ(out.rgba.size(), 256u * 256u * 4u);
        // A blue corner would mean that the crop was missing or off centre. The last two points
        // lie inside the square but outside the green mark, so they catch a mark that was scaled
        // too large.
        for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {60, 128}, {128, 200}})
            EXPECT_EQ(FakePictures::PixelAt(out, x, y), kRed) << x << "," << y;
        EXPECT_EQ(FakePictures::PixelAt(out, 128, 128), kGreen);
    }
    // A picture without pixels gives an empty result instead of a blank 256 x 256 one.
    EXPECT_TRUE(GalleryManager::ScaleAndCrop(PixelImage{}, 256, 256).empty());
}

// Runs the lobby with a real GalleryManager over a fake picture source. The manager holds a plain
// pointer to the fixture's pictures, so tests steer it by changing that member.
struct GalleryTest : LobbyTest {
    FakePictures pictures;
    GalleryManager* gallery = nullptr;
    std::filesystem::path dir;

    void SetUp() override {
        // The test's name in the path keeps tests of one run apart, and the folder is emptied
        // first in case an earlier run left an avatar file behind.
        dir = std::filesystem::temp_directory_path() /
              ("mirvo-gallery-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Set ahead of the base SetUp, so the data folder is already this one while the lobby
        // starts.
        device.dataFolder = dir.string();
        LobbyTest::SetUp();
        gallery = &app->Add<GalleryManager>(*app);
        gallery->pictures = &pictures;
        // The link goes both ways: the manager reports to the profile screen, and the screen's
        // album and camera buttons reach the manager through picker.
        gallery->lobbyScreen = &lobby->profile();
        lobby->profile().picker = gallery;
    }
    void TearDown() override {
        // The lobby is taken down first, so the folder is still there while it closes.
        LobbyTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string AvatarFile() const { return (dir / "MyAvatarPic.png").string(); }
};

TEST_F(GalleryTest, APickedPhotoBecomesTheAvatarAndIsSentWithTheProfile) {
    for (const char* kind : {"guestBtn", "fbBtn"}) {
        SCOPED_TRACE(kind);
        const bool social = std::string(kind) == "fbBtn";
        Set(store, keys::userLastClickedBtnType, kind);
        // Clears what the previous round stored, so that the values checked below come from this
        // round's pick.
        store.DeleteKey(keys::isSetFBCustomAvatar.name);
        store.DeleteKey(keys::FBCustomAvatarUrl.name);
        store.DeleteKey(keys::isSetCustomAvatar.name);
        g->myAvatar = Picture{"GuestProfilePic_2", {}};
        // The red square is as high as the picture, with 500 blue columns on either side. The red
        // pixel at 0,0 of the saved file therefore proves the crop.
        pictures.next = {PickReason::Picked, FakePictures::Filled(4000, 3000, kBlue, 3000, kRed),
                         "/pics/a.jpg"};
        // With a built-in picture as avatar the ring is on; asserting that first gives meaning to
        // the later check that the pick switched it off.
        lobby->profile().ShowUpdateProfilePopup();
        ASSERT_TRUE(Shown("goldenRingForUpdateProfilePopup"));
        const int before = Requests("me/profile");
        Click("updateProfileAlbumBtn");
        EXPECT_EQ(pictures.lastSource, PictureSource::Album);
        // Lets the loop run briefly, so that an answer delivered after the click has been handled.
        Advance(0.05);

        // The avatar file inside the data folder, 256 x 256.
        std::ifstream in(AvatarFile(), std::ios::binary);
        ASSERT_TRUE(in) << AvatarFile();
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto saved = pictures.Decode(bytes);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->width, 256);
        EXPECT_EQ(saved->height, 256);
        EXPECT_EQ(FakePictures::PixelAt(*saved, 0, 0), kRed);
        EXPECT_EQ(Get(store, keys::myAvatarPath), AvatarFile());
        EXPECT_EQ(gallery->texPath, AvatarFile());
        EXPECT_EQ(Get(store, keys::isSetCustomAvatar), 1);
        EXPECT_EQ(Get(store, keys::isSetFBCustomAvatar), social ? 1 : 0);
        // For a social user the setting holds the path of the local file; for a guest it stays
        // empty.
        EXPECT_EQ(Get(store, keys::FBCustomAvatarUrl), social ? AvatarFile() : "");

        // The session's avatar, on the lobby's pictures; the ring is off.
        EXPECT_EQ(g->myAvatarTexture.bytes, bytes);
        // The sprite's name is the key under which the lobby finds the picture's bytes, so it must
        // not be empty.
        EXPECT_FALSE(g->myAvatar.sprite.empty());
        EXPECT_EQ(g->downloadedPictures[g->myAvatar.sprite], bytes);
        EXPECT_EQ(lobby->Find("updateProfilePic")->image->sprite, g->myAvatar.sprite);
        EXPECT_EQ(lobby->Find("userProfilePicLobbyScreen")->image->sprite, g->myAvatar.sprite);
        EXPECT_FALSE(Shown("goldenRingForUpdateProfilePopup"));

        // Saving the editor sends the PNG as Base64 instead of a picture's name.
        Click("updateProfileSaveBtn");
        ASSERT_EQ(Requests("me/profile"), before + 1);
        const HttpRequest& r = http.sent.back();
        std::string avatar;
        for (const auto& [k, v] : r.form)
            if (k == "avatar") avatar = v;
        EXPECT_EQ(avatar, Base64Encode(bytes));
        EXPECT_EQ(TextOf("successPopupMsgText"), g->GetLangMessage("profile_update"));
        // The success message above came without any reply. The unanswered request is dropped so
        // that it does not reach into the next round.
        http.pending.clear();
        lobby->HideSuccessPopup();
    }
}

TEST_F(GalleryTest, APickWithoutAPictureSaysWhyInTheScreensLanguageAndChangesNothing) {
    struct Case {
        const char* button;
        PickReason reason;
        const char* code;  // empty: no message
    };
    const Case cases[] = {
        {"updateProfileCameraBtn", PickReason::NoCamera, "no_camera"},
        {"updateProfileAlbumBtn", PickReason::NotAPicture, "picture_not_supported"},
        {"updateProfileAlbumBtn", PickReason::TooLarge, "picture_too_large"},
        {"updateProfileAlbumBtn", PickReason::Unreadable, "picture_unreadable"},
        {"updateProfileAlbumBtn", PickReason::Cancelled, ""},
    };
    g->myLangCode = "hd";
    Set(store, keys::currentGuestProfilePicValue, "GuestProfilePic_2");
    g->myAvatar = Picture{"GuestProfilePic_2", {}};
    lobby->profile().ShowUpdateProfilePopup();
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.reason));
        // A path comes with the failed picks too, so a handler that took a path for success would
        // fail here.
        pictures.next = {c.reason, {}, "/pics/x"};
        Click(c.button);
        Advance(0.05);
        // In Hindi, the screen's language.
        const std::string expected = c.code[0] ? g->langMessagesDictionary["hd"][c.code] : "";
        if (c.code[0]) {
            // If both languages had the same text, a message in the wrong language would go
            // unnoticed.
            EXPECT_NE(expected, g->langMessagesDictionary["en"][c.code]);
        }
        EXPECT_EQ(TextOf("updateUserProfileAlertText"), expected);
        EXPECT_FALSE(std::filesystem::exists(AvatarFile()));
        EXPECT_FALSE(store.HasKey(keys::isSetCustomAvatar.name));
        EXPECT_FALSE(store.HasKey(keys::myAvatarPath.name));
        EXPECT_EQ(g->myAvatar.sprite, "GuestProfilePic_2");
        EXPECT_FALSE(lobby->profile().isUserNameEdit);
        // Outlasts the alert. Otherwise the message for the unreadable picture would still stand
        // when the cancelled pick expects an empty text.
        Advance(4.1);
    }
}

TEST_F(GalleryTest, AnAvatarFileThatCannotBeWrittenChangesNoSetting) {
    // Neither of these folders exists, so opening the file for writing fails. The change comes
    // after SetUp and still counts, because the folder is looked up when the picture is saved.
    device.dataFolder = (dir / "missing" / "folder").string();
    // A valid picture, so that the write is the one step that can fail.
    pictures.next = {PickReason::Picked, FakePictures::Filled(300, 300, kRed), ""};
    lobby->profile().ShowUpdateProfilePopup();
    Click("updateProfileAlbumBtn");
    Advance(0.05);
    EXPECT_FALSE(store.HasKey(keys::myAvatarPath.name));
    EXPECT_FALSE(store.HasKey(keys::isSetCustomAvatar.name));
    EXPECT_EQ(TextOf("updateUserProfileAlertText"), g->GetLangMessage("avatar_not_saved"));
}

}  // namespace
}  // namespace mirvo
