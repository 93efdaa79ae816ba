#ifndef GAME_BATTLE_GEOMETRY_TRAIL_BINDINGS_INTERNAL_H
#define GAME_BATTLE_GEOMETRY_TRAIL_BINDINGS_INTERNAL_H

/* What the binding files share: the launch vector and the one form of every Draw. */

#include "game/battle/geometry/effect_services.h"
#include "game/gfx/gfx_buffer.h"

namespace TrailBinding {

struct Launch {
    f32 ox, oy, oz;
    f32 dx, dy, dz;
};

inline Launch LaunchVector() {
    Launch l{};
    BattleAnim_CalcVectorAtToDm(&l.ox, &l.oy, &l.oz, &l.dx, &l.dy, &l.dz);
    return l;
}

// Every Draw of a binding: the shared matrix loaded (not pushed), then the family's list.
template <Gfx* (*DrawFamily)(Gfx*)> void Draw() {
    gGfxBuffer.displayListHead = DrawFamily(BattleAnim_LoadSharedEffectMatrix(gGfxBuffer.displayListHead));
}

} // namespace TrailBinding

#endif
