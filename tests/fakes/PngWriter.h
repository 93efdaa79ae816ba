/*
 * Assembles a whole PNG byte string in memory from raw one-byte samples. Both public builders meet
 * in Build, which frames each part as a chunk, puts a filter byte before every row and wraps the
 * rows in a zlib stream. The two checksums are computed here: a CRC-32 for each chunk and an
 * Adler-32 for the pixel stream. Nothing is kept between calls, and sizes are not checked, so
 * callers must pass as many samples as width x height.
 */
#pragma once

#include "lumo/utils/ByteOrder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Fakes {

// Writes small PNG files in memory for image-decoding tests: 8-bit palette or grey-scale pixels, stored (not
// compressed) in the zlib stream, so no compression library is needed.
class PngWriter {
public:
    struct Rgb {
        uint8_t r, g, b;
    };

    // `indices` holds width x height palette indices, rows top to bottom.
    static std::string Palette(uint32_t width, uint32_t height, const std::vector<Rgb>& palette,
                               const std::vector<uint8_t>& indices) {
        std::string plte;
        for (const Rgb& entry : palette) {
            plte += static_cast<char>(entry.r);
            plte += static_cast<char>(entry.g);
            plte += static_cast<char>(entry.b);
        }
        // Colour type 3 makes each sample an index into the palette chunk.
        return Build(width, height, 3, plte, indices);
    }

    static std::string Grey(uint32_t width, uint32_t height, const std::vector<uint8_t>& values) {
        return Build(width, height, 0, "", values);
    }

private:
    static std::string Build(uint32_t width, uint32_t height, uint8_t colorType, const std::string& plte,
                             const std::vector<uint8_t>& samples) {
        std::string png("\x89PNG\r\n\x1a\n", 8);
        std::string ihdr = U32(width) + U32(height);
        ihdr += static_cast<char>(8); // bit depth
        ihdr += static_cast<char>(colorType);
        ihdr += std::string(3, '\0'); // compression, filter, interlace
        png += Chunk("IHDR", ihdr);
        // Grey images pass an empty palette and so get no PLTE chunk.
        if (!plte.empty()) {
            png += Chunk("PLTE", plte);
        }
        std::string raw;
        for (uint32_t y = 0; y < height; y++) {
            raw += '\0'; // filter: none
            for (uint32_t x = 0; x < width; x++) {
                raw += static_cast<char>(samples[y * width + x]);
            }
        }
        png += Chunk("IDAT", ZlibStored(raw));
        png += Chunk("IEND", "");
        return png;
    }

    static std::string U32(uint32_t value) {
        std::string word(4, '\0');
        Lumo::StoreBe32(word.data(), value);
        return word;
    }

    // The length counts the data alone, while the CRC covers type and data.
    static std::string Chunk(const std::string& type, const std::string& data) {
        const std::string body = type + data;
        return U32(static_cast<uint32_t>(data.size())) + body + U32(Crc32(body));
    }

    static uint32_t Crc32(const std::string& bytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (const char c : bytes) {
            crc ^= static_cast<uint8_t>(c);
            for (int bit = 0; bit < 8; bit++) {
                // The subtraction gives an all-ones mask when the low bit is set and zero
                // otherwise, so the polynomial is applied without a branch.
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        return ~crc;
    }

    // One stored deflate block; fine for the few hundred bytes these images hold.
    static std::string ZlibStored(const std::string& raw) {
        std::string out("\x78\x01", 2);
        // Marks the block as the last one and as stored.
        out += '\x01';
        // The length has 16 bits, so height x (width + 1) must stay below 65536. A 2 x 2 image has
        // 6 raw bytes, written as 06 00 and then inverted as F9 FF.
        const auto length = static_cast<uint16_t>(raw.size());
        const auto inverse = static_cast<uint16_t>(~length);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(inverse & 0xFF);
        out += static_cast<char>(inverse >> 8);
        out += raw;
        // Adler-32 over the uncompressed bytes, stored big-endian unlike the block length.
        uint32_t a = 1;
        uint32_t b = 0;
        for (const char c : raw) {
            a = (a + static_cast<uint8_t>(c)) % 65521u;
            b = (b + a) % 65521u;
        }
        return out + U32((b << 16) | a);
    }
};

} // namespace Fakes
