#ifndef GAME_SPECIES025_REWARD_H
#define GAME_SPECIES025_REWARD_H

/* The Species025 move reward (fragment010): after a cup win whose team came from a cartridge, the first Species025
 * of that cartridge's party is offered move 57 (forgetting a move when it knows four), and the party is written
 * back to the cartridge. Game-state thread only. */

#include "game/records/session_context.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPECIES025_FORGOT_TEXT 120
#define SPECIES025_PARTY 6
#define SPECIES025_CURSOR_W 24
#define SPECIES025_CURSOR_H 14

/* ---- The overlay's texts (ROM data), by console address ----
 * Each is reached through the data lifting when it is drawn; one that leads to no lifted text is not drawn. */
extern u32 sTextCongratulations;
extern u32 sTextMove057Reward;
extern u32 sTextTeachMove057Prompt;
extern u32 sTextStopLearningMove057Prompt;
extern u32 sTextMove057NotLearned;
extern u32 sTextWantsToLearnMove057;
extern u32 sTextFourMovesAlready;
extern u32 sTextForgetMovePrompt;
extern u32 sTextGiveUpMove057Prompt;
extern u32 sTextWhichMoveToForget;
extern u32 sTextForgetCountdown;
extern u32 sTextForgetCountdownEnd;
extern u32 sTextForgotMoveFormat; /* printf: the forgotten move's name, then the game's name text */
extern u32 sTextAndThen;
extern u32 sTextLearnedMove057;
extern u32 sTextTakeCareOfSpecies025;
extern u32 sTextYes;
extern u32 sTextNo;
extern u32 sTextSaving;
extern u32 sTextSaveHelpLine1;
extern u32 sTextSaveHelpLine2;
extern u32 sTextSaveHelpLine3;
extern u32 sTextSaveHelpLine4;
extern u32 sTextDontTurnOffPower;
extern u32 sTextSaveFailed;
extern u32 sTextWrongCartridgeLine1;
extern u32 sTextWrongCartridgeLine2;

/* The screen's other 2D data of the ROM image, by console address (through the data lifting); a list or picture
 * that resolves to nothing is left out. */
typedef struct Species025RewardArt {
    uintptr_t setup2dDL; /* the 2D set-up and restore lists around the cursor picture */
    uintptr_t restoreDL;
    u32 cursorPicture; /* 24 x 14, RGBA16 */
    u32 moveNames;     /* the game's move-name table: one text a move, move m at m - 1 */
    u32 nameText;      /* the game's name text that sTextForgotMoveFormat takes second */
} Species025RewardArt;
extern Species025RewardArt gSpecies025RewardArt;

/* How the reward meets the display: opening and closing its stage, reading the controllers, drawing and handing
 * over one frame (the scene, then the step's panels and texts drawn by draw), and the fatal-error screen of a
 * cartridge that cannot be written. Tests put scripted ones in; null restores the scene's own. */
typedef struct Species025RewardFrames {
    void (*openScene)(void);
    void (*closeScene)(void);
    void (*poll)(void);
    void (*present)(void (*draw)(void));
    void (*shutdown)(s32 port, s32 messageId);
} Species025RewardFrames;
void Species025Reward_SetFrames(const Species025RewardFrames* frames);
/* 1 while the step on screen waits for the player's answer; the text in its message box. */
s32 Species025Reward_IsWaitingForInput(void);
const char* Species025Reward_ShownText(void);

/* ---- The 3D scene (reward_scene.cpp) ---- */

/* An overlay the scene loads beside its own; a range left 0 is not loaded. */
typedef struct Species025RewardOverlay {
    s32 slot;
    uintptr_t romStart;
    uintptr_t romEnd;
} Species025RewardOverlay;

/* The scene's data of the ROM image (lifted); a layout or curve left 0 is not drawn or bound. */
typedef struct Species025RewardSceneData {
    Species025RewardOverlay flames, reward;
    uintptr_t sharedAsset[2];
    uintptr_t sceneLayout;        /* its first child is the camera */
    uintptr_t questionMarkLayout; /* one mark, shown three times */
    uintptr_t markCurve;
} Species025RewardSceneData;
extern Species025RewardSceneData gSpecies025RewardSceneData;

