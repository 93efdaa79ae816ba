#ifndef GAME_VS_SCENE_H
#define GAME_VS_SCENE_H

/* The versus scene (fragment013) around each battle round: its side records, the results board's steps and node
 * callbacks (vs_results_board.cpp), the trainer panel's and award models' node callbacks (vs_panel_callbacks.cpp)
 * and the port's search for the glyph nodes of the 3D title words (vs_glyphs.cpp). Game-state thread only. */

#include "game/modes/tournament/tournament.h"
#include "game/records/session_context.h"
#include "game/scene/geo_node.h"
#include "game/ui/image_grid.h"
#include "liblumo/libhexos/hexos_types.h"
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
#ifdef __cplusplus
    bool operator==(const VsSceneSide&) const = default;
#endif
} VsSceneSide;

/* ---- Overlay data (ROM, lifted): console addresses of the lists the callbacks branch to ---- */
/* Data the game never writes, outside the scene's record. */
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
/* The board's list writers: segment 15 = image, then its node's list; the end written. */
Gfx* VsResults_WritePortraitGfx(Gfx* gfx, void* image);
Gfx* VsResults_WriteRowIconGfx(Gfx* gfx, void* image);
Gfx* VsResults_WriteGridIconGfx(Gfx* gfx, void* image);
Gfx* VsResults_WriteHpBarGfx(Gfx* gfx, void* image);

/* ---- Trainer panel and award models ---- */
s32 VsPanel_SelectTitleRound(s32 event, GraphNode* node);
s32 VsPanel_PortraitCallback(s32 event, GraphNode* node);
s32 VsPanel_TitleTextCallback(s32 event, GraphNode* node);
s32 VsPanel_NameTextCallback(s32 event, GraphNode* node);
s32 VsPanel_IconCallback(s32 event, GraphNode* node);
s32 VsPanel_NicknameCallback(s32 event, GraphNode* node);
/* The panel's list writers: segment 15 = image, then the portrait or icon list; the end written. */
Gfx* VsPanel_WritePortraitGfx(Gfx* gfx, void* image);
Gfx* VsPanel_WriteIconGfx(Gfx* gfx, void* image);
s32 BadgeSparkle_SelectRoundColor(s32 event, GraphNode* node);
s32 BadgeCap_DrawRedBadgeRing(s32 event, GraphNode* node);
s32 BadgeCap_DrawRedBadgeEdge(s32 event, GraphNode* node);
s32 BadgeCap_DrawSilverBadgeRing(s32 event, GraphNode* node);
s32 BadgeCap_DrawSilverBadgeEdge(s32 event, GraphNode* node);
s32 BadgeCap_DrawGoldBadgeRing(s32 event, GraphNode* node);
s32 BadgeCap_DrawGoldBadgeEdge(s32 event, GraphNode* node);
Gfx* BadgeCap_BuildBadgeTextureDL(Gfx* gfx, uintptr_t mesh, u8* texture, s32 shiftS, s32 shiftT, s32 scaleS,
                                  s32 scaleT);

/* ---- The scene (vs_scene_run.cpp, vs_results_play.cpp, vs_round_steps.cpp) ---- */

enum { VS_SCENE_PRE_BATTLE = 0, VS_SCENE_FREE_BATTLE_RESULTS = 1, VS_SCENE_TOURNAMENT_RESULTS = 2 };

/* An overlay the scene loads beside its own; a range left 0 is not loaded (its layouts and callbacks are then
 * missing and not drawn). */
typedef struct VsSceneOverlay {
    s32 slot;
    uintptr_t romStart;
    uintptr_t romEnd;
#ifdef __cplusplus
    bool operator==(const VsSceneOverlay&) const = default;
#endif
} VsSceneOverlay;

/* The camera's two flights, each an eye and a target path (index 0 free battle, 1 tournament). */
typedef struct VsSceneFlight {
    Key80027168* eye[2];
    Key80027168* target[2];
#ifdef __cplusplus
    bool operator==(const VsSceneFlight&) const = default;
#endif
} VsSceneFlight;

/* The scene's data of the ROM image (lifted); an address or pointer left 0 is skipped, so the scene still runs its
 * frames, sounds and session effects without it. */
