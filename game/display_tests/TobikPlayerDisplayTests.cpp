#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/TobikPlayerArt.h"
#include "fakes/TobikPlayerGameState.h"

#include "port/capture/cpu_frames.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace TobikPlayerPicture {

using namespace TobikPlayerGame;
namespace Art = Fakes::TobikPlayerArt;

constexpr u32 kW = kTobikPictureWidth;
constexpr u32 kH = kTobikPictureHeight;

// The handheld player played through its game state on a made-up cartridge, with the pictures, glyph lists and
// palettes of its screens made up in the lifted game data. The pictures a test looks at go to the screen the way
// the program shows a picture the processor drew (a display list of textured strips), are drawn by the real
// interpreter into an OpenGL window and read back.
class TobikPlayerDisplay : public PlayerGameState {
protected:
    void SetUp() override {
        PlayerGameState::SetUp();
        // As the program runs: the strips that show a picture the processor drew copy the picture onto itself.
        Env("PORT_DRAW_FB_SELF_COPIES", "1");
        mSession = std::make_unique<GlTest::GlSession>(kW, kH);
        REQUIRE_GL(*mSession);
        sSelf = this;
        Port::OsHooks hooks = Port::Hooks();
        hooks.runFrame = [](void* dl) { sSelf->Draw(static_cast<Rastra::RastraGfx*>(dl)); };
        Port::SetOsHooks(hooks);
    }
    void TearDown() override {
        PlayerGameState::TearDown();
        mSession.reset();
        sSelf = nullptr;
    }

    // What the screen shows now: the picture the player swapped to last, presented the way the program shows a
    // picture the processor drew, drawn and read back. Main thread, while the pad script looks at that picture.
    PlayedPicture OnScreen() {
        void* shown = nullptr;
        {
            std::lock_guard lock(Port::Os::gSwapLock);
            shown = Port::Os::gSwap.current;
        }
        mScreen.clear();
        Port::Capture::PresentCpuFrame(shown, false, 1.0f, false);
        EXPECT_EQ(mScreen.size(), size_t{kW} * kH) << "the picture reached the screen";
        // In the console's byte order, as the player's own images hold it.
        PlayedPicture picture(mScreen.size());
        for (size_t i = 0; i < mScreen.size(); i++) {
            picture[i] = __builtin_bswap16(mScreen[i]);
        }
        return picture;
    }

    // Main thread: the list that shows the picture, drawn and read back.
    void Draw(Rastra::RastraGfx* dl) {
        Rastra::Interpreter& gfx = *mSession->mGfx;
        gfx.StartFrame();
        gfx.Run(dl, mNoReplacements);
        mScreen.assign(size_t{kW} * kH, 0);
        mSession->mApi.ReadFramebufferToCPU(gfx.mTargets.mGameFb, kW, kH, mScreen.data());
        gfx.EndFrame();
    }

    // The made-up cartridge with every piece of the screens' game data.
    void PutArtCartridge() {
        PutCartridge(PlayedPatternProgram(), [](Fakes::LiftedBytes& lifted) { Art::AddScreenArt(lifted); });
    }

    static Fakes::RgbaImage Rgba(const PlayedPicture& picture) {
        std::vector<uint16_t> pixels(picture.size());
        for (size_t i = 0; i < picture.size(); i++) {
            pixels[i] = __builtin_bswap16(picture[i]);
        }
        return GlTest::ToRgba(pixels, kW);
    }

    // Pixels in the rectangle whose colour is `colour` in its three 5-bit channels.
    static int CountColour(const PlayedPicture& picture, int x0, int y0, int x1, int y1, u16 colour) {
        int count = 0;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                count += (PlayedPixel(picture, x, y) & 0xFFFE) == (colour & 0xFFFE) ? 1 : 0;
            }
        }
        return count;
    }

    // The first row at or below `from` whose pixel at column x is `colour`, or -1.
    static int RowOf(const PlayedPicture& picture, int x, int from, u16 colour) {
        for (int y = from; y < static_cast<int>(kH); y++) {
            if ((PlayedPixel(picture, x, y) & 0xFFFE) == (colour & 0xFFFE)) {
                return y;
            }
        }
        return -1;
    }

    static inline TobikPlayerDisplay* sSelf = nullptr;
    Fakes::TemporaryFolder mTemp{"quenlow-tobik-player-gl"};
    GlTest::GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlTest::GlSession> mSession;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
    std::vector<uint16_t> mScreen;
};

