/*
 * Sets and steps a particle's scale, its prim and env colours and its prim alpha. Setters write a
 * field at once; the approach functions hand it to a ParticleMath helper with a target and a step,
 * and the ThenAdvance forms use the helper's result to move the lifecycle on. Except in the plain
 * setter, scale values from the caller are multiplied by the size scale before they are stored or
 * compared. A prim colour can also pass between particles through the shared gBattleAnimColors.
 */
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops_internal.h"

namespace {

// Target and step are cut to their low eight bits, so keep them within 0 to 255: a target of 256
// becomes 0, and one of -1 becomes 255.
s32 OpsColorApproach(u8* channel, s32 target, s32 step) {
    return ParticleMath_ApproachU8(channel, static_cast<u8>(target), static_cast<u8>(step));
}

// Serves the alpha fade as well as the scale. The caller gets the result back after the lifecycle
// has already advanced, so advancing again on a nonzero return would move it on twice.
s32 OpsScaleAdvanceOn(Particle* p, s32 arrived) {
    if (arrived) {
        Particle_AdvanceLifecycle(p);
    }
    return arrived;
}

} // namespace

extern "C" {

void Particle_SetScaleScaled(Particle* p, f32 v) {
    p->scale = v * Particle_SizeScale();
}

// Stores v as given. With a size scale of 2, a v of 1 gives 1 here but 2 through
// Particle_SetScaleScaled, which matches the units Particle_ApproachScale works in.
void Particle_SetScale(Particle* p, f32 v) {
    p->scale = v;
}

void Particle_SetScaleTarget(Particle* p, f32 v) {
    p->scaleTarget = v * Particle_SizeScale();
}

void Particle_SetScaleStep(Particle* p, f32 v) {
    p->scaleStep = v * Particle_SizeScale();
}

s32 Particle_ApproachScale(Particle* p, f32 t, f32 speed) {
    const f32 s = Particle_SizeScale();
    return ParticleMath_ApproachFloat(&p->scale, t * s, speed * s);
}

s32 Particle_ApproachScaleThenAdvance(Particle* p, f32 t, f32 speed) {
    return OpsScaleAdvanceOn(p, Particle_ApproachScale(p, t, speed));
}

// Needs scaleTarget and scaleStep set beforehand. Their setters have already applied the size
// scale, so applying it here would count it twice.
s32 Particle_ApproachScaleTarget(Particle* p) {
    return ParticleMath_ApproachFloat(&p->scale, p->scaleTarget, p->scaleStep);
}

s32 Particle_ApproachScaleTargetThenAdvance(Particle* p) {
    return OpsScaleAdvanceOn(p, Particle_ApproachScaleTarget(p));
}

// Moves the target, not the scale itself: the visible size follows when
// Particle_ApproachScaleTarget runs too.
s32 Particle_StepScaleTarget(Particle* p, f32 t, f32 speed) {
    const f32 s = Particle_SizeScale();
    return ParticleMath_ApproachFloat(&p->scaleTarget, t * s, speed * s);
}

void Particle_SetPrimColor(Particle* p, u8 r, u8 g, u8 b) {
    p->prim_r = r;
    p->prim_g = g;
    p->prim_b = b;
}

void Particle_SetEnvColor(Particle* p, u8 r, u8 g, u8 b) {
    p->env_r = r;
    p->env_g = g;
    p->env_b = b;
}

void Particle_SetPrimAlpha(Particle* p, u8 a) {
    p->prim_a = a;
}

s32 Particle_ApproachPrimRed(Particle* p, s32 target, s32 step) {
    return OpsColorApproach(&p->prim_r, target, step);
}

s32 Particle_ApproachPrimGreen(Particle* p, s32 target, s32 step) {
    return OpsColorApproach(&p->prim_g, target, step);
}

s32 Particle_ApproachPrimBlue(Particle* p, s32 target, s32 step) {
    return OpsColorApproach(&p->prim_b, target, step);
}

s32 Particle_ApproachEnvRed(Particle* p, s32 target, s32 step) {
    return OpsColorApproach(&p->env_r, target, step);
}

s32 Particle_ApproachEnvGreen(Particle* p, s32 target, s32 step) {
    return OpsColorApproach(&p->env_g, target, step);
}

s32 Particle_ApproachEnvBlue(Particle* p, s32 target, s32 step) {
    return OpsColorApproach(&p->env_b, target, step);
}

s32 Particle_ApproachPrimAlpha(Particle* p, s32 target, s32 step) {
    return OpsColorApproach(&p->prim_a, target, step);
}

s32 Particle_ApproachPrimAlphaThenAdvance(Particle* p, u8 target, u8 step) {
    return OpsScaleAdvanceOn(p, Particle_ApproachPrimAlpha(p, target, step));
}

// There is a single shared slot, so a later store replaces the colour of an earlier one. Alpha is
// not kept.
void Particle_StorePrimColorInTemp(Particle* p) {
    gBattleAnimColors.savedPrimColorR = p->prim_r;
    gBattleAnimColors.savedPrimColorG = p->prim_g;
    gBattleAnimColors.savedPrimColorB = p->prim_b;
}

// Leaves the slot as it was, so several particles can take the same colour. A store has to come
// first for the colour to be meaningful.
void BattleAnim_LoadGlobalTintToParticle(Particle* p) {
    p->prim_r = static_cast<u8>(gBattleAnimColors.savedPrimColorR);
    p->prim_g = static_cast<u8>(gBattleAnimColors.savedPrimColorG);
    p->prim_b = static_cast<u8>(gBattleAnimColors.savedPrimColorB);
}

} // extern "C"
