/*
 * Loads the 13 creature lists into memory, lets the organize window edit them, and writes the
 * changed ones back when the player agrees on leaving. PcSort_UpdateScreen moves between
 * organizing, the save prompt, the status view and the release question, acting on the result
 * codes of the organize window. The tables and dirty flags in PcSortScreen are shared with that
 * window by pointer: it sets the flags, and saving reads them to decide which lists to write.
 * PcSort_Init must come first and PcSort_Free last, as they push and pop the same memory pool
 * state.
 */
#include "game/modes/lab_terminal/sort_screen.h"

#include "game/input/controller.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace LabSortScreen {

constexpr u32 kTagSort = 0x4F545043; // "OTPC"
constexpr s32 kOrganizeX = 38;
constexpr s32 kOrganizeY = 83;
constexpr s32 kPromptX = 202;
constexpr s32 kPromptY = 173;
constexpr s32 kStatusX = 105;
constexpr s32 kStatusY = 125;
constexpr s32 kConsolePort = 0;
constexpr s32 kReleaseSound = 87;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundCancel = 3;

// The party and the cartridge boxes into the loaded save, their creatures marked held, the save written.
s32 SaveCartridgeLists(PcSortScreen* screen, s32 port) {
    // With no party or cartridge box changed this counts as success without touching the
    // cartridge, so a change to the console boxes alone can still be saved.
    bool any = false;
    for (s32 i = 0; i < 9; i++) {
        any = any || screen->dirty[i] != 0;
    }
    if (!any) {
        return 1;
    }
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    linkCalls.tobikValidateBeforeWrite(port);
    s32 ok = 1;
    for (s32 i = 0; i < 9; i++) {
        if (screen->dirty[i] != 0) {
            // Table 0 is the party and table i holds box i - 1, so tables[3] goes to box 2. A
            // failed write clears ok for good, but the remaining lists are still tried.
            ok &= i == 0 ? PcSort_WriteDeck(0x20, port, 0, &screen->tables[0])
                         : PcSort_WriteDeck(0x21, port, i - 1, &screen->tables[i]);
            PcSort_MarkListInCatalon(&screen->tables[i], port);
        }
    }
    // Leaves before the save is rebuilt and written, so a partly stored set of lists is not
    // carried into it.
    if (ok == 0) {
        SPDLOG_ERROR("lab sort: a cartridge list on port {} could not be written; the cartridge keeps its save", port);
        return 0;
    }
    linkCalls.tobikRebuildHeldSpecies(port);
    if (linkCalls.tobikRebuildAndWriteSave(port) == 0) {
        // The first write failed, so the result of the error loop decides: non-zero means the save
        // was written after all. One frame of this screen is drawn after the loop, whatever its
        // result.
        const s32 written = TobikSave_RunReportErrorLoop(port);
        PcSort_DrawScreen(screen);
        BgStage_AdvanceFrame();
        if (written == 0) {
            SPDLOG_ERROR("lab sort: the cartridge save on port {} could not be written", port);
            return 0;
        }
    }
    linkCalls.tobikRequireBrelPresent(port);
    return 1;
}

// Console box j sits in tables[9 + j], so the four boxes use entries 9 to 12. Unchanged boxes are
// skipped, and with none changed the result is 1.
s32 SaveConsoleLists(PcSortScreen* screen) {
    bool wrote = false;
    s32 ok = 1;
    for (s32 j = 0; j < 4; j++) {
        if (screen->dirty[9 + j] != 0) {
            const s32 written = PcSort_WriteDeck(0x11, kConsolePort, j, &screen->tables[9 + j]);
            ok &= written;
            wrote = wrote || written != 0;
        }
    }
    // One commit after the loop covers all boxes written, and it is skipped when none was.
    if (wrote) {
        LinkService_Calls()->commitVorplinRecords();
    }
    return ok;
}

// A null prompt opens a plain view, any other string a question, even an empty one. The organize
// window asks for this only with a creature selected, so crin is not null here.
void OpenStatus(PcSortScreen* screen, const char* prompt) {
    BattleCrin* crin = PcSort_SelectedCrin(&screen->organizeWindow);
    PcBox_InitCrinStatusWindow(&screen->statusWindow, kStatusX, kStatusY, crin, prompt, gPlayer1Controller,
                               screen->crinRenderer);
    if (prompt != nullptr) {
        screen->statusWindow.choice.index = 1;
    }
}

} // namespace LabSortScreen

