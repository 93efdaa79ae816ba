#include "game/modes/game_state.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/records/session_context.h"

namespace MainMenuDispatch {

struct ItemCall {
    const GameOverlay* overlay; // null: the item has no fragment
    s32 arg;
};

// What each grid item leads to.
const ItemCall kItemCalls[MAIN_MENU_ITEMS] = {
    {&kOverlayLabTerminal, 0},
    {nullptr, 0},
    {&kOverlayCreatureList, 0},
    {&kOverlayCatalon, 0},
    {&kOverlayFreeBattle, 0},
    {&kOverlayPartyScreen, 0},
    {nullptr, 0},
    {&kOverlayCartridgeCheck, 1},
    {&kOverlayRegistration, 0},
};

u8* Rom(u32 address) {
    return reinterpret_cast<u8*>(static_cast<uintptr_t>(address));
}

s32 Queue(const GameOverlay& overlay, s32 arg) {
    Fragment_QueueCall(overlay.slot, Rom(overlay.romStart), Rom(overlay.romEnd), arg, 0);
    return GAME_STATE_MAIN_MENU;
}

extern "C" {

s32 MainMenu_Enter(s32 isFirstEntry, intptr_t /*unused*/) {
    // A tournament being continued goes straight back to the free-battle screen, which resumes it.
    if ((gSessionContext.transitionFlags & SESSION_TRANSITION_MENU_DIRECT) != 0) {
        return MainMenuDispatch::Queue(kOverlayFreeBattle, 0);
    }
    return MainMenu_Init(isFirstEntry);
}

s32 MainMenu_LoadSelectedFragment(s32 item) {
    if (item < 0 || item >= MAIN_MENU_ITEMS || MainMenuDispatch::kItemCalls[item].overlay == nullptr) {
        return GAME_STATE_TOBIK_PLAYER;
    }
    const MainMenuDispatch::ItemCall& call = MainMenuDispatch::kItemCalls[item];
    return MainMenuDispatch::Queue(*call.overlay, call.arg);
}

s32 MainMenuLauncher_QueueMainMenu(s32 /*arg*/, intptr_t /*unused*/) {
    return MainMenuDispatch::Queue(kOverlayMainMenu, 0);
}

s32 UnusedRelay021_QueueMainMenuLauncher(s32 /*arg*/, intptr_t /*unused*/) {
    return MainMenuDispatch::Queue(kOverlayMenuLauncher, 0);
}

s32 UnusedRelay022_QueueMainMenuLauncher(s32 /*arg*/, intptr_t /*unused*/) {
    return MainMenuDispatch::Queue(kOverlayMenuLauncher, 0);
}

s32 UnusedRelay023_QueueMainMenuLauncher(s32 /*arg*/, intptr_t /*unused*/) {
    return MainMenuDispatch::Queue(kOverlayMenuLauncher, 0);
}

s32 UnusedRelay024_QueueMainMenuLauncher(s32 /*arg*/, intptr_t /*unused*/) {
    return MainMenuDispatch::Queue(kOverlayMenuLauncher, 0);
}

} // extern "C"

} // namespace MainMenuDispatch
