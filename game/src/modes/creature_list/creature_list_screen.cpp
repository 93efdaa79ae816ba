/*
 * Runs the creature list screen from set-up to the return to the main menu. LabPCList_Init resets
 * the shared overlay record, loads font and graphics, reads the cartridge port, then fades in,
 * repeats LabPCList_RunFrame and fades out. The list, item window, message and save prompt are
 * states of one LabPCList, and an update answer of 1 ends the screen. Moves and item uses change
 * memory only. Saving waits until the player leaves and puts the cartridge half before the console
 * half, so that a failed cartridge write leaves the console records uncommitted.
 */
#include "game/modes/creature_list/creature_list.h"

#include "game/input/controller.h"
#include "game/modes/game_state.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

namespace LabPCListFragment {

constexpr u32 kTagTerm = 0x5445524D; // "TERM"
constexpr s32 kFontSizes = 60;
constexpr s32 kFadeFrames = 8;
constexpr s32 kListX = 38;
constexpr s32 kListY = 72;
constexpr s32 kPromptX = 202;
constexpr s32 kPromptY = 173;
constexpr s32 kMessageX = 182;
constexpr s32 kMessageY = 234;
constexpr s32 kItemWindowDX = 171;
constexpr s32 kItemWindowDY = 13;
constexpr s32 kBackgroundFirst = 56;
constexpr s32 kBackgroundEnd = 480;

// Unpacks the colour word with red in the top byte: the default 0x30485AFF gives red 48, green 72,
// blue 90 and alpha 255.
Color_RGBA8 BackgroundColour() {
    const u32 c = sLabPCListBackgroundColor;
    return Color_RGBA8{static_cast<u8>(c >> 24), static_cast<u8>(c >> 16), static_cast<u8>(c >> 8), static_cast<u8>(c)};
}

// Null stands for no cartridge (port -1), so that callers can tell it from a summary that was
// merely cleared.
const TobikSaveSummary* Summary() {
    return gLabPCListState.overlay.labPCListPort != -1 ? &gLabPCListState.overlay.labPCListPortSummary : nullptr;
}

// The fragment's data: reset on every load.
void Reset() {
    Lumo::StateRecords::Reset(gLabPCListState.overlay);
}

void LoadAssets() {
    static constexpr s32 kSegments[2] = {1, 4};
    for (s32 i = 0; i < 2; i++) {
        const uintptr_t start = gLabPCListAssets[i][0];
        const uintptr_t end = gLabPCListAssets[i][1];
        // An empty range, such as the {0, 0} default of the second asset, is logged and skipped,
        // and the screen opens all the same.
        if (start < end) {
            Asset_LoadToSegment(kSegments[i], start, end, MAIN_POOL_SIDE_LEFT);
        } else {
            SPDLOG_INFO("creature list: graphics asset {} is not in this ROM image; drawn without it", i);
        }
    }
}

// The cartridge half of a save: its changed boxes and decks into the loaded save, then the save onto the
// cartridge. 1 when written; 0 when a part of it could not be written or the cartridge write finally failed.
s32 SaveCartridgeSide(LabPCListScreen* screen, s32 flags) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    const s32 port = gLabPCListState.overlay.labPCListPort;
    if (port < 0) {
        SPDLOG_ERROR("creature list: cartridge data changed without a cartridge; nothing written");
        return 0;
    }
    // Runs before any deck is opened for rewriting. Both returns below this point go through
    // tobikRequireBrelPresent first.
    linkCalls.tobikValidateBeforeWrite(port);
    const s32 sides = LAB_PC_SAVE_TOBIK_BOXES | LAB_PC_SAVE_TOBIK_ITEMS;
    s32 ok = LabPCList_SaveDirtyBoxes(&screen->sourceMatrix, sides);
    // Bitwise and, not a short circuit, so the item decks are tried even after a box failed.
    // Either failure gives 0 and stops before the cartridge is written.
    ok &= LabPCList_SaveDirtyItemDecks(screen, sides);
    if (ok == 0) {
        SPDLOG_ERROR("creature list: a cartridge list on port {} could not be written; the cartridge keeps its save",
                     port);
        linkCalls.tobikRequireBrelPresent(port);
        return 0;
    }
    // Needed only when creatures changed. It has to come after the boxes are in the loaded save
    // and before that save is written out.
    if ((flags & LAB_PC_SAVE_TOBIK_BOXES) != 0) {
        linkCalls.tobikRebuildHeldSpecies(port);
    }
    s32 written = 1;
    // A zero here is not final: the error loop's answer decides whether the save counts as
    // written. The list is redrawn once that loop ends.
    if (linkCalls.tobikRebuildAndWriteSave(port) == 0) {
        written = TobikSave_RunReportErrorLoop(port);
        LabPCList_DrawScreen(&gLabPCListState.overlay.labPCList);
        BgStage_AdvanceFrame();
        if (written == 0) {
            SPDLOG_ERROR("creature list: the cartridge save on port {} could not be written", port);
        }
    }
    linkCalls.tobikRequireBrelPresent(port);
    return written;
}

