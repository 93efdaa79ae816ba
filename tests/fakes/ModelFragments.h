#pragma once

// Synthetic model fragments and file archives, as the ROM holds them (big-endian): a fragment header, entry code
// that builds its model header's address with a LUI/ADDIU pair, a model header, raw layouts and a relocation table
// of its address words; and archives whose files are such fragments or resource tables.

#include "fakes/ByteVectors.h"
#include "fakes/Kiv9Encoder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace ModelFragments {

constexpr uint32_t kModelLink = 0x8FF00000u;
constexpr uint32_t kCodeAt = 0x20;
constexpr uint32_t kNop = 0;

// A fragment image under construction; offsets are from its start, addresses in its link window.
class FragmentImage {
public:
    explicit FragmentImage(uint32_t link = kModelLink) : mLink(link), mBytes(0x20, 0) {
        Be32(0, 0x08000000u | (((link + kCodeAt) >> 2) & 0x03FFFFFFu)); // j link + 0x20
        std::memcpy(mBytes.data() + 8, "FRAGMENT", 8);
        Be32(16, 0x20);
    }

    uint32_t Address(uint32_t offset) const { return mLink + offset; }
    size_t Size() const { return mBytes.size(); }

    uint32_t Append(const std::vector<uint8_t>& bytes) {
        Align(4);
        const auto at = static_cast<uint32_t>(mBytes.size());
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return at;
    }
    uint32_t Words(const std::vector<uint32_t>& words) {
        Align(4);
        const auto at = static_cast<uint32_t>(mBytes.size());
        for (uint32_t w : words) {
            Fakes::AppendBe32(mBytes, w);
        }
        return at;
    }
    // A word that holds the address of `target`, listed for relocation.
    uint32_t Pointer(uint32_t target) {
        const uint32_t at = Words({Address(target)});
        mRelocations.push_back(at);
        return at;
    }
    void SetPointer(uint32_t at, uint32_t target) {
        Be32(at, Address(target));
        mRelocations.push_back(at);
    }
    void Be32(uint32_t at, uint32_t v) {
        if (mBytes.size() < at + 4) {
            mBytes.resize(at + 4, 0);
        }
        Fakes::PutBe32(mBytes, at, v);
    }
    void Be16(uint32_t at, uint32_t v) { Fakes::PutBe16(mBytes, at, static_cast<uint16_t>(v)); }
    uint8_t* Bytes(uint32_t at) { return mBytes.data() + at; }

    // The image with its relocation table at the end; `extraRam` bytes of cleared data follow it in RAM.
    std::vector<uint8_t> Finish(uint32_t extraRam = 0) {
        Align(16);
        const auto table = static_cast<uint32_t>(mBytes.size());
        Fakes::AppendBe32(mBytes, static_cast<uint32_t>(mRelocations.size()));
        for (uint32_t r : mRelocations) {
            Fakes::AppendBe32(mBytes, 0x02000000u | r);
        }
        Align(16);
        Be32(20, table);
        Be32(24, static_cast<uint32_t>(mBytes.size()));
        Be32(28, static_cast<uint32_t>(mBytes.size()) + extraRam);
        return mBytes;
    }

private:
    void Align(size_t n) { mBytes.resize((mBytes.size() + n - 1) / n * n, 0); }

    uint32_t mLink;
    std::vector<uint8_t> mBytes;
    std::vector<uint32_t> mRelocations;
};

