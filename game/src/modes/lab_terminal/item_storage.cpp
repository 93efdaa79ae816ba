/*
 * Loads the bag, PC and console item lists, runs the screen around the organize window and writes
 * changed lists back. LabItem_Init fills the tables and looks for the player's console box;
 * LabItem_UpdateScreen then moves between organizing, the save prompt and the steps for giving up
 * a stored box, and LabItem_DrawScreen paints whichever state is current. Edits stay in the tables
 * of LabItemScreen, with a dirty flag per list, until LabItem_SaveChanges runs.
 */
#include "game/modes/lab_terminal/item_storage.h"

#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/stage_loader.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace LabItemStorage {

// Ids are compared by their low 16 bits, so both sides must pass through this mask: 0x51234
// becomes 0x1234.
constexpr s32 kSlotTrainerIdMask = 0xFFFF;
constexpr s32 kOrganizeX = 38;
constexpr s32 kOrganizeY = 81;
constexpr s32 kPromptX = 202;
constexpr s32 kPromptY = 173;
constexpr s32 kConfirmX = 186;
constexpr s32 kConfirmY = 167;
constexpr s32 kDeleteX = 43;
constexpr s32 kDeleteY = 92;
constexpr s32 kSaveDataX = 214;
constexpr s32 kSaveDataY = 69;
constexpr s32 kConsolePort = 0;
// Follows the order of the list indices, like the storage array in LabItem_Init that is walked
// beside it.
constexpr s32 kCapacities[LAB_ITEM_LISTS] = {LAB_ITEM_BAG_ROWS, LAB_ITEM_PC_ROWS, LAB_ITEM_CONSOLE_ROWS};

// Console texts are equal when their bytes up to the terminator are, within the name's bytes.
bool SameName(const u8* a, const u8* b) {
    for (s32 i = 0; i < LAB_ITEM_TRAINER_NAME_BYTES; i++) {
        if (a[i] != b[i]) {
            return false;
        }
        if (a[i] == 0) {
            return true;
        }
    }
    return true;
}

const u8* PlayerName() {
    return reinterpret_cast<const u8*>(LabTerminal_PortSummary()->name);
}

// The mask leaves 0 to 65535, so the result cannot be the -1 that LabItem_WriteDeckBack takes as a
// sign to set no owner.
s32 PlayerTrainerId() {
    return LabTerminal_PortSummary()->trainerId & kSlotTrainerIdMask;
}

bool IsConsoleRecord(s32 deckType) {
    // Both ends count: the console box type 0x12 is 18 and passes, while the cartridge types 0x22
    // and 0x23 are 34 and 35 and do not.
    return deckType >= 16 && deckType <= 19;
}

// The cartridge half of a save: its changed lists into the loaded save, then the whole save onto the cartridge.
// 1 when written or nothing to write; 0 when a list could not be written or the cartridge write finally failed.
s32 SaveCartridge(LabItemScreen* screen, s32 port, bool* wrote) {
    *wrote = false;
    // The console flag is not looked at, so a change to that list alone leaves the cartridge
    // untouched.
    if (screen->dirty[LAB_LIST_BAG] == 0 && screen->dirty[LAB_LIST_PC] == 0) {
        return 1;
    }
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    linkCalls.tobikValidateBeforeWrite(port);
    // Both writes answer 0 or 1, so the & carries a failure of the first past the second, and each
    // changed list is still tried.
    s32 ok = 1;
    if (screen->dirty[LAB_LIST_BAG] != 0) {
        ok &= LabItem_WriteDeckBack(0x23, port, 0, &screen->itemTables[LAB_LIST_BAG], nullptr, nullptr, -1);
    }
    if (screen->dirty[LAB_LIST_PC] != 0) {
        ok &= LabItem_WriteDeckBack(0x22, port, 0, &screen->itemTables[LAB_LIST_PC], nullptr, nullptr, -1);
    }
    // Returning here keeps a half-updated pair of lists in the loaded save from going onto the
    // cartridge.
    if (ok == 0) {
        SPDLOG_ERROR("lab items: a cartridge list on port {} could not be written; the cartridge keeps its save", port);
        return 0;
    }
    *wrote = true;
    // A failed write goes to the error loop, whose answer is the final one. The screen is drawn
    // again and a frame advanced before that answer is acted on.
    if (linkCalls.tobikRebuildAndWriteSave(port) == 0) {
        const s32 written = TobikSave_RunReportErrorLoop(port);
        LabItem_DrawScreen(screen);
        BgStage_AdvanceFrame();
        if (written == 0) {
            SPDLOG_ERROR("lab items: the cartridge save on port {} could not be written", port);
            return 0;
        }
    }
    linkCalls.tobikRequireBrelPresent(port);
    return 1;
}

