/*
 * Plays the geometry effects of battle moves one frame at a time and checks when strips, tubes,
 * streams and meshes start, when a run returns -1, and what a draw puts first in the display list.
 * A setup seeds entries in the global pools, the run steps them and may start more, and the draw
 * writes commands from the current display list head. The effects find their user and target
 * through the global animation queue, so the base fixture points it at two participants of its own
 * and puts the old state back afterwards. A derived fixture plays the same functions through the
 * move tables and the effect-list runner.
 */
#include "GeometryTesting.h"
#include "fakes/BattleEffects.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/auxiliary_effect.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/geometry/beam_trails.h"
#include "game/battle/geometry/effect_services.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/node_trails.h"
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/geometry/stream_trails.h"
#include "game/battle/geometry/trail_bindings.h"
#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace GeometryTesting;

// A participant whose body anchor (100) sits at `at`.
ActiveVorplin BindingParticipant(Vec3f at) {
    ActiveVorplin p{};
    p.displayObject.objectType = 25;
    // The value initialisation leaves the count at zero, so this fills slot 0 and leaves a count
    // of 1.
    p.displayObject.anchors[p.displayObject.anchorCount++] = {100, at};
    return p;
}

// The user at (-60, 20, 0), the target's body at (60, 20, 0), the user's anchor the body anchor.
class TrailBindings : public GeometryTest {
protected:
    // Everything that Stage overwrites has to be saved first, which is why Stage comes last.
    void SetUp() override {
        GeometryTest::SetUp();
        // Aggregate assignment goes by position, so the order in the braces has to match the
        // members of Saved.
        mSaved = {gBattleAnimQueue.battleAnimSecondaryOwner, gBattleAnimQueue.battleAnimTertiaryOwner,
                  gBattleAnimQueue.battleAnimDefaultAnchor, gBattleAnimQueue.battleAnimCurrentAnchor};
        // Streams spawn riders owned by this fixture's participants: they go into a pool of the case's own, which
        // nothing reads after the participants are gone.
        mSavedPool = {gMemoryPools.memPool, gParticleSystem.particlePool, gParticleSystem.particlePoolIndex,
                      gParticleSystem.battleAnimEffectSlots, gParticleSystem.battleAnimEffectSlotIndex};
        Stage();
    }
    // Runs while the fixture's members still exist, so the globals stop pointing at the
    // participants and the pool area before those are destroyed.
    void TearDown() override {
        // The Stinger and leaf bindings start auxiliary sparkles that would outlive the test.
        for (AuxiliaryEffect& e : gAuxiliaryEffects.auxiliaryEffects) {
            e = AuxiliaryEffect{};
        }
        gBattleAnimQueue.battleAnimSecondaryOwner = mSaved.user;
        gBattleAnimQueue.battleAnimTertiaryOwner = mSaved.target;
        gBattleAnimQueue.battleAnimDefaultAnchor = mSaved.defaultAnchor;
        gBattleAnimQueue.battleAnimCurrentAnchor = mSaved.currentAnchor;
        // The main pool is saved and restored as a whole struct, while the particle and slot
        // arrays are restored by pointer together with their indices.
        gMemoryPools.memPool = mSavedPool.mainPool;
        gParticleSystem.particlePool = mSavedPool.particles;
        gParticleSystem.particlePoolIndex = mSavedPool.particleIndex;
        gParticleSystem.battleAnimEffectSlots = mSavedPool.slots;
        gParticleSystem.battleAnimEffectSlotIndex = mSavedPool.slotIndex;
        GeometryTest::TearDown();
    }
    // The case's pool, the participants and their anchors: again after a reset of the whole game.
    void Stage() {
        // The pool has to be set up over the fixture's area before the particle system is
        // initialised, so that its arrays come out of this area.
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        BattleAnim_InitParticleSystem();
        Place({-60.0f, 20.0f, 0.0f}, {60.0f, 20.0f, 0.0f});
        gBattleAnimQueue.battleAnimDefaultAnchor = 100;
        gBattleAnimQueue.battleAnimCurrentAnchor = 100;
        // Draws write at the head, so it has to point into the test's own command list before a
        // case draws.
        gGfxBuffer.displayListHead = List();
    }
    // Can be called again inside a case: the participants are overwritten in place, so their
    // addresses stay the same. Call it before the setup under test, which reads the positions.
    void Place(Vec3f user, Vec3f target) {
        mUser = BindingParticipant(user);
        mTarget = BindingParticipant(target);
        gBattleAnimQueue.battleAnimSecondaryOwner = &mUser;
        gBattleAnimQueue.battleAnimTertiaryOwner = &mTarget;
    }

