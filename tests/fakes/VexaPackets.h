#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Vexa adapter commands as a handheld program clocks them through the joypad register: a reset pulse, 128 data
// bits lowest first (0x10 for a 1, 0x20 for a 0, each followed by 0x30) and a stop bit, per 16-byte packet.
namespace Fakes::Vexa {

// A command of `packets` packets (1-7): byte 0 holds the code and the packet count, the payload follows from
// byte 1 and the rest is 0.
inline std::vector<uint8_t> Command(uint8_t code, const std::vector<uint8_t>& payload, int packets = 1) {
    std::vector<uint8_t> bytes(static_cast<size_t>(packets) * 16, 0);
    bytes[0] = static_cast<uint8_t>(code << 3 | (packets & 7));
    std::copy_n(payload.begin(), std::min(payload.size(), bytes.size() - 1), bytes.begin() + 1);
    return bytes;
}

// The P1 values that send one packet (16 bytes from `at`).
inline std::vector<uint8_t> PacketWrites(const std::vector<uint8_t>& bytes, size_t at = 0) {
    std::vector<uint8_t> writes = {0x00, 0x30};
    for (size_t bit = 0; bit < 128; bit++) {
        const bool one = (bytes[at + bit / 8] >> (bit % 8)) & 1;
        writes.push_back(one ? 0x10 : 0x20);
        writes.push_back(0x30);
    }
    writes.push_back(0x20);
    writes.push_back(0x30);
    return writes;
}

// The P1 values that send every packet of a command.
inline std::vector<uint8_t> CommandWrites(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> writes;
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        const std::vector<uint8_t> packet = PacketWrites(bytes, at);
        writes.insert(writes.end(), packet.begin(), packet.end());
    }
    return writes;
}

// Adapter colours: 5 bits each of red (bits 0-4), green (5-9) and blue (10-14).
constexpr uint16_t Bgr(int r, int g, int b) {
    return static_cast<uint16_t>(r | g << 5 | b << 10);
}

} // namespace Fakes::Vexa
