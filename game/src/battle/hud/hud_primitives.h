#ifndef GAME_BATTLE_HUD_HUD_PRIMITIVES_H
#define GAME_BATTLE_HUD_HUD_PRIMITIVES_H

/* The battle HUD's data and the 2D pieces every battle panel is built of: the palette of the controller ports, the
 * HUD texture bank of display segment 3 (frame tiles, button icons, the small glyphs), the status labels and icons,
 * the move-type labels and the battle's menu texts; gradient rectangles, frame tiles, small glyph digits, the level,
 * HP and MP read-outs and plain texts. Everything appends to gGfxBuffer.displayListHead. Game-state thread only. */

#include "game/records/session_context.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ROM data of the battle (the data lifting fills it; null entries draw nothing) ---- */

/* Colour p: port p's top colour, p + 4 its bottom colour, p + 8 the alternate colour of a flashing box. */
#define BATTLE_HUD_PALETTE_SIZE 64
extern Color_RGB8 gBattleHudPalette[BATTLE_HUD_PALETTE_SIZE];
/* Per controller port, four top and four bottom colours: the bands of the switch and roster panels. */
extern Color_RGB8* gBattleHudBandTops[4];
extern Color_RGB8* gBattleHudBandBottoms[4];
/* Per controller port, the 24 x 16 player badge (16-bit colour) of the switch and roster panels. */
extern u8* gBattleHudPlayerBadges[4];

/* A status label: its text and colour, indexed by `LabPC_StatusToIconIndex` (1: a creature at 0 HP). */
#define BATTLE_STATUS_LABEL_COUNT 7
typedef struct BattleStatusLabel {
    const char* text;
    u8 r, g, b;
} BattleStatusLabel;
extern BattleStatusLabel gBattleStatusLabels[BATTLE_STATUS_LABEL_COUNT];
/* The 24 x 11 status icons (16-bit colour), by the same index; index 0 draws nothing. */
extern u8* gBattleStatusIcons[BATTLE_STATUS_LABEL_COUNT];
/* The game's 32 x 9 type tags by move type, handed to `TypeSymbols_DrawMoveTypeLabel`. */
#define BATTLE_TYPE_LABEL_COUNT 27
extern u8* gBattleTypeLabels[BATTLE_TYPE_LABEL_COUNT];

/* The battle's menu texts (console text). */
enum {
    BATTLE_HUD_TEXT_FIGHT = 0,   /* "Fight" */
    BATTLE_HUD_TEXT_VORPLIN = 1, /* "Vorplin" */
    BATTLE_HUD_TEXT_RUN = 2,     /* "Run" */
    BATTLE_HUD_TEXT_BACK = 3,    /* "Back" */
    BATTLE_HUD_TEXT_OK = 4,      /* "OK" */
    BATTLE_HUD_TEXT_FORFEIT = 5, /* "Forfeit?" */
    BATTLE_HUD_TEXT_NO = 6,      /* "No" */
    BATTLE_HUD_TEXT_YES = 7,     /* "Yes" */
    BATTLE_HUD_TEXT_NO_MOVE = 8, /* "?????": a move slot above 165 */
    BATTLE_HUD_TEXT_READY = 9,   /* in place of the trainer name while a side is ready */
    BATTLE_HUD_TEXT_TIME = 10,   /* "TIME" */
    BATTLE_HUD_TEXT_TOTAL = 11,  /* "TOTAL TIME" */
    BATTLE_HUD_TEXT_COUNT = 12
};
extern const char* gBattleHudTexts[BATTLE_HUD_TEXT_COUNT];

/* ---- The HUD texture bank (display segment 3, loaded with the battle) ---- */

enum {
    BATTLE_HUD_TILE_TOP_LEFT = 0x30096C0,
    BATTLE_HUD_TILE_TOP_RIGHT = 0x3009840,
    BATTLE_HUD_TILE_BOTTOM_LEFT = 0x3009640,
    BATTLE_HUD_TILE_BOTTOM_RIGHT = 0x30097C0,
    BATTLE_HUD_TILE_TOP = 0x3009940,
    BATTLE_HUD_TILE_BOTTOM = 0x30098C0,
    BATTLE_HUD_TILE_LEFT = 0x30095C0,
    BATTLE_HUD_TILE_RIGHT = 0x3009740,
    BATTLE_HUD_TILE_T_LEFT = 0x3009440,
    BATTLE_HUD_TILE_T_RIGHT = 0x30094C0,
    BATTLE_HUD_GLYPH_TABLE = 0x300CAB0,
    BATTLE_HUD_BALL_HEALTHY = 0x3006C40,
    BATTLE_HUD_BALL_STATUS = 0x3006CA0,
    BATTLE_HUD_BALL_FAINTED = 0x3006D00,
    BATTLE_HUD_SPECTATOR_PANEL = 0x3003EC0
};

/* Icons drawn as a colour texture with an intensity-alpha mask. */
typedef enum BattleHudIcon {
    BATTLE_ICON_C_UP = 0,
    BATTLE_ICON_C_RIGHT,
    BATTLE_ICON_C_DOWN,
    BATTLE_ICON_C_LEFT,
    BATTLE_ICON_A,
    BATTLE_ICON_B,
    BATTLE_ICON_START,
    BATTLE_ICON_BACK,
    BATTLE_ICON_OK,
    BATTLE_ICON_HAND,
    BATTLE_ICON_COUNT
} BattleHudIcon;
void BattleHud_DrawIcon(BattleHudIcon icon, s32 x, s32 y);