    // The animation queue holds raw pointers to these two, so they are members that last as long
    // as the case.
    ActiveVorplin mUser{};
    ActiveVorplin mTarget{};

private:
    struct Saved {
        ActiveVorplin* user;
        ActiveVorplin* target;
        s16 defaultAnchor;
        s16 currentAnchor;
    } mSaved{};
    // One pool struct held by value, plus the pointers and indices of the two arrays that belong
    // with it.
    struct SavedPool {
        MainPool mainPool;
        Particle* particles;
        s32 particleIndex;
        BattleAnimEffectSlot* slots;
        s32 slotIndex;
    } mSavedPool{};
    // One mebibyte, 1,048,576 bytes. It is a member because the main pool keeps working inside it
    // until TearDown.
    std::vector<u8> mArea = std::vector<u8>(size_t{1} << 20);
};

// Takes the array by reference so that its size is deduced. An entry counts only when its flag is
// exactly 1.
template <typename T, size_t N> int BindingActiveCount(const T (&pool)[N]) {
    return static_cast<int>(std::count_if(std::begin(pool), std::end(pool), [](const T& t) { return t.active == 1; }));
}

// Runs move 63 for `frames` frames; the frames on which a strip was reseeded.
std::vector<int> BindingMove063Reseeds(int frames) {
    std::vector<int> reseeds;
    // Frames are numbered from 1 within this call, whatever the move's own counter holds.
    for (int frame = 1; frame <= frames; frame++) {
        // A reseed shows as a rise in the number of active strips across one run, so a strip
        // ending on the same frame as a new one starts would hide it.
        const int before = BindingActiveCount(gMoveGeometry.beamTrails);
        EXPECT_EQ(BattleAnim_RunMove063UseCombinedTrail(), 0);
        if (BindingActiveCount(gMoveGeometry.beamTrails) > before) {
            reseeds.push_back(frame);
        }
    }
    return reseeds;
}

// The user is at x = -60 and the target at x = 60 with equal y and z, so the difference (120, 0,
// 0) normalises to (1, 0, 0).
TEST_F(TrailBindings, LaunchVectorRunsFromTheUsersAnchorToTheTargetsBody) {
    f32 o[3];
    f32 d[3];
    BattleAnim_CalcVectorAtToDm(&o[0], &o[1], &o[2], &d[0], &d[1], &d[2]);
    EXPECT_EQ(o[0], -60.0f);
    EXPECT_EQ(o[1], 20.0f);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    EXPECT_EQ(d[1], 0.0f);
    EXPECT_EQ(d[2], 0.0f);
    Vec3f a;
    Vec3f b;
    BattleAnim_EffectSecondaryOwnerAnchorPosition(&a);
    BattleAnim_EffectTertiaryOwnerBonePosition(&b);
    EXPECT_EQ(a.x, -60.0f);
    EXPECT_EQ(b.x, 60.0f);
    Battle_GetTertiaryOwnerBonePositionUnused(&b);
    EXPECT_EQ(b.x, 60.0f);
}

