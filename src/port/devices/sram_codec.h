#pragma once

// Seam to the save-data subsystem's SRAM byte-order services (FristSram::Normalize, OrderName, ToHost, ToQZX),
// which live above the OS emulation. Composition installs them; without them the SRAM device keeps the file's
// bytes as they are and converts nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Port {

// The byte orders an SRAM file may come in (the values of FristSram::Order).
enum class SramOrder : int { QZX = 0, WordSwapped = 1, HalfSwapped = 2, HostFields = 3, Blank = 4 };

struct SramCodec {
    // A 32,768-byte file to QZX order; false with a user-readable error when no single order fits.
    bool (*normalize)(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, SramOrder* order,
                      std::string& error) = nullptr;
    // Display text of an order.
    const char* (*orderName)(SramOrder order) = nullptr;
    // In-place conversion of SRAM range [sramOffset, sramOffset + length) between QZX and host field order.
    void (*toHost)(uint8_t* bytes, size_t sramOffset, size_t length) = nullptr;
    void (*toQZX)(uint8_t* bytes, size_t sramOffset, size_t length) = nullptr;
};

// Set only while no console thread runs (composition, tests).
void SetSramCodec(const SramCodec& codec);
const SramCodec& TheSramCodec();

} // namespace Port
