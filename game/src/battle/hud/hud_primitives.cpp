/*
 * Builds the display-list commands for the small parts of battle panels: icons, tiles, glyph
 * numbers, rectangles and text. Most image functions follow one pattern: check the arguments, call
 * the state list D_80060290, append the textures, then call D_80060398 to go back to drawing.
 * Numbers are formatted as text, mapped to glyph indices and looked up in a table inside segment
 * 3, so that bank must be loaded before digits appear. Text goes through the font module between
 * BattleHud_BeginText and BattleHud_EndText. The only state that changes while drawing, besides
 * the display list and the font, is a flag that limits the port warning to one line.
 */
#include "game/battle/hud/hud_primitives.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/texture_words.h"
#include "game/text/font.h"
#include "game/ui/type_symbols.h"
#include "game/ui/ui_graphics.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/text/text_lookup.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>

extern "C" {

// The battle data's HUD colours, images and labels (the data lifting fills them; tests stand in for it): not run state.
Color_RGB8 gBattleHudPalette[BATTLE_HUD_PALETTE_SIZE];
Color_RGB8* gBattleHudBandTops[4];
Color_RGB8* gBattleHudBandBottoms[4];
u8* gBattleHudPlayerBadges[4];
BattleStatusLabel gBattleStatusLabels[BATTLE_STATUS_LABEL_COUNT];
u8* gBattleStatusIcons[BATTLE_STATUS_LABEL_COUNT];
u8* gBattleTypeLabels[BATTLE_TYPE_LABEL_COUNT];
const char* gBattleHudTexts[BATTLE_HUD_TEXT_COUNT];

} // extern "C"

namespace {

constexpr s32 kHudSegment = 3;
constexpr u32 kHudSegmentOffsetMask = 0xFFFFFF;
constexpr s32 kHudGlyphWidth = 8;
constexpr s32 kHudGlyphHeight = 6;
constexpr s32 kHudLevelMarkWidth = 4;
constexpr s32 kHudGlyphAdvance = 8;
constexpr s32 kHudSmallDigitsMost = 7;
constexpr s32 kHudPortCount = 4;
constexpr s32 kHudTileSize = 8;
// Two-cycle icon combiner: the colour texture's colour, the mask's alpha; the second cycle passes it on.
constexpr uintptr_t kHudCombineIconMask[2] = {0xFCFFFFFF, 0xFFFCF438};
constexpr uintptr_t kHudCycleTwo = 0x00100000;
// A flat colour: the primitive colour and alpha in both cycles.
constexpr uintptr_t kHudCombinePrimOnly[2] = {0xFCFFFFFF, 0xFFFDF6FB};
constexpr uintptr_t kHudTranslucentSurface = 0x00504240;
constexpr s32 kHudStatusIconWidth = 24;
constexpr s32 kHudStatusIconHeight = 11;

// Holds the warn-once flag in a struct so that it can be registered, compared and reset as one
// value.
struct BattleHudDataState {
    bool hudPortLogged = false;
    bool operator==(const BattleHudDataState&) const = default;
};
BattleHudDataState sBattleHudData;
// Exists for its initialiser, which registers the state at program start; the value itself is not
// read.
[[maybe_unused]] const bool kBattleHudDataRegistered =
    Lumo::StateRecords::Register("battle HUD port log", sBattleHudData);

// Both addresses lie in segment 3. The texture has 2 bytes a pixel and the mask 1: the C-up
// texture takes 16 x 14 x 2 = 0x1C0 bytes, and its mask begins exactly that far on, at 0x3007A80.
struct HudIconRecord {
    u32 texture;
    u32 mask;
    s32 width;
    s32 height;
};

constexpr HudIconRecord kHudIcons[BATTLE_ICON_COUNT] = {
    {0x30078C0, 0x3007A80, 16, 14}, // C-up
    {0x30070E0, 0x30072A0, 16, 14}, // C-right
    {0x3007380, 0x3007540, 16, 14}, // C-down
    {0x3007620, 0x30077E0, 16, 14}, // C-left
    {0x3009E40, 0x3009FC0, 16, 12}, // A
    {0x300A080, 0x300A200, 16, 12}, // B
    {0x300A2C0, 0x300A440, 16, 12}, // Start
    {0x30099C0, 0x3009B40, 16, 12}, // beside "Back"
    {0x3009C00, 0x3009D80, 16, 12}, // beside "OK"
    {0x300A500, 0x300A7A0, 24, 14}, // pointing hand
};

// The result is a segment address in pointer form, meant for the display list. The CPU must not
// read through it; BattleHud_GlyphTexture shows how bank bytes are read.
u8* HudTexture(u32 address) {
    return reinterpret_cast<u8*>(static_cast<uintptr_t>(address));
}

void HudCallStateList(Gfx* list) {
    TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

// Guarantees a result of 0-3, which lets the callers add 4 or 8 to reach the other colour groups.
// The flag is shared by all callers, so only the first bad port is logged.
s32 HudCheckedPort(s32 port) {
    if (port >= 0 && port < kHudPortCount) {
        return port;
    }
    if (!sBattleHudData.hudPortLogged) {
        sBattleHudData.hudPortLogged = true;
        SPDLOG_WARN("battle HUD: controller port {} is outside 0-3; its panels take port 0's colours", port);
    }
    return 0;
}

// One glyph of the current state: `width` x 6 texels of 16-bit colour.
void HudDrawGlyphTexture(u32 texture, s32 width, s32 x, s32 y) {
    Gfx_DrawTextureRgba16(x, y, width, kHudGlyphHeight, HudTexture(texture), width, GFX_CYCLE_COPY);
}

// The result doubles as the glyph table index, '7' giving 7. Anything unknown gives -1, which
// BattleHud_GlyphTexture turns into 0, so passing it on to HudGlyph draws nothing.
s32 HudGlyphOf(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch == '/' || ch == '-') {
        return BATTLE_GLYPH_SEPARATOR;
    }
    return -1;
}

// One small glyph in the image state the caller set; nothing for an entry of 0.
void HudGlyph(s32 index, s32 x, s32 y) {
    const u32 texture = BattleHud_GlyphTexture(index);
    if (texture == 0) {
        return;
    }
    HudDrawGlyphTexture(texture, index == BATTLE_GLYPH_LEVEL_MARK ? kHudLevelMarkWidth : kHudGlyphWidth, x, y);
}

// Up to 7 digits and separators from x, stopping at anything else.
void HudDigits(const char* text, s32 x, s32 y) {
    // The terminating 0 has no glyph and ends the loop, so a short string is not read past its
    // end.
    for (s32 i = 0; i < kHudSmallDigitsMost; i++) {
        const s32 glyph = HudGlyphOf(text[i]);
        if (glyph < 0) {
            return;
        }
        HudGlyph(glyph, x + kHudGlyphAdvance * i, y);
    }
}

} // namespace

