/*
 * Changes colours over time in battle animations: the stage tint, a full-screen overlay or the
 * owner's model. A tint spawner packs its arguments into an effect slot, and the particle that
 * comes from it is driven by the chosen behaviour. That behaviour picks its stage from
 * p->lifecycle: stage 1 loads the starting values, later stages step, hold or end them. Owner
 * behaviours then copy the result to the model's material, while overlay behaviours alter just the
 * particle's own colour and alpha. The parameter fields mean different things to different
 * behaviours, so a spawner and its behaviour must change together.
 */
#include "game/battle/anim/particle_tints.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/battle_faults.h"
#include "game/models/display_object_textures.h"

namespace {

// Screen selects the overlay descriptor, no owner and the screen-centre anchor; Owner selects the
// default descriptor, the current owner and the single anchor.
enum class TintKind { Screen, Owner };

// A slot that fires `repeatCount` times and spawns one tint particle; fields not given stay 0.
struct TintFields {
    // A hold count, a start alpha, or a start, constant or peak strength, depending on the
    // behaviour. param1 is the step per call for colour, strength or alpha.
    s16 param0 = 0;
    s16 param1 = 0;
    // The value a ramp heads for: an alpha, a strength or an end colour. byteParam1 holds the
    // palette colour, and byteParam2 a strength or a strength step where param0 and param1 are
    // already taken.
    u8 byteParam0 = 0;
    u8 byteParam1 = 0;
    u8 byteParam2 = 0;
};

// The current owner is read here, when the slot is created, not when the delay has run out. An
// owner tint therefore needs battleAnimCurrentOwner set before its spawner is called.
BattleAnimEffectSlot* TintSlot(s32 delay, s32 interval, s8 repeatCount, TintKind kind, ParticleCallback behaviour,
                               TintFields f) {
    const bool screen = kind == TintKind::Screen;
    ParticleDescriptor* descriptor =
        screen ? &gParticleDescriptors.battleAnimParticleDescriptors[PARTICLE_TINT_SCREEN_DESCRIPTOR]
               : &gParticleDescriptors.defaultParticleDescriptor;
    return BattleAnim_CreateEffectSlot(delay, interval, repeatCount, behaviour, descriptor,
                                       screen ? nullptr : gBattleAnimQueue.battleAnimCurrentOwner, f.param0, f.param1,
                                       screen ? PARTICLE_ANCHOR_SCREEN_CENTRE : PARTICLE_ANCHOR_SINGLE, f.byteParam0,
                                       f.byteParam1, f.byteParam2);
}

BattleAnimEffectSlot* OnceTint(s32 delay, TintKind kind, ParticleCallback behaviour, TintFields f) {
    return TintSlot(delay, 0, 1, kind, behaviour, f);
}

// Keeps the low eight bits: 0 to 255 pass unchanged, while 256 becomes 0 and 300 becomes 44.
u8 TintLowByte(s16 v) {
    return static_cast<u8>(v);
}

DisplayObject* TintOwnerModel(Particle* p) {
    // Without an owner the fault is logged once per reset and null is returned, so callers must
    // test the result before touching the model.
    if (p->vorplin == nullptr) {
        Battle_ReportFault(BattleFault::NoTintOwner, "A model tint has no owner; it colours nothing");
        return nullptr;
    }
    return &p->vorplin->displayObject;
}

// The owner's model takes the tint colour at the strength in scratchA while the tint runs.
void TintApplyOwnerColour(Particle* p, u8 alpha) {
    // Stage 1 has yet to load a colour, so nothing may reach the model before it. Behaviours call
    // this after running their stage, so the setup call, which has by then moved to 2, already
    // shows the starting tint.
    if (p->lifecycle < 2) {
        return;
    }
    if (DisplayObject* model = TintOwnerModel(p)) {
        Model_SetMaterialColor(model, p->prim_r, p->prim_g, p->prim_b, alpha);
    }
}

// Runs after the stages in the strength-driven owner behaviours, so a strength changed in this
// call reaches the model in this call.
void TintApplyStrength(Particle* p) {
    TintApplyOwnerColour(p, TintLowByte(p->scratchA));
}

// Shared first stage of the strength-driven owner tints. It advances last, once colour and
// strength are both loaded, because the lifecycle value is what lets the tint through to the
// model.
void TintStart(Particle* p, u8 colour, s16 strength) {
    ParticleGfx_RecolorPrim(p, colour);
    p->scratchA = strength;
    Particle_AdvanceLifecycle(p);
}

void TintAdvanceWhen(Particle* p, s32 done) {
    if (done != 0) {
        Particle_AdvanceLifecycle(p);
    }
}

// param1 is the colour step here, which is why tints that also ramp their strength carry that
// second step in byteParam2.
s32 TintColourToward(Particle* p, u8 colour) {
    return ParticleGfx_ApproachPrimPalette(p, colour, TintLowByte(p->param1));
}

// Works in both directions, towards 0 as well as up to a peak. The result is nonzero once the
// target is reached, and callers use it to leave the stage.
s32 TintAlphaToward(Particle* p, u8 target, u8 step) {
    return ParticleMath_ApproachU8(&p->prim_a, target, step);
}

// The colour of palette set A's cycle entry i.
u8 TintCycleColour(s32 i) {
    // The remainder keeps the index inside the six cycle entries, so 6 leads back to entry 0 and 7
    // to entry 1.
    return gParticlePalette.setA[i % PARTICLE_TINT_CYCLE_LENGTH];
}

// Shared first stage of the overlay tints. The colour always comes from byteParam1; the caller
// chooses the alpha, 0 for a fade in or the full value for an overlay that starts visible.
void TintScreenStart(Particle* p, u8 alpha) {
    ParticleGfx_RecolorPrim(p, p->byteParam1);
    p->prim_a = alpha;
    Particle_AdvanceLifecycle(p);
}

// Counts param0 down; 1 on the call that reaches 0.
s32 TintHoldDone(Particle* p) {
    return Particle_DecrementParam0ToZero(p);
}

/* Stages the tints share. Strength is scratch A, stepped by param1 or, for the palette tints, by byte parameter 2;
 * alpha is stepped by param1. */
void TintColourThenAdvance(Particle* p) {
    TintAdvanceWhen(p, TintColourToward(p, p->byteParam0));
}

// For tints whose colour stays fixed: byteParam0 is free to be the target strength and param1 its
// step.
void TintStrengthUpThenAdvance(Particle* p) {
    Particle_ApproachScratchAThenAdvance(p, p->byteParam0, p->param1);
}

void TintStrengthDownThenAdvance(Particle* p) {
    Particle_ApproachScratchAThenAdvance(p, 0, p->param1);
}

// For tints whose colour also moves: byteParam0 and param1 hold the end colour and colour step, so
// the target strength sits in param0 and its step in byteParam2.
void TintStrengthUpByByteThenAdvance(Particle* p) {
    Particle_ApproachScratchAThenAdvance(p, p->param0, p->byteParam2);
}

void TintStrengthDownByByteThenAdvance(Particle* p) {
    Particle_ApproachScratchAThenAdvance(p, 0, p->byteParam2);
}

void TintHoldThenAdvance(Particle* p) {
    TintAdvanceWhen(p, TintHoldDone(p));
}

// Closing stage for an overlay without a fade out: it ends at the alpha it held.
void TintHoldThenEnd(Particle* p) {
    if (TintHoldDone(p) != 0) {
        Particle_MarkInactive(p);
    }
}

void TintAlphaUpThenAdvance(Particle* p) {
    TintAdvanceWhen(p, TintAlphaToward(p, p->byteParam0, TintLowByte(p->param1)));
}

// Closing stage for a fading overlay; the particle is marked inactive only when its alpha has come
// down to 0.
void TintAlphaDownThenEnd(Particle* p) {
    if (TintAlphaToward(p, 0, TintLowByte(p->param1)) != 0) {
        Particle_MarkInactive(p);
    }
}

} // namespace

