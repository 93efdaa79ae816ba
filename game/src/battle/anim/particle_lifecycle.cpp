/*
 * Advances particles one small step per call, with all progress kept in the Particle record so
 * that a behaviour can call the same step again each frame. A flag bit tells a timer or frame
 * animator whether it has started: the first call loads its counter, later calls count down, and
 * the finishing call returns 1. The lifecycle number holds the stage: 0 is inactive, 1 freshly
 * initialised and above 1 running. Variants that advance raise it when their step finishes, which
 * also clears the animator's started flag so that the next stage can load its own values.
 */
#include "game/battle/anim/particle_lifecycle.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_math.h"

namespace {

// Looped jumps from last back to first; PingPong walks back, and one loop is the whole round trip.
enum class FrameRun { Looped, PingPong };

// The eight frame animators: direction +1 runs first -> last, -1 the mirror; the result is 1 on the finishing call.
s32 AnimateFrames(Particle* p, FrameRun run, s32 direction, bool advance, s16 first, s16 last, s16 step, s16 period,
                  s16 loops) {
    // The first call only shows the first frame and does not count towards the period. Looped
    // forward with first 0, last 3, step 1, period 2 and loops 1 loads on call 1, shows frames 1,
    // 2 and 3 on calls 3, 5 and 7, and finishes on call 9. Frames and loops are narrowed to s8, so
    // last plus one step must fit in that range too.
    if ((p->flags & PARTICLE_FLAG_STEP_STARTED) == 0) {
        p->frameTimer = period;
        p->textureFrame = static_cast<s8>(first);
        p->loopsRemaining = static_cast<s8>(loops);
        p->flags |= PARTICLE_FLAG_STEP_STARTED;
        if (run == FrameRun::PingPong) {
            p->flags &= ~static_cast<u32>(PARTICLE_FLAG_RETURN_LEG);
        }
        return 0;
    }
    p->frameTimer = static_cast<s16>(p->frameTimer - 1);
    // A period of 1 or less moves the frame on every call after the first.
    if (p->frameTimer > 0) {
        return 0;
    }
    p->frameTimer = period;
    // step is a positive size and direction gives its sign, so reverse runs pass the higher frame
    // as first, such as first 3 and last 0.
    const s32 move = direction * step;
    bool finished = false;
    if (run == FrameRun::Looped) {
        p->textureFrame = static_cast<s8>(p->textureFrame + move);
        // The test is strict, so the last frame stays up for a full period before the loop ends.
        // If step overshoots, the frame is set to last or first below and is never left outside
        // the range.
        const bool passed = direction > 0 ? p->textureFrame > last : p->textureFrame < last;
        if (passed) {
            // Negative loops are neither counted down nor equal to 0, so they run on for ever;
            // loops 0 ends after one pass, just as 1 does.
            if (p->loopsRemaining > 0) {
                p->loopsRemaining--;
            }
            if (p->loopsRemaining == 0) {
                // STEP_STARTED stays set here. Without an advance, further calls hold the last
                // frame and return 1 again once per period.
                p->textureFrame = static_cast<s8>(last);
                finished = true;
            } else {
                p->textureFrame = static_cast<s8>(first);
            }
        }
    } else if ((p->flags & PARTICLE_FLAG_RETURN_LEG) == 0) {
        p->textureFrame = static_cast<s8>(p->textureFrame + move);
        // Reaching the end is enough to turn round, so the end frame is not shown twice: 0 to 3
        // gives 0, 1, 2, 3, 2, 1, 0. With step 2 the frame would reach 4 and is held at 3 before
        // the return leg.
        if (direction > 0 ? p->textureFrame >= last : p->textureFrame <= last) {
            p->textureFrame = static_cast<s8>(last);
            p->flags |= PARTICLE_FLAG_RETURN_LEG;
        }
    } else {
        p->textureFrame = static_cast<s8>(p->textureFrame - move);
        if (direction > 0 ? p->textureFrame <= first : p->textureFrame >= first) {
            p->textureFrame = static_cast<s8>(first);
            if (p->loopsRemaining > 0) {
                p->loopsRemaining--;
            }
            if (p->loopsRemaining == 0) {
                // Unlike a looped run, a finished round trip clears the started flag, so another
                // call without an advance begins again from first with a fresh loop count.
                p->flags &= ~static_cast<u32>(PARTICLE_FLAG_STEP_STARTED);
                finished = true;
            } else {
                p->flags &= ~static_cast<u32>(PARTICLE_FLAG_RETURN_LEG);
            }
        }
    }
    if (finished && advance) {
        Particle_AdvanceLifecycle(p);
    }
    return finished ? 1 : 0;
}

// v = field - step in 16 bits; the field stops at the floor; 1 once it is there.
s32 StepDownTo(s16& field, s16 floor, s16 step) {
    // From 5 with floor 0 and step 2 the field goes 3, 1, 0, and the third call returns 1. A field
    // already at or below the floor is set to the floor and reports 1 at once, and does so again
    // on later calls with a positive step.
    const s16 v = static_cast<s16>(field - step);
    field = v > floor ? v : floor;
    return v <= floor ? 1 : 0;
}

// The step has already run when its result arrives here; a nonzero result moves the lifecycle on
// and is passed back unchanged.
s32 AdvancedWhen(Particle* p, s32 done) {
    if (done != 0) {
        Particle_AdvanceLifecycle(p);
    }
    return done;
}

} // namespace