TEST_F(TrailBindings, UserAnchorOnTheTargetsBodyLeavesTheBeamsAtTheUser) {
    // With both bodies on one point the launch vector is zero and has no direction, which is the
    // input this case is about.
    Place({10.0f, 30.0f, -5.0f}, {10.0f, 30.0f, -5.0f});
    // Fourteen bytes are the 13 characters and the terminating zero.
    std::memcpy(sAtToDmZeroDirectionText, "no direction\n", 14);
    // The speeds are nonzero so that a tube would visibly leave the user if the direction came out
    // as anything but zero.
    sMove062OuterSpeed = 8.0f;
    sMove062InnerSpeed = 6.0f;
    std::string printed;
    {
        // The variable and the capture last only for this block, so the text has to be copied out
        // before it closes.
        Fakes::ScopedEnv rmon("PORT_RMON", "1");
        Fakes::StderrCapture err;
        BattleAnim_SetupMove062UseDoubleTextureTrail();
        printed = err.Text();
    }
    // One diagnostic per launch vector (both tubes share one), through the debug monitor only.
    EXPECT_EQ(printed, "no direction\n");
    // Thirty frames go past the 20 growth frames of the outer tube, so positions are checked on
    // fully grown tubes.
    for (int frame = 0; frame < 30; frame++) {
        EXPECT_EQ(BattleAnim_RunMove062UseDoubleTextureTrail(), 0);
    }
    ASSERT_EQ(BindingActiveCount(gMoveGeometry.doubleTextureTrails), 2);
    for (const DoubleTextureTrail& t : gMoveGeometry.doubleTextureTrails) {
        if (t.active != 1) {
            continue;
        }
        for (const DoubleTextureTrailSegment& s : t.segments) {
            // A division by the zero length would show up here as a NaN or an infinity in the
            // radius or the angle.
            EXPECT_TRUE(std::isfinite(s.radius) && std::isfinite(s.angle));
            EXPECT_FLOAT_EQ(s.position.x, 10.0f);
            EXPECT_FLOAT_EQ(s.position.y, 30.0f);
            EXPECT_FLOAT_EQ(s.position.z, -5.0f);
        }
    }
    // TearDown does not touch the speeds or the text, so the case sets them back to zero for those
    // that follow.
    sMove062OuterSpeed = 0.0f;
    sMove062InnerSpeed = 0.0f;
    std::memset(sAtToDmZeroDirectionText, 0, sizeof sAtToDmZeroDirectionText);
}