extern "C" {

// The colour is the target of the fade, not its start. The start is the saved stage colour, which
// the behaviour loads itself.
BattleAnimEffectSlot* BattleAnim_SpawnGlobalTintColorFadeDetach(s32 delay, s16 step, u8 colour) {
    return OnceTint(delay, TintKind::Screen, BattleAnim_CallbackGlobalTintColorFadeDetach,
                    {.param1 = step, .byteParam1 = colour});
}

BattleAnimEffectSlot* BattleAnim_SpawnWhiteHueChange(s32 delay, s16 hold, s16 step, u8 colour, u8 alpha) {
    return OnceTint(delay, TintKind::Screen, BattleAnim_RunWhiteHueChange,
                    {.param0 = hold, .param1 = step, .byteParam0 = alpha, .byteParam1 = colour});
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(s32 delay, s16 hold, s16 step, u8 colour) {
    return BattleAnim_SpawnDesc25AlphaHoldFadeOut(delay, hold, step, colour, 255);
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldFadeOut(s32 delay, s16 hold, s16 step, u8 colour, u8 alpha) {
    return BattleAnim_SpawnDesc25AlphaHoldFadeOutRepeating(delay, 0, 1, hold, step, colour, alpha);
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldFadeOutRepeating(s32 delay, s32 interval, s8 repeatCount, s16 hold,
                                                                      s16 step, u8 colour, u8 alpha) {
    return TintSlot(delay, interval, repeatCount, TintKind::Screen, BattleAnim_RunFullScreenHueChange,
                    {.param0 = hold, .param1 = step, .byteParam0 = alpha, .byteParam1 = colour});
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaFadeInHoldFullAlpha(s32 delay, s16 hold, s16 step, u8 colour) {
    return BattleAnim_SpawnDesc25AlphaFadeInHold(delay, hold, step, colour, 255);
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaFadeInHold(s32 delay, s16 hold, s16 step, u8 colour, u8 alpha) {
    return BattleAnim_SpawnDesc25AlphaFadeInHoldRepeating(delay, 0, 1, hold, step, colour, alpha);
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaFadeInHoldRepeating(s32 delay, s32 interval, s8 repeatCount, s16 hold,
                                                                     s16 step, u8 colour, u8 alpha) {
    return TintSlot(delay, interval, repeatCount, TintKind::Screen, BattleAnim_RunVorplinAndFullScreenHueChange,
                    {.param0 = hold, .param1 = step, .byteParam0 = alpha, .byteParam1 = colour});
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldDetachFullAlpha(s32 delay, s16 hold, u8 colour) {
    return BattleAnim_SpawnDesc25AlphaHoldDetach(delay, hold, colour, 255);
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldDetach(s32 delay, s16 hold, u8 colour, u8 alpha) {
    return BattleAnim_SpawnDesc25AlphaHoldDetachRepeating(delay, 0, 1, hold, colour, alpha);
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldDetachRepeating(s32 delay, s32 interval, s8 repeatCount, s16 hold,
                                                                     u8 colour, u8 alpha) {
    return TintSlot(delay, interval, repeatCount, TintKind::Screen, BattleAnim_CallbackDescriptor25AlphaHoldDetach,
                    {.param0 = hold, .byteParam0 = alpha, .byteParam1 = colour});
}

// The start colour goes to byteParam1 because the shared overlay setup reads it there; the end
// colour takes byteParam0, which needs no alpha since this fade starts at 255.
BattleAnimEffectSlot* BattleAnim_SpawnDesc25PaletteFadeOut(s32 delay, s16 hold, s16 step, u8 startColour,
                                                           u8 endColour) {
    return OnceTint(delay, TintKind::Screen, BattleAnim_CallbackDescriptor25PaletteFadeOut,
                    {.param0 = hold, .param1 = step, .byteParam0 = endColour, .byteParam1 = startColour});
}

BattleAnimEffectSlot* BattleAnim_SpawnDesc25PaletteFadeIn(s32 delay, s16 hold, s16 step, u8 startColour, u8 endColour) {
    return OnceTint(delay, TintKind::Screen, BattleAnim_CallbackDescriptor25PaletteFadeIn,
                    {.param0 = hold, .param1 = step, .byteParam0 = endColour, .byteParam1 = startColour});
}

// This tint has no hold, so param0 is free to carry the start strength.
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintRampDetach(s32 delay, u8 colour, s16 startStrength, u8 endStrength,
                                                          s16 step) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_CallbackOwnerTintRampDetach,
                    {.param0 = startStrength, .param1 = step, .byteParam0 = endStrength, .byteParam1 = colour});
}

// param0 is taken by the hold, so the start strength moves to byteParam2 and the peak stays in
// byteParam0, where the rising stage looks for it.
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintPulseDetach(s32 delay, s16 hold, u8 colour, u8 startStrength,
                                                           u8 peakStrength, s16 step) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_RunUserHueChange,
                    {.param0 = hold,
                     .param1 = step,
                     .byteParam0 = peakStrength,
                     .byteParam1 = colour,
                     .byteParam2 = startStrength});
}

BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintHoldFadeDetach(s32 delay, s16 hold, u8 colour, u8 strength, s16 step) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_CallbackOwnerTintHoldFadeDetach,
                    {.param0 = hold, .param1 = step, .byteParam1 = colour, .byteParam2 = strength});
}

BattleAnimEffectSlot* BattleAnim_SpawnBeamBoomMove127HueChange(s32 delay, u8 startColour, u8 endColour, s16 colourStep,
                                                               s16 strength) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_CallbackOwnerTintPaletteApproachStop,
                    {.param0 = strength, .param1 = colourStep, .byteParam0 = endColour, .byteParam1 = startColour});
}

BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(s32 delay, u8 startColour, u8 endColour,
                                                                      s16 colourStep, s16 strength) {
    return BattleAnim_SpawnBeamBoomMove127HueChange(delay, startColour, endColour, colourStep, strength);
}

BattleAnimEffectSlot* BattleAnim_SpawnMove058Move059HitHueChange(s32 delay, u8 startColour, u8 endColour,
                                                                 s16 colourStep, s16 peakStrength, u8 strengthStep) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_RunMove058Move059HitHueChange,
                    {.param0 = peakStrength,
                     .param1 = colourStep,
                     .byteParam0 = endColour,
                     .byteParam1 = startColour,
                     .byteParam2 = strengthStep});
}

BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintPaletteCycleVariant(s32 delay, u8 startColour, u8 endColour,
                                                                   s16 colourStep, s16 peakStrength, u8 strengthStep) {
    return BattleAnim_SpawnMove058Move059HitHueChange(delay, startColour, endColour, colourStep, peakStrength,
                                                      strengthStep);
}

// Packs its fields exactly as BattleAnim_SpawnMove058Move059HitHueChange does; the difference is
// the behaviour, which has no stage that lowers the strength again.
BattleAnimEffectSlot* BattleAnim_SpawnDrainFlameHueChange(s32 delay, u8 startColour, u8 endColour, s16 colourStep,
                                                          s16 peakStrength, u8 strengthStep) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_CallbackOwnerTintPaletteFade,
                    {.param0 = peakStrength,
                     .param1 = colourStep,
                     .byteParam0 = endColour,
                     .byteParam1 = startColour,
                     .byteParam2 = strengthStep});
}

// param0 is left at 0 because the setup stage fills it with the number of calls per colour, worked
// out from the step.
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintRandomPaletteCycle(s32 delay, s16 step, u8 alpha) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_CallbackOwnerTintRandomPaletteCycle,
                    {.param1 = step, .byteParam0 = alpha});
}

// param0 is the total length of the cycling here, so the time per colour is kept in the particle's
// countdown instead.
BattleAnimEffectSlot* BattleAnim_SpawnRainbowHueChange(s32 delay, s16 hold, s16 step, u8 alpha) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_RunRainbowHueChange,
                    {.param0 = hold, .param1 = step, .byteParam0 = alpha});
}