// The console half: the trainer's box written pending (or, emptied, cleared), then everything committed.
s32 SaveConsole(LabItemScreen* screen) {
    const s32 slot = screen->gameBrelSlot;
    // With no box there are no console items to store, so this counts as success.
    if (slot < 0 || slot >= LAB_ITEM_CONSOLE_BOXES) {
        return 1;
    }
    const ByteMatrix& table = screen->itemTables[LAB_LIST_CONSOLE];
    const SaveServiceCalls& saveCalls = *SaveService_Calls();
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    // present is set on loading and cleared when a box is given up, so it tells whether the stored
    // owner is to be kept.
    if (screen->saveSlots[slot].present != 0) {
        if (screen->dirty[LAB_LIST_CONSOLE] == 0) {
            return 1;
        }
        // A box the player has emptied is reset instead of being written with no rows.
        if (table.count == 0) {
            saveCalls.resetAndCommitTypedRecord(0x12, slot);
            linkCalls.commitVorplinRecords();
            return 1;
        }
        // The -1 leaves the owner stored with the box as it is.
        if (LabItem_WriteDeckBack(0x12, kConsolePort, slot, &table, nullptr, nullptr, -1) == 0) {
            SPDLOG_ERROR("lab items: console item box {} could not be written", slot);
            return 0;
        }
    } else {
        // A free or just discarded box: only items moved into it make it the trainer's.
        if (table.count == 0) {
            // This also covers a box that was given up but never filled: nothing is written, so
            // the stored box stays as it was.
            return 1;
        }
        if (LabItem_WriteDeckBack(0x12, kConsolePort, slot, &table, PlayerName(), PlayerName(), PlayerTrainerId()) ==
            0) {
            SPDLOG_ERROR("lab items: console item box {} could not be written", slot);
            return 0;
        }
    }
    // The commit comes after a successful write only; the failing paths have returned before it.
    linkCalls.commitVorplinRecords();
    return 1;
}

} // namespace LabItemStorage

extern "C" {

// Starts zeroed, so its text pointers are null until filled; consoleListFormat and quantityFormat
// are tested for that before use.
LabItemTexts gLabItemTexts = {};

s32 LabItem_ReadDeckEntries(s32 deckType, s32 port, s32 index, ByteMatrix* table) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    // Zeroed before the deck is opened, so a failure reads as an empty list and a caller may
    // ignore the result, as LabItem_Init does.
    table->count = 0;
    DeckHandle* deck = linkCalls.deckOpen(deckType, port, index, 0);
    if (deck == nullptr) {
        SPDLOG_ERROR("lab: deck {:#x} {} of port {} could not be opened; it reads as empty", deckType, index, port);
        return 0;
    }
    const s32 read = linkCalls.deckReadEntries(table->rows, table->capacity, deck);
    // Holds the count to what the rows can carry: a read of -1 becomes 0, and 25 with a capacity
    // of 20 becomes 20.
    table->count = std::clamp(read, 0, table->capacity);
    linkCalls.deckCloseAndFlush(deck);
    return 1;
}

