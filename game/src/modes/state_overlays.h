#ifndef GAME_STATE_OVERLAYS_H
#define GAME_STATE_OVERLAYS_H

/* The entries of the screen overlays that the game-state loop loads by ROM range and calls with (arg, session),
 * each returning the next game state, declared here beside each other for the loop: the handheld player's party
 * icons (modes/tobik_party_icons), the order select (modes/order_select), the Species025 reward
 * (modes/species025_reward), the cup clear scene (modes/cup_clear) and the versus scene (modes/vs_scene). */

#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

s32 TobikPlayer_PreparePartyIcons(s32 port, intptr_t params);   /* fragment004: the launch parameters */
s32 BattleMenu_RunOrderSelectScreen(s32 arg, intptr_t session); /* fragment005 */
s32 Tarvel_BonusSpecies025Reward(s32 arg, intptr_t session);    /* fragment010 */
s32 CupClear_Main(s32 arg, intptr_t cup);                       /* fragment011: a cup number */
s32 VsScene_Run(s32 arg, intptr_t session);                     /* fragment013 */

#ifdef __cplusplus
}

namespace StateOverlays {
// The overlays' state that no module of their own resets: the party icons'. The entries themselves hold none.
void Reset();
} // namespace StateOverlays

namespace TobikPartyIcons {
// The party icons overlay's party and renderer forgotten, as at program start.
void Reset();
} // namespace TobikPartyIcons
#endif

#endif