// Writes the changed console boxes and items, then commits them together. One failed record
// returns 0 before the commit. LabPCList_SaveChanges calls this only when the cartridge half
// succeeded or had nothing to write.
s32 SaveConsoleSide(LabPCListScreen* screen) {
    const s32 sides = LAB_PC_SAVE_CART_BOXES | LAB_PC_SAVE_CART_ITEMS;
    s32 ok = LabPCList_SaveDirtyBoxes(&screen->sourceMatrix, sides);
    ok &= LabPCList_SaveDirtyItemDecks(screen, sides);
    if (ok == 0) {
        // Half a move committed would double a creature or lose one.
        SPDLOG_ERROR("creature list: a console record could not be written; no console record is committed");
        return 0;
    }
    LinkService_Calls()->commitVorplinRecords();
    return 1;
}

void OpenMessageWindow(LabPCList* list) {
    LabPCList_InitMessageWindow(&list->messageWindow, kMessageX, kMessageY, &list->message);
    list->state = LAB_PC_MESSAGE;
}

// Answers 1 only when the player leaves with nothing changed. Leaving with changes opens the save
// prompt instead, and its answer is handled in LabPCList_UpdateScreen.
s32 UpdateListState(LabPCList* list) {
    LabPCListScreen* screen = &list->listScreen;
    switch (LabPCList_UpdateList(screen)) {
    case LAB_PC_LIST_MOVED:
        OpenMessageWindow(list);
        break;
    case LAB_PC_LIST_USE_ITEM: {
        LabPCEntry* entry = LabPCList_GetCursorEntry(screen);
        if (entry == nullptr) {
            break;
        }
        LabPCList_UpdateItemUsability(&screen->usableItemList, entry);
        LabPCList_InitItemWindow(&list->itemWindow, screen->window.frame.x + kItemWindowDX,
                                 screen->window.frame.y + kItemWindowDY, &screen->usableItemList,
                                 screen->usableItemFlags, entry);
        list->state = LAB_PC_ITEM_WINDOW;
        break;
    }
    case LAB_PC_LIST_LEAVE:
        if (screen->hasChanges == 0) {
            return 1;
        }
        SavePrompt_Init(&list->savePrompt, kPromptX, kPromptY);
        list->state = LAB_PC_SAVE_PROMPT;
        break;
    default:
        break;
    }
    return 0;
}

