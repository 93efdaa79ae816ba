#ifndef GAME_PARTY_CRIN_SUMMARY_H
#define GAME_PARTY_CRIN_SUMMARY_H

/* The two summary pages of a party creature: page 0 with the header, the four stats and the trainer and experience
 * panel; page 1 with the moves header, the moves with their MP and the selected move's information over a backdrop
 * picked by the move's type. A turning model preview sits at the left of both. The party screen owns the window,
 * the preview and the backdrop buffers. Game-state thread only. */

#include "game/modes/free_battle/setup_art.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/battle_crin.h"
#include "game/runtime/asset_archive.h"
#include "game/ui/vorp_icon.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CRIN_SUMMARY_MOVE_SLOTS 4
#define CRIN_SUMMARY_STATUS_ROWS 7
#define CRIN_SUMMARY_TYPE_ROWS 16
/* Fixed buffers the pages format their numbers into. */
#define CRIN_SUMMARY_LABEL_BYTES 24

/* A backdrop: 282 x 130 pixels of 16-bit RGBA in 16 x 16 tiles of 512 bytes, 18 tiles a row, 9 rows. */
#define CRIN_BACKDROP_WIDTH 282
#define CRIN_BACKDROP_HEIGHT 130
#define CRIN_BACKDROP_TILE_COLUMNS 18
#define CRIN_BACKDROP_TILE_ROWS 9
#define CRIN_BACKDROP_TILE_BYTES 512
#define CRIN_BACKDROP_BYTES (CRIN_BACKDROP_TILE_COLUMNS * CRIN_BACKDROP_TILE_ROWS * CRIN_BACKDROP_TILE_BYTES)
#define CRIN_BACKDROP_POOL_BYTES 83968
#define CRIN_BACKDROP_WORK_BYTES 0x3000

typedef struct CrinSummaryWindow {
    Window window;
    BattleCrin* crin;
    s32 moveSlot; /* 0-3 */
    s32 modelLoaded;
} CrinSummaryWindow;

/* Where a move slot's name, MP and button picture go on the move list. */
typedef struct CrinSummaryMoveSlot {
    s32 cellX;
    s32 cellY;
    s32 nameX;
    s32 nameY;
    s32 nameRightAligned;
    s32 mpX;
    s32 mpY;
    s32 imageX;
    s32 imageY;
    UiImage image;
} CrinSummaryMoveSlot;

typedef struct CrinSummaryStatusRow {
    const char* text;
    Color_RGBA8 color;
} CrinSummaryStatusRow;

/* The pages' texts, colours, layouts and tables: the game's data. Formats take one number. */
typedef struct CrinSummaryArt {
    const char* numberFormat; /* the species number on page 0 */
    const char* levelFormat;
    const char* hpCaption;
    const char* statusCaption;
    const char* statCaptions[4];
    const char* statFormat;
    const char* typeCaptions[2];
    const char* trainerIdCaption;
    const char* trainerNameCaption;
    const char* expCaption;
    const char* toNextCaptions[3];  /* at x + 15, x + 165 and x + 195 */
    const char* valueFormat;        /* trainer id, experience and the experience still needed */
    const char* unknownMoveName;    /* a move id past the table */
    const char* unknownSpeciesName; /* a species outside the tables, as a save may hold */
    const char* infoCaptions[3];
    const char* powerFormat;
    const char* noPowerText;
    const char* accuracyFormat;
    CrinSummaryStatusRow statusRows[CRIN_SUMMARY_STATUS_ROWS];
    const FreeBattleMoveRecord* moves; /* move id - 1 */
    s32 moveCount;
    const FreeBattleTypeRecord* types; /* Type_ToTableIndex order */
    s32 typeCount;
    CrinSummaryMoveSlot slots[CRIN_SUMMARY_MOVE_SLOTS];
    Color_RGBA8 panel;
    Color_RGBA8 panelGradients[2][2]; /* trainer panel, move list */
    Color_RGBA8 moveInfoFrame;
    uintptr_t backdropArchive[2]; /* ROM range; an empty one is not opened */
} CrinSummaryArt;
extern CrinSummaryArt gCrinSummaryArt;

/* ---- Pages ---- */
void CrinSummary_InitPageWindow(CrinSummaryWindow* window, s32 x, s32 y, BattleCrin* crin);
void CrinSummary_DrawPage(CrinSummaryWindow* window, s32 page);
/* 1 when it took a C button. */
s32 CrinSummary_UpdateMoveCursor(CrinSummaryWindow* window);

/* ---- Numbers ---- */
/* The growth group's total at `level`, in signed 32-bit: the creature records' own formula. */
s32 CrinSummary_GetExpForLevel(s32 species, s32 level);
/* The MP ceiling of a move of `baseMp` with the Move Boosts in bits 6-7 of `mpByte`. */
s32 CrinSummary_MaxMp(s32 baseMp, u8 mpByte);
/* An accuracy byte (0-255) as the percentage shown: a multiple of 5. */
s32 CrinSummary_AccuracyPercent(s32 accuracy);
/* The level the panel counts towards: the next one, or 100 at 100. */
s32 CrinSummary_TargetLevel(s32 level);
/* The experience still needed for the target level; 0 once it is reached. */
s32 CrinSummary_ExpToNext(s32 species, s32 level, u32 exp);
/* 1 when the creature's species is in the species tables (1-151). */
s32 CrinSummary_IsKnownSpecies(const BattleCrin* crin);

/* ---- Drawing pieces, each at (x, y) ---- */
void CrinSummary_DrawHeader(s32 x, s32 y, BattleCrin* crin);
void CrinSummary_DrawStats(s32 x, s32 y, BattleCrin* crin);
void CrinSummary_DrawTrainerInfo(s32 x, s32 y, BattleCrin* crin);
void CrinSummary_DrawMovesHeader(s32 x, s32 y, BattleCrin* crin);
void CrinSummary_DrawMoveList(s32 x, s32 y, BattleCrin* crin, s32 selectedSlot);
void CrinSummary_DrawMoveInfo(s32 x, s32 y, BattleCrin* crin, s32 slot);
void CrinSummary_DrawMoveBackdrop(s32 x, s32 y, u8* image);
void CrinSummary_DrawModelPreview(s32 x, s32 y);
void CrinSummary_DrawTypeName(s32 x, s32 y, s32 fontSize, BattleCrin* crin, s32 typeSlot);
/* The fainted row for hp 0, else the row of the status byte; also the party list's status. */
void CrinSummary_DrawStatusCondition(s32 x, s32 y, BattleCrin* crin);

#ifdef __cplusplus
}

// What the pages draw with; the party screen sets these up on entry.
struct CrinSummaryState {
    VorpModelPreview* partyModelPreview = nullptr;
    BinArchive* moveBackdropArchive = nullptr;
    u8* moveBackdropPools[CRIN_SUMMARY_MOVE_SLOTS] = {};
    u8* moveBackdrops[CRIN_SUMMARY_MOVE_SLOTS] = {};
    u8* moveBackdropWorkBuffer = nullptr;

    bool operator==(const CrinSummaryState&) const = default;
};
extern CrinSummaryState gCrinSummary;

namespace CrinSummary {
// The pages' buffers and preview forgotten, as a fresh load of the overlay leaves them.
void Reset();
} // namespace CrinSummary
#endif

#endif