inline uint32_t Lui(uint32_t rt, uint32_t imm) {
    return (0x0Fu << 26) | (rt << 16) | (imm & 0xFFFF);
}
inline uint32_t Addiu(uint32_t rt, uint32_t rs, uint32_t imm) {
    return (0x09u << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}

// The entry code: `pad` no-ops, then v0 = address (LUI/ADDIU with a carried low half), then 0 for any index but 0.
inline std::vector<uint32_t> HeaderEntryCode(uint32_t address, int pad = 0) {
    std::vector<uint32_t> code(static_cast<size_t>(pad), kNop);
    const uint32_t lo = address & 0xFFFF;
    const uint32_t hi = (address >> 16) + (lo >= 0x8000 ? 1 : 0);
    code.push_back(Lui(2, hi));
    code.push_back(Addiu(2, 2, lo));
    code.push_back(0x10800003u); // beq a0, zero, +3
    code.push_back(kNop);
    code.push_back(0x03E00008u); // jr ra
    code.push_back(0x00001025u); // or v0, zero, zero
    code.push_back(0x03E00008u); // jr ra
    code.push_back(kNop);
    return code;
}

struct ModelSpec {
    uint16_t modelId = 1;
    uint8_t extra = 0x5A;
    int codePad = 0;
    int parts = 2;           // animated parts in the one layout
    bool rgbaTexture = true; // a 16-bit RGBA texture of 4 texels in the bank
    uint32_t padBytes = 0;   // filler data, for large fragments
    int transformTracks = 0; // transform records of 28 bytes: end frame 10 + n, no channels
    int eventTracks = 0;     // event records of 20 bytes: end frame 20 + n, no tracks
    // Geometry: under each part a display list of this many loads of 32 vertices, each drawn as 24 strip triangles
    // in two-triangle commands; the parts share one vertex block. 0: parts without geometry.
    int partLoads = 0;
};

// Offsets of what a model fragment holds, for tests to look at.
struct ModelImage {
    std::vector<uint8_t> bytes;
    uint32_t header = 0;
    uint32_t texels = 0;
    std::vector<uint32_t> transforms; // offsets of the transform records
    std::vector<uint32_t> events;     // offsets of the event records
    std::vector<uint32_t> partLists;  // offsets of the parts' display lists
};

// The vertex block of a model with geometry: per load 16 columns of two vertices, 30 degrees apart around the model's
// vertical axis, each load above the last. The first 13 columns, which a load's triangles use, close a ring: a closed
// surface, half of which faces any viewer around it.
inline uint32_t AppendPartVertices(FragmentImage& f, int loads) {
    std::vector<uint8_t> bytes;
    const auto put16 = [&bytes](long v) {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    };
    for (int i = 0; i < 32 * loads; i++) {
        const int load = i / 32;
        const int column = i % 32 / 2;
        const double angle = column * std::numbers::pi / 6;
        put16(std::lround(40 * std::cos(angle)));
        put16((i % 2) * 20 + load * 20);
        put16(std::lround(40 * std::sin(angle)));
        put16(0);
        put16(column << 6);
        put16((i % 2) << 10);
        bytes.insert(bytes.end(), {static_cast<uint8_t>(i * 5), 180, 90, 255});
    }
    return f.Append(bytes);
}

// A part's display list: each load of 32 vertices, then its 24 triangles as 12 two-triangle commands; then the end.
inline uint32_t AppendPartList(FragmentImage& f, uint32_t vertices, int loads) {
    std::vector<uint32_t> words;
    for (int load = 0; load < loads; load++) {
        words.insert(words.end(), {0x01000000u | 32u << 12 | 32u << 1, 0});
        for (uint32_t a = 0; a < 24; a += 2) {
            words.push_back(0x06000000u | (a * 2) << 16 | (a + 1) * 2 << 8 | (a + 2) * 2);
            words.push_back((a + 3) * 2 << 16 | (a + 2) * 2 << 8 | (a + 1) * 2);
        }
    }
    words.insert(words.end(), {0xDF000000u, 0});
    const uint32_t at = f.Words(words);
    for (int load = 0; load < loads; load++) {
        f.SetPointer(at + 8 * static_cast<uint32_t>(load) * 13 + 4, vertices + 512 * static_cast<uint32_t>(load));
    }
    return at;
}

// A model fragment: a texture bank layout with animated parts, its model header and entry code.
inline ModelImage MakeModel(const ModelSpec& spec) {
    FragmentImage f;
    const uint32_t code = f.Words(std::vector<uint32_t>(static_cast<size_t>(spec.codePad) + 8, kNop));
    ModelImage out;
    out.texels = f.Append({0xF8, 0x01, 0x07, 0xC1, 0x00, 0x3F, 0xFF, 0xFF});
    const uint32_t textures = f.Append(std::vector<uint8_t>(12, 0));
    f.Bytes(textures)[0] = 0;
    f.Bytes(textures)[1] = 2;
    f.Be16(textures + 2, 2);
    f.Be16(textures + 4, 2);
    f.Be16(textures + 6, 4);
    f.SetPointer(textures + 8, out.texels);
    std::vector<uint32_t> layout;
    const uint32_t vertices = spec.partLoads > 0 ? AppendPartVertices(f, spec.partLoads) : 0;
    for (int i = 0; i < spec.parts && spec.partLoads > 0; i++) {
        out.partLists.push_back(AppendPartList(f, vertices, spec.partLoads));
    }
    const uint32_t layoutAt = f.Words({0x17000000u | (spec.rgbaTexture ? 1u : 0u), 0, 0, 0, 0});
    f.SetPointer(layoutAt + 8, textures);
    f.Words({0x05000000u});
    for (int i = 0; i < spec.parts; i++) {
        f.Words({0x1D000000u | (static_cast<uint32_t>(i) << 16) | static_cast<uint32_t>(i), 0, 0, 0, 0x10000, 0x10000,
                 0x10000});
        if (!out.partLists.empty()) {
            // An opaque display-list part under the part, drawn with the part's matrix.
            const uint32_t dl = f.Words({0x05000000u, 0x1E010000u | static_cast<uint32_t>(i), 0, 0x06000000u});
            f.SetPointer(dl + 8, out.partLists[static_cast<size_t>(i)]);
        }
    }
    f.Words({0x06000000u, 0x01000000u});
    if (spec.padBytes != 0) {
        f.Append(std::vector<uint8_t>(spec.padBytes, 0x6B));
    }
    const uint32_t layoutTable = f.Words({0});
    f.SetPointer(layoutTable, layoutAt);
    for (int i = 0; i < spec.transformTracks; i++) {
        out.transforms.push_back(f.Append(std::vector<uint8_t>(28, 0)));
        f.Be16(out.transforms.back() + 10, 10 + static_cast<uint32_t>(i));
    }
    for (int i = 0; i < spec.eventTracks; i++) {
        out.events.push_back(f.Append(std::vector<uint8_t>(20, 0)));
        f.Be16(out.events.back() + 10, 20 + static_cast<uint32_t>(i));
    }
    const uint32_t transformTable = f.Append(std::vector<uint8_t>(4 * out.transforms.size() + 4, 0));
    for (size_t i = 0; i < out.transforms.size(); i++) {
        f.SetPointer(transformTable + 4 * static_cast<uint32_t>(i), out.transforms[i]);
    }
    const uint32_t eventTable = f.Append(std::vector<uint8_t>(4 * out.events.size() + 4, 0));
    for (size_t i = 0; i < out.events.size(); i++) {
        f.SetPointer(eventTable + 4 * static_cast<uint32_t>(i), out.events[i]);
    }
    out.header = f.Words({0, 0, 0, 0, 0});
    f.Be16(out.header, spec.modelId);
    f.Bytes(out.header)[2] = spec.extra;
    f.Bytes(out.header)[3] = 1;
    f.Bytes(out.header)[4] = static_cast<uint8_t>(spec.transformTracks);
    f.Bytes(out.header)[5] = static_cast<uint8_t>(spec.eventTracks);
    f.SetPointer(out.header + 8, layoutTable);
    f.SetPointer(out.header + 12, transformTable);
    f.SetPointer(out.header + 16, eventTable);
    const std::vector<uint32_t> entry = HeaderEntryCode(f.Address(out.header), spec.codePad);
    for (size_t i = 0; i < entry.size(); i++) {
        f.Be32(code + 4 * static_cast<uint32_t>(i), entry[i]);
    }
    out.bytes = f.Finish(0x40);
    return out;
}

// A resource file: fragment header, then 8-byte entries (kind, 0, id, value) ended by kind 0; `layouts` entries of
// kind 3 name a one-node layout each.
inline std::vector<uint8_t> MakeResourceFile(uint16_t firstId, int layouts, uint32_t plainValue) {
    FragmentImage f(0x81200000u);
    const uint32_t table = f.Append(std::vector<uint8_t>(8 * static_cast<size_t>(layouts + 2), 0));
    for (int i = 0; i < layouts; i++) {
        const uint32_t at = table + 8 * static_cast<uint32_t>(i);
        f.Bytes(at)[0] = 3;
        f.Be16(at + 2, firstId + static_cast<uint32_t>(i));
        const uint32_t layout = f.Words({0x0D000000u | static_cast<uint32_t>(i), 0x01000000u});
        f.SetPointer(at + 4, layout);
    }
    const uint32_t plain = table + 8 * static_cast<uint32_t>(layouts);
    f.Bytes(plain)[0] = 7;
    f.Be16(plain + 2, 0x4444);
    f.Be32(plain + 4, plainValue);
    return f.Finish();
}

// A table-only file archive: 16-byte header and 16-byte entries, then the files, 16-aligned.
inline std::vector<uint8_t> MakeArchive(uint16_t fragmentId, const std::vector<std::vector<uint8_t>>& files) {
    std::vector<uint8_t> out(16 + 16 * files.size(), 0);
    out[2] = static_cast<uint8_t>(fragmentId >> 8);
    out[3] = static_cast<uint8_t>(fragmentId);
    Fakes::PutBe32(out, 12, static_cast<uint32_t>(files.size()));
    out.resize((out.size() + 15) / 16 * 16, 0);
    for (size_t i = 0; i < files.size(); i++) {
        const auto at = static_cast<uint32_t>(out.size());
        Fakes::PutBe32(out, 16 + 16 * i, at);
        Fakes::PutBe32(out, 16 + 16 * i + 4, static_cast<uint32_t>(files[i].size()));
        out.insert(out.end(), files[i].begin(), files[i].end());
        out.resize((out.size() + 15) / 16 * 16, 0);
    }
    Fakes::PutBe32(out, 8, static_cast<uint32_t>(out.size()));
    return out;
}

} // namespace ModelFragments
