#include "game/battle/models/participant_models.h"

#include "fakes/GameStorageFixture.h"
#include "fakes/ModelFragments.h"
#include "fakes/MoveAnimWorld.h"
#include "game/battle/participant_cues.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_animation_events.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace StorageTesting;
using namespace ModelFragments;

constexpr u32 kChoiceModelFragmentId = 239;
constexpr u32 kChoiceRomBytes = 0x540000;
// Enough tracks for model 132's idles (13 to 18) and for model 51's three idle event tracks.
constexpr int kChoiceTransformTracks = 20;
constexpr int kChoiceEventTracks = 8;
constexpr u8 kIdle = 3;
constexpr u8 kAirborneIdle = 4;
constexpr u8 kSleepIdle = 5;
constexpr u8 kHit = 6;
constexpr u8 kIdleEventTrack = 2;

constexpr u16 kAsleep = 0x0001;
constexpr u16 kFrozen = 0x0002;
constexpr u16 kAirborne = 0x0200;
constexpr u16 kUnderground = 0x4000;

// Participants whose bodies stand on a loaded model with an animation bank, so that choosing an animation or an
// event track binds a real record of the model.
class ModelAnimationChoice : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        mRom.resize(kChoiceRomBytes, 0);
        const ModelImage model =
            MakeModel({.modelId = 1, .transformTracks = kChoiceTransformTracks, .eventTracks = kChoiceEventTracks});
        Put(MODEL_ARCHIVE_ROM, MakeArchive(kChoiceModelFragmentId, {model.bytes}));
        LoadRom();
        mWorld = std::make_unique<MoveAnimTesting::MoveAnimWorld>();
    }
    void TearDown() override {
        mWorld.reset();
        StorageTest::TearDown();
    }

    // Loads the model, sets both participants' bodies up on it and gives them the test's cues, then runs body.
    void WithBodies(const std::function<void()>& body) {
        RunGame([&] {
            MainPoolState* arena = MainPool_AllocState(0x40000, MAIN_POOL_SIDE_LEFT);
            void* staging = MainPool_Alloc(MODEL_STAGING_SIZE, MAIN_POOL_SIDE_RIGHT);
            ASSERT_NE(arena, nullptr);
            ASSERT_NE(staging, nullptr);
            BinArchive* archive = BinArchive_Open(MODEL_ARCHIVE_ROM, MODEL_ARCHIVE_ROM, 1, 1);
            auto* fragment =
                static_cast<Fragment*>(BinArchive_LoadFileToPool(arena, archive, 0, staging, MODEL_STAGING_SIZE));
            ModelLoadResult* model = Fragment_ProcessGeoLayout(arena, fragment, ModelColorVariant{});
            ASSERT_NE(model, nullptr);
            for (int side = 0; side < BATTLE_SIDES; side++) {
                mWorld->Side(side).loadedModel = model;
                BattleScene_InitializeParticipantModel(&P(side));
                ASSERT_EQ(P(side).displayObject.transformAnim.animationId, 0) << "the body starts on animation 0";
                // The set-up points the side at the cue buffer it filled from the species data: edit that one.
                ASSERT_NE(gBattleParticipants.sideBattleCues[side], nullptr);
                MovePresentationCue* cues = gBattleParticipants.sideBattleCues[side]->cues;
                for (int k = 0; k < BATTLE_CUE_COUNT; k++) {
                    cues[k].eventTrack = BATTLE_CUE_NO_TRACK;
                }
                cues[BATTLE_CUE_IDLE] = {.id = kIdle, .eventTrack = kIdleEventTrack};
                cues[BATTLE_CUE_AIRBORNE_IDLE].id = kAirborneIdle;
                cues[BATTLE_CUE_SLEEP_IDLE].id = kSleepIdle;
                cues[BATTLE_CUE_HIT].id = kHit;
            }
            body();
        });
    }

    ActiveVorplin& P(int side) { return mWorld->P(side); }
    static s32 Animation(const ActiveVorplin& p) { return p.displayObject.transformAnim.animationId; }

    std::unique_ptr<MoveAnimTesting::MoveAnimWorld> mWorld;
};

