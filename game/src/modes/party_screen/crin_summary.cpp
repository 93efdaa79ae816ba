/*
 * Sets up and runs the window behind the two summary pages, and holds the number rules they show.
 * CrinSummary_InitPageWindow binds a creature to the window and fills one backdrop per move;
 * CrinSummary_DrawPage then runs each frame, drawing the frame, the page's pieces and the model
 * preview, while CrinSummary_UpdateMoveCursor changes the selected move. The preview, the archive
 * and the pools reach them through gCrinSummary, which has to be filled before a window is
 * initialised for pictures to appear. The number functions keep no state.
 */
#include "game/modes/party_screen/crin_summary.h"

#include "game/input/controller.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace CrinSummary {

constexpr s32 kWidth = 552;
constexpr s32 kHeight = 362;
constexpr s32 kStyle = 0x1001;
// Move ids from 1 to 165 are looked up; 166 and above are treated as unknown.
constexpr s32 kFirstUnknownMove = 166;
constexpr u16 kPreviewFill = 0x108D;
constexpr s32 kPreviewX = 50;
constexpr s32 kPreviewY = 90;
constexpr s32 kPreviewWidth = 244;
constexpr s32 kPreviewHeight = 210;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundRefused = 8;
// C-up, C-right, C-down, C-left choose slots 0 to 3.
constexpr u16 kSlotButtons[CRIN_SUMMARY_MOVE_SLOTS] = {0x0008, 0x0001, 0x0004, 0x0002};

// The backdrop archive's file table follows its header.
const BinArchiveFile* SummaryArchiveEntry(BinArchive* archive, s32 n) {
    // The negative test comes first because the cast would turn -1 into a huge unsigned number.
    if (archive == nullptr || n < 0 || static_cast<u32>(n) >= archive->num_files) {
        return nullptr;
    }
    return reinterpret_cast<const BinArchiveFile*>(archive + 1) + n;
}

// Slot i's backdrop into its pool. The archive hands each file over in a block of its own: copied, the block goes
// back, so that turning through summaries never fills the pool. A file too small for a whole picture is left out
// rather than read past.
void SummaryLoadBackdrop(s32 slot, s32 typeIndex) {
    // Cleared first, so that each early return below leaves the slot without a picture instead of
    // with the previous creature's.
    gCrinSummary.moveBackdrops[slot] = nullptr;
    u8* pool = gCrinSummary.moveBackdropPools[slot];
    BinArchive* archive = gCrinSummary.moveBackdropArchive;
    if (pool == nullptr || SummaryArchiveEntry(archive, typeIndex) == nullptr) {
        return;
    }
    // The pool is larger than a picture: 18 * 9 * 512 = 82944 bytes are copied into 83968, and the
    // last 1024 stay zero.
    std::memset(pool, 0, CRIN_BACKDROP_POOL_BYTES);
    void* file = BinArchive_GetFile(archive, typeIndex);
    if (file == nullptr) {
        return;
    }
    const size_t have = MainPool_GetBlockDist(file);
    if (have >= CRIN_BACKDROP_BYTES) {
        std::memcpy(pool, file, CRIN_BACKDROP_BYTES);
        gCrinSummary.moveBackdrops[slot] = pool;
    } else {
        SPDLOG_WARN("summary: the backdrop of type {} holds {} bytes, short of a picture; none shown", typeIndex, have);
    }
    // Reached for a file that was too short as well, so its block is also given back. A file from
    // an archive held in memory is not freed here.
    if ((archive->flags & BINARCHIVE_IN_MEMORY) == 0) {
        MainPool_TryFree(file);
    }
}

