/*
 * Runs the team list of the registration screen in its register, view and delete modes. Opening a
 * mode loads team rows into the screen's table, builds a pointer list over them and hands that
 * list to the scroll list. From then on the update function moves one state variable from browsing
 * through a question and a timed morph to a closing message, while the draw function picks its
 * picture from the same state. The chosen team is copied into selectedTeam on the way, so the
 * morph does not depend on the list's rows. An update result of -1 tells the caller the list is
 * finished; 0 means keep going.
 */
#include "game/modes/registration/registration.h"
#include "game/modes/services/audio_calls.h"

#include "game/input/controller.h"
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"

#include <spdlog/spdlog.h>

namespace {

constexpr s32 kRegListX = 48;
constexpr s32 kRegListY = 92;
constexpr s32 kRegListWidth = 544;
constexpr s32 kRegListHeight = 344;
constexpr s32 kRegListStyle = 0x801;
constexpr s32 kRegListVisibleRows = 3;
constexpr s32 kRegRowWidth = 532;
constexpr s32 kRegRowHeight = 100;
constexpr s32 kRegScrollOption = 0x10000;
constexpr u16 kRegListA = 0x8000;
constexpr u16 kRegListB = 0x4000;
constexpr s32 kRegSoundRegistered = 30;
constexpr s32 kRegSoundDeleted = 31;

// The scroll list reads rows of pointers: its table follows the pointer list's count.
void RegListSyncRows(RegistrationTeamList* list) {
    // The scroll list keeps its own count, which goes stale when a team is removed from the
    // pointer list. Update and draw both refresh it before using the scroll list.
    list->rows.count = list->teams != nullptr ? list->teams->count : 0;
}

RegisteredTeam* RegListCursorTeam(RegistrationTeamList* list) {
    const s32 cursor = list->list.cursor;
    // Covers an empty list as well as a cursor left past the end after a removal; callers get null
    // instead of a stale pointer.
    if (list->teams == nullptr || cursor < 0 || cursor >= list->teams->count) {
        return nullptr;
    }
    return static_cast<RegisteredTeam*>(list->teams->items[cursor]);
}

// The move-144 sound at every frame of the morph that starts a step (0, 15, 30, ...).
void RegListMorphSound(const RegistrationTimer& timer) {
    // framesPerStep must not be 0 here, so the timer has to be initialized before a morph state is
    // entered.
    if (timer.frame % timer.framesPerStep == 0) {
        AudioService_Calls()->playMoveSound(REGISTRATION_MORPH_MOVE, 1, 0);
    }
}

// The steps depend on each other: the table needs its buffer before loading, the pointers can be
// built only from loaded rows, and the list takes its row count from the finished pointer list.
void RegListOpen(RegistrationScreen* screen, s32 mode) {
    TableView_Initialize(&screen->teamTable, screen->teamBuffer, sizeof(RegisteredTeam), REGISTRATION_TEAM_RECORDS, 0);
    const s32 capacity = mode == REGISTRATION_MODE_REGISTER ? REGISTRATION_CARTRIDGE_TEAMS : REGISTRATION_TEAM_RECORDS;
    PointerList_Initialize(&screen->teamPointerList, screen->teamPointers, capacity, 0);
    if (mode == REGISTRATION_MODE_REGISTER) {
        // Register mode holds at most one row per cartridge port, so the table is cut from 16 rows
        // to 4, matching the pointer list's capacity.
        screen->teamTable.capacity = REGISTRATION_CARTRIDGE_TEAMS;
        Registration_LoadTobikTeams(&screen->teamTable);
    } else {
        Registration_LoadRegisteredTeams(&screen->teamTable);
    }
    Registration_BuildTeamPointers(&screen->teamPointerList, &screen->teamTable);
    Registration_InitTeamList(&screen->teamList, kRegListX, kRegListY, &screen->teamPointerList, mode);
}

} // namespace

