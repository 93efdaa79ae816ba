/*
 * Runs the battle setup as a state machine: FreeBattle_UpdateScreen hands the frame to the current
 * state's window and turns its answer, positive for a choice and negative for back, into the next
 * state. A change is immediate or deferred; a deferred one starts closing the current view and
 * parks the next window and state until that view reports closed. Choices gather in the
 * FreeBattleScreen record and become battle rosters once the last active player has a team.
 * FreeBattle_InitBattleModeScreen must run before the first update.
 */
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/free_battle/setup_screen.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"

#include "game/input/controller.h"
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/game_state.h"
#include "game/save/save_data.h"

#include <algorithm>
#include <bit>

namespace {

constexpr u32 kFbSetupFlowReadySoundCommand = 0x53;
constexpr s32 kFbSetupFlowReadyBlinkFrames = 25;
constexpr s32 kFbSetupFlowFadeSteps = 8;

// Nothing switches until FreeBattle_UpdateScreen sees the current view closed. A pendingState of 0
// means that no switch is waiting, so this cannot request a state numbered 0.
void FbSetupFlowCloseView(FreeBattleScreen* screen, Window* next, s32 state) {
    screen->view->animTimer = WINDOW_CLOSE_TIMER;
    screen->nextView = next;
    screen->pendingState = state;
}

void FbSetupFlowStartClosing(Window* window) {
    window->animTimer = WINDOW_CLOSE_TIMER;
}

const FreeBattleMenuTexts& FbSetupFlowTexts() {
    return gFreeBattleMenuTexts;
}

// Sets a state's window up and returns it; null for the states that keep the current view.
Window* FbSetupFlowSetUpWindow(FreeBattleScreen* screen, s32 state) {
    // States share windows: rule sets and tournaments use menuWindow and the three rule menus use
    // ruleMenuWindow, so setting up one overwrites another. Some cases also write setupMode,
    // setupRules and the player places, so a call can change more than the window.
    const FreeBattleMenuTexts& t = FbSetupFlowTexts();
    switch (state) {
    case SETUP_STATE_MODE:
        FreeBattle_InitBattleModeWindow(&screen->modeWindow, 120, 99, gFreeBattleModes, t.modeTitle);
        return &screen->modeWindow.window;
    case SETUP_STATE_RULE_SETS:
        FreeBattle_InitMenuWindow(&screen->menuWindow, 64, 116, 408, 206, t.ruleSetItems, 3, t.ruleSetDescriptions, 3,
                                  nullptr);
        return &screen->menuWindow.window;
    case SETUP_STATE_TOURNAMENTS:
        FreeBattle_InitMenuWindow(&screen->menuWindow, 64, 116, 448, 286, t.tournamentItems, 2,
                                  t.tournamentDescriptions, 7, nullptr);
        return &screen->menuWindow.window;
    case SETUP_STATE_FREE_BATTLE: {
        screen->setupMode = 0;
        // Rules outside 0 to 2 fall back to 0 for the text lookup, so 3 would show the texts of
        // rule set 0; setupRules itself keeps its value.
        const s32 rules = screen->setupRules >= 0 && screen->setupRules <= 2 ? screen->setupRules : 0;
        FreeBattle_InitMenuWindow(&screen->ruleMenuWindow, 80, 140, 428, 146, t.ruleMenuItems, 2,
                                  t.ruleMenuDescriptions[rules], 2, t.ruleMenuTitles[rules]);
        return &screen->ruleMenuWindow.window;
    }
    case SETUP_STATE_OPPONENT:
        FreeBattle_InitOpponentSelect(&screen->opponentWindow, 176, 84, screen->connectedControllerMask,
                                      screen->connectedControllerCount, screen->tobikSaveReadyMask);
        return &screen->opponentWindow.window;
    case SETUP_STATE_LV50_ENTRY:
    case SETUP_STATE_CUPS: {
        const bool cups = state == SETUP_STATE_CUPS;
        // Player 1 enters the tournaments alone: place 0 is active and side 1 is empty, which also
        // clears an opponent chosen earlier for a free battle.
        for (s32 i = 0; i < 5; i++) {
            screen->playerActive[i] = i == 0 ? 1 : 0;
        }
        screen->side0Players[0] = 1;
        screen->side0Players[1] = 0;
        screen->side1Players[0] = screen->side1Players[1] = 0;
        screen->setupMode = screen->setupRules = cups ? 2 : 1;
        FreeBattle_InitMenuWindow(&screen->ruleMenuWindow, 80, 140, 448, 174, cups ? t.cupItems : t.lv50Items, 2,
                                  cups ? t.cupDescriptions : t.lv50Descriptions, 3, cups ? t.cupsTitle : t.lv50Title);
        return &screen->ruleMenuWindow.window;
    }
    case SETUP_STATE_CUP:
        FreeBattle_InitCupSelect(&screen->cupWindow, 96, 164, Save_GetProgressFlags() & 0xFF);
        return &screen->cupWindow.window;
    case SETUP_STATE_ENTRY:
        FreeBattle_InitEntryScreen(screen);
        return &screen->entry.window;
    case SETUP_STATE_READY:
        BlinkingTextBox_Init(&screen->textBox, t.readyText, 0, 1, 0);
        return screen->view;
    case SETUP_STATE_RULES_POPUP: {
        const s32 rules = screen->setupRules >= 0 && screen->setupRules <= 2 ? screen->setupRules : 0;
        FreeBattle_InitPopupMenu(&screen->popupMenu, 38, 90, &gFreeBattleRuleTopics[rules], screen->popupMenuFlags,
                                 gFreeBattlePopupColor);
        return &screen->popupMenu.window;
    }
    case SETUP_STATE_TOPIC_POPUP: {
        const s32 rules = screen->setupRules >= 0 && screen->setupRules <= 2 ? screen->setupRules : 0;
        // The topic is the row under the rules popup's cursor, so that popup must be set up first.
        // The clamp keeps the row inside the topic table.
        const s32 topic = std::clamp(screen->popupMenu.menu.cursor, 0, FREE_BATTLE_RULE_TOPICS - 1);
        FreeBattle_InitPopupMenu(&screen->popupMenu2, 54, 114, &gFreeBattleTopicItems[rules][topic],
                                 screen->popupMenu2Flags, gFreeBattlePopupColor);
        return &screen->popupMenu2.window;
    }
    case SETUP_STATE_CRIN_GRID:
        FreeBattle_InitUsableCrinGrid(&screen->crinGridWindow, 37, 80, screen->setupRules, sRentalsLv50To55,
                                      sRentalsLv1To30, gFreeBattleSetup.freeBattleIconRenderer);
        return &screen->crinGridWindow.window;
    default:
        return screen->view;
    }
}

// Finds a window without setting it up, so its cursor and contents stay as they were left. The
// topic popup, creature grid and ready text are not listed and give the current view.
Window* FbSetupFlowWindowOf(FreeBattleScreen* screen, s32 state) {
    switch (state) {
    case SETUP_STATE_MODE:
        return &screen->modeWindow.window;
    case SETUP_STATE_RULE_SETS:
    case SETUP_STATE_TOURNAMENTS:
        return &screen->menuWindow.window;
    case SETUP_STATE_FREE_BATTLE:
    case SETUP_STATE_LV50_ENTRY:
    case SETUP_STATE_CUPS:
        return &screen->ruleMenuWindow.window;
    case SETUP_STATE_OPPONENT:
        return &screen->opponentWindow.window;
    case SETUP_STATE_CUP:
        return &screen->cupWindow.window;
    case SETUP_STATE_ENTRY:
        return &screen->entry.window;
    case SETUP_STATE_RULES_POPUP:
        return &screen->popupMenu.window;
    default:
        return screen->view;
    }
}

void FbSetupFlowCloseTo(FreeBattleScreen* screen, s32 state) {
    FbSetupFlowCloseView(screen, FbSetupFlowWindowOf(screen, state), state);
}

void FbSetupFlowOpenEntry(FreeBattleScreen* screen) {
    FbSetupFlowSetUpWindow(screen, SETUP_STATE_ENTRY);
    FbSetupFlowCloseTo(screen, SETUP_STATE_ENTRY);
}

// The chosen team into the player's place; the next player, or the commit once all have chosen.
void FbSetupFlowTakeChosenTeam(FreeBattleScreen* screen) {
    FreeBattleEntryScreen& entry = screen->entry;
    s32 row = entry.teamList.cursor;
    const bool changed = entry.teamChanged != 0;
    // playerTeams keeps pointers, and entry.team is one object that the players use in turn, so a
    // built team is first copied to the next free place in screen->teams.
    if (changed && screen->teamTable.count < screen->teamTable.capacity) {
        FreeBattleTeam* copy = &screen->teams[screen->teamTable.count++];
        *copy = entry.team;
        copy->flags |= TEAM_BUILT;
        // With rentals allowed the new team goes in before the last row, otherwise at the end: row
        // 4 or row 5 in a list of five. The same row then becomes the player's choice.
        row = screen->rentalsAllowed != 0 ? screen->teamList.count - 1 : screen->teamList.count;
        PointerList_Insert(&screen->teamList, copy, row);
        FreeBattle_SyncEntryRows(&entry);
    }
    if (row >= 0 && row < screen->teamList.count && screen->currentPlayer >= 0 && screen->currentPlayer < 5) {
        screen->playerTeams[screen->currentPlayer] = static_cast<FreeBattleTeam*>(screen->teamList.items[row]);
    }
    const s32 served = screen->currentPlayer++;
    // Finds the next active place. With opponent choice 3, places 0 and 2 are active: after place
    // 0 this gives 2, and after place 2 it leaves next at -1.
    s32 next = -1;
    for (s32 i = served + 1; i < 5 && served < 4; i++) {
        if (screen->playerActive[i] != 0) {
            next = i;
            break;
        }
    }
    if (next < 0) {
        FreeBattle_CommitEntries(screen);
        AudioService_Calls()->playSoundCommand(kFbSetupFlowReadySoundCommand, 0, 0);
        BlinkingTextBox_Init(&screen->textBox, FbSetupFlowTexts().readyText, 0, 1, 0);
        screen->state = SETUP_STATE_READY;
        screen->pendingState = 0;
        return;
    }
    screen->currentPlayer = next;
    entry.player = next + 1;
    if (changed) {
        // The inserted team can shift what the cursor's row shows, so that row's icon keys are
        // reset. Rows wrap around 24 keys; with six slots to a row, row 5 would start at 30 % 24 =
        // 6.
        for (s32 k = 0; k < TEAM_SLOT_COUNT; k++) {
            gFreeBattleSetup.freeBattleIconKeys[(entry.teamList.cursor * TEAM_SLOT_COUNT + k) % 24] = -1;
        }
    }
    FreeBattle_InitEntryListCursor(&entry);
}

void FbSetupFlowSetRuleCursor(FreeBattleScreen* screen, s32 item) {
    screen->menuWindow.menu.cursor = item;
}

} // namespace

