/*
 * Exercises the lookups and setters that turn a battle participant's plain fields into positions,
 * sizes, names, HP, cue anchors and model nodes. The tests write participant fields, rosters and
 * global tables such as sSpeciesModelDimensions directly, then call the functions and compare what
 * comes back. A BattleWorld built afresh for each test supplies the participants and rosters of
 * both sides, while the cases of one loop share it. Out-of-range input belongs to the contract:
 * the lookups must answer with an empty name, 0 or null, and two of the tests also count the log
 * lines.
 */
#include "game/battle/participants.h"

#include "fakes/BattleData.h"
#include "fakes/LogCapture.h"
#include "game/composition/game_modules.h"
#include "game/models/fragment_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace BattleTesting;

class Participants : public ::testing::Test {
protected:
    // The reset comes first so that it cannot wipe what the new world has just set up.
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<BattleWorld>();
    }
    // Mirrors SetUp: the world goes while the state it was built on still stands, and the reset
    // follows.
    void TearDown() override {
        mWorld.reset();
        Game::Reset();
    }

    // Held by pointer so that construction can wait for the reset in SetUp; a plain member would
    // already be built before SetUp runs.
    std::unique_ptr<BattleWorld> mWorld;
};

// The aim's y is the body's y plus the height times the y scale: 0 + 20 x 1.5 = 30 for the scaled
// body. Transform 16 leaves the scale out and gives 20. A body at -30 would aim at -10, which is
// below 0, so the height 20 takes its place. Model 130 adds no height: its y of 12 stays 12.
TEST_F(Participants, StandingSpotsAndAimPointsByModelAndSide) {
    struct Case {
        const char* what;
        s16 model;
        int side;
        f32 groundY, bodyY, scaleY;
        s32 transform;
        Vec3f spot, aim, screenAim;
    };
    // The next float above 7.5, about 7.5000005. The z checks use EXPECT_EQ, so a result of
    // exactly 7.5 fails.
    const f32 above7Point5 = std::nextafter(7.5f, 8.0f);
    // Every model is 20 high; model 130 stands above the ground at 12.
    const Case cases[] = {
        {"ground creature, side 0", 25, 0, 0, 0, 1, 0, {-150, 0, 0}, {-150, 20, 0}, {-150, 20, 0}},
        {"ground creature, side 1", 25, 1, 0, 0, 1, 0, {150, 0, 0}, {150, 20, 0}, {150, 20, 0}},
        {"model 3 stands further out", 3, 0, 0, 0, 1, 0, {-175, 0, 0}, {-175, 20, 0}, {-175, 20, 0}},
        {"model 131 too", 131, 1, 0, 0, 1, 0, {175, 0, 0}, {175, 20, 0}, {175, 20, 0}},
        {"model 95 on side 0 a step above z 7.5",
         95,
         0,
         0,
         0,
         1,
         0,
         {-200, 0, above7Point5},
         {-200, 20, above7Point5},
         {-200, 20, 0}},
        {"model 95 on side 1 at z 0", 95, 1, 0, 0, 1, 0, {200, 0, 0}, {200, 20, 0}, {200, 20, 0}},
        {"model 130 above the ground aims at its own y",
         130,
         0,
         12,
         12,
         1,
         0,
         {-200, 12, 0},
         {-200, 12, 0},
         {-200, 12, 0}},
        {"a scaled body aims higher", 25, 0, 0, 0, 1.5f, 0, {-150, 0, 0}, {-150, 30, 0}, {-150, 30, 0}},
        {"transform 16 takes the unscaled height", 25, 0, 0, 0, 1.5f, 16, {-150, 0, 0}, {-150, 20, 0}, {-150, 20, 0}},
        {"an aim below 0 becomes the height", 25, 1, 0, -30, 1, 0, {150, 0, 0}, {150, 20, 0}, {150, 20, 0}},
    };
    // Cases on the same side reuse one participant, so each pass rewrites the model, scale,
    // transform and dimensions before placing it; otherwise transform 16 would carry over into a
    // later case.
    for (const Case& c : cases) {
        ActiveVorplin& p = mWorld->P(c.side);
        p.displayObject.objectType = c.model;
        p.displayObject.scale = {1.0f, c.scaleY, 1.0f};
        p.modelTransformId = c.transform;
        sSpeciesModelDimensions[c.model] = {8.0f, 20.0f, c.groundY, 0.0f};
        BattleScene_PositionParticipantModel(&p);
        Vec3f spot{};
        BattleScene_GetParticipantModelPosition(&p, &spot);
        EXPECT_EQ(spot.x, c.spot.x) << c.what;
        EXPECT_EQ(spot.y, c.spot.y) << c.what;
        EXPECT_EQ(spot.z, c.spot.z) << c.what;
        // Set after the spot checks, which expect the ground y; the aim functions below work from
        // this value, which is how the case at -30 differs from its ground y of 0.
        p.displayObject.position.y = c.bodyY;
        Vec3f aim{};
        BattleScene_GetParticipantAimPoint(&p, &aim);
        EXPECT_EQ(aim.x, c.aim.x) << c.what;
        EXPECT_FLOAT_EQ(aim.y, c.aim.y) << c.what;
        EXPECT_EQ(aim.z, c.aim.z) << c.what;
        Vec3f screen{};
        BattleScene_GetParticipantScreenAimPoint(&p, &screen);
        EXPECT_EQ(screen.x, c.screenAim.x) << c.what;
        EXPECT_FLOAT_EQ(screen.y, c.screenAim.y) << c.what;
        // The screen aim drops the depth: for model 95 on side 0 the aim point keeps its z just
        // above 7.5, but this one must be 0.
        EXPECT_EQ(screen.z, 0.0f) << c.what;
        EXPECT_EQ(BattleScene_GetParticipantModelXOffset(&p), c.spot.x) << c.what;
    }
}

