/*
 * Checks the set-ups that give a battle particle a model: which model and animation they bind,
 * what they write to the particle, and which display context they borrow and return. The fixture
 * fills the global asset and palette tables with recognisable values, Fresh makes a particle in
 * lifecycle 1, and a set-up moves it to 2 or, with no context left, ends it. Later tests step the
 * animation clock by hand, copy the particle into its model and compare per-species corrections.
 * Contexts are a shared global resource, so the table loops destroy each particle before the next
 * row.
 */
#include "fakes/BattleEffects.h"
#include "fakes/TrigTables.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/effect_models.h"
#include "game/models/model_animation_events.h"
#include "game/scene/geo_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace BattleEffectTesting;

constexpr u16 kEffectModelAnimEnd = 12;

// Every asset id may be asked for as a model root or as an animation.
union EffectModelAsset {
    // Both views share one address, so writing anim.endFrame also overwrites bytes of node. The
    // tests use Model() only as an address to compare.
    GraphNode node;
    TransformAnimData anim;
};

class EffectModels : public ::testing::Test {
protected:
    void SetUp() override {
        TrigTables::Fill();
        // Id 0 is left out because the rows use it for "no animation".
        for (int id = 1; id < BATTLE_ANIM_ASSETS; id++) {
            mAssets[id] = {};
            mAssets[id].anim.endFrame = kEffectModelAnimEnd;
            gBattleAnimAssets.battleAnimAssetPointers[id] = &mAssets[id];
        }
        // Red rises by 3 per colour, so it tells which palette entry was used: colour 32 has red
        // 96 and colour 33 has red 99. The cast wraps values above 255.
        for (int n = 0; n < PARTICLE_PALETTE_COLORS; n++) {
            gParticlePalette.colors[n][0] = static_cast<u8>(3 * n);
            gParticlePalette.colors[n][1] = static_cast<u8>(n);
            gParticlePalette.colors[n][2] = static_cast<u8>(200 - n);
        }
        // Pair i joins colour i with i + 1, which is why the row check looks up colors[pair + 1]
        // for the environment colour. The modulo keeps the last index inside the palette.
        for (int i = 0; i < PARTICLE_PALETTE_PAIRS; i++) {
            gParticlePalette.pairs[i][0] = static_cast<u8>(i);
            gParticlePalette.pairs[i][1] = static_cast<u8>((i + 1) % PARTICLE_PALETTE_COLORS);
        }
        // Species 1 gets no offset in the corrections tested below, so the other tests start from
        // the plain case.
        mOwner.displayObject.objectType = 1;
        SetSizeScale(1.0f);
    }
    void TearDown() override {
        // These are globals that would otherwise carry over into the next test in the same
        // process.
        gParticlePalette = {};
        gBattleAnimQueue.battleAnimQueuedMoveId = 0;
        SetSizeScale(1.0f);
        TrigTables::Clear();
    }

    static void SetSizeScale(f32 s) { gParticleSystem.particleRenderContext = Vec3f{s, s, s}; }

    // A fresh particle of the current owner, as an emitter spawns it.
    Particle* Fresh(u8 byteParam0 = 0, u8 byteParam1 = 0, s16 yaw = 0) {
        Particle* p = Particle_New();
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // pointer cannot do.
        EXPECT_NE(p, PARTICLE_ALLOC_FAILED);
        p->vorplin = &mOwner;
        p->lifecycle = 1;
        p->byteParam0 = byteParam0;
        p->byteParam1 = byteParam1;
        p->rotation = Vec3s{0, yaw, 0};
        return p;
    }
    GraphNode* Model(int id) { return &mAssets[id].node; }
    TransformAnimData* Anim(int id) { return &mAssets[id].anim; }

    // The assets outlive the world, whose tear-down lets go of the models.
    std::vector<EffectModelAsset> mAssets = std::vector<EffectModelAsset>(BATTLE_ANIM_ASSETS);
    // Declared before mWorld as well: members are destroyed in reverse order, so particles still
    // alive at tear-down do not point at a destroyed owner.
    ActiveVorplin mOwner{};
    EffectWorld mWorld;
};

// ---- Set-up rows ----

enum class EffectModelCtx { Owner, Particle };