TEST_F(TrailBindings, Move049StartsThreeStreamsStepsFromFrameTwoAndEndsOnFrame50) {
    BattleAnim_SetupMove049UseFourStream();
    std::vector<int> started;
    std::vector<s16> firstFrames;
    int ended = 0;
    // The bound of 60 makes a run that does not end fail the final check instead of looping for
    // ever.
    for (int frame = 1; frame <= 60 && ended == 0; frame++) {
        const int before = BindingActiveCount(gMoveGeometry.fourStreamTrails);
        const s32 result = BattleAnim_RunMove049UseFourStream();
        if (BindingActiveCount(gMoveGeometry.fourStreamTrails) > before) {
            started.push_back(frame);
        }
        if (frame == 1) {
            // Entry 0 is the stream started on frame 1. Its count is still 0 after that frame and
            // becomes 1 on the next, so a stream is not stepped on the frame that starts it.
            firstFrames.push_back(gMoveGeometry.fourStreamTrails[0].frame);
            // Nothing is drawn before the second frame.
            Gfx* head = gGfxBuffer.displayListHead;
            BattleAnim_DrawMove049UseFourStream();
            EXPECT_EQ(gGfxBuffer.displayListHead, head);
        }
        if (frame == 2) {
            firstFrames.push_back(gMoveGeometry.fourStreamTrails[0].frame);
        }
        if (result == -1) {
            ended = frame;
        }
    }
    EXPECT_EQ(started, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(firstFrames, (std::vector<s16>{0, 1}));
    EXPECT_EQ(ended, 50);
}

// Emissions fall on multiples of 7, and 17 * 7 = 119 gives both the expected count and the last
// frame.
TEST_F(TrailBindings, Move050EmitsEverySeventhFrameUntil119AndEndsBy181) {
    BattleAnim_SetupMove050UseRadial();
    ASSERT_EQ(BindingActiveCount(gMoveGeometry.radial20Pool), 1);
    // Only one mesh is kept (alive for ever), so every emission finds room and shows as a second one.
    std::vector<int> emitted;
    int ended = 0;
    for (int frame = 1; frame <= 400 && ended == 0; frame++) {
        // The duration is raised again before each run so that a newly emitted mesh gets it too.
        // At 1000 frames no mesh can expire within the 400 of this loop and disturb the count.
        for (Radial20& m : gMoveGeometry.radial20Pool) {
            m.duration = 1000;
        }
        if (BattleAnim_RunMove050UseRadial() == -1) {
            ended = frame;
        }
        bool kept = false;
        int active = 0;
        // Keeps the first active mesh and retires the others after counting them, so the next
        // frame starts with one again and a further emission again makes two.
        for (Radial20& m : gMoveGeometry.radial20Pool) {
            if (m.active == 1) {
                active++;
                if (kept) {
                    m.active = 0;
                }
                kept = true;
            }
        }
        // Two active meshes mean that this frame emitted, because the previous frame left just
        // one.
        if (active > 1) {
            emitted.push_back(frame);
        }
    }
    ASSERT_EQ(emitted.size(), 17u);
    EXPECT_EQ(emitted.front(), 7);
    EXPECT_EQ(emitted.back(), 119);
    EXPECT_EQ(ended, 181);
}

TEST_F(TrailBindings, Move058SeedsEveryTenFramesDropsTheSixtiethAndRunsOn) {
    BattleAnim_SetupMove058UseSixSlotTrail();
    // The setup itself seeds the first strip, which takes one of the six slots before the run
    // seeds any.
    ASSERT_EQ(BindingActiveCount(gMoveGeometry.beamTrails), 1);
    for (int frame = 1; frame <= 60; frame++) {
        EXPECT_EQ(BattleAnim_RunMove058UseSixSlotTrail(), 0) << frame;
    }
    // The Setup's strip and those seeded (and stepped) on frames 10 to 50; the seed of frame 60 found the six slots
    // busy, or a strip of age 1 would be there.
    std::vector<s16> ages;
    // The slot a strip lands in does not matter here, so the ages are gathered from all slots and
    // sorted before the comparison.
    for (const BeamTrail& t : gMoveGeometry.beamTrails) {
        ASSERT_EQ(t.active, 1);
        ages.push_back(t.frame);
    }
    std::sort(ages.begin(), ages.end());
    // A strip seeded and stepped on frame f has age 60 - f + 1 after frame 60: the one from frame
    // 10 is 51 and the one from frame 50 is 11. The setup's strip has been stepped on all 60
    // frames.
    EXPECT_EQ(ages, (std::vector<s16>{11, 21, 31, 41, 51, 60}));
    // Strips keep coming: the run does not end by itself.
    for (int frame = 61; frame <= 400; frame++) {
        ASSERT_EQ(BattleAnim_RunMove058UseSixSlotTrail(), 0) << frame;
    }
}

TEST_F(TrailBindings, Move063CarriesItsFrameCountIntoTheNextUse) {
    // The setup does not reset this counter, so the case has to start it at zero itself to get
    // reseeds on frames 10 and 20.
    gMoveGeometry.move063UseFrame = 0;
    BattleAnim_SetupMove063UseCombinedTrail();
    EXPECT_EQ(BindingActiveCount(gMoveGeometry.doubleTextureTrails), 2);
    EXPECT_EQ(BindingActiveCount(gMoveGeometry.beamTrails), 1);
    EXPECT_EQ(BindingMove063Reseeds(25), (std::vector<int>{10, 20}));
    // The second setup happens at a count of 25, which is no multiple of ten, so a reset counter
    // and a carried one give different reseed frames.
    BattleAnim_SetupMove063UseCombinedTrail();
    EXPECT_EQ(gMoveGeometry.move063UseFrame, 25);
    // The count goes on from 25: the strip reseeds on its 30th, 40th and 50th value.
    EXPECT_EQ(BindingMove063Reseeds(25), (std::vector<int>{5, 15, 25}));
}

// The game's reset ends a session: an effect stopped half-way leaves no strip, tube or count to the next one, whose
// first use of move 63 reseeds as in a fresh process.
TEST_F(TrailBindings, TheGamesResetClearsAnEffectStoppedHalfWay) {
    gMoveGeometry.move063UseFrame = 0;
    BattleAnim_SetupMove063UseCombinedTrail();
    ASSERT_EQ(BindingMove063Reseeds(25), (std::vector<int>{10, 20}));
    ASSERT_EQ(BindingActiveCount(gMoveGeometry.doubleTextureTrails), 2);
    // The setup's strip and the two reseeds of frames 10 and 20 are all still alive at this point.
    ASSERT_EQ(BindingActiveCount(gMoveGeometry.beamTrails), 3);

    Game::Reset();
    EXPECT_EQ(BindingActiveCount(gMoveGeometry.doubleTextureTrails), 0);
    EXPECT_EQ(BindingActiveCount(gMoveGeometry.beamTrails), 0);
    EXPECT_EQ(gMoveGeometry.move063UseFrame, 0);
    EXPECT_EQ(gMoveGeometry.beamTrailClock, 0);

    // The reset takes the staged pool and participants with it, so they are put back before
    // another setup may run.
    Stage();
    BattleAnim_SetupMove063UseCombinedTrail();
    // Starting from zero gives 10 and 20 again. A count carried over from 25 would have given 5,
    // 15 and 25.
    EXPECT_EQ(BindingMove063Reseeds(25), (std::vector<int>{10, 20}));
}

TEST_F(TrailBindings, Move075StartsALeafEverySecondCallFromTheSecond) {
    BattleAnim_SetupMove075UseTrail();
    std::vector<int> counts;
    for (int call = 1; call <= 6; call++) {
        EXPECT_EQ(BattleAnim_RunMove075UseTrail(), 0);
        counts.push_back(BindingActiveCount(gMoveGeometry.move075Trails));
    }
    // New leaves come on calls 2, 4 and 6, and none of the earlier ones has ended by the sixth
    // call.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    // The user stands at negative x: the leaves start near it and fly toward positive x.
    for (const Trail50Effect& t : gMoveGeometry.move075Trails) {
        if (t.active == 1) {
            EXPECT_LT(t.startPos.x, 0.0f);
        }
    }
}

// Each binding is put through setup, four runs and one draw. The name is there only to label a
// failure.
TEST_F(TrailBindings, EveryDrawLoadsTheSharedMatrixWithoutPushFirst) {
    struct Binding {
        const char* name;
        void (*setup)();
        s32 (*run)();
        void (*draw)();
    };
    const Binding bindings[] = {
        {"stat raise", BattleAnim_SetupStatRaiseRibbon, BattleAnim_RunStatRaiseRibbon, BattleAnim_DrawStatRaiseRibbon},
        {"move 50", BattleAnim_SetupMove050UseRadial, BattleAnim_RunMove050UseRadial, BattleAnim_DrawMove050UseRadial},
        {"move 161", BattleAnim_SetupMove161UseRadial, BattleAnim_RunMove161UseRadial, BattleAnim_DrawMove161UseRadial},
        {"move 47", BattleAnim_SetupMove047UseTrail, BattleAnim_RunMove047UseTrail, BattleAnim_DrawMove047UseTrail},
        {"move 134", BattleAnim_SetupMove134Move048UseTrail, BattleAnim_RunMove134Move048UseTrail,
         BattleAnim_DrawMove134Move048UseTrail},
        {"move 80", BattleAnim_SetupMove080UseTrail, BattleAnim_RunMove080UseTrail, BattleAnim_DrawMove080UseTrail},
        {"move 49", BattleAnim_SetupMove049UseFourStream, BattleAnim_RunMove049UseFourStream,
         BattleAnim_DrawMove049UseFourStream},
        {"move 131", BattleAnim_SetupMove131UseFourStream, BattleAnim_RunMove131UseFourStream,
         BattleAnim_DrawMove131UseFourStream},
        {"move 58", BattleAnim_SetupMove058UseSixSlotTrail, BattleAnim_RunMove058UseSixSlotTrail,
         BattleAnim_DrawMove058UseSixSlotTrail},
        {"move 63", BattleAnim_SetupMove063UseCombinedTrail, BattleAnim_RunMove063UseCombinedTrail,
         BattleAnim_DrawMove063UseCombinedTrail},
    };
    for (const Binding& b : bindings) {
        NewFrame();
        // The first setup is followed by deliberate damage to the shared matrix, so only the
        // second one can account for the identity found after the draw.
        b.setup();
        // A matrix left over from elsewhere is put back to identity by the setup.
        gMoveGeometry.battleAnimSharedEffectMatrix.m[0][0] = 0x12345;
        b.setup();
        // Four frames carry move 49 past its first frame, on which it draws nothing, and reach the
        // frame on which move 131 starts its first stream.
        for (int frame = 0; frame < 4; frame++) {
            b.run();
        }
        Gfx* start = List();
        gGfxBuffer.displayListHead = start;
        b.draw();
        ASSERT_GT(gGfxBuffer.displayListHead, start) << b.name;
        // The matrix load has to be the very first command of the draw, ahead of the geometry that
        // relies on it.
        EXPECT_EQ(start[0].w0, 0xDA380003u) << b.name;
        EXPECT_EQ(reinterpret_cast<const Mtx*>(start[0].w1) != nullptr, true) << b.name;
        Mtx identity;
        guMtxIdent(&identity);
        // Compared byte by byte with a fresh identity, so it also shows that neither the runs nor
        // the draw altered the shared matrix.
        EXPECT_EQ(std::memcmp(&gMoveGeometry.battleAnimSharedEffectMatrix, &identity, sizeof identity), 0) << b.name;
    }
}

} // namespace

