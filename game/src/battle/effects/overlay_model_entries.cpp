/*
 * Turns a move's use or hit into a few queued requests: usually one ready-made model, often with a
 * tint, a fade or sparkles around it. Small local helpers fill in the arguments these entries
 * share and hand the rest to the emitter queue, so no particle is touched directly here. The
 * delays passed along place the layers in time. Entries also build on one another, as the drill
 * and speed-line entries do for larger moves, and some call sequences from neighbouring effect
 * families.
 */
#include "game/battle/effects/overlay_model_entries.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/hit_spark_effects.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/screen_overlays.h"

namespace {

// One particle model (byte parameter 1) at delay `delay`; most of these entries place just one.
void ModelEntryPlace(s32 delay, ParticleCallback behaviour, u8 mode, u8 anchor, u8 model, u8 b2 = 0, s16 p0 = 0) {
    // Descriptor 0 and a count of 1 are fixed. The request takes `p0` before the bytes while this
    // helper takes it last, so a call ending in 6, 100 means b2 6 and p0 100.
    BattleAnim_RequestEmitter(delay, behaviour, 0, p0, 1, mode, anchor, model, b2);
}

void ModelEntryRepeat(s32 delay, ParticleCallback behaviour, s32 desc, s16 count, u8 mode, u8 anchor, u8 b1, u8 b2,
                      s8 repeats, s32 interval) {
    // Repeats and interval change places here: callers pass repeats first, the request wants the
    // interval first. A call ending in 3, 4 asks for 3 repeats at interval 4.
    BattleAnim_RequestRepeatEmitter(delay, interval, repeats, behaviour, desc, 0, count, mode, anchor, b1, b2);
}

void ModelEntrySparkles(s32 delay, s16 count, u8 mode, u8 b1, u8 b2, s8 repeats, s32 interval) {
    ModelEntryRepeat(delay, BattleAnim_RunSparkleHit, 67, count, mode, 0, b1, b2, repeats, interval);
}

} // namespace

extern "C" {

void BattleAnim_InitializeMove006Hit(void) {
    ModelEntryPlace(0, BattleAnim_InitializeParticleModel, 10, 0, 34);
    ModelEntrySparkles(4, 4, 9, 23, 1, 4, 2);
}

void BattleAnim_InitializeMove121Use(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 10, 0, 35);
}

void BattleAnim_InitializeMove135Use(void) {
    for (u8 i = 0; i < 3; i++) {
        // `i` sets both delay and anchor: anchor 0 at 0, anchor 1 at 8, anchor 2 at 16.
        ModelEntryPlace(i * 8, BattleAnim_CallbackInitModelAnimWait, 10, i, 36);
    }
    // Pulse and sparkles share delay 95, which is 79 after the last of the three models; move them
    // together.
    BattleAnim_SpawnOwnerTintPulseDetach(95, 0, 8, 0, 255, 8);
    ModelEntrySparkles(95, 8, 9, 23, 6, 12, 8);
}

void BattleAnim_InitializeMove014Use(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 2, 0, 40);
    ModelEntrySparkles(4, 8, 9, 34, 6, 12, 8);
}

void BattleAnim_InitializeMove091Use(void) {
    ModelEntryPlace(0, BattleAnim_InitializeParticleModel, 10, 0, 22);
}

void BattleAnim_InitializeMove091Hit(void) {
    ModelEntryPlace(0, BattleAnim_InitializeParticleModel, 10, 0, 29);
    ModelEntryRepeat(0, BattleAnim_RunDefaultHitSpark, 53, 1, 14, 9, 0, 15, 3, 3);
    // Dust and rocks start together, 4 after the model and the spark, with the same mode 27 and
    // byte parameter 1 of 68. Of these two only the dust repeats.
    ModelEntryRepeat(4, BattleAnim_RunMove091HitDust, 74, 8, 27, 0, 68, 10, 4, 1);
    BattleAnim_RequestEmitter(4, BattleAnim_RunMove091HitRocks, 49, 0, 12, 27, 0, 68, 11);
}

void BattleAnim_InitializeMove134Use(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 11, 0, 0);
    BattleAnim_SpawnCategory19MarkerSlot(40, 1);
    ModelEntryRepeat(4, BattleAnim_RunSparkleHit, 67, 4, 11, 0, 23, 10, 3, 4);
}

void BattleAnim_InitializeMove125Use(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 4, 0, 1);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(29, 2, 32, 18);
}

void BattleAnim_InitializeMove155Use(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 11, BattleAnim_CurrentAnchorByte(), 2);
}

void BattleAnim_InitializeMove137Move043Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 6);
    ModelEntryPlace(0, BattleAnim_RunScaryEyes, 11, 0, 3, 6, 100);
}

void BattleAnim_InitializeMove063UseSequence(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 10, 0, 38);
}

void BattleAnim_InitializeMove089Move090Use(void) {
    // One entry serves both moves, so the queued id decides the last tint argument: 14 for move
    // 89, 0 for anything else, move 90 included.
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, BattleAnim_GetQueuedMoveId() == 89 ? 14 : 0);
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 10, 0, 38);
}

void BattleAnim_InitializeMove089Move090Hit(void) {
    // Requested first but due later: model 4 waits until 6 while model 5 below has delay 0. The
    // delay sets the timing, not the order of these two calls.
    ModelEntryPlace(6, BattleAnim_InitializeParticleModel, 10, 0, 4, 2);
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 10, 0, 5);
    BattleAnim_InitializeMove089Move090HitSequence();
}

void BattleAnim_InitializeMove089Hit(void) {
    BattleAnim_InitializeMove089Move090Hit();
}