// trainerId selects how the deck is opened: -1 takes the plain open, and the names are then unused
// and may be null, while other values set names and id as well. The result is 0 only when the deck
// cannot be opened.
s32 LabItem_WriteDeckBack(s32 deckType, s32 port, s32 index, const ByteMatrix* table, const u8* firstName,
                          const u8* trainerName, s32 trainerId) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    DeckHandle* deck = trainerId == -1
                           ? linkCalls.deckOpen(deckType, port, index, 1)
                           : linkCalls.deckOpenAndSetName(deckType, port, index, firstName, trainerName, trainerId);
    if (deck == nullptr) {
        SPDLOG_ERROR("lab: deck {:#x} {} of port {} could not be opened for writing", deckType, index, port);
        return 0;
    }
    linkCalls.deckWriteEntries(table->rows, table->count, deck);
    // Console records have a closing call of their own; SaveConsole commits them afterwards.
    if (LabItemStorage::IsConsoleRecord(deckType)) {
        linkCalls.deckCloseAndFlushBox(deck);
    } else {
        linkCalls.deckCloseAndFlush(deck);
    }
    return 1;
}

void LabItem_LoadGameBrelBoxSlots(LabItemSaveSlot* slots) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    for (s32 i = 0; i < LAB_ITEM_CONSOLE_BOXES; i++) {
        // Cleared first, so a free slot carries no name or id from an earlier load.
        slots[i] = LabItemSaveSlot{};
        slots[i].present = linkCalls.deckIsSaveEntryPresent(0x12, i) != 0 ? 1 : 0;
        if (slots[i].present != 0) {
            slots[i].trainerId = linkCalls.deckGetSaveEntryTrainerId(0x12, i) & LabItemStorage::kSlotTrainerIdMask;
            linkCalls.deckGetSaveEntryName(0x12, i, slots[i].trainerName);
            // Ends the name whatever was read, giving up the last byte for the terminator.
            slots[i].trainerName[LAB_ITEM_TRAINER_NAME_BYTES - 1] = 0;
        }
    }
}

// Searches twice, because the player's own box must win over a free one: with box 0 free and box 2
// theirs, the answer is 2. Id and name both have to agree. A result of -1 means that every box
// belongs to someone else, and choosing the console list as a target then leads to the steps for
// giving one up.
s32 LabItem_FindOrAllocateGameBrelBoxSlot(const LabItemSaveSlot* slots, s32 trainerId, const u8* trainerName) {
    for (s32 i = 0; i < LAB_ITEM_CONSOLE_BOXES; i++) {
        if (slots[i].present != 0 && slots[i].trainerId == (trainerId & LabItemStorage::kSlotTrainerIdMask) &&
            LabItemStorage::SameName(slots[i].trainerName, trainerName)) {
            return i;
        }
    }
    for (s32 i = 0; i < LAB_ITEM_CONSOLE_BOXES; i++) {
        if (slots[i].present == 0) {
            return i;
        }
    }
    return -1;
}

// The tables need storage and capacity before decks are read into them, and the slots must be
// loaded before the player's box is looked up. The organize window receives addresses inside
// screen, so screen has to stay where it is afterwards.
void LabItem_Init(LabItemScreen* screen) {
    using namespace LabItemStorage;
    u8* storage[LAB_ITEM_LISTS] = {screen->bagItemRows, screen->pcItemRows, screen->gameBrelItemRows};
    for (s32 i = 0; i < LAB_ITEM_LISTS; i++) {
        TableView_Initialize(&screen->itemTables[i], storage[i], LAB_ITEM_ROW_BYTES, kCapacities[i], 0);
    }
    const s32 port = LabTerminal_ActivePort();
    LabItem_ReadDeckEntries(0x23, port, 0, &screen->itemTables[LAB_LIST_BAG]);
    LabItem_ReadDeckEntries(0x22, port, 0, &screen->itemTables[LAB_LIST_PC]);
    LabItem_LoadGameBrelBoxSlots(screen->saveSlots);
    screen->gameBrelSlot = LabItem_FindOrAllocateGameBrelBoxSlot(screen->saveSlots, PlayerTrainerId(), PlayerName());
    // A free slot has nothing to read, and the console table then stays empty.
    if (screen->gameBrelSlot != -1 && screen->saveSlots[screen->gameBrelSlot].present != 0) {
        LabItem_ReadDeckEntries(0x12, kConsolePort, screen->gameBrelSlot, &screen->itemTables[LAB_LIST_CONSOLE]);
    }
    std::fill(std::begin(screen->dirty), std::end(screen->dirty), 0);
    screen->deleteSlot = -1;
    LabItem_InitOrganizeWindow(&screen->organizeWindow, kOrganizeX, kOrganizeY, screen->itemTables, screen->dirty,
                               &screen->gameBrelSlot);
    screen->state = LAB_ITEM_ORGANIZE;
}

