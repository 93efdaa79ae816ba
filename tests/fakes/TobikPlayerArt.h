#pragma once

// Made-up game data of the handheld player's own screens and sound, lifted at the addresses the player looks them
// up at: one colour per picture (big-endian, as the ROM holds them), glyph command lists placed where the screens
// leave room for them, eleven text palettes of one colour each, noise waveforms and the sound unit's tables.

#include "fakes/ByteVectors.h"
#include "fakes/LiftedBytes.h"

#include "game/handheld/player/tobik_emu_art.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Fakes::TobikPlayerArt {

using Bytes = std::vector<uint8_t>;

// The colour each picture piece is filled with (RGBA5551, alpha bit set): piece n gets a colour of its own.
inline uint16_t PieceColour(int piece) {
    const int r = (piece * 7 + 5) % 32;
    const int g = (piece * 13 + 11) % 32;
    const int b = (piece * 19 + 17) % 32;
    return static_cast<uint16_t>(r << 11 | g << 6 | b << 1 | 1);
}
// The edition colours (game index 1-4) and text palette p's ink (p 1-11, 12 the default palette).
inline constexpr std::array<uint16_t, 4> kEditionColours = {0x3A4B, 0xC853, 0x2E9D, 0x8C07};
inline uint16_t PaletteInk(int p) {
    static constexpr std::array<uint16_t, 12> kInks = {0xF801, 0x07C1, 0x003F, 0xFFC1, 0xF83F, 0x07FF,
                                                       0xFC01, 0x03FF, 0xFFFF, 0xFBE1, 0x841F, 0xC631};
    return kInks[static_cast<size_t>(p - 1)];
}

// Glyph command lists: one command per row, each {flags, x, y, font, palette, glyph indices}. A flags byte of 0 ends
// a list: bit 7, which changes nothing, keeps a command a command.
inline constexpr uint8_t kListFlags = 0x80;
struct ListCommand {
    uint8_t x;
    uint8_t y;
    uint8_t font;
    uint8_t palette;
    uint8_t glyphs;
};
inline Bytes ListBytes(const std::vector<ListCommand>& commands) {
    Bytes list;
    for (const ListCommand& c : commands) {
        list.insert(list.end(), {kListFlags, c.x, c.y, c.font, c.palette, c.glyphs});
        for (uint8_t i = 0; i < c.glyphs; i++) {
            list.push_back(static_cast<uint8_t>(1 + i % 9)); // within the smallest made-up font
        }
    }
    list.push_back(0);
    return list;
}

// Where each list of the screens stands (rows of TobikTextListRow).
inline std::vector<ListCommand> ListLayout(int row) {
    switch (row) {
    case TOBIK_TEXT_MENU_TITLE:
        return {{48, 32, 12, 1, 5}};
    case TOBIK_TEXT_CONTINUE:
        return {{40, 58, 12, 1, 6}};
    case TOBIK_TEXT_QUIT:
        return {{40, 76, 12, 1, 4}};
    case TOBIK_TEXT_HELP_CONFIG:
        return {{40, 94, 12, 1, 7}};
    case TOBIK_TEXT_CONTINUE_HELP:
    case TOBIK_TEXT_QUIT_HELP:
    case TOBIK_TEXT_HELP_CONFIG_HELP:
        return {{16, 130, 10, static_cast<uint8_t>(2 + row % 3), 12}, {16, 142, 10, 2, 9}};
    case TOBIK_TEXT_QUIT_CONFIRM:
        return {{16, 130, 10, 5, 13}, {16, 142, 10, 5, 6}};
    case TOBIK_TEXT_ANSWERS:
        return {{40, 176, 12, 1, 3}, {104, 176, 12, 1, 2}};
    case TOBIK_TEXT_SPEED_BUTTON:
        return {{32, 48, 10, 6, 8}};
    case TOBIK_TEXT_SPEED_HELP_DOUBLE:
    case TOBIK_TEXT_SPEED_HELP_CYCLE:
        return {{32, 62, 10, 7, 12}};
    case TOBIK_TEXT_CONFIG:
        return {{56, 26, 10, 6, 6}};
    case TOBIK_TEXT_BUTTON_BACK:
        return {{32, 162, 10, 7, 5}};
    case TOBIK_TEXT_COULD_NOT_SAVE:
        return {{100, 40, 12, 8, 10}};
    case TOBIK_TEXT_CLEAN_CONNECTOR:
        return {{40, 96, 10, 9, 22}, {40, 108, 10, 9, 22}, {40, 120, 10, 9, 16}};
    case TOBIK_TEXT_WRONG_GAME_BREL:
        return {{60, 160, 10, 11, 18}};
    case TOBIK_TEXT_LOADING_TICKER:
        return {{4, 211, 10, 3, 20}};
    default:
        return {};
    }
}

