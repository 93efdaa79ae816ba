#ifndef GAME_TOBIK_CART_LOAD_H
#define GAME_TOBIK_CART_LOAD_H

/* The cartridge the Tobik Player runs: identifying its game, laying out the emulator's memory, copying it whole or
 * streaming its banks in the background (a bank the program needs first is loaded at once), writing changed
 * battery-RAM blocks back one per frame. All of it runs on the emulator thread; the transfers on the I/O thread. */

#include "game/handheld/player/dovel_io.h"
#include "game/handheld/player/tobik_player_launch.h"
#include "game/handheld/tobik_emu.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sizes ---- */
#define TOBIK_EMU_ARENA_BYTES 0x1D8000u  /* the frame loop's arena */
#define TOBIK_NOISE_BYTES 0x80000u       /* the noise waveforms at the arena's start */
#define TOBIK_CART_ARENA_BYTES 0x158000u /* the rest: the cartridge's */
#define TOBIK_ROM_BUFFER_BYTES 0x100000u
#define TOBIK_STRIP_BYTES (320 * 16 * 2)
#define TOBIK_BOOT_STUB_BYTES 258
#define TOBIK_LOAD_PIECE_BYTES 0x2000

/* Game data of the emulator overlay, by console address. */
#define TOBIK_KNOWN_CARTS_ADDR 0x8039A000u /* four entries of 24 bytes: games 4, 3, 2, 1 */
#define TOBIK_KNOWN_CART_BYTES 24
#define TOBIK_BANK_LISTS_ADDR 0x8039A200u /* five lists of 224 bytes */
#define TOBIK_BANK_LIST_BYTES 224
#define TOBIK_BANK_LIST_COUNT 5
#define TOBIK_BOOT_STUB_ADDR 0x8039A800u      /* 258 bytes */
#define TOBIK_FRAME_PALETTES_ADDR 0x8039AC00u /* three palettes of 512 bytes: the default frame, unlockable 1, 2 */
#define TOBIK_FRAME_PICTURE_ADDR(n) (0x803A0000u + (u32)(n)*0x10000u) /* Kiv9 pictures: 0 default, 1-2 unlockable */

/* Game index: 0 unknown, 1 Uzo, 2 Palim, 3 Kwev, 4 Cirvan. */
s32 Dovel_IdentifyCartridge(const OSDovelId* id);
/* A Western 1 MiB edition (copied whole, never streamed). */
s32 Dovel_IsWesternCartridge(const OSDovelId* id);
/* The bank list of a game and mask-ROM version, or null. */
const u8* Dovel_BankListFor(s32 gameIndex, s32 version);

/* ---- The one emulator record ---- */
extern TobikEmuState gTobikEmu;

/* ---- Load ---- */
/* What the loading screen and the status strip show while the cartridge comes in; supplied by the frame loop.
 * Any entry may be null (nothing is drawn). */
typedef struct TobikLoadView {
    void (*drawLoadingScreen)(u16* image, const u16* partyIcons, s32 port, s32 version);
    void (*animateLoadingScreen)(void);
    void (*drawStatusBar)(void);
    void (*drawAccessOverlay)(s32 direction); /* 0 loading, 1 saving */
    /* Pause, black video, wait, horizontal scale 1, show the current image and clear it. */
    void (*pauseAndBlankScreen)(void);
    /* The two unlockable frame pictures (the boot is complete). */
    void (*decodeUnlockableFrames)(void);
#ifdef __cplusplus
    bool operator==(const TobikLoadView&) const = default;
#endif
} TobikLoadView;

/* Progress of a full copy: pieces of 8 KiB read so far of the total (battery RAM first, then the ROM). */
typedef struct TobikLoadProgress {
    s32 piecesDone;
    s32 piecesTotal;
#ifdef __cplusplus
    bool operator==(const TobikLoadProgress&) const = default;
#endif
} TobikLoadProgress;
const TobikLoadProgress* TobikEmu_LoadProgress(void);

/* Loads the cartridge in `port` into the arena (TOBIK_CART_ARENA_BYTES at least) and fills gTobikEmu. 0 when the
 * program runs (*exitCode untouched, unless a console reset came: then 0 is stored and the frame loop exits); -1
 * for an unknown game (*exitCode 1); 1 or 2 after a link failure (*exitCode 1, or 2 after a probe check). A
 * frame buffer or arena too small, or a port outside 0-3, fails with *exitCode 3. */
s32 TobikEmu_LoadCartridge(u16* frameBuffer, u8* arena, u32 arenaSize, s32 port, TobikPlayerEmuBlock* block,
                           const TobikLoadView* view, s32* exitCode);
/* The next 64-byte-aligned n bytes of the arena, or null (with a log line) when the arena cannot hold them. */
void* TobikEmu_AllocAligned64(u32 n);
/* Boot completion, once per frame: 1 on the frame in which the boot stub gave way to the cartridge's own bytes
 * (then the unlockable frame pictures are decoded). */
s32 TobikEmu_StepBoot(void);

/* ---- Bank streaming ---- */
/* 0 done or not needed, -1 failure or not in the list, -2 no streaming or the channel busy or in error. */
s32 Dovel_RequestBankLoad(s32 port, u8 bankId);
s32 Dovel_RequestBankLoadCurrentPort(u8 bankId);
/* One step of the background stream; once per frame while the stream state is not 0. */
void Dovel_QueueNextBankLoad(DovelChannel* channel);

/* ---- Write-back ---- */
#define DOVEL_WB_NOTHING 0
#define DOVEL_WB_BUSY 1
#define DOVEL_WB_STARTED 2
#define DOVEL_WB_NOT_NOW 3
#define DOVEL_WB_ERROR 4
s32 Dovel_WriteBackDirtySramBlock(s32 port);
/* 1 while a save is being written (the saving indicator shows or a block write is under way) or any block is
 * changed. */
s32 Dovel_HasUnsavedSramBlocks(void);
/* After re-insertion: 0 when every block written back since the load reads back equal. */
s32 Dovel_VerifyRamBlocks(s32 port);
/* The frame loop's write-back: blocks 0-4 forced clean, then one step on the active port (DOVEL_WB_*). */
s32 TobikEmu_WriteBackStep(void);

#ifdef __cplusplus
}

namespace TobikCartLoad {
// Forgets the emulator record and the load's arena, view, progress and boot.
void Reset();
} // namespace TobikCartLoad
#endif

#endif
