#pragma once

// Made-up handheld cartridge ROMs that hold what the cover-art decoder looks for: the species records, the index
// table, a bank-selecting compare chain, a picture in the handheld game's compression and, optionally, the
// adapter's palette table. The encoder writes run and data packets and any of the three plane modes.

#include "fakes/TobikCartridge.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Fakes {

// Bits written most significant first.
class CartBitWriter {
public:
    void Bit(int b) {
        if (mBits % 8 == 0) {
            Bytes.push_back(0);
        }
        if (b != 0) {
            Bytes.back() |= static_cast<uint8_t>(0x80 >> (mBits % 8));
        }
        ++mBits;
    }
    void Int(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            Bit(static_cast<int>((v >> i) & 1));
        }
    }
    size_t BitCount() const { return mBits; }
    std::vector<uint8_t> Bytes;

private:
    size_t mBits = 0;
};

inline constexpr uint8_t kCartNybble[2][16] = {
    {0, 1, 3, 2, 7, 6, 4, 5, 15, 14, 12, 13, 8, 9, 11, 10},
    {15, 14, 12, 13, 8, 9, 11, 10, 0, 1, 3, 2, 7, 6, 4, 5},
};

// The inverse of the decoder's delta step, row by row over the column-major plane.
inline std::vector<uint8_t> CartDeltaEncode(std::vector<uint8_t> plane, int w, int rows) {
    const auto indexOf = [](int row, int value) {
        for (int i = 0; i < 16; ++i) {
            if (kCartNybble[row][i] == value) {
                return i;
            }
        }
        return 0;
    };
    for (int r = 0; r < rows; ++r) {
        int state = 0;
        for (int i = 0; i < w; ++i) {
            uint8_t& b = plane[static_cast<size_t>(i * rows + r)];
            const int high = b >> 4;
            const int low = b & 0x0F;
            b = static_cast<uint8_t>(indexOf(state, high) * 16 + indexOf(high & 1, low));
            state = low & 1;
        }
    }
    return plane;
}

inline void CartEncodePlane(CartBitWriter& out, const std::vector<uint8_t>& plane, int w, int rows) {
    std::vector<int> pairs;
    for (int k = 0; k < 4 * w; ++k) {
        for (int r = 0; r < rows; ++r) {
            pairs.push_back((plane[static_cast<size_t>((k / 4) * rows + r)] >> (6 - 2 * (k % 4))) & 3);
        }
    }
    size_t at = 0;
    bool run = pairs[0] == 0;
    out.Bit(run ? 0 : 1);
    while (at < pairs.size()) {
        if (run) {
            size_t n = 0;
            while (at + n < pairs.size() && pairs[at + n] == 0) {
                ++n;
            }
            int k = 0;
            while ((size_t{1} << (k + 2)) - 1 <= n) {
                ++k;
            }
            for (int i = 0; i < k; ++i) {
                out.Bit(1);
            }
            out.Bit(0);
            out.Int(static_cast<uint32_t>(n - ((size_t{1} << (k + 1)) - 1)), k + 1);
            at += n;
        } else {
            while (at < pairs.size() && pairs[at] != 0) {
                out.Int(static_cast<uint32_t>(pairs[at++]), 2);
            }
            if (at < pairs.size()) {
                out.Int(0, 2);
            }
        }
        run = !run;
    }
}