// The flags record that a list was touched, so an item moved away and back still counts as a
// change.
s32 LabItem_HasUnsavedChanges(const LabItemScreen* screen) {
    return std::any_of(std::begin(screen->dirty), std::end(screen->dirty), [](s32 d) { return d != 0; }) ? 1 : 0;
}

s32 LabItem_SaveChanges(LabItemScreen* screen) {
    using namespace LabItemStorage;
    const s32 port = LabTerminal_ActivePort();
    bool cartridgeWritten = false;
    if (SaveCartridge(screen, port, &cartridgeWritten) == 0) {
        // The console half waits for the cartridge: committed alone it would leave the two saves disagreeing.
        SPDLOG_ERROR("lab items: the console item box was not saved because the cartridge half failed");
        return 0;
    }
    return SaveConsole(screen);
}

// Returns 1 when the screen is finished and 0 while it goes on.
s32 LabItem_UpdateScreen(LabItemScreen* screen) {
    using namespace LabItemStorage;
    switch (screen->state) {
    case LAB_ITEM_ORGANIZE: {
        const s32 result = LabItem_UpdateOrganizeWindow(&screen->organizeWindow);
        // The player wants to move into the console list but has no box. The organize window waits
        // at its target menu during the steps that follow, so answering no leads back to it.
        if (result == 1) {
            LabItem_InitConfirmWindow(&screen->confirmWindow, kConfirmX, kConfirmY, gLabItemTexts.firstConfirmTitle,
                                      gLabItemTexts.firstConfirmText);
            screen->state = LAB_ITEM_FIRST_CONFIRM;
        } else if (result == -1) {
            if (LabItem_HasUnsavedChanges(screen) == 0) {
                return 1;
            }
            SavePrompt_Init(&screen->savePrompt, kPromptX, kPromptY);
            screen->state = LAB_ITEM_SAVE_PROMPT;
        }
        break;
    }
    case LAB_ITEM_SAVE_PROMPT:
        switch (SavePrompt_Update(&screen->savePrompt)) {
        case -1:
            screen->state = LAB_ITEM_ORGANIZE;
            break;
        case 1:
            // Drawn ahead of the save, which runs to its end inside this call and leaves no later
            // frame to announce it.
            Save_DrawReportingWindow(&screen->savePrompt);
            LabItem_SaveChanges(screen);
            return 1;
        // Leaving without saving just drops the tables, since no edit has been written anywhere
        // yet.
        case 2:
            return 1;
        default:
            break;
        }
        break;
    case LAB_ITEM_FIRST_CONFIRM: {
        const s32 answer = LabItem_UpdateConfirmWindow(&screen->confirmWindow);
        if (answer == 1) {
            LabItem_InitDeleteDataWindow(&screen->deleteDataWindow, kDeleteX, kDeleteY, screen->saveSlots);
            screen->state = LAB_ITEM_DELETE_LIST;
        } else if (answer == -1) {
            screen->state = LAB_ITEM_ORGANIZE;
        }
        break;
    }
    case LAB_ITEM_DELETE_LIST: {
        const s32 chosen = LabItem_UpdateDeleteDataCursor(&screen->deleteDataWindow);
        ByteMatrix* box = &screen->itemTables[LAB_LIST_CONSOLE];
        if (chosen == 1) {
            screen->deleteSlot = std::clamp(screen->deleteDataWindow.menu.cursor, 0, LAB_ITEM_CONSOLE_BOXES - 1);
            // The console table serves as a viewing buffer here. It holds none of the player's
            // items, because these steps are entered only while they have no box.
            LabItem_ReadDeckEntries(0x12, kConsolePort, screen->deleteSlot, box);
            LabItem_InitSaveDataWindow(&screen->saveDataWindow, kSaveDataX, kSaveDataY,
                                       &screen->saveSlots[screen->deleteSlot], box);
            screen->state = LAB_ITEM_SAVE_VIEW;
        } else if (chosen == -1) {
            // Drops the rows of the box viewed last, which would otherwise show up as the player's
            // own console items.
            box->count = 0;
            screen->state = LAB_ITEM_ORGANIZE;
        }
        break;
    }
    case LAB_ITEM_SAVE_VIEW: {
        const s32 chosen = LabItem_UpdateSaveDataWindow(&screen->saveDataWindow);
        if (chosen == 1) {
            LabItem_InitConfirmWindow(&screen->confirmWindow, kConfirmX, kConfirmY, gLabItemTexts.secondConfirmTitle,
                                      gLabItemTexts.secondConfirmText);
            screen->state = LAB_ITEM_SECOND_CONFIRM;
        } else if (chosen == -1) {
            // The viewed rows may stay in the table: the next choice reads over them, and leaving
            // the list clears them.
            screen->state = LAB_ITEM_DELETE_LIST;
        }
        break;
    }
    case LAB_ITEM_SECOND_CONFIRM: {
        const s32 answer = LabItem_UpdateConfirmWindow(&screen->confirmWindow);
        if (answer == 1) {
            // Giving up a box changes memory only. With present at 0, SaveConsole will write it
            // under the player's name if items are moved in. The table is emptied before
            // LabItem_OpenTargetList shows it as the target and the waiting move goes on.
            screen->gameBrelSlot = screen->deleteSlot;
            screen->saveSlots[screen->deleteSlot].present = 0;
            screen->itemTables[LAB_LIST_CONSOLE].count = 0;
            LabItem_OpenTargetList(&screen->organizeWindow);
            screen->state = LAB_ITEM_ORGANIZE;
        } else if (answer == -1) {
            screen->state = LAB_ITEM_SAVE_VIEW;
        }
        break;
    }
    default:
        SPDLOG_ERROR("lab items: unknown state {}; back to organizing", screen->state);
        screen->state = LAB_ITEM_ORGANIZE;
        break;
    }
    return 0;
}

