/*
 * Assembles a whole TrueType font in memory, so that a test can choose the outline and the advance
 * a font claims. Each table is written big-endian into its own string, then a directory of tags,
 * offsets and lengths is put in front of the joined tables. A length must be final before it is
 * recorded, so padding comes before loca and before the directory entries.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TextTesting {

// A TrueType font of one drawn glyph (index 1, one contour of on-curve points in font units, 1000 to the em) for one
// code point, enough for stb_truetype: head, hhea, maxp, cmap (format 4), loca, glyf and hmtx.
inline std::string TinyFont(uint16_t codePoint, const std::vector<std::pair<int16_t, int16_t>>& contour,
                            uint16_t advance) {
    const auto u16 = [](std::string& s, uint32_t v) {
        s += static_cast<char>(v >> 8 & 0xFF);
        s += static_cast<char>(v & 0xFF);
    };
    const auto u32 = [&](std::string& s, uint32_t v) {
        u16(s, v >> 16);
        u16(s, v & 0xFFFF);
    };
    std::string glyph;
    int16_t xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
    for (const auto& [x, y] : contour) {
        xMin = std::min(xMin, x), yMin = std::min(yMin, y), xMax = std::max(xMax, x), yMax = std::max(yMax, y);
    }
    u16(glyph, 1);
    for (const int16_t v : {xMin, yMin, xMax, yMax}) {
        u16(glyph, static_cast<uint16_t>(v));
    }
    // This is the index of the last point, so the contour must hold at least one; with none the
    // subtraction would wrap and write 65535.
    u16(glyph, static_cast<uint32_t>(contour.size() - 1));
    u16(glyph, 0);                        // no instructions
    glyph.append(contour.size(), '\x01'); // on curve, full 16-bit deltas
    int16_t last = 0;
    for (const auto& point : contour) {
        // Points are stored as differences, all x first and then all y, each run starting from 0.
        // The x values 100, 900, 900, 100 become 100, 800, 0, -800.
        u16(glyph, static_cast<uint16_t>(point.first - last));
        last = point.first;
    }
    last = 0;
    for (const auto& point : contour) {
        u16(glyph, static_cast<uint16_t>(point.second - last));
        last = point.second;
    }
    // Short loca entries hold half the byte offset, so the length must be even: four points give
    // 34 bytes, padded to 36, and an entry of 18.
    while (glyph.size() % 4 != 0) {
        glyph += '\0';
    }

    std::string head;
    u32(head, 0x00010000), u32(head, 0x00010000), u32(head, 0), u32(head, 0x5F0F3CF5);
    u16(head, 0), u16(head, 1000);
    head.append(16, '\0'); // created, modified
    for (const int16_t v : {xMin, yMin, xMax, yMax}) {
        u16(head, static_cast<uint16_t>(v));
    }
    u16(head, 0), u16(head, 8), u16(head, 2), u16(head, 0), u16(head, 0); // style, ppem, direction, short loca, glyf 0

    std::string hhea;
    u32(hhea, 0x00010000), u16(hhea, 850), u16(hhea, static_cast<uint16_t>(-150)), u16(hhea, 0), u16(hhea, advance);
    hhea.append(22, '\0');
    u16(hhea, 2); // metrics for both glyphs

    std::string maxp;
    u32(maxp, 0x00005000), u16(maxp, 2);

    std::string cmap;
    u16(cmap, 0), u16(cmap, 1), u16(cmap, 3), u16(cmap, 1), u32(cmap, 12);
    u16(cmap, 4), u16(cmap, 32), u16(cmap, 0), u16(cmap, 4), u16(cmap, 4), u16(cmap, 1), u16(cmap, 0);
    u16(cmap, codePoint), u16(cmap, 0xFFFF), u16(cmap, 0); // end codes, reserved pad
    u16(cmap, codePoint), u16(cmap, 0xFFFF);               // start codes
    // The delta is added modulo 65536: for 'X', 88 + (1 - 88) gives glyph 1, and the closing
    // segment gives 0xFFFF + 1 = 0, the empty glyph.
    u16(cmap, static_cast<uint16_t>(1 - codePoint)), u16(cmap, 1), u16(cmap, 0), u16(cmap, 0); // deltas, range offsets

    std::string loca;
    u16(loca, 0), u16(loca, 0), u16(loca, static_cast<uint32_t>(glyph.size() / 2));

    std::string hmtx;
    u16(hmtx, advance), u16(hmtx, 0), u16(hmtx, advance), u16(hmtx, 0);

    const std::vector<std::pair<std::string, std::string*>> tables = {
        {"cmap", &cmap}, {"glyf", &glyph}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"loca", &loca},  {"maxp", &maxp}};
    std::string font;
    u32(font, 0x00010000), u16(font, static_cast<uint32_t>(tables.size())), u16(font, 0), u16(font, 0), u16(font, 0);
    // Offsets count from the start of the font; the header and seven entries put the first table
    // at 12 + 16 * 7 = 124.
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
    std::string data;
    for (const auto& [tag, table] : tables) {
        while (table->size() % 4 != 0) {
            *table += '\0';
        }
        font += tag;
        u32(font, 0), u32(font, offset + static_cast<uint32_t>(data.size())),
            u32(font, static_cast<uint32_t>(table->size()));
        data += *table;
    }
    return font + data;
}

} // namespace TextTesting