// One set-up call and the particle state it must leave. In alpha, pair and param0 a -1 means the
// field keeps what a fresh particle has, so "left alone" differs from "set to 0".
struct EffectModelSetUpRow {
    std::string name;
    void (*setup)(Particle*);
    u8 byteParam0, byteParam1;
    s16 move;
    int model, anim; // anim 0: none
    bool reversed;
    EffectModelCtx context;
    f32 scale; // at size scale 2
    bool keepsRotation;
    int effectList;
    int alpha;  // -1: left at 255
    int pair;   // -1: colours left
    int param0; // -1: left at 0
    int scratchA;
    Vec3f offset;
    s16 yawAdded;
};

void EffectModelSlot1(Particle* p) {
    BattleAnim_InitModelAnimationSlot(p, 1);
}

// Lengths are written for size scale 2. Slot 1 has scale 0.2 and offset {0, 7, 10} at size scale
// 1, so its row holds 0.4 and {0, 14, 20}. Angles take 65536 for a full turn and wrap into s16:
// Move146 with byte 2 adds 2 * 21845 = 43690, stored as -21846.
std::vector<EffectModelSetUpRow> EffectModelSetUpRows() {
    const Vec3f none{0, 0, 0};
    return {
        {"AnimationSlot1",
         EffectModelSlot1,
         0,
         0,
         0,
         33,
         34,
         false,
         EffectModelCtx::Owner,
         0.4f,
         false,
         0,
         -1,
         -1,
         -1,
         0,
         {0, 14, 20},
         0},
        {"Effect125", BattleAnim_InitEffect125Model, 0, 0, 0, 37, 38, false, EffectModelCtx::Owner, 2.4f, false, 0, -1,
         -1, 32, 0, none, static_cast<s16>(0x8000)},
        {"Move146Byte2",
         BattleAnim_InitMove146Model,
         0,
         2,
         0,
         49,
         50,
         false,
         EffectModelCtx::Owner,
         0.5f,
         false,
         0,
         -1,
         -1,
         -1,
         0,
         {0, 10, 0},
         static_cast<s16>(43690)},
        {"Effect49Move141", BattleAnim_InitEffect49Model, 0, 0, 141, 51, 52, false, EffectModelCtx::Owner, 2.0f, false,
         0, -1, 33, -1, 0, none, 0},
        {"Effect49Move72Reversed", BattleAnim_InitEffect49Model, 0, 1, 72, 51, 52, true, EffectModelCtx::Owner, 2.0f,
         false, 0, -1, 31, -1, 0, none, 0},
        {"Effect49OtherMove", BattleAnim_InitEffect49Model, 0, 0, 5, 51, 52, false, EffectModelCtx::Owner, 2.0f, false,
         0, -1, 24, -1, 0, none, 0},
        {"Move019",
         BattleAnim_SetupMove019UpwardMovementEffect,
         0,
         0,
         0,
         53,
         0,
         false,
         EffectModelCtx::Owner,
         10.0f,
         false,
         0,
         0,
         -1,
         -1,
         0,
         {0, -200, 0},
         0},
        {"RockLarge", BattleAnim_InitRockModel, 0, 1, 0, 97, 98, false, EffectModelCtx::Owner, 2.0f, false, 0, -1, -1,
         -1, 0, none, 0},
        {"RockSmall", BattleAnim_InitRockModel, 0, 0, 0, 54, 55, false, EffectModelCtx::Owner, 1.5f, false, 0, -1, -1,
         -1, 0, none, 0},
        {"Effects10And50Byte3",
         BattleAnim_InitEffects10And50Model,
         0,
         3,
         0,
         57,
         58,
         false,
         EffectModelCtx::Owner,
         1.0f,
         false,
         0,
         -1,
         -1,
         -1,
         0,
         {40, 0, -40},
         0},
        {"Effects10And50Byte8", BattleAnim_InitEffects10And50Model, 0, 8, 0, 57, 58, false, EffectModelCtx::Owner, 3.0f,
         false, 0, -1, -1, -1, 0, none, 0},
        {"Rock38", BattleAnim_InitRockModel38, 0, 0, 0, 56, 0, false, EffectModelCtx::Owner, 1.2f, false, 0, 0, -1, -1,
         0, none, 0},
        {"Move059HitSpark", BattleAnim_SetupMove059HitSpark, 0, 0, 0, 48, 0, false, EffectModelCtx::Particle, 5.3f,
         true, 0, 0, -1, -1, 0, none, 0},
        {"StrongWinds", BattleAnim_SetupStrongWinds, 0, 0, 0, 96, 0, false, EffectModelCtx::Owner, 3.3f, true, 7, 0, -1,
         -1, 0, none, 0},
        {"BitingByte1", BattleAnim_SetupBitingEffect, 0, 1, 0, 99, 86, false, EffectModelCtx::Particle, 1.0f, true, 7,
         0, 36, -1, 0, none, 0},
        {"Biting", BattleAnim_SetupBitingEffect, 0, 0, 0, 85, 86, false, EffectModelCtx::Particle, 1.0f, true, 7, 0, 36,
         -1, 0, none, 0},
        {"Move124", BattleAnim_Move124ModelAnimFinish_InitParticle, 0, 0, 0, 113, 114, false, EffectModelCtx::Owner,
         2.0f, false, 0, -1, -1, 30, 0, none, 0},
        {"SlimePuddle1",
         BattleAnim_SetupSlimePuddle,
         1,
         0,
         0,
         110,
         111,
         false,
         EffectModelCtx::Owner,
         2.0f,
         false,
         0,
         -1,
         -1,
         30,
         0,
         {-20, 0, 24},
         0},
        {"SlimePuddle9", BattleAnim_SetupSlimePuddle, 9, 0, 0, 110, 111, false, EffectModelCtx::Owner, 2.0f, false, 0,
         -1, -1, 30, 0, none, 0},
        {"Fade95Byte1", BattleAnim_CallbackStart95To97End62And63Fade_Init, 1, 0, 0, 140, 0, false,
         EffectModelCtx::Owner, 2.0f, false, 0, 0, -1, -1, 0, none, 0},
        {"Fade95Byte3", BattleAnim_CallbackStart95To97End62And63Fade_Init, 3, 0, 0, 142, 0, false,
         EffectModelCtx::Owner, 2.0f, false, 0, 0, -1, -1, 0, none, 0},
        {"Fade95Byte4", BattleAnim_CallbackStart95To97End62And63Fade_Init, 4, 0, 0, 141, 0, false,
         EffectModelCtx::Owner, 2.0f, false, 0, 0, -1, -1, 0, none, 0},
        {"Move109Use", BattleAnim_SetupMove109UseSpotlight, 0, 0, 0, 66, 194, false, EffectModelCtx::Owner, 2.0f, false,
         0, 0, 35, -1, 0, none, 0},
        {"Move109Hit", BattleAnim_SetupMove109HitSpotlight, 0, 0, 0, 66, 194, false, EffectModelCtx::Owner, 2.0f, false,
         0, -1, 35, -1, 255, none, 0},
        {"Move149", BattleAnim_SetupMove149Effect, 0, 0, 0, 162, 0, false, EffectModelCtx::Owner, 2.0f, false, 0, 0, -1,
         -1, 0, none, 0},
        {"Move140Hit",
         BattleAnim_SetupMove140HitEffect,
         0,
         0,
         0,
         160,
         0,
         false,
         EffectModelCtx::Owner,
         0.8f,
         false,
         0,
         -1,
         -1,
         -1,
         0,
         {0, 30, 100},
         static_cast<s16>(0x8000)},
    };
}

