/*
 * Fades and draws one page of credits and, separately, one of two pictures. Both draw functions
 * read flags from gDemoModes.demoBattleState and move a stored alpha one step per call, so a fade
 * needs repeated calls. A page number becomes a run of table lines by counting end markers; each
 * line is then coloured, split if needed and printed. The table, marker and colours must be filled
 * in beforehand.
 */
#include "game/battle/hud/demo_credits.h"

#include "game/battle/battle_faults.h"
#include "game/battle/demo_state.h"
#include "game/battle/hud/hud_primitives.h"
#include "game/battle/hud/status_boxes.h"
#include "game/text/font.h"
#include "game/ui/ui_graphics.h"

#include <cstdint>
#include <cstring>

DemoCreditLine sDemoCredits[DEMO_CREDIT_LINES] = {};
const char* sDemoCreditsEndMarker = nullptr;
const u8* sDemoCreditColors = nullptr;
s32 sDemoCreditColorCount = 0;

namespace {

constexpr s32 kCreditsAnchorY = 180;
constexpr s32 kCreditsShortPage = 7;
constexpr s32 kCreditsLineSpacing = 15;
constexpr s32 kCreditsWholeColor = 1;
// At these steps a full fade takes 26 calls for the credits and 51 for a picture.
constexpr s32 kCreditsAlphaStep = 10;
constexpr s32 kPictureAlphaStep = 5;

// Matches by address or by content. While no marker is set nothing matches, so every page comes
// out without lines.
bool CreditsIsEndMarker(const char* text) {
    if (text == nullptr || sDemoCreditsEndMarker == nullptr) {
        return false;
    }
    return text == sDemoCreditsEndMarker || std::strcmp(text, sDemoCreditsEndMarker) == 0;
}

// Stops at the goal from either side: 250 toward 255 by 10 gives 255, and 4 toward 0 gives 0. The
// credits alpha therefore always fits its u8.
s32 CreditsStepToward(s32 value, s32 goal, s32 step) {
    if (value < goal) {
        return value + step < goal ? value + step : goal;
    }
    return value - step > goal ? value - step : goal;
}

s32 CreditsLength(const char* text) {
    return static_cast<s32>(std::strlen(text));
}

// Sets the line's environment and primitive colours; an index past the table leaves them as they are.
void CreditsApplyColor(s32 index, s32 alpha) {
    if (sDemoCreditColors == nullptr || index < 0 || index >= sDemoCreditColorCount) {
        Battle_ReportFault(BattleFault::DemoCredits, "battle: credits colour index {} is past its {} colours", index,
                           sDemoCreditColorCount);
        return;
    }
    // Index 2 starts at byte 12: bytes 12-14 are the environment colour, 15-17 the primitive
    // colour.
    const u8* rgb = sDemoCreditColors + static_cast<size_t>(index) * 6;
    Gfx_SetEnvColor(rgb[0], rgb[1], rgb[2], alpha);
    Gfx_SetPrimColor(rgb[3], rgb[4], rgb[5], alpha);
}

void CreditsDrawLine(const DemoCreditLine& line, s32 y) {
    const s32 x = gDemoModes.demoBattleState.textX;
    const char* text = line.text;
    if (line.colorIndex == kCreditsWholeColor || std::strchr(text, ' ') == nullptr) {
        // An odd length is rounded down: 7 characters count as 6 and start at x - 24.
        BattleHud_PrintText(x - 6 - 3 * (CreditsLength(text) & ~1), y, text);
        return;
    }
    char first[DEMO_CREDIT_WORD_BYTES];
    char rest[DEMO_CREDIT_WORD_BYTES];
    BattleText_SplitAtFirstSpace(text, first, rest);
    // The first word starts further left as it grows, while the rest keeps its start at x - 6.
    // Three letters give 6, cut to 4, so x - 24; four give 8, so x - 36.
    BattleHud_PrintText(x - 12 - 3 * ((2 * CreditsLength(first)) & ~3), y, first);
    BattleHud_PrintText(x - 6, y, rest);
}

} // namespace

