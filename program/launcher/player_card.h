#pragma once

// What a player card shows about the cartridge in its slot: the edition from the ROM header, the trainer's name and
// ID from the save, and the cover picture from the ROM. Files are read again only when their size or
// modification time changes.

#include "program/launcher/cart_art.h"

#include <cstdint>
#include <string>

namespace Port::Launcher {

struct CartInfo {
    // "uzo", "kwev", "palim", "cirvan", or empty.
    std::string kind;
    std::string label;
    std::string trainer;
    // Five digits, or empty.
    std::string trainerId;
};

// The ROM's header (its first 336 bytes) and the save's trainer data (at most 128 KiB of it read).
CartInfo InspectCart(const std::string& rom, const std::string& save);
// The cover picture of the ROM, decoded once per path, size and modification time, on a worker thread: an art without
// picture until the decode is done. Eight ROMs are kept.
const TobikCartArt& CartArt(const std::string& rom);
// The cartridge colour of an edition key, 0xRRGGBB.
uint32_t CartColour(const std::string& kind);
// One handheld text byte as UTF-8; empty for bytes the name drops.
std::string TobikChar(uint8_t byte);

// How often the files behind the cards were read and the pictures decoded; tests watch the caches with them.
struct CartReads {
    uint64_t headers = 0;
    uint64_t saves = 0;
    uint64_t decodes = 0;
};
CartReads CartReadsForTesting();
void ResetCartCachesForTesting();
// Returns once every decode asked for is done; the next CartArt of its ROM takes the picture.
void WaitForCartArtForTesting();

} // namespace Port::Launcher
