/*
 * Turns a cartridge image into a picture of 2-bit shades. The title gives the edition, the edition
 * gives a creature number, and byte signatures locate the tables that lead from that number to a
 * picture address and an internal index. Bank rules recovered from the image's code turn the index
 * into candidate banks, which are tried until one decompresses. Two bit planes are then merged
 * into shades, and a palette is added if one is found. A step counter is passed by reference
 * through the searches and the bit reader.
 */
#include "program/launcher/cart_art.h"

#include <bitset>
#include <cstring>
#include <optional>

namespace Port {

namespace {

constexpr size_t kCartTitle = 0x134;
constexpr size_t kCartTitleBytes = 16;
// Smallest image whose title is read; it covers the title's last byte at 0x143.
constexpr size_t kCartHeaderBytes = 336;
constexpr size_t kCartBankBytes = 0x4000;
constexpr size_t kCartRecordBytes = 28;
constexpr size_t kCartIndexEntries = 190;
constexpr size_t kCartPaletteTable = 152;
constexpr uint8_t kCartMaxPalette = 0x3F;

// The offset where a signature matches serves as the base of its table, so these bytes are also
// the table's first entries.
constexpr uint8_t kCartRecordSig[] = {0x01, 0x2D, 0x31, 0x31, 0x2D, 0x41, 0x16, 0x03, 0x2D, 0x40, 0x55};
constexpr uint8_t kCartIndexSig[] = {0x70, 0x73, 0x20, 0x23, 0x15, 0x64, 0x22, 0x50};
constexpr uint8_t kCartPaletteSig[] = {0x10, 0x16, 0x16, 0x16, 0x12, 0x12, 0x12, 0x13, 0x13, 0x13};

// Each output bit is the running XOR of the input bits, so a set bit means "change shade bit
// here". The row is the last bit decoded before this nybble; row 1 is row 0 inverted. Input 2
// (0010) gives 3 (0011) from row 0 and 12 (1100) from row 1.
constexpr uint8_t kNybble[2][16] = {
    {0, 1, 3, 2, 7, 6, 4, 5, 15, 14, 12, 13, 8, 9, 11, 10},
    {15, 14, 12, 13, 8, 9, 11, 10, 0, 1, 3, 2, 7, 6, 4, 5},
};

struct BankRule {
    struct Step {
        uint8_t op;
        uint8_t index;
        uint8_t bank;
    };
    std::vector<Step> steps;
    uint8_t fallback = 0;

