#ifndef GAME_BATTLE_GEOMETRY_GEOMETRY_RESET_H
#define GAME_BATTLE_GEOMETRY_GEOMETRY_RESET_H

#ifdef __cplusplus
namespace BattleGeometry {

// Every move-geometry effect idle and its counters at zero, as at program start (the ROM's display lists and
// constants stay).
void Reset();

} // namespace BattleGeometry
#endif

#endif
