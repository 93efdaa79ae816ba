/*
 * Runs the vs scene from start to end through VsScene_Run with its frame hooks swapped for
 * recorders, then compares the session, the save data and the logged service calls with what a
 * round should leave behind. A test stages a finished round with Round, fills mScript.answers with
 * the presses for the continue prompt and calls Run. During the scene RunPoll feeds those presses
 * to player 1's controller, while the other hooks note the opened sets and requested opponents in
 * the same script. The last two tests skip the scene and call its set helpers directly.
 */
#include "fakes/AudioServices.h"
#include "fakes/SaveServices.h"
#include "fakes/ScopedEnv.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/models/model_animation_events.h"
#include "game/modes/session_setup.h"
#include "game/modes/vs_scene/vs_scene.h"
#include "game/runtime/memory/memory_main.h"
#include "game/save/save_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// The player's presses, one per frame on which the continue prompt is up; the frames shown and the rounds whose
// opponent was asked for.
struct RunScript {
    // One entry is used up per prompt frame, so a 0 stands for a frame without a press. Once the
    // deque is empty, further prompt frames also read 0.
    std::deque<u16> answers;
    s32 frames = 0;
    s32 promptFrames = 0;
    std::vector<s32> opponentRounds;
    std::vector<s32> openedRounds;
};
// The frame hooks capture nothing, so they reach the running test's script through this pointer.
// It is valid between SetUp and TearDown.
RunScript* sRunScript = nullptr;

// A prompt that asks for more than scripted is a failed test, not a hang: A then ends it.
constexpr s32 kRunPromptLimit = 1000;

// Writes buttonPressed on each poll, also outside the prompt, so a press lasts for a single poll.
// With the answers {0x0100, 0x8000} the first prompt frame reads 0x0100, the second 0x8000 and
// later ones 0. The limit is tested before the answers, so prompt frame 1001 presses A even if
// scripted presses remain.
void RunPoll() {
    u16 pressed = 0;
    if (Tournament_PromptIsUp() != 0) {
        if (++sRunScript->promptFrames > kRunPromptLimit) {
            pressed = 0x8000;
        } else if (!sRunScript->answers.empty()) {
            pressed = sRunScript->answers.front();
            sRunScript->answers.pop_front();
        }
    }
    gPlayer1Controller->buttonPressed = pressed;
}

