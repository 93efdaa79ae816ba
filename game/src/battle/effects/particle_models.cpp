/*
 * Gives particles a small model to show. A variant picks a table row, an optional hook adjusts
 * colour, offset or size, and the model is then bound to a borrowed owner display context.
 * Behaviours are called repeatedly on the same particle, and p->lifecycle selects the stage: stage
 * 1 sets up and advances, later ones count, fade or wait for the animation. The sparks, sleep
 * marker and embers use the same stages with their own set-up instead of the table. Spawning goes
 * through gBattleAnimQueue, whose current owner has to be set beforehand.
 */
#include "game/battle/effects/particle_models.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/effect_models.h"
#include "game/battle/participants.h"
#include "game/models/model_animation_events.h"
#include "game/modes/game_state.h"

// BattleAnim_ApplyEffect1SpeciesMotion reads this pair while a marker is set up, so a changed
// value reaches later markers and not the running ones.
f32 sSleepEffectScale130 = 0.0f;
f32 sSleepEffectScale131 = 0.0f;

namespace {

constexpr s16 kModelFallback = 123;
// Several other rows name animation 124 as a literal, so changing this constant alters row 5
// alone.
constexpr s16 kModelFallbackAnim = 124;
constexpr s32 kTitleGameState = 0x8080;
constexpr s32 kEmberSpecies = 6;

// One row of the model table; `extra` runs before the model is bound.
struct ParticleModelRow {
    s16 model;
    s16 anim;
    f32 scale;
    f32 (*extra)(Particle* p, u8 byte0); // returns the scale when it decides it, else a negative value
};

// Tells BattleAnim_SelectParticleModelFrames to keep the row's own scale. It takes any result of
// 0.0 or above as a decision, so this marker has to stay negative.
constexpr f32 kModelRowScale = -1.0f;

// Starts at alpha 0, so it needs a behaviour that raises alpha afterwards, as
// ParticleModelFadeToParam0 can.
f32 ModelRowLargeSpeciesScale(Particle* p, u8) {
    Particle_SetPrimAlpha(p, 0);
    Particle_SetPosOffsetYScaled(p, 5.0f);
    return BattleAnim_GetLargeSpeciesParticleScale(p);
}
f32 ModelRowRedEnv(Particle* p, u8) {
    Particle_SetPrimColor(p, 80, 70, 60);
    Particle_SetEnvColor(p, 255, 0, 0);
    return kModelRowScale;
}
f32 ModelRowPair23Alpha100(Particle* p, u8) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 23);
    Particle_SetPrimAlpha(p, 100);
    return kModelRowScale;
}
f32 ModelRowKeepScaleRaised(Particle* p, u8) {
    Particle_SetFlags(p, PARTICLE_FLAG_KEEP_SCALE);
    Particle_AddPosOffsetYScaled(p, 5.0f);
    return kModelRowScale;
}
f32 ModelRowLargeSpeciesOffset(Particle* p, u8) {
    return BattleAnim_OffsetAndScaleParticleForLargeSpecies(p);
}
// Angles are s16 with 0x10000 to a full turn. 0xC000 does not fit a positive s16, so the cast
// makes it -16384, a quarter turn back; 0x6000 is 135 degrees. Other values of byte0 leave the
// heading as it was.
f32 ModelRowTurnByByte0(Particle* p, u8 byte0) {
    if (byte0 == 2) {
        Particle_AddRotationY(p, static_cast<s16>(0xC000));
    } else if (byte0 == 1) {
        Particle_AddRotationY(p, 0x6000);
    }
    return kModelRowScale;
}
f32 ModelRowHidden(Particle* p, u8) {
    Particle_SetPrimAlpha(p, 0);
    return kModelRowScale;
}
// Species 95 passes both tests: it is pushed 15 back and then has its Y offset set to 15,
// replacing any height it had. Species 130 is only pushed back.
f32 ModelRowBehindLargeSpecies(Particle* p, u8) {
    const s32 species = BattleAnim_GetOwnerSpecies(p->vorplin);
    if (species == 130 || species == 95) {
        Particle_AddPositionOffsetAlongRotationYPlus180(p, 15.0f);
    }
    if (species == 95) {
        Particle_SetPosOffsetYScaled(p, 15.0f);
    }
    return kModelRowScale;
}
f32 ModelRowScratchHidden(Particle* p, u8) {
    Particle_SetScratchA(p, 190);
    Particle_SetPrimAlpha(p, 0);
    return kModelRowScale;
}
f32 ModelRowYellowRaised(Particle* p, u8) {
    Particle_SetPrimColor(p, 255, 255, 0);
    Particle_SetEnvColor(p, 255, 0, 0);
    Particle_SetPosOffsetYScaled(p, 10.0f);
    return kModelRowScale;
}
f32 ModelRowYellowAlpha100(Particle* p, u8) {
    Particle_SetPrimAlpha(p, 100);
    Particle_SetPrimColor(p, 255, 255, 0);
    Particle_SetEnvColor(p, 255, 0, 0);
    return kModelRowScale;
}
f32 ModelRowSpeciesOffset(Particle* p, u8) {
    Particle_AddPosOffsetYScaled(p, 10.0f);
    BattleAnim_OffsetParticleForSpecies(p);
    return kModelRowScale;
}
f32 ModelRowPair23Alpha50(Particle* p, u8) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 23);
    Particle_SetPrimAlpha(p, 50);
    return kModelRowScale;
}
f32 ModelRowPair0Hidden(Particle* p, u8) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 0);
    Particle_SetPrimAlpha(p, 0);
    return kModelRowScale;
}
f32 ModelRowTurnBack(Particle* p, u8) {
    Particle_AddRotationY(p, static_cast<s16>(0xC000));
    return kModelRowScale;
}
// Unlike ModelRowTurnByByte0, no value leaves the heading alone: 2 adds 45 degrees, 1 adds 90, and
// 0 or anything else adds 135.
f32 ModelRowTurnByByte0Eighths(Particle* p, u8 byte0) {
    Particle_AddRotationY(p, byte0 == 2 ? 0x2000 : byte0 == 1 ? 0x4000 : 0x6000);
    return kModelRowScale;
}
f32 ModelRowCyanEnv(Particle* p, u8) {
    Particle_SetPrimColor(p, 255, 255, 255);
    Particle_SetEnvColor(p, 55, 255, 255);
    return kModelRowScale;
}
f32 ModelRowSpeciesScaleAdjust(Particle* p, u8) {
    return BattleAnim_GetSpeciesScaleAdjust(p);
}
f32 ModelRowFarBehind(Particle* p, u8) {
    Particle_AddPositionOffsetAlongRotationYPlus180(p, 300.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 12);
    Particle_SetPrimAlpha(p, 100);
    return kModelRowScale;
}