// Acts on the window's answer: 0 keeps it open, a negative one closes it without a change, 1
// applies a vitamin, 2 a move boost and 3 teaches a disc move. The first two are handed
// list->message and lead to the message window; teaching has no message and goes straight back to
// the list.
void UpdateItemWindowState(LabPCList* list) {
    LabPCListScreen* screen = &list->listScreen;
    LabItemWindow* window = &list->itemWindow;
    const s32 result = LabPCList_UpdateItemWindow(window);
    if (result == 0) {
        return;
    }
    if (result < 0) {
        list->state = LAB_PC_LIST;
        return;
    }
    LabUsableItem* item = LabPCList_GetItemWindowItem(window);
    // Checked before anything is applied, so that this way out leaves the creature and hasChanges
    // as they were.
    if (item == nullptr || window->crin == nullptr) {
        SPDLOG_ERROR("creature list: the item window answered {} without an item under its cursor", result);
        list->state = LAB_PC_LIST;
        return;
    }
    const s32 slot = LabPCList_GetItemWindowMoveSlot(window);
    if (result == 1) {
        LabPCList_ApplyVitaminItem(window->crin, item, &list->message);
    } else if (result == 2) {
        LabPCList_ApplyMoveBoostItem(window->crin, item, slot, &list->message);
    } else {
        LabPCList_TeachDiscMove(window->crin, item, slot);
    }
    // Without this mark, leaving the list would end the screen at once and skip the save prompt.
    screen->hasChanges = 1;
    // A changed level or move may move the creature in the sort or out of a filter.
    LabPCList_RefreshKeepingCursor(screen);
    if (result == 3) {
        list->state = LAB_PC_LIST;
    } else {
        OpenMessageWindow(list);
    }
}

} // namespace LabPCListFragment

LabPCListState gLabPCListState;
// Stands below gLabPCListState because dynamic initialisation within one source file follows the
// order of definition, so the record is built before it is registered.
[[maybe_unused]] const bool kLabPCListRegistered = Lumo::StateRecords::Register("creature list", gLabPCListState);

namespace LabPCListModule {

// Resets the whole record, while LabPCListFragment::Reset covers just its overlay part.
void Reset() {
    Lumo::StateRecords::Reset(gLabPCListState);
}

} // namespace LabPCListModule

