#ifndef GAME_LAB_CRIN_STATUS_H
#define GAME_LAB_CRIN_STATUS_H

/* The creature status window of the lab's creature screens: nickname, level, maximum HP, one or two types, the four
 * stats, the moves and a rotating model preview; with a prompt it also asks yes or no (releasing a creature).
 * Game-state thread only. */

#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/battle_crin.h"
#include "game/ui/vorp_icon.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LAB_STATUS_MOVE_SLOTS 4

typedef struct PcBoxConfirmWindow {
    Window window;
    LabeledButton yesButton;
    LabeledButton noButton;
    ChoiceCursor choice; /* 0 yes, 1 no */
    BattleCrin* crin;
    const char* title; /* the prompt; null: a view without question */
    s32 animLoaded;
    VorpModelPreview* anim;
} PcBoxConfirmWindow;

/* Where a move's name and picture go, relative to the window's inner corner. */
typedef struct LabMoveSlot {
    s32 textX;
    s32 textY;
    s32 rightAligned;
    s32 imageX;
    UiImage image; /* 20 x 20 */
} LabMoveSlot;

/* The window's texts, tables and pictures: the game's data. Move names by move index (move id - 1), type names and
 * colours by type table index. */
typedef struct LabCrinStatusArt {
    const char* const* moveNames;
    s32 moveCount;
    const char* const* typeNames;
    const Color_RGBA8* typeColors;
    s32 typeCount;
    LabMoveSlot slots[LAB_STATUS_MOVE_SLOTS];
    const char* levelLabel;
    const char* hpLabel;
    const char* typeLabel;
    const char* secondTypeLabel;
    const char* statLabels[4];
    const char* numberFormat;
    const char* noMoveText;
    const char* yes;
    const char* no;
    Color_RGBA8 buttonColor;
    Color_RGBA8 fill;
    Color_RGBA8 panel[2];
} LabCrinStatusArt;
extern LabCrinStatusArt gLabCrinStatusArt;

/* preview may be null (no model shown). */
void PcBox_InitCrinStatusWindow(PcBoxConfirmWindow* win, s32 x, s32 y, BattleCrin* crin, const char* prompt,
                                Controller* controller, VorpModelPreview* preview);
void PcBox_DrawCrinStatusWindow(PcBoxConfirmWindow* win);
/* 1 yes, -1 no or cancel, 0 while undecided. */
s32 PcBox_UpdateConfirmCursor(PcBoxConfirmWindow* win);
/* move: a move index, -2 for the no-move text. */
void PcBox_DrawMoveName(s32 x, s32 y, s32 move, s32 rightAligned);
void PcBox_DrawTypeName(s32 x, s32 y, const BattleCrin* crin, s32 typeSlot);
/* 1 for species 1-151: the only creatures the lab views or releases. */
s32 PcBox_IsViewableSpecies(const BattleCrin* crin);

#ifdef __cplusplus
}
#endif

#endif