// By variant (byteParam1); variant 5 and any past the table take the fallback model.
constexpr ParticleModelRow kParticleModelRows[] = {
    {102, 103, 0.5f, nullptr},                           // 0
    {104, 105, 0.5f, nullptr},                           // 1
    {106, 107, 0.5f, nullptr},                           // 2
    {115, 116, 1.0f, ModelRowLargeSpeciesScale},         // 3
    {120, 121, 1.0f, ModelRowRedEnv},                    // 4
    {kModelFallback, kModelFallbackAnim, 1.0f, nullptr}, // 5
    {125, 126, 1.0f, nullptr},                           // 6
    {127, 128, 1.0f, nullptr},                           // 7
    {129, 130, 5.0f, ModelRowPair23Alpha100},            // 8
    {131, 132, 1.0f, ModelRowKeepScaleRaised},           // 9
    {133, 134, 0.5f, nullptr},                           // 10
    {136, 137, 1.0f, ModelRowLargeSpeciesOffset},        // 11
    {138, 139, 1.0f, nullptr},                           // 12
    {154, 155, 1.5f, ModelRowTurnByByte0},               // 13
    {156, 124, 1.5f, ModelRowHidden},                    // 14
    {156, 124, 1.5f, ModelRowHidden},                    // 15
    {157, 158, 1.0f, ModelRowBehindLargeSpecies},        // 16
    {163, 165, 1.0f, nullptr},                           // 17
    {163, 164, 1.5f, nullptr},                           // 18
    {163, 187, 1.5f, nullptr},                           // 19
    {170, 171, 1.5f, nullptr},                           // 20
    {173, 124, 1.0f, ModelRowScratchHidden},             // 21
    {92, 93, 1.0f, nullptr},                             // 22
    {174, 124, 1.0f, ModelRowHidden},                    // 23
    {174, 124, 1.0f, ModelRowHidden},                    // 24
    {175, 176, 1.0f, ModelRowYellowRaised},              // 25
    {182, 124, 1.0f, ModelRowHidden},                    // 26
    {179, 180, 0.8f, ModelRowYellowAlpha100},            // 27
    {179, 181, 0.8f, ModelRowYellowAlpha100},            // 28
    {190, 191, 1.0f, nullptr},                           // 29
    {35, 36, 1.0f, ModelRowSpeciesOffset},               // 30
    {192, 193, 1.2f, ModelRowPair23Alpha50},             // 31
    {177, 178, 1.0f, ModelRowPair0Hidden},               // 32
    {183, 124, 1.0f, nullptr},                           // 33
    {46, 47, 0.5f, ModelRowTurnBack},                    // 34
    {59, 60, 1.0f, nullptr},                             // 35
    {61, 62, 1.0f, ModelRowTurnByByte0Eighths},          // 36
    {64, 65, 1.0f, nullptr},                             // 37
    {75, 76, 1.0f, nullptr},                             // 38
    {77, 78, 1.0f, ModelRowCyanEnv},                     // 39
    {87, 88, 1.0f, nullptr},                             // 40
    {90, 91, 1.0f, ModelRowSpeciesScaleAdjust},          // 41
    {129, 130, 5.0f, ModelRowFarBehind},                 // 42
};
// Counted from the array, so a row added at the end needs no other edit. Variants are array
// positions: with 43 rows, 42 is the last and 43 falls back to row 5. A row inserted in the middle
// would renumber those after it.
constexpr size_t kParticleModelRowCount = sizeof(kParticleModelRows) / sizeof(kParticleModelRows[0]);

