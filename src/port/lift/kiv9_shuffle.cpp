// The long-stream steps with each reference's first 16 bytes made by one byte shuffle. Built with SSSE3 (see the
// library's CMakeLists.txt) and called only where the processor has it.

#include "port/lift/kiv9_internal.h"

#include <tmmintrin.h>

namespace Port::Kiv9::detail {
namespace {

// By distance (16: 16 and more), the source byte of each of the 16: the period's bytes over and over.
struct ShufflePatterns {
    uint8_t index[17][16];
    constexpr ShufflePatterns() : index{} {
        for (unsigned d = 1; d <= 16; d++) {
            for (unsigned i = 0; i < 16; i++) {
                index[d][i] = static_cast<uint8_t>(i % d);
            }
        }
    }
};
constexpr ShufflePatterns kShufflePatterns{};

struct ShuffleSpread {
    static void First16(uint8_t* out, const uint8_t* from, size_t distance) {
        const __m128i pattern =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShufflePatterns.index[distance < 16 ? distance : 16]));
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, pattern));
    }
};

} // namespace

bool ShuffleAvailable() {
    return __builtin_cpu_supports("ssse3") != 0;
}

bool DecodeLongStepsShuffled(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t total, Cursor& c) {
    return DecodeLongSteps<ShuffleSpread>(src, srcSize, dst, total, c);
}

} // namespace Port::Kiv9::detail
