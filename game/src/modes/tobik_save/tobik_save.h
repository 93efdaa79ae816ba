#ifndef GAME_TOBIK_SAVE_H
#define GAME_TOBIK_SAVE_H

/* The menu widget kit every menu screen draws and reads input with: windows that open and close with a short
 * animation, textured frames, dividers and fills, text boxes, labelled and image buttons, cursor and number
 * selection on the d-pad, digits, the tinted screen background, the save prompt with its saving and failure
 * windows, the summary bar of the active cartridge save and the cartridge icon, and three creature-record helpers.
 * Everything appends to gGfxBuffer.displayListHead in pixels of the 640 x 480 stage; no routine allocates, and all
 * state lives in records the calling screen owns. The tables it draws with are the game's data (tobik_save_data.h).
 * Game-state thread only. */

#include "game/input/controller.h"
#include "game/records/battle_crin.h"
#include "game/ui/menu.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Style bits of WindowFrame.style and LabeledButton.style ---- */
#define UI_STYLE_NO_FILL 0x0001
#define UI_STYLE_GRADIENT 0x0006 /* both bits */
#define UI_STYLE_FRAME8 0x0008   /* wins over UI_STYLE_FRAME16 */
#define UI_STYLE_FRAME16 0x0010
#define UI_STYLE_TITLE_TAB 0x0800
#define UI_STYLE_HEADER_STRIPE 0x1000
#define UI_STYLE_TITLE_ICON 0x2000

/* ---- Item flags of buttons, labels and menu rows ---- */
#define UI_ITEM_DISABLED 0x01
#define UI_ITEM_CURSOR 0x02
#define UI_ITEM_SELECTED 0x18 /* either bit */

/* ---- Window states ---- */
enum { WINDOW_OPENING = 0, WINDOW_OPEN = 1, WINDOW_SETTLED = 2, WINDOW_CLOSING = 3, WINDOW_CLOSED = 4 };
/* A screen closes a window by setting its timer to this. */
#define WINDOW_CLOSE_TIMER 7

/* ---- Records ---- */
typedef struct WindowFrame {
    s32 x;
    s32 y;
    s32 width;
    s32 height;
    s32 style;
    Color_RGBA8 color;  /* the fill */
    Color_RGBA8 color2; /* the gradient's second colour */
} WindowFrame;

typedef struct Window {
    WindowFrame frame;
    const char* title; /* with UI_STYLE_TITLE_TAB */
    s32 animTimer;
    s32 state; /* WINDOW_* */
} Window;

typedef struct TextBox {
    Window window;
    const char* text;
    s32 fontStyle; /* row of gUiFontMetrics */
    s32 lineCount;
} TextBox;

typedef struct BlinkingTextBox {
    WindowFrame frame;
    s32 blinkTimer;
    s32 noBlink; /* non-zero: never blinks */
    const char* text;
    s32 fontStyle;
    s32 lineCount;
} BlinkingTextBox;

typedef struct LabeledButton {
    s32 x;
    s32 y;
    s32 width;
    s32 height;
    s32 flags;
    s32 style;
    Color_RGBA8 color;
    s32 fontSize; /* font id for the label */
    s32 labelX;   /* label offset inside the button */
    s32 labelY;
    s32 fontSpacing;
    const char* label;
} LabeledButton;

typedef struct ImageButton {
    s32 x;
    s32 y;
    s32 width;
    s32 height;
    s32 flags;
    Color_RGBA8 selectedColor;
    Color_RGBA8 color;
    Color_RGBA8 highlightColor;
    s32 imageWidth; /* texels per row */
    u8* image;      /* 16-bit intensity-alpha */
} ImageButton;

/* A choice between `count` rows or buttons. The screens keep their choices as ChoiceCursor, the same record, whose
 * cursor is `index`. */
typedef struct UiSelection {
    Controller* controller;
    s32 index;
    s32 count;
} UiSelection;
typedef UiSelection ChoiceCursor;

typedef struct UiRangeValue {
    s32 value;
    s32 min;
    s32 max;
    s32 step;
} UiRangeValue;

typedef struct UiNumberInput {
    s32 value;
    s32 min;
    s32 max;
    s32 digitCount;
    s32 cursorDigit; /* the power of ten under the cursor: 0 = ones */
} UiNumberInput;