    // The first matching step wins, so their order matters: 0x28 matches an equal index, 0x38 an
    // index below the step's. With steps (0x38, 31, bank 9) and (0x38, 116, bank 10), index 30
    // gives 9, index 31 gives 10 and index 116 gives the fallback.
    uint8_t Bank(uint8_t index, uint64_t& work) const {
        for (const Step& step : steps) {
            ++work;
            if ((step.op == 0x28 && step.index == index) || (step.op == 0x38 && step.index > index)) {
                return step.bank;
            }
        }
        return fallback;
    }
};

// Reads bits from the highest of each byte down. Past the end it returns 0, stays where it is and
// sets `bad`, which is not cleared again, so callers can read several bits and check once. The
// image and the counter are held by reference and must outlive the reader.
class CartBitReader {
public:
    CartBitReader(const std::vector<uint8_t>& rom, size_t offset, uint64_t& work)
        : mRom(rom), mPos(uint64_t{offset} * 8), mWork(work) {}
    int Bit() {
        ++mWork;
        if (mPos / 8 >= mRom.size()) {
            bad = true;
            return 0;
        }
        const int bit = (mRom[mPos / 8] >> (7 - mPos % 8)) & 1;
        ++mPos;
        return bit;
    }
    uint32_t Int(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            v = (v << 1) | static_cast<uint32_t>(Bit());
        }
        return v;
    }
    bool bad = false;

private:
    const std::vector<uint8_t>& mRom;
    uint64_t mPos;
    uint64_t& mWork;
};

std::optional<size_t> Find(const std::vector<uint8_t>& rom, const uint8_t* pattern, size_t length) {
    if (rom.size() < length) {
        return std::nullopt;
    }
    const void* hit = memmem(rom.data(), rom.size(), pattern, length);
    if (hit == nullptr) {
        return std::nullopt;
    }
    return static_cast<size_t>(static_cast<const uint8_t*>(hit) - rom.data());
}

// A chain may run on past bank 0, through a whole made image. Each one is walked once: the chain from one of its later
// steps has the same end and fewer steps, so when a chain is no rule, none of its later steps starts one, and the
// search stays linear in the image's size.
std::vector<BankRule> FindBankRules(const std::vector<uint8_t>& rom, uint64_t& work) {
    std::vector<BankRule> rules;
    // Chains have to start in the first bank, though their later steps may lie beyond it.
    const size_t limit = std::min(rom.size(), kCartBankBytes);
    std::vector<bool> noRule(limit, false);
    size_t i = 0;
    while (i < limit) {
        ++work;
        // The bound on i + 6 covers the reads up to rom[j + 6] in the first round below; the j +
        // 13 test does the same for the following rounds.
        if (rom[i] != 0xFE || i + 6 >= rom.size() || noRule[i]) {
            ++i;
            continue;
        }
        BankRule rule;
        size_t j = i;
        size_t end = 0;
        while (true) {
            ++work;
            // A step takes seven bytes: 0xFE, index, 0x3E, bank, comparison, one byte not examined
            // here, and 0x78 when another step follows.
            if (rom[j + 2] == 0x3E && (rom[j + 4] == 0x28 || rom[j + 4] == 0x38)) {
                rule.steps.push_back({rom[j + 4], rom[j + 1], rom[j + 3]});
            }
            if (rom[j + 6] == 0x78 && j + 13 < rom.size() && rom[j + 7] == 0xFE) {
                j += 7;
                continue;
            }
            end = rom[j + 6] != 0x78 ? j + 6 : j + 7;
            break;
        }
        // A chain becomes a rule with at least four steps, when its last comparison is 0x38 with
        // 0x02 after it and 0x3E then introduces the fallback bank.
        if (rule.steps.size() > 3 && end + 1 < rom.size() && rom[end - 2] == 0x38 && rom[end - 1] == 0x02 &&
            rom[end] == 0x3E) {
            rule.fallback = rom[end + 1];
            rules.push_back(std::move(rule));
            i = end + 2;
        } else {
            // A failed chain starting at 100 with three links marks 100, 107 and 114.
            for (size_t k = i; k <= j && k < limit; k += 7) {
                noRule[k] = true;
            }
            ++i;
        }
    }
    return rules;
}

// One plane of run and data packets into `plane` (column-major bytes); false on bad data.
bool CartDecodePlane(CartBitReader& bits, int w, int rows, std::vector<uint8_t>& plane) {
    // Four 2-bit pairs make a byte, so the largest picture, 7 by 7 tiles, needs 4 * 56 * 7 = 1568
    // pairs.
    const size_t needed = size_t{4} * static_cast<size_t>(rows) * static_cast<size_t>(w);
    std::vector<uint8_t> pairs;
    pairs.reserve(needed);
    bool run = bits.Bit() == 0;
    while (pairs.size() < needed && !bits.bad) {
        if (run) {
            int k = 0;
            // Run length: k ones and a zero, then k + 1 bits of value added to 2^(k+1) - 1. Bits
            // 110 and then 101 give k = 2 and 7 + 5 = 12 zero pairs. The cap on k bounds the shift
            // and stops a long row of ones.
            while (bits.Bit() == 1) {
                if (++k >= 16 || bits.bad) {
                    return false;
                }
            }
            const uint32_t v = bits.Int(k + 1);
            const size_t count = (size_t{1} << (k + 1)) - 1 + v;
            if (bits.bad || pairs.size() + count > needed) {
                return false;
            }
            pairs.insert(pairs.end(), count, 0);
        } else {
            while (pairs.size() < needed) {
                const auto pair = static_cast<uint8_t>(bits.Int(2));
                // A zero pair closes a data packet and is not stored. When the plane fills up
                // first, no closing pair is read.
                if (bits.bad || pair == 0) {
                    break;
                }
                pairs.push_back(pair);
            }
        }
        run = !run;
    }
    if (pairs.size() != needed || bits.bad) {
        return false;
    }
    plane.assign(static_cast<size_t>(rows) * static_cast<size_t>(w), 0);
    // Pairs arrive down one two-pixel-wide column after another, so the four that form a byte lie
    // `rows` apart.
    const auto pairAt = [&](int column, int row) {
        return pairs[static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row)];
    };
    for (int i = 0; i < w; ++i) {
        for (int r = 0; r < rows; ++r) {
            // Pairs 1, 2, 0, 3 become 64 + 32 + 0 + 3 = 0x63.
            plane[static_cast<size_t>(i * rows + r)] = static_cast<uint8_t>(
                pairAt(4 * i, r) * 64 + pairAt(4 * i + 1, r) * 16 + pairAt(4 * i + 2, r) * 4 + pairAt(4 * i + 3, r));
        }
    }
    return true;
}

