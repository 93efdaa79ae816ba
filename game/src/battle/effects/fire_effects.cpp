/*
 * Builds the fire moves' use and hit effects by queueing emitter requests and colour changes, and
 * maps byte parameter 1 to the palette pairs that the explosion particles use. An entry does all
 * its queueing in one call; the delays, intervals and repeat counts it passes decide how the parts
 * overlap later. Moves that look alike share one helper and differ in the flame variant, colours
 * and counts handed to it. The particle behaviour itself lives in the callbacks named in the
 * requests.
 */
#include "game/battle/effects/fire_effects.h"

#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/fire_fx_internal.h"

#include <array>

f32 sFireFlameStepTable[FIRE_FLAME_STEP_TABLE_SIZE] = {};

namespace {

// Byte parameter 1 picks a row; anything past the table takes the last ("other") column.
constexpr std::array<u8, FIRE_COLOR_TABLE_ROWS + 1> kFireExplosionPairs = {26, 42, 36, 44, 26};
// Both tables are read with the same row, so a particle fades toward the partner of its starting
// colour: row 1 starts at pair 42 and fades toward 45.
constexpr std::array<u8, FIRE_COLOR_TABLE_ROWS + 1> kFireFadePairs = {46, 45, 45, 43, 46};

// Negative values and values from 4 up all give 4, the extra last element, so the arrays must keep
// one entry more than FIRE_COLOR_TABLE_ROWS.
size_t FireColorRow(s32 index) {
    return index >= 0 && index < FIRE_COLOR_TABLE_ROWS ? static_cast<size_t>(index) : FIRE_COLOR_TABLE_ROWS;
}

BattleAnimEffectSlot* FireEmit(s32 delay, ParticleCallback cb, int desc, s16 count, u8 mode, u8 anchor, u8 b1 = 0,
                               u8 b2 = 0) {
    return BattleAnim_RequestEmitter(delay, cb, desc, 0, count, mode, anchor, b1, b2);
}

// The last argument is fixed at 0, so a request that needs byte parameter 2, such as a bomb size,
// has to go through FireEmit.
BattleAnimEffectSlot* FireEmitRepeat(s32 delay, s32 interval, s8 repeats, ParticleCallback cb, int desc, s16 count,
                                     u8 mode, u8 anchor, u8 b1 = 0) {
    return BattleAnim_RequestRepeatEmitter(delay, interval, repeats, cb, desc, 0, count, mode, anchor, b1, 0);
}

// The breath of moves 53, 126, 82 and 83: flames, smoke and falling flames from the current anchor.
void FireBreath(u8 b1, s8 flames, s8 smoke, s8 falling) {
    // Read once so that all three emitters share one anchor.
    const u8 cur = BattleAnim_CurrentAnchorByte();
    // Interval times repeats is kept equal across the three emitters: 60 repeats at 2 frames and
    // 30 at 4 both span 120 frames, and 80 with 40 span 160. Change the counts together, or one
    // part of the breath outlasts the rest. The counts are s8, so 127 is the ceiling.
    FireEmitRepeat(0, 2, flames, BattleAnim_RunFireBreathFlameFading, 79, 1, 17, cur, b1);
    FireEmitRepeat(0, 4, smoke, BattleAnim_CallbackFireSmokeParticle, 62, 1, 17, cur, b1);
    FireEmitRepeat(0, 4, falling, BattleAnim_FlameRotatingFallColorCycle, 79, 1, 17, cur, b1);
}

// The hit of moves 53 and 82: swirling flames, front flames, then rising columns.
void FireSwirlHit(u8 b1, u8 drainFrom, u8 drainTo, u8 columns) {
    BattleAnim_SpawnDrainFlameHueChange(10, drainFrom, drainTo, 8, 200, 16);
    FireEmitRepeat(0, 2, 20, BattleAnim_RunMove053HitRotationWeak, 78, 1, 17, 9, b1);
    FireEmitRepeat(0, 2, 2, BattleAnim_RunMove053HitRotationStrong, 78, 12, 17, 9, b1);
    FireEmitRepeat(14, 8, 5, BattleAnim_CallbackEnd15And22And59Desc3DSpinFade, 62, 2, 17, 9, b1);
    // Uses the colour the drain ended on, so the tint at frame 60 follows on from the drain.
    BattleAnim_SpawnOwnerTintRampDetach(60, drainTo, 200, 0, 8);
    // With the first burst at the delay, this pair of requests gives columns at 58 and 60 and then
    // at 60 and 62, two of them together in the middle.
    FireEmitRepeat(58, 2, 2, BattleAnim_CallbackSharedAnimatedVerticalFade, 62, 1, 9, 0, columns);
    FireEmitRepeat(60, 2, 2, BattleAnim_CallbackSharedAnimatedVerticalFade, 62, 1, 9, 0, columns);
}

} // namespace

/* ---- Colour tables ---- */

u8 BattleAnim_FireExplosionPair(s32 index) {
    return kFireExplosionPairs[FireColorRow(index)];
}

u8 BattleAnim_FireFadePair(s32 index) {
    return kFireFadePairs[FireColorRow(index)];
}

void BattleAnim_GetMove153ParticleColor(Particle* p, s32 index) {
    // Replaces whatever the emitter passed in. The fade step reads this byte every frame, so it
    // must hold the row and not the palette pair.
    p->byteParam1 = static_cast<u8>(index);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, BattleAnim_FireExplosionPair(index));
}

