// The Vexa adapter: command packets clocked through P1, screen palettes and the 8x8 cell map, the screen mask, the
// multiplayer selector and the border picture, with bulk data taken from video RAM as the background shows it.
// Every number that comes from the cartridge program is kept inside the table it indexes.

#include "port/handheld/tobik_core_internal.h"

#include "lumo/utils/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace Port::TobikCore {
namespace {

// A command spans at most seven packets, 7 * 16 = 112 bytes, because its packet count has three
// bits. The clamps in the commands below rely on this.
constexpr int kPacketBytes = 16;
constexpr int kPacketBits = kPacketBytes * 8;
constexpr int kCells = kVexaCellColumns * kVexaCellRows;

// Transfer sizes (bytes of video RAM) of the commands that move bulk data.
constexpr u32 kSysPalBytes = sizeof(TobikCoreState::vexaSysPal);
constexpr u32 kBorderTileHalf = sizeof(TobikCoreState::vexaBorderTiles) / 2;
constexpr u32 kBorderDataBytes = 4096;
constexpr u32 kAttrFileBytes = sizeof(TobikCoreState::vexaAttrFiles);

// The command number is the top five bits of the first packet byte; the low three hold the packet
// count.
enum Command : int {
    kPal01 = 0x00,
    kPal23 = 0x01,
    kPal03 = 0x02,
    kPal12 = 0x03,
    kAttrBlk = 0x04,
    kAttrLin = 0x05,
    kAttrDiv = 0x06,
    kAttrChr = 0x07,
    kPalSet = 0x0A,
    kPalTrn = 0x0B,
    kMltReq = 0x11,
    kChrTrn = 0x13,
    kPctTrn = 0x14,
    kAttrTrn = 0x15,
    kAttrSet = 0x16,
    kMaskEn = 0x17,
};

// Red moves from the low five bits to the top and the opaque bit is set: 0x001F becomes 0xF801,
// 0x7C00 (blue) becomes 0x003F.
u16 Rgba5551(u16 bgr) {
    return static_cast<u16>(((bgr & 0x1F) << 11) | (((bgr >> 5) & 0x1F) << 6) | (((bgr >> 10) & 0x1F) << 1) | 1);
}

void SetTobikColor(int palette, int colour, u16 bgr) {
    Lumo::StoreBe16(&Block().tobikPalettes[palette][colour], Rgba5551(bgr));
}

// Seven colours start at byte 1: the shared one, three for p0 (bytes 3-8) and three for p1 (bytes
// 9-14). Colour 0 goes to all four palettes, not just the two named.
void VexaSetPal(int p0, int p1) {
    const u8* data = G.pkt;
    const u16 shared = Lumo::LoadLe16(data + 1);
    for (int palette = 0; palette < 4; palette++) {
        SetTobikColor(palette, 0, shared);
    }
    for (int i = 1; i < 4; i++) {
        SetTobikColor(p0, i, Lumo::LoadLe16(data + 1 + 2 * i));
        SetTobikColor(p1, i, Lumo::LoadLe16(data + 7 + 2 * i));
    }
}

void VexaAttrBlk() {
    const u8* data = G.pkt;
    // 18 sets of six bytes end at 2 + 108 = 110, inside the 112 bytes of seven packets.
    const int sets = std::min<int>(data[1], 18);
    for (int n = 0; n < sets; n++) {
        const u8* set = data + 2 + n * 6;
        const int control = set[0] & 7;
        const u8 inside = set[1] & 3;
        const u8 border = (set[1] >> 2) & 3;
        const u8 outside = (set[1] >> 4) & 3;
        const int x1 = set[2] & 0x1F;
        const int y1 = set[3] & 0x1F;
        const int x2 = set[4] & 0x1F;
        const int y2 = set[5] & 0x1F;
        for (int y = 0; y < kVexaCellRows; y++) {
            for (int x = 0; x < kVexaCellColumns; x++) {
                u8& cell = G.vexaAttr[y][x];
                // With x1 > x2 or y1 > y2 no cell is inside or on the edge: the outside test then
                // holds for the whole map.
                if (x1 < x && x < x2 && y1 < y && y < y2) {
                    if (control & 1) {
                        cell = inside;
                    }
                } else if (x < x1 || x > x2 || y < y1 || y > y2) {
                    if (control & 4) {
                        cell = outside;
                    }
                } else if (control == 1) {
                    // Edge cells follow the inside or the outside when control selects that alone.
                    // With control 5 (both, but no border) they keep their palette.
                    cell = inside;
                } else if (control == 4) {
                    cell = outside;
                } else if (control & 2) {
                    cell = border;
                }
            }
        }
    }
}

void VexaAttrLin() {
    const u8* data = G.pkt;
    const int lines = std::min<int>(data[1], 110);
    for (int n = 0; n < lines; n++) {
        // 0xC5 paints row 5 with palette 2: bit 7 chooses a row, bits 5-6 the palette, bits 0-4
        // the number. Numbers reach 31, past the map, hence the tests below.
        const u8 line = data[2 + n];
        const int number = line & 0x1F;
        const u8 palette = (line >> 5) & 3;
        if (line & 0x80) {
            if (number < kVexaCellRows) {
                std::fill_n(G.vexaAttr[number], kVexaCellColumns, palette);
            }
        } else if (number < kVexaCellColumns) {
            for (auto& row : G.vexaAttr) {
                row[number] = palette;
            }
        }
    }
}

void VexaAttrDiv() {
    const u8* data = G.pkt;
    const u8 after = data[1] & 3;
    const u8 on = (data[1] >> 2) & 3;
    const u8 before = (data[1] >> 4) & 3;
    const bool byRows = data[1] & 0x40;
    // At 0 no cell takes `before`; from 20 up the line lies past the map and every cell takes it.
    const int at = data[2] & 0x1F;
    for (int y = 0; y < kVexaCellRows; y++) {
        for (int x = 0; x < kVexaCellColumns; x++) {
            const int coordinate = byRows ? y : x;
            G.vexaAttr[y][x] = coordinate < at ? before : coordinate == at ? on : after;
        }
    }
}

void VexaAttrChr() {
    const u8* data = G.pkt;
    int x = data[1] % kVexaCellColumns;
    int y = data[2] % kVexaCellRows;
    // 360 cells at four to a byte take 90 bytes, so reading stops at byte 95 of the command.
    const int count = std::min<int>(Lumo::LoadLe16(data + 3), kCells);
    const bool downwards = data[5] & 1;
    for (int i = 0; i < count; i++) {
        // The first cell sits in the top two bits: i = 5 reads byte 7 shifted right by 4.
        G.vexaAttr[y][x] = (data[6 + i / 4] >> (6 - 2 * (i % 4))) & 3;
        if (downwards) {
            if (++y == kVexaCellRows) {
                y = 0;
                x = (x + 1) % kVexaCellColumns;
            }
        } else if (++x == kVexaCellColumns) {
            x = 0;
            y = (y + 1) % kVexaCellRows;
        }
    }
}

// `file` must be below kVexaAttrFiles, which ApplyAttrFile checks. Cells are packed row by row:
// cell 25 is row 1, column 5, from byte 6 shifted right by 4.
void VexaAttrSet(int file) {
    const u8* cells = G.vexaAttrFiles[file];
    for (int i = 0; i < kCells; i++) {
        G.vexaAttr[i / kVexaCellColumns][i % kVexaCellColumns] = (cells[i / 4] >> (6 - 2 * (i % 4))) & 3;
    }
}

// Bits 0-5 name an attribute file; numbers past the last file are ignored.
void ApplyAttrFile(u8 value) {
    const int file = value & 0x3F;
    if (file < kVexaAttrFiles) {
        VexaAttrSet(file);
    }
}

void VexaPalSet() {
    const u8* data = G.pkt;
    for (int palette = 0; palette < 4; palette++) {
        // The mask keeps the index inside the table as long as kVexaSysPalettes is a power of two.
        const int system = Lumo::LoadLe16(data + 1 + 2 * palette) & (kVexaSysPalettes - 1);
        for (int colour = 0; colour < 4; colour++) {
            SetTobikColor(palette, colour, G.vexaSysPal[system][colour]);
        }
    }
    // Colour 0 is common to the four palettes, so palette 0's replaces the ones just loaded for
    // the others.
    auto& palettes = Block().tobikPalettes;
    for (int palette = 1; palette < 4; palette++) {
        palettes[palette][0] = palettes[0][0];
    }
    if (data[9] & 0x80) {
        ApplyAttrFile(data[9]);
    }
    if (data[9] & 0x40) {
        G.vexaMask = 0;
    }
}

void VexaCommand() {
    const u8* data = G.pkt;
    switch (data[0] >> 3) {
    case kPal01:
        VexaSetPal(0, 1);
        break;
    case kPal23:
        VexaSetPal(2, 3);
        break;
    case kPal03:
        VexaSetPal(0, 3);
        break;
    case kPal12:
        VexaSetPal(1, 2);
        break;
    case kAttrBlk:
        VexaAttrBlk();
        break;
    case kAttrLin:
        VexaAttrLin();
        break;
    case kAttrDiv:
        VexaAttrDiv();
        break;
    case kAttrChr:
        VexaAttrChr();
        break;
    case kPalSet:
        VexaPalSet();
        break;
    case kMltReq: {
        // Argument 2 also means two players. Restarting at player 0 keeps vexaPlayer below the new
        // count.
        static constexpr int kPlayers[4] = {1, 2, 2, 4};
        G.vexaPlayers = kPlayers[data[1] & 3];
        G.vexaPlayer = 0;
        break;
    }
    case kPalTrn:
    case kChrTrn:
    case kPctTrn:
    case kAttrTrn:
        // Nothing is copied yet: the second FrameEnd from here runs VexaTransfer, which reads
        // video RAM as it stands then. Another transfer command before that replaces this one and
        // restarts the count.
        G.trnCmd = data[0] >> 3;
        G.trnArg = data[1];
        G.trnFrames = 2;
        break;
    case kAttrSet:
        ApplyAttrFile(data[1]);
        if (data[1] & 0x40) {
            G.vexaMask = 0;
        }
        break;
    case kMaskEn:
        G.vexaMask = data[1] & 3;
        // Value 1 needs the shades as they are at this command, so they are copied at once.
        if (G.vexaMask == 1) {
            std::memcpy(G.frozen, G.shades, sizeof(G.frozen));
        }
        break;
    default:
        break;
    }
}

// The bytes of the tiles that the background map shows in its top-left 20x18 tiles, row by row, without scrolling.
void VexaVramTransfer(u8* dst, u32 size) {
    const u8 lcdc = G.io[LCDC];
    const u8* map = G.mem + ((lcdc & 0x08) ? 0x9C00 : 0x9800);
    const bool unsignedTiles = lcdc & 0x10;
    // The 360 tiles give at most 5760 bytes; a larger `size` would leave the end of dst unwritten.
    u32 done = 0;
    for (int row = 0; row < kVexaCellRows && done < size; row++) {
        for (int column = 0; column < kVexaCellColumns && done < size; column++) {
            const u8 tile = map[row * 32 + column];
            // Signed numbering counts from 0x9000: tile 0x01 is at 0x9010 and tile 0xFF at 0x8FF0.
            // Unsigned numbering puts tile 0x01 at 0x8010.
            const u32 address =
                unsignedTiles ? 0x8000 + tile * 16u : static_cast<u32>(0x9000 + static_cast<s8>(tile) * 16);
            const u32 count = std::min<u32>(16, size - done);
            std::memcpy(dst + done, G.mem + address, count);
            done += count;
        }
    }
}

void VexaBuildBorder(const u8* data) {
    const u16 backdrop = Lumo::LoadBe16(&Block().tobikPalettes[0][0]);
    // Colour 0 of the border palettes and the entries outside 64-127 keep the backdrop.
    std::fill_n(G.borderPal, 256, backdrop);
    const u8* colours = data + 2048;
    for (int palette = 4; palette < 8; palette++) {
        for (int colour = 1; colour < 16; colour++) {
            G.borderPal[palette * 16 + colour] = Rgba5551(Lumo::LoadLe16(colours + ((palette - 4) * 16 + colour) * 2));
        }
    }
    for (int y = 0; y < kVexaBorderHeight; y++) {
        for (int x = 0; x < kVexaBorderWidth; x++) {
            // A map row has 32 entries of two bytes, tile number then attributes: pixel x = 20, y
            // = 9 uses entry 34, bytes 68 and 69.
            const u8* entry = data + ((y / 8) * 32 + x / 8) * 2;
            const u8 attr = entry[1];
            const int row = (attr & 0x80) ? 7 - y % 8 : y % 8;
            const int bit = (attr & 0x40) ? x % 8 : 7 - x % 8;
            // A tile takes 32 bytes: bit planes 0 and 1 alternate by row in the first 16, planes 2
            // and 3 in the rest.
            const u8* tile = G.vexaBorderTiles + entry[0] * 32;
            const int colour = ((tile[row * 2] >> bit) & 1) | (((tile[row * 2 + 1] >> bit) & 1) << 1) |
                               (((tile[16 + row * 2] >> bit) & 1) << 2) | (((tile[17 + row * 2] >> bit) & 1) << 3);
            // Palettes 0-3 are raised to 4 because borderPal has border colours just for 4-7.
            // Palette 5 with colour 3 gives index 0x53.
            const int palette = std::max((attr >> 2) & 7, 4);
            G.borderImage[y][x] = static_cast<u8>(palette << 4 | colour);
        }
    }
    G.borderReady = 1;
}

void VexaTransfer() {
    switch (G.trnCmd) {
    case kPalTrn: {
        u8 bytes[kSysPalBytes];
        VexaVramTransfer(bytes, kSysPalBytes);
        for (int palette = 0; palette < kVexaSysPalettes; palette++) {
            for (int colour = 0; colour < 4; colour++) {
                G.vexaSysPal[palette][colour] = Lumo::LoadLe16(bytes + (palette * 4 + colour) * 2);
            }
        }
        break;
    }
    case kChrTrn:
        // Both tile halves must arrive before the map: VexaBuildBorder decodes the tiles into
        // borderImage once, during kPctTrn.
        VexaVramTransfer(G.vexaBorderTiles + ((G.trnArg & 1) ? kBorderTileHalf : 0), kBorderTileHalf);
        break;
    case kPctTrn: {
        u8 bytes[kBorderDataBytes];
        VexaVramTransfer(bytes, kBorderDataBytes);
        VexaBuildBorder(bytes);
        break;
    }
    case kAttrTrn:
        VexaVramTransfer(&G.vexaAttrFiles[0][0], kAttrFileBytes);
        break;
    default:
        break;
    }
}

} // namespace