// Which idle animation a body takes, by its state flags and model; frozen and underground bodies keep theirs.
TEST_F(ModelAnimationChoice, IdleAnimationFollowsTheStateAndTheModel) {
    struct Case {
        const char* name;
        u16 flags;
        s16 model;
        s32 idle;
    };
    const Case cases[] = {
        {"standing", 0, 25, kIdle},
        {"airborne", kAirborne, 25, kAirborneIdle},
        {"airborne and asleep", kAirborne | kAsleep, 57, kAirborneIdle},
        {"asleep, model 57", kAsleep, 57, kSleepIdle},
        {"asleep, model 103", kAsleep, 103, kSleepIdle},
        {"asleep, another model", kAsleep, 25, kIdle},
        {"frozen keeps its animation", kFrozen, 25, 1},
        {"underground keeps its animation", kUnderground, 25, 1},
    };
    WithBodies([&] {
        ActiveVorplin& p = P(0);
        for (const Case& c : cases) {
            ModelAnim_SetAnimation(&p.displayObject, 1);
            p.displayObject.objectType = c.model;
            p.state.flags = c.flags;
            Battle_ResetModelToIdleAnim(&p);
            EXPECT_EQ(Animation(p), c.idle) << c.name;
        }
        p.state.flags = 0;
        ModelAnim_SetAnimation(&p.displayObject, 1);
        p.side->modelFlags = 0x10;
        Battle_ResetModelToIdleAnim(&p);
        EXPECT_EQ(Animation(p), 1) << "a busy model is left alone";
    });
}

// Model 132 idles with one of the animations 13 to 18, standing or asleep, but airborne with the airborne idle.
TEST_F(ModelAnimationChoice, ModelOneThirtyTwoPicksAmongItsOwnIdles) {
    WithBodies([&] {
        ActiveVorplin& p = P(1);
        p.displayObject.objectType = 132;
        std::set<s32> seen;
        for (int i = 0; i < 200; i++) {
            p.state.flags = i % 2 == 0 ? 0 : kAsleep;
            Battle_ResetModelToIdleAnim(&p);
            seen.insert(Animation(p));
        }
        EXPECT_GE(*seen.begin(), 13);
        EXPECT_LE(*seen.rbegin(), 18);
        EXPECT_GE(seen.size(), 4u) << "the choice varies";
        p.state.flags = kAirborne;
        Battle_ResetModelToIdleAnim(&p);
        EXPECT_EQ(Animation(p), kAirborneIdle);
    });
}

// The idle comes back only once the running animation has played to its end; the hit animation starts at once.
TEST_F(ModelAnimationChoice, IdleReturnsAfterTheAnimationEndsAndHitStartsAtOnce) {
    WithBodies([&] {
        ActiveVorplin& p = P(0);
        ModelAnim_SetAnimation(&p.displayObject, 7); // its record ends at frame 17
        ModelAnim_SetFrame(&p.displayObject, 2);
        Battle_ReturnToIdleAnimIfFinished(&p, &p);
        EXPECT_EQ(Animation(p), 7) << "still running";
        ModelAnim_SetFrame(&p.displayObject, 16);
        Battle_ReturnToIdleAnimIfFinished(&p, &p);
        EXPECT_EQ(Animation(p), kIdle);

        ModelAnim_SetFrame(&p.displayObject, 5);
        Battle_SetModelToHitAnim(&p);
        EXPECT_EQ(Animation(p), kHit);
        const TransformAnimState& anim = p.displayObject.transformAnim;
        EXPECT_EQ((anim.frameFixed + anim.speedFixed) >> 16, 0) << "its first frame comes next";

        ModelAnim_SetAnimation(&p.displayObject, -1);
        Battle_SetModelToHitAnim(&p);
        EXPECT_EQ(Animation(p), -1) << "a body without an animation gets none";
    });
}

// The idle cue's event track: model 51 takes one of three tracks side by side and keeps its track state; any other
// model takes the cue's own track and marks it replaceable.
TEST_F(ModelAnimationChoice, ModelFiftyOneChoosesAmongThreeIdleEventTracks) {
    WithBodies([&] {
        ActiveVorplin& p = P(0);
        p.displayObject.objectType = 51;
        std::set<s32> seen;
        for (int i = 0; i < 120; i++) {
            p.state.modelEventTrackState = 0;
            BattleAnim_SetModelEventTrackFromRow(&p, BATTLE_CUE_IDLE);
            seen.insert(p.displayObject.eventTrack.trackId);
            ASSERT_EQ(p.state.modelEventTrackState, 0) << "the state stays as it was";
        }
        EXPECT_EQ(seen, (std::set<s32>{kIdleEventTrack, kIdleEventTrack + 1, kIdleEventTrack + 2}));

        p.displayObject.objectType = 25;
        p.state.modelEventTrackState = 0;
        BattleAnim_SetModelEventTrackFromRow(&p, BATTLE_CUE_IDLE);
        EXPECT_EQ(p.displayObject.eventTrack.trackId, kIdleEventTrack);
        EXPECT_EQ(p.state.modelEventTrackState, EVENT_TRACK_REPLACEABLE);

        p.state.modelEventTrackState = EVENT_TRACK_HELD;
        ModelAnim_SetEventTrack(&p.displayObject, 5);
        BattleAnim_SetModelEventTrackFromRow(&p, BATTLE_CUE_IDLE);
        EXPECT_EQ(p.displayObject.eventTrack.trackId, 5) << "a held track is not replaced";
    });
}

} // namespace