extern "C" {

FreeBattleMenuTexts gFreeBattleMenuTexts = {};
Color_RGBA8 gFreeBattlePopupColor = {};

void FreeBattle_ResetFade(void) {
    gFreeBattleSetup.fbSetupFlowFadeStep = 0;
    gFreeBattleSetup.fbSetupFlowFadeReversing = 0;
}

// After FreeBattle_ResetFade the first eight calls return 0 up to 7. The ninth finds the step at
// 8, turns the direction and returns 7, and the sixteenth returns 0. A further call would give -1,
// so reset before starting again.
s32 FreeBattle_StepFade(void) {
    if (gFreeBattleSetup.fbSetupFlowFadeStep >= kFbSetupFlowFadeSteps) {
        gFreeBattleSetup.fbSetupFlowFadeReversing = 1;
        gFreeBattleSetup.fbSetupFlowFadeStep--;
    } else if (gFreeBattleSetup.fbSetupFlowFadeReversing != 0) {
        gFreeBattleSetup.fbSetupFlowFadeStep--;
    }
    const s32 eighths = gFreeBattleSetup.fbSetupFlowFadeStep;
    if (gFreeBattleSetup.fbSetupFlowFadeReversing == 0) {
        gFreeBattleSetup.fbSetupFlowFadeStep++;
    }
    return eighths;
}

// The masks are read once here and kept for the opponent window. Loaded saves on ports 0 and 2
// give a mask of 5, and the controller count takes in just the lower four bits.
void FreeBattle_InitBattleModeScreen(FreeBattleScreen* screen) {
    screen->tobikSaveReadyMask = 0;
    for (s32 port = 0; port < 4; port++) {
        if (LinkService_Calls()->tobikGetSaveState(port) == TOBIK_SAVE_LOADED) {
            screen->tobikSaveReadyMask |= 1 << port;
        }
    }
    screen->connectedControllerMask = Cont_GetConnectedMask() & 0xFF;
    screen->connectedControllerCount = std::popcount(static_cast<u32>(screen->connectedControllerMask & 0xF));
    screen->view = FbSetupFlowSetUpWindow(screen, SETUP_STATE_MODE);
    screen->state = SETUP_STATE_MODE;
    screen->pendingState = 0;
}

// Reopens the list that matches the session's settings. The mode window's cursor is set although
// that window is not shown, because leaving the entry screen reads it to tell tournaments from
// rule sets.
void FreeBattle_RestoreMenuState(FreeBattleScreen* screen) {
    const SessionContext& s = gSessionContext;
    if (s.mode != 0) {
        screen->modeWindow.menu.cursor = 1;
        FbSetupFlowSetUpWindow(screen, SETUP_STATE_TOURNAMENTS);
        FbSetupFlowSetRuleCursor(screen, s.mode == 2 ? 0 : 1);
        screen->state = SETUP_STATE_TOURNAMENTS;
    } else {
        screen->modeWindow.menu.cursor = 0;
        FbSetupFlowSetUpWindow(screen, SETUP_STATE_RULE_SETS);
        // Reverses the row order of FreeBattle_UpdateScreen, where rows 0, 1 and 2 give rules 0, 2
        // and 1: category 2 returns to row 1 and category 1 to row 2.
        FbSetupFlowSetRuleCursor(screen, s.ruleCategory == 0 ? 0 : s.ruleCategory == 2 ? 1 : 2);
        screen->state = SETUP_STATE_RULE_SETS;
    }
    screen->view = &screen->menuWindow.window;
    screen->pendingState = 0;
}

// Without SETUP_SWITCH_ANIMATED the new window takes over at once and the old one stays open,
// which is why later steps close the windows beneath with FbSetupFlowStartClosing. With it, a
// target that needs setting up is still set up immediately, and just the switch waits.
void FreeBattle_SetScreenState(FreeBattleScreen* screen, s32 state, s32 flags) {
    Window* window = (flags & SETUP_SWITCH_KEEP_WINDOW) != 0 ? FbSetupFlowWindowOf(screen, state)
                                                             : FbSetupFlowSetUpWindow(screen, state);
    if ((flags & SETUP_SWITCH_ANIMATED) != 0) {
        FbSetupFlowCloseView(screen, window, state);
    } else {
        screen->state = state;
        screen->view = window;
        screen->pendingState = 0;
    }
}

// Rentals and presets exclude each other. The earlier choices are cleared because they may point
// into the team list that was just rebuilt.
void FreeBattle_InitEntryScreen(FreeBattleScreen* screen) {
    screen->rentalsAllowed = FreeBattle_BuildTeamList(&screen->teamTable, screen->teams, &screen->teamList,
                                                      screen->teamPtrs, screen->setupMode, screen->setupRules);
    screen->presetsAllowed = screen->rentalsAllowed != 0 ? 0 : 1;
    screen->currentPlayer = 0;
    for (FreeBattleTeam*& team : screen->playerTeams) {
        team = nullptr;
    }
    FreeBattle_InitEntrySelect(&screen->entry, 48, 92, &screen->teamList, screen->playerTeams, screen->setupRules);
}

// Call this once the active players' teams are in playerTeams. cupIndex goes along whatever the
// mode, so SETUP_STATE_LV50_ENTRY sets it to 0 beforehand.
void FreeBattle_CommitEntries(FreeBattleScreen* screen) {
    FreeBattle_BuildBattleRosters(screen->side0Players, screen->side1Players, screen->playerTeams, screen->setupMode,
                                  screen->setupRules, screen->cupIndex);
}

s32 FreeBattle_UpdateScreen(FreeBattleScreen* screen) {
    if (screen->pendingState != 0) {
        // The switch takes up a whole call, so the new state's handler first runs on the next one.
        // The end state returns at once, leaving nextView unused.
        if (screen->view->state == WINDOW_CLOSED) {
            screen->state = screen->pendingState;
            if (screen->state == SETUP_STATE_END) {
                return 1;
            }
            screen->pendingState = 0;
            screen->view = screen->nextView;
            return 0;
        }
        // While a switch waits, a view still open or settled goes on to its handler below; in
        // other window states the call does nothing.
        if (screen->view->state != WINDOW_OPEN && screen->view->state != WINDOW_SETTLED) {
            return 0;
        }
    }
    switch (screen->state) {
    case SETUP_STATE_MODE: {
        const s32 r = FreeBattle_UpdateBattleModeWindow(&screen->modeWindow);
        if (r == 1 || r == 2) {
            FreeBattle_SetScreenState(screen, r == 1 ? SETUP_STATE_RULE_SETS : SETUP_STATE_TOURNAMENTS,
                                      SETUP_SWITCH_ANIMATED);
        } else if (r < 0) {
            FbSetupFlowCloseView(screen, screen->view, SETUP_STATE_END);
            gFreeBattleSetup.freeBattleNextState = GAME_STATE_MAIN_MENU;
        }
        break;
    }
    case SETUP_STATE_RULE_SETS:
    case SETUP_STATE_TOURNAMENTS: {
        const s32 r = FreeBattle_UpdateMenuWindow(&screen->menuWindow);
        if (r < 0) {
            FbSetupFlowSetUpWindow(screen, SETUP_STATE_MODE);
            FbSetupFlowCloseTo(screen, SETUP_STATE_MODE);
        } else if (r > 0 && screen->state == SETUP_STATE_RULE_SETS) {
            // setupRules must be set before the switch, because setting up the rule menu picks its
            // title and descriptions by it. The second row, r = 2, gives rules 2.
            const s32 rules[] = {0, 2, 1};
            screen->setupRules = rules[(r - 1) % 3];
            FreeBattle_SetScreenState(screen, SETUP_STATE_FREE_BATTLE, 0);
        } else if (r > 0) {
            FreeBattle_SetScreenState(screen, r == 1 ? SETUP_STATE_CUPS : SETUP_STATE_LV50_ENTRY, 0);
        }
        break;
    }
    case SETUP_STATE_FREE_BATTLE:
    case SETUP_STATE_LV50_ENTRY:
    case SETUP_STATE_CUPS: {
        const s32 r = FreeBattle_UpdateMenuWindow(&screen->ruleMenuWindow);
        if (r == 2) {
            // The list was left open beneath this menu, so both are closed; the switch waits for
            // the rule menu, which is the view.
            FbSetupFlowStartClosing(&screen->menuWindow.window);
            FreeBattle_SetScreenState(screen, SETUP_STATE_RULES_POPUP, SETUP_SWITCH_ANIMATED);
        } else if (r == 1 && screen->state == SETUP_STATE_FREE_BATTLE) {
            FreeBattle_SetScreenState(screen, SETUP_STATE_OPPONENT, 0);
        } else if (r == 1 && screen->state == SETUP_STATE_LV50_ENTRY) {
            screen->cupIndex = 0;
            FbSetupFlowStartClosing(&screen->menuWindow.window);
            FbSetupFlowOpenEntry(screen);
        } else if (r == 1) {
            FreeBattle_SetScreenState(screen, SETUP_STATE_CUP, 0);
        } else if (r < 0) {
            // The parent list is still open underneath, so it is taken back with its cursor and
            // not set up again.
            FbSetupFlowCloseTo(screen, screen->state == SETUP_STATE_FREE_BATTLE ? SETUP_STATE_RULE_SETS
                                                                                : SETUP_STATE_TOURNAMENTS);
        }
        break;
    }
    case SETUP_STATE_OPPONENT: {
        const s32 r = FreeBattle_UpdateOpponentSelect(&screen->opponentWindow);
        if (r > 0) {
            const s32 choice = screen->opponentWindow.choice;
            screen->side0Players[0] = 1;
            screen->side0Players[1] = 0;
            screen->side1Players[0] = choice;
            screen->side1Players[1] = 0;
            for (s32 i = 0; i < 5; i++) {
                // Choice 2 activates places 0 and 1 and puts player 2 on side 1;
                // FbSetupFlowTakeChosenTeam then serves the active places in order.
                screen->playerActive[i] = i == 0 || i == choice - 1 ? 1 : 0;
            }
            FbSetupFlowStartClosing(&screen->ruleMenuWindow.window);
            FbSetupFlowStartClosing(&screen->menuWindow.window);
            FbSetupFlowOpenEntry(screen);
        } else if (r < 0) {
            FbSetupFlowCloseTo(screen, SETUP_STATE_FREE_BATTLE);
        }
        break;
    }
    case SETUP_STATE_CUP: {
        const s32 r = FreeBattle_UpdateCupSelect(&screen->cupWindow);
        if (r > 0) {
            FbSetupFlowStartClosing(&screen->menuWindow.window);
            FbSetupFlowStartClosing(&screen->ruleMenuWindow.window);
            screen->cupIndex = screen->cupWindow.menu.cursor;
            FbSetupFlowOpenEntry(screen);
        } else if (r < 0) {
            FbSetupFlowCloseTo(screen, SETUP_STATE_CUPS);
        }
        break;
    }
    case SETUP_STATE_ENTRY: {
        const s32 r = FreeBattle_UpdateEntrySelect(&screen->entry);
        if (r > 0) {
            FbSetupFlowTakeChosenTeam(screen);
        } else if (r < 0) {
            // The mode window's cursor tells which branch led here. The list was closed on the way
            // in, so the target is set up afresh.
            const bool tournament = screen->modeWindow.menu.cursor == 1;
            FreeBattle_SetScreenState(screen, tournament ? SETUP_STATE_TOURNAMENTS : SETUP_STATE_RULE_SETS,
                                      SETUP_SWITCH_ANIMATED);
        }
        break;
    }
    case SETUP_STATE_READY:
        if (screen->textBox.blinkTimer >= kFbSetupFlowReadyBlinkFrames) {
            screen->textBox.noBlink = 1;
            gFreeBattleSetup.freeBattleNextState = GAME_STATE_BATTLE;
            return 1;
        }
        break;
    case SETUP_STATE_RULES_POPUP: {
        const s32 r = FreeBattle_UpdatePopupMenu(&screen->popupMenu);
        const s32 rules = screen->setupRules >= 0 && screen->setupRules <= 2 ? screen->setupRules : 0;
        if (r > 0) {
            AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
            // With four topics, r = 4 replaces the popup with the creature grid, while 1 to 3 open
            // a second popup over it.
            const bool last = r == gFreeBattleRuleTopics[rules].count;
            FreeBattle_SetScreenState(screen, last ? SETUP_STATE_CRIN_GRID : SETUP_STATE_TOPIC_POPUP,
                                      last ? SETUP_SWITCH_ANIMATED : 0);
        } else if (r < 0) {
            FreeBattle_SetScreenState(screen, screen->setupMode == 0 ? SETUP_STATE_RULE_SETS : SETUP_STATE_TOURNAMENTS,
                                      SETUP_SWITCH_ANIMATED);
        }
        break;
    }
    case SETUP_STATE_TOPIC_POPUP:
        // A non-zero direction from player 1, whichever it is, closes the topic. The popup beneath
        // was not closed, so it returns with its cursor.
        if (Ui_GetSelectionDirection(gPlayer1Controller) != 0) {
            AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
            FbSetupFlowCloseTo(screen, SETUP_STATE_RULES_POPUP);
        }
        break;
    case SETUP_STATE_CRIN_GRID:
        if (FreeBattle_UpdateUsableCrinGrid(&screen->crinGridWindow) < 0) {
            FreeBattle_SetScreenState(screen, SETUP_STATE_RULES_POPUP, SETUP_SWITCH_ANIMATED);
        }
        break;
    default:
        break;
    }
    return 0;
}

} // extern "C"
