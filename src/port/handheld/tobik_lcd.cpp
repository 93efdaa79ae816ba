// The picture unit: LY, STAT and their interrupts kept in step with the CPU, and each line drawn whole when it
// enters mode 3.

#include "port/handheld/tobik_core_internal.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Port::TobikCore {
namespace {

constexpr u32 kDotsPerLine = 456;
constexpr u32 kMode3Start = 80;
constexpr u32 kMode0Start = 252;
constexpr int kVisibleLines = 144;
constexpr int kLastLine = 153;

// Off for a caller that never shows the picture: that caller's switch, kept across resets, so not run state.
bool sLcdDrawsLines = true;

// A byte's bits spread one to a byte, bit 7 (the leftmost pixel) into the lowest: two of these make the eight
// colour numbers of a tile row at once.
constexpr std::array<u64, 256> MakeSpread() {
    std::array<u64, 256> table{};
    for (u32 value = 0; value < 256; value++) {
        for (u32 pixel = 0; pixel < 8; pixel++) {
            table[value] |= static_cast<u64>((value >> (7 - pixel)) & 1) << (8 * pixel);
        }
    }
    return table;
}
constexpr std::array<u64, 256> kSpread = MakeSpread();

// The eight colour numbers of a tile row (pixel k in byte k of colours) and their shades.
template <size_t... K>
void PutTileRow(u64 colours, const u8 (&palette)[4], u8* index, u8* shades, std::index_sequence<K...>) {
    ((index[K] = static_cast<u8>(colours >> (8 * K)), shades[K] = palette[index[K] & 3]), ...);
}

// Draws line pixels [x, 160) from a 256x256 tile-map plane, starting at plane position (planeX, planeY); tile
// data is addressed as LCDC bit 4 selects.
void DrawPlane(int x, u32 planeX, u32 planeY, u16 map, bool unsignedTiles, u8 bgp, u8* shades) {
    const u8* vram = G.mem;
    // The window's row counter only restarts with a frame, so it is kept inside the map here.
    const u8* mapRow = vram + map + ((planeY & 0xFF) / 8) * 32;
    const u32 fine = (planeY % 8) * 2;
    const u8 palette[4] = {static_cast<u8>(bgp & 3), static_cast<u8>((bgp >> 2) & 3), static_cast<u8>((bgp >> 4) & 3),
                           static_cast<u8>(bgp >> 6)};
    while (x < kTobikScreenWidth) {
        const u32 column = planeX & 0xFF;
        const u8 tile = mapRow[column / 8];
        const u32 data =
            (unsignedTiles ? 0x8000 + tile * 16u : static_cast<u32>(0x9000 + static_cast<s8>(tile) * 16)) + fine;
        const u64 colours = kSpread[vram[data]] | (kSpread[vram[data + 1]] << 1);
        const int first = static_cast<int>(column % 8);
        const int count = std::min(8 - first, kTobikScreenWidth - x);
        if (count == 8) {
            // Most of a line is whole tile rows: eight pixels without a loop's bound checks.
            PutTileRow(colours, palette, G.bgIndex + x, shades + x, std::make_index_sequence<8>{});
            x += 8;
            planeX += 8;
            continue;
        }
        for (int k = 0; k < count; k++) {
            const u8 colour = static_cast<u8>(colours >> (8 * (first + k)));
            G.bgIndex[x + k] = colour;
            shades[x + k] = palette[colour];
        }
        x += count;
        planeX += static_cast<u32>(count);
    }
}

void RenderBackground(int ly, u8 lcdc, u8 bgp) {
    const u16 map = (lcdc & 0x08) ? 0x9C00 : 0x9800;
    const u32 y = (static_cast<u32>(ly) + G.io[SCY]) & 0xFF;
    DrawPlane(0, G.io[SCX], y, map, lcdc & 0x10, bgp, G.shades[ly]);
}

bool WindowCoversLine(int ly, u8 lcdc) {
    return (lcdc & 0x20) && G.io[WY] <= ly && G.io[WX] <= 166;
}

void RenderWindow(int ly, u8 lcdc, u8 bgp) {
    const int wx = G.io[WX];
    if (!WindowCoversLine(ly, lcdc)) {
        return;
    }
    const u16 map = (lcdc & 0x40) ? 0x9C00 : 0x9800;
    const int first = wx - 7 < 0 ? 0 : wx - 7;
    DrawPlane(first, static_cast<u32>(first + 7 - wx), static_cast<u32>(G.windowLine), map, lcdc & 0x10, bgp,
              G.shades[ly]);
    G.windowLine++;
}

void RenderObjects(int ly, u8 lcdc) {
    const int height = (lcdc & 0x04) ? 16 : 8;
    const u8* oam = G.mem + 0xFE00;
    int chosen[10];
    int count = 0;
    for (int i = 0; i < 40 && count < 10; i++) {
        const int top = oam[i * 4] - 16;
        if (top <= ly && ly < top + height) {
            // Insertion by X keeps OAM order among equal X.
            int at = count++;
            while (at > 0 && oam[chosen[at - 1] * 4 + 1] > oam[i * 4 + 1]) {
                chosen[at] = chosen[at - 1];
                at--;
            }
            chosen[at] = i;
        }
    }
    u8* shades = G.shades[ly];
    for (int k = count - 1; k >= 0; k--) {
        const u8* object = oam + chosen[k] * 4;
        const u8 attr = object[3];
        int row = ly + 16 - object[0];
        if (attr & 0x40) {
            row = height - 1 - row;
        }
        const u32 tile = height == 16 ? object[2] & 0xFEu : object[2];
        const u32 data = 0x8000 + ((tile * 16 + static_cast<u32>(row) * 2) & 0x1FFE);
        const u64 colours = kSpread[G.mem[data]] | (kSpread[G.mem[data + 1]] << 1);
        const u8 palette = G.io[(attr & 0x10) ? OBP1 : OBP0];
        const int left = object[1] - 8;
        const int first = std::max(0, -left);
        const int end = std::min(8, kTobikScreenWidth - left);
        for (int p = first; p < end; p++) {
            const int x = left + p;
            const u8 colour = static_cast<u8>((colours >> (8 * ((attr & 0x20) ? 7 - p : p))) & 3);
            if (colour == 0 || ((attr & 0x80) && G.bgIndex[x] != 0)) {
                continue;
            }
            shades[x] = (palette >> (2 * colour)) & 3;
        }
    }
}

void NextLine() {
    const int ly = G.io[LY];
    if (ly == kVisibleLines - 1) {
        SetMode(1);
        if (G.io[STAT] & 0x10) {
            RequestInterrupt(kIntStat);
        }
        RequestInterrupt(kIntVBlank);
        G.frameDone = 1;
        G.io[LY] = kVisibleLines;
    } else if (ly >= kVisibleLines && ly < kLastLine) {
        G.io[LY] = static_cast<u8>(ly + 1);
    } else {
        if (ly >= kLastLine) {
            G.windowLine = 0;
            G.io[LY] = 0;
        } else {
            G.io[LY] = static_cast<u8>(ly + 1);
        }
        SetMode(2);
        if (G.io[STAT] & 0x20) {
            RequestInterrupt(kIntStat);
        }
    }
    CheckLyc();
}

// The next dot at which something happens on this line: entering mode 3, mode 0, or the next line.
u32 NextEvent(u32 dot, int ly) {
    if (ly < kVisibleLines) {
        if (dot < kMode3Start) {
            return kMode3Start;
        }
        if (dot < kMode0Start) {
            return kMode0Start;
        }
    }
    return kDotsPerLine;
}

} // namespace