// Undoes the difference coding in place, along each pixel row from left to right, starting from 0
// at the left edge. The last bit decoded carries into the next nybble, so the high half must come
// first: 0x21 gives 3, then 1 looked up in row 1 gives 14, hence 0x3E.
void CartDeltaDecode(std::vector<uint8_t>& plane, int w, int rows) {
    for (int r = 0; r < rows; ++r) {
        int state = 0;
        for (int i = 0; i < w; ++i) {
            uint8_t& b = plane[static_cast<size_t>(i * rows + r)];
            const uint8_t high = kNybble[state][b >> 4];
            const uint8_t low = kNybble[high & 1][b & 0x0F];
            b = static_cast<uint8_t>(high * 16 + low);
            state = low & 1;
        }
    }
}

struct CartPicture {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> a;
    std::vector<uint8_t> b;
};

std::optional<CartPicture> Uncompress(const std::vector<uint8_t>& rom, size_t offset, uint64_t& work) {
    CartBitReader bits(rom, offset, work);
    CartPicture pic;
    pic.w = static_cast<int>(bits.Int(4));
    pic.h = static_cast<int>(bits.Int(4));
    if (bits.bad || pic.w < 1 || pic.w > 7 || pic.h < 1 || pic.h > 7) {
        return std::nullopt;
    }
    const int rows = 8 * pic.h;
    // This bit decides which plane is stored first; `first` and `second` follow stream order,
    // while a and b keep their fixed roles as low and high shade bit.
    const bool firstIsB = bits.Bit() == 1;
    std::vector<uint8_t>& first = firstIsB ? pic.b : pic.a;
    std::vector<uint8_t>& second = firstIsB ? pic.a : pic.b;
    if (!CartDecodePlane(bits, pic.w, rows, first)) {
        return std::nullopt;
    }
    // The mode sits between the two planes: bit 0 is mode 0, bits 10 mode 1 and bits 11 mode 2.
    int mode = 0;
    if (bits.Bit() == 1) {
        mode = bits.Bit() == 0 ? 1 : 2;
    }
    if (bits.bad || !CartDecodePlane(bits, pic.w, rows, second)) {
        return std::nullopt;
    }
    const auto xorInto = [&] {
        for (size_t k = 0; k < second.size(); ++k) {
            second[k] ^= first[k];
        }
    };
    // Mode 0 decodes the planes independently. In the other two the second plane holds the XOR
    // against the first, so the first must be fully decoded before xorInto; mode 2
    // difference-codes the second plane as well.
    if (mode == 0) {
        CartDeltaDecode(pic.a, pic.w, rows);
        CartDeltaDecode(pic.b, pic.w, rows);
    } else if (mode == 1) {
        CartDeltaDecode(first, pic.w, rows);
        xorInto();
    } else {
        CartDeltaDecode(second, pic.w, rows);
        CartDeltaDecode(first, pic.w, rows);
        xorInto();
    }
    return pic;
}

// Red is in the low five bits. Repeating a channel's top bits at the bottom stretches it to the
// full range: 31 becomes 255 and 16 becomes 132.
uint32_t Rgb555(uint16_t colour) {
    const auto channel = [](uint32_t v) { return (v << 3) | (v >> 2); };
    return (channel(colour & 0x1F) << 16) | (channel((colour >> 5) & 0x1F) << 8) | channel((colour >> 10) & 0x1F);
}

// Any early return leaves the default colours and a false vexaPalette, which does not count as a
// decoding failure.
void CartApplyPalette(const std::vector<uint8_t>& rom, TobikCartArt& art) {
    const auto p = Find(rom, kCartPaletteSig, sizeof(kCartPaletteSig));
    if (!p || *p + static_cast<size_t>(art.catalon) >= rom.size()) {
        return;
    }
    const uint8_t n = rom[*p + static_cast<size_t>(art.catalon)];
    if (n > kCartMaxPalette || *p + 160 + size_t{n} * 8 > rom.size()) {
        return;
    }
    const size_t at = *p + kCartPaletteTable + size_t{n} * 8;
    for (size_t k = 0; k < 4; ++k) {
        art.rgb[k] = Rgb555(static_cast<uint16_t>(rom[at + 2 * k] | (rom[at + 2 * k + 1] << 8)));
    }
    art.vexaPalette = true;
}

} // namespace