class VsSceneRun : public ::testing::Test {
protected:
    static constexpr u16 kA = 0x8000;
    static constexpr u16 kRight = 0x0100;

    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mSram = std::make_unique<SaveSram>();
        gSaveData.saveBuffer = mSram.get();
        sRunScript = &mScript;
        // The draw hook counts one frame per call, while the hook that takes n adds them in one
        // go, so long waits cost no time. The opponent hook reads roundOrDemoId at the moment of
        // the call, which shows whether the round had already advanced by then.
        const VsSceneFrames frames = {
            [](s32 round) { sRunScript->openedRounds.push_back(round); },
            [] {},
            RunPoll,
            [](VsSceneDraw) { sRunScript->frames++; },
            [](s32 n) { sRunScript->frames += n; },
            [](SessionContext* s) { sRunScript->opponentRounds.push_back(s->roundOrDemoId); }};
        VsScene_SetFrames(&frames);
        // Stands in for the writer of the continue record and keeps its key values as
        // "mode,selection,round,count" for a plain string comparison.
        mSave.Table().writeContinueData = [](const SaveContinueSession* r, const TobikSavePortSnapshot*, BattleCrin*,
                                             s32 count) {
            sContinueWrites.push_back(std::to_string(r->mode) + "," + std::to_string(r->modeSelection) + "," +
                                      std::to_string(r->round) + "," + std::to_string(count));
        };
        // The list is static because the capture-free lambda above fills it, so it outlives a test
        // and must be emptied here.
        sContinueWrites.clear();
        SessionContext& s = gSessionContext;
        s = SessionContext{};
        // Slots 0 and 2 hold the single trainer of side 0 and side 1. Slots 1 and 3 stay empty, as
        // both sides have a tagTeamSize of 1.
        for (s32 t : {0, 2}) {
            s.trainerSlots[t].rosterInfo = &s.rosterInfo[t];
            s.rosterInfo[t].numberOfVorplinCanBePicked = 3;
            s.trainerSlots[t].numberOfVorplinBrought = 3;
            // Both teams start alike: three creatures with ids 10 to 12, full HP and a faintBatch
            // of 0. A test that wants damage or crosses changes vorplinPicked afterwards.
            for (s32 k = 0; k < 3; k++) {
                BattleCrin& c = s.trainerSlots[t].vorplinPicked[k];
                c.species.id = static_cast<u8>(10 + k);
                c.hp = c.maxHp = 100;
                // This is a copy, so a later change to vorplinPicked does not reach the roster's
                // battleCrin.
                s.rosterInfo[t].battleCrin[k] = c;
            }
        }
        s.battleSides[0].tagTeamSize = 1;
        s.battleSides[0].teamMember[0] = &s.trainerSlots[0];
        s.battleSides[1].tagTeamSize = 1;
        s.battleSides[1].teamMember[0] = &s.trainerSlots[2];
        s.teamTobikPort = SESSION_NO_PORT;
    }
    void TearDown() override {
        // mSram still owns the buffer and frees it after this method, so the global pointer has to
        // go first.
        gSaveData.saveBuffer = nullptr;
        sRunScript = nullptr;
        Game::Reset();
    }
    // Puts the session in the state a finished battle leaves. The two won flags are opposites, so
    // a draw cannot be staged, and ruleCategory takes the same number as the mode.
    static void Round(s32 mode, s32 cup, s32 round, bool won) {
        SessionContext& s = gSessionContext;
        s.mode = static_cast<s8>(mode);
        s.ruleCategory = static_cast<s8>(mode == 0 ? 0 : mode);
        s.modeSelection = static_cast<s8>(cup);
        s.roundOrDemoId = static_cast<s8>(round);
        s.battleSides[0].won = won ? 1 : 0;
        s.battleSides[1].won = won ? 0 : 1;
    }
    static s32 Run(s32 kind) { return VsScene_Run(kind, reinterpret_cast<intptr_t>(&gSessionContext)); }
    // A prefix should end in its comma: "commit 20," cannot match a call whose number merely
    // begins with 20.
    s32 Count(const std::string& prefix) const { return static_cast<s32>(mServices.Starting(prefix).size()); }

    inline static std::vector<std::string> sContinueWrites;
    std::unique_ptr<SaveSram> mSram;
    Fakes::ServiceLog mServices;
    Fakes::SaveServices mSave{mServices};
    Fakes::AudioServices mAudio{mServices};
    RunScript mScript;
};

// One row of the table: the finished round and the save values before the scene, then what must
// hold after it.
struct RoundCase {
    const char* what;
    s32 mode, cup, round;
    bool won;
    std::vector<u16> answers;
    u16 progressBefore;
    s8 tierBefore;
    // In the table 0x01 is set in the rows that do not go on to another round, 0x02 joins it when
    // round 8 was won, and suspending adds 0x40.
    u16 flags;
    // The session's round moves only when the player continues. After a suspended round 5 it is
    // still 5, although the stored record already names round 6.
    s32 roundAfter;
    u16 progressAfter;
    s8 tierAfter;
    s32 optionCommits;
    s32 continueCommits;
    std::vector<s32> opponentRounds;
};

