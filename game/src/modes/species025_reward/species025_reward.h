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

/* Texts of the overlay (ROM data, lifted), by role; a null text is not drawn. */
typedef struct Species025RewardTexts {
    const char* congratulations;
    const char* move057Reward;
    const char* teachPrompt;
    const char* stopLearningPrompt;
    const char* notLearned;
    const char* wantsToLearn;
    const char* fourMovesAlready;
    const char* forgetMovePrompt;
    const char* giveUpPrompt;
    const char* whichMoveToForget;
    const char* forgetCountdown;
    const char* forgetCountdownEnd;
    const char* forgotMoveFormat; /* printf: the forgotten move's name, then the game's name text */
    const char* andThen;
    const char* learnedMove057;
    const char* takeCare;
    const char* yes;
    const char* no;
    const char* saving;
    const char* saveHelp[4];
    const char* dontTurnOffPower;
    const char* saveFailed;
    const char* wrongCartridge[2];
    const char* nameText; /* the game's name text the format takes second */
} Species025RewardTexts;

extern Species025RewardTexts gSpecies025RewardTexts;
/* The game's move names by move number - 1 (ROM data). */
extern const char* gSpecies025MoveNames[256];

/* How the reward meets the display: opening and closing its stage, reading the controllers, drawing and handing
 * over one frame (the step's panel and texts drawn by draw), and the fatal-error screen of a cartridge that cannot
 * be written. Tests put scripted ones in; null restores the scene's own. */
typedef struct Species025RewardFrames {
    void (*openScene)(void);
    void (*closeScene)(void);
    void (*poll)(void);
    void (*present)(void (*draw)(void), s32 polled);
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
/* Each frame: the creature's animation and the marks, then the stage drawn under the step's panels. */
void Species025Reward_UpdateScene(void);
void Species025Reward_DrawScene(void);
/* One frame of the intro camera at height n; the creature turns. */
void Species025Reward_PlaceIntroCamera(s32 n);
void Species025Reward_PlayAnimation(s32 animation);

extern SessionContext* sSessionContext;
extern BattleCrin sCartParty[SPECIES025_PARTY];
extern s32 sCartPartyCount;
extern BattleCrin* sSpecies025PartyCrin;
extern char sForgotMoveText[SPECIES025_FORGOT_TEXT];

s32 Tarvel_BonusSpecies025Reward(s32 arg, intptr_t session);
s32 Species025Reward_FindSpecies025InCartParty(s32 port);
s32 Species025Reward_CountKnownMoves(void);
s32 Species025Reward_ConfirmYesNoPrompt(const char* question);
s32 Species025Reward_SelectMoveToForget(const char* prompt);
s32 Species025Reward_ShowIntroAndConfirm(void);
s32 Species025Reward_ResolveMoveSlot(void);
void Species025Reward_TeachMove057ToSpecies025(s32 slot);
/* 1 once the party is on the cartridge; 0 after GAME_CARTRIDGE_WRITE_TRIES failed commits (the cartridge keeps
 * its old save, the fatal-error screen follows). */
s32 Species025Reward_SaveToCartridge(s32 port);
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