/* 0 the creature, 1-3 the question marks. */
extern DisplayObject sSceneObjects[4];
extern GraphNode* sSceneRootNode;
extern GraphNode* sSpecies025Model;
extern GraphNode* sQuestionMarkGeo;
extern s32 sHideSpecies025WhenAnimDone;
/* -1 off; else the frame of the marks' timeline. */
extern s32 sQuestionMarkTimer;

void Species025Reward_LoadScene(const BattleCrin* record);
void Species025Reward_SetupScene(void);
void Species025Reward_SetupQuestionMarkModel(s32 mark, s32 x, s32 y, s16 rotationZ);
void Species025Reward_UpdateSpecies025Animation(void);
void Species025Reward_UpdateQuestionMarks(void);
s32 Species025Reward_SpinSunburst(s32 event, GraphNode* node);
/* Each frame: the scene-graph frame counter, the creature's animation and the marks; then the stage drawn under
 * the step's panels. */
void Species025Reward_UpdateScene(void);
void Species025Reward_DrawScene(void);
/* One frame of the intro camera at height n; the creature turns. */
void Species025Reward_PlaceIntroCamera(s32 n);
void Species025Reward_PlayAnimation(s32 animation);
void Species025Reward_PlayEventTrack(s32 track);

/* ---- Frames and messages (reward_frames.cpp, reward_messages.cpp) ---- */

/* The text in the message box before the next one scrolls in. */
extern const char* sShownText;
/* Blink phase 0-60 of the "next" arrow. */
extern s32 sNextArrowBlink;

void Controller_PollInputs(void);
/* A frame of the scene without the controller read; 0. */
s32 Species025Reward_RenderFrame(void);
void Species025Reward_ShowTextForFrames(const char* text, s32 frames);
void Species025Reward_ShowTextWaitForA(const char* text, s32 showArrow);
void Species025Reward_ScrollTextIn(const char* text);
/* 1 yes, 0 no. */
s32 Species025Reward_ConfirmYesNoPrompt(const char* question);
/* The slot 0-3 to forget, or -1 when the player cancels. */
s32 Species025Reward_SelectMoveToForget(const char* prompt);
void Species025Reward_DrawTextBoxPanel(s32 x, s32 y, s32 w, s32 h);
void Species025Reward_DrawSelectionCursor(s32 x, s32 y);
void Species025Reward_DrawBlinkingNextArrow(s32 x, s32 y);
/* The arrow's alpha at a blink phase. */
s32 Species025Reward_NextArrowAlpha(s32 phase);
/* One frame: 0 saving, 1 cartridge pulled, 2 not written, 3 another cartridge. */
void Species025Reward_ShowSaveStatusScreen(s32 status);
/* The text of an overlay text's console address, or null when it leads to no lifted text. */
const char* Species025Reward_Text(u32 address);
/* The game's name of a move 1-165, or null. */
const char* Species025Reward_MoveName(u8 move);

/* ---- The sequence (species025_reward.cpp) ---- */

extern SessionContext* sSessionContext;
extern BattleCrin sCartParty[SPECIES025_PARTY];
extern s32 sCartPartyCount;
extern BattleCrin* sSpecies025PartyCrin;
extern char sForgotMoveText[SPECIES025_FORGOT_TEXT];

s32 Tarvel_BonusSpecies025Reward(s32 arg, intptr_t session);
s32 Species025Reward_FindSpecies025InCartParty(s32 port);
s32 Species025Reward_CountKnownMoves(void);
void Species025Reward_PlayIntroCamera(void);
s32 Species025Reward_ShowIntroAndConfirm(void);
s32 Species025Reward_ResolveMoveSlot(void);
void Species025Reward_TeachMove057ToSpecies025(s32 slot);
/* 1 once the party is on the cartridge; 0 after GAME_CARTRIDGE_WRITE_TRIES failed commits (the cartridge keeps
 * its old save, the fatal-error screen follows). */
s32 Species025Reward_SaveToCartridge(s32 port);
void Species025Reward_ShowSuccessEnding(void);
void Species025Reward_ShowDeclinedEnding(void);
/* The forgotten move's line, bounded to the buffer and noted for translation. */
void Species025Reward_FormatForgotMove(char* buffer, size_t size, const char* format, ...);
void Species025Reward_RunSequence(void);

#ifdef __cplusplus
}

namespace Species025Reward {
void Reset();
// The scene's objects and timelines back to a fresh overlay load.
void ResetScene();
} // namespace Species025Reward
#endif

#endif