// Mode 1 takes two calls because the reversed animation is attached separately, once the model is
// in place. The caller has already dropped the null object.
void ParticleModelBind(DisplayObject* object, s32 mode, s16 model, s16 anim) {
    switch (mode) {
    case 0:
        BattleAnim_InitModelWithAnim(object, model, anim);
        break;
    case 1:
        BattleAnim_InitModel(object, model);
        BattleAnim_AttachModelAnimReversed(object, anim);
        break;
    case 2:
        BattleAnim_InitModel(object, model);
        break;
    default:
        break;
    }
}

// A model behaviour whose later stages fade the primitive alpha toward param0's low byte.
void ParticleModelFadeToParam0(Particle* p, s32 mode) {
    // The two lambdas are stages 1 and 2. The mask keeps the target within a byte: a param0 of
    // 0x0180 aims for 128, and -1 for 255. byteParam2 is the step. No stage follows the fade, so
    // the particle then stays at the alpha it reached.
    Particle_RunStages(
        p, [&] { BattleAnim_SelectParticleModelFrames(p, mode); },
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, static_cast<u8>(p->param0 & 0xFF), p->byteParam2); });
}

} // namespace

extern "C" {

// Shared first stage of the model behaviours. The hook runs before the context is borrowed and the
// model bound, and the scale is applied last, once the hook has had its say. The closing advance
// takes the particle off stage 1; without it the next call would set up again and borrow another
// context.
void BattleAnim_SelectParticleModelFrames(Particle* p, s32 mode) {
    const u8 variant = p->byteParam1;
    const ParticleModelRow& row =
        variant < kParticleModelRowCount ? kParticleModelRows[variant] : kParticleModelRows[5];
    f32 scale = row.scale;
    if (row.extra != nullptr) {
        const f32 decided = row.extra(p, p->byteParam0);
        if (decided >= 0.0f) {
            scale = decided;
        }
    }
    DisplayObject* object = BattleAnim_AllocOwnerDisplayContext(p);
    p->displayObject = object;
    if (object == nullptr) {
        // All 16 contexts are lent: the model simply does not appear.
        Particle_DisableAndDetach(p);
        return;
    }
    ParticleModelBind(object, mode, row.model, row.anim);
    Particle_SetScaleScaled(p, scale);
    Particle_AdvanceLifecycle(p);
}

// Acts in stage 1 alone. Nothing here waits for the animation or ends the particle.
void BattleAnim_InitializeParticleModel(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_SelectParticleModelFrames(p, 0);
    }
}

