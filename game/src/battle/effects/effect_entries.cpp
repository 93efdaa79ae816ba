/*
 * Turns the numbers a battle effect passes into requests for emitter slots: a descriptor number
 * becomes a record pointer, and the request goes out for the current owner, once or repeated.
 * Particles share the countdown that holds them back until their turn to show. The anchor byte is
 * read from the queue at call time, so it has to be fetched while the entry it belongs to is
 * running.
 */
#include "game/battle/effects/effect_entries.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/battle_faults.h"

extern "C" {

// The table is counted from 1: number 1 reads index 0, and the bound itself is still a legal
// number. A negative or too large number gets the default record, so callers need no null check
// and their request still goes out.
ParticleDescriptor* BattleAnim_ParticleDescriptor(s32 n) {
    if (n == 0) {
        return &gParticleDescriptors.defaultParticleDescriptor;
    }
    if (n < 0 || n > BATTLE_ANIM_PARTICLE_DESCRIPTORS) {
        Battle_ReportFault(BattleFault::DescriptorNumber, "battle effects: descriptor {} is past the table", n);
        return &gParticleDescriptors.defaultParticleDescriptor;
    }
    return &gParticleDescriptors.battleAnimParticleDescriptors[n - 1];
}

u8 BattleAnim_CurrentAnchorByte(void) {
    return static_cast<u8>(gBattleAnimQueue.battleAnimCurrentAnchor & 0xFF);
}

BattleAnimEffectSlot* BattleAnim_RequestEmitter(s32 delay, ParticleCallback behaviour, s32 descriptor, s16 param0,
                                                s16 count, u8 anchorMode, u8 anchor, u8 byteParam1, u8 byteParam2) {
    return BattleAnim_CreateEffectSlotForCurrentOwner(delay, behaviour, BattleAnim_ParticleDescriptor(descriptor),
                                                      param0, count, anchorMode, anchor, byteParam1, byteParam2);
}

BattleAnimEffectSlot* BattleAnim_RequestRepeatEmitter(s32 delay, s32 interval, s8 repeats, ParticleCallback behaviour,
                                                      s32 descriptor, s16 param0, s16 count, u8 anchorMode, u8 anchor,
                                                      u8 byteParam1, u8 byteParam2) {
    return BattleAnim_CreateRepeatEffectSlotForCurrentOwner(delay, interval, repeats, behaviour,
                                                            BattleAnim_ParticleDescriptor(descriptor), param0, count,
                                                            anchorMode, anchor, byteParam1, byteParam2);
}

s32 BattleAnim_StaggerThenShow(Particle* p, s32 beginPhase, s16 nextParam0) {
    if (!Particle_DecrementParam0ToZeroThenAdvance(p)) {
        return 0;
    }
    Particle_EnableRendering(p);
    if (beginPhase) {
        Particle_BeginPhase(p);
    }
    // Written last: param0 held the countdown until now, and Particle_BeginPhase runs before the
    // new value is in place.
    p->param0 = nextParam0;
    return 1;
}

void BattleAnim_DefaultStartEffect_Init(void) {}

void BattleAnim_DefaultEndEffect_Init(void) {}

void BattleAnim_StartEffect124Nop(void) {}

void BattleAnim_EndEffect16_NoOpInit(void) {}

void BattleAnim_ColorFadeUnusedNop(void) {}

} // extern "C"