extern "C" {

// Starts zeroed, so its text pointers are null until the game's data is filled in.
PcSortTexts gPcSortTexts = {};

// SaveCartridgeLists and SaveConsoleLists combine the result with &=, starting from 1, so a
// success value must have its lowest bit set.
s32 PcSort_WriteDeck(s32 deckType, s32 port, s32 index, const ByteMatrix* table) {
    return LabItem_WriteDeckBack(deckType, port, index, table, nullptr, nullptr, -1);
}

// Goes through the whole list, not just the newcomers; setting the bits again for a creature
// already recorded changes nothing.
void PcSort_MarkListInCatalon(const ByteMatrix* table, s32 port) {
    for (s32 i = 0; i < table->count; i++) {
        const auto* crin = reinterpret_cast<const BattleCrin*>(table->rows + i * table->rowSize);
        // A species outside the catalogue has no flag to set.
        if (PcBox_IsViewableSpecies(crin) != 0) {
            LinkService_Calls()->tobikSetSeenOwnedBits(port, crin->species.id, 3);
        }
    }
}

void PcSort_InitRecords(PcSortScreen* screen, const char* title) {
    using namespace LabSortScreen;
    screen->title = title;
    // Each table is first bound to its storage in the screen with a count of 0, which the deck
    // reads further down need as their destination.
    TableView_Initialize(&screen->tables[0], screen->partyCrins, sizeof(BattleCrin), PC_SORT_PARTY, 0);
    for (s32 i = 0; i < 8; i++) {
        TableView_Initialize(&screen->tables[1 + i], screen->tobikBoxCrins[i], sizeof(BattleCrin), PC_SORT_BOX, 0);
    }
    for (s32 j = 0; j < 4; j++) {
        TableView_Initialize(&screen->tables[9 + j], screen->tarvelBoxCrins[j], sizeof(BattleCrin), PC_SORT_BOX, 0);
    }
    const s32 port = LabTerminal_ActivePort();
    LabItem_ReadDeckEntries(0x20, port, 0, &screen->tables[0]);
    for (s32 i = 0; i < 8; i++) {
        LabItem_ReadDeckEntries(0x21, port, i, &screen->tables[1 + i]);
    }
    for (s32 j = 0; j < 4; j++) {
        LabItem_ReadDeckEntries(0x11, kConsolePort, j, &screen->tables[9 + j]);
    }
    // Lists just read count as unchanged, so leaving at once brings up no save prompt.
    std::fill(std::begin(screen->dirty), std::end(screen->dirty), 0);
    PcSort_InitOrganizeWindow(&screen->organizeWindow, kOrganizeX, kOrganizeY, screen->tables, screen->dirty);
    screen->state = PC_SORT_ORGANIZE;
}

void PcSort_Init(PcSortScreen* screen, const char* title) {
    // Pushed before the preview is set up, so that PcSort_Free can end this pool state with the
    // same tag.
    MainPool_PushState(LabSortScreen::kTagSort);
    screen->iconFramebuffers = VorpIcon_AllocFramebuffers(1);
    screen->crinRenderer = VorpIcon_CreateModelPreview(screen->iconFramebuffers, 128, 120, 0, 0, 120, 120, nullptr);
    VorpIcon_OpenModelArchives();
    Fragment_Load(kOverlayFragment001.slot, kOverlayFragment001.romStart, kOverlayFragment001.romEnd);
    PcSort_InitRecords(screen, title);
}

void PcSort_Free(PcSortScreen* screen) {
    // Both pointers are dropped along with the pool state they were set up under, so neither is
    // left in the screen after the pop.
    screen->iconFramebuffers = nullptr;
    screen->crinRenderer = nullptr;
    MainPool_PopState(LabSortScreen::kTagSort);
}

// A flag means touched, not different: swapping two creatures and then swapping them back still
// counts as a change.
s32 PcSort_HasUnsavedChanges(const PcSortScreen* screen) {
    return std::any_of(std::begin(screen->dirty), std::end(screen->dirty), [](s32 d) { return d != 0; }) ? 1 : 0;
}

// The cartridge goes first, and the console boxes follow only if it succeeded. The dirty flags are
// not cleared here.
s32 PcSort_SaveChanges(PcSortScreen* screen) {
    const s32 port = LabTerminal_ActivePort();
    if (LabSortScreen::SaveCartridgeLists(screen, port) == 0) {
        // Committed alone, the console's boxes would disagree with the cartridge: a creature doubled or lost.
        SPDLOG_ERROR("lab sort: the console boxes were not saved because the cartridge half failed");
        return 0;
    }
    return LabSortScreen::SaveConsoleLists(screen);
}

// Handles one state per call; a state change takes effect on the next call.
s32 PcSort_UpdateScreen(PcSortScreen* screen) {
    using namespace LabSortScreen;
    PcSortOrganizeWindow& win = screen->organizeWindow;
    switch (screen->state) {
    case PC_SORT_ORGANIZE: {
        const s32 result = PcSort_UpdateOrganizeWindow(&win);
        if (result == 3) {
            // A release always asks, even without its question's text.
            OpenStatus(screen, gPcSortTexts.releaseQuestion != nullptr ? gPcSortTexts.releaseQuestion : "");
            screen->state = PC_SORT_RELEASE;
        } else if (result == 2) {
            OpenStatus(screen, nullptr);
            screen->state = PC_SORT_VIEW;
        } else if (result == -1) {
            // Without changes there is nothing to ask, so the screen is left directly.
            if (PcSort_HasUnsavedChanges(screen) == 0) {
                return 1;
            }
            SavePrompt_Init(&screen->savePrompt, kPromptX, kPromptY);
            screen->state = PC_SORT_SAVE_PROMPT;
        }
        break;
    }
    case PC_SORT_SAVE_PROMPT: {
        const s32 answer = SavePrompt_Update(&screen->savePrompt);
        // Cancelling keeps all edits in the tables. The organize window has already reset itself
        // to its grid, so that is where the player resumes.
        if (answer == -1) {
            screen->state = PC_SORT_ORGANIZE;
        } else if (answer == 1 || answer == 2) {
            // Answers 1 and 2 both leave; only 1 saves. With 2 the edits are dropped, as they
            // exist only in this screen's tables.
            win.window.animTimer = WINDOW_CLOSE_TIMER;
            if (answer == 1) {
                // Drawn before the save because PcSort_SaveChanges does all its work within this
                // one call.
                Save_DrawReportingWindow(&screen->savePrompt);
                PcSort_SaveChanges(screen);
            }
            return 1;
        }
        break;
    }
    case PC_SORT_VIEW:
        if (Cont_Player1Pressed(kA) || Cont_Player1Pressed(kB)) {
            AudioService_Calls()->playSystemSound(kSoundCancel);
            screen->state = PC_SORT_ORGANIZE;
        }
        break;
    case PC_SORT_RELEASE: {
        const s32 answer = PcBox_UpdateConfirmCursor(&screen->statusWindow);
        if (answer == 1) {
            AudioService_Calls()->playSoundCommand(kReleaseSound, 0, 0);
            // The organize window is not updated while the question is open, so the left cursor is
            // still on the creature the question was about.
            PcSort_ReleaseSelectedCrin(&win);
            screen->state = PC_SORT_ORGANIZE;
        } else if (answer == -1) {
            AudioService_Calls()->playSystemSound(kSoundCancel);
            screen->state = PC_SORT_ORGANIZE;
        }
        break;
    }
    default:
        SPDLOG_ERROR("lab sort: unknown state {}; back to organizing", screen->state);
        screen->state = PC_SORT_ORGANIZE;
        break;
    }
    return 0;
}

// Draws from back to front, so the prompt or status window lies over the organize window. It is
// also called in the middle of a save, after the error loop, when the state is still the save
// prompt.
void PcSort_DrawScreen(PcSortScreen* screen) {
    BgStage_DrawFrame();
    LabItem_DrawBackground();
    PcSort_DrawOrganizeWindow(&screen->organizeWindow);
    if (screen->state == PC_SORT_SAVE_PROMPT) {
        SavePrompt_Draw(&screen->savePrompt);
    } else if (screen->state == PC_SORT_VIEW || screen->state == PC_SORT_RELEASE) {
        PcBox_DrawCrinStatusWindow(&screen->statusWindow);
    }
}

} // extern "C"
