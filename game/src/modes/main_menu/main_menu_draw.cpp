/*
 * Draws the menu frame by frame: a tinted backdrop, the summary bar, the fading picture grid and
 * the window that belongs to the current screen state. The frame routines near the end take their
 * data from gMainMenu.menu, and MainMenu_DrawScreen picks the window by state. Drawing also moves
 * the animation on: the fade-in and slide-in counters and the grid's fade timer each advance when
 * their routine draws, so drawing twice in one frame would run them at double speed. The screen
 * record must be set before a routine that draws the grid runs.
 */
#include "game/gfx/texture_words.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/modes/main_menu/main_menu_state.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/ui/ui_graphics.h"

#include <algorithm>

namespace UiKit::MainMenuDraw {

constexpr uintptr_t kCombineFade[2] = {0xFCFF97FF, 0xFF2CFE7F};
constexpr uintptr_t kCombineFrameFade[2] = {0xFC119623, 0xFF2FFFFF};
// Clears bits 0x02 and 0x10 of the item flags; MainMenu_DrawItemList adds the cursor flag back
// while the grid is fully open.
constexpr s32 kItemMask = 0xFFED;
constexpr s32 kRowMask = 0xFFEF;
constexpr s32 kFadeSteps = 10;
// Grid timeline by fadeTimer: 0-9 fade in, 10-11 open, 12 settled and held, 13-22 fade out, 23
// closed.
constexpr s32 kOpenAt = 10;
constexpr s32 kSettledAt = 12;
constexpr s32 kFadeOutFrom = 13;
constexpr s32 kGoneAfter = 22;
constexpr s32 kDisabledAlpha = 76;
constexpr uintptr_t kHeaderImage = 0x05018868;
constexpr s32 kHeaderWidth = 200;
// One strip is 200 x 10 texels of 2 bytes, 4000 bytes, which fits the 4096 bytes of texture
// memory; 11 rows would take 4400 and not fit.
constexpr s32 kHeaderStripRows = 10;
constexpr s32 kHeaderStrips = 10;
constexpr s32 kHeaderX = 230;
constexpr s32 kHeaderY = 86;
constexpr s32 kTextureMemory = 4096;
// Both the height of the summary bar and the first background row below it, so the two meet
// without a gap.
constexpr s32 kBarRows = 56;
constexpr s32 kBarSlideFrames = 6;
constexpr s32 kFadeInFrames = 20;
constexpr Color_RGBA8 kWhite = {255, 255, 255, 255};
constexpr Color_RGBA8 kPromptHeaderPrim = {255, 150, 150, 255};

// The combine words and primitive colour stay set after the return. Code that fills rectangles
// next has to load its own setup, as MainMenu_DrawItem does. Alpha is cut to a byte, so it must
// lie in 0-255.
void TextureSetup(const uintptr_t (&combine)[2], s32 alpha) {
    CallList(gUiTextureModeDL);
    Emit(combine[0], combine[1]);
    PrimColor({255, 255, 255, static_cast<u8>(alpha)});
}

// The bar and the rows under it as every frame of the entry shows them.
void Bar(s32 y, s32 labelOffset) {
    // A negative port means there is no active cartridge; the bar then gets a null summary rather
    // than whatever the record still holds.
    const TobikSaveSummary* summary = gMainMenu.menu.activePort >= 0 ? &gMainMenu.menu.summary : nullptr;
    TobikSave_DrawSummaryBar(y, summary, MainMenu_Text(labelOffset), gMainMenu.menu.activePort);
}

s32 FadeAlpha(const MainMenuItemList& list) {
    const s32 t = list.fadeTimer;
    if (t < kOpenAt) {
        return 255 * t / kFadeSteps;
    }
    if (t < kFadeOutFrom) {
        return 255;
    }
    return t <= kGoneAfter ? 255 * (kGoneAfter - t) / kFadeSteps : 0;
}

extern "C" {

// Truncates each channel and keeps alpha: 255 at factor 0.05 gives 12. The factor must stay within
// 0 to 1, because a result above 255 would wrap in the cast to a byte.
Color_RGBA8 MainMenu_ScaleColor(Color_RGBA8 colour, f32 factor) {
    auto scale = [factor](u8 c) { return static_cast<u8>(static_cast<s32>(static_cast<f32>(c) * factor)); };
    return {scale(colour.r), scale(colour.g), scale(colour.b), colour.a};
}

// Takes red, green and blue from the top three bytes of the tint and ignores the lowest. Factor 0
// gives black, 1 the full tint.
void MainMenu_DrawTintedRows(s32 first, s32 end, f32 factor) {
    const u32 tint = gMainMenuBackgroundTint;
    const Color_RGBA8 c = MainMenu_ScaleColor(
        {static_cast<u8>(tint >> 24), static_cast<u8>(tint >> 16), static_cast<u8>(tint >> 8), 255}, factor);
    Ui_DrawTintedScreenBackground(first, end, c.r, c.g, c.b);
}

void MainMenu_DrawImageWithAlpha(const MainMenuImage* image, s32 x, s32 y, s32 alpha) {
    TextureSetup(kCombineFade, alpha);
    // A zero stride would divide by zero below, and a row larger than texture memory would give
    // zero rows per strip and a loop that never advances.
    if (image->stride <= 0 || image->stride * 2 > kTextureMemory) {
        return;
    }
    // As many whole rows as fit into texture memory at once. A stride of 96 takes 192 bytes a row,
    // so 21 rows fit and a picture 50 rows high is drawn as 21, 21 and 8.
    const s32 rowsPerStrip = kTextureMemory / (image->stride * 2);
    for (s32 done = 0; done < image->height; done += rowsPerStrip) {
        const s32 rows = std::min(rowsPerStrip, image->height - done);
        Gfx_DrawTextureRgba16(x, y + done, image->width, rows, image->pixels + done * image->stride * 2, image->stride,
                              0);
    }
}

void MainMenu_DrawTexturedFrameWithAlpha(s32 x, s32 y, s32 w, s32 h, s32 alpha) {
    TextureSetup(kCombineFrameFade, alpha);
    Ui_DrawTexturedFrame(x, y, w, h, &gUiFrameStandard);
}

// Position comes from gMainMenuItemRects, not from the x and y passed in. Cell 1 is the empty one
// of the grid. The last argument must point at an f32 from 0 to 1, the form in which
// MainMenu_DrawItemList hands it over.
void MainMenu_DrawItem(s32 /*x*/, s32 /*y*/, void* /*item*/, s32 index, s32 flags, void* alphaArg) {
    if (index < 0 || index >= MAIN_MENU_ITEMS || index == 1 || alphaArg == nullptr) {
        return;
    }
    const f32 alpha = *static_cast<const f32*>(alphaArg);
    // A disabled item fades in with the others up to 0.3 and then stays at 76, which is 0.3 x 255
    // truncated, so there is no jump: alpha 0.2 gives 51, 0.3 gives 76 and 1.0 still 76.
    const s32 a = (flags & MENU_ITEM_DISABLED) != 0 && alpha > 0.3f ? kDisabledAlpha : static_cast<s32>(alpha * 255);
    const MainMenuRect& r = gMainMenuItemRects[index];
    const MainMenuImage& picture = gMainMenuItemImages[index];
    const MainMenuLabel& label = gMainMenuItemLabels[index];
    MainMenu_DrawImageWithAlpha(&picture, r.x + picture.x, r.y + picture.y, a);

    // Drawing the picture left the texture setup active, so the fill setup is loaded before the
    // rectangles.
    CallList(gUiPrimFillDL);
    Color_RGBA8 bar = gMainMenuColors.itemBar[index];
    bar.a = static_cast<u8>(a);
    // With a label, the side bars end at textY - 4, exactly where the 32-row band behind the text
    // begins: for textY 80 they cover rows 6-75 and the band 76-107. Without one, four bars form a
    // closed border.
    if (label.text != nullptr) {
        Ui_FillRectPrimColor(r.x + 6, r.y + 6, r.width - 12, 4, &bar);
        Ui_FillRectPrimColor(r.x + 6, r.y + 6, 4, label.textY - 10, &bar);
        Ui_FillRectPrimColor(r.x + r.width - 10, r.y + 6, 4, label.textY - 10, &bar);
        Ui_FillRectPrimColor(r.x + 6, r.y + label.textY - 4, r.width - 12, 32, &bar);
    } else {
        Ui_FillRectPrimColor(r.x + 6, r.y + 6, r.width - 12, 8, &bar);
        Ui_FillRectPrimColor(r.x + 6, r.y + r.height - 14, r.width - 12, 8, &bar);
        Ui_FillRectPrimColor(r.x + 6, r.y + 14, 9, r.height - 28, &bar);
        Ui_FillRectPrimColor(r.x + r.width - 15, r.y + 14, 9, r.height - 28, &bar);
    }
    MainMenu_DrawTexturedFrameWithAlpha(r.x, r.y, r.width, r.height, a);
    if (label.text != nullptr) {
        Color_RGBA8 text = gUiTextColors[UI_TEXT_NORMAL];
        text.a = static_cast<u8>(a);
        BeginText(16, label.variant, text);
        Print(r.x + label.textX, r.y + label.textY, label.text);
        EndText();
    }
    // Drawn last and 4 pixels outside the item on every side, so the item's own frame does not
    // cover it.
    if ((flags & UI_ITEM_CURSOR) != 0) {
        Ui_DrawRoundedFrame(r.x - 4, r.y - 4, r.width + 8, r.height + 8, &D_80073520);
    }
}

// Sets the state for the current timer value, then advances it. The timer stops at 12, so the grid
// stays open until other code moves it to 13 or beyond to start the fade-out; it stops again at
// 23.
void MainMenu_StepItemFade(MainMenuItemList* list) {
    const s32 t = list->fadeTimer;
    if (t < kOpenAt) {
        list->fadeState = WINDOW_OPENING;
    } else if (t < kSettledAt) {
        list->fadeState = WINDOW_OPEN;
    } else if (t == kSettledAt) {
        list->fadeState = WINDOW_SETTLED;
        return;
    } else if (t <= kGoneAfter) {
        list->fadeState = WINDOW_CLOSING;
    } else {
        list->fadeState = WINDOW_CLOSED;
        return;
    }
    list->fadeTimer = t + 1;
}

void MainMenu_DrawItemList(MainMenuItemList* list, s32 cursorFlags) {
    const s32 t = list->fadeTimer;
    // Timer values past 22 keep this full alpha, but it is not drawn with: the step below reports
    // WINDOW_CLOSED for them and the method returns.
    f32 alpha = 1.0f;
    s32 mask = kItemMask;
    if (t < kOpenAt) {
        alpha = static_cast<f32>(t) / kFadeSteps;
    } else if (t <= kSettledAt) {
        // The cursor flag joins the mask only for timer values 10 to 12, so neither fade adds it.
        mask = kItemMask | cursorFlags;
    } else if (t <= kGoneAfter) {
        alpha = static_cast<f32>(kGoneAfter - t) / kFadeSteps;
    }
    // Alpha and mask were taken from the timer before this step, so the first frame is drawn at 0
    // and timer 13 at 0.9.
    MainMenu_StepItemFade(list);
    if (list->fadeState == WINDOW_CLOSED) {
        return;
    }
    GridMenu_DrawInlineItems(&list->menu, 0, 0, mask, &alpha);
    // The header picture shares the grid's alpha and so fades with it. Its strips lie 4000 bytes
    // apart in the image.
    TextureSetup(kCombineFade, static_cast<s32>(alpha * 255));
    for (s32 i = 0; i < kHeaderStrips; i++) {
        Gfx_DrawTextureRgba16(
            kHeaderX, kHeaderY + kHeaderStripRows * i, kHeaderWidth, kHeaderStripRows,
            reinterpret_cast<u8*>(kHeaderImage + static_cast<uintptr_t>(2 * kHeaderWidth * kHeaderStripRows * i)),
            kHeaderWidth, 0);
    }
}

void MainMenu_DrawMenuRow(s32 x, s32 y, void* text, s32 /*index*/, s32 flags, void* /*arg*/) {
    // The highlight goes down before the text so that it lies behind it; kRowMask leaves this bit
    // in place.
    if ((flags & 0x08) != 0) {
        Ui_FillRectHighlighted(x + 3, y + 3, 354, 30, &gMainMenuRowHighlight);
    }
    const TextServiceCalls& textCalls = *TextService_Calls();
    textCalls.beginText();
    textCalls.fontSetActive(16, 0);
    Font_SetColorForFlags(flags);
    UiKit::Print(x + 12, y + 6, static_cast<const char*>(text));
    textCalls.endText();
}

void MainMenu_DrawContinueTournamentPrompt(MainMenuPromptWindow* prompt) {
    // A nonzero result means the contents are not drawn this frame, only what the window call
    // itself did.
    if (Window_UpdateAndDrawFrame(&prompt->window) != 0) {
        return;
    }
    const WindowFrame& f = prompt->window.frame;
    const WindowFrame& text = prompt->textFrame;
    Window_DrawFrame(&prompt->textFrame);
    Ui_DrawTexturedDivider(f.x, f.y + 141, f.width, &gUiFramePromptDivider);
    FlatFill(f.x + 6, f.y + 148, f.width - 12, 120, gMainMenuColors.promptBody);
    BeginText(16, 0, kWhite);
    // Two-cycle mode and the primitive colour serve the header line alone; the mode is switched
    // off again before the question is printed.
    TextService_Calls()->twoCycleTextOn();
    UiService_Calls()->setPrimColor(kPromptHeaderPrim.r, kPromptHeaderPrim.g, kPromptHeaderPrim.b, kPromptHeaderPrim.a);
    Print(text.x + 12, text.y + 12, MainMenu_Text(MAIN_MENU_TEXT_PROMPT_HEADER));
    TextService_Calls()->twoCycleTextOff();
    EndText();
    BeginText(8, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(28);
    Print(text.x + 52, text.y + 48, MainMenu_Text(MAIN_MENU_TEXT_PROMPT_QUESTION));
    EndText();
    Menu_DrawItems(&prompt->menu, f.x + 6, f.y + 154, kRowMask, nullptr);
}

void MainMenu_DrawMessageWindow(MainMenuMessageWindow* window) {
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    // The divider separates the description from the question and buttons. The picture at x + 10
    // has 128 pixels before the description starts at x + 138; a wider one would cover the text,
    // as it is drawn later.
    Ui_DrawTexturedDivider(f.x, f.y + 89, f.width, &gUiFramePromptDivider);
    BeginText(8, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(28);
    Print(f.x + 138, f.y + 10, window->text);
    Print(f.x + 188, f.y + 104, window->text2);
    EndText();
    // Choice index 0 marks yes and 1 marks no; any other value marks neither.
    Window_DrawLabeled(&window->yesButton, window->choice.index == 0 ? UI_ITEM_CURSOR : 0);
    Window_DrawLabeled(&window->noButton, window->choice.index == 1 ? UI_ITEM_CURSOR : 0);
    if (window->image != nullptr) {
        MainMenu_DrawImageWithAlpha(window->image, f.x + 10, f.y + 10, 255);
    }
}

void MainMenu_DrawTextWindow(MainMenuTextWindow* window) {
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    UiKit::BeginText(8, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(28);
    UiKit::Print(f.x + 10, f.y + 10, window->text);
    UiKit::EndText();
}

void MainMenu_DrawScreen(MainMenuScreen* screen) {
    BgStage_DrawFrame();
    // Starts below the summary bar, which this method does not draw.
    MainMenu_DrawTintedRows(kBarRows, 480, 1.0f);
    switch (screen->state) {
    case MAIN_MENU_PROMPT:
        // No cursor flag here: the prompt's own menu has the input focus, not the grid behind it.
        MainMenu_DrawItemList(&screen->itemList, 0);
        MainMenu_DrawContinueTournamentPrompt(&screen->promptWindow);
        break;
    case MAIN_MENU_GRID:
        MainMenu_DrawItemList(&screen->itemList, UI_ITEM_CURSOR);
        // Any status other than MAIN_MENU_READY shows its window, including
        // MAIN_MENU_OTHER_REGION.
        if (screen->mode > 0) {
            MainMenu_DrawTextWindow(&screen->textWindow);
        }
        break;
    default:
        MainMenu_DrawItemList(&screen->itemList, UI_ITEM_CURSOR);
        MainMenu_DrawMessageWindow(&screen->messageWindow);
        break;
    }
}

s32 MainMenu_DrawFadeInBackground(u8 fadeMode) {
    // Starts the stage fade once, on the first frame; the brightening itself comes from the tint
    // factor, 0 on frame 0 and 0.5 on frame 10. The counter has no upper limit here, so the caller
    // has to end this phase by frame 20 to keep the factor within 1.
    if (gMainMenu.menu.fadeInFrame == 0 && fadeMode == STAGE_FADE_OPAQUE) {
        StageFade_Start(1);
    }
    const f32 factor = static_cast<f32>(gMainMenu.menu.fadeInFrame) / kFadeInFrames;
    gMainMenu.menu.fadeInFrame++;
    BgStage_DrawFrame();
    MainMenu_DrawTintedRows(0, 480, factor);
    return 0;
}

s32 MainMenu_DrawBackground(u8 /*fadeMode*/) {
    BgStage_DrawFrame();
    MainMenu_DrawTintedRows(0, 480, 1.0f);
    return 0;
}

s32 MainMenu_DrawSummaryBarSlideIn(u8 /*fadeMode*/) {
    // The step stops at 5, giving bar positions -56, -47, -38, -28, -19 and -10. The final
    // position 0 is left to MainMenu_DrawSummaryBar.
    const s32 k = std::min(gMainMenu.menu.slideInFrame, kBarSlideFrames - 1);
    gMainMenu.menu.slideInFrame++;
    BgStage_DrawFrame();
    // The whole height is tinted because the sliding bar does not yet cover its 56 rows.
    MainMenu_DrawTintedRows(0, 480, 1.0f);
    Bar(kBarRows * k / kBarSlideFrames - kBarRows, MAIN_MENU_TEXT_BAR_SLIDE_IN);
    return 0;
}

s32 MainMenu_DrawSummaryBar(u8 /*fadeMode*/) {
    BgStage_DrawFrame();
    MainMenu_DrawTintedRows(kBarRows, 480, 1.0f);
    Bar(0, MAIN_MENU_TEXT_BAR_FIRST);
    return 0;
}

s32 MainMenu_DrawSummaryBarAndBackground(u8 fadeMode) {
    if (fadeMode == STAGE_FADE_OPAQUE) {
        StageFade_Start(15);
    }
    BgStage_DrawFrame();
    Bar(0, MAIN_MENU_TEXT_BAR);
    MainMenu_DrawTintedRows(kBarRows, 480, 1.0f);
    // This draw also advances the grid's fade timer, so the items already fade in here and
    // MainMenu_DrawFrame carries on from the value reached.
    MainMenu_DrawItemList(&gMainMenu.menu.screen->itemList, 0);
    return 0;
}

s32 MainMenu_DrawFrame(u8 /*fadeMode*/) {
    MainMenu_DrawScreen(gMainMenu.menu.screen);
    return 0;
}

} // extern "C"

} // namespace UiKit::MainMenuDraw