extern "C" {

void Registration_OpenRegisterList(RegistrationScreen* screen) {
    RegListOpen(screen, REGISTRATION_MODE_REGISTER);
}

void Registration_OpenViewList(RegistrationScreen* screen) {
    RegListOpen(screen, REGISTRATION_MODE_VIEW);
}

void Registration_OpenDeleteList(RegistrationScreen* screen) {
    RegListOpen(screen, REGISTRATION_MODE_DELETE);
}

void Registration_InitTeamList(RegistrationTeamList* list, s32 x, s32 y, PointerList* teams, s32 mode) {
    *list = RegistrationTeamList{};
    // Set after the reset above, which clears it, and before Registration_SetListMode, which
    // builds the row table from it.
    list->teams = teams;
    // A mode without a menu label falls back to the first label, so the array is never read out of
    // range.
    const s32 title = mode >= 0 && mode < REGISTRATION_MENU_ITEMS ? mode : 0;
    FreeBattleText::OpenWindow(&list->window, x, y, kRegListWidth, kRegListHeight, kRegListStyle,
                               gRegistrationData.menuLabels[title]);
    list->window.frame.color = gRegistrationData.highlight;
    Registration_SetListMode(list, mode);
}

void Registration_SetListMode(RegistrationTeamList* list, s32 mode) {
    list->mode = mode;
    // The three browsing states share their numbers with the modes, so the mode can be stored as
    // the state directly. A mode outside that range leaves the state as it was.
    if (mode >= REGISTRATION_MODE_REGISTER && mode <= REGISTRATION_MODE_DELETE) {
        list->state = mode;
    }
    PointerList* teams = list->teams;
    // The scroll list's rows are the pointers themselves, so a row is sizeof(void*) wide and the
    // table reads teams->items in place rather than copying it.
    TableView_Initialize(&list->rows, teams != nullptr ? teams->items : nullptr, sizeof(void*),
                         teams != nullptr ? teams->capacity : 0, teams != nullptr ? teams->count : 0);
    ScrollList_Init(&list->list, &list->rows, list->itemFlags, kRegListVisibleRows, Registration_DrawTeamRow,
                    kRegRowWidth, kRegRowHeight);
    list->list.options |= kRegScrollOption;
    // Icon ids are built from row and cell numbers, so a newly filled list reuses the ids of the
    // one before it. Without this clear, cells would keep the previous list's icons.
    RegistrationIconCache* cache = Registration_IconCache();
    Registration_ClearIconCacheSlots(cache->slots, 0, cache->count);
}

void Registration_DrawCursorTeamRow(RegistrationTeamList* list) {
    const WindowFrame& f = list->window.frame;
    // With no team under the cursor this passes null, which draws a blank row.
    Registration_DrawTeamRow(f.x + 6, f.y + 6, RegListCursorTeam(list), list->list.cursor, 0, nullptr);
}

void Registration_DrawTeamList(RegistrationTeamList* list) {
    if (VorpIconRenderer* icons = Registration_IconRenderer()) {
        VorpIcon_ProcessAllSlots(icons);
    }
    // An icon rendered above left its picture the render target.
    BgStage_DrawFrame();
    // Nothing inside the window is drawn until the frame call returns 0.
    if (Window_UpdateAndDrawFrame(&list->window) != 0) {
        return;
    }
    RegListSyncRows(list);
    const WindowFrame& f = list->window.frame;
    const s32 x = f.x + 6;
    switch (list->state) {
    case REGISTRATION_LIST_REGISTER:
    case REGISTRATION_LIST_VIEW:
    case REGISTRATION_LIST_DELETE:
        ScrollList_DrawItems(&list->list, x, f.y + 22, 0xFFFF, nullptr);
        break;
    case REGISTRATION_LIST_REGISTER_CONFIRM:
    case REGISTRATION_LIST_REGISTERING:
    case REGISTRATION_LIST_REGISTERED: {
        Registration_DrawCursorTeamRow(list);
        // The three pieces fill the window's inside from top to bottom: the cursor's team at 6 to
        // 106, plain background at 106 to 238, and the morph row at 238 to 338.
        Registration_FillRowBackground(x, f.y + 106, 132);
        // Confirming shows every creature hidden (0) and the finished state shows all (1). In
        // between, frame + 16 leaves frame + 14 to be divided into steps, so with 15-frame steps
        // nothing shows at frame 0, the first creature at frame 1 and the second at frame 16.
        const s32 timer = list->state == REGISTRATION_LIST_REGISTER_CONFIRM ? 0
                          : list->state == REGISTRATION_LIST_REGISTERING    ? list->timer.frame + 16
                                                                            : 1;
        Registration_DrawSpecies132MorphRow(x, f.y + 238, &list->selectedTeam, list->list.cursor, timer);
        if (list->state == REGISTRATION_LIST_REGISTER_CONFIRM) {
            Registration_DrawConfirmWindow(&list->confirmWindow);
        } else if (list->state == REGISTRATION_LIST_REGISTERED) {
            Registration_DrawMessageWindow(&list->messageWindow);
        }
        break;
    }
    case REGISTRATION_LIST_DELETE_CONFIRM:
    case REGISTRATION_LIST_DELETING:
    case REGISTRATION_LIST_DELETED: {
        // The reverse of registering: all creatures show during the question (1) and none
        // afterwards (0). While the timer counts down, frame + 2 leaves exactly the frame number
        // to divide, so with 15-frame steps frame 45 still shows 3 creatures and frame 44 shows 2.
        const s32 timer = list->state == REGISTRATION_LIST_DELETE_CONFIRM ? 1
                          : list->state == REGISTRATION_LIST_DELETING     ? list->timer.frame + 2
                                                                          : 0;
        // Drawn from the copy, because the team's pointer is already gone from the list in the
        // deleted state.
        Registration_DrawSpecies132MorphRow(x, f.y + 6, &list->selectedTeam, list->list.cursor, timer);
        Registration_FillRowBackground(x, f.y + 106, 232);
        if (list->state == REGISTRATION_LIST_DELETE_CONFIRM) {
            Registration_DrawConfirmWindow(&list->confirmWindow);
        } else if (list->state == REGISTRATION_LIST_DELETED) {
            Registration_DrawMessageWindow(&list->messageWindow);
        }
        break;
    }
    default:
        break;
    }
}

s32 Registration_UpdateTeamList(RegistrationTeamList* list) {
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const WindowFrame& f = list->window.frame;
    RegListSyncRows(list);
    switch (list->state) {
    case REGISTRATION_LIST_REGISTER:
    case REGISTRATION_LIST_VIEW:
    case REGISTRATION_LIST_DELETE:
        // While the scroll list reports a nonzero result the buttons are ignored, so A cannot pick
        // a row in the same frame.
        if (ScrollList_UpdateCursor(&list->list) != 0) {
            return 0;
        }
        if (Cont_Player1Pressed(kRegListB)) {
            audioCalls.playSystemSound(FreeBattleText::kSoundCancel);
            // Leaving the delete list writes all teams back even if none was deleted, which also
            // closes gaps between records: teams found in records 0 and 3 end up in 0 and 1.
            if (list->state == REGISTRATION_LIST_DELETE) {
                Registration_WriteAllTeams(list->teams);
            }
            return -1;
        }
        if (Cont_Player1Pressed(kRegListA) && list->state != REGISTRATION_LIST_VIEW) {
            RegisteredTeam* team = RegListCursorTeam(list);
            // An empty list has nothing under the cursor to register or delete.
            if (team == nullptr) {
                audioCalls.playSystemSound(FreeBattleText::kSoundRefused);
                return 0;
            }
            audioCalls.playSystemSound(FreeBattleText::kSoundConfirm);
            // The copy has its own creature slots, so the changes below do not touch the cartridge
            // row in the list.
            Registration_CopyTeam(&list->selectedTeam, team);
            if (list->state == REGISTRATION_LIST_REGISTER) {
                // Relabels the copy as a save team, so the morph row's trainer panel shows the
                // save picture and the record number instead of the cartridge icon.
                list->selectedTeam.team.source = TEAM_SOURCE_REGISTERED;
                list->selectedTeam.team.index = static_cast<u8>(Registration_FindFreeSlot());
                Registration_InitConfirmWindow(&list->confirmWindow, f.x + 86, f.y + 121,
                                               gRegistrationData.registerQuestion);
                list->state = REGISTRATION_LIST_REGISTER_CONFIRM;
            } else {
                Registration_InitConfirmWindow(&list->confirmWindow, f.x + 86, f.y + 121,
                                               gRegistrationData.deleteQuestion);
                // Must come after the window's init. Only deletion sets the starting choice; the
                // register question keeps the one the init leaves.
                list->confirmWindow.choice.index = 1;
                list->state = REGISTRATION_LIST_DELETE_CONFIRM;
            }
        }
        return 0;
    case REGISTRATION_LIST_REGISTER_CONFIRM: {
        const s32 answer = Registration_UpdateConfirmWindow(&list->confirmWindow);
        if (answer > 0) {
            // The free record is looked up again at the moment of writing rather than taken from
            // the copy's index.
            const s32 free = Registration_FindFreeSlot();
            // The records may have filled since the list opened (another screen cannot run, but a failed write can
            // leave a record present); nothing is overwritten.
            if (free < 0) {
                SPDLOG_WARN("registration: no free team record left; nothing registered");
                audioCalls.playSystemSound(FreeBattleText::kSoundRefused);
                list->state = REGISTRATION_LIST_REGISTER;
                return 0;
            }
            audioCalls.playSystemSound(FreeBattleText::kSoundConfirm);
            // The save is written before the morph starts, so the animation that follows is
            // display only. The source is the cursor's row, which still holds the cartridge's
            // data; the relabelled copy is for drawing.
            Registration_WriteTeam(RegListCursorTeam(list), free);
            Registration_InitTimer(&list->timer, Registration_TeamCount(&list->selectedTeam));
            list->state = REGISTRATION_LIST_REGISTERING;
        } else if (answer < 0) {
            audioCalls.playSystemSound(FreeBattleText::kSoundCancel);
            list->state = REGISTRATION_LIST_REGISTER;
        }
        return 0;
    }
    case REGISTRATION_LIST_REGISTERING:
        RegListMorphSound(list->timer);
        if (Registration_StepTimer(&list->timer) != 0) {
            audioCalls.playSystemSound(kRegSoundRegistered);
            Registration_InitMessageWindow(&list->messageWindow, f.x + 88, f.y + 120, gRegistrationData.registeredText);
            list->state = REGISTRATION_LIST_REGISTERED;
        }
        return 0;
    case REGISTRATION_LIST_DELETE_CONFIRM: {
        const s32 answer = Registration_UpdateConfirmWindow(&list->confirmWindow);
        if (answer > 0) {
            audioCalls.playSystemSound(FreeBattleText::kSoundConfirm);
            // Starts the timer at its end for Registration_StepTimerDown. Unlike registering,
            // nothing is saved yet: the record changes only when the countdown finishes.
            Registration_InitTimerFull(&list->timer, Registration_TeamCount(&list->selectedTeam));
            list->state = REGISTRATION_LIST_DELETING;
        } else if (answer < 0) {
            audioCalls.playSystemSound(FreeBattleText::kSoundCancel);
            list->state = REGISTRATION_LIST_DELETE;
        }
        return 0;
    }
    case REGISTRATION_LIST_DELETING:
        RegListMorphSound(list->timer);
        if (Registration_StepTimerDown(&list->timer) != 0) {
            audioCalls.playSystemSound(kRegSoundDeleted);
            // The removal must come first, since the rewrite then stores the shortened list.
            // Deleting row 1 of 4 moves rows 2 and 3 into records 1 and 2 and resets record 3. The
            // row count is synced last so the scroll list matches.
            PointerList_Remove(list->teams, list->list.cursor);
            Registration_WriteAllTeams(list->teams);
            RegListSyncRows(list);
            Registration_InitMessageWindow(&list->messageWindow, f.x + 88, f.y + 120, gRegistrationData.deletedText);
            list->state = REGISTRATION_LIST_DELETED;
        }
        return 0;
    case REGISTRATION_LIST_REGISTERED:
    case REGISTRATION_LIST_DELETED:
        // Dismissing the message returns -1 rather than going back to browsing, so one visit to
        // the list registers or deletes at most one team.
        if (Registration_UpdateMessageWindow(&list->messageWindow) != 0) {
            audioCalls.playSystemSound(FreeBattleText::kSoundConfirm);
            return -1;
        }
        return 0;
    default:
        return 0;
    }
}

} // extern "C"