void BattleAnim_InitializeMove111Use(void) {
    // Staggered start: tint ramp at 4, alpha fade at 8, model at 12. Move 159 keeps the model at
    // 12 but starts the other two at 6 and 10.
    BattleAnim_SpawnOwnerTintRampDetach(4, 8, 0, 255, 64);
    BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset(8);
    ModelEntryPlace(12, BattleAnim_InitializeParticleModel, 14, 0, 6);
    BattleAnim_InitializeMove111Move159UseSequence();
}

void BattleAnim_InitializeMove159Use(void) {
    BattleAnim_SpawnOwnerTintRampDetach(6, 8, 0, 255, 64);
    BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset(10);
    ModelEntryPlace(12, BattleAnim_InitializeParticleModel, 10, 0, 7);
    BattleAnim_InitializeMove111Move159UseSequence();
}

void BattleAnim_InitializeSpeedLines(void) {
    // One model 8 per repeat, 6 repeats at interval 8. The effect 112 dash and the move 38/36 use
    // both call this, so a change here alters them too.
    ModelEntryRepeat(0, BattleAnim_CallbackInitModelAnimWait, 0, 1, 9, 0, 8, 0, 6, 8);
}

void BattleAnim_StartEffect112Move130Dash(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 14);
    BattleAnim_InitializeSpeedLines();
}

void BattleAnim_InitializeMove110Use(void) {
    ModelEntryPlace(0, BattleAnim_InitializeParticleModel, 14, 0, 9);
}

void BattleAnim_InitializeMove122Use(void) {
    // Leaves before any request, so an owner of species 94 gets no model from this entry.
    if (BattleAnim_IsCurrentOwnerSpecies(94)) {
        return;
    }
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 16, BattleAnim_CurrentAnchorByte(), 10);
}

void BattleAnim_InitializeMove142Use(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 11, 0, 11);
    BattleAnim_SpawnGlobalTintColorFadeDetach(42, 16, 21);
}

void BattleAnim_InitializeMove142Hit(void) {
    BattleAnim_SpawnOwnerTintPulseDetach(0, 1, 22, 255, 0, 8);
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 9, 0, 12);
}

void BattleAnim_InitializeMove087HitSequence(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 14, 5, 20);
}

void BattleAnim_InitializeDrillPropUse(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 17, BattleAnim_CurrentAnchorByte(), 27, 1);
}

void BattleAnim_InitializeDrillPropHit(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 17, BattleAnim_CurrentAnchorByte(), 28, 1);
}

void BattleAnim_InitializeMove032Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 0);
    BattleAnim_InitializeDrillPropUse();
}

void BattleAnim_InitializeMove032Hit(void) {
    BattleAnim_SpawnOwnerTintRampDetach(0, 10, 0, 255, 64);
    BattleAnim_InitializeDrillPropHit();
    // Counterpart of the ramp at 0: the end values swap to 255 and 0, and the last argument drops
    // from 64 to 2. Keep the shared 255 equal in both calls, so that this ramp starts where the
    // first one ended.
    BattleAnim_SpawnOwnerTintRampDetach(48, 10, 255, 0, 2);
}

void BattleAnim_InitializeMove152Use(void) {
    ModelEntryPlace(0, BattleAnim_CallbackInitModelAnimWait, 19, BattleAnim_CurrentAnchorByte(), 16);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(34, 0, 16, 8);
}

void BattleAnim_InitializeMove143Use1(void) {
    BattleAnim_InitializeQiCharge(14);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 2, 14);
    BattleAnim_SpawnOwnerTintRampDetach(0, 10, 0, 200, 4);
    BattleAnim_SpawnBeamBoomMove127HueChange(50, 10, 23, 2, 200);
    BattleAnim_RequestEmitter(64, BattleAnim_RunOscillatingFlameUnderneathVorplin, 79, 0, 32, 7, 0, 0, 0);
}

void BattleAnim_InitializeMove143Use2(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6);
    BattleAnim_SpawnOwnerTintRampDetach(0, 18, 0, 128, 16);
    BattleAnim_SpawnInvisibility(0, 255, 0, 16);
    ModelEntryPlace(0, BattleAnim_RunScaryEyes, 9, BattleAnim_CurrentAnchorByte(), 18, 32, 255);
    ModelEntryRepeat(0, BattleAnim_CallbackSharedAnimatedVerticalFade, 62, 1, 9, 0, 22, 5, 12, 1);
}

void BattleAnim_InitializeMove049Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 32);
}

/* ---- The contact entries that call into these ---- */

void BattleAnim_InitializeMove117Move099Use(void) {
    BattleAnim_SpawnOwnerTintPulseDetach(0, 1, 10, 0, 200, 16);
    // Two streams of the same fade: 14 repeats at interval 4 and 7 at interval 8 both span 56, so
    // they run side by side, the second one half as dense and starting 1 later.
    ModelEntryRepeat(6, BattleAnim_CallbackSharedAnimatedVerticalFade, 62, 1, 17, 7, 26, 0, 14, 4);
    ModelEntryRepeat(7, BattleAnim_CallbackSharedAnimatedVerticalFade, 62, 1, 17, 7, 26, 0, 7, 8);
    BattleAnim_RequestEmitter(0, BattleAnim_RunOscillatingFlameUnderneathVorplin, 79, 0, 32, 7, 0, 0, 0);
    BattleAnim_InitializeMove117Move099UseSequence();
}

void BattleAnim_InitializeMove038Move036Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6);
    BattleAnim_InitializeSpeedLines();
    ModelEntryRepeat(8, BattleAnim_HeavyHitAnimatedRiseFade, 64, 16, 10, 0, 17, 0, 2, 3);
}

} // extern "C"