extern "C" {

LabPCListTexts gLabPCListTexts = {};
u32 sLabPCListBackgroundColor = 0x30485AFF;
uintptr_t gLabPCListAssets[2][2] = {{kCommonMenu1Ui.romStart, kCommonMenu1Ui.romEnd}, {0, 0}};

void LabPCList_ResetOverlay(void) {
    LabPCListFragment::Reset();
}

LabPCList* LabPCList_Get(void) {
    return &gLabPCListState.overlay.labPCList;
}

s32 LabPCList_GetPort(void) {
    return gLabPCListState.overlay.labPCListPort;
}

const TobikSaveSummary* LabPCList_GetPortSummary(void) {
    return LabPCListFragment::Summary();
}

// Must run before the sources and item decks are set up, since LabPCList_InitSources and
// LabPCList_InitDeckCategories ask for the port. The summary is cleared first so that port -1
// leaves no trainer from an earlier cartridge.
void LabPCList_ReadActivePort(void) {
    using namespace LabPCListFragment;
    gLabPCListState.overlay.labPCListPort = TobikSave_GetActivePort();
    gLabPCListState.overlay.labPCListPortSummary = TobikSaveSummary{};
    if (gLabPCListState.overlay.labPCListPort != -1) {
        TobikSave_BuildPortSummary(&gLabPCListState.overlay.labPCListPortSummary,
                                   gLabPCListState.overlay.labPCListPort);
    }
}

void LabPCList_InitScreen(LabPCList* list) {
    list->state = LAB_PC_LIST;
    LabPCList_InitListWindow(&list->listScreen, LabPCListFragment::kListX, LabPCListFragment::kListY, &list->message);
}

void LabPCList_Setup(void) {
    LabPCList_ReadActivePort();
    LabPCList_InitScreen(&gLabPCListState.overlay.labPCList);
}

void LabPCList_DrawBackground(void) {
    const Color_RGBA8 c = LabPCListFragment::BackgroundColour();
    Ui_DrawTintedScreenBackground(LabPCListFragment::kBackgroundFirst, LabPCListFragment::kBackgroundEnd, c.r, c.g,
                                  c.b);
}

// Draws one fade frame. From level 0, eight calls draw 0/8 to 7/8 and leave the level at 8; the
// ninth finds 8, sets labPCListFadingOut and draws 7/8, and the sixteenth draws 0/8. The flag is
// not cleared here, so another fade in needs the overlay reset first.
s32 LabPCList_UpdateFade(u8 /*fadeMode*/) {
    using namespace LabPCListFragment;
    if (gLabPCListState.overlay.labPCListFadeLevel > kFadeFrames - 1) {
        gLabPCListState.overlay.labPCListFadingOut = 1;
        gLabPCListState.overlay.labPCListFadeLevel--;
    } else if (gLabPCListState.overlay.labPCListFadingOut != 0) {
        gLabPCListState.overlay.labPCListFadeLevel--;
    }
    BgStage_DrawFrame();
    TobikSave_DrawSummaryBar(0, Summary(), gLabPCListTexts.label, gLabPCListState.overlay.labPCListPort);
    const Color_RGBA8 tint = Color_InterpolateFromGray(
        BackgroundColour(), static_cast<f32>(gLabPCListState.overlay.labPCListFadeLevel) / kFadeFrames);
    Ui_DrawTintedScreenBackground(kBackgroundFirst, kBackgroundEnd, tint.r, tint.g, tint.b);
    // Raised after drawing on the way in but lowered before drawing on the way out, so both fades
    // show the same eight levels.
    if (gLabPCListState.overlay.labPCListFadingOut == 0) {
        gLabPCListState.overlay.labPCListFadeLevel++;
    }
    return 0;
}

s32 LabPCList_FadeLevel(void) {
    return gLabPCListState.overlay.labPCListFadeLevel;
}

void LabPCList_DrawScreen(LabPCList* list) {
    LabPCListScreen* screen = &list->listScreen;
    BgStage_DrawFrame();
    TobikSave_DrawSummaryBar(0, LabPCListFragment::Summary(), gLabPCListTexts.label, LabPCList_GetPort());
    LabPCList_DrawBackground();
    switch (list->state) {
    case LAB_PC_ITEM_WINDOW:
        // Stepped even when the list is not drawn, so that its animation does not stall behind the
        // item window.
        Window_UpdateAnimation(&screen->window);
        // The list shows behind the item window only while that window is opening or closing.
        if (Window_UpdateAnimation(&list->itemWindow.window) != 0) {
            LabPCList_DrawListScreen(screen);
        }
        LabPCList_DrawItemWindow(&list->itemWindow);
        break;
    default:
        Window_UpdateAnimation(&screen->window);
        LabPCList_DrawListScreen(screen);
        if (list->state == LAB_PC_SAVE_PROMPT) {
            SavePrompt_Draw(&list->savePrompt);
        } else if (list->state == LAB_PC_MESSAGE) {
            LabPCList_DrawMessageWindow(&list->messageWindow);
        }
        break;
    }
}

s32 LabPCList_UpdateScreen(LabPCList* list) {
    using namespace LabPCListFragment;
    switch (list->state) {
    case LAB_PC_LIST:
        return UpdateListState(list);
    // Answer 1 saves and leaves, 2 leaves with nothing written, and -1 goes back to the list with
    // the changes still in memory. On other answers the prompt stays up.
    case LAB_PC_SAVE_PROMPT: {
        const s32 answer = SavePrompt_Update(&list->savePrompt);
        if (answer == 1) {
            // The whole save runs inside this one call, so its window has to be drawn beforehand.
            Save_DrawReportingWindow(&list->savePrompt);
            LabPCList_SaveChanges(&list->listScreen);
            return 1;
        }
        if (answer == 2) {
            return 1;
        }
        if (answer == -1) {
            list->state = LAB_PC_LIST;
        }
        return 0;
    }
    case LAB_PC_ITEM_WINDOW:
        UpdateItemWindowState(list);
        return 0;
    case LAB_PC_MESSAGE:
        if (LabPCList_UpdateMessageWindow(&list->messageWindow) == 1) {
            list->state = LAB_PC_LIST;
        }
        return 0;
    default:
        SPDLOG_ERROR("creature list: unknown state {}; back to the list", list->state);
        list->state = LAB_PC_LIST;
        return 0;
    }
}

s32 LabPCList_RunFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    // Drawn before the update, so input read now changes what the next frame shows.
    LabPCList_DrawScreen(&gLabPCListState.overlay.labPCList);
    return LabPCList_UpdateScreen(&gLabPCListState.overlay.labPCList);
}

