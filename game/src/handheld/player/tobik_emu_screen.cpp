// Drawing primitives of the player's own screens and the status strip with its loading and saving indicators.

#include "game/handheld/player/tobik_emu_screen.h"

#include "game/handheld/player/tobik_player_text.h"

#include "port/lift/frist_lift.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr s32 kScreenRows = 240;
// Bounds the walk through a command list that lacks its terminating 0.
constexpr s32 kScreenMaxCommands = 64;
// All three channels at 31 with the alpha bit clear, so blending it leaves the target's alpha bit
// as it was.
constexpr u16 kScreenWhite = 0xFFFE;

// Images hold big-endian pixels, so reads and writes go through a byte swap and the arithmetic in
// between works on native values.
u16 ScreenGetDst(const u16* dst) {
    return TobikEmu_PortSwap16(*dst);
}

void ScreenPutDst(u16* dst, u16 v) {
    *dst = TobikEmu_PortSwap16(v);
}

// One 5-bit channel, 0 to 31. The shifts in use are 11, 6 and 1 for red, green and blue; bit 0 is
// alpha.
s32 ScreenChannel(u16 v, s32 shift) {
    return (v >> shift) & 31;
}

u16 ScreenEditionColour(const TobikEmuScreen* screen) {
    const TobikEmuScreenArt* art = screen->art;
    // Without an emulator record the first colour is used. Missing art or an index past the table
    // gives 0, which tints a bar to plain zero pixels.
    const u32 index = screen->emu != nullptr ? screen->emu->colorIndex : 0;
    if (art == nullptr || art->editionColours == nullptr || index >= art->editionColourCount) {
        return 0;
    }
    return art->editionColours[index];
}

// A picture at column x, row y of a 320-wide strip or image, alpha-tested (mode 0).
void ScreenPicture(u16* base, const void* picture, s32 x, s32 y, s32 width, s32 height) {
    if (picture != nullptr) {
        TobikEmu_BlitWithPixelOp(base + y * TOBIK_SCREEN_STRIDE + x, picture, TOBIK_BLIT_DITHER_A, width, height);
    }
}

// Glyphs of the game's font added in a colour with their intensity: the untranslated status words.
void ScreenBlendGlyphs(const TobikEmuScreen* screen, u16* dst, const u8* indices, s32 count, s32 size, s32 step,
                       u16 colour) {
    const u8* font = size == 12 ? screen->font2 : screen->font1;
    const u32 fontBytes = size == 12 ? screen->font2Bytes : screen->font1Bytes;
    const u32 cellBytes = size == 12 ? TOBIK_FONT2_CELL_BYTES : TOBIK_FONT1_CELL_BYTES;
    if (font == nullptr || indices == nullptr) {
        return;
    }
    // Room for the larger of the two glyph sizes; the smaller one is packed more tightly into the
    // same buffer.
    u8 alpha[12 * 12];
    for (s32 g = 0; g < count; g++) {
        // The whole cell must lie inside the font. A glyph that fails is skipped but keeps its
        // place, since positions follow from g.
        if ((indices[g] + 1u) * cellBytes > fontBytes) {
            continue;
        }
        const u8* cell = font + indices[g] * cellBytes;
        for (s32 row = 0; row < size; row++) {
            for (s32 col = 0; col < size; col++) {
                // Font rows are 16 bytes apart whatever the glyph size, while the blend expects
                // rows of exactly `size` entries. The low four bits are the intensity.
                alpha[row * size + col] = cell[row * 16 + col] & 15;
            }
        }
        TobikEmu_BlendColorWithAlphaMap(dst + g * step, alpha, colour, size, size, TOBIK_SCREEN_STRIDE);
    }
}

void ScreenAccessIcon(const TobikEmuScreen* screen, u16* strip, s32 direction, s32 frame, s32 column) {
    const TobikEmuScreenArt* art = screen->art;
    if (art == nullptr || art->accessIconSheet == nullptr || strip == nullptr) {
        return;
    }
    const s32 order = TobikEmu_PixelOrderOf(art->accessIconSheet);
    // A frame is 12 x 11 = 132 pixels. Negative frames count as 0 and large ones wrap: frame 12
    // becomes 1 and starts at pixel 132.
    const s32 first = (std::max(frame, 0) % TOBIK_ACCESS_FRAMES) * 132;
    for (s32 i = 0; i < 132; i++) {
        // Reading turns the picture by 180 degrees: its pixels are taken in reverse order.
        const u16 v = TobikEmu_PortReadPixel(art->accessIconSheet, first + (direction == 0 ? 131 - i : i), order);
        if ((v & 1) != 0) {
            // The icon starts on strip row 2, and pixels without the alpha bit leave the strip
            // alone. Pixel i = 25 lands on row 4, one column right of `column`.
            ScreenPutDst(strip + (2 + i / 12) * TOBIK_SCREEN_STRIDE + column + i % 12, v);
        }
    }
}

} // namespace

