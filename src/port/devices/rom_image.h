#pragma once

// The user's ROM image, held whole in memory in the console's big-endian byte order for the whole run.

#include "liblumo/libhexos/ultratypes.h"

#include <cstddef>
#include <cstdint>

namespace Port {

// Reads the ROM file whole; false when it cannot be opened or fully read (the caller tells the user). Nothing
// parses the bytes here: they are only trusted once LiftRom has found them to be the supported dump.
bool LoadRom(const char* path);
// Checks the loaded image's size and SHA-1 first; only the supported dump is then lifted into host structures,
// and with PORT_DUMP_MOVESETS set the move tables are dumped and the program ends. False (nothing lifted) for
// any other image.
bool LiftRom();
const uint8_t* RomData();
size_t RomSize();

// Seams to the data lifting and the moveset dump, which sit above the OS emulation; set at composition.
struct RomHooks {
    // FLift_LoadImage(0) then FLift_AuditAll: turns the resident data image into host structures.
    void (*liftResidentImage)() = nullptr;
    // Port_DumpMovesets with the switch's value.
    void (*dumpMovesets)(const char* value) = nullptr;
};
void SetRomHooks(const RomHooks& hooks);

} // namespace Port

namespace Port::RomImage {

// No image and no hooks, as at program start.
void Reset();

} // namespace Port::RomImage

extern "C" {
// Big-endian word at a ROM offset; 0 when it would pass the end.
u32 port_rom_read_u32(u32 off);
}