extern "C" {

// Stage 1 counts as neither inactive nor running. The model pointer is dropped without a release,
// so the record must not still hold a model. Apart from DRAWABLE, flag bits keep their old values.
void Particle_InitLifecycle(Particle* p) {
    p->lifecycle = 1;
    p->descriptor = &gParticleDescriptors.defaultParticleDescriptor;
    p->updateCallback = nullptr;
    p->vorplin = nullptr;
    p->displayObject = nullptr;
    p->phase = 0;
    p->flags |= PARTICLE_FLAG_DRAWABLE;
}

// Only the frame animator is restarted. A delay or phase timer that is still counting keeps its
// flag and carries on into the next stage.
void Particle_AdvanceLifecycle(Particle* p) {
    p->flags &= ~static_cast<u32>(PARTICLE_FLAG_STEP_STARTED);
    p->lifecycle++;
}

// Changes only the stage: the model, callback and descriptor stay, and the record is not given
// back to the pool.
void Particle_MarkInactive(Particle* p) {
    p->lifecycle = 0;
}

void BattleAnim_MarkParticleInactive(Particle* p) {
    p->lifecycle = 0;
}

// Goes further than marking inactive by dropping the behaviour and descriptor, but neither
// releases the model nor frees the record; BattleAnim_DestroyParticle does both.
void Particle_DisableAndDetach(Particle* p) {
    p->lifecycle = 0;
    p->updateCallback = nullptr;
    p->descriptor = nullptr;
    Particle_ResetPhase(p);
}

// The model goes first, while the record is still intact, and Particle_Free comes last because the
// record belongs to the pool from then on. The caller must not use p afterwards.
void BattleAnim_DestroyParticle(Particle* p) {
    BattleAnim_ReleaseParticleModel(p);
    p->flags = 0;
    p->lifecycle = 0;
    p->updateCallback = nullptr;
    p->descriptor = nullptr;
    Particle_ResetPhase(p);
    Particle_Free(p);
}

s32 Particle_IsInactive(Particle* p) {
    return p->lifecycle == 0 ? 1 : 0;
}

s32 Particle_IsRunning(Particle* p) {
    return p->lifecycle > 1 ? 1 : 0;
}

s32 Particle_TickDelayTimer(Particle* p, s16 frames) {
    s16 count = p->delayTimer;
    // The flag, not the count, shows that the timer is running. The loading call already counts:
    // frames 3 leaves 2, 1, 0 and returns 1 on the third call, while 0 or less fires on the first.
    if ((p->flags & PARTICLE_FLAG_DELAY_TIMER) == 0) {
        p->flags |= PARTICLE_FLAG_DELAY_TIMER;
        count = frames;
    }
    p->delayTimer = static_cast<s16>(count - 1);
    if (p->delayTimer > 0) {
        return 0;
    }
    p->delayTimer = 0;
    p->flags &= ~static_cast<u32>(PARTICLE_FLAG_DELAY_TIMER);
    return 1;
}

s32 Particle_TickDelayAndAdvanceLifecycle(Particle* p, s16 frames) {
    return AdvancedWhen(p, Particle_TickDelayTimer(p, frames));
}

// Clearing the timer flag makes the next Particle_TickPhaseTimer load a new count instead of
// finishing an old one.
void Particle_BeginPhase(Particle* p) {
    p->phase = 1;
    p->flags &= ~static_cast<u32>(PARTICLE_FLAG_PHASE_TIMER);
}

void Particle_ResetPhase(Particle* p) {
    p->phase = 0;
    p->flags &= ~static_cast<u32>(PARTICLE_FLAG_PHASE_TIMER);
}

// Leaves the phase timer flag alone. After the timer has fired the flag is already clear, so the
// next phase loads its own count.
void Particle_IncrementPhase(Particle* p) {
    p->phase++;
}

s32 Particle_TickPhaseTimer(Particle* p, s16 frames) {
    s16 count = p->phaseTimer;
    if ((p->flags & PARTICLE_FLAG_PHASE_TIMER) == 0) {
        p->flags |= PARTICLE_FLAG_PHASE_TIMER;
        count = frames;
    }
    p->phaseTimer = static_cast<s16>(count - 1);
    // Zero still waits, unlike in the delay timer: frames 2 leaves 1, 0, -1 and fires on the third
    // call, and frames 0 fires on the first.
    if (p->phaseTimer >= 0) {
        return 0;
    }
    p->flags &= ~static_cast<u32>(PARTICLE_FLAG_PHASE_TIMER);
    return 1;
}

void Particle_SetFlags(Particle* p, s32 bits) {
    p->flags |= static_cast<u32>(bits);
}

void Particle_ClearFlags(Particle* p, s32 bits) {
    p->flags &= ~static_cast<u32>(bits);
}

void Particle_ToggleFlags(Particle* p, s32 bits) {
    p->flags ^= static_cast<u32>(bits);
}

// One matching bit is enough, so a mask of several bits does not ask whether they are all set.
// Particle_LacksFlags is the exact opposite and needs every one of them clear.
s32 Particle_HasFlags(Particle* p, s32 bits) {
    return (p->flags & static_cast<u32>(bits)) != 0 ? 1 : 0;
}

s32 Particle_LacksFlags(Particle* p, s32 bits) {
    return (p->flags & static_cast<u32>(bits)) == 0 ? 1 : 0;
}

void Particle_EnableRendering(Particle* p) {
    Particle_SetFlags(p, PARTICLE_FLAG_DRAWABLE);
}

void Particle_DisableRendering(Particle* p) {
    Particle_ClearFlags(p, PARTICLE_FLAG_DRAWABLE);
}

s32 Particle_IsRenderingEnabled(Particle* p) {
    return Particle_HasFlags(p, PARTICLE_FLAG_DRAWABLE);
}

void Particle_EnableFlag40(Particle* p) {
    Particle_SetFlags(p, PARTICLE_FLAG_40);
}

void Particle_DisableFlag40(Particle* p) {
    Particle_ClearFlags(p, PARTICLE_FLAG_40);
}

void Particle_HasFlag40(Particle* /*p*/) {}

// Does not touch the animator's state: a running animation continues from this frame, while one
// not yet started replaces it with its own first frame.
void Particle_SetTextureFrame(Particle* p, s16 frame) {
    p->textureFrame = static_cast<s8>(frame);
}

s32 Particle_AnimateFramesForwardLooped(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops) {
    return AnimateFrames(p, FrameRun::Looped, 1, false, first, last, step, period, loops);
}

s32 Particle_AnimateFramesForwardLoopedThenAdvance(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops) {
    return AnimateFrames(p, FrameRun::Looped, 1, true, first, last, step, period, loops);
}

s32 Particle_AnimateFramesReverseLooped(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops) {
    return AnimateFrames(p, FrameRun::Looped, -1, false, first, last, step, period, loops);
}

s32 Particle_AnimateFramesReverseLoopedThenAdvance(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops) {
    return AnimateFrames(p, FrameRun::Looped, -1, true, first, last, step, period, loops);
}

s32 Particle_AnimateFramesPingPong(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops) {
    return AnimateFrames(p, FrameRun::PingPong, 1, false, first, last, step, period, loops);
}

// This is a round trip, not a single forward run: the lifecycle advances once the frame is back at
// first for the last time.
s32 Particle_AnimateFramesForwardAndAdvanceLifecycle(Particle* p, s16 first, s16 last, s16 step, s16 period,
                                                     s16 loops) {
    return AnimateFrames(p, FrameRun::PingPong, 1, true, first, last, step, period, loops);
}

s32 Particle_AnimateFramesReverseFirstPingPong(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops) {
    return AnimateFrames(p, FrameRun::PingPong, -1, false, first, last, step, period, loops);
}

// Also a round trip, from the higher frame down and back up, so it ends on first.
s32 Particle_AnimateFramesReverseAndAdvanceLifecycle(Particle* p, s16 first, s16 last, s16 step, s16 period,
                                                     s16 loops) {
    return AnimateFrames(p, FrameRun::PingPong, -1, true, first, last, step, period, loops);
}

void Particle_SetParam0(Particle* p, s16 v) {
    p->param0 = v;
}

void Particle_SetCountdown(Particle* p, s16 v) {
    p->countdown = v;
}

// A counter set to n, with n at least 1, returns 1 on the n-th call.
s32 Particle_DecrementParam0ToZero(Particle* p) {
    return StepDownTo(p->param0, 0, 1);
}

s32 Particle_DecrementParam0ToZeroThenAdvance(Particle* p) {
    return AdvancedWhen(p, Particle_DecrementParam0ToZero(p));
}

s32 Particle_Param0_DecrementToZero_0BD08(Particle* p, s16 step) {
    return StepDownTo(p->param0, 0, step);
}

s32 Particle_Param0_DecrementToZeroAndStepState_0BD34(Particle* p, s16 step) {
    return AdvancedWhen(p, StepDownTo(p->param0, 0, step));
}

s32 Particle_StepParam0DownTo(Particle* p, s16 floor, s16 step) {
    return StepDownTo(p->param0, floor, step);
}

// The second argument is the floor here and the step is fixed at 1;
// Particle_Param0_DecrementToZero_0BD08 takes the step in that place and fixes the floor at 0.
s32 Particle_Param0_DecrementToStep1_0BD80(Particle* p, s16 floor) {
    return StepDownTo(p->param0, floor, 1);
}

s32 Particle_DecrementCountdownToZero(Particle* p) {
    return StepDownTo(p->countdown, 0, 1);
}

s32 Particle_Countdown_TickToZeroAndStepState(Particle* p) {
    return AdvancedWhen(p, StepDownTo(p->countdown, 0, 1));
}

s32 Particle_TickCountdownTo(Particle* p, s16 floor) {
    return StepDownTo(p->countdown, floor, 1);
}

void Particle_SetScratchA(Particle* p, s16 v) {
    p->scratchA = v;
}

void Particle_SetScratchB(Particle* p, s16 v) {
    p->scratchB = v;
}

s32 Particle_ApproachScratchA(Particle* p, s16 target, s16 step) {
    return ParticleMath_StepS16Toward(&p->scratchA, target, step);
}

s32 Particle_ApproachScratchB(Particle* p, s16 target, s16 step) {
    return ParticleMath_StepS16Toward(&p->scratchB, target, step);
}

// The advance depends on ParticleMath_StepS16Toward returning nonzero, so its result must keep
// meaning that the target is reached.
s32 Particle_ApproachScratchAThenAdvance(Particle* p, s16 target, s16 step) {
    return AdvancedWhen(p, Particle_ApproachScratchA(p, target, step));
}

void Particle_SetEffectList(Particle* p, s32 v) {
    p->effectList = static_cast<u8>(v);
}

void Particle_SetSpawnIndex(Particle* p, s16 v) {
    p->spawnIndex = v;
}

void Particle_SetByteParam1(Particle* p, u8 v) {
    p->byteParam1 = v;
}

void Particle_SetByteParam1Copy(Particle* p, u8 v) {
    p->byteParam1 = v;
}

// Only the low 8 bits are kept.
void Particle_SetAnchorMode(Particle* p, u16 v) {
    p->anchorMode = static_cast<u8>(v);
}

void Particle_SetParam1(Particle* p, s16 v) {
    p->param1 = v;
}

// The value is cut to 8 bits without a sign: -1 is stored as 255, and Particle_GetByteParam2 gives
// back 255.
void Particle_SetByteParam2(Particle* p, s16 v) {
    p->byteParam2 = static_cast<u8>(v);
}

void Particle_SetByteParam0(Particle* p, s16 v) {
    p->byteParam0 = static_cast<u8>(v);
}

u8 Particle_GetByteParam0(Particle* p) {
    return p->byteParam0;
}

u8 Particle_GetByteParam2(Particle* p) {
    return p->byteParam2;
}

s16 Particle_GetByteParam1(Particle* p) {
    return p->byteParam1;
}

s16 Particle_GetSpawnIndex(Particle* p) {
    return p->spawnIndex;
}

s16 Particle_GetParam0(Particle* p) {
    return p->param0;
}

s16 Particle_GetParam1(Particle* p) {
    return p->param1;
}

s16 Particle_GetCountdown(Particle* p) {
    return p->countdown;
}

s16 Particle_ScratchA_GetS16_0C068(Particle* p) {
    return p->scratchA;
}

// A failed spawn hands out the marker or null: the effect writes into it without testing, so nothing is written.
#define PARTICLE_CHECKED_SETTER(name, type, field)                                                                     \
    void name(Particle* p, type v) {                                                                                   \
        if (BattleAnim_IsNoRecord(p) == 0) {                                                                           \
            p->field = v;                                                                                              \
        }                                                                                                              \
    }

// The third argument decides which field is written; the offsets in some names are only labels.
// The plain setters above write through p without this test, so they need a real particle.
PARTICLE_CHECKED_SETTER(Particle_SetFieldOffsetACIfNotSentinel, s16, spawnIndex)
PARTICLE_CHECKED_SETTER(Particle_SetFieldOffsetA6IfNotSentinel, s16, param0)
PARTICLE_CHECKED_SETTER(Particle_SetFieldOffsetA8IfNotSentinel, s16, countdown)
PARTICLE_CHECKED_SETTER(Particle_SetFieldOffsetAAIfNotSentinel, s16, scratchA)
PARTICLE_CHECKED_SETTER(Particle_SetScratchBChecked, s16, scratchB)
PARTICLE_CHECKED_SETTER(Particle_SetParam1Checked, s16, param1)
PARTICLE_CHECKED_SETTER(Particle_SetByteParam0Checked, u8, byteParam0)
PARTICLE_CHECKED_SETTER(Particle_SetFieldOffsetCFIfNotSentinel, u8, byteParam1)
PARTICLE_CHECKED_SETTER(Particle_SetFieldOffsetCEIfNotSentinel, u8, byteParam2)
PARTICLE_CHECKED_SETTER(Particle_SetPrimAlphaIfNotSentinel, u8, prim_a)

#undef PARTICLE_CHECKED_SETTER

void Particle_UpdateWorldTransform(Particle* p) {
    // The position is rebuilt from its three parts on each call, so a move has to go into one of
    // them; a direct write to worldPosition is lost. It comes before the model test so that
    // particles without a model get their position too.
    p->worldPosition.x = p->origin.x + p->positionOffset.x + p->motionOffset.x;
    p->worldPosition.y = p->origin.y + p->positionOffset.y + p->motionOffset.y;
    p->worldPosition.z = p->origin.z + p->positionOffset.z + p->motionOffset.z;
    DisplayObject* d = p->displayObject;
    if (d == nullptr) {
        return;
    }
    d->position = p->worldPosition;
    d->scale = Vec3f{p->scale, p->scale, p->scale};
    // With the flag set, the model keeps the rotation it was given elsewhere, while position,
    // scale and alpha still follow the particle.
    if ((p->flags & PARTICLE_FLAG_KEEP_ROTATION) == 0) {
        d->rotation = p->rotation;
    }
    d->alpha = p->prim_a;
}

// There is a single value in the shared queue, so a new state replaces whatever another effect had
// set.
void BattleAnim_SetEffectState(s32 v) {
    gBattleAnimQueue.battleAnimEffectState = v;
}

void BattleAnim_ClearEffectState(void) {
    gBattleAnimQueue.battleAnimEffectState = 0;
}

s32 BattleAnim_GetEffectState(void) {
    return gBattleAnimQueue.battleAnimEffectState;
}

} // extern "C"
