#ifndef GAME_BATTLE_EFFECTS_EFFECT_ENTRIES_H
#define GAME_BATTLE_EFFECTS_EFFECT_ENTRIES_H

/* What every family of per-move effect entries and behaviours shares. An entry runs once when its effect list is
 * run and makes emitter requests (delay, behaviour, descriptor, param0, count, anchor mode, byte parameters); a
 * behaviour is called every frame with its particle and steps through its lifecycle (1 set-up, 2 stagger, 3 and on
 * its stages, 0 ends it). Entries are reached by console address through the lifted tables, never by include from
 * below. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The battle data's descriptor number n: 0 the default record, 1 to 85 the table. Past the table: the default
 * record, logged once. */
ParticleDescriptor* BattleAnim_ParticleDescriptor(s32 n);

/* The low byte of the running entry's anchor, as entries pass it for anchor modes 16 and 17. */
u8 BattleAnim_CurrentAnchorByte(void);

/* One request of the shape every entry makes. `count` is the particles per emission (param1); a single-shot
 * request has interval 0 and repeats 1. The running spawn delay is added by the pool. */
BattleAnimEffectSlot* BattleAnim_RequestEmitter(s32 delay, ParticleCallback behaviour, s32 descriptor, s16 param0,
                                                s16 count, u8 anchorMode, u8 anchor, u8 byteParam1, u8 byteParam2);
BattleAnimEffectSlot* BattleAnim_RequestRepeatEmitter(s32 delay, s32 interval, s8 repeats, ParticleCallback behaviour,
                                                      s32 descriptor, s16 param0, s16 count, u8 anchorMode, u8 anchor,
                                                      u8 byteParam1, u8 byteParam2);

/* The stagger of lifecycle 2: counts param0 down (0 and 1 alike end on the first call); on its end the particle is
 * shown, phase 1 begins when `beginPhase`, and param0 takes `nextParam0`. 1 on that call. */
s32 BattleAnim_StaggerThenShow(Particle* p, s32 beginPhase, s16 nextParam0);

/* The empty entries: effects without particles. */
void BattleAnim_DefaultStartEffect_Init(void);
void BattleAnim_DefaultEndEffect_Init(void);
void BattleAnim_StartEffect124Nop(void);
void BattleAnim_EndEffect16_NoOpInit(void);
void BattleAnim_ColorFadeUnusedNop(void);

#ifdef __cplusplus
}

/* One request in the entries' notation: `count` particles per emission on descriptor `desc` under anchor mode `mode`
 * (anchor number `anchor`), param0 `p0`, byte parameters 1 and 2; `repeats` emissions `interval` frames apart. */
struct EffectEmitter {
    s32 delay = 0;
    ParticleCallback behaviour = nullptr;
    s16 count = 1;
    s32 desc = 0;
    u8 mode = 0;
    u8 anchor = 0;
    s16 p0 = 0;
    u8 b1 = 0;
    u8 b2 = 0;
    s8 repeats = 1;
    s32 interval = 0;
};

inline BattleAnimEffectSlot* BattleAnim_Emit(const EffectEmitter& e) {
    if (e.repeats == 1 && e.interval == 0) {
        return BattleAnim_RequestEmitter(e.delay, e.behaviour, e.desc, e.p0, e.count, e.mode, e.anchor, e.b1, e.b2);
    }
    return BattleAnim_RequestRepeatEmitter(e.delay, e.interval, e.repeats, e.behaviour, e.desc, e.p0, e.count, e.mode,
                                           e.anchor, e.b1, e.b2);
}

#endif

#endif