TEST_F(EffectModels, EverySetUpRowBindsItsModelAndSetsItsFields) {
    SetSizeScale(2.0f); // scaled rows double, unscaled ones do not
    for (const EffectModelSetUpRow& row : EffectModelSetUpRows()) {
        SCOPED_TRACE(row.name);
        // The Effect49 set-up picks its colour pair by the queued move: 141 gives 33, 72 gives 31
        // and move 5 gives 24. The id must therefore be in place before the set-up runs.
        gBattleAnimQueue.battleAnimQueuedMoveId = row.move;
        // Yaw starts at 0, so the yaw read back is the amount the set-up added.
        Particle* p = Fresh(row.byteParam0, row.byteParam1, 0);
        row.setup(p);
        ASSERT_NE(p->displayObject, nullptr);
        DisplayObject* d = p->displayObject;
        // The context's address tells which pool lent it: inside the array of four particle
        // contexts, or else an owner context.
        const bool fromParticlePool =
            d >= &gBattleAnimAssets.particleDisplayContexts[0] && d < &gBattleAnimAssets.particleDisplayContexts[4];
        EXPECT_EQ(fromParticlePool, row.context == EffectModelCtx::Particle);
        EXPECT_EQ(BattleAnim_GetOwnerContextParticle(d), p);
        EXPECT_EQ(d->node.children, Model(row.model));
        EXPECT_EQ(d->transformAnim.data, row.anim != 0 ? Anim(row.anim) : nullptr);
        // Direction is the sign of the playback speed, which is compared only when an animation is
        // bound.
        if (row.anim != 0) {
            EXPECT_EQ(d->transformAnim.speedFixed < 0, row.reversed);
        }
        EXPECT_EQ(p->lifecycle, 2);
        EXPECT_NEAR(p->scale, row.scale, 1e-4f);
        EXPECT_EQ((p->flags & PARTICLE_FLAG_KEEP_ROTATION) != 0, row.keepsRotation);
        EXPECT_EQ(p->effectList, row.effectList);
        EXPECT_EQ(p->prim_a, row.alpha < 0 ? 255 : row.alpha);
        if (row.pair >= 0) {
            EXPECT_EQ(p->prim_r, gParticlePalette.colors[row.pair][0]);
            EXPECT_EQ(p->env_r, gParticlePalette.colors[row.pair + 1][0]);
        } else {
            EXPECT_EQ(p->prim_r, 255);
        }
        EXPECT_EQ(p->param0, row.param0 < 0 ? 0 : row.param0);
        EXPECT_EQ(p->scratchA, row.scratchA);
        EXPECT_NEAR(p->positionOffset.x, row.offset.x, 1e-3f);
        EXPECT_NEAR(p->positionOffset.y, row.offset.y, 1e-3f);
        EXPECT_NEAR(p->positionOffset.z, row.offset.z, 1e-3f);
        EXPECT_EQ(p->rotation.y, row.yawAdded);
        // More rows borrow owner contexts than the sixteen there are, so without this the later
        // rows would find none.
        BattleAnim_DestroyParticle(p);
    }
}