BattleAnimEffectSlot* BattleAnim_SpawnInvisibility(s32 delay, s16 startAlpha, u8 endAlpha, s16 step) {
    return OnceTint(delay, TintKind::Owner, BattleAnim_CallbackOwnerModelAlphaFade,
                    {.param0 = startAlpha, .param1 = step, .byteParam0 = endAlpha});
}

// Start and end are both 255, so there is no ramp: the setup stage gives the model full alpha at
// once.
BattleAnimEffectSlot* BattleAnim_SpawnOwnerModelAlphaFadeFullPreset(s32 delay) {
    return BattleAnim_SpawnInvisibility(delay, 255, 255, 255);
}

// Start and end are both 0, so the setup stage takes the model's alpha to 0 at once.
BattleAnimEffectSlot* BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset(s32 delay) {
    return BattleAnim_SpawnInvisibility(delay, 0, 0, 255);
}

// Behaviour and descriptor are null; the anchor kind tells what the slot is for, and the value
// travels in the first byte parameter.
BattleAnimEffectSlot* BattleAnim_SpawnCategory17MarkerSlot(s32 delay, u8 value) {
    return BattleAnim_CreateEffectSlot(delay, 0, 1, nullptr, nullptr, nullptr, 0, 0, PARTICLE_ANCHOR_EFFECT_STATE,
                                       value, 0, 0);
}