namespace {

// A row has an init entry as well, and these bindings have nothing to put there.
void TrailBindingNoInit() {}

// A binding put in row 40 of the start tables by console address and played by the effect-list runner.
class TrailBindingRows : public TrailBindings {
protected:
    // Fills the four function entries of one row, queues a move script whose start list names that
    // row, then updates and draws for the given number of frames while recording both results.
    void Play(void (*setup)(), s32 (*run)(), void (*draw)(), int frames) {
        constexpr int kId = 40;
        // Has to exist before the calls to Lift, which turn host function pointers into the values
        // the tables hold.
        mWorld = std::make_unique<BattleEffectTesting::EffectWorld>();
        sMoveAnimEffectStartInitFuncs[kId] = mWorld->Lift(reinterpret_cast<void*>(&TrailBindingNoInit));
        sMoveAnimEffectStartSetupFuncs[kId] = mWorld->Lift(reinterpret_cast<void*>(setup));
        sMoveAnimEffectStartRunFuncs[kId] = mWorld->Lift(reinterpret_cast<void*>(run));
        sMoveAnimEffectStartDrawFuncs[kId] = mWorld->Lift(reinterpret_cast<void*>(draw));
        sMoveAnimEffectScripts[kMove].startList = mList;
        BattleAnim_QueueMoveEffectScript(kMove, &mUser, &mTarget, 100, BATTLE_ANIM_NO_ANCHOR);
        for (int frame = 0; frame < frames; frame++) {
            // Update comes first, then the draw, then the look at the callbacks, so a run that
            // ends on this frame is already recorded as stopped.
            BattleEffectTesting::EffectWorld::Update();
            mDrawn.push_back(DrawOnce());
            mRunning.push_back(std::count(std::begin(gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs),
                                          std::end(gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs), run) != 0);
        }
    }
    void TearDown() override {
        // The effect world goes first, while the participants and the pool that its effects use
        // are still in place.
        mWorld.reset();
        TrailBindings::TearDown();
    }
    // Whether the frame's draw pass loaded the shared matrix.
    bool DrawOnce() {
        NewFrame();
        Gfx* start = List();
        gGfxBuffer.displayListHead = start;
        BattleAnim_DrawEffectCallbacks();
        // The head is tested before the word is read, so a command left in the list by an earlier
        // frame cannot count as a draw.
        return gGfxBuffer.displayListHead > start && start[0].w0 == 0xDA380003u;
    }