TEST_F(EffectModels, TheHitSpotlightStartsFortyFramesIn) {
    // The fixture's end frame of 12 lies before frame 40, so the animation is made long enough to
    // hold the start frame.
    Anim(194)->endFrame = 60;
    Particle* p = Fresh();
    BattleAnim_SetupMove109HitSpotlight(p);
    // The counter is advanced before the curve context begins, as in StepEffectModelAnim, and the
    // first step shows the start frame itself. frameFixed has 16 fraction bits, so frame 40 is
    // stored as 40 * 65536.
    gGeoRender.D_80060484++;
    ModelAnim_BeginCurveContext(&p->displayObject->transformAnim, 1);
    EXPECT_EQ(p->displayObject->transformAnim.frameFixed >> 16, 40);
}

TEST_F(EffectModels, SetUpsWithRandomOrRowDependentAnglesUseTheirOwn) {
    Particle* p = Fresh(0, 0, 0x1000);
    BattleAnim_InitMove146Model(p);
    EXPECT_EQ(p->rotation.y, 0x1000) << "byte 1 = 0 adds nothing";
    Particle* q = Fresh(0, 1, 0);
    BattleAnim_InitMove146Model(q);
    // Byte 1 counts thirds of a turn: 65536 / 3 rounds down to 21845.
    EXPECT_EQ(q->rotation.y, 21845);
    Particle* r = Fresh(0, 0, 0x1234);
    BattleAnim_SetupMove140HitEffect(r);
    // 2048 is 1/32 of a turn, or 11.25 degrees about x.
    EXPECT_EQ(r->rotation.x, 2048);
    EXPECT_NEAR(r->stepMagnitude, 8.0f, 1e-4f);
}

// ---- The three model slots across the owner ----