// The player runs the cartridge with the status strip under it, opens the pause menu with C-up, moves to Quit,
// picks it and confirms the question: the strip's bar and C-up icon, the menu's title, items, cursor and help, and
// the question with its answers show in the pictures and colours of the game data.
TEST_F(TobikPlayerDisplay, TheStatusStripPauseMenuAndQuitQuestionShowTheGameDataArt) {
    PutArtCartridge();
    size_t runningAt = 0;
    size_t frame = 0;
    PlayedPicture running;
    PlayedPicture menu;
    PlayedPicture onQuit;
    PlayedPicture question;
    RunPlayerState([&](const PlayedPicture& picture) -> u16 {
        frame++;
        if (runningAt == 0) {
            runningAt = PlayedShowsPattern(picture) ? frame : 0;
            return 0;
        }
        const size_t t = frame - runningAt;
        if (t == 50) {
            running = OnScreen();
        } else if (t == 88) {
            menu = OnScreen();
        } else if (t == 95) {
            onQuit = OnScreen();
        } else if (t == 104) {
            question = OnScreen();
        }
        return PlayedQuitPresses(t, 60);
    });
    ASSERT_NE(runningAt, 0u) << "the cartridge ran";
    ASSERT_FALSE(question.empty()) << "only " << frame << " pictures";
    EXPECT_EQ(sPlayedExitCode, TOBIK_EXIT_QUIT);

    // The strip (tier 0): the bar in the edition's colour from column 103, the C-up icon at column 107.
    const int stripTop = RowOf(running, 150, 180, Art::kEditionColours[0]);
    ASSERT_GE(stripTop, 0) << "the bar in the colour of game 1";
    EXPECT_GT(CountColour(running, 103, stripTop, 183, stripTop + 16, Art::kEditionColours[0]), 400);
    EXPECT_EQ(CountColour(running, 107, stripTop + 2, 119, stripTop + 14, Art::PieceColour(TOBIK_ART_C_UP_ICON)), 144);
    EXPECT_TRUE(Fakes::MatchesGolden("TobikPlayerRunning", Rgba(running), GlTest::PictureTolerance(kW, kH)));

    // The menu: Continue in the chosen palette with the cursor beside it, the other items in the normal one, and
    // Continue's help; after Down, Quit is the chosen one.
    EXPECT_GT(CountColour(menu, 48, 32, 108, 44, Art::PaletteInk(1)), 0) << "the title";
    EXPECT_GT(CountColour(menu, 40, 58, 112, 70, Art::PaletteInk(8)), 0) << "Continue, chosen";
    EXPECT_GT(CountColour(menu, 40, 76, 88, 88, Art::PaletteInk(10)), 0) << "Quit";
    EXPECT_GT(CountColour(menu, 40, 94, 124, 106, Art::PaletteInk(10)), 0) << "Help & config";
    EXPECT_EQ(CountColour(menu, 30, 59, 38, 67, Art::PieceColour(TOBIK_ART_CURSOR_MARK)), 64) << "the cursor";
    EXPECT_GT(CountColour(menu, 16, 130, 136, 152, Art::PaletteInk(2 + TOBIK_TEXT_CONTINUE_HELP % 3)), 0)
        << "Continue's help";
    EXPECT_EQ(CountColour(onQuit, 40, 58, 112, 70, Art::PaletteInk(8)), 0);
    EXPECT_GT(CountColour(onQuit, 40, 76, 88, 88, Art::PaletteInk(8)), 0) << "Quit, chosen";
    EXPECT_EQ(CountColour(onQuit, 30, 77, 38, 85, Art::PieceColour(TOBIK_ART_CURSOR_MARK)), 64);
    EXPECT_TRUE(Fakes::MatchesGolden("TobikPlayerPauseMenu", Rgba(menu), GlTest::PictureTolerance(kW, kH)));

    // The question in place of the help, "Yes" chosen.
    EXPECT_GT(CountColour(question, 16, 130, 146, 152, Art::PaletteInk(5)), 0) << "the question";
    EXPECT_GT(CountColour(question, 40, 176, 76, 188, Art::PaletteInk(8)), 0) << "Yes, chosen";
    EXPECT_GT(CountColour(question, 104, 176, 128, 188, Art::PaletteInk(10)), 0) << "No";
    EXPECT_TRUE(Fakes::MatchesGolden("TobikPlayerQuitQuestion", Rgba(question), GlTest::PictureTolerance(kW, kH)));
}