// Gathers which of the four save parts changed, from the changed mark of each box and the dirty
// mark of each item deck that is present. A source kind other than the three tested sets no flag,
// so a new kind must be added here to be saved.
s32 LabPCList_GetChangedSaveFlags(const LabPCListScreen* screen) {
    s32 flags = 0;
    for (s32 s = 0; s < screen->sourceMatrix.count; s++) {
        const LabPCSource* source = LabPCList_GetSource(&screen->sourceMatrix, s);
        for (s32 b = 0; b < source->boxes.count; b++) {
            if (LabPCList_GetBox(source, b)->changed == 0) {
                continue;
            }
            if (source->deckKind == 0x20 || source->deckKind == 0x21) {
                flags |= LAB_PC_SAVE_TOBIK_BOXES;
            } else if (source->deckKind == 0x11) {
                flags |= LAB_PC_SAVE_CART_BOXES;
            }
        }
    }
    for (s32 d = 0; d < LAB_PC_ITEM_DECKS; d++) {
        const LabItemDeck& deck = screen->itemDecks[d];
        if (deck.present != 0 && deck.dirty != 0) {
            flags |= d == LAB_PC_DECK_CART ? LAB_PC_SAVE_CART_ITEMS : LAB_PC_SAVE_TOBIK_ITEMS;
        }
    }
    return flags;
}

// Returns 1 when everything needed was written, which includes having nothing to write. A creature
// moved from cartridge to console marks both halves: if the cartridge half fails, 0 is returned
// before any console box is written.
s32 LabPCList_SaveChanges(LabPCListScreen* screen) {
    using namespace LabPCListFragment;
    const s32 flags = LabPCList_GetChangedSaveFlags(screen);
    if ((flags & (LAB_PC_SAVE_TOBIK_BOXES | LAB_PC_SAVE_TOBIK_ITEMS)) != 0 && SaveCartridgeSide(screen, flags) == 0) {
        if ((flags & (LAB_PC_SAVE_CART_BOXES | LAB_PC_SAVE_CART_ITEMS)) != 0) {
            // Committed alone, the console's half of a move would double a creature or lose one.
            SPDLOG_ERROR("creature list: the console records were not committed because the cartridge half failed");
        }
        return 0;
    }
    if ((flags & (LAB_PC_SAVE_CART_BOXES | LAB_PC_SAVE_CART_ITEMS)) != 0) {
        return SaveConsoleSide(screen);
    }
    return 1;
}

s32 LabPCList_Init(s32 /*arg*/, intptr_t /*context*/) {
    using namespace LabPCListFragment;
    // Comes first because the fade counts on from the level it finds, and the port and list state
    // are filled in afterwards.
    LabPCList_ResetOverlay();
    // The font and graphics are loaded between this push and the pop at the end, so both calls
    // must use the same tag.
    MainPool_PushState(kTagTerm);
    TextService_Calls()->fontInit(kFontSizes, MAIN_POOL_SIDE_LEFT);
    LoadAssets();
    LabPCList_Setup();
    StageLoader_UpdateSegments();
    BgStage_RunUntilCondition(kFadeFrames, LabPCList_UpdateFade);
    BgStage_RunUntilCondition(0, LabPCList_RunFrame);
    BgStage_RunUntilCondition(kFadeFrames, LabPCList_UpdateFade);
    // The last frames drew with the font and graphics, so a retrace is awaited before the font is
    // freed and the pool state popped.
    StageLoader_WaitForRetrace();
    TextService_Calls()->fontFree();
    MainPool_PopState(kTagTerm);
    Fragment_QueueCall(kOverlayMainMenu.slot, reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romStart)),
                       reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romEnd)), 0, 0);
    return GAME_STATE_MAIN_MENU;
}

} // extern "C"