// Big-endian pixels of one colour, `bytes` long.
inline Bytes Picture(uint32_t bytes, uint16_t colour) {
    Bytes picture(bytes, 0);
    for (size_t at = 0; at + 1 < picture.size(); at += 2) {
        PutBe16(picture, at, colour);
    }
    return picture;
}

// Every piece of the screens but those in `leaveOut`.
inline void AddScreenArt(LiftedBytes& lifted, const std::vector<int>& leaveOut = {}) {
    const auto left = [&](int piece) {
        for (int out : leaveOut) {
            if (out == piece) {
                return true;
            }
        }
        return false;
    };
    for (int piece = 0; piece < TOBIK_ART_PIECE_COUNT; piece++) {
        if (left(piece)) {
            continue;
        }
        const uint32_t bytes = TobikEmu_ArtPieceBytes(piece);
        if (piece >= TOBIK_ART_LISTS && piece < TOBIK_ART_TEXT_PALETTES) {
            lifted.Add(TOBIK_ART_ADDR(piece), ListBytes(ListLayout(piece - TOBIK_ART_LISTS)));
        } else if (piece == TOBIK_ART_EDITION_COLOURS) {
            Bytes colours(bytes, 0);
            for (size_t i = 0; i < kEditionColours.size(); i++) {
                PutBe16(colours, 2 * i, kEditionColours[i]);
            }
            lifted.Add(TOBIK_ART_ADDR(piece), colours);
        } else if (piece == TOBIK_ART_TEXT_PALETTES) {
            Bytes palettes(bytes, 0);
            for (int p = 0; p < TOBIK_TEXT_PALETTES + 1; p++) {
                for (int e = 1; e < 16; e++) {
                    PutBe16(palettes, static_cast<size_t>(p * 16 + e) * 2, PaletteInk(p + 1));
                }
            }
            lifted.Add(TOBIK_ART_ADDR(piece), palettes);
        } else if (piece >= TOBIK_ART_STATUS_MENU_GLYPHS && piece <= TOBIK_ART_STATUS_SAVING_GLYPHS) {
            Bytes glyphs(bytes, 0);
            for (size_t i = 0; i < glyphs.size(); i++) {
                glyphs[i] = static_cast<uint8_t>(1 + i);
            }
            lifted.Add(TOBIK_ART_ADDR(piece), glyphs);
        } else if (piece >= TOBIK_ART_BAR_LEFT && piece <= TOBIK_ART_BAR_RIGHT) {
            lifted.Add(TOBIK_ART_ADDR(piece), Picture(bytes, 31)); // full intensity: the edition colour itself
        } else {
            lifted.Add(TOBIK_ART_ADDR(piece), Picture(bytes, PieceColour(piece)));
        }
    }
}

// Noise waveforms of made-up bytes, and sound tables that make every channel loud and the noise step one
// waveform byte a sample.
inline Bytes NoiseWaveforms() {
    Bytes waveforms(TOBIK_APU_NOISE_BYTES);
    uint32_t x = 0x2545F491u;
    for (uint8_t& b : waveforms) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return waveforms;
}
inline void AddSound(LiftedBytes& lifted, bool waveforms = true) {
    if (waveforms) {
        lifted.Add(TOBIK_NOISE_WAVEFORMS_ADDR, NoiseWaveforms());
    }
    lifted.Add(TOBIK_SOUND_LEVELS_ADDR, Bytes(TOBIK_APU_LEVELS, 15));
    Bytes rates(8 * 4, 0);
    for (size_t i = 0; i < 8; i++) {
        const float rate = 131072.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &rate, sizeof bits);
        PutBe32(rates, 4 * i, bits);
    }
    lifted.Add(TOBIK_NOISE_RATES_ADDR, rates);
    lifted.Add(TOBIK_NOISE_LOOPS_ADDR, Bytes(32 * 4, 0));
}

} // namespace Fakes::TobikPlayerArt