TEST_F(VsSceneRun, TournamentRoundsLeaveTheirFlagsProgressAndCommits) {
    // Progress shows how a clear is counted: winning cup 3 at a low byte of 3 raises it to 4,
    // while winning cup 0 at 2 leaves 2. A second clear of the same cup changes neither progress
    // nor tier and so commits nothing. In the semifinal row two presses of Right before A still
    // end on continue.
    const RoundCase cases[] = {
        {"won round, continue", 2, 1, 3, true, {kA}, 0x0001, 0, 0x00, 4, 0x0001, 0, 0, 0, {4}},
        {"lost round", 2, 1, 3, false, {}, 0x0001, 0, 0x01, 3, 0x0001, 0, 0, 0, {}},
        {"won round, suspend", 1, 0, 5, true, {kRight, kA, kA}, 0x0000, 0, 0x41, 5, 0x0000, 0, 0, 1, {}},
        {"won semifinal, continue", 1, 0, 7, true, {kRight, kRight, kA}, 0x0000, 0, 0x00, 8, 0x0000, 0, 0, 0, {8}},
        {"lost final", 2, 3, 8, false, {}, 0x0003, 0, 0x01, 8, 0x0003, 0, 0, 0, {}},
        {"first Zenith clear", 2, 3, 8, true, {}, 0x0003, 0, 0x0F, 8, 0x0204, 1, 2, 0, {}},
        {"second Zenith clear", 2, 3, 8, true, {}, 0x0204, 1, 0x07, 8, 0x0204, 1, 0, 0, {}},
        {"first Lv 50 win after Zenith", 1, 0, 8, true, {}, 0x0204, 1, 0x17, 8, 0x0304, 2, 1, 0, {}},
        {"cup below the count", 2, 0, 8, true, {}, 0x0002, 0, 0x03, 8, 0x0002, 0, 0, 0, {}},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        *mSram = SaveSram{};
        mServices.Clear();
        sContinueWrites.clear();
        // Assigned in place, so sRunScript keeps pointing at the live script.
        mScript = RunScript{};
        mScript.answers.assign(c.answers.begin(), c.answers.end());
        // The start values go in after the SRAM was emptied, so no row inherits progress from the
        // one before.
        Save_SetProgressFlags(c.progressBefore);
        Save_SetTobikPlayerFrameTier(c.tierBefore);
        Round(c.mode, c.cup, c.round, c.won);
        gSessionContext.transitionFlags = 0x80; // cleared on entry
        EXPECT_EQ(Run(VS_SCENE_TOURNAMENT_RESULTS), 0);
        const SessionContext& s = gSessionContext;
        EXPECT_EQ(s.transitionFlags, c.flags);
        EXPECT_EQ(s.roundOrDemoId, c.roundAfter);
        EXPECT_EQ(Save_GetProgressFlags(), c.progressAfter);
        s8 tier = -1;
        s32 buttons = 0;
        Save_GetTobikPlayerSettings(&tier, &buttons);
        EXPECT_EQ(tier, c.tierAfter);
        // Commits are expected just in the two rows whose progress flags change, which also shows
        // that the two setters above do not commit by themselves.
        EXPECT_EQ(Count("commit 20,"), c.optionCommits);
        EXPECT_EQ(Count("commit 21,"), c.continueCommits);
        EXPECT_EQ(mScript.opponentRounds, c.opponentRounds);
        EXPECT_TRUE(mScript.answers.empty()) << "every scripted press was read";
        EXPECT_EQ(mServices.Has("command 80,0,0"), c.won) << "the badge shows only after a win";
    }
}

TEST_F(VsSceneRun, SuspendingStoresTheNextRoundAndSaysSo) {
    Round(1, 0, 5, true);
    // The zeros are two prompt frames without a press, placed between the choice and the last
    // press.
    mScript.answers = {kRight, kA, 0, 0, 0x0010};
    Run(VS_SCENE_TOURNAMENT_RESULTS);
    ASSERT_EQ(sContinueWrites.size(), 1u);
    // Mode 1, selection 0, round 6 because round 5 was won, and the three creatures SetUp brought.
    EXPECT_EQ(sContinueWrites[0], "1,0,6,3");
    const auto calls = mServices.Calls();
    // Gives the index of the first equal call. An absent call gives the length of the log, which
    // counts as later than any logged call.
    auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    EXPECT_LT(at("sound 29"), at("commit 21,0"));
    EXPECT_LT(at("commit 21,0"), at("command 86,0,0")) << "the closing sound after the lines were read";
    EXPECT_EQ(gVsScene.scene.portCapParkedOffscreen, 0) << "a suspended tournament parks no award model";
}

TEST_F(VsSceneRun, ContinuingParksTheAwardModelsAndStagesTheNextRound) {
    Round(2, 0, 2, true);
    mScript.answers = {kA};
    Run(VS_SCENE_TOURNAMENT_RESULTS);
    EXPECT_EQ(gVsScene.scene.portCapParkedOffscreen, 1);
    EXPECT_EQ(gVsScene.scene.vsAwardObject.rootId, 3);
    EXPECT_EQ(gVsScene.scene.vsBadgeObject.rootId, 3);
    EXPECT_EQ(mScript.openedRounds, std::vector<s32>{3}) << "the results are staged in the next round's set";
    EXPECT_TRUE(mServices.Has("music 15"));
}

