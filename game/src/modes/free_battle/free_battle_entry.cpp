#include "game/modes/free_battle/free_battle.h"
#include "game/modes/free_battle/setup_art.h"

#include "game/modes/game_state.h"
#include "game/runtime/memory/memory_main.h"

namespace {

constexpr u32 kFbOverlayMenuPoolTag = 0x4D454E54; // "MENT"

} // namespace

extern "C" {

s32 FreeBattle_Main(s32 mode, intptr_t /*unused*/) {
    MainPool_PushState(kFbOverlayMenuPoolTag);
    if (mode == 1) {
        FreeBattle_SetupTobikCartVersus();
        // The rosters are set for a battle; the main menu would take any other value as a state of its own.
        gFreeBattleSetup.freeBattleNextState = GAME_STATE_BATTLE;
    } else {
        FreeBattle_RunSetupScreen();
    }
    MainPool_PopState(kFbOverlayMenuPoolTag);
    if (gFreeBattleSetup.freeBattleNextState == GAME_STATE_MAIN_MENU) {
        Fragment_QueueCall(kOverlayMainMenu.slot,
                           reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romStart)),
                           reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romEnd)), 0, 0);
    }
    return gFreeBattleSetup.freeBattleNextState;
}

} // extern "C"
