#include "fakes/BattleStageFixture.h"
#include "fakes/LiftedBytes.h"

#include "game/battle/anim/particle_descriptor_table.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_frame.h"
#include "game/battle/participants.h"
#include "game/battle/scene/battle_fragment_data.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/battle/stage/stage_shell.h"
#include "game/gfx/gfx_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace BattleStageTesting {
namespace {

constexpr u16 kA = 0x8000;
constexpr u16 kStart = 0x1000;

// The scene's frames as the modes see them: the drawn-frame count at each, and when to report a winner.
struct SceneFrames {
    std::vector<size_t> drawnAt; // game-state thread while the battle runs; read after it
    int winnerAt = 1;            // the scene frame (1-based) that reports side 2 the winner
    int pauseAt = 0;             // the scene frame that pauses the battle, 0 none
    int fillAt = 0;              // the scene frame that fills the list as far as the console's buffer held
    s32 remainingAfterFill = 0;
    std::array<u8, 2> firstSpecies{}; // the runtime copies' species at the first scene frame
    std::array<u16, 2> firstHp{};
    u8 firstPaletteRed = 0;      // colour 2's red at the first scene frame
    s16 firstDefaultChained = 0; // the default particle descriptor's chain flag then
    s8 firstGate = 0;            // the completion gate then
};
SceneFrames sFrames;

constexpr uintptr_t kFillMarker = 0x5EED5EED;

void CountSceneFrame(CameraNode*) {
    sFrames.drawnAt.push_back(FrameTesting::Recorder::Instance().Of(FrameTesting::Event::Draw).size());
    const int n = static_cast<int>(sFrames.drawnAt.size());
    if (n == 1) {
        for (int side = 0; side < 2; side++) {
            sFrames.firstSpecies[side] = gBattleParticipants.activeVorplin[side]->state.runtime.species;
            sFrames.firstHp[side] = gBattleParticipants.activeVorplin[side]->state.runtime.hp;
        }
        sFrames.firstPaletteRed = gParticlePalette.colors[2][0];
        sFrames.firstDefaultChained = gParticleDescriptors.defaultParticleDescriptor.chained;
        sFrames.firstGate = gBattleStageEntry.completionGate;
    }
    if (n == sFrames.pauseAt) {
        gBattleStageEntry.isPaused = 1;
    }
    if (n == sFrames.fillAt) {
        // The console's list held 8-byte commands: a frame of 7/8 of its buffer in commands, host-sized.
        const u32 commands = BATTLE_DISPLAY_LIST_UNITS / 8 * 7;
        for (u32 i = 0; i + 1 < commands; i++) {
            Gfx_Append(&gGfxBuffer.displayListHead, 0, 0);
        }
        Gfx_Append(&gGfxBuffer.displayListHead, 0, kFillMarker);
        sFrames.remainingAfterFill = Gfx_GetDisplayListRemaining();
    }
    if (n >= sFrames.winnerAt && gBattleSceneRecord.battleScene->winner == 0) {
        gBattleSceneRecord.battleScene->winner = 2;
    }
}

class BattleStageRun : public BattleStageTest {
protected:
    void SetUp() override {
        BattleStageTest::SetUp();
        sFrames = SceneFrames{};
        std::fill(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
                  std::end(gBattleSceneDispatch.battleSceneModeUpdates), &CountSceneFrame);
        PutCrin(0, 0, {.species = BattleTesting::kSpeciesFire, .hp = 90});
        PutCrin(1, 0, {.species = BattleTesting::kSpeciesWater, .hp = 70});
    }
    void TearDown() override {
        BattleSceneDispatch::Reset();
        BattleStageTest::TearDown();
    }

