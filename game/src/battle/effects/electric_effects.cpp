#include "game/battle/effects/electric_effects.h"

#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/overlay_model_entries.h"
#include "game/battle/participants.h"

namespace {

// One emitter request in the entries' notation: n particles on descriptor `desc` under anchor mode `mode`
// (anchor number `anchor`), param0 `p0`, byte parameters 1 and 2; `repeats` emissions `every` frames apart.
struct ElectricEmitter {
    s32 delay;
    ParticleCallback behaviour;
    s32 desc;
    s16 count;
    u8 mode;
    u8 anchor = 0;
    s16 p0 = 0;
    u8 b1 = 0;
    u8 b2 = 0;
    s8 repeats = 1;
    s32 every = 0;
};

void ElectricEmit(const ElectricEmitter& e) {
    if (e.repeats == 1 && e.every == 0) {
        BattleAnim_RequestEmitter(e.delay, e.behaviour, e.desc, e.p0, e.count, e.mode, e.anchor, e.b1, e.b2);
        return;
    }
    BattleAnim_RequestRepeatEmitter(e.delay, e.every, e.repeats, e.behaviour, e.desc, e.p0, e.count, e.mode, e.anchor,
                                    e.b1, e.b2);
}

// The bolts and sprays of the move 84/85 hit and the move 87 hit after their first tint.
void ElectricHitBody() {
    BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8);
    ElectricEmit({0, BattleAnim_CallbackSharedDirectionalSprayFade, 19, 3, 3, 0, 8, 37, 0, 5, 8});
    ElectricEmit({0, BattleAnim_RunDeterministicRotatingBoltOfLightning, 16, 4, 3, 0, 20, 37, 0, 2, 4});
    ElectricEmit({0, BattleAnim_RunRandomRotatingBoltOfLightning, 16, 4, 3, 0, 20, 37, 0, 2, 4});
}

} // namespace

/* ---- Entries ---- */

void BattleAnim_InitializeMove087Move085Use(void) {
    BattleAnim_SpawnCategory17MarkerSlot(100, 1);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 3);
    ElectricEmit({0, BattleAnim_CallbackStart18And73Desc11ScatterRise, 18, 4, 2, 0, 8, 37, 0, 8, 3});
    BattleAnim_AddSpawnDelay(25);
    ElectricEmit({0, BattleAnim_RunMove087Move085UseEffect, 22, 1, 2, 0, 14, 37});
    ElectricEmit({0, BattleAnim_RunMove087Move085UseEffect, 23, 1, 2, 0, 14, 37});
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(8, 2, 8, 8, 255);
    ElectricEmit({8, BattleAnim_RunDeterministicRotatingBoltOfLightning, 16, 4, 7, 0, 20, 37, 0, 2, 4});
    ElectricEmit({8, BattleAnim_RunRandomRotatingBoltOfLightning, 16, 4, 7, 0, 20, 37, 0, 2, 4});
    ElectricEmit({8, BattleAnim_CallbackSharedDesc13DirSprayScaledFade, 20, 4, 7, 0, 20, 37, 0, 2, 4});
    ElectricEmit({8, BattleAnim_CallbackSharedDirectionalSprayFade, 20, 4, 7, 0, 20, 37, 0, 2, 4});
}

void BattleAnim_InitializeMove084Move085Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(44, 4, 16, 8, 255);
    ElectricHitBody();
}

void BattleAnim_InitializeMove087Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 4, 8, 8, 200);
    ElectricHitBody();
    BattleAnim_InitializeMove087HitSequence();
}

void BattleAnim_InitializeMove084Use(void) {
    BattleAnim_SpawnCategory17MarkerSlot(100, 1);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 3);
    ElectricEmit({0, BattleAnim_CallbackStart59End28DirStreamFade, 21, 1, 2, 0, 2, 37, 0, 3, 8});
    ElectricEmit({0, BattleAnim_CallbackStart59End28DirStreamFade, 20, 1, 2, 0, 2, 37, 0, 5, 5});
    BattleAnim_AddSpawnDelay(35);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(8, 4, 8, 8);
    ElectricEmit({0, BattleAnim_CallbackSharedDesc13DirSprayScaledFade, 20, 4, 2, 0, 20, 37, 0, 2, 4});
    ElectricEmit({0, BattleAnim_CallbackSharedDirectionalSprayFade, 20, 4, 2, 0, 20, 37, 0, 2, 5});
    ElectricEmit({0, BattleAnim_RunDeterministicRotatingBoltOfLightning, 16, 2, 1, 0, 20, 37, 0, 2, 6});
    ElectricEmit({0, BattleAnim_RunRandomRotatingBoltOfLightning, 16, 2, 1, 0, 20, 37, 0, 2, 4});
}

void BattleAnim_EndEffect28ThreePartStream(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(34, 4, 16, 8);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 3);
    BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8);
    ElectricEmit({0, BattleAnim_CallbackEndEffect28StreamA, 17, 1, 3, 0, 12, 37, 0, 2, 10});
    ElectricEmit({0, BattleAnim_CallbackEndEffect28StreamB, 17, 2, 3, 0, 12, 37, 0, 3, 5});
    ElectricEmit({0, BattleAnim_CallbackStart59End28DirStreamFade, 20, 3, 3, 0, 12, 37, 0, 2, 8});
}

void BattleAnim_InitializeMove009Use(void) {
    ElectricEmit({0, BattleAnim_CallbackStart18And73Desc11ScatterRise, 18, 4, 16, BattleAnim_CurrentAnchorByte(), 8, 37,
                  0, 5, 4});
    ElectricEmit({0, BattleAnim_CallbackStart73Desc15ColorImpulseFade, 22, 1, 17, BattleAnim_CurrentAnchorByte(), 0, 0,
                  0, 36, 1});
}

void BattleAnim_InitializeMove063HitSequence(void) {
    ElectricEmit({8, BattleAnim_CallbackSharedDesc13DirSprayScaledFade, 20, 4, 7, 0, 20, 44, 0, 2, 4});
    ElectricEmit({8, BattleAnim_CallbackSharedDirectionalSprayFade, 20, 3, 7, 0, 20, 15, 0, 2, 4});
    ElectricEmit({8, BattleAnim_RunDeterministicRotatingBoltOfLightning, 16, 1, 7, 0, 20, 44});
    ElectricEmit({8, BattleAnim_RunRandomRotatingBoltOfLightning, 16, 1, 7, 0, 20, 15});
}

void BattleAnim_ApplyMove087Move085UseRadialOffset(Particle* p) {
    f32 back = 0.0f;
    if (p->vorplin != nullptr) {
        switch (BattleAnim_GetOwnerSpecies(p->vorplin)) {
        case 6:
        case 115:
            back = 15.0f;
            break;
        case 31:
        case 34:
        case 113:
        case 135:
        case 149:
            back = 10.0f;
            break;
        default:
            break;
        }
    }
    Particle_AddPositionOffsetAlongRotationYPlus180(p, back);
    Particle_AddPositionOffsetAlongRotationYPlus90(p, 5.0f);
}
