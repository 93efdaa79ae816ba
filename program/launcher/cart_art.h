#pragma once

// The cover creature of a handheld creature-game cartridge, taken from the user's own ROM image: the edition from
// the cartridge title, the creature's front picture found through the game's own tables and decompressed, and its
// four colours when the ROM carries the adapter's palettes. A ROM without what is expected yields no picture.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Port {

struct TobikCartArt {
    // "uzo", "kwev", "palim", "cirvan", or empty.
    std::string version;
    int catalon = 0;
    // Tile columns x 8 and rows x 8; 0 without a picture.
    int width = 0;
    int height = 0;
    // width x height shades 0-3, row by row; 0 is the lightest and draws as background.
    std::vector<uint8_t> shade;
    // Colours of shades 0-3 as 0xRRGGBB.
    std::array<uint32_t, 4> rgb{0xE0F8D0, 0x88C070, 0x346856, 0x081820};
    bool vexaPalette = false;
};

// The edition key of a ROM image, or empty.
std::string TobikCartVersion(const std::vector<uint8_t>& rom);
// Fills `art`; true when a picture was decoded. On failure `art` keeps only the edition and species found. `work`,
// when given, receives the steps the searches took and the picture bits read: at most a few for each byte of the
// image, whatever it holds.
bool DecodeTobikCartArt(const std::vector<uint8_t>& rom, TobikCartArt& art, uint64_t* work = nullptr);

} // namespace Port