/* Small glyph table entries: 0-9 the digits, 10 the separator ("/" or "-"), 11 the 4 x 6 level mark. */
#define BATTLE_GLYPH_SEPARATOR 10
#define BATTLE_GLYPH_LEVEL_MARK 11
#define BATTLE_GLYPH_COUNT 12
/* The texture address of entry `index`; 0 when the entry is 0, outside the table or the bank is not loaded. */
u32 BattleHud_GlyphTexture(s32 index);

/* ---- Colours ---- */

/* Palette colour `index`; port colours of a port outside 0-3 take port 0's (logged once). */
Color_RGB8* BattleHud_PaletteColor(s32 index);
Color_RGB8* BattleHud_PortTopColor(s32 port);
Color_RGB8* BattleHud_PortBottomColor(s32 port);
Color_RGB8* BattleHud_PortAlternateColor(s32 port);
/* The controller port whose colours a roster's panels take. */
s32 BattleHud_RosterPort(const TeamRoster* roster);

/* ---- Drawing primitives ---- */

/* The opaque gradient quad of every panel (BattleHud_DrawGradientRect; its translucent black sibling, the shade,
 * is BattleHud_DrawTranslucentShadowRect, both in ui/ui_graphics.h). */
void Battle_DrawGradientRectWrapper(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom);
/* One 16-bit colour tile of w x h at (x, y); `texture` a segment address, 0 draws nothing. */
void BattleHud_DrawBorderTile(s32 x, s32 y, s32 w, s32 h, u32 texture);
/* `count` 8 x 8 tiles of one 16-bit texture from (x, y), each (dx, dy) after the one before: a frame's edge. */
void BattleHud_DrawTileRun(u32 texture, s32 x, s32 y, s32 dx, s32 dy, s32 count);
/* How many tiles `step` apart start in [from, to). */
s32 BattleHud_TileCount(s32 from, s32 to, s32 step);
/* A panel's frame of 8 x 8 tiles over (x, y, w, h): corners, then the edges repeated every `step` pixels. */
void BattleHud_DrawPanelFrame(s32 x, s32 y, s32 w, s32 h, s32 step);
/* One 8 x 6 glyph (4 x 6 for the level mark) at (x, y). */
void BattleHud_DrawGlyph(s32 index, s32 x, s32 y);
/* Up to 7 characters: digits and "-" as glyphs 8 pixels apart; a space or the end stops. */
void BattleHud_DrawSmallDigits(const char* text, s32 x, s32 y);
/* Below 100 the level mark at x and the digits from x + 5; from 100 the first digit at x - 2, the rest from x + 6. */
void BattleHud_DrawLevelNumber(s32 x, s32 y, s32 level);
/* "%3d/%3d" as glyphs, every character including the padding taking 8 pixels. */
void BattleHud_DrawHpFractionText(s32 x, s32 y, s32 hp, s32 maxHp);
/* "%3d/%3d" with the padding spaces taking no room: from x rightward, or ending at x; the x after the last glyph. */
s32 BattleHud_DrawMoveMpTextLTR(s32 x, s32 y, s32 mp, s32 maxMp);
s32 BattleHud_DrawMoveMpTextRTL(s32 x, s32 y, s32 mp, s32 maxMp);
/* Text in the current font from x - 5 x (its length with the lowest bit cleared). */
void BattleHud_DrawTextCentered(s32 x, s32 y, const char* text);
/* Text in font 1. */
void BattleHud_DrawPlainText(s32 x, s32 y, const char* text);
/* Console text at (x, y) in the current font, or its translation (fitted with Port_Font_FitNext by the caller). */
void BattleHud_PrintText(s32 x, s32 y, const char* text);

/* The 24 x 11 status icon `index` (0-6); index 0 and an index outside the table draw nothing. */
void BattleHud_DrawStatusIcon(s32 index, s32 x, s32 y);
/* The type label of move type `type`; a type past the 27 labels draws nothing. */
void BattleHud_DrawTypeLabel(s32 type, s32 x, s32 y);
/* A flat rectangle of (r, g, b, alpha); a negative x is drawn from 0 with the width reduced accordingly. */
void BattleHud_DrawFlatRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 alpha);
/* Render state around copy-mode images, and back to drawing. */
void BattleHud_BeginImages(void);
void BattleHud_EndImages(void);
/* Text state around prints: font `mask`, the text colour (r, g, b, alpha); and back to drawing. */
void BattleHud_BeginText(s32 mask, s32 r, s32 g, s32 b, s32 alpha);
void BattleHud_EndText(void);
/* Copies at most `most` bytes of a console name that need not end in 0 into `out` (room for most + 1), cut before a
 * two-byte character that would not fit whole; returns the bytes copied. */
s32 BattleHud_CopyName(char* out, const void* name, s32 most);

/* Font masks of the size codes the HUD uses. */
#define BATTLE_FONT_1 0x02  /* 10 pixels */
#define BATTLE_FONT_2 0x04  /* 12 pixels */
#define BATTLE_FONT_16 0x10 /* 16 pixels */

#ifdef __cplusplus
}

namespace BattleHudData {
// Forgets the once-only log lines, as at program start; the ROM data stays.
void Reset();
} // namespace BattleHudData
#endif

#endif
