#ifndef GAME_HANDHELD_PLAYER_TOBIK_EMU_SCREEN_H
#define GAME_HANDHELD_PLAYER_TOBIK_EMU_SCREEN_H

/* The Tobik Player's own screens, drawn into 320-wide big-endian RGBA5551 images: the drawing primitives, the
 * status strip under the handheld screen with its loading and saving indicators, the loading screen and the menus
 * drawn over the picture. Pictures come from the game's data in one of three byte orders. Emulator thread only. */

#include "game/handheld/tobik_emu.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOBIK_SCREEN_STRIDE 320
#define TOBIK_STRIP_PIXELS (320 * 16)
#define TOBIK_ACCESS_FRAMES 11
#define TOBIK_BUTTON_CHOICES 5

/* Byte orders of a source picture. */
enum { TOBIK_PIXELS_NATIVE = 0, TOBIK_PIXELS_SWAPPED_HALVES = 1, TOBIK_PIXELS_BIG_ENDIAN = 2 };
/* Blit modes. */
enum { TOBIK_BLIT_DITHER_A = 0, TOBIK_BLIT_DITHER_B = 1, TOBIK_BLIT_AVERAGE = 2, TOBIK_BLIT_REPLACE = 3 };

/* The pictures and lists of the screens (the game's data; any may be null and is then not drawn). */
typedef struct TobikEmuScreenArt {
    const void* barLeft; /* 8x16 5-bit intensity images of the tinted bar */
    const void* barMiddle;
    const void* barRight;
    const void* buttonIcons[TOBIK_BUTTON_CHOICES]; /* 12x12: START, L, R, C-left, C-down */
    const void* cUpIcon;                           /* 12x12 */
    const void* cRightIcon;
    const void* bIcon;
    const void* speedPictures[2]; /* 24x13, tiers 1 and 2 */
    const void* speedLabels[2];   /* 16x5 (tier 1), 24x5 (tier 2) */
    const void* levelLit;         /* 8x6 */
    const void* levelUnlit;
    const void* accessPicture;      /* 16x10 */
    const void* editionPictures[4]; /* 12x12 per game index */
    const void* accessIconSheet;    /* 11 frames of 12x11 */
    const u16* editionColours;      /* one per game index */
    u32 editionColourCount;
    const u8* statusMenuGlyphs;      /* five 12x12 glyph indices: the untranslated menu word */
    const u8* statusAccessGlyphs[2]; /* six 10x10 glyph indices: loading, saving */
    const void* backgroundTile;      /* 64x64 */
    const void* panelTile;           /* 8x8 */
    const void* consolePicture;      /* 64x48 */
    const void* cursorMark;          /* 8x8 */
    const void* startLabel;          /* 32x12 row labels */
    const void* selectLabel;
    const u8* lists[18]; /* the glyph command lists by TobikTextListRow */
#ifdef __cplusplus
    bool operator==(const TobikEmuScreenArt&) const = default;
#endif
} TobikEmuScreenArt;

/* The screens' own state: the second strip, indicator counters and the loading screen's animation. */
typedef struct TobikEmuScreen {
    TobikEmuState* emu;
    const TobikEmuScreenArt* art;
    const u8* font1;
    u32 font1Bytes;
    const u8* font2;
    u32 font2Bytes;
    u16* strip;       /* emu->framebuffer, the status strip */
    u16* accessStrip; /* emu->accessStrip: loading and saving indicators */
    const u16* shownStrip;
    u8 speedFactor;
    u8 accessFrame;
    u8 accessDirection;
    u32 animInterval;
    u32 animLastTick;
    u32 tickerLastTick;
    s32 animFrame;
    s32 tickerScroll;
    s32 tickerPort;
#ifdef __cplusplus
    bool operator==(const TobikEmuScreen&) const = default;
#endif
} TobikEmuScreen;

/* ---- Pixels ---- */
u16 TobikEmu_PortSwap16(u16 v);
u16 TobikEmu_PortReadPixel(const void* src, s32 i, s32 order);
/* The byte order of a picture of the game's data (native when the lifting layer does not know it). */
s32 TobikEmu_PixelOrderOf(const void* src);

/* ---- Primitives ---- */
u16 TobikEmu_PixelOpDitherA(u16 src, u16 dst);
u16 TobikEmu_PixelOpDitherB(u16 src, u16 dst);
u16 TobikEmu_PixelOpAverage555(u16 src, u16 dst);
u16 TobikEmu_PixelOpReplace(u16 src, u16 dst);
/* Pixels are big-endian in dst; src rows are width rounded up to 4 pixels. */
void TobikEmu_BlitWithPixelOp(u16* dst, const void* src, s32 mode, s32 width, s32 height);
void TobikEmu_BlitTinted(u16* dst, const void* src, u16 colour, s32 width, s32 height);
void TobikEmu_BlendColorWithAlphaMap(u16* dst, const u8* alpha, u16 colour, s32 width, s32 height, s32 stride);
void TobikEmu_DrawTintedBar(TobikEmuScreen* screen, u16* dst, u16 colour, s32 width);
/* A glyph command list into the 320x240 image fb (the translation first). */
void TobikEmu_DrawTextCommands(TobikEmuScreen* screen, u16* fb, const u8* list);

/* ---- Status strip ---- */
/* The strips are the emulator's (framebuffer and accessStrip); the fonts go to the overlay text too. */
void TobikEmu_ScreenInit(TobikEmuScreen* screen, TobikEmuState* emu, const TobikEmuScreenArt* art);
void TobikEmu_ScreenSetFonts(TobikEmuScreen* screen, const u8* font1, u32 font1Bytes, const u8* font2, u32 font2Bytes);
void TobikEmu_ClearStatusBar(TobikEmuScreen* screen);
void TobikEmu_DrawStatusBar(TobikEmuScreen* screen);
void TobikEmu_DrawSpeedIndicator(TobikEmuScreen* screen, u16* strip);
void TobikEmu_DrawAccessOverlay(TobikEmuScreen* screen, s32 direction);
void TobikEmu_DrawAccessIcon(TobikEmuScreen* screen, u16* strip, s32 direction, s32 frame);
/* The strip the frame shows (the status strip or the second one). */
const u16* TobikEmu_ShownStrip(const TobikEmuScreen* screen);

/* ---- Loading screen ---- */
void TobikEmu_DrawLoadingScreen(TobikEmuScreen* screen, u16* image, const u16* partyIcons, s32 port, s32 version);
void TobikEmu_AnimateLoadingScreen(TobikEmuScreen* screen, u16* image, u32 nowTicks);

/* ---- Menus ---- */
void TobikEmu_DrawPauseMenu(TobikEmuScreen* screen, u16* image, s32 cursor);
void TobikEmu_DrawQuitConfirm(TobikEmuScreen* screen, u16* image, s32 yes);
/* cursor: bits 0-2 the list's choice, bit 3 the row (0 Start, 1 Select); choices: the rows' buttons (0-4). */
void TobikEmu_DrawButtonConfig(TobikEmuScreen* screen, u16* image, s32 cursor, s32 slide, const u8* choices);
void TobikEmu_DrawRecoveryText(TobikEmuScreen* screen, u16* image, s32 state);

#ifdef __cplusplus
}

namespace TobikEmuMenus {
// Forgets the loading ticker's rows and the menus' scratch image.
void Reset();
} // namespace TobikEmuMenus
#endif

#endif