extern "C" {

// At textY 180, 5 lines start at 170 - 30 = 140 and 7 lines at 258 - 88 - 45 = 125. At textY 100
// the same counts give 80 and 65.
s32 BattleText_CreditsFirstLineY(s32 lines, s32 textY) {
    const s32 half = kCreditsLineSpacing * (lines / 2);
    if (textY == kCreditsAnchorY) {
        return lines < kCreditsShortPage ? 170 - half : 258 - 11 * (lines + 1) - half;
    }
    return lines < kCreditsShortPage ? textY + 10 - half : textY - 78 + 11 * (lines + 1) - half;
}

DemoCreditsLayout BattleText_LayoutCreditsPage(s32 page, s32 textY) {
    DemoCreditsLayout layout = {0, 0, 0};
    s32 markers = 0;
    s32 index = 0;
    // Leaves index on the line after the page-th marker. With markers at 4 and 9, page 1 starts at
    // 5 and has 4 lines.
    while (markers < page && index < DEMO_CREDIT_LINES) {
        if (CreditsIsEndMarker(sDemoCredits[index].text)) {
            markers++;
        }
        index++;
    }
    if (markers < page) {
        Battle_ReportFault(BattleFault::DemoCredits, "battle: credits page {} is past the last end marker; not drawn",
                           page);
        return layout;
    }
    const s32 first = index;
    while (index < DEMO_CREDIT_LINES && sDemoCredits[index].text != nullptr &&
           !CreditsIsEndMarker(sDemoCredits[index].text)) {
        index++;
    }
    if (index >= DEMO_CREDIT_LINES || sDemoCredits[index].text == nullptr) {
        // Without its closing marker the page would run on past the credits.
        Battle_ReportFault(BattleFault::DemoCredits, "battle: credits page {} has no end marker; not drawn", page);
        return layout;
    }
    layout.first = first;
    layout.count = index - first;
    layout.firstY = BattleText_CreditsFirstLineY(layout.count, textY);
    return layout;
}

void BattleText_DrawTextBox(void) {
    DemoBattleState& d = gDemoModes.demoBattleState;
    if (d.creditsPage == DEMO_NO_CREDITS_PAGE) {
        return;
    }
    const bool shown = (d.flags & DEMO_FLAG_CREDITS_SHOWN) != 0;
    // The alpha moves before the font and layout checks, so the fade goes on even in calls that
    // print nothing.
    d.textAlpha = static_cast<u8>(CreditsStepToward(d.textAlpha, shown ? 255 : 0, kCreditsAlphaStep));
    // Without a font there is nothing to print (and its two-cycle switch needs one).
    if (gBitmapFont.D_800AD200 == nullptr) {
        return;
    }
    const DemoCreditsLayout layout = BattleText_LayoutCreditsPage(d.creditsPage, d.textY);
    if (layout.count == 0) {
        return;
    }
    const s32 alpha = d.textAlpha;
    BattleHud_BeginText(BATTLE_FONT_2, 255, 255, 255, alpha);
    Font_EnableTwoCycleTexturing();
    for (s32 i = 0; i < layout.count; i++) {
        const DemoCreditLine& line = sDemoCredits[layout.first + i];
        CreditsApplyColor(line.colorIndex, alpha);
        CreditsDrawLine(line, layout.firstY + kCreditsLineSpacing * i);
    }
    Font_DisableTwoCycleTexturing();
    BattleHud_EndText();
}

void BattleText_DrawTextBoxFrame(void) {
    const DemoBattleState& d = gDemoModes.demoBattleState;
    const bool shown = (d.flags & DEMO_FLAG_PICTURE_SHOWN) != 0;
    gBattleHudBoxes.battleHudNicknameAlpha =
        CreditsStepToward(gBattleHudBoxes.battleHudNicknameAlpha, shown ? 255 : 0, kPictureAlphaStep);
    const s32 alpha = gBattleHudBoxes.battleHudNicknameAlpha;
    if (alpha == 0) {
        return;
    }
    // Read again during the fade-out, so the flag must hold until the alpha is 0, or the other
    // picture appears mid-fade.
    const bool second = (d.flags & DEMO_FLAG_PICTURE_TWO) != 0;
    const s32 width = second ? DEMO_PICTURE_TWO_WIDTH : DEMO_PICTURE_ONE_WIDTH;
    const s32 height = second ? DEMO_PICTURE_TWO_HEIGHT : DEMO_PICTURE_ONE_HEIGHT;
    const uintptr_t picture = second ? DEMO_PICTURE_TWO : DEMO_PICTURE_ONE;
    const s32 x = second ? 84 : 88;
    const s32 y = second ? 112 : 99;
    BattleHud_BeginImages();
    Gfx_SetPrimColor(255, 255, 255, alpha);
    for (s32 row = 0; row < height; row++) {
        Gfx_DrawTextureIa8(x, y + row, width, 1, reinterpret_cast<u8*>(picture + static_cast<uintptr_t>(width * row)),
                           width, 0);
    }
    BattleHud_EndImages();
}

// Drops just the first space, so a second one would lead the rest; without a space the rest is
// empty. A word over 39 bytes is cut, but the scan still runs to its real end.
void BattleText_SplitAtFirstSpace(const char* text, char* first, char* rest) {
    s32 i = 0;
    s32 out = 0;
    while (text[i] != '\0' && text[i] != ' ') {
        if (out < DEMO_CREDIT_WORD_BYTES - 1) {
            first[out++] = text[i];
        }
        i++;
    }
    first[out] = '\0';
    if (text[i] == ' ') {
        i++;
    }
    out = 0;
    while (text[i] != '\0') {
        if (out < DEMO_CREDIT_WORD_BYTES - 1) {
            rest[out++] = text[i];
        }
        i++;
    }
    rest[out] = '\0';
}

} // extern "C"