void SummaryDrawContents(CrinSummaryWindow* window, s32 page) {
    const WindowFrame& f = window->window.frame;
    BattleCrin* crin = window->crin;
    if (crin == nullptr) {
        return;
    }
    // Page 0 is the stats page; any other number draws the moves page. The pieces keep a 6-pixel
    // margin inside the 552 x 362 window: the right column starts at 256 and is 290 wide, so it
    // ends at 546, and the stats start at 222 and are 134 high, so they end at 356.
    if (page == 0) {
        Ui_DrawFrameLeftCorners(f.x + 249, f.y, f.height, &gUiFrameStandard);
        Ui_DrawTexturedDivider(f.x, f.y + 215, 256, &gUiFrameStandard);
        Ui_DrawTexturedDivider(f.x + 250, f.y + 149, 302, &gUiFrameStandard);
        CrinSummary_DrawStats(f.x + 6, f.y + 222, crin);
        CrinSummary_DrawHeader(f.x + 256, f.y + 6, crin);
        CrinSummary_DrawTrainerInfo(f.x + 256, f.y + 156, crin);
        return;
    }
    Ui_DrawTexturedDivider(f.x, f.y + 215, f.width, &gUiFrameStandard);
    Ui_DrawFrameLeftCorners(f.x + 249, f.y, 222, &gUiFrameStandard);
    CrinSummary_DrawMovesHeader(f.x + 256, f.y + 6, crin);
    CrinSummary_DrawMoveList(f.x + 6, f.y + 222, crin, window->moveSlot);
    // The moves header above is 78 high from y + 6, so the move information starts right under it
    // at 6 + 78 = 84.
    CrinSummary_DrawMoveInfo(f.x + 256, f.y + 84, crin, window->moveSlot);
}

} // namespace CrinSummary

CrinSummaryState gCrinSummary;
// The bool exists for its initialiser, which registers gCrinSummary while the program's globals
// are being set up.
[[maybe_unused]] const bool kCrinSummaryRegistered =
    Lumo::StateRecords::Register("party screen, creature summary", gCrinSummary);