std::string TobikCartVersion(const std::vector<uint8_t>& rom) {
    // Guards the title read below.
    if (rom.size() < kCartHeaderBytes) {
        return {};
    }
    const std::string title(reinterpret_cast<const char*>(rom.data() + kCartTitle), kCartTitleBytes);
    if (title.rfind("VORPLIN ", 0) != 0) {
        return {};
    }
    if (title.find("CIR") != std::string::npos) {
        return "cirvan";
    }
    if (title.find("PALIM") != std::string::npos) {
        return "palim";
    }
    if (title.find("KWEV") != std::string::npos) {
        return "kwev";
    }
    if (title.find("UZO") != std::string::npos) {
        return "uzo";
    }
    return {};
}

namespace {

bool DecodeCartArt(const std::vector<uint8_t>& rom, TobikCartArt& art, uint64_t& work) {
    art = TobikCartArt{};
    art.version = TobikCartVersion(rom);
    if (art.version.empty()) {
        return false;
    }
    art.catalon = art.version == "cirvan" ? 25 : art.version == "palim" ? 1 : art.version == "kwev" ? 7 : 4;
    const auto catalon = static_cast<size_t>(art.catalon);

    const auto records = Find(rom, kCartRecordSig, sizeof(kCartRecordSig));
    if (!records || *records + catalon * kCartRecordBytes > rom.size()) {
        return false;
    }
    const size_t record = *records + (catalon - 1) * kCartRecordBytes;
    // The record must repeat its own number, and the address must lie in 0x4000-0x7FFF, which
    // keeps the subtraction of the bank size below from wrapping.
    if (rom[record] != catalon || rom[record + 12] < 0x40 || rom[record + 12] > 0x7F) {
        return false;
    }
    const uint8_t sizeByte = rom[record + 10];
    const size_t address = rom[record + 11] | (size_t{rom[record + 12]} << 8);

    const auto index = Find(rom, kCartIndexSig, sizeof(kCartIndexSig));
    if (!index) {
        return false;
    }
    std::optional<uint8_t> internal;
    for (size_t p = 0; p < kCartIndexEntries && *index + p < rom.size(); ++p) {
        if (rom[*index + p] == catalon) {
            // Internal indexes count from 1, so a match in the list's first byte gives 1.
            internal = static_cast<uint8_t>(p + 1);
            break;
        }
    }
    if (!internal) {
        return false;
    }

    // Rules that pick a bank already tried pick a picture that already failed.
    std::optional<CartPicture> picture;
    std::bitset<256> tried;
    for (const BankRule& rule : FindBankRules(rom, work)) {
        const uint8_t bank = rule.Bank(*internal, work);
        // Bank 9 with address 0x4321 gives 9 * 0x4000 + 0x321 = 0x24321.
        const size_t offset = size_t{bank} * kCartBankBytes + (address - kCartBankBytes);
        // The picture's first byte holds its width and height and must equal the size byte of the
        // record, which rules out most wrong banks without decompressing.
        if (tried[bank] || offset >= rom.size() || rom[offset] != sizeByte) {
            continue;
        }
        tried[bank] = true;
        picture = Uncompress(rom, offset, work);
        if (picture) {
            break;
        }
    }
    if (!picture) {
        return false;
    }

    const int rows = picture->h * 8;
    art.width = picture->w * 8;
    art.height = rows;
    art.shade.resize(static_cast<size_t>(art.width) * static_cast<size_t>(art.height));
    for (int y = 0; y < art.height; ++y) {
        for (int x = 0; x < art.width; ++x) {
            // Plane bytes run down a tile column before moving right. In a picture 56 rows high,
            // pixel (10, 5) is byte 56 + 5 = 61, bit 5.
            const size_t at = static_cast<size_t>((x / 8) * rows + y);
            const int bit = 7 - x % 8;
            art.shade[static_cast<size_t>(y * art.width + x)] =
                static_cast<uint8_t>(((picture->a[at] >> bit) & 1) | (((picture->b[at] >> bit) & 1) << 1));
        }
    }
    CartApplyPalette(rom, art);
    return true;
}

} // namespace

bool DecodeTobikCartArt(const std::vector<uint8_t>& rom, TobikCartArt& art, uint64_t* work) {
    // Counted locally, so the caller receives the steps of a failed decode too.
    uint64_t steps = 0;
    const bool decoded = DecodeCartArt(rom, art, steps);
    if (work != nullptr) {
        *work = steps;
    }
    return decoded;
}

} // namespace Port