TEST_F(EffectModels, AnimationSlotsSitTenApartWithTheirRolls) {
    struct Case {
        s32 i;
        s16 yaw;
        Vec3f offset;
        s16 roll;
    };
    // Slot i sits at x = 10 * (i - 1), so slot 0 is at -10 and slot 5 at 40; slot 1 is 2 higher
    // than the others. In the half-turn case x and z change sign while height and roll stay.
    // 0xEC00 is -0x1400 in s16, so slots 0 and 2 lean by equal and opposite angles of about 28
    // degrees.
    const Case cases[] = {
        {0, 0, {-10, 5, 10}, 0x1400},
        {1, 0, {0, 7, 10}, 0},
        {2, 0, {10, 5, 10}, static_cast<s16>(0xEC00)},
        {2, static_cast<s16>(0x8000), {-10, 5, -10}, static_cast<s16>(0xEC00)},
        {5, 0, {40, 5, 10}, 0x0333}, // other slots keep the roll they had
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        Particle* p = Fresh(0, 0, c.yaw);
        // A non-zero starting roll tells slot 1, which writes 0, from slot 5, which leaves the
        // roll alone.
        p->rotation.z = 0x0333;
        BattleAnim_InitModelAnimationSlot(p, c.i);
        EXPECT_NEAR(p->positionOffset.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(p->positionOffset.y, c.offset.y, 1e-3f);
        EXPECT_NEAR(p->positionOffset.z, c.offset.z, 1e-3f);
        EXPECT_EQ(p->rotation.z, c.roll);
        EXPECT_NEAR(p->scale, 0.2f, 1e-5f);
        BattleAnim_DestroyParticle(p);
    }
}

// ---- Contexts ----

// Shows the model set up in lifecycle 1; ends it when lifecycle 3 is set from outside.
void EffectModelTestBehaviour(Particle* p) {
    // Lifecycle 2 has no branch, so the model stays up and keeps its context until the test moves
    // it on.
    if (p->lifecycle == 1) {
        BattleAnim_SetupMove149Effect(p);
    } else if (p->lifecycle == 3) {
        Particle_MarkInactive(p);
    }
}

TEST_F(EffectModels, SeventeenthModelEndsItsParticleAndEndedModelsGiveTheirContextsBack) {
    gBattleAnimQueue.battleAnimCurrentOwner = &mOwner;
    BattleAnim_CreateEffectSlotForCurrentOwner(0, EffectModelTestBehaviour,
                                               &gParticleDescriptors.defaultParticleDescriptor, 0, 17, 26, 0, 0, 0);
    // Anchor mode 26 makes one particle; make the other sixteen by hand, as sixteen emitters would.
    for (int i = 0; i < 16; i++) {
        BattleAnim_CreateEffectSlotForCurrentOwner(0, EffectModelTestBehaviour,
                                                   &gParticleDescriptors.defaultParticleDescriptor, 0, 1, 26, 0, 0, 0);
    }
    // One update spawns all 17 particles and runs their set-ups, so the sixteen contexts run out
    // within this frame.
    EffectWorld::Update();
    EXPECT_EQ(Particle_CountActive(), 16) << "the seventeenth ended in its set-up";
    for (int i = 0; i < BATTLE_ANIM_OWNER_CONTEXTS; i++) {
        EXPECT_NE(gBattleAnimAssets.ownerDisplayContextInUse[i], 0);
        EXPECT_EQ(gBattleAnimAssets.ownerDisplayContexts[i].node.children, Model(162));
    }
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        if (gParticleSystem.particlePool[i].allocated != 0) {
            gParticleSystem.particlePool[i].lifecycle = 3;
        }
    }
    // The first update lets the behaviour mark the particles inactive; the second leaves a frame
    // for their removal.
    EffectWorld::Update();
    EffectWorld::Update();
    EXPECT_EQ(Particle_CountActive(), 0);
    for (int i = 0; i < BATTLE_ANIM_OWNER_CONTEXTS; i++) {
        // Returning a context clears both the in-use flag and the model link, so a free context
        // holds no stale model.
        EXPECT_EQ(gBattleAnimAssets.ownerDisplayContextInUse[i], 0);
        EXPECT_EQ(gBattleAnimAssets.ownerDisplayContexts[i].node.children, nullptr);
    }
}

