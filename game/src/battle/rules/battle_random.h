#ifndef GAME_BATTLE_RULES_BATTLE_RANDOM_H
#define GAME_BATTLE_RULES_BATTLE_RANDOM_H

/* The rules' random numbers: the console's free-running count, scaled by two constants of the battle data and
 * added into a running byte; in cross-check runs the harness may give the count instead. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The two scaling constants of the battle data: the count step is divided by the first and multiplied by the
 * second. */
extern f64 sBattleRandomDivisor;
extern f64 sBattleRandomMultiplier;

/* The next random byte. */
u8 Battle_Random(void);

#ifdef __cplusplus
}

/* A draw repeated until it meets a condition gives up after this many draws: when the count stands still, a case
 * with one value, or the rule asks for a value that cannot come, the same values come round again. */
constexpr int kBattleRandomDrawBound = 256;

namespace BattleRandom {
// The console count the rules read; tests script it. Null goes back to the console's.
using CountSource = u32 (*)();
void SetCountSourceForTesting(CountSource source);
// The console's count again.
void Reset();
} // namespace BattleRandom
#endif

#endif
