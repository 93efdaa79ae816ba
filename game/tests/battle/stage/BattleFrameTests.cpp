/*
 * Runs one whole battle frame through BattleScene_UpdateFrame and checks its outcome from the
 * words left in the display list and from the session records. The fixture builds the smallest
 * battle that can draw a backdrop, a wipe and a faint stamp, all through globals. Those globals
 * are saved first and put back afterwards, so the order of the steps in SetUp matters.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/battle_frame.h"
#include "game/battle/battle_scene.h"
#include "game/battle/participants.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/stage/stage_shell.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/records/session_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace BattleFrameTesting {

using UiTesting::ListCapture;
using UiTesting::Word;

// The fixture shares its name with the global BattleFrame, so the resets inside it need the
// leading :: to reach the global one.
class BattleFrame : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedSession = gSessionContext;
        mSavedParticipants = {gBattleParticipants.activeVorplin[0], gBattleParticipants.activeVorplin[1]};
        gBattleParticipants.activeVorplin[0] = gBattleParticipants.activeVorplin[1] = nullptr;
        // Zeroed after the copy is taken and before the pointers below are filled in; a later
        // memset would wipe the team member pointer and the counts again.
        std::memset(&gSessionContext, 0, sizeof gSessionContext);
        ::BattleStage::Reset();
        ::StripWipe::Reset();
        ::BattleFrame::Reset();
        ::BattleStageEntry::Reset();
        gBattleStageEntry.session = &gSessionContext;
        gBattleStageEntry.battleSides = gSessionContext.battleSides;
        mCamera.viewport = {nullptr, 0, 0, 320, 240};
        mScene.camera = &mCamera;
        mScene.mode = SCENE_MODE_TURN;
        mScene.transitionStep = 1;
        gBattleSceneRecord.battleScene = &mScene;
        // Stage 1 with a texture and a full viewport lets the backdrop draw. The scale is not set
        // here, so the test relies on the reset leaving it at exactly one.
        gBattleStageShell.battleStageIndex = 1;
        gBattleStageShell.stageBackdropTextures[0] = mTexture.data();
        TeamRoster& roster = gSessionContext.trainerSlots[0];
        roster.numberOfVorplinBrought = 1;
        gSessionContext.battleSides[0].tagTeamSize = 1;
        gSessionContext.battleSides[0].teamMember[0] = &roster;
    }
    void TearDown() override {
        gSessionContext = mSavedSession;
        gBattleParticipants.activeVorplin[0] = mSavedParticipants[0];
        gBattleParticipants.activeVorplin[1] = mSavedParticipants[1];
        BattleSceneRecord::Reset();
        ::BattleStage::Reset();
        ::StripWipe::Reset();
        ::BattleFrame::Reset();
        ::BattleStageEntry::Reset();
        gBattleAnimQueue.battleAnimCamera = nullptr; // the frame handed the effects this test's camera
    }

    static size_t IndexOf(const std::vector<Word>& words, uintptr_t w0) {
        for (size_t i = 0; i < words.size(); i++) {
            if (words[i].w0 == w0) {
                return i;
            }
        }
        // Not found gives the size, which the ASSERT_LT checks catch before the two positions are
        // compared.
        return words.size();
    }

    Fakes::FrameArena mArena{4096};
    BattleScene mScene{};
    CameraNode mCamera{};
    std::array<u32, 256> mTexture{};
    SessionContext mSavedSession{};
    std::array<ActiveVorplin*, 2> mSavedParticipants{};
};

TEST_F(BattleFrame, DrawsTheBackdropBeforeTheHudsWipeAndStampsFaintsLast) {
    BattleScene_SetStripWipeState(STRIP_WIPE_CLOSING, 30);
    gSessionContext.trainerSlots[0].vorplinPicked[0].hp = 0;
    mScene.winner = 2;
    EXPECT_EQ(BattleScene_UpdateFrame(), 2);
    const std::vector<Word> words = ListCapture::Between(mArena.Start(), gGfxBuffer.displayListHead);
    // 0x00530001 is the first word the backdrop writes and 0x00500001 the first of the wipe, so
    // comparing their positions compares the drawing order.
    const size_t backdrop = IndexOf(words, 0x00530001);
    const size_t wipe = IndexOf(words, 0x00500001);
    ASSERT_LT(backdrop, words.size());
    ASSERT_LT(wipe, words.size());
    EXPECT_LT(backdrop, wipe);
    EXPECT_EQ(gSessionContext.trainerSlots[0].vorplinPicked[0].faintBatch, 1);
    // Numbering starts at 1: the faint takes 1 and the counter moves on to 2.
    EXPECT_EQ(gBattleStageShell.faintBatchCounter, 2);
}

} // namespace BattleFrameTesting
