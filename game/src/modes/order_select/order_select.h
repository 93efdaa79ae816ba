#ifndef GAME_ORDER_SELECT_H
#define GAME_ORDER_SELECT_H

/* The order select screen (fragment005): before each battle round every trainer of the round, human or COM, picks
 * which creatures of their roster go into battle and in which order, each on a panel of their own, and the order is
 * written into the session's rosters. A COM trainer's panel is driven by a scripted controller so that it visibly
 * picks like a human. The panels' rules and input are order_select_panels.cpp, the drawing order_select_draw.cpp.
 * Game-state thread only. */

#include "game/input/controller.h"
#include "game/records/session_context.h"
#include "game/ui/vorp_icon.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORDER_SELECT_MAX_PANELS 4
#define ORDER_SELECT_MAX_PICKS 6
#define ORDER_SELECT_SIDEBARS 2
#define ORDER_SELECT_ICON_SLOTS 24
#define ORDER_SELECT_ICON_SIZE 40
#define ORDER_SELECT_COM_SCRIPT_STEPS 38
#define ORDER_SELECT_COM_SCRIPTS 7

/* OrderSelectPanel.state */
enum { ORDER_PANEL_PICKING = 0, ORDER_PANEL_CONFIRM = 1, ORDER_PANEL_LEVEL_SUM = 2, ORDER_PANEL_READY = 3 };

/* A sidebar ball slot that shows the unused-slot marker (cup rules take three balls). */
#define ORDER_SIDEBAR_MARKER ((s8)-1)

typedef struct OrderSelectPanel {
    s8 panelIndex; /* also the base of its icon slots: slot = panelIndex + 4 x candidate */
    s8 controllerPort;
    s8 partnerPanelIndex; /* -1 for a single trainer */
    s8 sidebarTeam;       /* the battle side */
    s8 state;             /* ORDER_PANEL_* */
    s8 redrawFrames;
    s8 popupEraseFrames;
    s8 readyBlinkTimer; /* 0-60 */
    s8 highlightPicks;  /* R held */
    s8 confirmCursor;   /* 0 yes, 1 no */
    s8 pickCount;
    s8 pickedSlots[ORDER_SELECT_MAX_PICKS];
    s16 x;
    s16 y;
    s8 candidateCount; /* 0-6 */
    BattleCrin* candidates;
    TeamRoster* roster;
#ifdef __cplusplus
    bool operator==(const OrderSelectPanel&) const = default;
#endif
} OrderSelectPanel;

typedef struct OrderSidebarIcons {
    s8 iconCount;
    s8 isCom;
    s8 slotIcons[ORDER_SELECT_MAX_PICKS]; /* 0 empty, -1 marker, else (port + 1) << 4 | frame 0-3 */
    s8 slotIconGrowth[ORDER_SELECT_MAX_PICKS];
    s8 firstPort;
    s8 secondPort; /* -1 for a single trainer */
#ifdef __cplusplus
    bool operator==(const OrderSidebarIcons&) const = default;
#endif
} OrderSidebarIcons;

/* One step of a COM order script: frames until the next step is read (0 ends the script), buttons pressed for one
 * frame. */
typedef struct OrderComScriptStep {
    u16 frames;
    u16 buttons;
} OrderComScriptStep;

/* ---- Overlay data (ROM, lifted) ---- */
extern OrderComScriptStep sPortComOrderScripts[ORDER_SELECT_COM_SCRIPT_STEPS];
/* By the number of picks the COM makes (0-6): its script's first step in the pool. */
extern OrderComScriptStep* sComScriptStarts[ORDER_SELECT_COM_SCRIPTS];
/* Per controller port: the frame colour of its panels and the fill colour of its icons (RGBA5551). */
extern u16 sPortBorderColors[4];

/* ---- Screen state, reset on every entry and whole with the rest of the game's (the tables above are the game's
 * data, kept across resets) ---- */
