/*
 * Paints the order-select screen: the party grids with their popups, the two team sidebars, the
 * bottom hints and the scrolling instruction column. The panel and sidebar records come from
 * gOrderSelect and its picking logic, while the textures and texts come from file-level tables
 * whose null entries are skipped. Drawing also moves state on: redraw and erase counters run down,
 * pick balls grow or shrink, and the blink and scroll positions advance. The draw calls therefore
 * have to run once per frame, and the background of BattleMenu_DrawBottomActionButtons has to go
 * down before whatever should stay visible on it.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/modes/order_select/order_select.h"
#include "game/modes/order_select/order_select_art.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/text/font.h"
#include "game/ui/ui_graphics.h"
#include "lumo/utils/StateRecords.h"
#include "port/text/unicode_font.h"

#include <cstdio>
#include <cstring>

OrderSelectArt gOrderSelectArt = {};
// Indexed by three times the port plus one, plus the animation frame; DrawSidebar does the sum and
// checks the range.
u8* sPickBallTextures[ORDER_SELECT_BALL_TEXTURES] = {};
u8* sOrderMarkerTexture = nullptr;
u8* sOrderComBadgeTexture = nullptr;
u8* sPlayerBadgeTextures[3] = {};
// The first index is the lower controller port of a tag team, the second the higher one. Two
// different ports out of 0-3 have a lower port of at most 2, so three rows are enough.
u8* sPairBadgeTextures[3][4] = {};
// Two bytes per character, high byte first, ended by a zero pair. Entry 0 serves a nonzero rule
// category, entry 1 category 0.
const u8* sInstructionTexts[2] = {};
Color_RGB8 sInstructionPanelColors[2] = {};

namespace {

constexpr s32 kDrawBgR = 171;
constexpr s32 kDrawBgG = 73;
constexpr s32 kDrawBgB = 102;
constexpr s32 kDrawFont4 = 4;
constexpr s32 kDrawFont8 = 8;
constexpr s32 kDrawFont16 = 16;
constexpr s32 kDrawFont32 = 32;
// With the grid at x 80 this ends at 551, one pixel before the instruction panel at 552.
constexpr s32 kDrawGridW = 471;
constexpr s32 kDrawGridH = 94;
constexpr s32 kDrawPopupW = 351;
constexpr s32 kDrawPopupH = 83;
constexpr s32 kDrawColumn = 154;
constexpr s32 kDrawRow = 42;
constexpr s32 kDrawGlyph = 24;
// One full turn of the original text: after this many one-pixel steps the first character is back
// at the top.
constexpr s32 kDrawScrollPeriod = ORDER_SELECT_INSTRUCTION_CHARS * kDrawGlyph;
// 16 glyphs of 24 pixels fill the 384 pixels between kDrawTextTop and kDrawTextBottom.
constexpr s32 kDrawVisibleGlyphs = 16;
// A translation longer than this is cut when it is decoded, so it bounds both the array and the
// scroll length.
constexpr s32 kDrawMaxCodePoints = 160;
constexpr s32 kDrawPanelX = 552;
constexpr s32 kDrawPanelY = 32;
constexpr s32 kDrawTextX = 563;
constexpr s32 kDrawTextTop = 48;
constexpr s32 kDrawTextBottom = 432;
constexpr s32 kDrawTextRight = 587;
constexpr s32 kDrawBallX = 51;
constexpr s32 kDrawMarkerX = 45;
constexpr s32 kDrawBarX = 45;
constexpr s32 kDrawPorts = 4;

// The translated instruction text, kept across frames and across visits of the screen (its scroll goes on where it
// stopped): rebuilt when the chosen text or the language changes, forgotten only by the game's reset.
struct DrawInstructionCache {
    // Together with the language this is the cache key. The pointer is compared, not the
    // characters behind it.
    const u8* source = nullptr;
    int language = -1;
    u32 codePoints[kDrawMaxCodePoints] = {};
    s32 count = 0;
    // In pixels, kept below count * kDrawGlyph by the wrap in DrawTranslatedInstructions.
    s32 scroll = 0;

    bool operator==(const DrawInstructionCache&) const = default;
};
DrawInstructionCache sDrawInstructionCache;
[[maybe_unused]] const bool kOrderSelectInstructionTextRegistered =
    Lumo::StateRecords::Register("order select, instruction text", sDrawInstructionCache);

// A port outside 0-3 gets colour 0 instead of a read past the table.
u16 DrawPortColor(s32 port) {
    return port >= 0 && port < kDrawPorts ? sPortBorderColors[port] : 0;
}

// A partner index of -1 marks a trainer who plays alone; this decides between the separate popup
// and the dimmed grid.
bool DrawIsSingle(const OrderSelectPanel* panel) {
    return panel->partnerPanelIndex == -1;
}

// The single trainer's popup sits beside its grid.
void DrawPopupOrigin(const OrderSelectPanel* panel, s32* x, s32* y) {
    *x = panel->sidebarTeam == 0 ? 200 : 80;
    *y = panel->sidebarTeam == 0 ? 129 : 240;
}

void DrawText(s32 x, s32 y, const char* text) {
    if (text != nullptr) {
        TextService_Calls()->print(x, y, text);
    }
}

// A texture that is not there is skipped, so callers can pass table entries and lookup results
// without a check of their own.
void DrawImage(s32 x, s32 y, s32 w, s32 h, u8* texture, s32 loadWidth) {
    if (texture != nullptr) {
        Gfx_DrawTextureRgba16(x, y, w, h, texture, loadWidth, 0);
    }
}

// The label lies beside the popup without touching it: for team 0 it spans x 80 to 198 and the
// popup starts at 200; for the other team the popup ends at 431 and the label starts at 433.
void DrawTrainerNameLabel(const OrderSelectPanel* panel) {
    const s32 x = panel->sidebarTeam == 0 ? 80 : 433;
    const s32 y = panel->sidebarTeam == 0 ? 129 : 291;
    Ui_DrawBorderedPanel(x, y, 118, 32, DrawPortColor(panel->controllerPort));
    // The roster's name field is 16 bytes: a copy that always ends.
    char name[sizeof panel->roster->trainerName + 1] = {};
    std::memcpy(name, panel->roster->trainerName, sizeof panel->roster->trainerName);
    TextService_Calls()->fontSetActive(kDrawFont8, 0);
    UiService_Calls()->setEnvColor(255, 255, 255, 255);
    DrawText(x + 9, y + 5, name);
}

// Paints the whole grid anew, so text whose colour has changed does not mix with the old. It also
// counts down popupEraseFrames, which makes it more than a plain draw.
void DrawPartyGrid(OrderSelectPanel* panel) {
    const s32 x = panel->x;
    const s32 y = panel->y;
    Ui_DrawBorderedPanelStyleB(x, y, kDrawGridW, kDrawGridH, DrawPortColor(panel->controllerPort));
    for (s32 cell = 0; cell < ORDER_SELECT_MAX_PICKS; cell++) {
        const s32 column = cell % 3;
        const s32 row = cell / 3;
        // Cells run left to right in rows of three: cell 4 is column 1, row 1, so its button lands
        // at x + 161, y + 53.
        DrawImage(x + 7 + kDrawColumn * column, y + 11 + 42 * row, 26, 26, gOrderSelectArt.cellButtons[cell], 28);
        if (gOrderSelect.orderIconRenderer != nullptr) {
            // Icon slots are interleaved by panel with a stride of 4, the same formula
            // BattleMenu_AddOrderSelectPanel fills them with. Panel 1, cell 2 is slot 9.
            u8* icon = VorpIcon_GetImage(gOrderSelect.orderIconRenderer, panel->panelIndex + 4 * cell);
            DrawImage(x + 35 + kDrawColumn * column, y + 6 + kDrawRow * row, ORDER_SELECT_ICON_SIZE,
                      ORDER_SELECT_ICON_SIZE, icon, ORDER_SELECT_ICON_SIZE);
        }
    }
    TextService_Calls()->fontSetActive(kDrawFont4, 0);
    for (s32 i = 0; i < panel->candidateCount; i++) {
        const s32 tx = x + 76 + kDrawColumn * (i % 3);
        const s32 ty = y + 8 + kDrawRow * (i / 3);
        // Picked entries turn yellow while the highlight is on, by dropping the blue part of the
        // colour.
        const bool lit = panel->highlightPicks != 0 && BattleMenu_IsSlotAlreadySelected(panel, i);
        UiService_Calls()->setEnvColor(255, 255, lit ? 0 : 255, 255);
        const BattleCrin& crin = panel->candidates[i];
        // One byte longer than the field and zeroed, so a nickname that fills its field still
        // ends.
        char nickname[sizeof crin.nickname + 1] = {};
        std::memcpy(nickname, crin.nickname, sizeof crin.nickname);
        DrawText(tx, ty, nickname);
        UiService_Calls()->setEnvColor(255, 255, 255, 255);
        if (gOrderSelectArt.levelFormat != nullptr) {
            char level[32];
            // The text from the art table is the format itself, so it has to hold one integer
            // conversion for the level.
            std::snprintf(level, sizeof level, gOrderSelectArt.levelFormat, crin.level);
            DrawText(tx, ty + 20, level);
        }
    }
    // A closed popup leaves its picture outside the grid. It is painted over with the background
    // pattern for as many draws as the counter says.
    if (panel->popupEraseFrames > 0) {
        s32 px = 0;
        s32 py = 0;
        DrawPopupOrigin(panel, &px, &py);
        Gfx_DrawPatternRect(px, py, kDrawPopupW, kDrawPopupH, kDrawBgR, kDrawBgG, kDrawBgB);
        panel->popupEraseFrames--;
    }
}

// A single trainer's popup panel beside the grid, or the dimmed grid of a tag-team member; the text origin.
void DrawPopupFrame(OrderSelectPanel* panel, s32* ox, s32* oy) {
    // The grid has to come first: it may still erase the popup area, and for a tag team the
    // half-transparent black below would grow darker with every draw on an old picture.
    DrawPartyGrid(panel);
    if (DrawIsSingle(panel)) {
        DrawPopupOrigin(panel, ox, oy);
        Ui_DrawBorderedPanel(*ox, *oy, kDrawPopupW, kDrawPopupH, DrawPortColor(panel->controllerPort));
        // Armed anew at each popup draw, so the erasing in DrawPartyGrid is due as soon as the
        // panel returns to picking.
        panel->popupEraseFrames = 2;
        return;
    }
    *ox = panel->x;
    *oy = panel->y;
    // Leaves a border of 5 pixels undimmed: 471 - 10 = 461 wide and 94 - 10 = 84 high.
    Ui_DrawPrimColorRect(panel->x + 5, panel->y + 5, 461, 84, 0, 0, 0, 128);
}

void DrawConfirmPrompt(OrderSelectPanel* panel) {
    s32 px = 0;
    s32 py = 0;
    DrawPopupFrame(panel, &px, &py);
    TextService_Calls()->fontSetActive(kDrawFont16, 0);
    UiService_Calls()->setEnvColor(255, 255, 255, 255);
    if (DrawIsSingle(panel)) {
        // Cursor 0 is "yes" and 1 is "no". Both choices are one string here, so the marker moves
        // 96 pixels along it.
        Ui_DrawTextureMarker(px + (panel->confirmCursor == 0 ? 38 : 134), py + 48);
        DrawText(px + 31, py + 11, gOrderSelectArt.confirmQuestion);
        DrawText(px + 79, py + 48, gOrderSelectArt.confirmChoices);
        return;
    }
    // The marker stands 36 pixels left of its word: 92 for the word at 128, 188 for the word at
    // 224.
    Ui_DrawTextureMarker(px + (panel->confirmCursor == 0 ? 92 : 188), py + 60);
    DrawText(px + 80, py + 20, gOrderSelectArt.confirmQuestion);
    DrawText(px + 128, py + 60, gOrderSelectArt.yesText);
    DrawText(px + 224, py + 60, gOrderSelectArt.noText);
}

void DrawLevelSumNotice(OrderSelectPanel* panel) {
    s32 px = 0;
    s32 py = 0;
    DrawPopupFrame(panel, &px, &py);
    TextService_Calls()->fontSetActive(kDrawFont16, 0);
    UiService_Calls()->setEnvColor(255, 99, 99, 255);
    const bool single = DrawIsSingle(panel);
    DrawText(px + (single ? 16 : 80), py + (single ? 11 : 20), gOrderSelectArt.levelSumLines[0]);
    DrawText(px + (single ? 16 : 80), py + (single ? 48 : 60), gOrderSelectArt.levelSumLines[1]);
}

// Runs on every frame while a panel is ready, even with no redraw pending, because the tag-team
// text blinks.
void DrawReady(OrderSelectPanel* panel) {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    if (DrawIsSingle(panel)) {
        // Cancels the pending erase, since the popup is painted over the same area straight away.
        // DrawPopupFrame then sets the counter to 2 again.
        panel->popupEraseFrames = 0;
        s32 px = 0;
        s32 py = 0;
        DrawPopupFrame(panel, &px, &py);
        textCalls.fontSetActive(kDrawFont32, -4);
        textCalls.twoCycleTextOn();
        uiCalls.setPrimColor(28, 116, 255, 255);
        uiCalls.setEnvColor(255, 255, 255, 255);
        DrawText(px + 20, py + 25, gOrderSelectArt.readyText);
        textCalls.twoCycleTextOff();
        return;
    }
    const s32 t = panel->readyBlinkTimer;
    textCalls.fontSetActive(kDrawFont32, 0);
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(28, 116, 255, 255);
    uiCalls.setEnvColor(255, 255, 255, BattleMenu_ReadyBlinkAlpha(t));
    DrawText(panel->x + 57, panel->y + 37, gOrderSelectArt.tagReadyText);
    textCalls.twoCycleTextOff();
    // Runs from 0 to 60 and starts over, so one blink takes 61 draws.
    panel->readyBlinkTimer = static_cast<s8>(t + 1 >= 61 ? 0 : t + 1);
}

// Vertical places and piece sizes of one sidebar. The pieces are stacked without gaps: the end
// cap, four tiles of 23 pixels, then the other end.
struct DrawBarLayout {
    s32 endCapY, endCapW, endCapH;
    s32 tileY;
    s32 otherEndX, otherEndY, otherEndW, otherEndH;
    s32 badgeY;
    // Place of the first pick and the distance to the next one; a negative step stacks the balls
    // upwards.
    s32 ballBaseY, ballStep;
};

void DrawSidebarBadge(const OrderSidebarIcons* sidebar, s32 y) {
    s32 height = 0;
    DrawImage(kDrawBarX, y, 36, height, BattleMenu_SidebarBadge(sidebar, &height), 36);
}

void DrawSidebar(OrderSidebarIcons* sidebar, s32 team, const DrawBarLayout& l) {
    const OrderSidebarArt& art = gOrderSelectArt.sidebars[team];
    DrawImage(kDrawBarX, l.endCapY, l.endCapW, l.endCapH, art.endCap, l.endCapW);
    for (s32 k = 0; k < 4; k++) {
        DrawImage(kDrawBarX, l.tileY + 23 * k, 32, 23, art.tile, 32);
    }
    DrawImage(l.otherEndX, l.otherEndY, l.otherEndW, l.otherEndH, art.otherEnd, l.otherEndW);
    DrawSidebarBadge(sidebar, l.badgeY);
    for (s32 k = 0; k < ORDER_SELECT_MAX_PICKS; k++) {
        const s32 y = l.ballBaseY + l.ballStep * k;
        // Markers stand for slots that take no pick. They are not animated, so shrinking the balls
        // leaves them in place.
        if (sidebar->slotIcons[k] == ORDER_SIDEBAR_MARKER) {
            DrawImage(kDrawMarkerX, y, 32, 20, sOrderMarkerTexture, 32);
            continue;
        }
        // Moves the animation on by one frame as well as reading it, so drawing a sidebar twice in
        // a frame would double its speed.
        const s32 frame = BattleMenu_StepSidebarPickBall(sidebar, k);
        if (frame < 0) {
            continue;
        }
        const s32 port = (static_cast<u8>(sidebar->slotIcons[k]) >> 4) - 1;
        // Example: an icon byte of 0x23 has 2 in its high half, so port 1, and frame 3, which
        // gives 2 * 3 + 3 = 9.
        const s32 index = (port + 1) * 3 + frame;
        if (index >= 0 && index < ORDER_SELECT_BALL_TEXTURES) {
            DrawImage(kDrawBallX, y, 24, 20, sPickBallTextures[index], 24);
        }
    }
}

// Decodes the translated instruction text into the cache.
void DrawRebuildInstructionCache(const u8* text, int language) {
    DrawInstructionCache& cache = sDrawInstructionCache;
    // The key is stored before the lookup that may fail. A text without a translation then leaves
    // an empty cache and is not looked up again on each frame. The scroll is left alone on purpose
    // of continuity; the wrap at the next draw fits it to the new length.
    cache.source = text;
    cache.language = language;
    cache.count = 0;
    // Room for the full text plus one byte; the zero fill ends the string wherever the copy stops.
    char console[ORDER_SELECT_INSTRUCTION_CHARS * 2 + 1] = {};
    s32 length = 0;
    for (s32 i = 0; i < ORDER_SELECT_INSTRUCTION_CHARS; i++) {
        const u8 hi = text[2 * i];
        const u8 lo = text[2 * i + 1];
        if (hi == 0 && lo == 0) {
            break;
        }
        console[length++] = static_cast<char>(hi);
        console[length++] = static_cast<char>(lo);
    }
    const char* utf8 = TextService_Calls()->utf8Of(console);
    if (utf8 == nullptr) {
        return;
    }
    const char* cursor = utf8;
    while (cache.count < kDrawMaxCodePoints) {
        u32 cp = Port_Utf8Next(&cursor);
        if (cp == 0) {
            break;
        }
        // U+3000, the full-width space, becomes a plain space.
        cache.codePoints[cache.count++] = cp == 0x3000 ? ' ' : cp;
    }
}

// Writes one to four bytes and returns how many, without an ending zero; the caller's zeroed
// five-byte buffer supplies that. Example: 0xE9 becomes 0xC3 0xA9.
s32 DrawEncodeUtf8(u32 cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void DrawTranslatedInstructions(const u8* text, int language) {
    DrawInstructionCache& cache = sDrawInstructionCache;
    if (cache.source != text || cache.language != language) {
        DrawRebuildInstructionCache(text, language);
    }
    // An empty text would make the wraps below divide by zero.
    if (cache.count == 0) {
        return;
    }
    cache.scroll = (cache.scroll + 1) % (cache.count * kDrawGlyph);
    for (s32 k = 0; k < kDrawVisibleGlyphs; k++) {
        char glyph[5] = {};
        // The whole glyphs scrolled past choose the first character: at scroll 50 it is number 2,
        // drawn 2 pixels above the top edge. The wrap repeats a text shorter than the column.
        DrawEncodeUtf8(cache.codePoints[(cache.scroll / kDrawGlyph + k) % cache.count], glyph);
        const s32 width = Port_Font_MeasureUtf8(glyph);
        // Centres the glyph in its 24-pixel cell: one that is 10 wide starts 7 pixels in.
        TextService_Calls()->printUtf8(kDrawTextX + (kDrawGlyph - width) / 2,
                                       kDrawTextTop + kDrawGlyph * k - cache.scroll % kDrawGlyph, glyph);
    }
}

void DrawOriginalInstructions(const u8* text) {
    // The game's texts are 53 characters; a shorter one is not read past its end.
    s32 length = 0;
    while (length < ORDER_SELECT_INSTRUCTION_CHARS && (text[2 * length] | text[2 * length + 1]) != 0) {
        length++;
    }
    const s32 s = gOrderSelect.instructionScroll;
    for (s32 k = 0; k < kDrawVisibleGlyphs; k++) {
        // Wraps at the full text length, not at the length found, so a shorter text is followed by
        // blank space until its turn is over.
        const s32 index = (s / kDrawGlyph + k) % ORDER_SELECT_INSTRUCTION_CHARS;
        if (index < length) {
            const s32 code = text[2 * index] << 8 | text[2 * index + 1];
            TextService_Calls()->drawChar(kDrawTextX, kDrawTextTop - s % kDrawGlyph + kDrawGlyph * k, code);
        }
    }
}

} // namespace

extern "C" {

// Opacity over one blink: up from 0 to 240 for t 0-15, full for 16-34, down from 240 to 16 for
// 35-49, then invisible until the timer wraps.
s32 BattleMenu_ReadyBlinkAlpha(s32 t) {
    if (t <= 15) {
        return 16 * t;
    }
    if (t <= 34) {
        return 255;
    }
    if (t <= 49) {
        return 800 - 16 * t;
    }
    return 0;
}

void BattleMenu_DrawBottomActionButtons(void) {
    // Uses the same colours as the popup erase in DrawPartyGrid, so an erased popup blends into
    // this background.
    Gfx_DrawPatternRows(0, 480, kDrawBgR, kDrawBgG, kDrawBgB);
    DrawImage(113, 424, 32, 24, gOrderSelectArt.hintButtons[0], 32);
    DrawImage(354, 424, 32, 24, gOrderSelectArt.hintButtons[1], 32);
    TextService_Calls()->fontSetActive(kDrawFont8, 0);
    UiService_Calls()->setEnvColor(255, 255, 255, 255);
    DrawText(90, 426, gOrderSelectArt.hintLabels[0]);
    DrawText(329, 426, gOrderSelectArt.hintLabels[1]);
    DrawText(145, 424, gOrderSelectArt.hintCaptions[0]);
    DrawText(384, 424, gOrderSelectArt.hintCaptions[1]);
}

void BattleMenu_DrawOrderSelectPanel(OrderSelectPanel* panel) {
    if (panel->roster == nullptr) {
        return;
    }
    // A screen-wide redraw paints the panel whatever its own counter says, and is the one case
    // that paints the name label. This counter is read here but not lowered.
    if (gOrderSelect.orderRedrawFrames != 0) {
        if (DrawIsSingle(panel)) {
            DrawTrainerNameLabel(panel);
        }
    } else if (panel->redrawFrames == 0) {
        // With no redraw pending, the other states keep the picture that is already on screen.
        if (panel->state == ORDER_PANEL_READY) {
            DrawReady(panel);
        }
        return;
    }
    switch (panel->state) {
    case ORDER_PANEL_PICKING:
        DrawPartyGrid(panel);
        break;
    case ORDER_PANEL_CONFIRM:
        DrawConfirmPrompt(panel);
        break;
    case ORDER_PANEL_LEVEL_SUM:
        DrawLevelSumNotice(panel);
        break;
    default:
        DrawReady(panel);
        break;
    }
    // Lowered after the drawing, so a value of 2 set by the input code gives two draws.
    if (panel->redrawFrames > 0) {
        panel->redrawFrames--;
    }
}

// Sets the height even when it returns null: 26 for a single badge, 45 for a pair.
u8* BattleMenu_SidebarBadge(const OrderSidebarIcons* sidebar, s32* height) {
    *height = 26;
    if (sidebar->secondPort == -1) {
        if (sidebar->isCom != 0) {
            return sOrderComBadgeTexture;
        }
        // The game has player badges for ports 0-2 only: a single human on port 3 shows none.
        const s32 port = sidebar->firstPort;
        return port >= 0 && port < 3 ? sPlayerBadgeTextures[port] : nullptr;
    }
    *height = 45;
    const s32 lower = sidebar->firstPort;
    const s32 higher = sidebar->secondPort;
    return lower >= 0 && lower < 3 && higher >= 0 && higher < kDrawPorts ? sPairBadgeTextures[lower][higher] : nullptr;
}

// Moves one ball a step and returns the frame to show, or -1 for nothing. The icon byte holds the
// port plus one in its high half and the frame in its low half.
s32 BattleMenu_StepSidebarPickBall(OrderSidebarIcons* sidebar, s32 slot) {
    const s8 icon = sidebar->slotIcons[slot];
    if (icon == 0 || icon == ORDER_SIDEBAR_MARKER) {
        return -1;
    }
    const u8 bits = static_cast<u8>(icon);
    s32 frame = bits & 0x0F;
    if (sidebar->slotIconGrowth[slot] > 0) {
        // Growth climbs 1, 2, 3 and then stays at 3.
        frame = frame < 3 ? frame + 1 : 3;
    } else {
        if (frame < 2) {
            // A shrinking ball shows 2, then 1, and is then cleared together with its port, which
            // frees the slot.
            sidebar->slotIcons[slot] = 0;
            return -1;
        }
        frame--;
    }
    sidebar->slotIcons[slot] = static_cast<s8>((bits & 0xF0) | frame);
    return frame;
}

void BattleMenu_DrawTeamOrderSidebarTeam0(OrderSidebarIcons* sidebar) {
    const bool single = sidebar->secondPort == -1;
    // For a single trainer the cap covers 63 to 75, the tiles 75 to 167, and the other end starts
    // at 167. A pair shifts the bar down by 11 to make room for its taller badge, and the balls
    // climb from the bottom.
    const DrawBarLayout layout = {
        single ? 63 : 74,   32, 12, single ? 75 : 86, 37, single ? 167 : 178, 40, 46, single ? 33 : 29,
        single ? 181 : 192, -23};
    DrawSidebar(sidebar, 0, layout);
}

void BattleMenu_DrawTeamOrderSidebarTeam1(OrderSidebarIcons* sidebar) {
    const bool single = sidebar->secondPort == -1;
    // Mirrors team 0: the badge hangs below the bar, a pair moves the bar up by 11, and the balls
    // run downwards.
    const DrawBarLayout layout = {
        single ? 241 : 230, 40, 44, single ? 285 : 274, kDrawBarX, single ? 377 : 366, 32, 14, single ? 393 : 380,
        single ? 253 : 242, 23};
    DrawSidebar(sidebar, 1, layout);
}

void BattleMenu_DrawScrollingInstructionPanel(void) {
    Ui_DrawGradientPanel(kDrawPanelX, kDrawPanelY, 46, 390, &sInstructionPanelColors[0], &sInstructionPanelColors[1]);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    // Clips to the text column, since the scrolled glyphs reach above its top edge.
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kScissor | GfxWords::Corner(kDrawTextX, kDrawTextTop),
               GfxWords::Corner(kDrawTextRight, kDrawTextBottom));
    TextService_Calls()->fontSetActive(kDrawFont16, 0);
    UiService_Calls()->setEnvColor(165, 222, 140, 255);
    const s32 rules = gOrderSelect.orderSession != nullptr ? gOrderSelect.orderSession->ruleCategory : 0;
    const u8* text = sInstructionTexts[rules == 0 ? 1 : 0];
    if (text != nullptr) {
        const int language = TextService_Calls()->textLanguage();
        if (language == 0) {
            DrawOriginalInstructions(text);
        } else {
            DrawTranslatedInstructions(text, language);
        }
    }
    // Puts the normal clipping back; otherwise whatever is drawn next would be cut to the text
    // column.
    Gfx_ApplyScissorRect(&gGfxBuffer.displayListHead);
    // Advances in every language, although the translated text scrolls by its own position in the
    // cache.
    gOrderSelect.instructionScroll = static_cast<s16>(
        gOrderSelect.instructionScroll + 1 >= kDrawScrollPeriod ? 0 : gOrderSelect.instructionScroll + 1);
}

} // extern "C"

namespace OrderSelect {

// Clears the key along with the text and the scroll, so the next translated draw decodes again and
// starts from the top.
void ResetInstructionText() {
    sDrawInstructionCache = {};
}

} // namespace OrderSelect