extern "C" {

/* ---- Icons and glyphs ---- */

void BattleHud_DrawIcon(BattleHudIcon icon, s32 x, s32 y) {
    if (icon < 0 || icon >= BATTLE_ICON_COUNT) {
        return;
    }
    const HudIconRecord& record = kHudIcons[icon];
    HudCallStateList(D_80060308);
    // The combiner has to follow the state list, so that it is the one in force when the icon is
    // drawn.
    Gfx_Append(&gGfxBuffer.displayListHead, kHudCombineIconMask[0], kHudCombineIconMask[1]);
    Gfx_DrawTextureRgba16Ia8(x, y, record.width, record.height, HudTexture(record.texture), HudTexture(record.mask),
                             record.width, static_cast<s32>(kHudCycleTwo));
    HudCallStateList(D_80060398);
}

// Reads the entry from the bank in memory. Index 11 lies at 0xCAB0 + 44 = 0xCADC, and all 4 of its
// bytes must be inside the bank.
u32 BattleHud_GlyphTexture(s32 index) {
    if (index < 0 || index >= BATTLE_GLYPH_COUNT) {
        return 0;
    }
    const MemoryMap& bank = gSegments[kHudSegment];
    const size_t offset = (BATTLE_HUD_GLYPH_TABLE & kHudSegmentOffsetMask) + 4 * static_cast<size_t>(index);
    if (bank.vaddr == 0 || offset + 4 > bank.size) {
        return 0;
    }
    const auto* entry = reinterpret_cast<const u8*>(bank.vaddr + offset);
    // Entries are big-endian, so they are put together byte by byte: 03 00 12 34 becomes
    // 0x03001234 whatever the host's byte order.
    return static_cast<u32>(entry[0]) << 24 | static_cast<u32>(entry[1]) << 16 | static_cast<u32>(entry[2]) << 8 |
           entry[3];
}

/* ---- Colours ---- */

Color_RGB8* BattleHud_PaletteColor(s32 index) {
    if (index < 0 || index >= BATTLE_HUD_PALETTE_SIZE) {
        index = 0;
    }
    return &gBattleHudPalette[index];
}

Color_RGB8* BattleHud_PortTopColor(s32 port) {
    return BattleHud_PaletteColor(HudCheckedPort(port));
}

// Port 2 has its top colour at 2, its bottom colour at 6 and its alternate at 10. The port is
// checked before the offset is added, so a bad port gives 4 here and not a colour of another
// group.
Color_RGB8* BattleHud_PortBottomColor(s32 port) {
    return BattleHud_PaletteColor(HudCheckedPort(port) + 4);
}

Color_RGB8* BattleHud_PortAlternateColor(s32 port) {
    return BattleHud_PaletteColor(HudCheckedPort(port) + 8);
}

// A missing roster counts as port 0 without a warning; a bad port number in a roster goes through
// the logged check.
s32 BattleHud_RosterPort(const TeamRoster* roster) {
    return roster != nullptr ? HudCheckedPort(roster->controllerPort) : 0;
}

/* ---- Drawing primitives ---- */

void Battle_DrawGradientRectWrapper(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom) {
    BattleHud_DrawGradientRect(x, y, w, h, top, bottom);
}

void BattleHud_DrawBorderTile(s32 x, s32 y, s32 w, s32 h, u32 texture) {
    // Leaves before any state list is called, so an absent texture adds nothing to the display
    // list.
    if (texture == 0) {
        return;
    }
    HudCallStateList(D_80060290);
    Gfx_DrawTextureRgba16(x, y, w, h, HudTexture(texture), w, GFX_CYCLE_COPY);
    HudCallStateList(D_80060398);
}

void BattleHud_DrawTileRun(u32 texture, s32 x, s32 y, s32 dx, s32 dy, s32 count) {
    if (texture == 0 || count <= 0) {
        return;
    }
    HudCallStateList(D_80060290);
    // One load for the whole run: every tile of it is the same picture.
    TextureWords::AppendImageLoad(&gGfxBuffer.displayListHead, TextureWords::kRgba16Texels, texture, kHudTileSize,
                                  kHudTileSize, 0, 0);
    for (s32 k = 0; k < count; k++) {
        const s32 tx = x + dx * k;
        const s32 ty = y + dy * k;
        // The lower right corner is inclusive, hence the - 1: an 8-pixel tile at 26 ends at 33.
        // The horizontal step of four belongs to copy mode, which moves four pixels a cycle.
        TextureWords::AppendTexRect(&gGfxBuffer.displayListHead, tx, ty, tx + kHudTileSize - 1, ty + kHudTileSize - 1,
                                    0, 0, TextureWords::kStepFour, TextureWords::kStepOne);
    }
    HudCallStateList(D_80060398);
}

// Rounds up, so a last tile that only partly fits is counted. From 8 to 50 by 8 gives (42 + 7) / 8
// = 6, starting at 8, 16, 24, 32, 40 and 48.
s32 BattleHud_TileCount(s32 from, s32 to, s32 step) {
    return step > 0 && to > from ? (to - from + step - 1) / step : 0;
}

// Edges come first because their last tile can run into a corner, and the corners then cover it.
// With x 20, w 60 and step 8 the top edge starts tiles from 28 to 68; the last reaches 75, while
// the right corner begins at 72. A panel 16 pixels wide gets no top or bottom edge tiles, only
// corners.
void BattleHud_DrawPanelFrame(s32 x, s32 y, s32 w, s32 h, s32 step) {
    if (step <= 0) {
        return;
    }
    const s32 right = x + w - kHudTileSize;
    const s32 bottom = y + h - kHudTileSize;
    const s32 across = BattleHud_TileCount(x + kHudTileSize, right, step);
    const s32 down = BattleHud_TileCount(y + kHudTileSize, bottom, step);
    BattleHud_DrawTileRun(BATTLE_HUD_TILE_TOP, x + kHudTileSize, y, step, 0, across);
    BattleHud_DrawTileRun(BATTLE_HUD_TILE_BOTTOM, x + kHudTileSize, bottom, step, 0, across);
    BattleHud_DrawTileRun(BATTLE_HUD_TILE_LEFT, x, y + kHudTileSize, 0, step, down);
    BattleHud_DrawTileRun(BATTLE_HUD_TILE_RIGHT, right, y + kHudTileSize, 0, step, down);
    BattleHud_DrawTileRun(BATTLE_HUD_TILE_TOP_LEFT, x, y, 0, 0, 1);
    BattleHud_DrawTileRun(BATTLE_HUD_TILE_TOP_RIGHT, right, y, 0, 0, 1);
    BattleHud_DrawTileRun(BATTLE_HUD_TILE_BOTTOM_LEFT, x, bottom, 0, 0, 1);
    BattleHud_DrawTileRun(BATTLE_HUD_TILE_BOTTOM_RIGHT, right, bottom, 0, 0, 1);
}

void BattleHud_DrawGlyph(s32 index, s32 x, s32 y) {
    HudCallStateList(D_80060290);
    HudGlyph(index, x, y);
    HudCallStateList(D_80060398);
}

void BattleHud_DrawSmallDigits(const char* text, s32 x, s32 y) {
    if (text == nullptr) {
        return;
    }
    HudCallStateList(D_80060290);
    HudDigits(text, x, y);
    HudCallStateList(D_80060398);
}

void BattleHud_DrawLevelNumber(s32 x, s32 y, s32 level) {
    // Twelve bytes hold the longest s32, a minus sign and ten digits, with its terminator.
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", level);
    HudCallStateList(D_80060290);
    // Level 57 puts the mark at x, the 5 at x + 5 and the 7 at x + 13. Level 100 puts its digits
    // at x - 2, x + 6 and x + 14.
    if (level < 100) {
        HudGlyph(BATTLE_GLYPH_LEVEL_MARK, x, y);
        HudDigits(digits, x + 5, y);
    } else {
        // Three digits leave no room for the mark: the first digit moves left over it.
        HudGlyph(HudGlyphOf(digits[0]), x - 2, y);
        HudDigits(digits + 1, x + 6, y);
    }
    HudCallStateList(D_80060398);
}

void BattleHud_DrawHpFractionText(s32 x, s32 y, s32 hp, s32 maxHp) {
    char text[24];
    std::snprintf(text, sizeof text, "%3d/%3d", hp, maxHp);
    HudCallStateList(D_80060290);
    for (s32 i = 0; text[i] != '\0'; i++) {
        // A padding space draws nothing but still uses up its 8 pixels, so the separator stays at
        // x + 24 for values of up to three digits. 45 of 120 has its 4 at x + 8.
        HudGlyph(HudGlyphOf(text[i]), x + kHudGlyphAdvance * i, y);
    }
    HudCallStateList(D_80060398);
}

s32 BattleHud_DrawMoveMpTextLTR(s32 x, s32 y, s32 mp, s32 maxMp) {
    char text[24];
    std::snprintf(text, sizeof text, "%3d/%3d", mp, maxMp);
    HudCallStateList(D_80060290);
    for (s32 i = 0; text[i] != '\0'; i++) {
        const s32 glyph = HudGlyphOf(text[i]);
        if (glyph < 0) {
            // Skipping before x moves is what closes up the padding: 5 of 20 is drawn at x, x + 8,
            // x + 16 and x + 24, and x + 32 is returned.
            continue;
        }
        HudGlyph(glyph, x, y);
        x += kHudGlyphAdvance;
    }
    HudCallStateList(D_80060398);
    return x;
}

s32 BattleHud_DrawMoveMpTextRTL(s32 x, s32 y, s32 mp, s32 maxMp) {
    char text[24];
    const s32 length = std::snprintf(text, sizeof text, "%3d/%3d", mp, maxMp);
    HudCallStateList(D_80060290);
    // Walks the text backwards so that the last digit ends at x. 5 of 20 puts the 0 at x - 8 and
    // the 5 at x - 32, which is also the returned left edge. The buffer fits two full s32 values,
    // so length never points past it.
    for (s32 i = length - 1; i >= 0; i--) {
        const s32 glyph = HudGlyphOf(text[i]);
        if (glyph < 0) {
            continue;
        }
        x -= kHudGlyphAdvance;
        HudGlyph(glyph, x, y);
    }
    HudCallStateList(D_80060398);
    return x;
}

void BattleHud_PrintText(s32 x, s32 y, const char* text) {
    if (text == nullptr) {
        return;
    }
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it is.
    Font_Printf(x, y, "%s", text);
}

void BattleHud_DrawTextCentered(s32 x, s32 y, const char* text) {
    if (text == nullptr) {
        return;
    }
    // Counts bytes, not characters, and drops an odd one: 7 bytes count as 6 and start at x - 30.
    const s32 even = static_cast<s32>(std::strlen(text)) & ~1;
    BattleHud_PrintText(x - 5 * even, y, text);
}

// Switches to font 1 and leaves it active for later prints. It opens no text state, so the caller
// does that first.
void BattleHud_DrawPlainText(s32 x, s32 y, const char* text) {
    Font_SetActive(BATTLE_FONT_1, 0);
    BattleHud_PrintText(x, y, text);
}

void BattleHud_DrawStatusIcon(s32 index, s32 x, s32 y) {
    // Index 0 is refused even if its table entry is set.
    if (index <= 0 || index >= BATTLE_STATUS_LABEL_COUNT || gBattleStatusIcons[index] == nullptr) {
        return;
    }
    HudCallStateList(D_80060290);
    Gfx_DrawTextureRgba16(x, y, kHudStatusIconWidth, kHudStatusIconHeight, gBattleStatusIcons[index],
                          kHudStatusIconWidth, GFX_CYCLE_COPY);
    HudCallStateList(D_80060398);
}

void BattleHud_DrawTypeLabel(s32 type, s32 x, s32 y) {
    if (type < 0 || type >= BATTLE_TYPE_LABEL_COUNT) {
        return;
    }
    TypeSymbols_DrawMoveTypeLabel(x, y, type, gBattleTypeLabels[type]);
}

void BattleHud_DrawFlatRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 alpha) {
    // Cutting the width by the same amount keeps the right edge in place: x -5 with w 20 becomes x
    // 0 with w 15. Only the left side is clipped here.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (w <= 0 || h <= 0) {
        return;
    }
    // The sync must come before the combiner change, so that primitives still being drawn finish
    // with the old one.
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kHudCombinePrimOnly[0], kHudCombinePrimOnly[1]);
    Ui_DrawPrimColorRect(x, y, w, h, r, g, b, alpha);
}