typedef struct VsSceneData {
    VsSceneOverlay flames, room, reveal, results, award;
    VsSceneOverlay backgrounds[4];
    VsSceneOverlay titles[3]; /* rounds 1-6, 7, 8 */
    uintptr_t sharedAsset[2];
    uintptr_t trainerArchive[2];
    uintptr_t roomLayouts[4];
    uintptr_t screenLayout;
    uintptr_t titleLayouts[3];
    uintptr_t revealLayout, resultLayout, awardLayout, badgeLayout;
    uintptr_t roomCurve;
    uintptr_t titleCurves[3];
    uintptr_t revealCurve, tagRevealCurve;
    uintptr_t winCurve, loseCurve, resultEventTrack;
    uintptr_t awardCurves[TOURNAMENT_ROUND_TABLE], badgeCurves[TOURNAMENT_ROUND_TABLE]; /* by round */
    VsSceneFlight flyIn, flyOut;
    uintptr_t backgroundPictures[4]; /* kinds 1-3 */
    u8* crossTexture;                /* 64 x 64, 4-bit intensity */
    uintptr_t setup2dDL, restoreDL;
    u8* cursorPicture; /* 24 x 14 RGBA16 */
    u8 promptTop[3], promptBottom[3];
    const char* promptQuestion;
    const char* promptOptions[2];
    const char* promptMessages[3];
#ifdef __cplusplus
    bool operator==(const VsSceneData&) const = default;
#endif
} VsSceneData;

/* How the scene meets the display and the overlay loader: set-up and tear-down of the set (entry steps 4-7 and 10),
 * reading the controllers, drawing and handing over one frame, frames of the bare stage, and the call of the
 * round's opponent overlay. Tests put scripted ones in; null restores the scene's own. */
typedef void (*VsSceneDraw)(void);
typedef struct VsSceneFrames {
    void (*openScene)(s32 round);
    void (*closeScene)(void);
    void (*poll)(void);
    void (*present)(VsSceneDraw draw);
    void (*runFrames)(s32 count);
    void (*callOpponent)(SessionContext* session);
} VsSceneFrames;
void VsScene_SetFrames(const VsSceneFrames* frames);
/* Only the controllers: start the read, read, reset the menus' repeat; 0. */
s32 VsScene_BeginFrame(void);

s32 VsScene_Run(s32 kind, intptr_t session);
/* The round whose set a kind stages, and the room it stages it in. */
s32 VsScene_SetRound(s32 kind, const SessionContext* session);
s32 VsScene_BackgroundKind(s32 kind, const SessionContext* session, s32 round);
/* One frame: the controllers read, then draw and hand over; n such frames. */
void VsScene_PresentFrame(VsSceneDraw draw);
void VsScene_Hold(s32 frames, VsSceneDraw draw);
void VsScene_DrawFrame(void);
void VsScene_DrawFrameToImage(void);
void VsScene_DrawBackground(void);
void VsScene_AllocNameImages(void);
void VsScene_LoadGeoLayout(s32 round);
void VsScene_Play(void);
void VsScene_PrepareTeams(void);
void VsScene_LoadTeamIcons(VsSceneSide* side, s32 s);
void VsScene_PlayTitleAndRevealTeams(void);
void VsScene_ZoomIntoScreen(void);
void VsScene_ZoomOutOfScreen(void);
s32 VsScene_SetupCamera(s32 phase, GraphNode* camera);
s32 VsScene_LightFollowCameraCallback(s32 phase, GraphNode* light);
s32 VsScene_StoreNodeCallback(s32 phase, GraphNode* node);
void VsScene_PortHideParkedCap(void);

/* Results (kinds 1 and 2). */
void VsScene_PlayFreeBattleResults(void);
void VsScene_PlayTournamentResults(void);
void VsScene_LoadBroughtIcons(VsSceneSide* side, s32 s);
void VsScene_DrawHpBars(s32 percent);
void VsScene_MarkFaintedBatch(s32 batch);
void VsScene_PlayResultsBoard(void);
void VsScene_DrawFaintCross(u8* iconImage);
void VsScene_PlayWinLose(void);

/* The tournament's steps after a round's results. */
s32 Tournament_PlayBadgeAward(void);
s32 Tournament_RunContinuePrompt(void);
void Tournament_PlayNextRoundTitle(void);
/* The continue prompt's choice on screen (0 continue, 1 suspend), -1 when no prompt is up. */
s32 Tournament_PromptChoiceShown(void);
/* 1 while the prompt or the lines after suspending wait for the player. */
s32 Tournament_PromptIsUp(void);

/* ---- 3D title words (port) ---- */
typedef struct PortSlotSearch {
    const u32* dls;
    s32 count;
    s32 found;
    Port3DTextSlot* slots;
} PortSlotSearch;

/* Console addresses of each title word's lists: the game's data, never written; not run state. */
extern u32 sPortTitleBattle[3];
extern u32 sPortTitleNumber[7];
extern u32 sPortTitleSemifinal[7];
extern u32 sPortTitleFinalBattle[8];
extern u32 sPortChampion[7];
extern u32 sPortWin[2];
extern u32 sPortLose[2];