BattleAnimEffectSlot* BattleAnim_SpawnCategory19MarkerSlot(s32 delay, u8 list) {
    return BattleAnim_CreateEffectSlot(delay, 0, 1, nullptr, nullptr, gBattleAnimQueue.battleAnimCurrentOwner, 0, 0,
                                       PARTICLE_ANCHOR_EFFECT_LIST9, list, 0, 0);
}

// Starts from the colour the stage has now, so a fade continues smoothly from wherever an earlier
// one left it.
void BattleAnim_SetupBackgroundRecolor(Particle* p) {
    p->prim_r = static_cast<u8>(gBattleAnimColors.savedPrimColorR);
    p->prim_g = static_cast<u8>(gBattleAnimColors.savedPrimColorG);
    p->prim_b = static_cast<u8>(gBattleAnimColors.savedPrimColorB);
    Particle_AdvanceLifecycle(p);
}

// The saved colour is both the start and the output. The setup call writes back the same values it
// loaded, and each later call stores one step towards byteParam1.
void BattleAnim_CallbackGlobalTintColorFadeDetach(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupBackgroundRecolor, [&] { TintAdvanceWhen(p, TintColourToward(p, p->byteParam1)); },
        Particle_DisableAndDetach);
    // Also on the detaching call: the stage keeps the colour it reached.
    gBattleAnimColors.savedPrimColorR = p->prim_r;
    gBattleAnimColors.savedPrimColorG = p->prim_g;
    gBattleAnimColors.savedPrimColorB = p->prim_b;
}

void BattleAnim_SetupTargetHueChange(Particle* p) {
    TintStart(p, p->byteParam1, p->param0);
}

// With start 0, end 128 and step 32 the strength goes 32, 64, 96, 128. No stage lowers it
// afterwards, so the last value written to the model is the end strength.
void BattleAnim_CallbackOwnerTintRampDetach(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupTargetHueChange, TintStrengthUpThenAdvance, Particle_DisableAndDetach);
    TintApplyStrength(p);
}

void BattleAnim_SetupUserHueChange(Particle* p) {
    TintStart(p, p->byteParam1, p->byteParam2);
}

// Rises to the peak, holds for param0, then falls to 0 before detaching. The fall goes to 0, not
// back to the start strength in byteParam2.
void BattleAnim_RunUserHueChange(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupUserHueChange, TintStrengthUpThenAdvance,
                       Particle_DecrementParam0ToZeroThenAdvance, TintStrengthDownThenAdvance,
                       Particle_DisableAndDetach);
    TintApplyStrength(p);
}

// The pulse without its rise: it begins at the strength in byteParam2, holds, then falls to 0.
void BattleAnim_CallbackOwnerTintHoldFadeDetach(Particle* p) {
    Particle_RunStages(
        p, [&] { TintStart(p, p->byteParam1, p->byteParam2); }, Particle_DecrementParam0ToZeroThenAdvance,
        TintStrengthDownThenAdvance, Particle_DisableAndDetach);
    TintApplyStrength(p);
}

void BattleAnim_SetupOwnerTintPaletteApproach(Particle* p) {
    TintStart(p, p->byteParam1, p->param0);
}

void BattleAnim_SetupOwnerTintPaletteHold(Particle* p) {
    TintStart(p, p->byteParam1, p->param0);
}

void BattleAnim_CallbackOwnerTintPaletteApproachStop(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupOwnerTintPaletteApproach,
        [&] {
            if (TintColourToward(p, p->byteParam0) != 0) {
                // Clearing the strength here lets the TintApplyStrength below write 0 in the same
                // call, so the tint ends abruptly when the end colour is reached.
                p->scratchA = 0;
                Particle_AdvanceLifecycle(p);
            }
        },
        Particle_MarkInactive);
    TintApplyStrength(p);
}

// Differs from the Stop behaviour in leaving scratchA alone, so the model's last written tint is
// the end colour at the full strength from param0.
void BattleAnim_CallbackOwnerTintPaletteApproachHold(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupOwnerTintPaletteHold, TintColourThenAdvance, Particle_MarkInactive);
    TintApplyStrength(p);
}

void BattleAnim_SetupMove058Move059HitHueChange(Particle* p) {
    TintStart(p, p->byteParam1, 0);
}

