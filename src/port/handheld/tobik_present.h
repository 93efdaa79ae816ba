#pragma once

// The Tobik Player's console picture: 320x240 RGBA5551 pixels, each stored big-endian, composed from a 256x224
// frame picture, the handheld screen inside it and a 16-row status strip.

#include "liblumo/libhexos/hexos_types.h"

constexpr int kTobikPictureWidth = 320;
constexpr int kTobikPictureHeight = 240;
// Where the 256x224 frame picture sits (not centred: 50 columns are left on its right) and where the handheld
// screen sits inside it.
constexpr int kTobikFrameLeft = 14;
constexpr int kTobikFrameTop = 8;
constexpr int kTobikScreenInFrameX = 48;
constexpr int kTobikScreenInFrameY = 40;
constexpr int kTobikStripRows = 16;

// Fade byte: bit 7 darkens the handheld screen, bit 6 the frame picture, by the amount in bits 0-5 (0-63).
constexpr int kTobikFadeScreen = 0x80;
constexpr int kTobikFadeFrame = 0x40;
constexpr int kTobikFadeAmount = 0x3F;

// Composes one picture into frameBuffer (320x240 u16). frameImage (256x224 palette indices) and framePal (256
// big-endian words) may be null: the frame area is then opaque black. statusStrip (320x16 finished pixels, 0 =
// transparent) may be null; it is drawn from row stripY, clipped at the bottom. Before the core's first reset the
// picture is all 0.
void Port_TobikPlayerPresent(void* frameBuffer, const u8* frameImage, const u8* framePal, const void* statusStrip,
                             int stripY, int fade);
