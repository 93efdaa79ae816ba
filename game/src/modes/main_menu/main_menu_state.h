#pragma once

// The main menu fragment's statics: put back to their load values at every entry. Game-state thread only.

#include "game/modes/main_menu/main_menu.h"
#include "game/modes/tobik_save/summary_compare.h"
#include "game/records/battle_crin.h"
#include "game/records/battle_crin_compare.h"

#define MAIN_MENU_REGION_CRINS 30

struct MainMenuState {
    s32 activePort = -1;
    TobikSaveSummary summary{};
    MainMenuScreen* screen = nullptr;
    s32 fadeInFrame = 0;
    s32 slideInFrame = 0;
    BattleCrin regionBuffer[MAIN_MENU_REGION_CRINS] = {};
    bool operator==(const MainMenuState&) const = default;
};

// The module's state, reset whole with the rest of the game's.
struct MainMenuModuleState {
    MainMenuState menu{};
    // The grid cursor + 1 of the last visit, 0 before the first; game-wide, it outlives the fragment.
    s32 lastCursor = 0;
    bool operator==(const MainMenuModuleState&) const = default;
};
extern MainMenuModuleState gMainMenu;