void VsScene_PortFindGlyphs(GraphNode* node, f32 x, f32 y, f32 z, f32 sx, f32 sy, f32 sz, PortSlotSearch* search);
/* Searches a fresh list in a layout from the origin at scale 1; 1 when every glyph was found exactly once. */
s32 VsScene_PortSearchWord(GraphNode* root, const u32* dls, s32 count, Port3DTextSlot* slots);
/* Replaces the words of round r (title), the award (champion) and the results (win, lose) where every glyph is
 * found exactly once. */
void VsScene_PortTranslateWords(s32 round, GraphNode* title, GraphNode* award, GraphNode* result);
void PortRegisterWordArrays_fragments_vs_scene_vs_scene_c(void);

#ifdef __cplusplus
}

#include "game/gfx/gfx_rect.h"
#include "game/math/math_compare.h"
#include "game/models/model_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/display_state.h"
#include "game/scene/display_object_compare.h"
#include "game/ui/vorp_icon.h"

#include <algorithm>

// The set the scene builds for a round: its stage, images, icon renderer and trainer archive.
struct VsSetState {
    StageContext* stage = nullptr;
    GfxImage* screenImage = nullptr;
    GfxImage* hpBars[VS_SCENE_SLOTS] = {};
    ModelLoadContext* iconLoader = nullptr;
    VorpIconRenderer* icons = nullptr;
    BinArchive* trainers = nullptr;
    Vec3f spareEye{};
    Vec3f spareTarget{};
    bool open = false;
    bool operator==(const VsSetState&) const = default;
};

// What the continue prompt's frame draws: the choice, or the three lines after suspending.
struct VsStepPrompt {
    s32 choice = -1;
    bool suspended = false;
    bool operator==(const VsStepPrompt&) const = default;
};

// The state of one overlay load of the scene, which VsSet::ResetScene gives back.
struct VsSceneLoad {
    VsSceneSide vsSides[2] = {};
    SessionContext* vsSession = nullptr;
    s32 portCapShifted[2] = {};
    VsSetState vsSet = {};
    s32 vsBackgroundKind = 0;
    s32 portCapParkedOffscreen = 0;
    DisplayObject vsStageObject = {};
    DisplayObject vsAwardObject = {};
    DisplayObject vsBadgeObject = {};
    GraphNode* vsRoomRoot = nullptr;
    GraphNode* vsScreenRoot = nullptr;
    GraphNode* vsTitleModel = nullptr;
    GraphNode* vsRevealModel = nullptr;
    GraphNode* vsResultModel = nullptr;
    GraphNode* vsAwardModel = nullptr;
    GraphNode* vsBadgeModel = nullptr;
    GraphNode* vsRoomAnimatedNode = nullptr;
    Color_RGB8 vsTextColor = {};
    // The placed models and the colour are C layouts without comparisons: compared field by field.
    bool operator==(const VsSceneLoad& o) const {
        return std::equal(vsSides, vsSides + 2, o.vsSides) && vsSession == o.vsSession &&
               portCapShifted[0] == o.portCapShifted[0] && portCapShifted[1] == o.portCapShifted[1] &&
               vsSet == o.vsSet && vsBackgroundKind == o.vsBackgroundKind &&
               portCapParkedOffscreen == o.portCapParkedOffscreen &&
               DisplayObject_Same(vsStageObject, o.vsStageObject) &&
               DisplayObject_Same(vsAwardObject, o.vsAwardObject) &&
               DisplayObject_Same(vsBadgeObject, o.vsBadgeObject) && vsRoomRoot == o.vsRoomRoot &&
               vsScreenRoot == o.vsScreenRoot && vsTitleModel == o.vsTitleModel && vsRevealModel == o.vsRevealModel &&
               vsResultModel == o.vsResultModel && vsAwardModel == o.vsAwardModel && vsBadgeModel == o.vsBadgeModel &&
               vsRoomAnimatedNode == o.vsRoomAnimatedNode && vsTextColor.r == o.vsTextColor.r &&
               vsTextColor.g == o.vsTextColor.g && vsTextColor.b == o.vsTextColor.b;
    }
};

// The scene's state, reset whole with the rest of the game's. Outside it: the frames, a seam that tests put in and
// the reset gives back to the scene's own; the lifted list addresses and badge textures and the title words' display
// lists, data the game never writes (the port registers the words once per process).
struct VsSceneState {
    VsSceneLoad scene = {};
    VsSceneData vsSceneData = {};
    s32 badgeTextureScroll = 0;
    u8 vsResultsNicknameText[VS_SCENE_NICKNAME_TEXT] = {};
    u8 vsPanelNicknameText[VS_SCENE_NICKNAME_TEXT] = {};
    s32 playDrainPercent = 100;
    GfxImage playCrossTarget = {};
    VsStepPrompt stepPrompt = {};
    bool operator==(const VsSceneState&) const = default;
};
extern VsSceneState gVsScene;

namespace VsScene {
// The scene's record back to program start and its frames back to its own.
void Reset();
} // namespace VsScene
#endif

#endif