void BattleAnim_Move007Move052Move121ColorChange(Particle* p) {
    ParticleGfx_ApproachPrimEnvPalettePair(p, BattleAnim_FireFadePair(p->byteParam1), 16);
}

/* ---- Entries ---- */

void BattleAnim_InitializeMove052Use(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 0, 64, 8, 200);
    // Delays of 1, 2 and 4 frames bring in the burst, then the smoke, then the fireball.
    FireEmit(1, BattleAnim_Move052ParticleUpdateA, 53, 1, 16, cur);
    FireEmit(2, BattleAnim_RunMove052UseEffect, 62, 3, 17, cur);
    FireEmit(4, BattleAnim_RunMove052Projectile, 70, 1, 17, cur);
}

void BattleAnim_InitializeMove052Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(2, 0, 64, 8, 200);
    BattleAnim_SpawnOwnerTintRampDetach(0, 10, 255, 0, 48);
    // Two waves of six, four frames apart; inside a wave the spawn index staggers the particles
    // further.
    FireEmit(4, BattleAnim_CallbackEnd56Desc46RisingScaleAlphaFade, 70, 6, 16, 9);
    FireEmit(8, BattleAnim_CallbackEnd56Desc46RisingScaleAlphaFade, 70, 6, 16, 9);
    FireEmitRepeat(0, 2, 2, BattleAnim_RunMove007LingeringHitSpark, 62, 4, 16, 9);
    FireEmitRepeat(0, 2, 2, BattleAnim_Move052SpreadScaleAlphaRise, 71, 4, 16, 9);
}

void BattleAnim_InitializeMove007Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(2, 0, 64, 8, 200);
    BattleAnim_SpawnOwnerTintRampDetach(2, 9, 200, 0, 16);
    FireEmit(0, BattleAnim_RunMove007HitEffect, 70, 3, 16, 9);
    // The smoke waits ten frames so that the explosion requested at 0 is seen first.
    FireEmit(10, BattleAnim_RunAfterImpactSmoke, 70, 8, 17, 9);
    FireEmitRepeat(12, 2, 2, BattleAnim_RunMove007LingeringHitSpark, 62, 4, 17, 9);
}

void BattleAnim_InitializeMove126Move053UseSmoke(void) {
    BattleAnim_SpawnCategory17MarkerSlot(100, 1);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    // Variant 0 is the ordinary flame; the breath of move 82 passes 1 with the same counts.
    FireBreath(0, 60, 30, 30);
}

void BattleAnim_InitializeMove082Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    FireBreath(1, 60, 30, 30);
}

void BattleAnim_InitializeMove083Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    FireBreath(0, 80, 40, 40);
}

void BattleAnim_InitializeMove053Hit(void) {
    // The drain runs from colour 9 to 14, and 51 goes to the columns as their byte parameter 1.
    FireSwirlHit(0, 9, 14, 51);
}

void BattleAnim_InitializeMove082Hit(void) {
    FireSwirlHit(1, 51, 44, 24);
}

void BattleAnim_InitializeMove126Hit(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 255, 0);
    BattleAnim_SpawnDrainFlameHueChange(10, 9, 14, 8, 200, 16);
    FireEmitRepeat(4, 8, 20, BattleAnim_CallbackEnd15And22And59Desc3DSpinFade, 62, 2, 14, 0);
    FireEmitRepeat(4, 8, 20, BattleAnim_RunMove126FiveArmColoration, 79, 2, 9, 0);
    // The last argument is the arm number, 0 to 4. Although their densities differ, the arms stop
    // together: 40 repeats at 6 frames, 60 at 4 and 80 at 3 all make 240 frames.
    FireEmitRepeat(0, 6, 40, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 0);
    FireEmitRepeat(0, 4, 60, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 1);
    FireEmitRepeat(0, 4, 60, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 2);
    FireEmitRepeat(0, 3, 80, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 3);
    FireEmitRepeat(0, 3, 80, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 4);
}

void BattleAnim_InitializeMove083HitFlames(void) {
    FireEmit(0, BattleAnim_Move083ParticleUpdate, 3, 18, 14, 0);
    FireEmit(8, BattleAnim_RunOscillatingFlameUnderneathVorplin, 79, 32, 7, 0);
    BattleAnim_SpawnDrainFlameHueChange(8, 9, 14, 8, 200, 16);
}

void BattleAnim_InitializeMove121Hit(void) {
    FireEmit(0, BattleAnim_RunExpandingHitSpark, 5, 1, 16, 9, 18);
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 0, 64, 8, 200);
    BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 23, 32, 255);
    // The last two arguments are the palette pair and the size row. The bombs come six frames
    // apart and shrink from row 2 to row 0, the last with two particles instead of three.
    FireEmit(0, BattleAnim_RunBackgroundBombMove153, 70, 3, 16, 9, 23, 2);
    FireEmit(6, BattleAnim_RunBackgroundBombMove153, 70, 3, 16, 9, 44, 1);
    FireEmit(12, BattleAnim_RunBackgroundBombMove153, 70, 3, 16, 9, 26, 1);
    FireEmit(18, BattleAnim_RunBackgroundBombMove153, 70, 2, 16, 9, 26, 0);
    FireEmit(20, BattleAnim_CallbackEnd40Desc48SpreadScaleAlphaFade, 72, 3, 17, 9, 26);
    // Byte parameter 1 stays 0 here, which makes these particles fade toward pair 46.
    FireEmitRepeat(20, 2, 2, BattleAnim_RunSecondaryBombMove153, 62, 6, 17, 9);
    FireEmit(24, BattleAnim_RunAfterImpactSmoke, 70, 8, 17, 9);
}
