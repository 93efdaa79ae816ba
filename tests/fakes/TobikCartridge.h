#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Fakes {

// A Tobik cartridge image of 32 KiB << romCode bytes with a made-up header: title, ROM and RAM size codes,
// destination (0 Japan) and a header checksum that holds unless `badChecksum`.
inline std::vector<uint8_t> TobikCartridge(const std::string& title, uint8_t ramCode, uint8_t destination = 0,
                                           uint8_t romCode = 0, bool badChecksum = false) {
    std::vector<uint8_t> rom(size_t{32768} << romCode, 0);
    std::copy(title.begin(), title.end(), rom.begin() + 0x134);
    rom[0x148] = romCode;
    rom[0x149] = ramCode;
    rom[0x14A] = destination;
    uint8_t sum = 0;
    for (size_t i = 0x134; i < 0x14D; ++i) {
        sum = static_cast<uint8_t>(sum - rom[i] - 1);
    }
    rom[0x14D] = static_cast<uint8_t>(badChecksum ? sum + 1 : sum);
    return rom;
}

} // namespace Fakes