// A picture of w x h tiles (shades 0-3, row by row) compressed in `mode` with plane B first when `bFirst`.
inline std::vector<uint8_t> CartCompress(const std::vector<uint8_t>& shade, int w, int h, int mode = 0,
                                         bool bFirst = false) {
    const int rows = 8 * h;
    std::vector<uint8_t> a(static_cast<size_t>(w * rows), 0);
    std::vector<uint8_t> b(a.size(), 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < 8 * w; ++x) {
            const int s = shade[static_cast<size_t>(y * 8 * w + x)];
            const size_t at = static_cast<size_t>((x / 8) * rows + y);
            a[at] |= static_cast<uint8_t>((s & 1) << (7 - x % 8));
            b[at] |= static_cast<uint8_t>(((s >> 1) & 1) << (7 - x % 8));
        }
    }
    const std::vector<uint8_t>& first = bFirst ? b : a;
    const std::vector<uint8_t>& second = bFirst ? a : b;
    std::vector<uint8_t> rawFirst = CartDeltaEncode(first, w, rows);
    std::vector<uint8_t> rawSecond;
    std::vector<uint8_t> mixed = second;
    for (size_t k = 0; k < mixed.size(); ++k) {
        mixed[k] ^= first[k];
    }
    if (mode == 0) {
        rawSecond = CartDeltaEncode(second, w, rows);
    } else if (mode == 1) {
        rawSecond = mixed;
    } else {
        rawSecond = CartDeltaEncode(mixed, w, rows);
    }
    CartBitWriter out;
    out.Int(static_cast<uint32_t>(w), 4);
    out.Int(static_cast<uint32_t>(h), 4);
    out.Bit(bFirst ? 1 : 0);
    CartEncodePlane(out, rawFirst, w, rows);
    if (mode == 0) {
        out.Bit(0);
    } else {
        out.Bit(1);
        out.Bit(mode == 1 ? 0 : 1);
    }
    CartEncodePlane(out, rawSecond, w, rows);
    return out.Bytes;
}

// A picture with every shade in bands and a diagonal, so that rows, columns and planes all differ.
inline std::vector<uint8_t> CartTestShades(int w, int h) {
    std::vector<uint8_t> shade(static_cast<size_t>(64 * w * h), 0);
    for (int y = 0; y < 8 * h; ++y) {
        for (int x = 0; x < 8 * w; ++x) {
            int s = 0;
            if (x > 4 && y > 3 && x < 8 * w - 3) {
                s = ((x / 3) + (y / 5)) % 4;
            }
            if (x == y) {
                s = 3;
            }
            shade[static_cast<size_t>(y * 8 * w + x)] = static_cast<uint8_t>(s);
        }
    }
    return shade;
}

struct CartArtRom {
    std::string title = "VORPLIN UZO";
    int catalon = 4;
    std::vector<uint8_t> picture;
    uint8_t bank = 5;
    uint16_t address = 0x4800;
    // Where the compare chain sends other creatures, and its fallback.
    uint8_t otherBank = 6;
    bool palette = true;
    // Written at the species' entry when the signature does not already fix it (species above 9).
    uint8_t paletteNumber = 0x21;
    std::array<uint16_t, 4> colours{0x7FFF, 0x03E0, 0x7C00, 0x0000};
    size_t romSize = 0x20000;
    bool records = true;
    bool index = true;
    bool chain = true;
    // Compare steps in the chain; a chain of three or fewer is no bank rule.
    int chainSteps = 4;
    size_t chainAt = 0x1000;
    // Added to the tables' offsets below: a made image may keep them past bank 0.
    size_t tableBase = 0;

    static constexpr size_t kRecords = 0x2000;
    static constexpr size_t kIndex = 0x3000;
    static constexpr size_t kIndexSlot = 20;
    static constexpr size_t kPalette = 0x3400;

