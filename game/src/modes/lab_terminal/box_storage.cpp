/*
 * Runs the box storage screen as a state machine: the operation window leads to a box's contents,
 * to one creature's status, or to a save prompt on leaving. Boxes from both saves are read into
 * the screen once, and after that only entries, each a box pointer with a dirty flag, say which
 * box sits in which place. Nothing reaches either save until the prompt is accepted; then the
 * dirty entries are written, cartridge first and console second. PcBox_Init must come before the
 * updates, and PcBox_Free closes the pool state it opened.
 */
#include "game/modes/lab_terminal/box_storage.h"

#include "game/input/controller.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace LabBoxStorage {

// Pushed in PcBox_Init and popped in PcBox_Free; the two calls must use the same tag.
constexpr u32 kTagBoxes = 0x50424F58; // "PBOX"
constexpr s32 kOperationX = 38;
constexpr s32 kOperationY = 83;
constexpr s32 kPromptX = 202;
constexpr s32 kPromptY = 173;
constexpr s32 kListX = 44;
constexpr s32 kListY = 95;
constexpr s32 kStatusX = 105;
constexpr s32 kStatusY = 125;
constexpr s32 kIconSize = 40;
constexpr s32 kConsolePort = 0;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;

// The cartridge half: changed boxes into the loaded save, their creatures marked held, the save written.
s32 SaveCartridgeBoxes(PcBoxScreen* screen, s32 port) {
    // With no cartridge box changed this counts as success and the cartridge isn't touched, so the
    // caller still goes on to the console boxes.
    const bool any = std::any_of(std::begin(screen->tobikBoxEntries), std::end(screen->tobikBoxEntries),
                                 [](const LabPCBoxEntry& e) { return e.dirty != 0; });
    if (!any) {
        return 1;
    }
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    linkCalls.tobikValidateBeforeWrite(port);
    s32 ok = 1;
    for (s32 i = 0; i < PC_BOX_TOBIK_BOXES; i++) {
        const LabPCBoxEntry& entry = screen->tobikBoxEntries[i];
        if (entry.dirty != 0) {
            // The result is and-ed in, so one failed box leaves ok at 0 even when later boxes
            // succeed. The entry's own box pointer is written to position i, which is how a box
            // that changed places lands in its new one.
            ok &= LabPC_WriteBoxEntries(0x21, port, i, entry.box);
            PcBox_MarkBoxInCatalon(entry.box, port);
        }
    }
    // Leaves before the save itself is rebuilt and written, so a partly written set of boxes isn't
    // committed.
    if (ok == 0) {
        SPDLOG_ERROR("lab boxes: a cartridge box on port {} could not be written; the cartridge keeps its save", port);
        return 0;
    }
    linkCalls.tobikRebuildHeldSpecies(port);
    if (linkCalls.tobikRebuildAndWriteSave(port) == 0) {
        // The first write failed, so the error loop decides the outcome. The box screen is drawn
        // again and a frame advanced whichever way it ended, before its result is looked at.
        const s32 written = TobikSave_RunReportErrorLoop(port);
        PcBox_DrawScreen(screen);
        BgStage_AdvanceFrame();
        if (written == 0) {
            SPDLOG_ERROR("lab boxes: the cartridge save on port {} could not be written", port);
            return 0;
        }
    }
    // Reached after a direct write as well as after one that succeeded through the error loop, but
    // not after a failure.
    linkCalls.tobikRequireBrelPresent(port);
    return 1;
}

// A failed box doesn't stop the others, and the commit runs if at least one was written. If boxes
// 0 and 2 are dirty and only box 0 succeeds, wrote is true and ok is 0: the records are committed,
// yet the result is 0.
s32 SaveConsoleBoxes(PcBoxScreen* screen) {
    bool wrote = false;
    s32 ok = 1;
    for (s32 j = 0; j < PC_BOX_TARVEL_BOXES; j++) {
        const LabPCBoxEntry& entry = screen->tarvelBoxEntries[j];
        if (entry.dirty != 0) {
            const s32 written = LabPC_WriteBoxEntries(0x11, kConsolePort, j, entry.box);
            ok &= written;
            wrote = wrote || written != 0;
        }
    }
    if (wrote) {
        LinkService_Calls()->commitVorplinRecords();
    }
    if (ok == 0) {
        SPDLOG_ERROR("lab boxes: a console box could not be written");
    }
    return ok;
}

// The framebuffers come first because both renderers are built on them. The preview is 120 by 120,
// the size at which the status window draws it, and the icon list has room for one full box of 30.
void CreateRenderers(PcBoxScreen* screen) {
    screen->iconFramebuffers = VorpIcon_AllocFramebuffers(1);
    screen->crinRenderer = VorpIcon_CreateModelPreview(screen->iconFramebuffers, 128, 120, 0, 0, 120, 120, nullptr);
    screen->iconRenderer = VorpIcon_CreateRenderList(screen->iconFramebuffers, PC_BOX_CRINS, kIconSize, kIconSize);
    VorpIcon_OpenModelArchives();
    Fragment_Load(kOverlayFragment001.slot, kOverlayFragment001.romStart, kOverlayFragment001.romEnd);
}

} // namespace LabBoxStorage