TEST_F(VsSceneRun, FreeBattleResultsEndTheSeries) {
    Round(0, 0, 1, false);
    gSessionContext.trainerSlots[0].vorplinPicked[1].hp = 0;
    // The last number of a cross sound is 6 x side + slot + 1. Side 1 slot 2 gives 9, side 0 slot
    // 1 gives 2 and side 1 slot 0 gives 7. Batch 2 holds the first of them, and batch 9 the other
    // two.
    gSessionContext.trainerSlots[0].vorplinPicked[1].faintBatch = 9;
    gSessionContext.trainerSlots[2].vorplinPicked[0].faintBatch = 9;
    gSessionContext.trainerSlots[2].vorplinPicked[2].faintBatch = 2;
    Run(VS_SCENE_FREE_BATTLE_RESULTS);
    EXPECT_EQ(gSessionContext.transitionFlags, SESSION_TRANSITION_SERIES_OVER);
    EXPECT_EQ(mScript.openedRounds, std::vector<s32>{0});
    EXPECT_TRUE(mServices.Has("command 61,1,0")) << "a creature lost HP: the drain sound plays";
    // Batch 2 before batch 9; within a batch side 0 first, each with its slot's sound.
    EXPECT_EQ(mServices.Starting("command 61,2,"),
              (std::vector<std::string>{"command 61,2,9", "command 61,2,2", "command 61,2,7"}));
    EXPECT_TRUE(mServices.Has("command 61,4,0")) << "the lose words";
    EXPECT_FALSE(mServices.Has("command 80,0,0"));
}

TEST_F(VsSceneRun, CupRulesMarkOnlySixBatchesAndNoDrainSoundAtFullHp) {
    Round(2, 0, 2, true);
    // Batch 7 lies past the six that cup rules mark, so just the creature in batch 6 is crossed:
    // side 1 slot 1, sound 6 + 1 + 1 = 8. HP stays at 100 throughout, which is why no drain sound
    // may play.
    gSessionContext.trainerSlots[2].vorplinPicked[0].faintBatch = 7;
    gSessionContext.trainerSlots[2].vorplinPicked[1].faintBatch = 6;
    mScript.answers = {kA};
    Run(VS_SCENE_TOURNAMENT_RESULTS);
    EXPECT_EQ(mServices.Starting("command 61,2,"), std::vector<std::string>{"command 61,2,8"});
    EXPECT_TRUE(mServices.Has("command 61,0,0"));
    EXPECT_FALSE(mServices.Has("command 61,1,0"));
}

TEST_F(VsSceneRun, PreBattleSpendsAResumedTournamentsContinueRecord) {
    Round(1, 0, 4, false);
    // The extra 0x80 must survive, which shows that the scene clears the two continue bits and not
    // the whole field.
    gSessionContext.sessionFlags = SESSION_FLAG_CONTINUE_LOADED | SESSION_FLAG_CONTINUING | 0x80;
    Run(VS_SCENE_PRE_BATTLE);
    EXPECT_TRUE(mServices.Has("reset 21,0"));
    EXPECT_EQ(gSessionContext.sessionFlags, 0x80);
    EXPECT_EQ(mScript.opponentRounds, std::vector<s32>{4});
    EXPECT_EQ(mScript.openedRounds, std::vector<s32>{4});
    EXPECT_TRUE(mServices.Has("music 6"));
    EXPECT_TRUE(mServices.Has("command 60,4,1")) << "the announcer names round 4 under the Lv 50-55 rules";
    EXPECT_EQ(gSessionContext.transitionFlags, 0);
}

TEST_F(VsSceneRun, PreBattleOfAFreshSeriesKeepsTheContinueRecord) {
    // sessionFlags is 0 here, so no record was loaded and none may be reset.
    Round(0, 0, 1, false);
    Run(VS_SCENE_PRE_BATTLE);
    EXPECT_FALSE(mServices.Has("reset 21,0"));
    EXPECT_TRUE(mServices.Has("music 18"));
    EXPECT_TRUE(mServices.Has("command 60,0,6"));
}

