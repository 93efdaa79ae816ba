/*
 * Lets the player dial a two-digit count and confirm or cancel it. Init must run first; after that
 * Update handles input and Draw shows the window, both working on the same selector. A count above
 * the limit opens a message box, and until that is dismissed Update ignores the dial.
 */
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/ui/ui_graphics.h"

namespace LabCountSelector {

constexpr s32 kWidth = 84;
constexpr s32 kHeight = 52;
constexpr s32 kDigits = 2;
constexpr s32 kFont20 = 8;
constexpr s32 kCursorSize = 26;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr Color_RGBA8 kHighlight = {255, 200, 160, 255};

// A digit as the console font prints it: the two-byte full-width form.
void PrintDigit(s32 x, s32 y, s32 digit) {
    // Only the last digit is used, so callers may pass a whole number: 27 gives 7 and the bytes
    // 0xA3 0xB7.
    const char text[3] = {static_cast<char>(0xA3), static_cast<char>(0xB0 + digit % 10), 0};
    UiKit::Print(x, y, text);
}

// Nothing stands in for an arrow without its pixels.
void DrawArrow(const UiImage& image, s32 x, s32 y) {
    Ui_DrawImageInStrips(&image, x, y);
}

} // namespace LabCountSelector

extern "C" {

const char* gLabCountSelectorLabel = nullptr;
const char* gLabCountSelectorTooMany = nullptr;
// Up, up pressed, down, down pressed.
UiImage gLabCountSelectorArrows[4] = {};

void LabItem_InitCountSelector(LabItemCountSelector* selector, s32 x, s32 y, s32 max, s32 limit) {
    selector->window = Window{};
    Window_SetRect(&selector->window.frame, x, y, LabCountSelector::kWidth, LabCountSelector::kHeight);
    selector->window.frame.color = gUiBoxColors[UI_BOX_FILL];
    // The dial starts at 1, and a max below 1 is raised to 1. max bounds the dial while limit is
    // checked only on confirming, so a count above limit can be dialled and then refused.
    selector->count = {1, 1, max < 1 ? 1 : max, LabCountSelector::kDigits, 0};
    Input_SetRepeatController(gPlayer1Controller);
    selector->limit = limit;
    selector->state = 0;
    selector->textBox = TextBox{};
}

// Returns 1 when the count is accepted, -1 when cancelled and 0 while the choice is still open.
s32 LabItem_UpdateCountSelector(LabItemCountSelector* selector) {
    using namespace LabCountSelector;
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    // Dismissing the message also lowers the count: with a limit of 5, a refused 8 becomes 5.
    if (selector->state == 1) {
        if (Ui_CheckConfirmPressed(nullptr) != 0) {
            selector->state = 0;
            selector->count.value = selector->limit;
        }
        return 0;
    }
    // A frame in which the dial takes input does not look at A or B.
    if (Ui_HandleNumericSelectionInput(&selector->count) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kA)) {
        if (selector->limit >= selector->count.value) {
            audioCalls.playSystemSound(kSoundConfirm);
            return 1;
        }
        audioCalls.playSystemSound(kSoundRefused);
        TextBox_Init(&selector->textBox, gLabCountSelectorTooMany, 0, 1, 0);
        selector->state = 1;
        return 0;
    }
    if (Cont_Player1Pressed(kB)) {
        audioCalls.playSystemSound(kSoundCancel);
        return -1;
    }
    return 0;
}

void LabItem_DrawCountSelector(LabItemCountSelector* selector) {
    using namespace LabCountSelector;
    // Nothing else is drawn while the window call returns nonzero.
    if (Window_UpdateAndDrawFrame(&selector->window) != 0) {
        return;
    }
    const WindowFrame& f = selector->window.frame;
    // Digit 0 is the ones column at x + 57 and digit 1 the tens at x + 35. The cursor frame starts
    // 6 further left, at 51 or 29, which is 3 left of the digit it surrounds.
    const s32 arrowX = f.x + 57 - 22 * selector->count.cursorDigit;
    DrawArrow(gLabCountSelectorArrows[Cont_Player1Held(kUp) ? 1 : 0], arrowX, f.y + 6);
    DrawArrow(gLabCountSelectorArrows[Cont_Player1Held(kDown) ? 3 : 2], arrowX, f.y + 38);
    Ui_DrawRoundedFrame(arrowX - 6, f.y + 13, kCursorSize, kCursorSize, &D_80073520);
    const s32 value = selector->count.value;
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(f.x + 10, f.y + 16, gLabCountSelectorLabel);
    UiKit::EndText();
    for (s32 digit = 1; digit >= 0; digit--) {
        const bool active = digit == selector->count.cursorDigit;
        UiKit::BeginText(kFont20, 0, active ? kHighlight : gUiTextColors[UI_TEXT_NORMAL]);
        // For 27 the tens pass 2 and the ones pass 27, which PrintDigit cuts to 7.
        PrintDigit(digit == 1 ? f.x + 32 : f.x + 54, f.y + 16, digit == 1 ? value / 10 : value);
        UiKit::EndText();
    }
    // Drawn last so that the message lies over the selector.
    if (selector->state == 1) {
        TextBox_Draw(&selector->textBox);
    }
}

} // extern "C"
