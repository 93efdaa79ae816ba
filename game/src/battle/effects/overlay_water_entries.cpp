// The overlay and model entries that call into the water and beam families.

#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/bubble_beam_effects.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/overlay_model_entries.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/screen_overlays.h"
#include "game/battle/effects/water_effects.h"

extern "C" {

void BattleAnim_InitializeMove127Hit(void) {
    BattleAnim_RequestEmitter(0, BattleAnim_RunFillScreenOverlay, 0, 255, 1, 12, 0, 15, 64);
    BattleAnim_InitializeMove127UseB();
    // Has to stay between the beam call and the fades: the fades pass delay 0 and depend on the
    // running delay to start 16 later.
    BattleAnim_AddSpawnDelay(16);
    BattleAnim_RequestRepeatEmitter(0, 4, 5, BattleAnim_CallbackSharedAnimatedVerticalFade, 11, 0, 1, 14, 0, 12, 4);
}

void BattleAnim_InitializeMove057Hit(void) {
    struct WaterHitLayer {
        s32 desc;
        u8 b1;
        u8 b2;
    };
    // Each row is one layer; start, interval, repeats and count are shared. The sparks below
    // outlast them: 12 repeats at interval 2 span 24, against 4 times 4, or 16.
    for (const WaterHitLayer& l : {WaterHitLayer{74, 51, 12}, {26, 12, 12}, {15, 12, 12}, {11, 12, 4}}) {
        BattleAnim_RequestRepeatEmitter(0, 4, 4, BattleAnim_RunMove150OfWater, l.desc, 0, 3, 14, 0, l.b1, l.b2);
    }
    BattleAnim_RequestRepeatEmitter(0, 2, 12, BattleAnim_RunMove057HitSpark, 69, 0, 4, 17, 7, 51, 0);
}

void BattleAnim_InitializeMove143Hit(void) {
    BattleAnim_RequestEmitter(0, BattleAnim_CallbackInitModelAnimWait, 0, 0, 1, 9, 0, 19, 0);
    // The fades entry takes no delay argument, so the running delay is set beforehand to start it
    // 4 after the model.
    BattleAnim_SetSpawnDelay(4);
    BattleAnim_End71PaletteApproachExpandingScaleFades();
}

} // extern "C"
