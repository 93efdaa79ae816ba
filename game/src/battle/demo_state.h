#ifndef GAME_BATTLE_DEMO_STATE_H
#define GAME_BATTLE_DEMO_STATE_H

/* The state the unattended battles share: the attract script and its two scripted pads (mode 5, and the demo
 * battle's script counters), and the demo record of the demo battle (modes 9 and 10), the demo cut (mode 11), the
 * showcase (mode 7) and their HUD texts. The participants' set-up resets it at a battle's start; the modes live in
 * battle/scene/, the texts in battle/hud/. Game-state thread only. */

#include "game/input/controller.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attract script (ROM battle data, the data lifting fills it) ---- */

#define ATTRACT_SCRIPT_RECORDS 9

typedef struct AttractScriptRecord {
    u16 frames; /* the record's frames, the one it is loaded on included; 0 holds the script */
    u16 pressed;
    u16 held;
} AttractScriptRecord;

extern AttractScriptRecord sAttractScript[ATTRACT_SCRIPT_RECORDS];

/* ---- Demo record ---- */

enum {
    DEMO_FLAG_WINDOW_SHRINKING = 0x01,
    DEMO_FLAG_SIDE0_LOADING = 0x02,
    DEMO_FLAG_SIDE1_LOADING = 0x04,
    DEMO_FLAG_CREDITS_SHOWN = 0x08,
    DEMO_FLAG_STAGE_CHANGE = 0x10,
    DEMO_FLAG_PICTURE_ONE = 0x20,
    DEMO_FLAG_PICTURE_TWO = 0x40,
    DEMO_FLAG_PICTURE_SHOWN = 0x80
};

#define DEMO_NO_CREDITS_PAGE 255

/* The demo record. Three of its fields live elsewhere: the stage and the cut number in `DemoModesState` (below), the
 * closing pictures' and the showcase nickname's alpha in `gBattleHudBoxes.battleHudNicknameAlpha`
 * (battle/hud/status_boxes.h). */
typedef struct DemoBattleState {
    u8 flags;       /* DEMO_FLAG_* */
    u8 textAlpha;   /* the credits page's alpha */
    u8 creditsPage; /* DEMO_NO_CREDITS_PAGE: none */
    s16 viewportWidth;
    s16 viewportHeight;
    f32 windowDistance;
    f32 windowTravel;
    s16 windowAngle;
    s16 textX; /* the credits page's anchor */
    s16 textY;
    u16 stageFrames;
    u16 recordFrames[2]; /* frames since each side's last script record */
#ifdef __cplusplus
    bool operator==(const DemoBattleState&) const = default;
#endif
} DemoBattleState;

/* The demo move's set-up for the acting participant (scene modes 9 and 10): the turn flow runs it before each
 * demo action, the demo battle's Start before the turn. */
void DemoBattle_SetupDemoMove(void);

/* As at a battle's start: no flags, no credits page, stage 0, counters and both scripts at their start. */
void DemoBattle_ResetState(void);

#ifdef __cplusplus
}

struct ActiveVorplin;

/* The unattended modes' state; the demo cut's (battle/scene/demo_cuts.h) too. */
struct DemoModesState {
    /* One scripted pad per side; only the pressed and held words are used. */
    Controller attractPads[2] = {};
    /* Per side: the next record and the frames left of the current one (the demo battle's scripts use them too). */
    s32 attractScriptIndex[2] = {};
    s32 attractScriptFramesLeft[2] = {};
    /* The attract move pair drawn last (0 at program start, as the console's zeroed data). */
    s32 attractLastPair = 0;
    /* No credits page until the credits start: the first page shown is page 0. */
    DemoBattleState demoBattleState = {.creditsPage = DEMO_NO_CREDITS_PAGE};
    /* The demo cut's participant shown (side 0's) and its fade level. */
    ActiveVorplin* featuredVorplin = nullptr;
    s32 cutFadeAlpha = 0;
    /* The demo's cut number and stage byte (the demo flow sets them; the state rows read them). */
    s32 battleDemoCut = 0;
    u8 battleDemoStage = 0;
    bool operator==(const DemoModesState&) const = default;
};
extern DemoModesState gDemoModes;
#endif

#endif