void SetMode(u8 mode) {
    G.io[STAT] = static_cast<u8>((G.io[STAT] & ~3u) | mode);
}

void CheckLyc() {
    const u8 stat = G.io[STAT];
    if (G.io[LY] != G.io[LYC]) {
        G.io[STAT] = stat & ~0x04;
        return;
    }
    G.io[STAT] = stat | 0x04;
    if (!(stat & 0x04) && (stat & 0x40)) {
        RequestInterrupt(kIntStat);
    }
}

void SetLineDrawing(bool on) {
    sLcdDrawsLines = on;
}

void RenderLine(int ly) {
    const u8 lcdc = G.io[LCDC];
    if (!sLcdDrawsLines) {
        // The window's row counter counts the rows it would have drawn, so a frame drawn later starts where the
        // drawn one would.
        if ((lcdc & 0x01) && WindowCoversLine(ly, lcdc)) {
            G.windowLine++;
        }
        return;
    }
    const u8 bgp = G.io[BGP];
    if (lcdc & 0x01) {
        RenderBackground(ly, lcdc, bgp);
        RenderWindow(ly, lcdc, bgp);
    } else {
        for (int x = 0; x < kTobikScreenWidth; x++) {
            G.shades[ly][x] = bgp & 3;
            G.bgIndex[x] = 0;
        }
    }
    if (lcdc & 0x02) {
        RenderObjects(ly, lcdc);
    }
}

u32 IdleDots() {
    if (!(G.io[LCDC] & 0x80)) {
        return G.dot < kTobikFrameCycles ? kTobikFrameCycles - 1 - G.dot : 0;
    }
    if (G.dot >= kDotsPerLine) {
        return 0;
    }
    return NextEvent(G.dot, G.io[LY]) - 1 - G.dot;
}

void LcdStep(u32 cycles) {
    if (!(G.io[LCDC] & 0x80)) {
        G.dot += cycles;
        if (G.dot >= kTobikFrameCycles) {
            G.dot -= kTobikFrameCycles;
            G.frameDone = 1;
        }
        return;
    }
    // Slices of at most 4 cycles see every boundary at its own dot; a step that crosses none is one addition.
    while (cycles > 0) {
        const int ly = G.io[LY];
        if (G.dot < kDotsPerLine && G.dot + cycles < NextEvent(G.dot, ly)) {
            G.dot += cycles;
            return;
        }
        const u32 slice = cycles < 4 ? cycles : 4;
        const u32 before = G.dot;
        const u32 after = before + slice;
        cycles -= slice;
        if (ly < kVisibleLines && before < kMode3Start && after >= kMode3Start) {
            SetMode(3);
            RenderLine(ly);
        }
        if (ly < kVisibleLines && before < kMode0Start && after >= kMode0Start) {
            SetMode(0);
            if (G.io[STAT] & 0x08) {
                RequestInterrupt(kIntStat);
            }
        }
        if (after >= kDotsPerLine) {
            G.dot = after - kDotsPerLine;
            NextLine();
        } else {
            G.dot = after;
        }
    }
}

} // namespace Port::TobikCore