/* The three-choice save prompt; its menu's rows point at the three texts of gSavePromptItems. */
typedef struct SavePrompt {
    Window window;
    Menu menu;
    ByteMatrix items;
    u16 itemFlags[3];
} SavePrompt;

/* An 8 x 8 texture per side of a frame and how to load them. */
typedef struct FrameTextures {
    s32 loadArg; /* the loader's fourth argument */
    s32 format;  /* row of the loader tables, 0-3 */
    u8* top;
    u8* left;
    u8* bottom;
    u8* right;
} FrameTextures;

/* A 16-bit RGBA picture. */
typedef struct UiImage {
    s32 stride; /* texels per stored row */
    s32 height;
    s32 width; /* drawn */
    u8* pixels;
} UiImage;

/* Decoded player names take 12 bytes at most. */
#define TOBIK_PLAYER_NAME_BYTES 13

/* The cartridge save of a port, for the summary bar. */
typedef struct TobikSaveSummary {
    s32 state; /* 0: a save is loaded; 1: nothing usable */
    s32 game;  /* game code of the cartridge */
    s32 trainerId;
    char name[TOBIK_PLAYER_NAME_BYTES]; /* console text, always terminated */
} TobikSaveSummary;

/* A texture loader: (width, height, texels, loadArg). */
typedef void (*TobikTexLoadFunc)(s32 width, s32 height, u8* texels, s32 loadArg);

/* ---- Fills and colours ---- */
/* Flat fill without the fill-mode list (the caller has called it). */
void Trade_DrawSolidFillRect(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour);
/* Flat fill with both corners clamped at 0. */
void Ui_FillRectRgba5551(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour);
void Ui_FillRectPrimColor(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour);
void Ui_FillRectHighlighted(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour);
/* The 64 x 64 ramp stretched over the rectangle from env (top) to prim; nothing for sizes of 0 or less. */
void Ui_FillRectPrimEnvColor(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* prim, const Color_RGBA8* env);
Color_RGBA8 Color_InterpolateFromGray(Color_RGBA8 colour, f32 t);
/* r, g and b times 1.4, low 8 bits kept; alpha kept. */
Color_RGBA8 Ui_BrightenColor(Color_RGBA8 colour);
void Font_SetColorForFlags(s32 flags);
void Ui_SetTextColorForFlags(s32 flags);

/* ---- Frames and windows ---- */
void Ui_DrawTexturedFrame(s32 x, s32 y, s32 w, s32 h, const FrameTextures* textures);
void Ui_DrawTexturedFrameDecal(s32 x, s32 y, s32 w, s32 h, const FrameTextures* textures);
void Ui_DrawLabelFrame(s32 x, s32 y, s32 w, s32 h);
void Ui_DrawFilledFrame(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour);
void Ui_DrawTexturedDivider(s32 x, s32 y, s32 w, const FrameTextures* textures);
void Ui_DrawFrameLeftCorners(s32 x, s32 y, s32 h, const FrameTextures* textures);
void Window_SetRect(WindowFrame* frame, s32 x, s32 y, s32 w, s32 h);
void Window_DrawFrame(WindowFrame* frame);
/* Each returns 1 while the caller must not draw the window's contents. */
s32 Window_UpdateAnimation(Window* window);
s32 Window_UpdateAndDrawFrame(Window* window);
s32 Window_DrawAnimatedFrame(Window* window);
void Window_DrawTitleTab(s32 x, s32 y, const char* text, s32 flags);
void Window_DrawHeaderStripe(s32 x, s32 y, s32 w);
void Window_DrawBlinkingFrame(BlinkingTextBox* box);

/* ---- Text boxes and buttons ---- */
void TextBox_Init(TextBox* box, const char* text, s32 fontStyle, s32 lineCount, s32 columns);
void TextBox_Draw(TextBox* box);
void BlinkingTextBox_Init(BlinkingTextBox* box, const char* text, s32 fontStyle, s32 lineCount, s32 columns);
void BlinkingTextBox_Draw(BlinkingTextBox* box);
void Window_InitLabeled(LabeledButton* button, s32 x, s32 y, s32 w, const Color_RGBA8* colour, const char* label);
void Window_DrawLabeled(LabeledButton* button, s32 flags);
void ImageButton_Init(ImageButton* button, s32 x, s32 y, s32 w, s32 h, s32 imageWidth, u8* image);
void ImageButton_Draw(ImageButton* button, s32 flags);
/* The save prompt's row callback (a MenuDrawItemFunc): item is the row's text. */
void BattleInfoWidget_DrawLabel(s32 x, s32 y, void* text, s32 index, s32 flags, void* arg);

