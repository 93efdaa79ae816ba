#pragma once

// A made-up console ROM that passes the launcher's header check: 16 MiB, big-endian, the game's title and the
// Japanese region, zeros elsewhere. Its digest is no dump's: PORT_ANY_ROM lets it through.

#include <filesystem>
#include <fstream>
#include <string>

namespace Fakes {

inline void WriteHeaderRom(const std::filesystem::path& path) {
    {
        std::ofstream file(path, std::ios::binary);
        std::string header(64, '\0');
        header[0] = '\x80';
        header[1] = '\x37';
        header.replace(0x20, 14, "VORPLIN TARVEL");
        header[0x3E] = 'J';
        file << header;
    }
    std::filesystem::resize_file(path, 16u << 20);
}

} // namespace Fakes
