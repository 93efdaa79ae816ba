/*
 * Runs the main menu from loading to fade-out and returns the next game state. MainMenu_Init
 * allocates one MainMenuScreen, plays the entry frames and then loops on MainMenu_RunFrame, which
 * reads input, draws, and updates the screen only while no fade is running. The update is a state
 * machine: an optional continue prompt, the item grid, and a confirmation that leads back to the
 * grid or out. Handlers do not switch state when a window closes; they start the animation and set
 * nextState, and Closing completes the move later. The cartridge status decided at entry
 * determines which items are open.
 */
#include "game/modes/main_menu/main_menu.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/game_state.h"
#include "game/modes/main_menu/main_menu_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

// The menu member is rebuilt at each entry, while lastCursor outlives the visit so that the cursor
// can return to its item.
MainMenuModuleState gMainMenu;
[[maybe_unused]] const bool kMainMenuRegistered = Lumo::StateRecords::Register("main menu", gMainMenu);

namespace MainMenuSetup {

constexpr u32 kTagMenu = 0x434F4D50; // "COMP"
constexpr uintptr_t kMenuAsset4Start = 0x400F70;
constexpr uintptr_t kMenuAsset4End = 0x4076E0;
constexpr uintptr_t kMenuAsset5Start = 0x4076E0;
constexpr uintptr_t kMenuAsset5End = 0x4199E0;
constexpr s32 kDefaultCursor = 4;
constexpr s32 kFadeInFrames = 20;
constexpr s32 kBackgroundFrames = 2;
constexpr s32 kSlideInFrames = 6;
constexpr s32 kBarFrames = 2;
constexpr s32 kReturnFrames = 17;
constexpr s32 kLeaveFadeFrames = 15;
constexpr s32 kMenuMusic = 9;
constexpr u16 kWhite = 0xFFFF;
constexpr u16 kBlack = 1;
constexpr s32 kRegionBox = 0x11;
constexpr s32 kConsoleBoxes = 4;
constexpr s32 kPartyDeck = 0x20;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kPromptX = 130;
constexpr s32 kPromptY = 110;
constexpr s32 kPromptWidth = 372;
constexpr s32 kPromptHeight = 274;
constexpr s32 kConfirmX = 54;
constexpr s32 kConfirmY = 87;
constexpr s32 kConfirmWidth = 532;
constexpr s32 kConfirmHeight = 138;
constexpr s32 kButtonWidth = 72;
constexpr s32 kStatusX = 46;
constexpr s32 kStatusY = 83;
constexpr s32 kStatusWidth = 548;
constexpr s32 kStatusHeight = 96;
constexpr s32 kItemFadeOut = 13;
constexpr s32 kItemPickedUp = 7;
// Bit s: the item is unavailable under status s.
constexpr u8 kItemDisabledStatuses[MAIN_MENU_ITEMS] = {0x3E, 0x3F, 0x1E, 0x1C, 0x00, 0x18, 0x10, 0x00, 0x18};

s32 DecideStatus(s32 port) {
    // No link call may see a negative port, so this test comes first; the summary is not built in
    // that case. After it the first failing test decides the status, which means an unusable save
    // hides whatever the later tests would say.
    if (port < 0) {
        return MAIN_MENU_NO_PORT;
    }
    TobikSave_BuildPortSummary(&gMainMenu.menu.summary, port);
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    if (linkCalls.tobikGetSaveState(port) != 0) {
        return MAIN_MENU_SAVE_UNUSABLE;
    }
    if (linkCalls.tobikHasCatalon(port) == 0) {
        return MAIN_MENU_NO_CATALON;
    }
    return linkCalls.tobikSavedAtVorplinCenter(port) == 0 ? MAIN_MENU_NOT_AT_CENTER : MAIN_MENU_READY;
}

// The remembered item may be closed: by the cartridge's status, or by the region check after the set-up. A must
// never pick a closed item, so the cursor starts on the nearest open one.
void PlaceCursorOnOpenItem(MainMenuItemList* list, s32 wanted) {
    list->menu.cursor =
        Menu_FindEnabledNear(list->itemFlags, MAIN_MENU_ITEMS, std::clamp(wanted, 0, MAIN_MENU_ITEMS - 1));
}

// A creature stored from a save of the other region than the cartridge's: item 0 closes and the window says why.
void CheckRegions(MainMenuScreen* screen, s32 port) {
    // Both answers are reduced to 0 or 1 before they are compared, since two different non-zero
    // values would otherwise look like two regions.
    const s32 western = LinkService_Calls()->tobikCartIsWestern(port) != 0 ? 1 : 0;
    for (s32 deck = 0; deck < kConsoleBoxes; deck++) {
        // Each deck overwrites the same buffer. A deck that cannot be opened gives 0 and is
        // skipped like an empty one.
        const s32 n = PcBox_ReadDeck(kRegionBox, deck, gMainMenu.menu.regionBuffer, MAIN_MENU_REGION_CRINS);
        for (s32 i = 0; i < n; i++) {
            const BattleCrin& crin = gMainMenu.menu.regionBuffer[i];
            if ((LinkService_Calls()->tobikCrinIsWestern(crin.otId, crin.genes) != 0 ? 1 : 0) != western) {
                screen->itemList.itemFlags[0] |= MENU_ITEM_DISABLED;
                // The cursor was placed before item 0 was closed, so it has to be placed again
                // from where it stands.
                PlaceCursorOnOpenItem(&screen->itemList, screen->itemList.menu.cursor);
                screen->mode = MAIN_MENU_OTHER_REGION;
                MainMenu_InitTextWindow(&screen->textWindow, sOtherRegionTitle, sOtherRegionText);
                return;
            }
        }
    }
}

void CloseWindow(Window& window) {
    // This only starts the animation; the screen moves on when Closing sees the result in a later
    // frame.
    window.animTimer = WINDOW_CLOSE_TIMER;
}

// Input counts only in these two states, so a window that is still opening or already closing
// cannot be answered, and one answer cannot be given twice.
bool WindowOpen(const Window& window) {
    return window.state == WINDOW_OPEN || window.state == WINDOW_SETTLED;
}

// The closing tests of the prompt and the confirmation: back to the grid once the window is gone, or the result once
// the item list has faded out. 0 to stay.
s32 Closing(MainMenuScreen* screen, const Window& window) {
    // Going back waits for the window, but leaving waits for the item list's fade, which the
    // handlers start together with the closing. A nextState of 0 means that no move is pending.
    if (screen->nextState == MAIN_MENU_GRID && window.state == WINDOW_CLOSED) {
        screen->state = MAIN_MENU_GRID;
        screen->nextState = 0;
    } else if (screen->nextState == MAIN_MENU_LEAVE && screen->itemList.fadeState == WINDOW_CLOSED) {
        // This travels up through MainMenu_UpdateScreen as the frame's result, where 0 means stay,
        // so result has to be a non-zero game state.
        return screen->result;
    }
    return 0;
}

void UpdatePrompt(MainMenuScreen* screen) {
    MainMenuPromptWindow& prompt = screen->promptWindow;
    // The order matters: the cursor is updated only in an open window, and a non-zero return from
    // that update ends the frame's work, so A is not handled in the same frame.
    if (!WindowOpen(prompt.window) || Menu_UpdateCursor(&prompt.menu) != 0 || !Cont_Player1Pressed(kA)) {
        return;
    }
    const SaveServiceCalls& saveCalls = *SaveService_Calls();
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    switch (prompt.menu.cursor) {
    case 0:
        audioCalls.playSystemSound(30);
        // Continuing returns before the common ending below, so SESSION_FLAG_CONTINUE_LOADED stays
        // set for the battle state.
        gSessionContext.sessionFlags |= SESSION_FLAG_CONTINUING;
        CloseWindow(prompt.window);
        screen->nextState = MAIN_MENU_LEAVE;
        screen->result = GAME_STATE_BATTLE;
        screen->itemList.fadeTimer = kItemFadeOut;
        return;
    case 1:
        audioCalls.playSystemSound(3);
        break;
    default:
        // Giving the tournament up clears and saves the continue record.
        audioCalls.playSystemSound(31);
        saveCalls.resetAndCommitTypedRecord(SAVE_KIND_CONTINUE, 0);
        break;
    }
    // Without this, MainMenu_InitScreen would show the prompt again at the next entry. Case 1
    // arrives here with the saved record untouched, the default case after clearing it.
    gSessionContext.sessionFlags &= static_cast<u8>(~SESSION_FLAG_CONTINUE_LOADED);
    CloseWindow(prompt.window);
    screen->nextState = MAIN_MENU_GRID;
}

void UpdateGrid(MainMenuScreen* screen) {
    MainMenuItemList& list = screen->itemList;
    if (GridMenu_UpdateCursorSkipDisabled(&list.menu) != 0) {
        return;
    }
    // Closed items are caught before the general A test, so the confirmation opens for enabled
    // items only.
    if (Cont_Player1Pressed(kA) && Menu_IsItemEnabled(list.itemFlags, list.menu.cursor) == 0) {
        AudioService_Calls()->playSystemSound(8);
    } else if (Cont_Player1Pressed(kA)) {
        AudioService_Calls()->playSystemSound(2);
        MainMenu_InitMessageWindow(&screen->messageWindow, list.menu.cursor);
        // Closing runs before UpdateConfirmation in each frame, so an old pending move must not
        // survive into the new window.
        screen->nextState = 0;
        screen->state = MAIN_MENU_CONFIRM;
    } else if (Cont_Player1Pressed(kB)) {
        AudioService_Calls()->playSystemSound(8);
    }
}

void UpdateConfirmation(MainMenuScreen* screen) {
    MainMenuMessageWindow& window = screen->messageWindow;
    if (!WindowOpen(window.window) || Ui_HandleHorizontalSelectionInput(&window.choice) != 0) {
        return;
    }
    const bool a = Cont_Player1Pressed(kA);
    // B is tested first and therefore wins when both buttons arrive in one frame. Choice 1 is the
    // No button.
    if (Cont_Player1Pressed(kB) || (a && window.choice.index == 1)) {
        AudioService_Calls()->playSystemSound(3);
        CloseWindow(window.window);
        screen->nextState = MAIN_MENU_GRID;
    } else if (a) {
        const s32 item = screen->itemList.menu.cursor;
        AudioService_Calls()->playSystemSound(item == kItemPickedUp ? 2 : 28);
        // The fragment is loaded at once, but its game state waits in result until the list has
        // faded out.
        screen->result = MainMenu_LoadSelectedFragment(item);
        CloseWindow(window.window);
        screen->nextState = MAIN_MENU_LEAVE;
        screen->itemList.fadeTimer = kItemFadeOut;
    }
}

void Frames(s32 count, StageFrameCallback callback) {
    BgStage_RunUntilCondition(static_cast<u32>(count), callback);
}

extern "C" {

s32 MainMenu_ItemDisabled(s32 item, s32 status) {
    // Anything out of range counts as closed, which also keeps the table index and the shift below
    // within bounds.
    if (item < 0 || item >= MAIN_MENU_ITEMS || status < 0 || status > MAIN_MENU_OTHER_REGION) {
        return 1;
    }
    // For item 3 the mask is 0x1C: status 2 gives 0x1C >> 2 = 7, whose low bit is 1, so it is
    // closed; status 1 gives 0x0E, low bit 0, so it is open.
    return (MainMenuSetup::kItemDisabledStatuses[item] >> status & 1) != 0 ? 1 : 0;
}

s32 PcBox_ReadDeck(s32 type, s32 deck, BattleCrin* out, s32 max) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    DeckHandle* handle = linkCalls.deckOpen(type, 0, deck, 0);
    if (handle == nullptr) {
        return 0;
    }
    const s32 n = linkCalls.deckReadEntries(out, max, handle);
    linkCalls.deckCloseAndFlush(handle);
    // Callers loop up to this value, so a negative count becomes 0 and none exceeds the buffer.
    // max itself must not be negative, or the clamp has no valid range.
    return std::clamp(n, 0, max);
}

void MainMenu_InitItemList(MainMenuItemList* list, s32 cursor, s32 status) {
    list->fadeState = WINDOW_OPENING;
    list->fadeTimer = 0;
    std::memset(list->itemBuffer, 0, sizeof list->itemBuffer);
    TableView_Initialize(&list->items, list->itemBuffer, MAIN_MENU_ITEM_ROW_BYTES, MAIN_MENU_ITEMS, MAIN_MENU_ITEMS);
    GridMenu_Init(&list->menu, &list->items, list->itemFlags, MainMenu_DrawItem, 3, 0, 0);
    for (s32 i = 0; i < MAIN_MENU_ITEMS; i++) {
        // The loop sets the bit but does not clear it for open items, so it relies on flags that
        // start without it; MainMenu_InitScreen zeroes the whole record beforehand.
        if (MainMenu_ItemDisabled(i, status) != 0) {
            list->itemFlags[i] |= MENU_ITEM_DISABLED;
        }
    }
    const s32 port = gMainMenu.menu.activePort;
    // Item 5 has a rule beyond the table: under these two statuses it also needs a party deck that
    // is not empty. activePort must already be set, which MainMenu_LoadTobikSaveSummary does
    // first.
    if ((status == MAIN_MENU_NOT_AT_CENTER || status == MAIN_MENU_NO_CATALON) &&
        LinkService_Calls()->deckGetCount(MainMenuSetup::kPartyDeck, port, 0) == 0) {
        list->itemFlags[5] |= MENU_ITEM_DISABLED;
    }
    // Placed last, because the search needs the final flags.
    MainMenuSetup::PlaceCursorOnOpenItem(list, cursor);
}

void MainMenu_InitPromptWindow(MainMenuPromptWindow* prompt) {
    prompt->window = Window{};
    Window_SetRect(&prompt->window.frame, MainMenuSetup::kPromptX, MainMenuSetup::kPromptY, MainMenuSetup::kPromptWidth,
                   MainMenuSetup::kPromptHeight);
    prompt->window.frame.style = UI_STYLE_NO_FILL | UI_STYLE_HEADER_STRIPE;
    prompt->textFrame = WindowFrame{};
    // Inset by 6 on the left, right and top: x = 136 and a width of 360, the same 360 that the
    // menu rows below are given.
    Window_SetRect(&prompt->textFrame, MainMenuSetup::kPromptX + 6, MainMenuSetup::kPromptY + 6,
                   MainMenuSetup::kPromptWidth - 12, 136);
    prompt->textFrame.style = UI_STYLE_GRADIENT;
    prompt->textFrame.color = gMainMenuColors.promptGradient[0];
    prompt->textFrame.color2 = gMainMenuColors.promptGradient[1];
    TableView_Initialize(&prompt->itemList, gMainMenuPromptChoices, sizeof(gMainMenuPromptChoices[0]), 3, 3);
    Menu_Init(&prompt->menu, &prompt->itemList, prompt->itemFlags, MainMenu_DrawMenuRow, 360, 36);
    prompt->menu.options |= MENU_OPTION_CURSOR_FRAME;
}

void MainMenu_InitMessageWindow(MainMenuMessageWindow* window, s32 item) {
    // item indexes the colour, title, text and image tables below, so it is clamped before the
    // first use.
    item = std::clamp(item, 0, MAIN_MENU_ITEMS - 1);
    window->window = Window{};
    Window_SetRect(&window->window.frame, kConfirmX, kConfirmY, kConfirmWidth, kConfirmHeight);
    window->window.frame.style = UI_STYLE_TITLE_TAB;
    window->window.frame.color = gMainMenuColors.confirm[item];
    window->window.title = gMainMenuConfirmTitles[item];
    window->color = gMainMenuColors.confirm[item];
    window->text = gMainMenuConfirmTexts[item];
    window->text2 = gMainMenuConfirmTexts2[item];
    // With the window at x = 54 the buttons start at 411 and 496. Each is 72 wide, which leaves 13
    // between them and 18 to the window's right edge at 586.
    Window_InitLabeled(&window->yesButton, kConfirmX + 357, kConfirmY + 102, kButtonWidth, &gMainMenuButtonColor,
                       MainMenu_Text(MAIN_MENU_TEXT_YES));
    window->yesButton.labelX = 10;
    window->yesButton.fontSpacing = 12;
    Window_InitLabeled(&window->noButton, kConfirmX + 442, kConfirmY + 102, kButtonWidth, &gMainMenuButtonColor,
                       MainMenu_Text(MAIN_MENU_TEXT_NO));
    window->choice = {gPlayer1Controller, 0, 2};
    Input_SetRepeatController(gPlayer1Controller);
    window->image = &gMainMenuItemImages[item];
}

void MainMenu_InitTextWindow(MainMenuTextWindow* window, const char* title, const char* text) {
    window->window = Window{};
    Window_SetRect(&window->window.frame, kStatusX, kStatusY, kStatusWidth, kStatusHeight);
    window->window.frame.style = UI_STYLE_TITLE_TAB | UI_STYLE_TITLE_ICON;
    window->window.frame.color = gMainMenuStatusWindow.color;
    window->window.title = title;
    window->text = text;
}

void MainMenu_InitScreen(MainMenuScreen* screen, s32 status, s32 cursor) {
    // Everything not set below starts from zero, including the item flags and the windows that
    // this status does not use.
    std::memset(screen, 0, sizeof *screen);
    if ((gSessionContext.sessionFlags & SESSION_FLAG_CONTINUE_LOADED) != 0) {
        MainMenu_InitPromptWindow(&screen->promptWindow);
        screen->state = MAIN_MENU_PROMPT;
    } else {
        screen->state = MAIN_MENU_GRID;
    }
    screen->nextState = 0;
    // Built even when the prompt comes first, since Closing later switches to the grid without
    // another set-up.
    MainMenu_InitItemList(&screen->itemList, cursor, status);
    screen->mode = status;
    // The title and text tables start at the first status that has a message, hence status - 1. A
    // ready cartridge gets no window here, and the other-region message is set up by CheckRegions.
    if (status >= MAIN_MENU_NOT_AT_CENTER && status <= MAIN_MENU_NO_PORT) {
        MainMenu_InitTextWindow(&screen->textWindow, gMainMenuStatusWindow.titles[status - 1],
                                gMainMenuStatusWindow.texts[status - 1]);
    }
}

// The caller owns the returned record and frees it; null means that there was no memory for it.
// The port is stored before anything else because the item list reads it back from gMainMenu.
MainMenuScreen* MainMenu_LoadTobikSaveSummary(void) {
    const s32 port = TobikSave_GetActivePort();
    gMainMenu.menu.activePort = port;
    const s32 status = MainMenuSetup::DecideStatus(port);
    auto* screen = static_cast<MainMenuScreen*>(Util_Malloc(static_cast<s32>(sizeof(MainMenuScreen))));
    if (screen == nullptr) {
        SPDLOG_ERROR("main menu: no room for its {}-byte record; back to the title", sizeof(MainMenuScreen));
        return nullptr;
    }
    // lastCursor holds the item plus one so that 0 can mean "no visit yet": a stored 1 gives item
    // 0, and 0 gives the default item 4.
    const s32 cursor = gMainMenu.lastCursor != 0 ? gMainMenu.lastCursor - 1 : MainMenuSetup::kDefaultCursor;
    MainMenu_InitScreen(screen, status, cursor);
    if (status == MAIN_MENU_READY) {
        MainMenuSetup::CheckRegions(screen, port);
    }
    Input_SetRepeatController(gPlayer1Controller);
    return screen;
}

s32 MainMenu_UpdateScreen(MainMenuScreen* screen) {
    switch (screen->state) {
    case MAIN_MENU_PROMPT:
        if (const s32 result = Closing(screen, screen->promptWindow.window); result != 0) {
            return result;
        }
        // Closing may just have switched to the grid, and then the prompt must not take this
        // frame's input.
        if (screen->state == MAIN_MENU_PROMPT) {
            UpdatePrompt(screen);
        }
        break;
    case MAIN_MENU_GRID:
        UpdateGrid(screen);
        break;
    case MAIN_MENU_CONFIRM:
        if (const s32 result = Closing(screen, screen->messageWindow.window); result != 0) {
            return result;
        }
        if (screen->state == MAIN_MENU_CONFIRM) {
            UpdateConfirmation(screen);
        }
        break;
    default:
        break;
    }
    return 0;
}

s32 MainMenu_RunFrame(u8 fadeMode) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Input_ResetRepeatState();
    MainMenuScreen* screen = gMainMenu.menu.screen;
    MainMenu_DrawScreen(screen);
    // Input is read on every frame but acted on only when no fade is running. The update follows
    // the drawing, so its changes show in the next frame.
    return fadeMode == STAGE_FADE_CLEAR ? MainMenu_UpdateScreen(screen) : 0;
}

