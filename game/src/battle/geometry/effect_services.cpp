#include "game/battle/geometry/effect_services.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "port/gfx/gfx_translate.h"
#include "port/os/sdk/sdk_surface.h"

#include <cmath>

char sAtToDmZeroDirectionText[64];

extern "C" {

void BattleAnim_ResetSharedEffectMatrix(void) {
    guMtxIdent(&gMoveGeometry.battleAnimSharedEffectMatrix);
}

Gfx* BattleAnim_LoadSharedEffectMatrix(Gfx* gfx) {
    Gfx_Append(&gfx, GfxWords::kLoadModelView,
               reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(&gMoveGeometry.battleAnimSharedEffectMatrix)));
    return gfx;
}

void BattleAnim_CalcVectorAtToDm(f32* px, f32* py, f32* pz, f32* dx, f32* dy, f32* dz) {
    Vec3f from;
    Vec3f to;
    BattleAnim_GetSecondaryOwnerAnchorPosition(&from);
    BattleAnim_GetTertiaryOwnerBonePosition(&to);
    *px = from.x;
    *py = from.y;
    *pz = from.z;
    const f32 x = to.x - from.x;
    const f32 y = to.y - from.y;
    const f32 z = to.z - from.z;
    const f32 length = std::sqrt(x * x + y * y + z * z);
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        // Bounded: the lifted text need not end inside its storage.
        rmonPrintf("%.*s", static_cast<int>(sizeof sAtToDmZeroDirectionText), sAtToDmZeroDirectionText);
    }
    // Both at one point: no direction (the beams stay at the user), rather than a division by zero.
    const f32 inverse = length > 0.0f ? 1.0f / length : 0.0f;
    *dx = x * inverse;
    *dy = y * inverse;
    *dz = z * inverse;
}

} // extern "C"
