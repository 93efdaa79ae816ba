#ifndef GAME_BATTLE_ANIM_PARTICLE_STAGES_H
#define GAME_BATTLE_ANIM_PARTICLE_STAGES_H

/* The skeleton staged particle behaviours share: the particle's lifecycle picks one stage per call. Stage 1 sets
 * the particle up and advances; stages 2, 3, ... run their steps, which advance the lifecycle themselves when they
 * finish; any other lifecycle value (0, and past the last stage) runs the behaviour's `Otherwise` step, mostly the
 * particle's end; a behaviour without one keeps the particle until its effects are cleaned up. A step is a
 * function of the particle, a closure that holds the particle already, or nullptr for a stage that does nothing.
 * Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#include <type_traits>

/* Runs one step, whichever of the three kinds it is. */
template <typename Step> void Particle_RunStep(Particle* p, Step& step) {
    if constexpr (std::is_null_pointer_v<std::remove_cvref_t<Step>>) {
        (void)p;
    } else if constexpr (std::is_invocable_v<Step&, Particle*>) {
        step(p);
    } else {
        step();
    }
}

/* What one call of a staged behaviour ran. */
class ParticleStageRun {
public:
    ParticleStageRun(Particle* p, bool ran) : mParticle(p), mRan(ran) {}

    /* Runs `step` when none of the stages did; true when one of them did. */
    template <typename Step> bool Otherwise(Step&& step) const {
        if (!mRan) {
            Particle_RunStep(mParticle, step);
        }
        return mRan;
    }

private:
    Particle* mParticle;
    bool mRan;
};

/* Runs the stage the lifecycle names, `stages` being stages 1, 2, ...: only that one, even when it advances the
 * lifecycle. */
template <typename... Stages> ParticleStageRun Particle_RunStages(Particle* p, Stages&&... stages) {
    const s32 at = p->lifecycle;
    s32 stage = 0;
    const bool ran = ((++stage == at && (Particle_RunStep(p, stages), true)) || ...);
    return ParticleStageRun(p, ran);
}

#endif
