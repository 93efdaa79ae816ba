#ifndef GAME_TOBIK_SAVE_DATA_H
#define GAME_TOBIK_SAVE_DATA_H

/* The menu kit's tables: colours, font metrics, digit images, frame textures and their loaders, render-state
 * lists, the cartridge pictures and the kit's message block. They are the game's data: the data lifting fills them
 * from the user's ROM; what they hold before that (black, empty, and render-state lists of the program's own) only
 * keeps a build without the lifting tables drawing. The kit reads them and never writes them. */

#include "game/modes/tobik_save/tobik_save.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Colours ---- */
enum {
    UI_TEXT_NORMAL = 0,          /* pair 0-1 */
    UI_TEXT_DISABLED = 2,        /* pair 2-3 */
    UI_TEXT_SELECTED = 4,        /* pair 4-5 */
    UI_TEXT_DISABLED_SECOND = 6, /* pair 6-7 */
    UI_TEXT_CATEGORY_BANDS = 8,  /* 8-11, one per cartridge category */
    UI_TEXT_NO_SUMMARY_BAND = 12,
    UI_TEXT_SEPARATOR = 13,
    UI_TEXT_COLOR_COUNT = 14
};
extern Color_RGBA8 gUiTextColors[UI_TEXT_COLOR_COUNT];

enum {
    UI_BOX_FILL = 0,
    UI_BOX_FILL2 = 1,
    UI_BOX_TEXT_ENV = 2,
    UI_BOX_TEXT_PRIM = 3,
    UI_BOX_BLINK_FILL = 4,
    UI_BOX_BLINK_FILL2 = 5,
    UI_BOX_BLINK_TEXT_ENV = 6,
    UI_BOX_BLINK_TEXT_PRIM = 7,
    UI_BOX_FAILURE_FILL = 8,
    UI_BOX_COLOR_COUNT = 9
};
extern Color_RGBA8 gUiBoxColors[UI_BOX_COLOR_COUNT];

enum {
    UI_PROMPT_HEADER_PRIM = 0,
    UI_PROMPT_HEADER_ENV = 1,
    UI_PROMPT_BODY = 2,
    UI_PROMPT_SAVING_PRIM = 3,
    UI_PROMPT_SAVING_ENV = 4,
    UI_PROMPT_COLOR_COUNT = 5
};
extern Color_RGBA8 gUiPromptColors[UI_PROMPT_COLOR_COUNT];

/* Cursor frame of buttons: the menus' cursor colour (D_80073520). Highlight of the save prompt's rows: */
extern Color_RGBA8 gUiHighlightColor;

/* ---- Fonts and digits ---- */
typedef struct UiFontMetrics {
    s32 glyphSize;
    s32 spacing;
    s32 fontId;
} UiFontMetrics;
#define UI_FONT_STYLE_COUNT 2
extern UiFontMetrics gUiFontMetrics[UI_FONT_STYLE_COUNT];

#define UI_DIGIT_WIDTH 8
#define UI_DIGIT_HEIGHT 12
extern u8 gUiDigitGlyphs[10][UI_DIGIT_WIDTH * UI_DIGIT_HEIGHT]; /* 8-bit intensity-alpha, 0 to 9 */

/* ---- Frames ---- */
extern FrameTextures gUiFrameStandard;
extern FrameTextures gUiFrameButton;
extern FrameTextures gUiFrameFilled;
extern FrameTextures gUiFramePromptDivider;
extern FrameTextures gUiFrameStyle8;
extern FrameTextures gUiFrameStyle16;
#define UI_LOADER_COUNT 4
extern TobikTexLoadFunc gUiFrameLoaders[UI_LOADER_COUNT];
extern TobikTexLoadFunc gUiDividerLoaders[UI_LOADER_COUNT];
extern TobikTexLoadFunc gUiCornerLoaders[UI_LOADER_COUNT];

/* ---- Render-state lists ---- */
extern Gfx gUiFillModeDL[];
extern Gfx gUiTextureModeDL[];
extern Gfx gUiPrimFillDL[];
extern Gfx gUiCopyModeBeginDL[];
extern Gfx gUiCopyModeEndDL[];

/* ---- Pictures ---- */
extern UiImage gUiTitleIcon;
#define TOBIK_GAME_CODES 12
#define TOBIK_CATEGORIES 4
extern u8 gTobikGameCategory[TOBIK_GAME_CODES];
#define TOBIK_CATEGORY_ICON_SIZE 20
extern u8 gTobikCategoryIcons[TOBIK_CATEGORIES][TOBIK_CATEGORY_ICON_SIZE * TOBIK_CATEGORY_ICON_SIZE * 2];
extern UiImage gTobikCartridgeImage;
extern Color_RGBA8 gTobikCartridgeTints[TOBIK_CATEGORIES];
#define TOBIK_LABEL_WIDTH 32
#define TOBIK_LABEL_HEIGHT 20
#define TOBIK_LABEL_COUNT 4
extern u8 gTobikCartridgeLabels[TOBIK_LABEL_COUNT][TOBIK_LABEL_WIDTH * TOBIK_LABEL_HEIGHT];

/* ---- Texts ---- */
extern const char* gSavePromptItems[3];
/* The kit's message block, addressed by byte offset. A byte past the game's 636 stays 0, so the last message ends
 * even when the block does not. */
#define UI_KIT_TEXT_BYTES 636
extern u8 gUiKitTexts[UI_KIT_TEXT_BYTES + 1];
enum {
    UI_TEXT_NO_SAVE = 0x11C,
    UI_TEXT_SAVE_QUESTION = 0x15C,
    UI_TEXT_SAVING = 0x17C,
    UI_TEXT_WRITING = 0x18C,
    UI_TEXT_FAILURE = 0x19C,
    UI_TEXT_OTHER_CARTRIDGE = 0x1B8,
    UI_TEXT_INSTRUCTION1 = 0x1F8,
    UI_TEXT_INSTRUCTION2 = 0x20C
};
const char* UiKit_Text(s32 offset);

/* ---- Images of texture segment 4 that the kit addresses ---- */
#define UI_SEG4_RAMP 0x04000008u            /* 64 x 64 intensity, 8-bit */
#define UI_SEG4_LABEL_AREA 0x04008F20u      /* 40 x 34 intensity-alpha, 8-bit */
#define UI_SEG4_PATTERN 0x04009FB0u         /* 128 x 128 intensity, 8-bit */
#define UI_SEG4_BAR_STRIP 0x0400DFB8u       /* 32 x 54 intensity-alpha, 8-bit */
#define UI_SEG4_BAR_PICTURE 0x0400EB90u     /* 80 x 51 intensity-alpha, 8-bit */
#define UI_SEG4_BAR_LINE 0x0400FB80u        /* 80 x 3 intensity-alpha, 8-bit */
#define UI_SEG4_TRAINER_CAPTION 0x04010918u /* 40 x 10 intensity-alpha, 8-bit */
#define UI_SEG4_STRIPE_BODY 0x0400E680u     /* 8 x 16 RGBA, 16-bit */
#define UI_SEG4_STRIPE_END 0x0400E788u      /* 32 x 16 RGBA, 16-bit */
#define UI_SEG4_TAB_BODY 0x04010E10u        /* 8 x 28 RGBA, 16-bit */
#define UI_SEG4_TAB_END 0x04010FD8u         /* 48 x 28 RGBA, 16-bit */

#ifdef __cplusplus
}
#endif

#endif