// Three different scales show which axis a size follows. The x size is 10 x 2 / 50 x 2 = 0.8 and
// the y size 25 x 2 / 50 x 3 = 3. The z size repeats 0.8, where the z scale of 5 would have given
// 2.
TEST_F(Participants, SizesScaleWithTheBodyAndTheDepthTakesTheXScale) {
    ActiveVorplin& p = mWorld->P(0);
    p.displayObject.objectType = 60;
    sSpeciesModelDimensions[60] = {10.0f, 25.0f, 0.0f, 3.0f};
    p.displayObject.scale = {2.0f, 3.0f, 5.0f};
    Vec3f size{};
    BattleScene_GetParticipantModelSizeScaled(&p, &size);
    EXPECT_FLOAT_EQ(size.x, 10.0f * 2 / 50 * 2);
    EXPECT_FLOAT_EQ(size.y, 25.0f * 2 / 50 * 3);
    EXPECT_FLOAT_EQ(size.z, size.x);
    EXPECT_FLOAT_EQ(ActiveVorplin_GetSizeRatio(&p), 1.0f);
    EXPECT_FLOAT_EQ(BattleAnim_GetSpeciesBaseScale(&p), 3.0f);
    // The radius is 10 x 3 = 30; with the x scale of 2 it would be 20.
    EXPECT_FLOAT_EQ(BattleScene_GetParticipantModelRadiusScaled(&p), 30.0f);
    EXPECT_FLOAT_EQ(BattleScene_GetParticipantHeight(&p), 75.0f);
    EXPECT_EQ(BattleScene_GetParticipantFacingAngle(&p), 0x4000);
    // The cast turns 0xC000 into -16384, the negative of side 0's 16384; compared as a plain int,
    // 0xC000 would be 49152 and could not match a signed 16-bit angle.
    EXPECT_EQ(BattleScene_GetParticipantFacingAngle(&mWorld->P(1)), static_cast<s16>(0xC000));
    p.vorpBall.position = {-50.0f, 2.0f, 0.0f};
    Vec3f ball{};
    ActiveVorplin_GetVorpBallAimPoint(&p, &ball);
    EXPECT_FLOAT_EQ(ball.y, 4.5f);
}

