#pragma once

// The main menu fragment's statics: put back to their load values at every entry. Game-state thread only.

#include "game/modes/main_menu/main_menu.h"
#include "game/records/battle_crin.h"

#define MAIN_MENU_REGION_CRINS 30

struct MainMenuState {
    s32 activePort = -1;
    TobikSaveSummary summary{};
    MainMenuScreen* screen = nullptr;
    s32 fadeInFrame = 0;
    s32 slideInFrame = 0;
    BattleCrin regionBuffer[MAIN_MENU_REGION_CRINS] = {};
};

namespace MainMenuFragment {

extern MainMenuState sMenu;

} // namespace MainMenuFragment
