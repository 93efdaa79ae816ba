#ifndef GAME_TOBIK_EMU_DRAW_H
#define GAME_TOBIK_EMU_DRAW_H

/* The frame picture around the handheld screen: decoding the game's frame pictures, the change-over that fades a
 * new picture in (a cartridge's border or the player's choice), cycling the unlocked frames and the picture a
 * freshly reset handheld starts with. All of it runs on the emulator thread. */

#include "game/handheld/tobik_emu.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes a Kiv9-compressed frame picture into TOBIK_FRAME_PICTURE_BYTES at picture. A stream that does not hold
 * exactly one picture, or does not fit the memory it lies in, is refused with a log line: 0, and the picture is
 * cleared. 1 when decoded. */
s32 TobikEmu_DecodeFramePicture(const void* kiv9, u8* picture);
/* The frame picture of a reset handheld: curBorder from the default frame and the first 22 colours of its
 * palette. */
void TobikEmu_ResetFramePicture(TobikEmuState* emu);
/* One frame of the change-over: takes a new cartridge border when idle, darkens the old picture over 60 frames,
 * swaps and brightens the new one over the next 60. */
void TobikEmu_StepFrameChangeOver(TobikEmuState* emu);
/* The emulator's start: `tier` unlockable frames are granted (held to the two that exist) and the last of them is
 * the first choice. */
void TobikEmu_SetUnlockedFrames(TobikEmuState* emu, s32 tier);
/* The frame button: the next unlocked frame picture fades in. 0 (nothing happens) without unlocked frames,
 * during a change-over or before the first cartridge picture was remembered; else 1. */
s32 TobikEmu_CycleFramePicture(TobikEmuState* emu);

#ifdef __cplusplus
}
#endif

#endif
