#pragma once

#include "rastra/interpreter/ProcessorState.h"

#include "lumo/utils/Math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Shared between texture import and the format decoders. Main thread only.
namespace Rastra {

// What a decoder reads: the texel bytes, how many of them are known to be readable, and the loaded-texture record
// that describes them.
struct TextureSource {
    const uint8_t* addr = nullptr;
    size_t avail = SIZE_MAX; // SIZE_MAX: the extent is not known (game memory, taken as the display list says)
    const LoadedTextureState* slot = nullptr;
};

// Texels a tile spans along one axis, from its corners in 10.2 fixed point (0 when they are not in order).
inline uint32_t TileExtent(float ul, float lr) {
    return ul >= lr ? 0 : static_cast<uint32_t>(Lumo::Math::RoundHalfAway((lr - ul + 4) * 0.25f));
}

// The console texel decoders, by format and size.
enum class TexelFormat { Rgba16, Rgba32, IA4, IA8, IA16, I4, I8, Ci4, Ci8 };

// Spreads the mean colour of opaque neighbours into fully transparent texels, so filtering does not blend in the
// colour of invisible texels. One pass; alpha is left as it is.
void BleedTransparentTexels(uint8_t* rgba, uint32_t width, uint32_t height);

// Bytes of the palette copy a palette load makes of words it must swap.
constexpr uint32_t kTlutCopyBytes = 512;

// The first step of the content hash for the last bytes imported from each of a few sources: a texture loaded again
// each frame is compared with the bytes it had, which costs a fifth of hashing them again. The hash is always that
// of the bytes compared in full, so the memo never changes a result; the reset empties it all the same, so that no
// copy of an earlier run's bytes is kept.
struct ImportHashMemo {
    struct Entry {
        const void* from = nullptr;
        std::vector<uint8_t> bytes;
        uint64_t hash = 0;
        bool operator==(const Entry&) const = default;
    };
    static constexpr size_t kEntries = 32;
    static constexpr size_t kMaxBytes = 16384;
    Entry entries[kEntries];
    size_t next = 0;
    bool operator==(const ImportHashMemo&) const = default;
};

// The process-wide scratch of the texture loads and decoders.
struct TextureDecodeState {
    uint8_t tlutCopy[kTlutCopyBytes] = {};
    // The palette number of a 4-bit colour-indexed texture read as intensity, or -1; set by each import.
    int ci4RawPalette = -1;
    // The bleeding pass's copy of the picture, reused and resized by each call.
    std::vector<uint8_t> bleedScratch;
    // Texture loads written with PORT_TEXDUMP; the files are numbered round 40.
    unsigned texDumpCount = 0;
    ImportHashMemo importHashMemo;
    bool operator==(const TextureDecodeState&) const = default;
};
extern TextureDecodeState gTextureDecode;

namespace TextureDecode {

// Palette copy, palette number, scratch, dump count and import memo back to their program-start values.
void Reset();

} // namespace TextureDecode

} // namespace Rastra
