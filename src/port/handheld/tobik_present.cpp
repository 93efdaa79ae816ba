// The console picture of the Tobik Player. Each call darkens the 256 frame colours and the 16 screen colours
// once, so the per-pixel work is a table lookup.

#include "port/handheld/tobik_present.h"

#include "lumo/utils/ByteOrder.h"
#include "port/handheld/tobik_core_internal.h"

#include <algorithm>
#include <cstring>

namespace {

using Port::TobikCore::G;

constexpr u16 kOpaqueBlack = 0x0001;

// Scales each 5-bit channel by (63 - amount) / 63 and sets the opaque bit 0: a channel of 31 at
// amount 21 becomes 31 * 42 / 63 = 20. The amount must stay within 0 to 63, or keep turns
// negative.
u16 Darken(u16 colour, int amount) {
    if (amount == 0) {
        return colour;
    }
    const int keep = 63 - amount;
    const int r = ((colour >> 11) & 0x1F) * keep / 63;
    const int g = ((colour >> 6) & 0x1F) * keep / 63;
    const int b = ((colour >> 1) & 0x1F) * keep / 63;
    return static_cast<u16>((r << 11) | (g << 6) | (b << 1) | 1);
}

// The four screen palettes after the mask and the fade, stored big-endian; with a mask of 2 or 3 every colour is
// the one the mask shows.
void ScreenColours(int fade, u16 (&out)[4][4]) {
    const auto& block = *reinterpret_cast<const TobikEmuMemory*>(G.mem);
    // The frame and the screen share one fade amount, and each has its own flag saying whether it
    // applies.
    const int amount = (fade & kTobikFadeScreen) ? fade & kTobikFadeAmount : 0;
    for (int palette = 0; palette < 4; palette++) {
        for (int shade = 0; shade < 4; shade++) {
            u16 colour;
            if (G.vexaMask == 3) {
                colour = Lumo::LoadBe16(&block.tobikPalettes[0][0]) | 1;
            } else if (G.vexaMask == 2) {
                colour = kOpaqueBlack;
            } else {
                colour = Lumo::LoadBe16(&block.tobikPalettes[palette][shade]) | 1;
            }
            // Swapping to big-endian here lets the row loops copy finished pixels as they are.
            Lumo::StoreBe16(&out[palette][shade], Darken(colour, amount));
        }
    }
}

void FrameColours(const u8* framePal, int fade, u16 (&out)[256]) {
    const int amount = (fade & kTobikFadeFrame) ? fade & kTobikFadeAmount : 0;
    for (int i = 0; i < 256; i++) {
        // Without a palette the whole frame is opaque black.
        const u16 colour = framePal != nullptr ? Lumo::LoadBe16(framePal + i * 2) | 1 : kOpaqueBlack;
        Lumo::StoreBe16(&out[i], Darken(colour, amount));
    }
}

void DrawFrameRow(u16* out, const u8* indices, const u16 (&colours)[256], int from, int to) {
    if (indices == nullptr) {
        // Without an image the border is still filled, in colour 0, so the palette alone decides
        // how it looks.
        std::fill(out + from, out + to, colours[0]);
        return;
    }
    for (int x = from; x < to; x++) {
        out[x] = colours[indices[x]];
    }
}

void DrawScreenRow(u16* out, int sy, const u16 (&colours)[4][4]) {
    // Mask 1 shows the held picture while G.shades goes on being drawn underneath.
    const u8* shades = (G.vexaMask == 1 ? G.frozen : G.shades)[sy];
    const bool displayOn = G.io[Port::TobikCore::LCDC] & 0x80;
    // Each 8x8 cell has its own palette number, so eight successive rows share one line of
    // G.vexaAttr.
    const u8* cells = G.vexaAttr[sy / 8];
    for (int cell = 0; cell < kVexaCellColumns; cell++) {
        const u16* palette = colours[cells[cell] & 3];
        for (int k = 0; k < 8; k++) {
            const int sx = cell * 8 + k;
            // With the display off, G.shades may still hold old lines, so every pixel takes shade
            // 0 of its cell's palette.
            out[sx] = palette[displayOn ? shades[sx] & 3 : 0];
        }
    }
}

// Lays the strip over the finished picture. Pixels of value 0 are transparent, the others are
// copied without fade or byte swap, and rows past the bottom edge are cut off.
void DrawStrip(u16* picture, const u16* strip, int stripY) {
    if (strip == nullptr || stripY < 0 || stripY >= kTobikPictureHeight) {
        return;
    }
    const int rows = std::min(kTobikStripRows, kTobikPictureHeight - stripY);
    for (int row = 0; row < rows; row++) {
        u16* out = picture + (stripY + row) * kTobikPictureWidth;
        const u16* in = strip + row * kTobikPictureWidth;
        for (int x = 0; x < kTobikPictureWidth; x++) {
            if (in[x] != 0) {
                out[x] = in[x];
            }
        }
    }
}

} // namespace

void Port_TobikPlayerPresent(void* frameBuffer, const u8* frameImage, const u8* framePal, const void* statusStrip,
                             int stripY, int fade) {
    if (frameBuffer == nullptr) {
        return;
    }
    auto* picture = static_cast<u16*>(frameBuffer);
    // Clearing comes before the check on the core, so a core that isn't ready gives an empty
    // picture, not the previous one. It also covers the area around the frame.
    std::memset(picture, 0, kTobikPictureWidth * kTobikPictureHeight * sizeof(u16));
    if (!G.initialised || G.mem == nullptr) {
        return;
    }
    u16 frameColours[256];
    u16 screenColours[4][4];
    FrameColours(framePal, fade, frameColours);
    ScreenColours(fade, screenColours);
    constexpr int kScreenRight = kTobikScreenInFrameX + kTobikScreenWidth;
    constexpr int kScreenBottom = kTobikScreenInFrameY + kTobikScreenHeight;
    for (int y = 0; y < kVexaBorderHeight; y++) {
        u16* out = picture + (kTobikFrameTop + y) * kTobikPictureWidth + kTobikFrameLeft;
        const u8* indices = frameImage != nullptr ? frameImage + y * kVexaBorderWidth : nullptr;
        // Rows above and below the screen are all frame. The rest are drawn in three parts, so no
        // frame pixel is written where the screen goes.
        if (y < kTobikScreenInFrameY || y >= kScreenBottom) {
            DrawFrameRow(out, indices, frameColours, 0, kVexaBorderWidth);
            continue;
        }
        DrawFrameRow(out, indices, frameColours, 0, kTobikScreenInFrameX);
        DrawScreenRow(out + kTobikScreenInFrameX, y - kTobikScreenInFrameY, screenColours);
        DrawFrameRow(out, indices, frameColours, kScreenRight, kVexaBorderWidth);
    }
    // Drawn last, so that it lies over both frame and screen; the early return above skips it.
    DrawStrip(picture, static_cast<const u16*>(statusStrip), stripY);
}
