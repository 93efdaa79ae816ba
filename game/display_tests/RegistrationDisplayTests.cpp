#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "game/modes/registration/registration.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace RegistrationPicture {

constexpr u32 kRegW = 640;
constexpr u32 kRegH = 480;
constexpr u16 kRegA = 0x8000;
constexpr u16 kRegB = 0x4000;
constexpr size_t kRegMorphPicture = 120; // registering: the cursor's row above, the morph row below

// The registration overlay on the whole frame machinery, each frame drawn by the real interpreter and read back.
class RegistrationDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    RegistrationDisplay() : ScreenPictureTest("quenlow-registration-gl", kRegW, kRegH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
        mServices.audio.Table().playMoveSound = [](u32, u32, u32) { return 0; };
        // What the save holds after is the screen tests' concern; here the write goes nowhere.
        mServices.link.Table().deckOpenAndSetName = [](s32, s32, s32, const u8*, const u8*, s32) -> DeckHandle* {
            return nullptr;
        };
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x2345, .name = "RED"};
        mServices.link.ports[1].partyCount = 2;
        BattleCrin crin{};
        crin.species.id = 25;
        crin.level = 12;
        mServices.link.parties[1] = {crin, crin};
        gSessionSetup.activeTobikPort = 1;
    }
};

// The player registers the cartridge's party: mid-morph the screen shows the cartridge's row and the team panel
// below it in the overlay's colours.
TEST_F(RegistrationDisplay, RegisteringShowsTheMorphRow) {
    mWanted = {kRegMorphPicture};
    s32 result = 0;
    RunScreens(
        [&] {
            VorpIcon_StartThread(); // the icons' model loads, as the game starts it at boot
            Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
            StageContext* stage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
            stage->fadeMode = STAGE_FADE_CLEAR;
            StageContext_Activate(stage);
            result = Registration_Init(0, 0);
        },
        [](size_t frame) -> u16 {
            for (const auto& [at, button] : std::vector<std::pair<size_t, u16>>{
                     {30, kRegA}, {60, kRegA}, {90, kRegA}, {180, kRegA}, {220, kRegB}}) {
                if (frame >= at && frame < at + 2) {
                    return button;
                }
            }
            return 0;
        });
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    ASSERT_EQ(mPictures.count(kRegMorphPicture), 1u);
    const GlTest::Picture& picture = mPictures.at(kRegMorphPicture);
    const Color_RGBA8 trainer = gRegistrationData.trainerPanel;
    const Color_RGBA8 team = gRegistrationData.teamPanel;
    // The cursor's row at (54, 98): its trainer panel; the morph row at (54, 330): an empty cell of its team panel.
    EXPECT_TRUE(GlTest::Near(picture.At(54 + 120, 98 + 40), trainer.r, trainer.g, trainer.b)) << "trainer panel";
    EXPECT_TRUE(GlTest::Near(picture.At(54 + 136 + 2 * 132 + 60, 330 + 75), team.r, team.g, team.b)) << "team cell";
    EXPECT_TRUE(Fakes::MatchesGolden("RegistrationMorph", picture.Rgba(), GlTest::PictureTolerance(kRegW, kRegH)));
}

// The register list opened and left again; each frame notes whether its list renders into a 40 x 40 picture (an
// icon) before the picture is drawn.
class RegistrationIconFrames : public RegistrationDisplay {
protected:
    static constexpr size_t kOpenList = 30;
    static constexpr size_t kLeaveList = 90;

    void SetUp() override {
        RegistrationDisplay::SetUp();
        if (IsSkipped()) {
            return;
        }
        sIconFrames.clear();
        sSelf = this;
        Port::OsHooks hooks = Port::Hooks();
        hooks.runGameFrame = [](void* dl, bool) {
            sIconFrames.push_back(RendersIntoAnIcon(static_cast<const Gfx*>(dl)));
            sSelf->Draw(static_cast<Rastra::RastraGfx*>(dl));
            FrameTesting::Recorder::Instance().Add(FrameTesting::Event::Draw, dl);
        };
        Port::SetOsHooks(hooks);
    }

    void TearDown() override {
        RegistrationDisplay::TearDown();
        sSelf = nullptr;
    }

    static bool RendersIntoAnIcon(const Gfx* g) {
        for (size_t n = 0; n < kMaxCommands && (g->w0 >> 24) != 0xDF; n++, g++) {
            if ((g->w0 & 0xFF000000) == GfxWords::kColorImage && (g->w0 & 0xFFF) == kIconSide - 1) {
                return true;
            }
        }
        return false;
    }

    static constexpr size_t kMaxCommands = 200000;
    static constexpr uintptr_t kIconSide = 40;
    static inline std::vector<bool> sIconFrames;
    static inline RegistrationIconFrames* sSelf = nullptr;
};

// While the register list's creature icons render, one a frame after the list has opened, the list stays on the
// screen in every frame: its first row's trainer panel is seen in each.
TEST_F(RegistrationIconFrames, TheTeamListStaysOnScreenWhileItsIconsRender) {
    for (size_t f = kOpenList; f < kLeaveList; f++) {
        mWanted.insert(f);
    }
    s32 result = 0;
    RunScreens(
        [&] {
            VorpIcon_StartThread();
            Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
            StageContext* stage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
            stage->fadeMode = STAGE_FADE_CLEAR;
            StageContext_Activate(stage);
            result = Registration_Init(0, 0);
        },
        ScreenTesting::Either(ScreenTesting::Pulses(kRegA, kOpenList, kOpenList + 2),
                              ScreenTesting::Pulses(kRegB, kLeaveList, kLeaveList + 60, 30)));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    const Color_RGBA8 trainer = gRegistrationData.trainerPanel;
    // The list at (48, 92), its first row at (54, 114).
    auto listShown = [&](const GlTest::Picture& p) {
        return GlTest::Near(p.At(54 + 120, 114 + 40), trainer.r, trainer.g, trainer.b);
    };
    size_t opened = 0;
    for (const auto& [frame, picture] : mPictures) {
        if (listShown(picture)) {
            opened = frame;
            break;
        }
    }
    ASSERT_NE(opened, 0u) << "the list never showed";
    int iconFrames = 0;
    for (const auto& [frame, picture] : mPictures) {
        if (frame <= opened || frame >= sIconFrames.size() || !sIconFrames[frame]) {
            continue;
        }
        iconFrames++;
        EXPECT_TRUE(listShown(picture)) << "frame " << frame << ", an icon rendered";
    }
    EXPECT_GT(iconFrames, 0) << "no icon rendered while the list was open";
}

} // namespace RegistrationPicture