TEST_F(Participants, NicknameFollowsTheMenuRosterAndTheRulesFollowTheFightingOne) {
    mWorld->Side(0).tagTeamSize = 2;
    // Both creatures take slot 1, one in each of side 0's two rosters, so a wrong roster shows up
    // as the wrong name or HP.
    mWorld->PutCrin(0, 1, {.hp = 31, .nickname = "FIGHTER"}, 0);
    mWorld->PutCrin(0, 1, {.hp = 77, .nickname = "WAITER"}, 1);
    mWorld->Roster(0, 1).numberOfVorplinBrought = 3;
    ActiveVorplin& p = mWorld->P(0);
    p.state.rosterIndex = 1;
    // Moves the nickname lookup to roster 1 while teamRoster stays on roster 0, so the name and
    // the HP now come from different creatures.
    ActiveVorplin_SetReplacementState(&p, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(ActiveVorplin_GetNickname(&p)), "WAITER");
    EXPECT_EQ(Battle_GetActiveCrinHp(&p), 31) << "the fighting roster";
    EXPECT_EQ(ActiveVorplin_GetBroughtCount(&p), 2);
    EXPECT_EQ(ActiveVorplin_GetPartnerBroughtCount(&p), 3);
    // Rebinding moves teamRoster itself, so the HP becomes 77 and the partner is now roster 0,
    // whose brought count is 2 instead of 3.
    BattleScene_RebindParticipantTeamMember(&p, 1);
    EXPECT_EQ(p.teamRoster, &mWorld->Roster(0, 1));
    EXPECT_EQ(p.state.teamMemberIndex, 1);
    EXPECT_EQ(p.thumbnail.shownRosterIndex, 1);
    EXPECT_EQ(p.thumbnail.shownTeamMemberIndex, 1);
    EXPECT_EQ(Battle_GetActiveCrinHp(&p), 77);
    EXPECT_EQ(ActiveVorplin_GetPartnerBroughtCount(&p), 2);
}

// A roster has six slots, so 6 is the first index past the end. The copy taken before the loop
// proves that neither the lookups nor the write below changed a slot.
TEST_F(Participants, RosterIndexesPastTheRostersReadAnEmptyCreatureAndAreLoggedOnce) {
    Fakes::LogCapture log;
    ActiveVorplin& p = mWorld->P(1);
    const std::vector<BattleCrin> before(std::begin(mWorld->Roster(1).vorplinPicked),
                                         std::end(mWorld->Roster(1).vorplinPicked));
    for (const s32 index : {6, -1, 200}) {
        p.state.rosterIndex = index;
        EXPECT_STREQ(reinterpret_cast<const char*>(ActiveVorplin_GetNickname(&p)), "");
        EXPECT_EQ(Battle_GetActiveCrinHp(&p), 0);
        // The returned creature can be written to, yet the next pass expects HP 0 again, so an
        // earlier 999 must not survive into a later lookup.
        ActiveVorplin_GetRosterCrin(&p)->hp = 999;
    }
    // The slot is valid again here; the roster number 7 alone makes the name empty.
    p.state.rosterIndex = 0;
    p.state.menuTeamMemberIndex = 7;
    EXPECT_STREQ(reinterpret_cast<const char*>(ActiveVorplin_GetNickname(&p)), "");
    EXPECT_EQ(std::memcmp(before.data(), mWorld->Roster(1).vorplinPicked, sizeof(BattleCrin) * 6), 0)
        << "nothing was written past or into the roster";
    EXPECT_EQ(log.Count("lies past the rosters"), 1u);
}