TEST_F(EffectModels, ParticleContextsGoBackToTheirOwnPool) {
    std::vector<Particle*> sparks;
    // One spark more than there are particle contexts: the first four take contexts 0 to 3 and the
    // last goes without.
    for (int i = 0; i < BATTLE_ANIM_PARTICLE_CONTEXTS + 1; i++) {
        sparks.push_back(Fresh());
        BattleAnim_SetupMove059HitSpark(sparks.back());
    }
    EXPECT_EQ(sparks.back()->lifecycle, 0) << "a fifth spark finds no particle context";
    EXPECT_EQ(sparks.back()->displayObject, nullptr);
    EXPECT_EQ(gBattleAnimAssets.ownerDisplayContextInUse[0], 0) << "and does not borrow an owner context instead";
    // Freeing the second of four leaves a gap at index 1 with 0, 2 and 3 still lent, so the next
    // spark must reuse that very entry.
    BattleAnim_DestroyParticle(sparks[1]);
    EXPECT_EQ(gBattleAnimAssets.particleDisplayContextInUse[1], 0);
    Particle* again = Fresh();
    BattleAnim_SetupMove059HitSpark(again);
    EXPECT_EQ(again->displayObject, &gBattleAnimAssets.particleDisplayContexts[1]);
}

// ---- Animations ----

std::vector<int> StepEffectModelAnim(DisplayObject* d, bool reversed) {
    // Plays the animation one step per turn of the loop and collects the whole frames it showed.
    // The frame is recorded before the end check, so the last one is in the list. Forward and
    // reversed play use different end checks. The 40 turns bound the loop if no end is reported,
    // well above the 12 frames played here.
    std::vector<int> frames;
    for (int i = 0; i < 40; i++) {
        gGeoRender.D_80060484++;
        ModelAnim_BeginCurveContext(&d->transformAnim, 1);
        frames.push_back(d->transformAnim.frameFixed >> 16);
        if ((reversed ? BattleAnim_IsModelAnimComplete(d) : ModelAnim_IsFinished(d)) != 0) {
            break;
        }
    }
    return frames;
}

TEST_F(EffectModels, ReversedAnimationPlaysFromItsLastFrameDownToZero) {
    Particle* p = Fresh(0, 1);
    BattleAnim_InitEffect49Model(p);
    std::vector<int> expected;
    // With 12 frames the last is 11, so the list runs from 11 down to 0 and has twelve entries.
    for (int f = kEffectModelAnimEnd - 1; f >= 0; f--) {
        expected.push_back(f);
    }
    EXPECT_EQ(StepEffectModelAnim(p->displayObject, true), expected);
}

TEST_F(EffectModels, ForwardAnimationEndsOnItsLastFrame) {
    Particle* p = Fresh(0, 0);
    BattleAnim_InitEffect49Model(p);
    std::vector<int> expected;
    // endFrame is exclusive: 12 gives frames 0 to 11.
    for (int f = 0; f < kEffectModelAnimEnd; f++) {
        expected.push_back(f);
    }
    EXPECT_EQ(StepEffectModelAnim(p->displayObject, false), expected);
}

// ---- The pool's copy into the model ----

TEST_F(EffectModels, PoolCopiesAllThreeAnglesUnlessTheModelKeepsItsOwn) {
    Particle* p = Fresh();
    BattleAnim_SetupMove149Effect(p);
    p->rotation = Vec3s{100, 200, 300};
    p->prim_a = 77;
    Particle_UpdateWorldTransform(p);
    EXPECT_EQ(p->displayObject->rotation.x, 100);
    EXPECT_EQ(p->displayObject->rotation.y, 200);
    EXPECT_EQ(p->displayObject->rotation.z, 300);
    EXPECT_EQ(p->displayObject->alpha, 77);
    Particle* w = Fresh();
    BattleAnim_SetupStrongWinds(w);
    // The StrongWinds set-up sets PARTICLE_FLAG_KEEP_ROTATION. The model gets angles unlike the
    // particle's, so a yaw that is still 2 afterwards shows that the copy was skipped.
    w->displayObject->rotation = Vec3s{1, 2, 3};
    w->rotation = Vec3s{100, 200, 300};
    Particle_UpdateWorldTransform(w);
    EXPECT_EQ(w->displayObject->rotation.y, 2);
}

// ---- Species corrections ----

struct EffectModelSpeciesRow {
    // This text picks the function under test. The last field is then p->scale for "rock" and
    // "e125", the return value for "adjust", "large" and "both", and 0 for "offset", which gives
    // neither.
    const char* what;
    int species;
    Vec3f offset;
    f32 scaleOrResult;
};