    int Count(const std::string& call) const {
        const std::vector<std::string> calls = mServices.Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    size_t IndexOf(const std::string& call) const {
        const std::vector<std::string> calls = mServices.Calls();
        return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }
};

TEST_F(BattleStageRun, AWinnerInTheFirstFrameEndsTheBattleOnceAfterTheFadeIn) {
    EXPECT_EQ(RunBattle(ScreenTesting::Pulses(0, 0, 0)), 0);
    EXPECT_EQ(gSessionContext.battleSides[0].won, 0);
    EXPECT_EQ(gSessionContext.battleSides[1].won, 1);
    EXPECT_EQ(Count("fade 30"), 1) << "the battle is reported once, though the scene runs on in the fade-out";
    // The scene ran through the 32-frame fade-in and the 16-frame fade-out.
    EXPECT_GE(sFrames.drawnAt.size(), 32u + 16u);
    const size_t font = IndexOf("fontinit 3,0");
    const size_t music = IndexOf("music 50");
    const size_t fade = IndexOf("fade 30");
    EXPECT_LT(font, music);
    EXPECT_LT(music, fade);
}

TEST_F(BattleStageRun, TheFirstSceneFrameSeesBothCreaturesRuntimeCopies) {
    RunBattle(ScreenTesting::Pulses(0, 0, 0));
    EXPECT_EQ(sFrames.firstSpecies, (std::array<u8, 2>{BattleTesting::kSpeciesFire, BattleTesting::kSpeciesWater}));
    EXPECT_EQ(sFrames.firstHp, (std::array<u16, 2>{90, 70}));
    // Two warm-up frames are still ahead of the gate, so a press held into a demo does not end it at once.
    EXPECT_EQ(sFrames.firstGate, -2);
}

TEST_F(BattleStageRun, TheSetUpReadsTheFragmentsDataBeforeTheFirstSceneFrame) {
    constexpr u32 kPalette = 0x80400000;
    constexpr u32 kDescriptors = 0x80401000;
    std::vector<u8> palette(PARTICLE_PALETTE_HEAD_BYTES);
    palette[6] = 77;
    std::vector<u8> descriptors(PARTICLE_DESCRIPTOR_CONSOLE_BYTES * PARTICLE_DESCRIPTOR_TABLE_ENTRIES);
    descriptors[3] = 1;
    Fakes::LiftedBytes lifted;
    lifted.Add(kPalette, palette);
    lifted.Add(kDescriptors, descriptors);
    lifted.Install();
    sBattleFragmentDataAddresses.particlePalette = kPalette;
    sBattleFragmentDataAddresses.particleDescriptors = kDescriptors;
    RunBattle(ScreenTesting::Pulses(0, 0, 0));
    sBattleFragmentDataAddresses = {};
    const u8 red = gParticlePalette.colors[2][0];
    gParticlePalette = {};
    ParticleDescriptorTable::Reset();

    EXPECT_EQ(sFrames.firstPaletteRed, 77);
    EXPECT_EQ(sFrames.firstDefaultChained, 1);
    EXPECT_EQ(red, 77);
}

struct ModeCase {
    s8 mode;
    const char* music;
    bool fades;
    bool waitsForAudio;
};

class BattleStageModes : public BattleStageRun, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BattleStageModes, PlayItsMusicAndItsTail) {
    const ModeCase& c = GetParam();
    gSessionContext.mode = c.mode;
    sFrames.winnerAt = 3;
    EXPECT_EQ(RunBattle(ScreenTesting::Pulses(0, 0, 0)), 0);
    EXPECT_EQ(Count(c.music), 1);
    EXPECT_EQ(Count("fade 30"), c.fades ? 1 : 0);
    EXPECT_EQ(Count("waitidle 0"), c.waitsForAudio ? 1 : 0);
    EXPECT_EQ(Count(c.mode == 4 ? "fontinit 4,0" : "fontinit 3,0"), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, BattleStageModes,
                         ::testing::Values(ModeCase{0, "music 50", true, false}, ModeCase{2, "music 50", true, false},
                                           ModeCase{3, "music 1", true, true}, ModeCase{4, "music 8", false, false},
                                           ModeCase{5, "music 50", true, true}, ModeCase{6, "music 11", true, true}));

TEST_F(BattleStageRun, PausedEachAPressStepsOneFrameAndStartResumes) {
    sFrames.pauseAt = 40;
    sFrames.winnerAt = 60;
    // A at frames 70, 80 and 90 (two frames held, one press each), Start at 110.
    RunBattle(ScreenTesting::Either(ScreenTesting::Pulses(kA, 70, 100, 10), ScreenTesting::Pulses(kStart, 110, 112)));
    ASSERT_EQ(sFrames.drawnAt.size() >= 60u, true);
    const size_t pausedAt = sFrames.drawnAt[39];
    int stepped = 0;
    for (size_t at : sFrames.drawnAt) {
        stepped += at > pausedAt && at < 110 ? 1 : 0;
    }
    EXPECT_EQ(stepped, 3) << "one scene frame per A press while paused";
    EXPECT_GE(sFrames.drawnAt[40], 70u) << "nothing ran between the pause and the first A";
    EXPECT_EQ(gSessionContext.battleSides[1].won, 1) << "Start resumed the battle until its winner";
}

struct ArenaCase {
    s8 mode;
    s8 round;
    s32 arena;
};

class BattleStageArenas : public BattleStageRun, public ::testing::WithParamInterface<ArenaCase> {};

TEST_P(BattleStageArenas, ComeFromTheModeAndTheRoundAndNameTheStage) {
    gSessionContext.mode = GetParam().mode;
    gSessionContext.roundOrDemoId = GetParam().round;
    RunBattle(ScreenTesting::Pulses(0, 0, 0));
    EXPECT_EQ(gBattleStageEntry.arenaIndex, GetParam().arena);
    EXPECT_EQ(gBattleStageShell.battleStageIndex, GetParam().arena) << "the backdrop goes by the arena";
}

// A round above 8 outside mode 0 keeps the arena the fragment started with.
INSTANTIATE_TEST_SUITE_P(Table, BattleStageArenas,
                         ::testing::Values(ArenaCase{0, 8, 0}, ArenaCase{1, 3, 1}, ArenaCase{2, -100, 1},
                                           ArenaCase{1, 7, 2}, ArenaCase{2, 8, 3}, ArenaCase{1, 9, 0}));

// The buffers are sized in the console's 8-byte commands; the host's are 16 bytes.
TEST_F(BattleStageRun, AFrameAsLargeAsTheConsolesListFits) {
    sFrames.fillAt = 5;
    sFrames.winnerAt = 6;
    RunBattle(ScreenTesting::Pulses(0, 0, 0));
    EXPECT_GE(sFrames.remainingAfterFill, 0);
    bool shown = false;
    for (const ScreenTesting::Frame& frame : DrawnFrames()) {
        shown = shown || std::any_of(frame.begin(), frame.end(), [](const Gfx& g) { return g.w1 == kFillMarker; });
    }
    EXPECT_TRUE(shown) << "the full frame was drawn, not cleared for running past its room";
}

} // namespace
} // namespace BattleStageTesting