void BattleAnim_CallbackInitModelAnimMode2(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_SelectParticleModelFrames(p, 2);
    }
}

// Ends the particle straight from stage 2 once the forward animation has run out, without a
// closing stage.
void BattleAnim_CallbackInitModelAnimWait(Particle* p) {
    Particle_RunStages(
        p, [&] { BattleAnim_SelectParticleModelFrames(p, 0); },
        [&] {
            if (p->displayObject != nullptr && ModelAnim_IsFinished(p->displayObject)) {
                Particle_MarkInactive(p);
            }
        });
}

// Plays the animation in reverse and tests its end with BattleAnim_IsModelAnimComplete, where the
// forward behaviour above uses ModelAnim_IsFinished. The two tests are not interchangeable by name
// alone, so keep each with its mode.
void BattleAnim_RunMove138UseEffect(Particle* p) {
    Particle_RunStages(
        p, [&] { BattleAnim_SelectParticleModelFrames(p, 1); },
        [&] {
            if (p->displayObject != nullptr && BattleAnim_IsModelAnimComplete(p->displayObject) == 1) {
                Particle_AdvanceLifecycle(p);
            }
        },
        Particle_DisableAndDetach);
}

void BattleAnim_RunScaryEyes(Particle* p) {
    ParticleModelFadeToParam0(p, 0);
}

// Mode 2 leaves the row's animation out, so the fade plays over a still model.
void BattleAnim_RunFillScreenOverlay(Particle* p) {
    ParticleModelFadeToParam0(p, 2);
}

/* ---- Move 86 sparks ---- */

void BattleAnim_InitializeMove086Use(void) {
    BattleAnim_SpawnCategory17MarkerSlot(85, 1);
    // The three slots differ only in i, which the spark's set-up reads back as byteParam0 to
    // choose its corner.
    for (u8 i = 0; i < 3; i++) {
        BattleAnim_CreateRepeatEffectSlotForCurrentOwner(0, 8, 12, BattleAnim_CallbackMove86StartDescriptor24,
                                                         BattleAnim_ParticleDescriptor(37), 10, 1, 4, i, 0, 0);
    }
}

void BattleAnim_InitializeMove086Hit(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8);
    BattleAnim_CreateRepeatEffectSlotForCurrentOwner(0, 12, 10, BattleAnim_RunMove086HitEffect,
                                                     BattleAnim_ParticleDescriptor(37), 20, 1, 4,
                                                     static_cast<u8>(gBattleAnimQueue.battleAnimCurrentAnchor), 0, 0);
}

// Places the spark at one of three corners: 2 and 1 sit at height 5 on opposite sides in z, any
// other value at height -5 in the middle. All are then lifted by 10, giving heights of 15, 15 and
// 5.
void BattleAnim_SetupMove86StartDescriptor24(Particle* p) {
    Particle_SetScaleScaled(p, 0.05f);
    if (p->byteParam0 == 2) {
        Particle_PositionOffset_AddVecScaled_08E18(p, 0.0f, 5.0f, -10.0f);
    } else if (p->byteParam0 == 1) {
        Particle_PositionOffset_AddVecScaled_08E18(p, 0.0f, 5.0f, 10.0f);
    } else {
        Particle_PositionOffset_AddVecScaled_08E18(p, 0.0f, -5.0f, 0.0f);
    }
    Particle_AddPosOffsetYScaled(p, 10.0f);
    // With a step of zero the move call in the behaviour adds no travel, so the spark grows in
    // place.
    Particle_SetStepMagnitudeScaled(p, 0.0f);
    ParticleGfx_RecolorPrim(p, 8);
    ParticleGfx_RecolorEnv(p, 23);
    Particle_AdvanceLifecycle(p);
}

