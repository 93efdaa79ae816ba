#ifndef GAME_SPECIES025_REWARD_H
#define GAME_SPECIES025_REWARD_H

/* The Species025 move reward (fragment010): after a cup win whose team came from a cartridge, the first Species025
 * of that cartridge's party is offered move 57 (forgetting a move when it knows four), and the party is written
 * back to the cartridge. Game-state thread only. */

#include "game/records/session_context.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
#include "game/records/battle_crin_compare.h"
#include "game/scene/display_object_compare.h"

#include <algorithm>
#include <iterator>
#endif

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPECIES025_FORGOT_TEXT 120
#define SPECIES025_PARTY 6
#define SPECIES025_CURSOR_W 24
#define SPECIES025_CURSOR_H 14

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

// The overlay's texts (ROM data), by console address. Each is reached through the data lifting when it is drawn;
// one that leads to no lifted text is not drawn.
struct Species025RewardTexts {
    u32 textCongratulations = 0;
    u32 textMove057Reward = 0;
    u32 textTeachMove057Prompt = 0;
    u32 textStopLearningMove057Prompt = 0;
    u32 textMove057NotLearned = 0;
    u32 textWantsToLearnMove057 = 0;
    u32 textFourMovesAlready = 0;
    u32 textForgetMovePrompt = 0;
    u32 textGiveUpMove057Prompt = 0;
    u32 textWhichMoveToForget = 0;
    u32 textForgetCountdown = 0;
    u32 textForgetCountdownEnd = 0;
    u32 textForgotMoveFormat = 0; // printf: the forgotten move's name, then the game's name text
    u32 textAndThen = 0;
    u32 textLearnedMove057 = 0;
    u32 textTakeCareOfSpecies025 = 0;
    u32 textYes = 0;
    u32 textNo = 0;
    u32 textSaving = 0;
    u32 textSaveHelpLine1 = 0;
    u32 textSaveHelpLine2 = 0;
    u32 textSaveHelpLine3 = 0;
    u32 textSaveHelpLine4 = 0;
    u32 textDontTurnOffPower = 0;
    u32 textSaveFailed = 0;
    u32 textWrongCartridgeLine1 = 0;
    u32 textWrongCartridgeLine2 = 0;

    bool operator==(const Species025RewardTexts&) const = default;
};
extern Species025RewardTexts gSpecies025RewardTexts;

// The 3D scene (reward_scene.cpp).
struct Species025RewardSceneState {
    DisplayObject sceneObjects[4] = {}; // 0 the creature, 1-3 the question marks
    GraphNode* sceneRootNode = nullptr;
    GraphNode* species025Model = nullptr;
    GraphNode* questionMarkGeo = nullptr;
    s32 hideSpecies025WhenAnimDone = 0;
    s32 questionMarkTimer = -1; // -1 off; else the frame of the marks' timeline
    s32 sceneIdleFrames = 0;

    bool operator==(const Species025RewardSceneState& o) const {
        return std::equal(std::begin(sceneObjects), std::end(sceneObjects), std::begin(o.sceneObjects),
                          DisplayObject_Same) &&
               sceneRootNode == o.sceneRootNode && species025Model == o.species025Model &&
               questionMarkGeo == o.questionMarkGeo && hideSpecies025WhenAnimDone == o.hideSpecies025WhenAnimDone &&
               questionMarkTimer == o.questionMarkTimer && sceneIdleFrames == o.sceneIdleFrames;
    }
};
extern Species025RewardSceneState gSpecies025RewardScene;

// What the step on screen draws (reward_messages.cpp).
struct Species025RewardMessageBox {
    const char* text = nullptr; // the box's text (the new one while it scrolls in)
    bool arrow = false;
    s32 scrollY = 0; // the old text's y while the new one scrolls in under it
    s32 growStep = 0;
    s32 cursor = 0;
    s32 status = 0;

    bool operator==(const Species025RewardMessageBox&) const = default;
};
struct Species025RewardMessages {
    Species025RewardMessageBox message;
    const char* shownText = nullptr; // the text in the message box before the next one scrolls in
    s32 nextArrowBlink = 0;          // blink phase 0-60 of the "next" arrow

    bool operator==(const Species025RewardMessages&) const = default;
};
extern Species025RewardMessages gSpecies025RewardMessages;

// The sequence (species025_reward.cpp).
struct Species025RewardState {
    SessionContext* sessionContext = nullptr;
    BattleCrin cartParty[SPECIES025_PARTY] = {};
    s32 cartPartyCount = 0;
    BattleCrin* species025PartyCrin = nullptr;
    char forgotMoveText[SPECIES025_FORGOT_TEXT] = {};

    bool operator==(const Species025RewardState&) const = default;
};
extern Species025RewardState gSpecies025Reward;

namespace Species025Reward {
void Reset();
// The scene's objects and timelines back to a fresh overlay load.
void ResetScene();
} // namespace Species025Reward
#endif

#endif