// Strength and colour never move in the same stage: it rises to param0 in the start colour, walks
// to the end colour at that strength, then falls to 0.
void BattleAnim_RunMove058Move059HitHueChange(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove058Move059HitHueChange, TintStrengthUpByByteThenAdvance,
                       TintColourThenAdvance, TintStrengthDownByByteThenAdvance, Particle_MarkInactive);
    TintApplyStrength(p);
}

void BattleAnim_SetupOwnerTintPaletteFade(Particle* p) {
    TintStart(p, p->byteParam1, p->param0);
}

// Begins at the full strength in param0, so there is no rising stage; the colour walks first and
// the strength falls after it.
void BattleAnim_CallbackOwnerTintPaletteApproachFade(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupOwnerTintPaletteFade, TintColourThenAdvance,
                       TintStrengthDownByByteThenAdvance, Particle_MarkInactive);
    TintApplyStrength(p);
}

void BattleAnim_SetupDrainFlameHueChange(Particle* p) {
    TintStart(p, p->byteParam1, 0);
}

// The drain tint: the strength rises first, only then the colour walks.
void BattleAnim_CallbackOwnerTintPaletteFade(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupDrainFlameHueChange, TintStrengthUpByByteThenAdvance, TintColourThenAdvance,
                       Particle_MarkInactive);
    TintApplyStrength(p);
}

// Start and target are drawn separately from the six cycle colours and may be the same one. The
// tint's strength is the fixed alpha in prim_a, not scratchA.
void BattleAnim_SetupOwnerTintRandomPaletteCycle(Particle* p) {
    ParticleGfx_RecolorPrim(p, TintCycleColour(ParticleMath_RandomRange(PARTICLE_TINT_CYCLE_LENGTH)));
    p->byteParam1 = TintCycleColour(ParticleMath_RandomRange(PARTICLE_TINT_CYCLE_LENGTH));
    p->prim_a = p->byteParam0;
    // The step is a divisor just below and again at each new colour, so a 0 is stored back as 1.
    if (p->param1 == 0) {
        p->param1 = 1;
    }
    // Calls allowed per colour: enough steps to cross nearly the whole 0 to 255 range. A step of 8
    // gives 31, a step of 1 gives 255.
    p->param0 = static_cast<s16>(255 / p->param1);
    Particle_AdvanceLifecycle(p);
}

// No stage here ends the particle: lifecycle 2 keeps drawing new target colours for as long as the
// behaviour is run.
void BattleAnim_CallbackOwnerTintRandomPaletteCycle(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_SetupOwnerTintRandomPaletteCycle(p);
    } else if (p->lifecycle == 2) {
        TintColourToward(p, p->byteParam1);
        // The colour has already moved in this call, so a target drawn here is first used in the
        // next one.
        if (Particle_DecrementParam0ToZero(p) != 0) {
            p->param0 = static_cast<s16>(255 / p->param1);
            p->byteParam1 = TintCycleColour(ParticleMath_RandomRange(PARTICLE_TINT_CYCLE_LENGTH));
        }
    }
    TintApplyOwnerColour(p, p->prim_a);
}