// Stages are set-up, a hold until param0 runs out, a fade by 32 (eight steps from 255) and the
// detach. Growth and movement sit outside the stages and run on each call. The fade decides the
// end; nothing waits for the scale to reach 10.0.
void BattleAnim_CallbackMove86StartDescriptor24(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove86StartDescriptor24, Particle_DecrementParam0ToZeroThenAdvance,
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 32); }, Particle_DisableAndDetach);
    Particle_ApproachScale(p, 10.0f, 0.05f);
    Particle_MoveXZAlongRotationY(p);
}

// Starts 15 ahead along its heading with a negative step, so the move call in
// BattleAnim_RunMove086HitEffect draws it back.
void BattleAnim_SetupMove86EndDescriptor24(Particle* p) {
    Particle_SetScaleScaled(p, 3.0f);
    Particle_AddPosOffsetYScaled(p, 10.0f);
    Particle_AddPositionOffsetAlongRotationY(p, 15.0f);
    Particle_SetStepMagnitudeScaled(p, -5.0f);
    ParticleGfx_RecolorPrim(p, 8);
    ParticleGfx_RecolorEnv(p, 23);
    Particle_AdvanceLifecycle(p);
}

// The counterpart of the use spark: it shrinks instead of growing and fades twice as fast, four
// steps of 64 from 255.
void BattleAnim_RunMove086HitEffect(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove86EndDescriptor24, Particle_DecrementParam0ToZeroThenAdvance,
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 64); }, Particle_DisableAndDetach);
    Particle_ApproachScale(p, 0.0f, 0.1f);
    Particle_MoveXZAlongRotationY(p);
}

/* ---- Sleep marker ---- */

void BattleAnim_StartEffect1Sleep(void) {
    BattleAnim_CreateEffectSlotForCurrentOwner(0, BattleAnim_SleepMovePhaseFadeOut, BattleAnim_ParticleDescriptor(48),
                                               0, 1, 16, 7, 0, 0);
}

void BattleAnim_ApplyEffect1SpeciesMotion(Particle* p) {
    // Defaults for species not listed. Species 130 keeps the distance of 5 but gains height, while
    // 131 changes both distance and scale.
    f32 distance = 5.0f;
    f32 scale = 0.12f;
    switch (BattleAnim_GetOwnerSpecies(p->vorplin)) {
    case 15:
    case 31:
    case 91:
    case 94:
    case 97:
        distance = 10.0f;
        break;
    case 22:
    case 34:
    case 127:
    case 128:
    case 134:
    case 136:
    case 145:
        distance = 8.0f;
        break;
    case 57:
    case 142:
        distance = 15.0f;
        break;
    case 65:
        distance = 13.0f;
        break;
    case 76:
        distance = 7.0f;
        break;
    case 115:
        distance = 17.0f;
        break;
    case 130:
        Particle_AddPosOffsetYScaled(p, 5.0f);
        scale = sSleepEffectScale130;
        break;
    case 131:
        distance = 10.0f;
        scale = sSleepEffectScale131;
        break;
    default:
        break;
    }
    // This adds to the offset, so it may run only once per marker; the advance in
    // BattleAnim_SetupSleepMovePhaseFadeOut sees to that.
    Particle_AddPositionOffsetAlongRotationY(p, distance);
    Particle_SetScaleScaled(p, scale);
}

void BattleAnim_SetupSleepMovePhaseFadeOut(Particle* p) {
    BattleAnim_ApplyEffect1SpeciesMotion(p);
    Particle_AdvanceLifecycle(p);
}

// The null second stage changes nothing, so the marker stays until its lifecycle is moved on from
// elsewhere. From alpha 255 the fade then takes eight steps of 32.
void BattleAnim_SleepMovePhaseFadeOut(Particle* p) {
    // Stage 2 waits for the owner's status particles to be stopped, which advances it.
    Particle_RunStages(
        p, BattleAnim_SetupSleepMovePhaseFadeOut, nullptr, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 32); },
        Particle_DisableAndDetach);
}

/* ---- Species offset ---- */

