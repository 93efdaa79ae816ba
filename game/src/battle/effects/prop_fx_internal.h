#ifndef GAME_BATTLE_EFFECTS_PROP_FX_INTERNAL_H
#define GAME_BATTLE_EFFECTS_PROP_FX_INTERNAL_H

/* What the prop, Boom and biting families share inside the effects folder: the model-animation waits. */

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/effects/effect_entries.h"
#include "game/models/model_animation_events.h"

// "Waits for the animation": a particle whose model was never bound waits for ever, as one whose animation loops.
inline bool PropModelAnimFinished(Particle* p) {
    return p->displayObject != nullptr && ModelAnim_IsFinished(p->displayObject) != 0;
}

// The reversed animation's end.
inline bool PropModelAnimComplete(Particle* p) {
    return p->displayObject != nullptr && BattleAnim_IsModelAnimComplete(p->displayObject) == 1;
}

#endif
