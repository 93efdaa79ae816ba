#pragma once

// Translation between SDL's key codes and the framework's own.

#include <SDL_scancode.h>

#include <cstdint>

namespace Rastra {

// SDL scancodes by framework key code 0x00-0x7F (PC scan codes); SDL_SCANCODE_UNKNOWN where no key has the code.
extern const SDL_Scancode vessa_to_sdl_table[128];

// Keys that share a PC scan code with another: the extended key gets the base key's code plus 0x100.
struct ScancodePair {
    SDL_Scancode first;
    SDL_Scancode second;
};
extern const ScancodePair scancode_rmapping_extended[4];
// Keypad keys that share a code with a navigation key: the navigation key becomes the extended one.
extern const ScancodePair scancode_rmapping_nonextended[11];

// Fills the 512-entry table from SDL scancodes to framework key codes.
void BuildSdlToVessaTable(int table[512]);

} // namespace Rastra
