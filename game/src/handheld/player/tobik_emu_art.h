#ifndef GAME_HANDHELD_PLAYER_TOBIK_EMU_ART_H
#define GAME_HANDHELD_PLAYER_TOBIK_EMU_ART_H

/* The player's own game data, looked up by console address at its start: the pictures, glyph command lists and
 * colours of its screens, the text palettes, the noise waveforms and the tables of the sound unit. Whatever the
 * game's data does not hold is left out and named in one log line; the rest works without it. Emulator thread. */

#include "game/handheld/player/tobik_emu_screen.h"
#include "game/handheld/player/tobik_player_text.h"
#include "port/handheld/tobik_apu.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The pieces of the screens, each at its own console address. */
typedef enum TobikArtPiece {
    TOBIK_ART_BAR_LEFT = 0, /* 8x16 5-bit intensities of the tinted bar */
    TOBIK_ART_BAR_MIDDLE,
    TOBIK_ART_BAR_RIGHT,
    TOBIK_ART_BUTTON_ICONS, /* five 12x12 icons: START, L, R, C-left, C-down */
    TOBIK_ART_C_UP_ICON = TOBIK_ART_BUTTON_ICONS + TOBIK_BUTTON_CHOICES, /* 12x12 */
    TOBIK_ART_C_RIGHT_ICON,
    TOBIK_ART_B_ICON,
    TOBIK_ART_SPEED_PICTURES,                                   /* 24x13, tiers 1 and 2 */
    TOBIK_ART_SPEED_LABEL_TIER1 = TOBIK_ART_SPEED_PICTURES + 2, /* 16x5 */
    TOBIK_ART_SPEED_LABEL_TIER2,                                /* 24x5 */
    TOBIK_ART_LEVEL_LIT,                                        /* 8x6 */
    TOBIK_ART_LEVEL_UNLIT,
    TOBIK_ART_ACCESS_PICTURE,                                /* 16x10 */
    TOBIK_ART_EDITION_PICTURES,                              /* 12x12, one per game index 1-4 */
    TOBIK_ART_ACCESS_ICONS = TOBIK_ART_EDITION_PICTURES + 4, /* 11 frames of 12x11, 132 pixels each */
    TOBIK_ART_EDITION_COLOURS,                               /* four colours, one per game index */
    TOBIK_ART_STATUS_MENU_GLYPHS,                            /* five 12x12 glyph indices */
    TOBIK_ART_STATUS_LOADING_GLYPHS,                         /* six 10x10 glyph indices */
    TOBIK_ART_STATUS_SAVING_GLYPHS,
    TOBIK_ART_BACKGROUND_TILE, /* 64x64 */
    TOBIK_ART_PANEL_TILE,      /* 8x8 */
    TOBIK_ART_CONSOLE_PICTURE, /* 64x48 */
    TOBIK_ART_CURSOR_MARK,     /* 8x8 */
    TOBIK_ART_START_LABEL,     /* 32x12 */
    TOBIK_ART_SELECT_LABEL,
    TOBIK_ART_LISTS, /* the glyph command lists, in TobikTextListRow order */
    TOBIK_ART_TEXT_PALETTES = TOBIK_ART_LISTS + TOBIK_TEXT_LIST_COUNT, /* eleven palettes and the default, 16 each */
    TOBIK_ART_PIECE_COUNT
} TobikArtPiece;

/* Console addresses of the player's data in the emulator overlay's image. */
#define TOBIK_ART_ADDR(piece) (0x803D0000u + (u32)(piece)*0x2000u)
#define TOBIK_NOISE_WAVEFORMS_ADDR 0x80480000u /* TOBIK_APU_NOISE_BYTES */
#define TOBIK_SOUND_LEVELS_ADDR 0x80500000u    /* TOBIK_APU_LEVELS bytes */
#define TOBIK_NOISE_RATES_ADDR 0x80500040u     /* eight 32-bit floats */
#define TOBIK_NOISE_LOOPS_ADDR 0x80500060u     /* 32 signed 32-bit step counts */

/* The bytes a piece holds at least (pictures: rows of their width rounded up to 4 pixels); 0 for a glyph command
 * list, which is checked command by command. */
u32 TobikEmu_ArtPieceBytes(s32 piece);

/* Fills art with what the game's data holds (the rest null) and hands the text palettes to the overlay text (the
 * lists go there with the art, TobikEmu_ScreenInit); the number of pieces found. */
s32 TobikEmu_LiftScreenArt(TobikEmuScreenArt* art);
/* Copies the noise waveforms into dst (TOBIK_APU_NOISE_BYTES); without them dst is cleared. 1 when found. */
s32 TobikEmu_LiftNoiseWaveforms(u8* dst);
/* The sound unit's tables into out (cleared first); 1 when all three were found. */
s32 TobikEmu_LiftSoundTables(TobikApuTables* out);

#ifdef __cplusplus
}
#endif

#endif