struct OrderSelectState {
    OrderSelectPanel orderPanels[ORDER_SELECT_MAX_PANELS] = {};
    s32 orderPanelCount = 0;
    OrderSidebarIcons orderSidebars[ORDER_SELECT_SIDEBARS] = {};
    SessionContext* orderSession = nullptr;
    s16 orderRedrawFrames = 0;
    s16 instructionScroll = 0;
    Controller comController = {};
    s32 comScriptPos = 0;
    s32 comScriptWait = 0;
    VorpIconRenderer* orderIconRenderer = nullptr;
    bool operator==(const OrderSelectState&) const = default;
};
extern OrderSelectState gOrderSelect;

/* ---- Entry and frame ---- */
s32 BattleMenu_RunOrderSelectScreen(s32 arg, intptr_t session);
s32 BattleMenu_UpdateOrderSelect(u8 fadeMode);

/* ---- Panels and rules ---- */
void BattleMenu_InitOrderSelectPanels(SessionContext* session);
void BattleMenu_AddOrderSelectPanel(s16 x, s16 y, TeamRoster* roster, s8 sidebarTeam, s8 partnerPanelIndex);
void BattleMenu_InitOrderSidebar(OrderSidebarIcons* sidebar, const BattleSide* side, s32 ruleCategory);
/* 1 when the panel is ready (never while fading). */
s32 BattleMenu_UpdateOrderSelectPanel(u8 fadeMode, OrderSelectPanel* panel);
void BattleMenu_HandleOrderSelectPanel_PartyInput(const Controller* controller, OrderSelectPanel* panel);
void BattleMenu_HandleOrderSelectPanel_ConfirmInput(const Controller* controller, OrderSelectPanel* panel);
void BattleMenu_HandleLevelSumNoticeInput(const Controller* controller, OrderSelectPanel* panel);
void BattleMenu_PickOrderSlot(OrderSelectPanel* panel, s32 slot);
void BattleMenu_UndoSelections(OrderSelectPanel* panel);
s32 BattleMenu_IsSlotAlreadySelected(const OrderSelectPanel* panel, s32 slot);
s32 BattleMenu_RequiredPicks(const OrderSelectPanel* panel);
s32 BattleMenu_IsOrderComplete(const OrderSelectPanel* panel);
s32 BattleMenu_OrderExceedsLevelSumLimit(const OrderSelectPanel* panel);
s32 BattleMenu_IsComPanel(const OrderSelectPanel* panel);
void BattleMenu_AddSidebarPickBall(s32 sidebarTeam, s32 controllerPort);
void BattleMenu_ShrinkSidebarPickBalls(s32 sidebarTeam);
void BattleMenu_FeedScriptedComOrderInput(void);
void BattleMenu_CommitOrderSelection(void);
void BattleMenu_AppendUnpickedSlots(s8* order, s32 count);
void BattleMenu_SetLeadTagTeamMember(BattleSide* side, const OrderSidebarIcons* sidebar);

/* ---- Drawing ---- */
void BattleMenu_DrawBottomActionButtons(void);
void BattleMenu_DrawOrderSelectPanel(OrderSelectPanel* panel);
void BattleMenu_DrawTeamOrderSidebarTeam0(OrderSidebarIcons* sidebar);
void BattleMenu_DrawTeamOrderSidebarTeam1(OrderSidebarIcons* sidebar);
/* The side's badge (COM, player or pair) and its height; null when the game has none (a single human on port 3). */
u8* BattleMenu_SidebarBadge(const OrderSidebarIcons* sidebar, s32* height);
/* One ball slot's animation step; the frame to draw, or -1 for nothing (empty or gone). */
s32 BattleMenu_StepSidebarPickBall(OrderSidebarIcons* sidebar, s32 slot);
void BattleMenu_DrawScrollingInstructionPanel(void);
/* The ready text's alpha at blink phase t (0-60). */
s32 BattleMenu_ReadyBlinkAlpha(s32 t);

#ifdef __cplusplus
}

namespace OrderSelect {
// The screen's state and the COM script's position back to a fresh load.
void Reset();
// The scrolling instruction text forgotten, as at program start; a visit of the screen keeps it.
void ResetInstructionText();
} // namespace OrderSelect
#endif

#endif
