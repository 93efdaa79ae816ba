#pragma once

// The SRAM save's byte orders. Files come in the console's order (every multi-byte field big-endian), with every
// 32-bit word or 16-bit halfword swapped by other tools, in the host field order that the game holds in memory, or
// blank. Normalize recognises the order by counting record copies whose footers check out and rewrites the file in
// the console's order; the field table says which bytes are multi-byte integers, and ToHost/ToQZX convert any range
// of the image between the console's order and the game's host field order (the SRAM device does that on every
// transfer). Everything here is built once and read-only afterwards: any thread may call it.

#include "port/devices/sram_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace FristSram {

inline constexpr size_t kImageSize = 32768;

enum class Order : int { QZX = 0, WordSwapped = 1, HalfSwapped = 2, HostFields = 3, Blank = 4 };

// One record kind of the image: its key, the offset of its first copy, its size and its number of slots. Every slot
// is a pair of copies (primary, backup) of `size` bytes each.
struct RecordKind {
    std::string key;
    uint32_t offset;
    uint32_t size;
    int slots;
};

// ---- Record kinds and orders ----
const std::vector<RecordKind>& Kinds();
// The display text of an order; empty for a value that names none.
const char* OrderName(Order order);

// ---- Field conversion ----
// data holds the image bytes from sramOffset on, size bytes long. Reverses every multi-byte field that lies wholly
// inside the range; a field cut by either end is left alone.
void SwapFields(uint8_t* data, size_t sramOffset, size_t size);
// Console order to the game's host field order, and back (both are SwapFields).
void ToHost(uint8_t* data, size_t sramOffset, size_t size);
void ToQZX(uint8_t* data, size_t sramOffset, size_t size);

// ---- Recognising a file ----
// The 16-bit sum of n bytes, as a record's footer keeps it.
uint16_t ByteSum(const uint8_t* bytes, size_t n);
// Record copies of a console-order image (kImageSize bytes) whose footers are valid: 0 to 54.
int ValidCopies(const uint8_t* image);
// The file's bytes in the console's order (normalized is emptied first); false with the reason in error.
bool Normalize(const std::vector<uint8_t>& source, std::vector<uint8_t>& normalized, Order* order, std::string& error);
// Where the Western names of a save's creatures are kept beside it.
std::string WesternSidePath(const std::string& savePath);
// The largest names file read, copied or backed up: a line per Western creature ever seen stays far below it.
inline constexpr uint64_t kMaxWesternSideBytes = uint64_t{16} << 20;

// ---- The SRAM device's seam ----
// These services as the SRAM device takes them (Port::SetSramCodec).
Port::SramCodec Codec();

} // namespace FristSram