/* ---- Images, background and numbers ---- */
/* Copy mode, in strips that fit the 4 KiB texture memory; nothing for a stride of 0 or less. */
void Ui_DrawImageInStrips(const UiImage* image, s32 x, s32 y);
/* Block loaders of 8- and 16-bit texels into tile 0; `format` is the texel format (low 3 bits). */
void Gfx_LoadTextureBlock8b(s32 width, s32 height, u8* texels, s32 format);
void Gfx_LoadTextureBlock16b(s32 width, s32 height, u8* texels, s32 format);
/* The 128 x 128 pattern over rows [first, end) of the whole width. */
void Ui_DrawScreenBackgroundRows(s32 first, s32 end);
void Ui_DrawTintedScreenBackground(s32 first, s32 end, s32 r, s32 g, s32 b);
void Ui_DrawNumberZeroPadded(s32 x, s32 y, s32 value, s32 digits);
void Ui_DrawNumber(s32 x, s32 y, s32 value, s32 digits);
/* Values are clamped to 0-999,999,999. */
void Ui_DrawNumberUnpadded(s32 x, s32 y, s32 value);

/* ---- Selection (d-pad bits: right 0x0100, left 0x0200, down 0x0400, up 0x0800) ---- */
s32 Ui_AdjustVerticalSelection(UiSelection* selection, s32 dpad);
s32 Ui_HandleVerticalSelectionInput(UiSelection* selection);
s32 Ui_AdjustHorizontalSelection(UiSelection* selection, s32 dpad);
s32 Ui_HandleHorizontalSelectionInput(UiSelection* selection);
s32 Ui_AdjustNumericSelection(UiNumberInput* input, s32 dpad);
s32 Ui_HandleNumericSelectionInput(UiNumberInput* input);
void Ui_AdjustSteppedScrollSelection(UiRangeValue* range, s32 dpad);
s32 Ui_AdjustSteppedRangeSelection(UiRangeValue* range, s32 dpad);
/* -1 for a new B, 1 for a new A, else 0. */
s32 Ui_GetSelectionDirection(Controller* controller);
s32 Ui_CheckConfirmPressed(void* unused);

/* ---- Save prompt and save reporting ---- */
void SavePrompt_Init(SavePrompt* prompt, s32 x, s32 y);
void SavePrompt_Draw(SavePrompt* prompt);
/* 1, 2, -1, or 0 while undecided. */
s32 SavePrompt_Update(SavePrompt* prompt);
void Save_DrawReportingWindow(SavePrompt* prompt);
void Save_DrawReportResultWindow(s32 state);
/* After a failed cartridge write: waits for the same cartridge and writes again. Returns 1 once written; after
 * GAME_CARTRIDGE_WRITE_TRIES failed rewrites it ends on the fatal-error screen's unwritable-save message and
 * returns 0, the cartridge's old save left as it is. */
s32 TobikSave_RunReportErrorLoop(s32 port);

/* ---- Cartridge summary ---- */
void TobikSave_BuildPortSummary(TobikSaveSummary* summary, s32 port);
/* The category of a game code (0-3 in the game's table); -1 for a code outside the table. */
s32 TobikSave_GameToCategoryIndex(s32 game);
/* summary may be null (no summary: band, strip, picture, separator and label only). */
void TobikSave_DrawSummaryBar(s32 y, const TobikSaveSummary* summary, const char* label, s32 port);
void TobikSave_DrawCartridgeIcon(s32 x, s32 y, s32 label, s32 game);

/* ---- Creature-record helpers ---- */
s32 BattleCrin_CountMoves(const BattleCrin* crin);
s32 BattleCrin_GetMoveIndex(const BattleCrin* crin, s32 slot);
s32 BattleCrin_GetMoveIndexChecked(const BattleCrin* crin, s32 slot);
s32 Vorplin_GetTypeIndex(const BattleCrin* crin, s32 which);
s32 Type_ToTableIndex(s32 type);
s32 LabPC_StatusToIconIndex(s32 status);

#ifdef __cplusplus
}
#endif

#endif
