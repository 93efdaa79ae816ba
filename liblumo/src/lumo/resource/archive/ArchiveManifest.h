#pragma once

// What an archive's manifest says about it: kept as read and never trusted.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Lumo {
// What an archive's "manifest.json" says about it. A manifest never read has empty texts and both numbers 0.
struct ArchiveManifest {
    std::string Name;
    std::string Icon;
    std::string Author;
    std::string Version;
    std::string Website;
    std::string Description;
    std::string License;
    uint32_t CodeVersion = 0;
    uint32_t GameVersion = 0;
    std::string Main;
    std::map<std::string, std::string> Binaries;
    std::vector<std::string> Dependencies;
    // Stored as read and never verified: nothing may treat an archive as trusted because of these three.
    std::string Checksum;
    std::string Signature;
    std::string PublicKey;
};
} // namespace Lumo