    size_t PictureOffset() const { return size_t{bank} * 0x4000 + (address - 0x4000); }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> rom = TobikCartridge(title, 3, 1);
        rom.resize(romSize, 0);
        const uint8_t sizeByte = picture.empty() ? 0x55 : picture[0];
        const size_t recordsAt = tableBase + kRecords;
        const size_t indexAt = tableBase + kIndex;
        const size_t paletteAt = tableBase + kPalette;
        if (records) {
            static constexpr uint8_t kSig[] = {0x01, 0x2D, 0x31, 0x31, 0x2D, 0x41, 0x16, 0x03, 0x2D, 0x40, 0x55};
            for (int k = 1; k <= 30; ++k) {
                rom[recordsAt + static_cast<size_t>(k - 1) * 28] = static_cast<uint8_t>(k);
            }
            std::copy(std::begin(kSig), std::end(kSig), rom.begin() + static_cast<std::ptrdiff_t>(recordsAt));
            const size_t record = recordsAt + static_cast<size_t>(catalon - 1) * 28;
            rom[record + 10] = sizeByte;
            rom[record + 11] = static_cast<uint8_t>(address & 0xFF);
            rom[record + 12] = static_cast<uint8_t>(address >> 8);
        }
        if (index) {
            static constexpr uint8_t kSig[] = {0x70, 0x73, 0x20, 0x23, 0x15, 0x64, 0x22, 0x50};
            std::copy(std::begin(kSig), std::end(kSig), rom.begin() + static_cast<std::ptrdiff_t>(indexAt));
            rom[indexAt + kIndexSlot] = static_cast<uint8_t>(catalon);
        }
        if (chain) {
            // Another creature, this one, more others, then a below test whose fallback is the last step.
            const uint8_t internal = static_cast<uint8_t>(kIndexSlot + 1);
            size_t j = chainAt;
            for (int s = 0; s < chainSteps; ++s) {
                const bool last = s == chainSteps - 1;
                rom[j] = 0xFE;
                rom[j + 1] = last ? 1 : s == 1 ? internal : static_cast<uint8_t>(s == 0 ? 200 : 199 + s);
                rom[j + 2] = 0x3E;
                rom[j + 3] = s == 1 ? bank : otherBank;
                rom[j + 4] = last ? 0x38 : 0x28;
                rom[j + 5] = last ? 0x02 : 0x10;
                rom[j + 6] = last ? 0x3E : 0x78;
                if (last) {
                    rom[j + 7] = otherBank;
                }
                j += 7;
            }
        }
        if (palette) {
            static constexpr uint8_t kSig[] = {0x10, 0x16, 0x16, 0x16, 0x12, 0x12, 0x12, 0x13, 0x13, 0x13};
            std::copy(std::begin(kSig), std::end(kSig), rom.begin() + static_cast<std::ptrdiff_t>(paletteAt));
            if (catalon >= 10) {
                rom[paletteAt + static_cast<size_t>(catalon)] = paletteNumber;
            }
            const uint8_t n = rom[paletteAt + static_cast<size_t>(catalon)];
            for (size_t k = 0; k < 4; ++k) {
                const size_t at = paletteAt + 152 + size_t{n} * 8 + 2 * k;
                if (at + 1 < rom.size()) {
                    rom[at] = static_cast<uint8_t>(colours[k] & 0xFF);
                    rom[at + 1] = static_cast<uint8_t>(colours[k] >> 8);
                }
            }
        }
        // A ROM too small for its picture grows to hold it.
        rom.resize(std::max(rom.size(), PictureOffset() + picture.size()), 0);
        std::copy(picture.begin(), picture.end(), rom.begin() + static_cast<std::ptrdiff_t>(PictureOffset()));
        return rom;
    }
};

// A cartridge of `size` bytes (whole 16 KiB banks) that an attacker could make: a bank rule at the start of bank 0,
// then one compare chain that runs on to the bank of the tables and the picture (the last one a bank byte can name)
// and is no rule. A search that walks the chain again from each of its steps in bank 0 takes the square of the size.
inline std::vector<uint8_t> EndlessChainCartridge(size_t size) {
    CartArtRom spec;
    spec.picture = CartCompress(CartTestShades(4, 4), 4, 4);
    spec.romSize = size;
    const size_t tableBank = std::min<size_t>(size / 0x4000, 256) - 1;
    spec.tableBase = tableBank * 0x4000;
    spec.bank = static_cast<uint8_t>(tableBank);
    spec.chainAt = 0x150;
    std::vector<uint8_t> rom = spec.Build();
    static constexpr uint8_t kStep[] = {0xFE, 0x00, 0x3E, 0x01, 0x28, 0x10, 0x78};
    for (size_t at = spec.chainAt + 32; at + sizeof kStep <= spec.tableBase; at += sizeof kStep) {
        std::copy(std::begin(kStep), std::end(kStep), rom.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return rom;
}

} // namespace Fakes
