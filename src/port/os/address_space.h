#pragma once

// Game data keeps 32-bit console addresses, and the port tells a host pointer from one by its upper 32 bits
// (a DMA buffer below 4 GiB is refused, for instance). That only works when every host buffer the game uses
// lies above 4 GiB, which the position-independent build guarantees; the program checks it at start-up.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace Port {

// A value above 0xFFFFFFFF is a host pointer; anything else is a console address (or null).
constexpr bool IsHostPointer(uintptr_t value) {
    return (static_cast<uint64_t>(value) >> 32) != 0;
}

// Checks that every named region starts above 4 GiB; false with a message naming the first that does not.
bool CheckHostRegions(std::initializer_list<std::pair<const char*, const void*>> regions, std::string& error);
// The same for the game's static heap, the register page and the C heap.
bool CheckHostAddressLayout(std::string& error);
// Program entry: ends the program with status 1 and a clear message when the layout check fails.
void RequireHostAddressLayout();

// The program's load offset (0 for a fixed-address executable), printed by diagnostic lines.
uintptr_t ProgramSlide();

} // namespace Port