// Decodes writes as pulses on two select lines. Both low starts a packet; then each drop from both
// high to one low is a bit, and the pulse after the 128th bit closes the packet.
void VexaWriteP1(u8 value) {
    const u8 select = value & 0x30;
    G.io[P1] = select;
    const u8 previous = G.lastP1;
    G.lastP1 = select;
    // Raising bit 5 outside a packet moves on to the next player (0, 1, 2, 3, 0 with four). Packet
    // bits raise the same line, hence the pktState test.
    if (G.vexaPlayers > 1 && !(previous & 0x20) && (select & 0x20) && !G.pktState) {
        G.vexaPlayer = (G.vexaPlayer + 1) % G.vexaPlayers;
        return;
    }
    if (select == 0) {
        G.pktState = 1;
        G.pktBits = 0;
        // The buffer is cleared for a command's first packet alone, so later packets add to the
        // earlier ones. A start pulse in mid-packet just restarts that packet.
        if (G.pktCount == 0) {
            std::memset(G.pkt, 0, sizeof(G.pkt));
        }
        return;
    }
    if ((select != 0x10 && select != 0x20) || !G.pktState || previous != 0x30) {
        return;
    }
    if (G.pktBits == kPacketBits) {
        G.pktState = 0;
        if (G.pktCount == 0) {
            // The count is read from the first packet, where 0 counts as 1; pktCount therefore
            // stays below 7 while bits are stored.
            G.pktTotal = (G.pkt[0] & 7) == 0 ? 1 : G.pkt[0] & 7;
        }
        if (++G.pktCount >= G.pktTotal) {
            VexaCommand();
            G.pktCount = 0;
        }
        return;
    }
    u8& byte = G.pkt[G.pktCount * kPacketBytes + G.pktBits / 8];
    const u8 bit = static_cast<u8>(1u << (G.pktBits % 8));
    // Bits arrive lowest first; 0x10 stands for 1 and 0x20 for 0. Zeros are written too, so a
    // restarted packet leaves no old bits.
    byte = select == 0x10 ? byte | bit : byte & ~bit;
    G.pktBits++;
}

void FrameEnd() {
    if (G.trnFrames > 0 && --G.trnFrames == 0) {
        VexaTransfer();
    }
}

} // namespace Port::TobikCore

using namespace Port::TobikCore;

// Hands over a built border once, then returns 0 until the next one is built. `image` needs
// kVexaBorderBytes and `palette` 512 bytes, filled with big-endian words.
s32 Port_TobikCoreTakeBorder(u8* image, u8* palette) {
    if (!G.borderReady) {
        return 0;
    }
    G.borderReady = 0;
    static_assert(sizeof(G.borderImage) == kVexaBorderBytes);
    std::memcpy(image, G.borderImage, kVexaBorderBytes);
    for (int i = 0; i < 256; i++) {
        palette[i * 2] = static_cast<u8>(G.borderPal[i] >> 8);
        palette[i * 2 + 1] = static_cast<u8>(G.borderPal[i]);
    }
    return 1;
}