extern "C" {

// Starts with every pointer null; the texts have to be filled in before anything prints them.
PcBoxTexts gPcBoxTexts = {};

// Wraps each box's array in a table that starts with 0 rows, lets the deck reader fill it, then
// copies the table's row count back into the box. Returns the sum of the reader's results.
s32 PcBox_ReadBoxes(PcBoxStorage* boxes, s32 deckType, s32 port, s32 count) {
    s32 read = 0;
    for (s32 i = 0; i < count; i++) {
        ByteMatrix table{};
        TableView_Initialize(&table, boxes[i].crins, sizeof(BattleCrin), PC_BOX_CRINS, 0);
        read += LabItem_ReadDeckEntries(deckType, port, i, &table);
        boxes[i].count = table.count;
    }
    return read;
}

s32 LabPC_WriteBoxEntries(s32 deckType, s32 port, s32 index, PcBoxStorage* box) {
    ByteMatrix table{};
    // The count is clamped so that the table can't reach past the array: 35 becomes 30 and -1
    // becomes 0.
    TableView_Initialize(&table, box->crins, sizeof(BattleCrin), PC_BOX_CRINS, std::clamp(box->count, 0, PC_BOX_CRINS));
    return LabItem_WriteDeckBack(deckType, port, index, &table, nullptr, nullptr, -1);
}

void PcBox_MarkBoxInCatalon(const PcBoxStorage* box, s32 port) {
    const s32 n = std::clamp(box->count, 0, PC_BOX_CRINS);
    for (s32 i = 0; i < n; i++) {
        // A species outside the catalogue has no flag to set.
        if (PcBox_IsViewableSpecies(&box->crins[i]) != 0) {
            LinkService_Calls()->tobikSetSeenOwnedBits(port, box->crins[i].species.id, 3);
        }
    }
}

// Scans for a box with count 0 and stops at the first. A table without rows gives 1. Each entry
// must have a box, since the pointer is followed unchecked.
s32 LabPC_NoEmptyBoxAvailable(const ByteMatrix* table) {
    for (s32 i = 0; i < table->count; i++) {
        const auto* entry = reinterpret_cast<const LabPCBoxEntry*>(table->rows + i * table->rowSize);
        if (entry->box->count == 0) {
            return 0;
        }
    }
    return 1;
}

// The counterpart of LabPC_NoEmptyBoxAvailable: one creature in one box is enough for 0, and a
// table without rows gives 1.
s32 LabPC_AllBoxesEmpty(const ByteMatrix* table) {
    for (s32 i = 0; i < table->count; i++) {
        const auto* entry = reinterpret_cast<const LabPCBoxEntry*>(table->rows + i * table->rowSize);
        if (entry->box->count != 0) {
            return 0;
        }
    }
    return 1;
}

// Entries, tables and the operation window end up holding pointers into the screen itself, so the
// screen must not be copied or moved afterwards. The boxes are read first, then entry i is pointed
// at box i and marked unchanged.
void PcBox_InitRecords(PcBoxScreen* screen) {
    const s32 port = LabTerminal_ActivePort();
    PcBox_ReadBoxes(screen->tobikBoxes, 0x21, port, PC_BOX_TOBIK_BOXES);
    PcBox_ReadBoxes(screen->tarvelBoxes, 0x11, LabBoxStorage::kConsolePort, PC_BOX_TARVEL_BOXES);
    for (s32 i = 0; i < PC_BOX_TOBIK_BOXES; i++) {
        screen->tobikBoxEntries[i] = {&screen->tobikBoxes[i], 0};
    }
    for (s32 j = 0; j < PC_BOX_TARVEL_BOXES; j++) {
        screen->tarvelBoxEntries[j] = {&screen->tarvelBoxes[j], 0};
    }
    // The tables view the entries, not the boxes, so exchanging two entries shows at once in the
    // menus built on them.
    TableView_Initialize(&screen->tobikBoxTable, screen->tobikBoxEntries, sizeof(LabPCBoxEntry), PC_BOX_TOBIK_BOXES,
                         PC_BOX_TOBIK_BOXES);
    TableView_Initialize(&screen->tarvelBoxTable, screen->tarvelBoxEntries, sizeof(LabPCBoxEntry), PC_BOX_TARVEL_BOXES,
                         PC_BOX_TARVEL_BOXES);
    PcBox_InitOperationWindow(&screen->operationWindow, LabBoxStorage::kOperationX, LabBoxStorage::kOperationY,
                              &screen->tobikBoxTable, &screen->tarvelBoxTable);
    screen->state = PC_BOX_OPERATIONS;
}

void PcBox_Init(PcBoxScreen* screen) {
    // The push comes before the renderers are created, so that what they take from the main pool
    // falls within this state.
    MainPool_PushState(LabBoxStorage::kTagBoxes);
    screen->iconFramebuffers = nullptr;
    screen->crinRenderer = nullptr;
    screen->iconRenderer = nullptr;
    LabBoxStorage::CreateRenderers(screen);
    PcBox_InitRecords(screen);
}

void PcBox_Free(PcBoxScreen* screen) {
    // The pointers are cleared before the pop, so none is left pointing at memory the pool has
    // taken back.
    screen->iconFramebuffers = nullptr;
    screen->crinRenderer = nullptr;
    screen->iconRenderer = nullptr;
    MainPool_PopState(LabBoxStorage::kTagBoxes);
}

s32 PcBox_HasUnsavedChanges(const PcBoxScreen* screen) {
    auto dirty = [](const LabPCBoxEntry& e) { return e.dirty != 0; };
    return std::any_of(std::begin(screen->tobikBoxEntries), std::end(screen->tobikBoxEntries), dirty) ||
                   std::any_of(std::begin(screen->tarvelBoxEntries), std::end(screen->tarvelBoxEntries), dirty)
               ? 1
               : 0;
}

s32 PcBox_SaveChanges(PcBoxScreen* screen) {
    const s32 port = LabTerminal_ActivePort();
    if (LabBoxStorage::SaveCartridgeBoxes(screen, port) == 0) {
        // Committed alone, the console's boxes would hold creatures the cartridge still has, or lose some.
        SPDLOG_ERROR("lab boxes: the console boxes were not saved because the cartridge half failed");
        return 0;
    }
    return LabBoxStorage::SaveConsoleBoxes(screen);
}

// Handles one state per call, so a state change takes effect on the next call. Returns 1 only when
// the player leaves, either with nothing to save or through the prompt.
s32 PcBox_UpdateScreen(PcBoxScreen* screen) {
    using namespace LabBoxStorage;
    switch (screen->state) {
    case PC_BOX_OPERATIONS: {
        PcBoxOperationWindow& ops = screen->operationWindow;
        const s32 result = PcBox_UpdateOperationWindow(&ops);
        if (result == 2) {
            // The box cursor numbers all twelve boxes in one row, so 8 and up means console. The
            // place within that side comes from the source menu's own cursor, clamped to its 4 or
            // 8 boxes.
            const bool console = ops.boxCursor.index > 7;
            const s32 index = std::clamp(ops.sourceMenu->cursor, 0, console ? 3 : 7);
            // Taken through the entry, because after an exchange the box in place 2 may be stored
            // in another array slot.
            PcBoxStorage* box = console ? screen->tarvelBoxEntries[index].box : screen->tobikBoxEntries[index].box;
            PcBox_InitListWindow(&screen->listWindow, kListX, kListY, box, screen->iconRenderer, console ? 1 : 0,
                                 index);
            screen->state = PC_BOX_CONTENTS;
        } else if (result == -1) {
            if (PcBox_HasUnsavedChanges(screen) == 0) {
                return 1;
            }
            SavePrompt_Init(&screen->savePrompt, kPromptX, kPromptY);
            screen->state = PC_BOX_SAVE_PROMPT;
        }
        break;
    }
    case PC_BOX_CONTENTS: {
        PcBoxListWindow& list = screen->listWindow;
        const s32 chosen = PcBox_UpdateListCursor(&list);
        if (chosen == -1) {
            screen->state = PC_BOX_OPERATIONS;
        } else if (chosen > 0) {
            // The choice is the cursor plus 1, so 5 means row 4. The pointer is formed first but
            // read only once the row is known to be below the count; an empty cell or a species
            // out of range gets the refusal sound.
            auto* crin = reinterpret_cast<BattleCrin*>(list.crins.rows + (chosen - 1) * list.crins.rowSize);
            if (chosen - 1 < list.crins.count && PcBox_IsViewableSpecies(crin) != 0) {
                AudioService_Calls()->playSystemSound(kSoundConfirm);
                // A null prompt opens the status as a plain view, which is why either A or B
                // closes it in the next state.
                PcBox_InitCrinStatusWindow(&screen->statusWindow, kStatusX, kStatusY, crin, nullptr, gPlayer1Controller,
                                           screen->crinRenderer);
                screen->state = PC_BOX_STATUS;
            } else {
                AudioService_Calls()->playSystemSound(kSoundRefused);
            }
        }
        break;
    }
    case PC_BOX_STATUS:
        if (Cont_Player1Pressed(kA) || Cont_Player1Pressed(kB)) {
            AudioService_Calls()->playSystemSound(kSoundCancel);
            screen->state = PC_BOX_CONTENTS;
        }
        break;
    case PC_BOX_SAVE_PROMPT:
        // -1 returns to the operations with the changes kept in memory, 1 saves and leaves, and 2
        // leaves without writing them.
        switch (SavePrompt_Update(&screen->savePrompt)) {
        case -1:
            screen->state = PC_BOX_OPERATIONS;
            break;
        case 1:
            // Drawn first because the save below runs to its end inside this call.
            Save_DrawReportingWindow(&screen->savePrompt);
            PcBox_SaveChanges(screen);
            return 1;
        case 2:
            return 1;
        default:
            break;
        }
        break;
    default:
        SPDLOG_ERROR("lab boxes: unknown state {}; back to the operations", screen->state);
        screen->state = PC_BOX_OPERATIONS;
        break;
    }
    return 0;
}

} // extern "C"