// Must be paired with BattleHud_EndImages. One pair can enclose many draws, as the row-by-row demo
// pictures do.
void BattleHud_BeginImages(void) {
    HudCallStateList(D_80060290);
}

void BattleHud_EndImages(void) {
    HudCallStateList(D_80060398);
}

void BattleHud_BeginText(s32 mask, s32 r, s32 g, s32 b, s32 alpha) {
    Font_BeginTranslucentTextRendering();
    // The font's own state list is game data; the text combiner is set here as well so a panel's state never leaks
    // into its text.
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kCycleType, GfxWords::kCycleOne);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kRenderMode, kHudTranslucentSurface);
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kCombineTexelEnv[0], TextureWords::kCombineTexelEnv[1]);
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kTexturePersp, 0);
    // Font and colour are chosen last, after the shared state. A caller may replace the colour
    // between prints, as the credits do for each line.
    Font_SetActive(mask, 0);
    Gfx_SetEnvColor(r, g, b, alpha);
}

void BattleHud_EndText(void) {
    Font_EndTexturedTextRendering();
}

s32 BattleHud_CopyName(char* out, const void* name, s32 most) {
    const auto* bytes = static_cast<const u8*>(name);
    s32 n = 0;
    while (bytes != nullptr && n < most && bytes[n] != 0) {
        // A byte from 0x80 starts a two-byte character: both bytes or neither.
        const s32 width = bytes[n] >= 0x80 ? 2 : 1;
        // The length test comes first, so the second byte is not read when it would lie beyond
        // `most`. With `most` 10 and 9 bytes taken, a two-byte character is left out and 9 is
        // returned.
        if (n + width > most || (width == 2 && bytes[n + 1] == 0)) {
            break;
        }
        n += width;
    }
    if (n > 0) {
        std::memcpy(out, bytes, static_cast<size_t>(n));
    }
    // Runs for a null or empty name too, so `out` always becomes a valid string and needs room for
    // most + 1 bytes.
    out[n] = '\0';
    return n;
}

} // extern "C"

namespace BattleHudData {

// After this the next bad port is logged again.
void Reset() {
    sBattleHudData = {};
}

} // namespace BattleHudData