TEST(VsSceneSet, ParkedAwardModelsMoveAsideOnlyInAWideViewAtTheirCurvesEnd) {
    Game::Reset();
    TransformAnimData held{};
    held.flags = ANIM_FLAG_HOLD;
    // With 40 frames the curve's last frame is 39, which is the frame the cases below treat as its
    // end.
    held.endFrame = 40;
    struct Case {
        const char* aspect;
        s32 parkedFlag;
        s32 frame;
        s16 flags;
        f32 x; // after the hook ran twice
    };
    // Only the first row meets the four conditions together: wide view, parked flag, last frame
    // and hold flag. Each other row drops one of them and must leave x at 100.
    const Case cases[] = {
        {"16:9", 1, 39, ANIM_FLAG_HOLD, 100.0f - 4000.0f},
        {"16:9", 1, 38, ANIM_FLAG_HOLD, 100.0f},
        {"16:9", 1, 39, 0, 100.0f},
        {"16:9", 0, 39, ANIM_FLAG_HOLD, 100.0f},
        {"4:3", 1, 39, ANIM_FLAG_HOLD, 100.0f},
    };
    for (const Case& c : cases) {
        Fakes::ScopedEnv aspect("PORT_ASPECT", c.aspect);
        held.flags = c.flags;
        // These flags remember per object that it was moved. Without them the second call would
        // shift again, to -7900 instead of -3900.
        gVsScene.scene.portCapShifted[0] = gVsScene.scene.portCapShifted[1] = 0;
        for (DisplayObject* o : {&gVsScene.scene.vsAwardObject, &gVsScene.scene.vsBadgeObject}) {
            *o = DisplayObject{};
            o->position.x = 100.0f;
            o->transformAnim.data = &held;
            // The frame counter is 16.16 fixed point, so the shift puts it exactly on the whole
            // frame.
            o->transformAnim.frameFixed = c.frame << 16;
        }
        gVsScene.scene.portCapParkedOffscreen = c.parkedFlag;
        VsScene_PortHideParkedCap();
        VsScene_PortHideParkedCap();
        EXPECT_EQ(gVsScene.scene.vsAwardObject.position.x, c.x) << c.aspect << " " << c.frame << " " << c.flags;
        EXPECT_EQ(gVsScene.scene.vsBadgeObject.position.x, c.x) << c.aspect << " " << c.frame << " " << c.flags;
        // The badge step lifts the flag: both come back into place.
        gVsScene.scene.portCapParkedOffscreen = 0;
        VsScene_PortHideParkedCap();
        EXPECT_EQ(gVsScene.scene.vsAwardObject.position.x, 100.0f);
    }
    // Both objects still point at held, which ends with this test, so the hook must not run again
    // before they are set up anew.
    Game::Reset();
}

TEST(VsSceneSet, RoundAndRoomOfEachKind) {
    struct Case {
        s32 kind, mode, round, setRound, room;
    };
    // Kind 0 keeps the session's round, kind 1 gives 0, and kind 2 gives the next round but stays
    // at 8. In mode 0 the room is 0. In the other modes round 7 has room 2, round 8 has room 3 and
    // the lower rounds have room 1.
    const Case cases[] = {
        {0, 0, 1, 1, 0}, {0, 2, 3, 3, 1}, {0, 1, 7, 7, 2}, {0, 1, 8, 8, 3}, {1, 0, 1, 0, 0}, {1, 2, 1, 0, 1},
        {2, 2, 3, 4, 1}, {2, 2, 6, 7, 2}, {2, 1, 7, 8, 3}, {2, 1, 8, 8, 3}, {2, 0, 8, 8, 0},
    };
    for (const Case& c : cases) {
        SessionContext s{};
        s.mode = static_cast<s8>(c.mode);
        s.roundOrDemoId = static_cast<s8>(c.round);
        const s32 round = VsScene_SetRound(c.kind, &s);
        EXPECT_EQ(round, c.setRound) << c.kind << " " << c.mode << " " << c.round;
        // The room follows the set's round and not the session's: kind 2 after round 6 is set in
        // round 7 and so gets room 2.
        EXPECT_EQ(VsScene_BackgroundKind(c.kind, &s, round), c.room) << c.kind << " " << c.mode << " " << c.round;
    }
}

} // namespace