    static constexpr s32 kMove = 12;
    // The first byte has to equal kId in Play, or the script would start a different row.
    const u8 mList[2] = {40, 0};
    std::unique_ptr<BattleEffectTesting::EffectWorld> mWorld;
    // Both vectors get one entry per played frame, so index 0 is frame 1.
    std::vector<bool> mDrawn;
    std::vector<bool> mRunning;
};

TEST_F(TrailBindingRows, Move049PlaysFromItsRowsUntilItsRunEnds) {
    Play(BattleAnim_SetupMove049UseFourStream, BattleAnim_RunMove049UseFourStream, BattleAnim_DrawMove049UseFourStream,
         60);
    // The runner frees the slot on the Run's -1 of frame 50; nothing steps or draws after it.
    EXPECT_EQ(gMoveGeometry.move049UseFrame, 50);
    // The bounds leave room for the ending frame, which is sampled after the update, and for a
    // frame's difference at the start.
    const auto running = static_cast<int>(std::count(mRunning.begin(), mRunning.end(), true));
    EXPECT_LE(running, 50);
    EXPECT_GE(running, 48);
    EXPECT_FALSE(mRunning.back());
    EXPECT_FALSE(mDrawn.back());
    // Without this the check on the last frame would also pass for an effect that had not drawn at
    // all.
    EXPECT_TRUE(std::count(mDrawn.begin(), mDrawn.end(), true) > 40);
}

TEST_F(TrailBindingRows, Move058RunsOnUntilTheEffectsAreCleanedUp) {
    Play(BattleAnim_SetupMove058UseSixSlotTrail, BattleAnim_RunMove058UseSixSlotTrail,
         BattleAnim_DrawMove058UseSixSlotTrail, 150);
    EXPECT_TRUE(mRunning.back());
    // Of the 150 frames played, up to two may pass before the first step.
    EXPECT_GE(gMoveGeometry.move058UseFrame, 148);
}

} // namespace