void BattleAnim_ApplyModelSpeciesOffset(Particle* p) {
    // Unlisted species add a height of 0. The offsets accumulate and the lifecycle is neither
    // tested nor advanced here, so call this once, from a set-up stage.
    f32 height = 0.0f;
    switch (BattleAnim_GetOwnerSpecies(p->vorplin)) {
    case 15:
        height = -13.0f;
        break;
    case 22:
    case 135:
        height = -15.0f;
        break;
    case 34:
        height = 10.0f;
        break;
    case 59:
        height = 25.0f;
        break;
    case 82:
    case 121:
        height = -8.0f;
        break;
    case 91:
    case 128:
        height = -12.0f;
        break;
    case 103:
        Particle_AddPositionOffsetAlongRotationY(p, 10.0f);
        height = 5.0f;
        break;
    case 127:
        height = 5.0f;
        break;
    case 130:
        // Overwrites a scale the caller set earlier; one set after this call wins.
        Particle_SetScaleScaled(p, 0.15f);
        height = -10.0f;
        break;
    case 25:
    case 76:
        height = -10.0f;
        break;
    case 134:
        Particle_AddPositionOffsetAlongRotationYMinus90(p, 5.0f);
        height = -5.0f;
        break;
    default:
        break;
    }
    Particle_AddPosOffsetYScaled(p, height);
}

/* ---- Embers of species 6 ---- */

void BattleAnim_SpawnSpecies006BoneDriftEmbers(s32 side) {
    if (side < 0 || side >= BATTLE_SIDES) {
        return;
    }
    // Written before the remaining tests because the spawn below takes its owner from the queue.
    // It stays changed even when no embers are spawned.
    gBattleAnimQueue.battleAnimCurrentOwner = gBattleParticipants.activeVorplin[side];
    if (gGameLoop.nextGameState != kTitleGameState || gBattleAnimQueue.battleAnimCurrentOwner == nullptr ||
        BattleAnim_GetOwnerSpecies(gBattleAnimQueue.battleAnimCurrentOwner) != kEmberSpecies) {
        return;
    }
    BattleAnim_CreateRepeatEffectSlotForCurrentOwner(0, 0, -1, BattleAnim_CallbackBoneDriftMove052,
                                                     BattleAnim_ParticleDescriptor(4), 0, 1, 17, 10, 0, 0);
}

void BattleAnim_InitBoneDriftMove052(Particle* p) {
    Particle_SetScaleScaled(p, 0.16f);
    Particle_SetMotionOffsetYScaled(p, -3.2f);
    // Draws from the whole circle: values from 0x8000 up turn negative in the cast, 0xC000
    // becoming -16384.
    Particle_SetRotationStepY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    Particle_SetStepMagnitudeScaled(p, 0.085f);
    Particle_SetMotionStepYScaled(p, 0.44f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 26);
    Particle_SetPrimAlpha(p, 255);
    Particle_SetParam0(p, 2);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackBoneDriftMove052(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitBoneDriftMove052,
        [&] {
            // The queue's scratch position is shared, so it is filled and used back to back.
            // Looking the bone up on each call lets the ember follow it as the model moves.
            BattleAnim_GetOwnerBonePosition(p->vorplin, p->byteParam0, &gBattleAnimQueue.battleAnimScratchPositionA);
            Particle_ApproachPosition(p, gBattleAnimQueue.battleAnimScratchPositionA);
            Particle_ApproachScale(p, 0.2f, 0.053f);
            // Sets how long the ember lasts: from 255 down to 16 by 26 takes ten steps, the last a
            // short one from 21 to 16.
            Particle_ApproachPrimAlphaThenAdvance(p, 16, 26);
            Particle_ApproachPrimGreen(p, 0, 64);
            // Green falls from the first step while red waits for the counter that set-up put at
            // 2, so the ember reddens before it darkens.
            if (Particle_DecrementParam0ToZero(p) == 1) {
                Particle_ApproachPrimRed(p, 0, 8);
                Particle_ApproachEnvRed(p, 0, 14);
            }
        },
        Particle_DisableAndDetach);
    if (p->lifecycle > 0) {
        Particle_MoveXZAlongRotationY(p);
        Particle_ApplyMotionStepY(p);
    }
    // Decided anew on each call, so embers disappear and return with the owner's model. A missing
    // owner counts as hidden.
    if (p->vorplin != nullptr && BattleScene_IsParticipantModelVisible(p->vorplin)) {
        Particle_EnableRendering(p);
    } else {
        Particle_DisableRendering(p);
    }
}

} // extern "C"
