#ifndef GAME_TOBIK_PLAYER_LAUNCH_H
#define GAME_TOBIK_PLAYER_LAUNCH_H

/* The Tobik Player's launch: the emulator and output threads, the block they share with the game thread and the
 * exit code the emulator hands back. TobikPlayer_Start, TobikPlayer_WaitForExit and TobikPlayer_Stop (declared
 * with the launch parameters in game/handheld/tobik_standins.h) are defined here. */

#include "game/handheld/tobik_standins.h"
#include "game/runtime/scheduler.h"
#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Exit codes (posted to the block's exit queue, returned by TobikPlayer_WaitForExit) ---- */
#define TOBIK_EXIT_QUIT 0   /* the player quit, or the console was reset */
#define TOBIK_EXIT_LINK 1   /* link failure, unknown cartridge, could not save with no retry */
#define TOBIK_EXIT_CHECK 2  /* a cartridge check failed (probe, identity) */
#define TOBIK_EXIT_FAILED 3 /* no memory, a trapped handheld program or a bank that could not be loaded */

/* ---- The three console threads ---- */
#define TOBIK_EMU_THREAD_ID 8
#define TOBIK_EMU_THREAD_PRI 15
#define TOBIK_OUTPUT_THREAD_ID 9
#define TOBIK_OUTPUT_THREAD_PRI 17
#define TOBIK_IO_THREAD_ID 12
#define TOBIK_IO_THREAD_PRI 18
#define TOBIK_THREAD_STACK_BYTES 0x2000

/* Where the emulator overlay and its font archive lie in the console ROM. */
#define TOBIK_EMU_OVERLAY_ROM_START 0x80C00u
#define TOBIK_EMU_OVERLAY_ROM_END 0xDA9B0u
#define TOBIK_FONT_ARCHIVE_ROM_START 0x2B2C80u
#define TOBIK_FONT_ARCHIVE_ROM_END 0x2E0BE0u
/* The floating-point control word both player threads run with. */
#define TOBIK_THREAD_FPC_CSR 0x01000F00u
/* The scheduler's reset countdown past which the threads do no frame work. */
#define TOBIK_RESET_COUNTDOWN_STOP 20

/* The emulator thread's block (main pool, state "TKEM"). */
typedef struct TobikPlayerEmuBlock {
    OSThread thread;
    u8 stack[TOBIK_THREAD_STACK_BYTES];
    OSMesg exitMesg;
    OSMesgQueue exitQueue; /* one message: the exit code */
    u8* font1Data;         /* 10x10 glyph cells of the overlay texts */
    u8* font2Data;         /* 12x12 glyph cells */
    u32 font1Bytes;
    u32 font2Bytes;
    SchedClient client;
    TobikPlayerLaunchParams params; /* the emulator's copy; the button choices come back through it */
} TobikPlayerEmuBlock;

/* The output thread's block (main pool). */
typedef struct TobikPlayerOutputBlock {
    OSThread thread;
    u8 stack[TOBIK_THREAD_STACK_BYTES];
    SchedClient client;
} TobikPlayerOutputBlock;

/* What the emulator thread and the output thread run each frame: the frame loop's set-up and frame and the output
 * thread's frame. Filled at composition; a missing entry ends the player with TOBIK_EXIT_FAILED and a log line. */
typedef struct TobikPlayerFrameHooks {
    void (*init)(TobikPlayerEmuBlock* block);
    void (*runFrame)(TobikPlayerEmuBlock* block);
    void (*outputFrame)(TobikPlayerEmuBlock* block);
} TobikPlayerFrameHooks;

/* ---- Composition ---- */
/* Null puts back the emulator's own frame loop. */
void TobikPlayer_SetFrameHooks(const TobikPlayerFrameHooks* hooks);
/* Where the player learns the controller port of the cartridge to run (the game's active port); none: port 1. */
void TobikPlayer_SetPortSource(s32 (*source)(void));

/* ---- Threads (TobikPlayer_Start creates them) ---- */
void* TobikPlayer_EmulatorThreadEntry(void* arg);
void* TobikPlayer_OutputThreadEntry(void* arg);
/* Starts the output thread; the emulator thread calls it once its set-up is done, so no sound is rendered before
 * the cartridge is loaded. Does nothing the second time. */
void TobikPlayer_StartOutputThread(void);

/* ---- The emulator's side ---- */
/* Posts the exit code to the block's exit queue (the frame loop's exit). Codes outside 0-3 are posted as
 * TOBIK_EXIT_FAILED with a log line. */
void TobikPlayer_PostExit(TobikPlayerEmuBlock* block, s32 code);
/* The running player's emulator block, or null. */
TobikPlayerEmuBlock* TobikPlayer_EmuBlock(void);

#ifdef __cplusplus
}

namespace TobikPlayerLaunch {
// Forgets the blocks and the start's bookkeeping; the frame hooks and the port source stay.
void Reset();
} // namespace TobikPlayerLaunch
#endif

#endif