namespace {

TEST_F(TrailBindings, BeamSeedsByBinding) {
    // Outer and inner speeds differ, so a velocity tells which of the two was used.
    sMove062OuterSpeed = sMove060OuterSpeed = sStartEffect77OuterSpeed = sMove076Speed = sMove063OuterSpeed = 2.0f;
    sMove062InnerSpeed = sMove060InnerSpeed = sStartEffect77InnerSpeed = sMove063InnerSpeed = 3.0f;
    struct Case {
        const char* name;
        void (*setup)();
        int tubes;
        f32 length; // the launch direction's multiplier
        s32 outerTextureB;
        bool outerLine;
    };
    const Case cases[] = {
        {"move 62", BattleAnim_SetupMove062UseDoubleTextureTrail, 2, 10.0f, 143, true},
        {"move 60", BattleAnim_SetupMove060UseDoubleTextureTrail, 2, 10.0f, 147, true},
        {"start 77", BattleAnim_StartEffect77DoubleTextureTrail_Init, 2, 10.0f, 152, true},
        {"move 76", BattleAnim_SetupMove076UseDoubleTextureTrail, 1, 10.0f, 148, true},
        {"move 63", BattleAnim_SetupMove063UseCombinedTrail, 2, 12.0f, 146, true},
    };
    for (const Case& c : cases) {
        // A pool left full by another binding is emptied by every Setup.
        for (DoubleTextureTrail& t : gMoveGeometry.doubleTextureTrails) {
            t.active = 1;
        }
        c.setup();
        EXPECT_EQ(BindingActiveCount(gMoveGeometry.doubleTextureTrails), c.tubes) << c.name;
        const DoubleTextureTrail& outer = gMoveGeometry.doubleTextureTrails[0];
        EXPECT_EQ(outer.textureB, c.outerTextureB) << c.name;
        EXPECT_EQ(outer.lineColor.a != 0, c.outerLine) << c.name;
        EXPECT_EQ(outer.growFrames, 20) << c.name;
        // The launch direction is (1, 0, 0), so x velocity is length times speed: 10 * 2 = 20 for
        // most rows and 12 * 2 = 24 for move 63. The inner tubes get 30 and 36.
        EXPECT_FLOAT_EQ(outer.segments[0].velocity.x, c.length * 2.0f) << c.name;
        EXPECT_FLOAT_EQ(outer.segments[0].position.x, -60.0f) << c.name;
        if (c.tubes == 2) {
            // The inner tube: the other speed, no axis line.
            EXPECT_FLOAT_EQ(gMoveGeometry.doubleTextureTrails[1].segments[0].velocity.x, c.length * 3.0f) << c.name;
            EXPECT_EQ(gMoveGeometry.doubleTextureTrails[1].lineColor.a, 0) << c.name;
        }
    }
    sMove062OuterSpeed = sMove060OuterSpeed = sStartEffect77OuterSpeed = sMove076Speed = sMove063OuterSpeed = 0.0f;
    sMove062InnerSpeed = sMove060InnerSpeed = sStartEffect77InnerSpeed = sMove063InnerSpeed = 0.0f;
}

TEST_F(TrailBindings, Move131StreamsLeaveOnFramesFourEightAndTwelve) {
    BattleAnim_SetupMove131UseFourStream();
    std::vector<int> started;
    for (int frame = 1; frame <= 20; frame++) {
        const int before = BindingActiveCount(gMoveGeometry.move131Streams);
        EXPECT_EQ(BattleAnim_RunMove131UseFourStream(), 0);
        if (BindingActiveCount(gMoveGeometry.move131Streams) > before) {
            started.push_back(frame);
        }
    }
    // The 20 frames also cover 16 and 20, so the list shows that no fourth or fifth stream follows
    // at the same spacing.
    EXPECT_EQ(started, (std::vector<int>{4, 8, 12}));
}

TEST_F(TrailBindings, StingerStartsOneStreamAndEndsOnFrame50) {
    BattleAnim_StingerMoves_Init();
    // The stream is already there after the init, before any update has run.
    EXPECT_EQ(BindingActiveCount(gMoveGeometry.ownerAnchoredStreams), 1);
    int ended = 0;
    for (int frame = 1; frame <= 60 && ended == 0; frame++) {
        if (BattleAnim_StingerMoves_Update() == -1) {
            ended = frame;
        }
    }
    EXPECT_EQ(ended, 50);
}

} // namespace