// The cartridge comes out while the game's save goes back to it, block by block: the "could not save" and
// connector texts of the game data show until it has been out for 30 frames and is back, and the game then runs on
// and its save arrives whole.
TEST_F(TobikPlayerDisplay, APulledCartridgeShowsTheRecoveryTexts) {
    constexpr size_t kSaveAt = 40;
    PutArtCartridge();
    size_t runningAt = 0;
    size_t frame = 0;
    size_t pulledAt = 0;
    PlayedPicture recovery;
    PlayedPicture resumed;
    RunPlayerState([&](const PlayedPicture& picture) -> u16 {
        frame++;
        if (runningAt == 0) {
            runningAt = PlayedShowsPattern(picture) ? frame : 0;
            return 0;
        }
        const size_t t = frame - runningAt;
        // Once the game saved, the saving indicator's picture in the strip: the write-back has begun. (The loading
        // indicator shows the same picture while the banks stream in, before.)
        if (pulledAt == 0 && t > kSaveAt &&
            CountColour(picture, 150, 180, 166, kH, Art::PieceColour(TOBIK_ART_ACCESS_PICTURE)) > 0) {
            Port::Dovel::SetPulledForTesting(0, true);
            pulledAt = t;
        }
        if (pulledAt != 0 && t == pulledAt + 20) {
            recovery = OnScreen();
        } else if (pulledAt != 0 && t == pulledAt + 40) {
            Port::Dovel::SetPulledForTesting(0, false);
        } else if (pulledAt != 0 && t == pulledAt + 70) {
            resumed = OnScreen();
        }
        if (t >= kSaveAt && t < kSaveAt + 2) {
            return kPlayedA; // the game saves
        }
        // Without a saving indicator to pull the cartridge at, the player is quit all the same.
        return PlayedQuitPresses(t, pulledAt != 0 ? pulledAt + 100 : kSaveAt + 200);
    });
    ASSERT_NE(runningAt, 0u) << "the cartridge ran";
    ASSERT_NE(pulledAt, 0u) << "no saving indicator in " << frame << " pictures";
    ASSERT_NE(sPlayedExitCode, TOBIK_EXIT_CHECK) << "pulled at " << pulledAt << ", while nothing was being written";
    ASSERT_FALSE(resumed.empty()) << "only " << frame << " pictures";
    EXPECT_EQ(sPlayedExitCode, TOBIK_EXIT_QUIT);

    EXPECT_GT(CountColour(recovery, 100, 40, 220, 52, Art::PaletteInk(8)), 0) << "could not save";
    EXPECT_GT(CountColour(recovery, 40, 96, 260, 130, Art::PaletteInk(9)), 0) << "clean the connector";
    EXPECT_EQ(CountColour(recovery, 60, 160, 240, 170, Art::PaletteInk(11)), 0) << "not the wrong-cartridge text";
    EXPECT_TRUE(Fakes::MatchesGolden("TobikPlayerCouldNotSave", Rgba(recovery), GlTest::PictureTolerance(kW, kH)));

    EXPECT_TRUE(PlayedShowsPattern(resumed)) << "the game runs on";
    EXPECT_EQ(CountColour(resumed, 40, 96, 260, 130, Art::PaletteInk(9)), 0);
    const Bytes saved = ReadBytes(mFolder.File("cart.sav"));
    ASSERT_EQ(saved.size(), mSave.size());
    for (int block = 0; block < kPlayedSavedBlocks; block++) {
        EXPECT_EQ(saved[kPlayedSavedAt + block * 0x100], kPlayedSavedByte) << "block " << 8 + block;
    }
}

} // namespace TobikPlayerPicture