TEST_F(EffectModels, SpeciesCorrectionsFollowTheOwnersModel) {
    // Yaw 0 faces +z: forward is +z, back -z, left -x, right +x.
    const EffectModelSpeciesRow offsets[] = {
        {"offset", 15, {0, -10, 0}, 0},   {"offset", 132, {0, 10, 0}, 0},   {"offset", 59, {0, 15, 5}, 0},
        {"offset", 127, {0, 15, 0}, 0},   {"offset", 121, {0, -8, 0}, 0},   {"offset", 94, {0, -5, 5}, 0},
        {"offset", 95, {-15, 0, 0}, 0},   {"offset", 115, {-5, -5, 0}, 0},  {"offset", 142, {0, -25, 20}, 0},
        {"offset", 149, {5, 0, 5}, 0},    {"offset", 1, {0, 0, 0}, 0},      {"rock", 3, {0, 0, -5}, 1.0f},
        {"rock", 130, {0, 0, -20}, 0.6f}, {"rock", 136, {0, 0, -10}, 1.2f}, {"rock", 7, {0, 0, 0}, 0.6f},
        {"e125", 142, {0, 0, 0}, 2.5f},   {"e125", 65, {0, 0, 0}, 0.9f},    {"e125", 25, {0, 0, 0}, 0.6f},
        {"e125", 7, {0, 0, 0}, 1.2f},     {"adjust", 59, {0, 0, 0}, 1.45f}, {"adjust", 95, {-20, 0, 0}, 0.9f},
        {"adjust", 130, {0, 0, 0}, 0.9f}, {"adjust", 1, {0, 0, 0}, 1.0f},   {"large", 95, {0, 0, 0}, 0.3f},
        {"large", 130, {0, 0, 0}, 0.25f}, {"large", 131, {0, 0, 0}, 0.4f},  {"large", 2, {0, 0, 0}, 0.5f},
        {"both", 95, {-15, 10, 0}, 0.5f}, {"both", 131, {0, 10, 0}, 0.4f},  {"both", 3, {0, 0, 0}, 1.0f},
    };
    for (const EffectModelSpeciesRow& row : offsets) {
        SCOPED_TRACE(std::string(row.what) + " " + std::to_string(row.species));
        mOwner.displayObject.objectType = static_cast<s16>(row.species);
        Particle* p = Fresh();
        const std::string what = row.what;
        f32 got = 0;
        if (what == "offset") {
            BattleAnim_OffsetParticleForSpecies(p);
        } else if (what == "rock") {
            BattleAnim_ApplyRockSpeciesScaleOffset(p);
            got = p->scale;
        } else if (what == "e125") {
            BattleAnim_ApplyEffect125ModelScaleOffset(p);
            got = p->scale;
        } else if (what == "adjust") {
            got = BattleAnim_GetSpeciesScaleAdjust(p);
        } else if (what == "large") {
            got = BattleAnim_GetLargeSpeciesParticleScale(p);
        } else {
            got = BattleAnim_OffsetAndScaleParticleForLargeSpecies(p);
        }
        // Offsets are compared for scale-only rows too: "large" with species 95 returns 0.3 and
        // moves nothing, while "adjust" with 95 returns 0.9 and also moves x by -20.
        EXPECT_NEAR(p->positionOffset.x, row.offset.x, 1e-3f);
        EXPECT_NEAR(p->positionOffset.y, row.offset.y, 1e-3f);
        EXPECT_NEAR(p->positionOffset.z, row.offset.z, 1e-3f);
        EXPECT_NEAR(got, row.scaleOrResult, 1e-5f);
        BattleAnim_DestroyParticle(p);
    }
}

TEST_F(EffectModels, AParticleWithoutAnOwnerTakesTheDefaultRow) {
    Particle* p = Fresh();
    // With no owner there is no species to look up. The results equal the default rows above: 0.5
    // as for species 2 and 0.6 as for species 7.
    p->vorplin = nullptr;
    EXPECT_NEAR(BattleAnim_GetLargeSpeciesParticleScale(p), 0.5f, 1e-6f);
    BattleAnim_ApplyRockSpeciesScaleOffset(p);
    EXPECT_NEAR(p->scale, 0.6f, 1e-6f);
}

} // namespace
