#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Fakes {

// The bytes of a binary resource file: the 64-byte header (byte order, custom flag, type code, version and id in that
// byte order) followed by the payload. Bytes 20 to 63 hold `filler`.
inline std::vector<char> MakeBinaryResource(int8_t byteOrder, uint32_t type, uint32_t version, uint64_t id,
                                            const std::string& payload, bool isCustom = false, char filler = 0) {
    std::vector<char> bytes(64, filler);
    bytes[0] = static_cast<char>(byteOrder);
    bytes[1] = isCustom ? 1 : 0;
    bytes[2] = 0;
    bytes[3] = 0;
    auto put = [&](size_t offset, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; i++) {
            const size_t shift = byteOrder != 0 ? 8 * (width - 1 - i) : 8 * i;
            bytes[offset + i] = static_cast<char>((value >> shift) & 0xFF);
        }
    };
    put(4, type, 4);
    put(8, version, 4);
    put(12, id, 8);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

inline std::vector<char> Bytes(const std::string& text) {
    return std::vector<char>(text.begin(), text.end());
}

inline constexpr uint32_t kJsonType = 0x4A534F4E;
inline constexpr uint32_t kShaderType = 0x53484144;

} // namespace Fakes
