/*
 * Builds the badge pictures as constant data and draws one of them, or the caller's tag, as a type
 * label. MakeBadge composes each picture pixel by pixel from two colours and a 12 x 12 character
 * drawing, asking InsideBadgePill for the shape and PictogramAt and NextToPictogram for the
 * symbol. sTypeSymbols then maps a type number to the finished bytes, and
 * TypeSymbols_DrawMoveTypeLabel consults it through HasBadge before it picks a picture. Both
 * pictures cover the same 32 x 9 pixels on screen.
 */
#include "game/ui/type_symbols.h"

#include "game/gfx/texture_words.h"
#include "game/ui/ui_graphics.h"
#include "port/text/text_lookup.h"

#include <array>
#include <string_view>

using namespace TextureWords;

namespace {

constexpr s32 kBadgeWidth = TYPE_SYMBOL_WIDTH;
constexpr s32 kBadgeHeight = TYPE_SYMBOL_HEIGHT;
constexpr s32 kPictogramSize = 12;
// Centres the pictogram: (64 - 12) / 2 puts it at column 26, and the line below at row 3.
constexpr s32 kPictogramLeft = (kBadgeWidth - kPictogramSize) / 2;
constexpr s32 kPictogramTop = (kBadgeHeight - kPictogramSize) / 2;
constexpr s32 kTypeLabelWidth = 32;
constexpr s32 kTypeLabelHeight = 9;
// Texture step per screen pixel with 1024 as one texel, so 2048 skips every second texel and 64 x
// 18 shrinks to 32 x 9.
constexpr uintptr_t kBadgeStep = 2048;

// Transparent pixels at the start and end of the badge's rows: the rounded ends, 90 pixels in all.
constexpr std::array<s32, kBadgeHeight> kBadgeCornerCut = {7, 5, 4, 3, 2, 1, 1, 0, 0, 0, 0, 1, 1, 2, 3, 3, 5, 7};

struct BadgeRgb {
    s32 r;
    s32 g;
    s32 b;
};

// Each component must be within 0..31, or it spills into its neighbour's bits. The lowest bit is
// alpha and is set here, so a colour made this way is opaque, black included.
constexpr u16 BadgeTexel(s32 r5, s32 g5, s32 b5) {
    return static_cast<u16>(r5 << 11 | g5 << 6 | b5 << 1 | 1);
}

// The 5-bit component whose 8-bit value (c5 x 255 / 31) is c8.
constexpr s32 BadgeComponent5(s32 c8) {
    // The 127 rounds to the nearest step: 197 gives (6107 + 127) / 255 = 24, and 24 stands for 197
    // again.
    return (c8 * 31 + 127) / 255;
}

constexpr u16 BadgeTexelOf(const BadgeRgb& c) {
    return BadgeTexel(BadgeComponent5(c.r), BadgeComponent5(c.g), BadgeComponent5(c.b));
}

constexpr bool InsideBadgePill(s32 col, s32 row) {
    // The range test comes before the table lookup because the edge test in MakeBadge asks about
    // rows -1 and 18 and columns -1 and 64, which count as outside.
    if (col < 0 || row < 0 || col >= kBadgeWidth || row >= kBadgeHeight) {
        return false;
    }
    const s32 cut = kBadgeCornerCut[static_cast<size_t>(row)];
    // Row 0 has a cut of 7, so its inside runs from column 7 to column 56.
    return col >= cut && col < kBadgeWidth - cut;
}

constexpr bool PictogramAt(const std::array<std::string_view, kPictogramSize>& art, s32 col, s32 row) {
    const s32 c = col - kPictogramLeft;
    const s32 r = row - kPictogramTop;
    // Anything beyond the 12 x 12 square is blank, which lets NextToPictogram probe around the
    // border without reading outside the strings.
    if (c < 0 || r < 0 || c >= kPictogramSize || r >= kPictogramSize) {
        return false;
    }
    return art[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#';
}

// Looks at the pixel and its eight neighbours. MakeBadge asks only after PictogramAt has said no,
// so a yes there means a pixel that touches the symbol, diagonally or not.
constexpr bool NextToPictogram(const std::array<std::string_view, kPictogramSize>& art, s32 col, s32 row) {
    for (s32 dr = -1; dr <= 1; dr++) {
        for (s32 dc = -1; dc <= 1; dc++) {
            if (PictogramAt(art, col + dc, row + dr)) {
                return true;
            }
        }
    }
    return false;
}

using BadgeImage = std::array<u8, TYPE_SYMBOL_BYTES>;

constexpr BadgeImage MakeBadge(BadgeRgb light, BadgeRgb base, const std::array<std::string_view, kPictogramSize>& art) {
    // Reaching the throw while a constexpr badge is evaluated stops the build, so a mistyped row
    // cannot get into the program. A drawing with too few rows is caught too, as the rows left out
    // are empty strings.
    for (const std::string_view line : art) {
        if (line.size() != kPictogramSize) {
            throw "a pictogram row is not 12 characters";
        }
    }
    // A third of the lower colour in 5-bit steps: a base red of 172 becomes 21, then 7. It serves
    // both the rim and the line around the symbol.
    const u16 outline =
        BadgeTexel(BadgeComponent5(base.r) / 3, BadgeComponent5(base.g) / 3, BadgeComponent5(base.b) / 3);
    const u16 white = BadgeTexel(31, 31, 31);
    BadgeImage badge{};
    for (s32 row = 0; row < kBadgeHeight; row++) {
        for (s32 col = 0; col < kBadgeWidth; col++) {
            // Zero has its alpha bit clear, so pixels outside the pill stay transparent.
            u16 texel = 0;
            if (InsideBadgePill(col, row)) {
                // A pixel is on the rim when one of its four direct neighbours is outside the
                // pill. The rim is decided first, so a symbol cannot break through it.
                const bool edge = !InsideBadgePill(col - 1, row) || !InsideBadgePill(col + 1, row) ||
                                  !InsideBadgePill(col, row - 1) || !InsideBadgePill(col, row + 1);
                if (edge) {
                    texel = outline;
                } else if (PictogramAt(art, col, row)) {
                    texel = white;
                } else if (NextToPictogram(art, col, row)) {
                    texel = outline;
                } else {
                    // Rows 0 to 8 take the light colour and rows 9 to 17 the base colour.
                    texel = row < kBadgeHeight / 2 ? BadgeTexelOf(light) : BadgeTexelOf(base);
                }
            }
            // Two bytes per pixel, the high one first whatever the host's byte order, since the
            // texture is read as big-endian.
            const auto at = static_cast<size_t>(2 * (row * kBadgeWidth + col));
            badge[at] = static_cast<u8>(texel >> 8);
            badge[at + 1] = static_cast<u8>(texel & 0xFF);
        }
    }
    return badge;
}

// clang-format off
constexpr BadgeImage sTypeSymbol_normal = MakeBadge({197, 197, 180}, {172, 164, 148}, {
    "....####....", "..########..", ".###....###.", ".##......##.", "##........##", "##........##",
    "##........##", "##........##", ".##......##.", ".###....###.", "..########..", "....####...."});
constexpr BadgeImage sTypeSymbol_fighting = MakeBadge({213, 123, 115}, {189, 49, 41}, {
    ".....##.....", ".#...##...#.", "..#..##..#..", "...######...", "...######...", "############",
    "############", "...######...", "...######...", "..#..##..#..", ".#...##...#.", ".....##....."});
constexpr BadgeImage sTypeSymbol_flying = MakeBadge({172, 180, 246}, {131, 148, 238}, {
    "..........##", "........####", "......#####.", "....######..", "..#######...", ".########...",
    "##########..", "..#########.", "....########", "......######", "........####", "..........##"});
constexpr BadgeImage sTypeSymbol_poison = MakeBadge({189, 131, 197}, {156, 65, 164}, {
    ".......####.", "......######", "......######", ".......####.", "..###.......", ".#####......",
    ".#####......", "..###...###.", ".......#####", ".......#####", "........###.", "............"});
constexpr BadgeImage sTypeSymbol_ground = MakeBadge({222, 197, 148}, {205, 164, 90}, {
    "............", "....#.......", "...###......", "..#####..#..", "..#####.###.", ".#######.###",
    ".###########", "############", "############", "............", "............", "............"});
constexpr BadgeImage sTypeSymbol_rock = MakeBadge({197, 180, 131}, {164, 139, 57}, {
    "............", "....#####...", "..#########.", ".##########.", ".###########", "############",
    "############", "############", ".##########.", "..########..", "............", "............"});
constexpr BadgeImage sTypeSymbol_bug = MakeBadge({180, 197, 106}, {139, 172, 32}, {
    "..#......#..", "...#....#...", "....####....", "...######...", "#..######..#", ".#.######.#.",
    "..########..", ".#.######.#.", "#..######..#", "...######...", "....####....", "............"});
constexpr BadgeImage sTypeSymbol_ghost = MakeBadge({156, 139, 189}, {98, 82, 148}, {
    "....####....", "..########..", ".##########.", ".##.####.##.", ".##.####.##.", ".##########.",
    "############", "############", "############", "############", "##.##..##.##", "#...#..#...#"});
constexpr BadgeImage sTypeSymbol_fire = MakeBadge({246, 164, 115}, {238, 123, 41}, {
    ".....#......", ".....##.....", "....###.....", "....####..#.", "...#####.##.", "..#########.",
    "..#########.", ".##########.", ".####..####.", ".###....###.", "..###..###..", "...######..."});
constexpr BadgeImage sTypeSymbol_water = MakeBadge({139, 172, 246}, {74, 131, 238}, {
    ".....##.....", ".....##.....", "....####....", "....####....", "...######...", "..########..",
    "..########..", ".##########.", ".##########.", ".##########.", "..########..", "....####...."});
constexpr BadgeImage sTypeSymbol_grass = MakeBadge({139, 205, 139}, {82, 180, 74}, {
    "..........##", ".......#####", ".....#######", "....#####.##", "...#####.###", "..#####.####",
    "..####.#####", "..###.#####.", "..##.#####..", "..#.#####...", ".#.######...", "#..........."});
constexpr BadgeImage sTypeSymbol_electric = MakeBadge({246, 213, 106}, {238, 189, 24}, {
    "......####..", ".....####...", "....####....", "...####.....", "..########..", ".....####...",
    "....####....", "...####.....", "..###.......", ".###........", ".##.........", ".#.........."});
constexpr BadgeImage sTypeSymbol_psychic = MakeBadge({246, 139, 172}, {238, 82, 131}, {
    "............", "....####....", "..########..", ".###....###.", "##...##...##", "##..####..##",
    "##..####..##", "##...##...##", ".###....###.", "..########..", "....####....", "............"});
constexpr BadgeImage sTypeSymbol_ice = MakeBadge({148, 222, 230}, {98, 197, 213}, {
    ".....##.....", ".#...##...#.", "..#..##..#..", "...#.##.#...", "....####....", "############",
    "############", "....####....", "...#.##.#...", "..#..##..#..", ".#...##...#.", ".....##....."});
constexpr BadgeImage sTypeSymbol_dragon = MakeBadge({156, 139, 230}, {98, 74, 222}, {
    "#....#....#.", "##..###..##.", "###.###.###.", "###########.", "###########.", ".#########..",
    ".#########..", "..#######...", "..#######...", "...#####....", "....###.....", ".....#......"});
// clang-format on

bool HasBadge(s32 type) {
    // The range is tested first, so type can be any number, negative ones included.
    return type >= 0 && type < TYPE_SYMBOL_COUNT && sTypeSymbols[type] != nullptr;
}

} // namespace

extern "C" {

// The position is the type number, so the null entries must stay: dropping one would shift every
// later type to the wrong badge.
const u8* const sTypeSymbols[TYPE_SYMBOL_COUNT] = {
    sTypeSymbol_normal.data(),
    sTypeSymbol_fighting.data(),
    sTypeSymbol_flying.data(),
    sTypeSymbol_poison.data(),
    sTypeSymbol_ground.data(),
    sTypeSymbol_rock.data(),
    nullptr,
    sTypeSymbol_bug.data(),
    sTypeSymbol_ghost.data(),
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    sTypeSymbol_fire.data(),
    sTypeSymbol_water.data(),
    sTypeSymbol_grass.data(),
    sTypeSymbol_electric.data(),
    sTypeSymbol_psychic.data(),
    sTypeSymbol_ice.data(),
    sTypeSymbol_dragon.data(),
};

void TypeSymbols_DrawMoveTypeLabel(s32 x, s32 y, s32 type, u8* tag) {
    // The tag also serves types without a badge, so tag must be a valid picture in either case.
    if (Port_Text_GetLanguage() < PORT_LANG_EN || !HasBadge(type)) {
        Gfx_DrawTextureRgba16(x, y, kTypeLabelWidth, kTypeLabelHeight, tag, kTypeLabelWidth, 0);
        return;
    }
    // The display list stores only the address and is read later; the badges are static data, so
    // the address stays good.
    AppendImageLoad(&gGfxBuffer.displayListHead, kRgba16Texels, reinterpret_cast<uintptr_t>(sTypeSymbols[type]),
                    kBadgeWidth, kBadgeHeight, 0, 0);
    // 32 pixels at two texels each cover the 64 columns, and 9 pixels cover the 18 rows.
    AppendTexRect(&gGfxBuffer.displayListHead, x, y, x + kTypeLabelWidth, y + kTypeLabelHeight, 0, 0, kBadgeStep,
                  kBadgeStep);
}

} // extern "C"