extern "C" {

u16 TobikEmu_PortSwap16(u16 v) {
    return static_cast<u16>((v >> 8) | (v << 8));
}

u16 TobikEmu_PortReadPixel(const void* src, s32 i, s32 order) {
    switch (order) {
    case TOBIK_PIXELS_SWAPPED_HALVES:
        // Two pixels share a 32-bit word with its halves exchanged, so pixel 0 is at entry 1 and
        // pixel 1 at entry 0.
        return static_cast<const u16*>(src)[i ^ 1];
    case TOBIK_PIXELS_BIG_ENDIAN: {
        const u8* b = static_cast<const u8*>(src) + i * 2;
        // Assembled from bytes, so it needs no alignment: 0x12, 0x34 gives 0x1234.
        return static_cast<u16>((b[0] << 8) | b[1]);
    }
    default:
        return static_cast<const u16*>(src)[i];
    }
}

s32 TobikEmu_PixelOrderOf(const void* src) {
    // The order follows from the unit the data was lifted in: 4-byte units leave the pixels of a
    // pair exchanged, single bytes keep their big-endian order, and other sizes are read as
    // native.
    switch (FLift_ScalarSize(src)) {
    case 4:
        return TOBIK_PIXELS_SWAPPED_HALVES;
    case 1:
        return TOBIK_PIXELS_BIG_ENDIAN;
    default:
        return TOBIK_PIXELS_NATIVE;
    }
}

// Alpha test: a source pixel without its alpha bit lets the target show through.
u16 TobikEmu_PixelOpDitherA(u16 src, u16 dst) {
    return (src & 1) != 0 ? src : dst;
}

// The reverse of TobikEmu_PixelOpDitherA: the source is taken where its alpha bit is clear.
u16 TobikEmu_PixelOpDitherB(u16 src, u16 dst) {
    return (src & 1) != 0 ? dst : src;
}

u16 TobikEmu_PixelOpAverage555(u16 src, u16 dst) {
    u16 out = 0;
    for (const s32 shift : {11, 6, 1}) {
        // Averaged per channel, as a sum over the packed value would carry between colours. Halves
        // round down (31 and 0 give 15), and the result's alpha bit is 0.
        out |= static_cast<u16>(((ScreenChannel(src, shift) + ScreenChannel(dst, shift)) / 2) << shift);
    }
    return out;
}

u16 TobikEmu_PixelOpReplace(u16 src, u16 /*dst*/) {
    return src;
}

void TobikEmu_BlitWithPixelOp(u16* dst, const void* src, s32 mode, s32 width, s32 height) {
    // A mode outside the named ones acts as a plain replace.
    u16 (*op)(u16, u16) = mode == TOBIK_BLIT_DITHER_A   ? TobikEmu_PixelOpDitherA
                          : mode == TOBIK_BLIT_DITHER_B ? TobikEmu_PixelOpDitherB
                          : mode == TOBIK_BLIT_AVERAGE  ? TobikEmu_PixelOpAverage555
                                                        : TobikEmu_PixelOpReplace;
    const s32 order = TobikEmu_PixelOrderOf(src);
    // Source rows are padded to a multiple of four pixels: a width of 10 steps by 12, and 12 stays
    // 12.
    const s32 srcStride = (width + 3) & ~3;
    for (s32 y = 0; y < height; y++) {
        for (s32 x = 0; x < width; x++) {
            u16* d = dst + y * TOBIK_SCREEN_STRIDE + x;
            ScreenPutDst(d, op(TobikEmu_PortReadPixel(src, y * srcStride + x, order), ScreenGetDst(d)));
        }
    }
}

void TobikEmu_BlitTinted(u16* dst, const void* src, u16 colour, s32 width, s32 height) {
    const s32 order = TobikEmu_PixelOrderOf(src);
    const s32 srcStride = (width + 3) & ~3;
    for (s32 y = 0; y < height; y++) {
        for (s32 x = 0; x < width; x++) {
            // The low five bits are the brightness. Level 31 gives the full colour, level 15 turns
            // a channel of 31 into 15, and level 0 still writes a pixel, so a tinted picture
            // covers what was below it.
            const s32 level = TobikEmu_PortReadPixel(src, y * srcStride + x, order) & 31;
            u16 out = static_cast<u16>(colour & 1);
            for (const s32 shift : {11, 6, 1}) {
                out |= static_cast<u16>((ScreenChannel(colour, shift) * level / 31) << shift);
            }
            ScreenPutDst(dst + y * TOBIK_SCREEN_STRIDE + x, out);
        }
    }
}

void TobikEmu_BlendColorWithAlphaMap(u16* dst, const u8* alpha, u16 colour, s32 width, s32 height, s32 stride) {
    for (s32 y = 0; y < height; y++) {
        for (s32 x = 0; x < width; x++) {
            const s32 a = alpha[y * width + x] & 15;
            if (a == 0) {
                continue;
            }
            u16* d = dst + y * stride + x;
            const u16 old = ScreenGetDst(d);
            // The alpha bit is set if either the old pixel or the colour has it.
            u16 out = static_cast<u16>((old | colour) & 1);
            for (const s32 shift : {11, 6, 1}) {
                // Additive: a white word on a white bar stays white instead of wrapping to dark.
                const s32 sum = ScreenChannel(old, shift) + ScreenChannel(colour, shift) * a / 15;
                // The cap also protects the neighbouring channel. Old 20 plus colour 31 at a = 8
                // is 20 + 16 = 36, which needs six bits and would spill into the channel above.
                out |= static_cast<u16>(std::min(sum, 31) << shift);
            }
            ScreenPutDst(d, out);
        }
    }
}

void TobikEmu_DrawTintedBar(TobikEmuScreen* screen, u16* dst, u16 colour, s32 width) {
    const TobikEmuScreenArt* art = screen->art;
    // The two end pieces take 8 columns each, so a bar narrower than 16 has no room for them.
    if (art == nullptr || width < 16) {
        return;
    }
    if (art->barLeft != nullptr) {
        TobikEmu_BlitTinted(dst, art->barLeft, colour, 8, 16);
    }
    for (s32 x = 8; x < width - 8 && art->barMiddle != nullptr; x += 8) {
        TobikEmu_BlitTinted(dst + x, art->barMiddle, colour, std::min(8, width - 8 - x), 16);
    }
    if (art->barRight != nullptr) {
        TobikEmu_BlitTinted(dst + width - 8, art->barRight, colour, 8, 16);
    }
}

void TobikEmu_DrawTextCommands(TobikEmuScreen* screen, u16* fb, const u8* list) {
    // The overlay text gets the list first; a non-zero result means it has dealt with it and the
    // original glyphs are not drawn.
    if (list == nullptr || TobikPlayerText_DrawCommands(fb, list) != 0) {
        return;
    }
    // A command is flags, x, y, size, palette and glyph count, one byte each, followed by the
    // glyph indices. A flags byte of 0 ends the list, so a real command has at least one flag set.
    const u8* p = list;
    for (s32 n = 0; p[0] != 0; n++) {
        if (n == kScreenMaxCommands) {
            SPDLOG_WARN("Tobik Player: a glyph list runs past {} commands; the rest is not drawn", n);
            return;
        }
        const s32 flags = p[0];
        // A size other than 12 is drawn as 10.
        const s32 size = p[3] == 12 ? 12 : 10;
        const u16* pal = TobikText_Palette(TobikText_CommandPalette(n, p[4]));
        const u8* font = size == 12 ? screen->font2 : screen->font1;
        const u32 fontBytes = size == 12 ? screen->font2Bytes : screen->font1Bytes;
        const u32 cellBytes = size == 12 ? TOBIK_FONT2_CELL_BYTES : TOBIK_FONT1_CELL_BYTES;
        // A byte reaches only 255 but the image is 320 wide, so flag bit 0 adds 256: x = 20 with
        // the flag starts at 276.
        s32 x = p[1] + ((flags & 1) != 0 ? 256 : 0);
        const s32 y = p[2];
        const s32 count = p[5];
        // Flag bit 6 sets the glyphs one pixel closer, 9 instead of 10 for the small font. The
        // step is in the loop header so that a skipped glyph still takes up its width.
        for (s32 g = 0; g < count; g++, x += size - ((flags >> 6) & 1)) {
            const u32 index = p[6 + g];
            if (font == nullptr || (index + 1) * cellBytes > fontBytes) {
                continue; // an index past the font file draws nothing
            }
            const u8* cell = font + index * cellBytes;
            for (s32 row = 0; row < size; row++) {
                // Coordinates come from unsigned bytes, so clipping is needed at the bottom and
                // right edges only.
                if (y + row >= kScreenRows) {
                    break;
                }
                for (s32 col = 0; col < size && x + col < TOBIK_SCREEN_STRIDE; col++) {
                    const u16 colour = pal[cell[row * 16 + col] & 15];
                    // Colour 0 is transparent unless flag 0x20 asks for it to be written, which
                    // erases the background behind the text.
                    if (colour != 0 || (flags & 0x20) != 0) {
                        ScreenPutDst(fb + (y + row) * TOBIK_SCREEN_STRIDE + x + col, colour);
                    }
                }
            }
        }
        // Six header bytes plus the indices lead to the next command.
        p += 6 + count;
    }
}

void TobikEmu_ScreenInit(TobikEmuScreen* screen, TobikEmuState* emu, const TobikEmuScreenArt* art) {
    // Also clears the fonts, so TobikEmu_ScreenSetFonts has to come after this call.
    std::memset(screen, 0, sizeof *screen);
    screen->emu = emu;
    // Kept as a pointer: the art must live as long as the screen is in use.
    screen->art = art;
    screen->strip = emu != nullptr ? emu->framebuffer : nullptr;
    screen->accessStrip = emu != nullptr ? emu->accessStrip : nullptr;
    TobikPlayerText_SetLists(art != nullptr ? art->lists : nullptr);
    screen->shownStrip = screen->strip;
    // Normal speed, which lights just the first mark of the speed indicator.
    screen->speedFactor = 1;
    screen->animInterval = 0x800000;
}

void TobikEmu_ScreenSetFonts(TobikEmuScreen* screen, const u8* font1, u32 font1Bytes, const u8* font2, u32 font2Bytes) {
    screen->font1 = font1;
    // A missing font gets length 0, so the bounds checks on glyph indices reject everything.
    screen->font1Bytes = font1 != nullptr ? font1Bytes : 0;
    screen->font2 = font2;
    screen->font2Bytes = font2 != nullptr ? font2Bytes : 0;
    TobikPlayerText_SetFonts(font1, font1Bytes, font2, font2Bytes);
}

void TobikEmu_ClearStatusBar(TobikEmuScreen* screen) {
    if (screen->strip != nullptr) {
        std::memset(screen->strip, 0, TOBIK_STRIP_PIXELS * sizeof(u16));
    }
}

void TobikEmu_DrawStatusBar(TobikEmuScreen* screen) {
    TobikEmu_ClearStatusBar(screen);
    u16* strip = screen->strip;
    if (strip == nullptr) {
        return;
    }
    const s32 tier = screen->emu != nullptr ? screen->emu->unlockTier : 0;
    // The bar grows to the left to make room for the speed indicator. Tier 0 covers columns 103 to
    // 182, tier 1 82 to 205 and tier 2 74 to 205.
    const s32 barX = tier == 2 ? 74 : tier == 1 ? 82 : 103;
    const s32 barWidth = tier == 2 ? 132 : tier == 1 ? 124 : 80;
    // The bar goes first because it overwrites its area, while the icon is alpha-tested and the
    // word is added on top.
    TobikEmu_DrawTintedBar(screen, strip + barX, ScreenEditionColour(screen), barWidth);
    const s32 iconX = tier == 0 ? 107 : 129;
    if (screen->art != nullptr) {
        ScreenPicture(strip, screen->art->cUpIcon, iconX, 2, 12, 12);
    }
    u16* word = strip + 2 * TOBIK_SCREEN_STRIDE + iconX + 14;
    // A result of 0 means no translated word was drawn, and the game's own five glyphs follow: 5 x
    // 12 fills the same 60 columns.
    if (TobikPlayerText_BlendStatusWord(word, TOBIK_STATUS_WORD_MENU, 60, 12, kScreenWhite) == 0 &&
        screen->art != nullptr) {
        ScreenBlendGlyphs(screen, word, screen->art->statusMenuGlyphs, 5, 12, 12, kScreenWhite);
    }
    if (tier > 0) {
        TobikEmu_DrawSpeedIndicator(screen, strip);
    }
    // Makes the status strip the shown one again after an access overlay.
    screen->shownStrip = strip;
}

void TobikEmu_DrawSpeedIndicator(TobikEmuScreen* screen, u16* strip) {
    const s32 tier = screen->emu != nullptr ? screen->emu->unlockTier : 0;
    const TobikEmuScreenArt* art = screen->art;
    // The pictures are indexed by tier - 1 and exist for tiers 1 and 2, so other tiers must not
    // get past here.
    if (tier == 0 || tier > 2 || art == nullptr || strip == nullptr) {
        return;
    }
    ScreenPicture(strip, art->speedPictures[tier - 1], tier == 2 ? 77 : 87, 2, 24, 13);
    if (tier == 2) {
        ScreenPicture(strip, art->speedLabels[1], 105, 9, 24, 5);
    } else {
        ScreenPicture(strip, art->speedLabels[0], 115, 9, 16, 5);
    }
    const s32 firstMark = tier == 2 ? 103 : 113;
    for (s32 i = 0; i <= tier; i++) {
        // Tier 1 has two marks and tier 2 three. Factor 1 lights the first, 2 the first two, and 4
        // lights the third as well where there is one.
        const bool lit = i == 0 || (i == 1 && screen->speedFactor >= 2) || (i == 2 && screen->speedFactor == 4);
        ScreenPicture(strip, lit ? art->levelLit : art->levelUnlit, firstMark + i * 8, 2, 8, 6);
    }
}

void TobikEmu_DrawAccessOverlay(TobikEmuScreen* screen, s32 direction) {
    u16* strip = screen->accessStrip;
    if (strip == nullptr) {
        return;
    }
    // The bar covers just part of the strip, so the rest has to be emptied here.
    std::memset(strip, 0, TOBIK_STRIP_PIXELS * sizeof(u16));
    TobikEmu_DrawTintedBar(screen, strip + 87, ScreenEditionColour(screen), 112);
    u16* word = strip + 3 * TOBIK_SCREEN_STRIDE + 91;
    const s32 which = direction == 0 ? TOBIK_STATUS_WORD_LOADING : TOBIK_STATUS_WORD_SAVING;
    const TobikEmuScreenArt* art = screen->art;
    if (TobikPlayerText_BlendStatusWord(word, which, 57, 10, kScreenWhite) == 0 && art != nullptr) {
        // Six 10-pixel glyphs set 9 apart take 5 * 9 + 10 = 55 columns, within the 57 given to a
        // translated word. Direction 0 is loading, other values are saving.
        ScreenBlendGlyphs(screen, word, art->statusAccessGlyphs[direction == 0 ? 0 : 1], 6, 10, 9, kScreenWhite);
    }
    if (art != nullptr) {
        ScreenPicture(strip, art->accessPicture, 150, 3, 16, 10);
        // The picture table has four entries, unlike the colour table, which carries its own
        // count.
        if (screen->emu != nullptr && screen->emu->colorIndex < 4) {
            ScreenPicture(strip, art->editionPictures[screen->emu->colorIndex], 184, 2, 12, 12);
        }
    }
    ScreenAccessIcon(screen, strip, direction, 0, 169);
    screen->accessDirection = static_cast<u8>(direction);
    // The icon was just drawn with frame 0, so the stored frame restarts there too.
    screen->accessFrame = 0;
    screen->shownStrip = strip;
}

void TobikEmu_DrawAccessIcon(TobikEmuScreen* screen, u16* strip, s32 direction, s32 frame) {
    // Draws the given frame and nothing more: accessFrame and shownStrip stay as they are, so the
    // caller does the counting. Frames past the last one wrap.
    ScreenAccessIcon(screen, strip, direction, frame, 170);
}

const u16* TobikEmu_ShownStrip(const TobikEmuScreen* screen) {
    // Null as long as the screen has no strip to show.
    return screen->shownStrip;
}

} // extern "C"
