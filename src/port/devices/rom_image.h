#pragma once

// The user's ROM image, held whole in memory in the console's big-endian byte order for the whole run.

#include "liblumo/libhexos/hexos_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Port {

enum class RomLoadProblem {
    None,
    CannotRead, // missing, not a regular file, unreadable, or larger than any image the console can hold
    WrongSize,  // not the supported dump's size: refused before a byte was read
};

struct RomLoadResult {
    RomLoadProblem problem = RomLoadProblem::None;
    uint64_t fileSize = 0; // when the file could be opened
    std::string reason;    // why it was refused ("it does not exist", "the file holds 5 bytes; ..."), for the user
};

// Reads the ROM file whole into one buffer of its size, hashing each piece as it arrives when the identity check
// will need the digest, so that the file is read once and the image hashed once. Nothing parses the bytes here: they
// are only trusted once LiftRom has found them to be the supported dump.
RomLoadResult LoadRomFile(const std::string& path);
// The user's ROM: as LoadRomFile, but a file whose size cannot be the supported dump's is refused unread (unless
// PORT_ANY_ROM lets any image through).
RomLoadResult LoadUserRom(const std::string& path);
// LoadRomFile; false when the file cannot be opened or fully read (the caller tells the user).
bool LoadRom(const char* path);
// The identity verdict of the loaded image (empty: the supported dump, or PORT_ANY_ROM), from the digest taken while
// it was read.
std::string RomVerdict();
// SHA-1 of the loaded image: the one taken while reading, else computed once now.
const std::string& RomSha1();
// Checks the loaded image first (RomVerdict); only the supported dump is then lifted into host structures, and
// with PORT_DUMP_MOVESETS set the move tables are dumped and the program ends. False (nothing lifted) for any other
// image.
bool LiftRom();
const uint8_t* RomData();
size_t RomSize();

// Seams to the data lifting and the moveset dump, which sit above the OS emulation; set at composition.
struct RomHooks {
    // FLift_LoadImage(0) then FLift_AuditAll: turns the resident data image into host structures.
    void (*liftResidentImage)() = nullptr;
    // Port_DumpMovesets with the switch's value.
    void (*dumpMovesets)(const char* value) = nullptr;
    bool operator==(const RomHooks&) const = default;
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
