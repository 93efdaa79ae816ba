#ifndef GAME_VS_SCENE_H
#define GAME_VS_SCENE_H

/* The versus scene (fragment013) around each battle round: its side records, the results board's steps and node
 * callbacks (vs_results_board.cpp), the trainer panel's and award models' node callbacks (vs_panel_callbacks.cpp)
 * and the port's search for the glyph nodes of the 3D title words (vs_glyphs.cpp). Game-state thread only. */

#include "game/records/session_context.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/ultratypes.h"
#include "port/gfx/gfx_types.h"
#include "port/text/text3d.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VS_SCENE_SLOTS 12
#define VS_SCENE_HP_BAR_WIDTH 104
#define VS_SCENE_DRAIN_STEPS 26
/* 0x09, then up to 12 bytes of nickname, then the end the game's buffer had no room for. */
#define VS_SCENE_NICKNAME_TEXT 14

typedef struct VsSceneSide {
    u8 teamLayout; /* 0 under a level rule; else 2 for a tag team, 1 for one trainer */
    void* trainerFile;
    u8* iconImages[6];
    u8* hpBarImages[6];
    TeamRoster* teamMember[2];
    ExtendedRosterInfo* rosterInfo[2];
} VsSceneSide;

extern VsSceneSide sVsSides[2];
extern SessionContext* sVsSession;

/* ---- Overlay data (ROM, lifted): console addresses of the lists the callbacks branch to ---- */
extern uintptr_t sVsResultsPortraitDL;
extern uintptr_t sVsResultsRowIconDL;
extern uintptr_t sVsResultsGridIconDL;
extern uintptr_t sVsResultsHpBarDL;
extern uintptr_t sVsPanelPortraitDL;
extern uintptr_t sVsPanelIconDL;
extern uintptr_t sBadgeMaterialDL;
extern u8* sRedBadgeRingTex;
extern u8* sRedBadgeEdgeTex;
extern u8* sSilverBadgeRingTex;
extern u8* sSilverBadgeEdgeTex;
extern u8* sGoldBadgeRingTex;
extern u8* sGoldBadgeEdgeTex;
extern s32 sBadgeTextureScroll;
extern u8 sVsResultsNicknameText[VS_SCENE_NICKNAME_TEXT];
extern u8 sVsPanelNicknameText[VS_SCENE_NICKNAME_TEXT];

/* ---- Results board ---- */
/* The bar a creature shows at percent of the drain: the larger of its HP and that share of its maximum. */
s32 VsScene_HpBarValue(s32 hp, s32 maxHp, s32 percent);
/* The drain's percent at step 0-25: 100, 96, ..., 4, 0. */
s32 VsScene_DrainPercent(s32 step);
/* The faint batches the board marks and the frames held after each: 12 and 6 in a free battle without a level
 * rule, else 6 and 8. */
void VsScene_CrossBatchPlan(const SessionContext* session, s32* batches, s32* holdFrames);
/* The brought creatures of a side that the board shows in its slots (tag team: three per member). */
s32 VsScene_SlotCrin(const VsSceneSide* side, s32 slot, BattleCrin** crin);
s32 VsScene_AnyCrinDamaged(void);
/* Stamps each creature of the batch, side 0 then side 1 in slot order, with the stamp (the cross on its icon) and
 * the results sound; the number stamped. */
typedef void (*VsSceneCrossStamp)(u8* iconImage);
s32 VsScene_MarkFaintedBatchWith(s32 batch, VsSceneCrossStamp stamp);

/* Node callbacks of the board (event 2 only) and their list writers. */
s32 VsResults_PortraitCallback(s32 event, GraphNode* node);
s32 VsResults_TitleTextCallback(s32 event, GraphNode* node);
s32 VsResults_NameTextCallback(s32 event, GraphNode* node);
s32 VsResults_NicknameCallback(s32 event, GraphNode* node);
s32 VsResults_SelectLayout(s32 event, GraphNode* node);
s32 VsResults_RowIconCallback(s32 event, GraphNode* node);
s32 VsResults_GridIconCallback(s32 event, GraphNode* node);
s32 VsResults_HpBarCallback(s32 event, GraphNode* node);
/* Segment 15 = image, then a branch to list (an end of list when list cannot be resolved); the end written. */
Gfx* VsScene_WriteSegmentBranch(Gfx* gfx, void* image, uintptr_t list);

/* ---- Trainer panel and award models ---- */
s32 VsPanel_SelectTitleRound(s32 event, GraphNode* node);
s32 VsPanel_PortraitCallback(s32 event, GraphNode* node);
s32 VsPanel_TitleTextCallback(s32 event, GraphNode* node);
s32 VsPanel_NameTextCallback(s32 event, GraphNode* node);
s32 VsPanel_IconCallback(s32 event, GraphNode* node);
s32 VsPanel_NicknameCallback(s32 event, GraphNode* node);
s32 BadgeSparkle_SelectRoundColor(s32 event, GraphNode* node);
s32 BadgeCap_DrawRedBadgeRing(s32 event, GraphNode* node);
s32 BadgeCap_DrawRedBadgeEdge(s32 event, GraphNode* node);
s32 BadgeCap_DrawSilverBadgeRing(s32 event, GraphNode* node);
s32 BadgeCap_DrawSilverBadgeEdge(s32 event, GraphNode* node);
s32 BadgeCap_DrawGoldBadgeRing(s32 event, GraphNode* node);
s32 BadgeCap_DrawGoldBadgeEdge(s32 event, GraphNode* node);
Gfx* BadgeCap_BuildBadgeTextureDL(Gfx* gfx, uintptr_t mesh, u8* texture, s32 shiftS, s32 shiftT, s32 scaleS,
                                  s32 scaleT);

/* ---- 3D title words (port) ---- */
typedef struct PortSlotSearch {
    const u32* dls;
    s32 count;
    s32 found;
    Port3DTextSlot* slots;
} PortSlotSearch;

extern u32 sPortTitleBattle[3];
extern u32 sPortTitleNumber[7];
extern u32 sPortTitleSemifinal[7];
extern u32 sPortTitleFinalBattle[8];
extern u32 sPortChampion[7];
extern u32 sPortWin[2];
extern u32 sPortLose[2];
extern s32 sPortCapShifted[2];

void VsScene_PortFindGlyphs(GraphNode* node, f32 x, f32 y, f32 z, f32 sx, f32 sy, f32 sz, PortSlotSearch* search);
/* Searches a fresh list in a layout from the origin at scale 1; 1 when every glyph was found exactly once. */
s32 VsScene_PortSearchWord(GraphNode* root, const u32* dls, s32 count, Port3DTextSlot* slots);
/* Replaces the words of round r (title), the award (champion) and the results (win, lose) where every glyph is
 * found exactly once. */
void VsScene_PortTranslateWords(s32 round, GraphNode* title, GraphNode* award, GraphNode* result);
void PortRegisterWordArrays_fragments_vs_scene_vs_scene_c(void);

#ifdef __cplusplus
}

namespace VsScene {
// The scene's side records, texts and the badge scroll back to a fresh load.
void Reset();
} // namespace VsScene
#endif

#endif