s32 MainMenu_Init(s32 isFirstEntry) {
    gMainMenu.menu = MainMenuState{};
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    MainPool_PushState(kTagMenu);
    textCalls.fontInit(24, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(1, kCommonMenu1Ui, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(4, kMenuAsset4Start, kMenuAsset4End, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(5, kMenuAsset5Start, kMenuAsset5End, MAIN_POOL_SIDE_LEFT);
    gMainMenu.menu.screen = MainMenu_LoadTobikSaveSummary();
    if (gMainMenu.menu.screen == nullptr) {
        // The failure path undoes what has been set up so far, the font and then the pool state,
        // and leaves before any frame or music starts.
        textCalls.fontFree();
        MainPool_PopState(kTagMenu);
        return GAME_STATE_RETURN_TO_TITLE;
    }
    StageLoader_UpdateSegments();
    // The first entry plays 20 + 2 + 6 + 2 = 30 frames of staged build-up; a return shows the
    // finished background for 17.
    if (isFirstEntry != 0) {
        Frames(kFadeInFrames, MainMenu_DrawFadeInBackground);
        Frames(kBackgroundFrames, MainMenu_DrawBackground);
        Frames(kSlideInFrames, MainMenu_DrawSummaryBarSlideIn);
        Frames(kBarFrames, MainMenu_DrawSummaryBar);
    } else {
        Frames(kReturnFrames, MainMenu_DrawSummaryBarAndBackground);
    }
    audioCalls.playMusicIfChanged(kMenuMusic);
    const s32 result = BgStage_RunUntilCondition(0, MainMenu_RunFrame);
    // The cursor lives in the record that is freed below, so it has to be saved first.
    gMainMenu.lastCursor = gMainMenu.menu.screen->itemList.menu.cursor + 1;
    if (result == GAME_STATE_MAIN_MENU) {
        StageContext_SetClearColor(kBlack);
    } else {
        StageContext_SetClearColor(result == GAME_STATE_BATTLE ? kWhite : kBlack);
        StageFade_Start(kLeaveFadeFrames);
        // 17 frames are drawn for a fade of 15, so the menu stays on screen until the fade has run
        // out.
        Frames(kReturnFrames, MainMenu_DrawFrame);
        audioCalls.stopMusic(kLeaveFadeFrames);
    }
    StageLoader_WaitForRetrace();
    // From here the set-up is undone in reverse order: record, font, pool state. The pointer is
    // cleared because gMainMenu outlives the record.
    Util_Free(gMainMenu.menu.screen);
    gMainMenu.menu.screen = nullptr;
    textCalls.fontFree();
    MainPool_PopState(kTagMenu);
    return result;
}

} // extern "C"

} // namespace MainMenuSetup

namespace MainMenuFragment {

void Reset() {
    // Unlike MainMenu_Init this also forgets lastCursor, so the next entry starts on the default
    // item. The screen pointer is dropped without being freed, so call this only when no menu is
    // running.
    gMainMenu = {};
}

} // namespace MainMenuFragment
