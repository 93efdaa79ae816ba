#ifndef GAME_TOBIK_EMU_H
#define GAME_TOBIK_EMU_H

/* The Tobik Player's emulator record: the handheld's buffers, the buttons for its next frame and the frame
 * pictures around its screen. One instance exists while the player runs. */

#include "port/handheld/tobik_core.h"

#define TOBIK_FRAME_PICTURE_BYTES 57344 /* 256 x 224 palette indices */
#define TOBIK_FRAME_PALETTE_BYTES 512   /* 256 big-endian RGBA5551 words */
#define TOBIK_FRAME_SPARE_BYTES 2048    /* before and after a frame-picture buffer's picture */
#define TOBIK_STRIP_SLIDE_START 32      /* the status strip has not slid yet */

typedef struct TobikEmuState {
    u16 tobikPc; /* the emulator's copy of the program counter */
    TobikEmuMemory* mem;
    const u8* rom;
    u8* sram;
    u32 buttons; /* for the next handheld frame, console pad layout */
    u32 romSize;
    u32 sramSize;
    /* The shown and the prepared frame picture; each points at the picture inside a buffer with
     * TOBIK_FRAME_SPARE_BYTES before and after it. */
    u8* curBorder;
    u8* nextBorder;
    u16* framebuffer; /* the 320 x 16 status strip */
    u16* accessStrip; /* the second strip: the loading and saving indicators */
    u8 colorIndex;    /* game index - 1: the edition's colour */
    s32 paused;
    s32 stripSlide;
    u8 savingIndicator; /* frames the saving indicator still shows; 0 hidden */
    /* Frame choice 0 is the cartridge's border or the default frame; 1 and 2 the frames that the launch
     * parameters unlock (unlockTier of them). */
    u8 frameChoice;
    u8 unlockTier;
    u8* defaultFrameImage;
    u8* defaultFramePalette;
    u8* frameImages[2];
    u8* framePalettes[2];
#ifdef __cplusplus
    bool operator==(const TobikEmuState&) const = default;
#endif
} TobikEmuState;

#endif
