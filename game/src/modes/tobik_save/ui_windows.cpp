/*
 * Draws and animates the menu's windows, message boxes and buttons on top of the kit's fills,
 * frames and text calls. A window's animTimer drives its state: updating moves the timer on, and
 * drawing then uses the state to choose between a growing or shrinking outline, the full window
 * and nothing. Boxes are sized and centred from their text when initialised, and add the text once
 * the window is open or, for blinking boxes, on the calls that show it. Structures belong to the
 * caller and keep pointers to their text, which must outlive them.
 */
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/ui/menu.h"
#include "game/ui/ui_graphics.h"

#include <cstring>

namespace UiKit::Win {

constexpr s32 kOpenSound = 4;
// The timer's course: 0 to 3 opens, 4 and 5 are open, 6 holds as settled, 7 to 10 closes, and
// beyond that the window is closed.
constexpr s32 kOpenedAt = 4;
constexpr s32 kSettledAt = 6;
constexpr s32 kClosedAfter = 10;
constexpr s32 kGrowSteps = 4;
constexpr s32 kTitleTabAbove = 22;
constexpr s32 kHeaderStripeAbove = 10;
constexpr s32 kHeaderStripeWidth = 80;
constexpr s32 kTabHeight = 28;
constexpr s32 kTabEnd = 48;
constexpr s32 kTabIconWidth = 40;
constexpr s32 kStripeHeight = 16;
constexpr s32 kStripeEnd = 32;
constexpr s32 kStyleInset = 2;
// The area is 640 less the 12-pixel margin that CentreBox adds to the width afterwards, which puts
// the finished box's middle at column 320.
constexpr s32 kBoxArea = 628;
constexpr s32 kBoxAreaHeight = 412;
constexpr s32 kBoxTop = 56;
constexpr s32 kBoxMargin = 12;
constexpr s32 kTextInset = 6;
constexpr s32 kBlinkPeriod = 8;
constexpr s32 kBlinkShown = 3;
constexpr s32 kLabelFont = 8;

const UiFontMetrics& Metrics(s32 style) {
    // Styles other than 1 share row 0.
    return gUiFontMetrics[style == 1 ? 1 : 0];
}

// The fill of a window by its style; `inset` pulls the flat and primitive fills in (the gradient never is).
void FillByStyle(const WindowFrame& f, s32 w, s32 h, s32 inset) {
    if ((f.style & UI_STYLE_NO_FILL) != 0) {
        return;
    }
    // Compared with the whole mask, so each bit of UI_STYLE_GRADIENT has to be set.
    if ((f.style & UI_STYLE_GRADIENT) == UI_STYLE_GRADIENT) {
        Ui_FillRectPrimEnvColor(f.x, f.y, w, h, &f.color, &f.color2);
    } else if (f.color.a == 255) {
        FlatFill(f.x + inset, f.y + inset, w - 2 * inset, h - 2 * inset, f.color);
    } else {
        PrimFill(f.x + inset, f.y + inset, w - 2 * inset, h - 2 * inset, f.color);
    }
}

// The frame of an animated window, with its title tab and header stripe.
void AnimatedChrome(const Window& window, s32 w, s32 h) {
    const WindowFrame& f = window.frame;
    // The frame comes first so that the tab and stripe, which begin above the window, are drawn
    // over its top edge.
    Ui_DrawTexturedFrameDecal(f.x, f.y, w, h, &gUiFrameStandard);
    if ((f.style & UI_STYLE_TITLE_TAB) != 0) {
        Window_DrawTitleTab(f.x, f.y - kTitleTabAbove, window.title, f.style);
    }
    if ((f.style & UI_STYLE_HEADER_STRIPE) != 0) {
        Window_DrawHeaderStripe(f.x, f.y - kHeaderStripeAbove, kHeaderStripeWidth);
    }
}

s32 Grown(s32 full, s32 k) {
    // Scales from 16 pixels at k = 0 to the full size at k = 4: 116 at k = 2 gives 16 + 100 * 2 /
    // 4 = 66.
    return kFrameMin + (full - kFrameMin) * k / kGrowSteps;
}

void CentreBox(WindowFrame& f, s32 style, s32 lineCount, s32 columns, const char* text) {
    // Zero columns means measuring the text at two bytes a character. The whole string counts as a
    // single line, so text of several lines needs its column count passed in.
    if (columns == 0) {
        columns = text != nullptr ? static_cast<s32>(std::strlen(text)) / 2 : 0;
    }
    const UiFontMetrics& m = Metrics(style);
    // Ten columns with a glyph size of 20 and spacing of 2 give 204, so x is 212, the width 216
    // and the middle column 320.
    const s32 textWidth = columns * m.glyphSize + 2 * m.spacing;
    const s32 textHeight = lineCount * (m.glyphSize + m.spacing) + m.spacing;
    f.x = (kBoxArea - textWidth) / 2;
    f.y = (kBoxAreaHeight - textHeight) / 2 + kBoxTop;
    f.width = textWidth + kBoxMargin;
    f.height = textHeight + kBoxMargin;
    f.style = UI_STYLE_GRADIENT;
}

void BoxText(const WindowFrame& f, const char* text, s32 style, const Color_RGBA8& env, const Color_RGBA8& prim) {
    const UiFontMetrics& m = Metrics(style);
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    BeginText(m.fontId, m.spacing, env);
    // Switched on inside the text pass and off again before it ends, so that later passes do not
    // inherit it.
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(prim.r, prim.g, prim.b, prim.a);
    // Must match the line pitch used for the box height in CentreBox, or the lines no longer fit
    // the box.
    textCalls.fontSetLineHeight(m.glyphSize + m.spacing);
    // The 6-pixel inset is half of kBoxMargin, leaving equal space on both sides of the text.
    Print(f.x + m.spacing + kTextInset, f.y + m.spacing + kTextInset, text);
    textCalls.twoCycleTextOff();
    EndText();
}

// Counts the call; false on the four hidden calls of every eight.
bool BlinkShows(BlinkingTextBox& box) {
    // Counts calls, not time, so drawing a box twice a frame doubles its blink rate. The count
    // also runs while noBlink is set.
    const s32 before = box.blinkTimer++;
    return box.noBlink != 0 || before % kBlinkPeriod <= kBlinkShown;
}

// A button's frame, then its highlight fill or its cursor frame.
void ButtonChrome(s32 x, s32 y, s32 w, s32 h, s32 flags, s32 ownFlags, const Color_RGBA8& highlight) {
    Ui_DrawTexturedFrameDecal(x, y, w, h, &gUiFrameButton);
    // Either the caller's flags or the button's own can ask for the highlight, which takes
    // precedence over the cursor frame. The fill is one pixel smaller on each side, leaving the
    // outermost pixel of the frame visible.
    if ((flags & 0x10) != 0 || (ownFlags & 0x08) != 0) {
        Ui_FillRectHighlighted(x + 1, y + 1, w - 2, h - 2, &highlight);
    } else if ((flags & UI_ITEM_CURSOR) != 0) {
        Ui_DrawRoundedFrame(x, y, w, h, &D_80073520);
    }
}

extern "C" {

void Window_SetRect(WindowFrame* frame, s32 x, s32 y, s32 w, s32 h) {
    frame->x = x;
    frame->y = y;
    frame->width = w;
    frame->height = h;
}

void Window_DrawFrame(WindowFrame* frame) {
    // A styled frame pulls the flat and primitive fills in by two pixels; without one the fill
    // reaches the full rectangle. If both frame bits are set, UI_STYLE_FRAME8 wins.
    const bool framed = (frame->style & (UI_STYLE_FRAME8 | UI_STYLE_FRAME16)) != 0;
    FillByStyle(*frame, frame->width, frame->height, framed ? kStyleInset : 0);
    if (!framed) {
        return;
    }
    const FrameTextures* textures = (frame->style & UI_STYLE_FRAME8) != 0 ? &gUiFrameStyle8 : &gUiFrameStyle16;
    Ui_DrawTexturedFrameDecal(frame->x, frame->y, frame->width, frame->height, textures);
}

// Call once a frame. The timer stops at 6, and closing begins when it is set above that. Returns 0
// while the window is open or settled and 1 otherwise, which tells callers whether to draw its
// contents.
s32 Window_UpdateAnimation(Window* window) {
    const s32 t = window->animTimer;
    if (t < kOpenedAt) {
        window->state = WINDOW_OPENING;
        // The sound belongs to timer 0 alone, so resetting the timer replays it.
        if (t == 0) {
            AudioService_Calls()->playSystemSound(kOpenSound);
        }
        window->animTimer++;
    } else if (t < kSettledAt) {
        window->state = WINDOW_OPEN;
        window->animTimer++;
    } else if (t == kSettledAt) {
        window->state = WINDOW_SETTLED;
    } else if (t <= kClosedAfter) {
        window->state = WINDOW_CLOSING;
        window->animTimer++;
    } else {
        window->state = WINDOW_CLOSED;
    }
    return window->state == WINDOW_OPEN || window->state == WINDOW_SETTLED ? 0 : 1;
}

s32 Window_DrawAnimatedFrame(Window* window) {
    const WindowFrame& f = window->frame;
    const s32 w = UiKit::AtLeastFrame(f.width);
    const s32 h = UiKit::AtLeastFrame(f.height);
    switch (window->state) {
    case WINDOW_OPENING:
    case WINDOW_CLOSING: {
        // Expects Window_UpdateAnimation to have moved the timer already: opening sees 1 to 4 and
        // gives k = 0 to 3, closing sees 8 to 11 and gives 3 to 0, the same sizes in reverse.
        const s32 k = window->state == WINDOW_OPENING ? window->animTimer - 1 : 11 - window->animTimer;
        // Works on a copy so that the window keeps its full size. The top-left corner stays fixed,
        // and the fill is left out while the size changes.
        Window shrunk = *window;
        shrunk.frame.width = Grown(w, k);
        shrunk.frame.height = Grown(h, k);
        AnimatedChrome(shrunk, shrunk.frame.width, shrunk.frame.height);
        return 1;
    }
    case WINDOW_OPEN:
    case WINDOW_SETTLED:
        FillByStyle(f, w, h, 0);
        AnimatedChrome(*window, w, h);
        return 0;
    default:
        return 1;
    }
}

s32 Window_UpdateAndDrawFrame(Window* window) {
    Window_UpdateAnimation(window);
    return Window_DrawAnimatedFrame(window);
}

void Window_DrawTitleTab(s32 x, s32 y, const char* text, s32 flags) {
    const bool icon = (flags & UI_STYLE_TITLE_ICON) != 0;
    const s32 characters = text != nullptr ? static_cast<s32>(std::strlen(text)) / 2 : 0;
    // Twenty pixels a two-byte character, plus 40 for the icon: five characters with an icon give
    // 140, so the body ends at x + 148 and the end piece at x + 196.
    const s32 w = 20 * characters + (icon ? kTabIconWidth : 0);
    UiKit::DecalSetup();
    Gfx_LoadTextureBlock16b(8, kTabHeight, reinterpret_cast<u8*>(static_cast<uintptr_t>(UI_SEG4_TAB_BODY)),
                            TextureWords::kRgba);
    UiKit::TexRect(x, y, x + w + 8, y + kTabHeight);
    Gfx_LoadTextureBlock16b(kTabEnd, kTabHeight, reinterpret_cast<u8*>(static_cast<uintptr_t>(UI_SEG4_TAB_END)),
                            TextureWords::kRgba);
    UiKit::TexRect(x + w + 8, y, x + w + 8 + kTabEnd, y + kTabHeight);
    s32 textX = x + 8;
    if (icon) {
        Ui_DrawImageInStrips(&gUiTitleIcon, x + 8, y + 4);
        textX = x + 48;
    }
    // UI_TEXT_NORMAL indexes the first colour of its pair, the one that Font_SetColorForFlags uses
    // under the cursor.
    UiKit::BeginText(kLabelFont, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(textX, y + 4, text);
    UiKit::EndText();
}

void Window_DrawHeaderStripe(s32 x, s32 y, s32 w) {
    UiKit::DecalSetup();
    Gfx_LoadTextureBlock16b(8, kStripeHeight, reinterpret_cast<u8*>(static_cast<uintptr_t>(UI_SEG4_STRIPE_BODY)),
                            TextureWords::kRgba);
    // The width covers the body alone; the end piece adds 32 more, so a width of 80 draws 112
    // pixels.
    UiKit::TexRect(x, y, x + w, y + kStripeHeight);
    Gfx_LoadTextureBlock16b(kStripeEnd, kStripeHeight,
                            reinterpret_cast<u8*>(static_cast<uintptr_t>(UI_SEG4_STRIPE_END)), TextureWords::kRgba);
    UiKit::TexRect(x + w, y, x + w + kStripeEnd, y + kStripeHeight);
}

void Window_DrawBlinkingFrame(BlinkingTextBox* box) {
    if (!BlinkShows(*box)) {
        return;
    }
    Window_DrawFrame(&box->frame);
    Ui_DrawTexturedFrameDecal(box->frame.x, box->frame.y, box->frame.width, box->frame.height, &gUiFrameStandard);
}

void TextBox_Init(TextBox* box, const char* text, s32 fontStyle, s32 lineCount, s32 columns) {
    CentreBox(box->window.frame, fontStyle, lineCount, columns, text);
    box->window.frame.color = gUiBoxColors[UI_BOX_FILL];
    box->window.frame.color2 = gUiBoxColors[UI_BOX_FILL2];
    box->window.title = nullptr;
    // Timer 0 makes the next draw start the opening, with its sound.
    box->window.animTimer = 0;
    box->window.state = WINDOW_OPENING;
    box->text = text;
    box->fontStyle = fontStyle;
    box->lineCount = lineCount;
}

void TextBox_Draw(TextBox* box) {
    // Text waits until the window has its full size and disappears as soon as closing starts.
    if (Window_UpdateAndDrawFrame(&box->window) != 0) {
        return;
    }
    BoxText(box->window.frame, box->text, box->fontStyle, gUiBoxColors[UI_BOX_TEXT_ENV],
            gUiBoxColors[UI_BOX_TEXT_PRIM]);
}

void BlinkingTextBox_Init(BlinkingTextBox* box, const char* text, s32 fontStyle, s32 lineCount, s32 columns) {
    CentreBox(box->frame, fontStyle, lineCount, columns, text);
    box->frame.color = gUiBoxColors[UI_BOX_BLINK_FILL];
    box->frame.color2 = gUiBoxColors[UI_BOX_BLINK_FILL2];
    box->blinkTimer = 0;
    // The box starts out blinking; a nonzero noBlink set after this call keeps it shown.
    box->noBlink = 0;
    box->text = text;
    box->fontStyle = fontStyle;
    box->lineCount = lineCount;
}

void BlinkingTextBox_Draw(BlinkingTextBox* box) {
    // The blink hides fill, frame and text together, since nothing is drawn on a hidden call.
    if (!BlinkShows(*box)) {
        return;
    }
    Window_DrawFrame(&box->frame);
    Ui_DrawTexturedFrameDecal(box->frame.x, box->frame.y, box->frame.width, box->frame.height, &gUiFrameStandard);
    BoxText(box->frame, box->text, box->fontStyle, gUiBoxColors[UI_BOX_BLINK_TEXT_ENV],
            gUiBoxColors[UI_BOX_BLINK_TEXT_PRIM]);
}

void Window_InitLabeled(LabeledButton* button, s32 x, s32 y, s32 w, const Color_RGBA8* colour, const char* label) {
    button->x = x;
    button->y = y;
    button->width = w;
    button->height = 24;
    button->flags = 0;
    button->style = UI_STYLE_NO_FILL;
    // The colour is copied, while the label below is kept as a pointer.
    button->color = *colour;
    // Despite its name, this field is the font number that Window_DrawLabeled passes to
    // fontSetActive.
    button->fontSize = kLabelFont;
    button->labelX = 6;
    button->labelY = 2;
    button->fontSpacing = 0;
    button->label = label;
}

void Window_DrawLabeled(LabeledButton* button, s32 flags) {
    ButtonChrome(button->x, button->y, button->width, button->height, flags, button->flags, button->color);
    const TextServiceCalls& textCalls = *TextService_Calls();
    textCalls.beginText();
    textCalls.fontSetActive(button->fontSize, button->fontSpacing);
    // The button's own flags join the caller's, so a button can mark itself disabled whatever the
    // caller passes.
    Font_SetColorForFlags(flags | button->flags);
    UiKit::Print(button->x + button->labelX, button->y + button->labelY, button->label);
    textCalls.endText();
}

// Leaves color, selectedColor and highlightColor untouched; they must be set before
// ImageButton_Draw reads them.
void ImageButton_Init(ImageButton* button, s32 x, s32 y, s32 w, s32 h, s32 imageWidth, u8* image) {
    button->x = x;
    button->y = y;
    button->width = w;
    button->height = h;
    button->imageWidth = imageWidth;
    button->image = image;
    button->flags = 0;
}

void ImageButton_Draw(ImageButton* button, s32 flags) {
    ButtonChrome(button->x, button->y, button->width, button->height, flags, button->flags, button->highlightColor);
    // Either bit of 0x12 in the caller's flags picks the selected tint; the button's own flags
    // affect just the frame and highlight. The set-up follows ButtonChrome because that leaves its
    // own drawing state behind.
    UiKit::TintedSetup((flags & 0x12) != 0 ? button->selectedColor : button->color);
    // A 3-pixel border on each side keeps the image clear of the frame, which is why both sizes
    // lose 6.
    Gfx_DrawTextureIa16(button->x + 3, button->y + 3, button->width - 6, button->height - 6, button->image,
                        button->imageWidth, 0);
}

void BattleInfoWidget_DrawLabel(s32 x, s32 y, void* text, s32 /*index*/, s32 flags, void* /*arg*/) {
    if ((flags & UI_ITEM_SELECTED) != 0) {
        // Drawn before the text so that the label lies over the bar, whose size is fixed whatever
        // the text's length.
        UiKit::FlatFill(x + 3, y + 3, 230, 22, Ui_BrightenColor(gUiHighlightColor));
    }
    const TextServiceCalls& textCalls = *TextService_Calls();
    textCalls.beginText();
    textCalls.fontSetActive(kLabelFont, 0);
    Font_SetColorForFlags(flags);
    UiKit::Print(x + 8, y + 4, static_cast<const char*>(text));
    textCalls.endText();
}

} // extern "C"

} // namespace UiKit::Win