void LabItem_DrawScreen(LabItemScreen* screen) {
    BgStage_DrawFrame();
    LabItem_DrawBackground();
    switch (screen->state) {
    case LAB_ITEM_ORGANIZE:
        LabItem_DrawOrganizeWindow(&screen->organizeWindow);
        break;
    case LAB_ITEM_SAVE_PROMPT:
        LabItem_DrawOrganizeWindow(&screen->organizeWindow);
        SavePrompt_Draw(&screen->savePrompt);
        break;
    case LAB_ITEM_FIRST_CONFIRM:
        LabItem_DrawOrganizeWindow(&screen->organizeWindow);
        LabItem_DrawConfirmWindow(&screen->confirmWindow);
        break;
    case LAB_ITEM_DELETE_LIST:
        LabItem_DrawDeleteDataWindow(&screen->deleteDataWindow);
        break;
    case LAB_ITEM_SAVE_VIEW:
        LabItem_DrawDeleteDataWindow(&screen->deleteDataWindow);
        LabItem_DrawSaveDataWindow(&screen->saveDataWindow);
        break;
    // Serves the second confirmation, with its question on top of the two windows that led to it.
    // An unknown state is drawn the same way until LabItem_UpdateScreen resets it.
    default:
        LabItem_DrawDeleteDataWindow(&screen->deleteDataWindow);
        LabItem_DrawSaveDataWindow(&screen->saveDataWindow);
        LabItem_DrawConfirmWindow(&screen->confirmWindow);
        break;
    }
}

} // extern "C"
