#ifndef GAME_HANDHELD_PLAYER_TOBIK_EMU_LOOP_H
#define GAME_HANDHELD_PLAYER_TOBIK_EMU_LOOP_H

/* The emulator thread's frame: controllers to handheld buttons, one, two or four handheld frames, one write-back
 * step, and the screens around it (fade-in, pause menu, Help & config, quit question, "could not save" recovery)
 * up to the exit code. The cartridge link is reached through TobikEmuLink, filled by the player's start. */

#include "game/handheld/player/tobik_emu_screen.h"
#include "game/handheld/player/tobik_player_launch.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Console buttons of the five choices for Start and Select. */
#define TOBIK_CHOICE_START 0x1000
#define TOBIK_CHOICE_L 0x0020
#define TOBIK_CHOICE_R 0x0010
#define TOBIK_CHOICE_C_LEFT 0x0002
#define TOBIK_CHOICE_C_DOWN 0x0004
#define TOBIK_BUTTON_C_UP 0x0008
#define TOBIK_BUTTON_C_RIGHT 0x0001
#define TOBIK_BUTTON_Z 0x2000
#define TOBIK_HANDHELD_FRAME_UNITS 17248
/* Frames the saving indicator shows after a block write starts (counted in frames whose controllers were read). */
#define TOBIK_SAVING_INDICATOR_FRAMES 10
/* Screen state of a console reset, and the frames it fades to black over before the player exits. */
#define TOBIK_STATE_CONSOLE_RESET 6
#define TOBIK_RESET_FADE_FRAMES 20

/* Results of one emulation frame. */
enum {
    TOBIK_FRAME_OK = 0,
    TOBIK_FRAME_PAUSE = 1,
    TOBIK_FRAME_LINK_READ = -1,
    TOBIK_FRAME_LINK_WRITE = -2,
    TOBIK_FRAME_CHECK = -3,
    TOBIK_FRAME_STOPPED = -100
};
/* Answers of the write-back step. */
enum { TOBIK_WB_IDLE = 0, TOBIK_WB_STARTED = 1, TOBIK_WB_BUSY = 2, TOBIK_WB_ERROR = -1 };
/* Answers of the stream step. */
enum { TOBIK_STREAM_RUNNING = 0, TOBIK_STREAM_DONE = 1, TOBIK_STREAM_OFF = 2, TOBIK_STREAM_ERROR = -1 };

/* What the frame loop asks of the cartridge link and the console (the I/O thread's requests). */
typedef struct TobikEmuLink {
    void* ctx;
    s32 (*streamStep)(void* ctx);        /* TOBIK_STREAM_* */
    s32 (*writeBackStep)(void* ctx);     /* TOBIK_WB_*, blocks 0-4 kept clean first */
    s32 (*hasUnsavedBlocks)(void* ctx);  /* changed battery-RAM blocks remain */
    s32 (*ioIdle)(void* ctx);            /* no request in flight */
    void (*postStatusCheck)(void* ctx);  /* request 8 without waiting */
    s32 (*checkConnection)(void* ctx);   /* request 8 and wait: -1 error, else 0 */
    s32 (*cartridgeInserted)(void* ctx); /* 1 in, 0 out */
    s32 (*reidentify)(void* ctx);        /* 0 same cartridge */
    s32 (*verifyBlocks)(void* ctx);      /* 0 the written-back blocks match */
    s32 (*channelError)(void* ctx);      /* the port's channel is in error */
    s32 (*probeFailed)(void* ctx);       /* the last failure was a cartridge check */
    void (*powerOff)(void* ctx);
    u16 (*readButtons)(void* ctx); /* the console pad's held buttons */
    void (*playSound)(void* ctx, s32 id);
    void (*setMenuSound)(void* ctx, s32 on);
    void (*bootStep)(void* ctx);    /* boot countdown and the restored ROM bytes */
    s32 (*consoleReset)(void* ctx); /* the scheduler's reset countdown: 0, or 1 and up once a reset is announced */
    void (*blackVideo)(void* ctx);
#ifdef __cplusplus
    bool operator==(const TobikEmuLink&) const = default;
#endif
} TobikEmuLink;

/* The flash guard: keeps the normal palette during fast flashing at speeds 2 and 4. */
typedef struct TobikFlashGuard {
    u8 state; /* 0-6 */
    s32 hold;
#ifdef __cplusplus
    bool operator==(const TobikFlashGuard&) const = default;
#endif
} TobikFlashGuard;

typedef struct TobikEmuLoop {
    TobikEmuState* emu;
    TobikEmuScreen* screen;
    TobikEmuLink link;
    u8 screenState;
    s32 lastResult;
    s32 fadeCounter;
    u8 fade;
    u8 menuCursor;
    u8 configCursor; /* bits 0-2 the choice, bit 3 the row */
    s8 slide;        /* 0 to -6 */
    s32 reinsertCounter;
    u8 quit;
    s32 exitCode;
    u8 choices[2]; /* Start and Select, 0-4 */
    u16 startMask;
    u16 selectMask;
    u16 held;
    u16 prevHeld;
    u8 pendingPick; /* 1 + the pause-menu item picked, applied once every button is up */
    u8 quitYes;
    u8 speedFactor;
    u8 streaming;
    u32 frameCount;
    TobikFlashGuard guard;
    /* The frame's task record for the composition. */
    const u16* taskStrip;
    s32 taskStripRow;
    u8 taskFade;
#ifdef __cplusplus
    bool operator==(const TobikEmuLoop&) const = default;
#endif
} TobikEmuLoop;

/* ---- Rules ---- */
/* Start's and Select's choices from a launch buttonConfig (invalid: START and L); 1 when it was valid. */
s32 TobikEmu_DecodeButtonConfig(s16 buttonConfig, u8* start, u8* select);
s16 TobikEmu_EncodeButtonConfig(u8 start, u8 select);
u16 TobikEmu_ChoiceButton(s32 choice);
/* The speed after the speed button at an unlock tier (tier 0 keeps 1). */
u8 TobikEmu_NextSpeed(u8 speed, u8 tier);
/* The handheld's buttons for held console buttons. */
u32 TobikEmu_MapButtons(u16 held, u16 startMask, u16 selectMask);
/* One step of the flash guard after a handheld frame: the BGP value to keep. */
u8 TobikEmu_FlashGuardStep(TobikFlashGuard* guard, u8 bgp, s32 speed);

/* ---- The frame ---- */
void TobikEmu_LoopInit(TobikEmuLoop* loop, TobikEmuState* emu, TobikEmuScreen* screen, const TobikEmuLink* link,
                       s16 buttonConfig);
s32 TobikEmu_UpdateFrame(TobikEmuLoop* loop);
/* One console frame; 1 once the loop has exited (exitCode set), else 0. */
s32 TobikEmu_StepScreens(TobikEmuLoop* loop);
/* Draws the open menu or recovery screen over image (320x240). */
void TobikEmu_DrawScreens(TobikEmuLoop* loop, u16* image);
/* The console picture of this frame into image: the handheld in its frame picture, the strip and the screens. */
void TobikEmu_ComposeFrame(TobikEmuLoop* loop, u16* image);
s16 TobikEmu_LoopButtonConfig(const TobikEmuLoop* loop);

#ifdef __cplusplus
}
#endif

#endif