extern "C" {

// Fields not named here start as null or 0. The drawing code then falls back to "%d" for its
// number formats and finds no move or type rows.
CrinSummaryArt gCrinSummaryArt = {
    .panel = {24, 40, 72, 255},
    .panelGradients = {{{16, 24, 48, 255}, {48, 72, 120, 255}}, {{16, 24, 48, 255}, {48, 72, 120, 255}}},
    .moveInfoFrame = {200, 200, 200, 255},
};

s32 CrinSummary_GetExpForLevel(s32 species, s32 level) {
    // The records' formula wraps below 0 in unsigned arithmetic; read as signed it is the summary's value.
    return static_cast<s32>(Vorplin_ExpForLevel(species, level));
}

// Each boost adds a fifth of the base, but at most 7. Base 15 with byte 0x8F has two boosts: 15 +
// 2 * 3 = 21. The cap matters from base 40: three boosts give 40 + 21 = 61, which fits the six
// bits left for the current MP, where steps of 8 would reach 64.
s32 CrinSummary_MaxMp(s32 baseMp, u8 mpByte) {
    const s32 step = baseMp > 34 ? 7 : baseMp / 5;
    return baseMp + (mpByte >> 6) * step;
}

// The multiply and shift scale by about 100 / 255; adding 2 and dropping the remainder then rounds
// to the nearest 5. 255 gives 100, then 102, then 100; 242 gives 94, then 96, then 95. The product
// fits 32 bits for any byte value.
s32 CrinSummary_AccuracyPercent(s32 accuracy) {
    const s32 p = ((accuracy * 3289700) >> 23) + 2;
    return p - p % 5;
}

s32 CrinSummary_TargetLevel(s32 level) {
    return level >= VORPLIN_MAX_LEVEL ? VORPLIN_MAX_LEVEL : level + 1;
}

// The subtraction is done in 64 bits because exp is unsigned: a total of 1000 against 1200 gives
// -200, and so 0.
s32 CrinSummary_ExpToNext(s32 species, s32 level, u32 exp) {
    const s64 need = static_cast<s64>(CrinSummary_GetExpForLevel(species, CrinSummary_TargetLevel(level))) - exp;
    // A creature already past the total (level 100, or a save's odd experience) needs nothing: never a wrapped
    // four-billion count.
    return need > 0 ? static_cast<s32>(need) : 0;
}

s32 CrinSummary_IsKnownSpecies(const BattleCrin* crin) {
    return crin != nullptr && crin->species.id >= 1 && crin->species.id <= SPECIES_COUNT ? 1 : 0;
}

// Has to run again whenever the window gets another creature, since the backdrops are loaded here
// and not while drawing. moveSlot is not written, so the selection is whatever the caller left in
// it.
void CrinSummary_InitPageWindow(CrinSummaryWindow* window, s32 x, s32 y, BattleCrin* crin) {
    using namespace CrinSummary;
    window->window = Window{};
    Window_SetRect(&window->window.frame, x, y, kWidth, kHeight);
    window->window.frame.style = kStyle;
    window->window.frame.color = gCrinSummaryArt.panel;
    window->modelLoaded = 0;
    window->crin = crin;
    // The display worker may still read last frame's backdrops; wait yielding, so that it can finish.
    StageLoader_WaitForRetrace();
    const s32 moves = crin != nullptr ? BattleCrin_CountMoves(crin) : 0;
    for (s32 i = 0; i < moves; i++) {
        const s32 move = crin->moves[i];
        // The table starts at move 1, hence the minus 1. A move outside it takes type 0's
        // backdrop.
        const s32 type = move < kFirstUnknownMove && move <= MOVE_COUNT ? gMoveData[move - 1].type : 0;
        SummaryLoadBackdrop(i, Type_ToTableIndex(type));
    }
    // Slots past the last move would otherwise keep the pictures of the creature shown before.
    for (s32 i = moves; i < CRIN_SUMMARY_MOVE_SLOTS; i++) {
        gCrinSummary.moveBackdrops[i] = nullptr;
    }
}

void CrinSummary_DrawPage(CrinSummaryWindow* window, s32 page) {
    using namespace CrinSummary;
    // Every frame is drawn whole, so the contents follow the frame whenever it stands open.
    if (Window_UpdateAndDrawFrame(&window->window) == 0) {
        SummaryDrawContents(window, page);
    }
    // Read after the frame update, which may have moved the window to another state in this same
    // frame.
    const s32 state = window->window.state;
    if (state != WINDOW_OPEN && state != WINDOW_SETTLED) {
        return;
    }
    // Done once per CrinSummary_InitPageWindow. The flag is set even without a preview or a
    // creature, so a preview that turns up later is not loaded until the window is initialised
    // again.
    if (window->modelLoaded == 0) {
        if (gCrinSummary.partyModelPreview != nullptr && window->crin != nullptr) {
            VorpIcon_SetPreviewCrin(gCrinSummary.partyModelPreview, window->crin, kPreviewFill);
        }
        window->modelLoaded = 1;
    }
    CrinSummary_DrawModelPreview(kPreviewX, kPreviewY);
}

s32 CrinSummary_UpdateMoveCursor(CrinSummaryWindow* window) {
    using namespace CrinSummary;
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    if (linkCalls.tobikGetPresentPortMask() == 0 || gPlayer1Controller == nullptr) {
        return 0;
    }
    const u16 pressed = gPlayer1Controller->buttonPressed;
    s32 slot = -1;
    // Stops at the first match, so the lowest slot wins when several buttons go down together:
    // C-up with C-right (0x0009) picks slot 0.
    for (s32 i = 0; i < CRIN_SUMMARY_MOVE_SLOTS && slot < 0; i++) {
        slot = (pressed & kSlotButtons[i]) != 0 ? i : -1;
    }
    if (slot < 0) {
        return 0;
    }
    // A slot without a move leaves the selection as it was, but still returns 1 because the button
    // has been used.
    if (window->crin == nullptr || BattleCrin_GetMoveIndexChecked(window->crin, slot) == -1) {
        audioCalls.playSystemSound(kSoundRefused);
        return 1;
    }
    audioCalls.playSystemSound(kSoundConfirm);
    window->moveSlot = slot;
    // A window that is still opening keeps its own timer.
    if (window->window.state > WINDOW_OPENING) {
        window->window.animTimer = 4;
    }
    return 1;
}

void CrinSummary_DrawModelPreview(s32 x, s32 y) {
    using namespace CrinSummary;
    if (gCrinSummary.partyModelPreview == nullptr) {
        return;
    }
    UiKit::DrawModelPreview(gCrinSummary.partyModelPreview, x, y, kPreviewWidth, kPreviewHeight);
}

} // extern "C"

namespace CrinSummary {

// Frees nothing: the pointers are just dropped, so their owner has to release the memory itself.
// gCrinSummaryArt is left as it is.
void Reset() {
    gCrinSummary = {};
}

} // namespace CrinSummary