// A move's cue sits at its number minus one, while the hit cue has the fixed index BATTLE_CUE_HIT
// and does not depend on the move in use.
TEST_F(Participants, CueAnchorsOfTheMoveInUseAndOfTheHit) {
    auto cues = std::make_unique<VorplinBattleCues>();
    cues->cues[kMoveEmber - 1].defaultAnchor = 3;
    cues->cues[kMoveEmber - 1].alternateAnchor = 4;
    cues->cues[BATTLE_CUE_HIT].defaultAnchor = 9;
    cues->cues[BATTLE_CUE_HIT].alternateAnchor = 10;
    gBattleParticipants.sideBattleCues[1] = cues.get();
    ActiveVorplin& p = mWorld->P(1);
    p.state.runtime.usedMove = kMoveEmber;
    EXPECT_EQ(BattleScene_GetMoveCueDefaultAnchor(&p), 3);
    EXPECT_EQ(BattleScene_GetMoveCueAlternateAnchor(&p), 4);
    EXPECT_EQ(BattleScene_GetHitCueDefaultAnchor(&p), 9);
    EXPECT_EQ(BattleScene_GetHitCueAlternateAnchor(&p), 10);
    Fakes::LogCapture log;
    // Move 0 would give index -1, so it must be turned away before the cue array is read. The two
    // moves together leave one log line.
    for (const u8 move : {u8{0}, u8{MOVE_NONE_THIS_TURN}}) {
        p.state.runtime.usedMove = move;
        EXPECT_EQ(BattleScene_GetMoveCueDefaultAnchor(&p), 0) << "no cue for move " << int{move};
    }
    EXPECT_EQ(log.Count("past the cue buffer"), 1u);
    EXPECT_EQ(BattleScene_GetHitCueDefaultAnchor(&mWorld->P(0)), 0) << "side 0 has no cue buffer";
}

TEST_F(Participants, MoveNamesComeFromTheMoveTextsAndBadIdsNameNothing) {
    ActiveVorplin& p = mWorld->P(0);
    p.state.runtime.moveCache.lastMove = kMoveThunder;
    EXPECT_STREQ(ActiveVorplin_GetMoveName(&p), "mv85");
    // 0 and 166 lie just outside the named moves at either end, and 255 is the largest value a u8
    // holds.
    for (const u8 move : {u8{0}, u8{166}, u8{255}}) {
        p.state.runtime.moveCache.lastMove = move;
        EXPECT_STREQ(ActiveVorplin_GetMoveName(&p), "") << int{move};
    }
}

TEST_F(Participants, LoadedModelNodesStayInsideTheRootTable) {
    GraphNode roots[3]{};
    GraphNode* table[3] = {&roots[0], &roots[1], &roots[2]};
    ModelLoadResult model{};
    // A nodeCount of 2 goes with a table of three pointers: the valid indexes run from 0 to
    // nodeCount inclusive, so index 2 finds a node and 3 gives null.
    model.nodeCount = 2;
    model.modelRoot = table;
    ActiveVorplin& p = mWorld->P(0);
    EXPECT_EQ(Battle_GetLoadedModelNode(&p, 0), nullptr) << "nothing loaded";
    mWorld->Side(0).loadedModel = &model;
    EXPECT_EQ(Battle_GetLoadedModelNode(&p, 2), &roots[2]);
    EXPECT_EQ(Battle_GetLoadedModelNode(&p, 3), nullptr);
    EXPECT_EQ(Battle_GetLoadedModelNode(&p, -1), nullptr);
}

TEST_F(Participants, SettersBindRostersControllersAndScales) {
    ActiveVorplin& p = mWorld->P(1);
    ActiveVorplin_SelectTeamRoster(&p, 1);
    EXPECT_EQ(p.teamRoster, &mWorld->Roster(1, 1));
    // A side has rosters 0 and 1. An index of 2 is ignored and leaves the binding made just above
    // in place.
    ActiveVorplin_SelectTeamRoster(&p, 2);
    EXPECT_EQ(p.teamRoster, &mWorld->Roster(1, 1)) << "no third roster: it stays";
    BattleScene_SetParticipantModelScale(&p, 0.5f);
    EXPECT_EQ(p.displayObject.scale.z, 0.5f);
    BattleScene_SetCameraClipMaskBothSides(8190);
    EXPECT_EQ(mWorld->P(0).state.cameraClipMask, 8190);
    EXPECT_EQ(p.state.cameraClipMask, 8190);
    ActiveVorplin_SetModelTransform(&p, 11, 3);
    EXPECT_EQ(p.modelTransformId, 11);
    EXPECT_EQ(p.modelTransformTimer, 3);
    EXPECT_EQ(BattleScene_GetParticipantSideIndex(&p), 1);
    EXPECT_EQ(ActiveVorplin_GetFoe(&p), &mWorld->P(0));
}

} // namespace
