#ifndef GAME_BATTLE_EFFECTS_PROP_FX_INTERNAL_H
#define GAME_BATTLE_EFFECTS_PROP_FX_INTERNAL_H

/* What the prop, Boom and biting families share inside the effects folder: one emitter request written the way
 * their tables read, and the model-animation waits. */

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/effects/effect_entries.h"
#include "game/models/model_animation_events.h"

// One row of an entry table: `count` particles per emission, `repeats` emissions `interval` frames apart.
struct PropEmitter {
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

inline BattleAnimEffectSlot* PropEmit(const PropEmitter& e) {
    if (e.repeats == 1 && e.interval == 0) {
        return BattleAnim_RequestEmitter(e.delay, e.behaviour, e.desc, e.p0, e.count, e.mode, e.anchor, e.b1, e.b2);
    }
    return BattleAnim_RequestRepeatEmitter(e.delay, e.interval, e.repeats, e.behaviour, e.desc, e.p0, e.count, e.mode,
                                           e.anchor, e.b1, e.b2);
}

// "Waits for the animation": a particle whose model was never bound waits for ever, as one whose animation loops.
inline bool PropModelAnimFinished(Particle* p) {
    return p->displayObject != nullptr && ModelAnim_IsFinished(p->displayObject) != 0;
}

// The reversed animation's end.
inline bool PropModelAnimComplete(Particle* p) {
    return p->displayObject != nullptr && BattleAnim_IsModelAnimComplete(p->displayObject) == 1;
}

#endif
