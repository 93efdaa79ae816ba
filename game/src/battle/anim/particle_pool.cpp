#include "game/battle/anim/particle_pool.h"

s32 gBattleAnimSpawnDelay = 0;
s32 gBattleAnimSpawnEnabled = 1;
Color_RGBA8_u32 sStageTintColor = 0xFFFFFFFF;

extern "C" {

void BattleAnim_InitParticleSystem(void) {
    gBattleAnimSpawnDelay = 0;
    gBattleAnimSpawnEnabled = 1;
}

void BattleAnim_EnableEffectSpawning(void) {
    gBattleAnimSpawnEnabled = 1;
}

void BattleAnim_ResetSpawnDelayAlias(void) {
    gBattleAnimSpawnDelay = 0;
}

void BattleAnim_TickEffectSlots(void) {}

void BattleAnim_UpdateParticlePool(void) {}

void BattleAnim_DrawWorldParticleChains(CameraNode* /*camera*/) {}

void BattleAnim_DrawScreenParticles(CameraNode* /*camera*/) {}

void Battle_SetStageTintColor(u8 r, u8 g, u8 b) {
    sStageTintColor =
        (sStageTintColor & 0xFFu) | static_cast<u32>(r) << 24 | static_cast<u32>(g) << 16 | static_cast<u32>(b) << 8;
}

} // extern "C"