void BattleAnim_SetupRainbowHueChange(Particle* p) {
    ParticleGfx_RecolorPrim(p, TintCycleColour(0));
    // In this tint scratchA is the index of the current target colour, not a strength; the
    // strength is in prim_a. The particle starts on entry 0 and heads for entry 1.
    p->scratchA = 1;
    p->byteParam1 = TintCycleColour(1);
    p->prim_a = p->byteParam0;
    if (p->param1 == 0) {
        p->param1 = 1;
    }
    p->countdown = static_cast<s16>(255 / p->param1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunRainbowHueChange(Particle* p) {
    switch (p->lifecycle) {
    case 1:
        BattleAnim_SetupRainbowHueChange(p);
        // Returning here skips the colour write below, so the model first takes the tint on the
        // following call.
        return;
    case 2:
        // When the hold runs out, the colour still takes its step and is applied in this call; the
        // fade begins with the next.
        if (Particle_DecrementParam0ToZero(p) != 0) {
            Particle_AdvanceLifecycle(p);
        }
        if (Particle_DecrementCountdownToZero(p) != 0) {
            p->countdown = static_cast<s16>(255 / p->param1);
            // Moves on one entry and wraps, so the targets run 1, 2, 3, 4, 5, 0 and then 1 again.
            p->scratchA = static_cast<s16>((p->scratchA + 1) % PARTICLE_TINT_CYCLE_LENGTH);
            p->byteParam1 = TintCycleColour(p->scratchA);
        }
        TintColourToward(p, p->byteParam1);
        break;
    case 3:
        // The fade out uses a fixed step of 8 whatever the spawner's step, so from 255 it takes
        // about 32 calls.
        TintAdvanceWhen(p, TintAlphaToward(p, 0, 8));
        break;
    case 4:
        Particle_DisableAndDetach(p);
        // Nothing is written to the model here, because the call that finished the fade has
        // already applied the colour at alpha 0.
        return;
    default:
        return;
    }
    TintApplyOwnerColour(p, p->prim_a);
}

void BattleAnim_SetupInvisibility(Particle* p) {
    p->prim_a = TintLowByte(p->param0);
    Particle_AdvanceLifecycle(p);
}

// Fades in or out, depending on whether the start alpha in param0 lies below or above the end
// alpha in byteParam0. Only the material's alpha is written, and the lifecycle is tested after the
// stages so that the start alpha shows from the setup call.
void BattleAnim_CallbackOwnerModelAlphaFade(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupInvisibility, TintAlphaUpThenAdvance, Particle_MarkInactive);
    if (p->lifecycle >= 2) {
        if (DisplayObject* model = TintOwnerModel(p)) {
            Model_SetMaterialAlpha(model, p->prim_a);
        }
    }
}

void BattleAnim_SetupWhiteHueChange(Particle* p) {
    TintScreenStart(p, 0);
}

// Full overlay course: alpha climbs from 0 to byteParam0, holds for param0, then returns to 0,
// with param1 as the step both ways.
void BattleAnim_RunWhiteHueChange(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupWhiteHueChange, TintAlphaUpThenAdvance, TintHoldThenAdvance,
                       TintAlphaDownThenEnd);
}

void BattleAnim_SetupDescriptor25AlphaHoldFadeOut(Particle* p) {
    TintScreenStart(p, p->byteParam0);
}

// Appears at once at the alpha in byteParam0, holds, then fades out.
void BattleAnim_RunFullScreenHueChange(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupDescriptor25AlphaHoldFadeOut, TintHoldThenAdvance, TintAlphaDownThenEnd);
}

void BattleAnim_SetupDescriptor25AlphaFadeInHold(Particle* p) {
    TintScreenStart(p, 0);
}

// The reverse of BattleAnim_RunFullScreenHueChange: it fades in, holds, and then ends at full
// strength without a fade.
void BattleAnim_RunVorplinAndFullScreenHueChange(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupDescriptor25AlphaFadeInHold, TintAlphaUpThenAdvance, TintHoldThenEnd);
}

void BattleAnim_SetupDescriptor25AlphaHold(Particle* p) {
    TintScreenStart(p, p->byteParam0);
}

// Shows a constant overlay for the hold and detaches in the very call in which the count reaches
// 0, with no extra closing stage.
void BattleAnim_CallbackDescriptor25AlphaHoldDetach(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_SetupDescriptor25AlphaHold(p);
    } else if (p->lifecycle == 2 && TintHoldDone(p) != 0) {
        Particle_DisableAndDetach(p);
    }
}

void BattleAnim_SetupDescriptor25PaletteFadeOut(Particle* p) {
    TintScreenStart(p, 255);
}

void BattleAnim_CallbackDescriptor25PaletteFadeOut(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupDescriptor25PaletteFadeOut, TintHoldThenAdvance, [&] {
        // Colour and alpha both step by param1, but alpha alone decides the end. A step of 5 takes
        // alpha from 255 to 0 in 51 calls, whether or not the end colour has been reached.
        TintColourToward(p, p->byteParam0);
        if (TintAlphaToward(p, 0, TintLowByte(p->param1)) != 0) {
            Particle_MarkInactive(p);
        }
    });
}

void BattleAnim_SetupDescriptor25PaletteFadeIn(Particle* p) {
    TintScreenStart(p, 0);
}

void BattleAnim_CallbackDescriptor25PaletteFadeIn(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupDescriptor25PaletteFadeIn,
        [&] {
            // The colour moves only while alpha is rising; once alpha reaches 255 the hold keeps
            // whatever colour it has got to.
            TintColourToward(p, p->byteParam0);
            TintAdvanceWhen(p, TintAlphaToward(p, 255, TintLowByte(p->param1)));
        },
        TintHoldThenEnd);
}

} // extern "C"
