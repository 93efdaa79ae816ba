#include "lumo/utils/ByteOrder.h"
#include "port/audio/acmd_state.h"
#include "port/devices/rom_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Port::AudioHle {

namespace {

constexpr size_t kUcodeDataSize = 688;
constexpr size_t kLutOffset = 176;
constexpr uint32_t kUcodeMark = 0x0000127C;
constexpr uint32_t kLutMark = 0x0C3966AD;

// The resampler's coefficients are those of the audio microcode's data block in the ROM, found by two of its words.
void LoadLut(AcmdState& s) {
    s.gLutLoaded = true;
    const uint8_t* rom = Port::RomData();
    const size_t size = Port::RomSize();
    if (rom != nullptr) {
        for (size_t o = 0; o + kUcodeDataSize <= size; o += 8) {
            if (Lumo::LoadBe32(rom + o + 16) != kUcodeMark || Lumo::LoadBe32(rom + o + kLutOffset) != kLutMark) {
                continue;
            }
            for (int i = 0; i < 256; i++) {
                s.gLut[i] = static_cast<int16_t>(Lumo::LoadBe16(rom + o + kLutOffset + 2 * i));
            }
            std::fprintf(stderr, "[audio] microcode data at ROM 0x%zX\n", o);
            return;
        }
    }
    std::fprintf(stderr, "[audio] resampler table not found in the ROM's microcode data\n");
}

bool Usable(const AddrEntry* entry) {
    return entry != nullptr && entry->addr != 0;
}

// One channel of the envelope mixer's volume: value and target are volumes shifted left by 16. A ramp moves by its
// step until it reaches its target and then stays there (a zero step snaps a value below its target onto it).
struct Ramp {
    int64_t value;
    int64_t step;
    int64_t target;

    // The volumes of the next `count` samples, with the state advanced past them. Sample k of a moving ramp is
    // value + (k + 1) step until that reaches the target, the target from then on.
    void Run(int32_t* volumes, uint32_t count) {
        if (step == 0) {
            value = value <= target ? target : value;
            for (uint32_t k = 0; k < count; k++) {
                volumes[k] = static_cast<int32_t>(value) >> 16;
            }
            return;
        }
        const int64_t distance = step > 0 ? target - value : value - target;
        const int64_t size = step > 0 ? step : -step;
        const auto before =
            distance <= 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>((distance + size - 1) / size - 1, count));
        // Before the target every value lies between the start and the target, so 32 bits (wrapping) hold it.
        auto v = static_cast<uint32_t>(value);
        const auto increment = static_cast<uint32_t>(step);
        for (uint32_t k = 0; k < before; k++) {
            v += increment;
            volumes[k] = static_cast<int32_t>(v) >> 16;
        }
        for (uint32_t k = before; k < count; k++) {
            volumes[k] = static_cast<int32_t>(target) >> 16;
        }
        if (before < count) {
            value = target;
            step = 0;
        } else {
            value += int64_t{count} * step;
        }
    }
};

int32_t Clamp16i(int32_t value) {
    return value < -32768 ? -32768 : value > 32767 ? 32767 : value;
}

int32_t Gain(int32_t volume, int32_t amount) {
    const int32_t gain = (volume * amount + 0x4000) >> 15;
    return gain > 0x7FFF ? 0x7FFF : gain;
}

#if defined(__SSE2__)
// Eight samples at a time. Every product is formed in 32 bits and every sum clamped from 32 bits, exactly as the
// one-sample rule below does.
__m128i Products(__m128i a, __m128i b, bool high) {
    const __m128i lo = _mm_mullo_epi16(a, b);
    const __m128i hi = _mm_mulhi_epi16(a, b);
    return high ? _mm_unpackhi_epi16(lo, hi) : _mm_unpacklo_epi16(lo, hi);
}

__m128i Gains(__m128i volumes, __m128i amount) {
    const __m128i round = _mm_set1_epi32(0x4000);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(Products(volumes, amount, false), round), 15);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(Products(volumes, amount, true), round), 15);
    // Saturating to 16 bits is the cap at 0x7FFF: no gain lies below -32768.
    return _mm_packs_epi32(low, high);
}

__m128i LoadBe(const uint16_t* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

void StoreBe(uint16_t* at, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
}

// out = clamp16(out + ((gain x in) >> 15)) for eight samples. The shifted product is 2 hi + b (hi the product's high
// half, b bit 15 of its low half); hi and hi + b share a sign, so adding one after the other with saturation clamps
// the same as one 32-bit sum.
void MixEight(uint16_t* out, __m128i gain, __m128i in) {
    const __m128i hi = _mm_mulhi_epi16(gain, in);
    const __m128i bit = _mm_srli_epi16(_mm_mullo_epi16(gain, in), 15);
    StoreBe(out, _mm_adds_epi16(_mm_adds_epi16(LoadBe(out), hi), _mm_add_epi16(hi, bit)));
}
#endif

// The envelope mixer's mix: each input sample into the four buses at the gains of its volumes.
void MixEnvelope(const uint16_t* __restrict in, uint16_t* __restrict dryLeft, uint16_t* __restrict dryRight,
                 uint16_t* __restrict wetLeft, uint16_t* __restrict wetRight, const int32_t* lv, const int32_t* rv,
                 int32_t dry, int32_t wet) {
    uint32_t k = 0;
#if defined(__SSE2__)
    const __m128i dryAmount = _mm_set1_epi16(static_cast<int16_t>(dry));
    const __m128i wetAmount = _mm_set1_epi16(static_cast<int16_t>(wet));
    for (; k + 8 <= kSubFrame; k += 8) {
        const __m128i left = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lv + k)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(lv + k + 4)));
        const __m128i right = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rv + k)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(rv + k + 4)));
        const __m128i x = LoadBe(in + k);
        MixEight(dryLeft + k, Gains(left, dryAmount), x);
        MixEight(dryRight + k, Gains(right, dryAmount), x);
        MixEight(wetLeft + k, Gains(left, wetAmount), x);
        MixEight(wetRight + k, Gains(right, wetAmount), x);
    }
#endif
    for (; k < kSubFrame; k++) {
        const int32_t x = FromBe(in[k]);
        dryLeft[k] = ToBe(Clamp16i(FromBe(dryLeft[k]) + ((Gain(lv[k], dry) * x) >> 15)));
        dryRight[k] = ToBe(Clamp16i(FromBe(dryRight[k]) + ((Gain(rv[k], dry) * x) >> 15)));
        wetLeft[k] = ToBe(Clamp16i(FromBe(wetLeft[k]) + ((Gain(lv[k], wet) * x) >> 15)));
        wetRight[k] = ToBe(Clamp16i(FromBe(wetRight[k]) + ((Gain(rv[k], wet) * x) >> 15)));
    }
}

// Eight samples from the two before them and eight residuals: out[j] = (b1[j] prev2 + b2[j] prev1 + (r[j] << 11)
// + sum over k < j of b2[j - 1 - k] r[k]) >> 11. The two samples before may be the first two of `out`.
void DecodeHalf(const int16_t* book, int32_t prev2, int32_t prev1, const int32_t* r, int16_t* out) {
    int64_t sums[8];
#pragma GCC unroll 8
    for (uint32_t j = 0; j < 8; j++) {
        sums[j] = int64_t{book[j]} * prev2 + int64_t{book[8 + j]} * prev1 + (int64_t{r[j]} << 11);
    }
#pragma GCC unroll 8
    for (uint32_t k = 0; k < 7; k++) {
#pragma GCC unroll 8
        for (uint32_t j = k + 1; j < 8; j++) {
            sums[j] += int64_t{book[8 + j - 1 - k]} * r[k];
        }
    }
#pragma GCC unroll 8
    for (uint32_t j = 0; j < 8; j++) {
        out[j] = static_cast<int16_t>(Clamp16(sums[j] >> 11));
    }
}

#if defined(__SSE2__)
const int16_t (*Predictor(AcmdState& s, uint32_t p))[2][8] {
    if ((s.predictorsBuilt & (1u << p)) == 0) {
        const int16_t* b1 = &s.gTable[p * 16];
        const int16_t* b2 = b1 + 8;
        // Row i of the matrix: the weights of input i in the eight outputs.
        const auto weight = [&](uint32_t i, uint32_t j) -> int16_t {
            if (i < 2) {
                return i == 0 ? b1[j] : b2[j];
            }
            const uint32_t k = i - 2;
            return k == j ? int16_t{2048} : k < j ? b2[j - 1 - k] : int16_t{0};
        };
        int16_t(*m)[2][8] = s.predictors[p];
        for (uint32_t q = 0; q < 5; q++) {
            for (uint32_t j = 0; j < 8; j++) {
                m[q][j / 4][2 * (j % 4)] = weight(2 * q, j);
                m[q][j / 4][2 * (j % 4) + 1] = weight(2 * q + 1, j);
            }
        }
        int32_t peak = 2048;
        for (uint32_t j = 0; j < 16; j++) {
            peak = std::max(peak, std::abs(int32_t{b1[j]}));
        }
        s.predictorPeak[p] = peak;
        s.predictorsBuilt |= static_cast<uint16_t>(1u << p);
    }
    return s.predictors[p];
}

// The same sums as DecodeHalf, eight at once, when no partial sum can leave 32 bits; false when one might.
// `residuals` holds the half's eight residuals, `reach` the sum of their magnitudes.
bool DecodeHalfWide(AcmdState& s, uint32_t predictor, int32_t prev2, int32_t prev1, __m128i residuals, int64_t reach,
                    int16_t* out) {
    const int16_t(*m)[2][8] = Predictor(s, predictor);
    reach += std::abs(prev2) + std::abs(prev1);
    if (reach * s.predictorPeak[predictor] >= int64_t{1} << 31) {
        return false;
    }
    const auto load = [&](uint32_t q, uint32_t side) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(m[q][side]));
    };
    // Each 32-bit lane of a pair vector holds two inputs: the samples before, then the residuals two by two.
    const __m128i pairs[5] = {
        _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(prev2) | static_cast<uint32_t>(prev1) << 16)),
        _mm_shuffle_epi32(residuals, 0x00), _mm_shuffle_epi32(residuals, 0x55), _mm_shuffle_epi32(residuals, 0xAA),
        _mm_shuffle_epi32(residuals, 0xFF)};
    __m128i low = _mm_setzero_si128();
    __m128i high = _mm_setzero_si128();
    for (uint32_t q = 0; q < 5; q++) {
        low = _mm_add_epi32(low, _mm_madd_epi16(load(q, 0), pairs[q]));
        high = _mm_add_epi32(high, _mm_madd_epi16(load(q, 1), pairs[q]));
    }
    // Saturating to 16 bits is the clamp.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packs_epi32(_mm_srai_epi32(low, 11), _mm_srai_epi32(high, 11)));
    return true;
}

// One 9-byte frame whose residual bytes do not wrap around DMEM: the sixteen residuals are n << left for the
// signed nibbles n, high nibble first, which 16 bits hold (-8 << 12 is the lowest).
void DecodeFrameWide(AcmdState& s, uint8_t header, const uint8_t* bytes, int16_t* last) {
    const int left = header < 0xC0 ? header >> 4 : 12;
    const __m128i doubled = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
    const __m128i highNibbles = _mm_srai_epi16(doubled, 12);
    const __m128i lowNibbles = _mm_srai_epi16(_mm_slli_epi16(doubled, 4), 12);
    const __m128i zero = _mm_setzero_si128();
    const __m128i magnitudes = _mm_add_epi16(_mm_max_epi16(highNibbles, _mm_sub_epi16(zero, highNibbles)),
                                             _mm_max_epi16(lowNibbles, _mm_sub_epi16(zero, lowNibbles)));
    alignas(16) int32_t byteSums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(byteSums), _mm_madd_epi16(magnitudes, _mm_set1_epi16(1)));
    const __m128i count = _mm_cvtsi32_si128(left);
    const __m128i halves[2] = {_mm_sll_epi16(_mm_unpacklo_epi16(highNibbles, lowNibbles), count),
                               _mm_sll_epi16(_mm_unpackhi_epi16(highNibbles, lowNibbles), count)};
    for (uint32_t half = 0; half < 2; half++) {
        const int32_t prev2 = half == 0 ? last[14] : last[6];
        const int32_t prev1 = half == 0 ? last[15] : last[7];
        const int64_t reach = int64_t{byteSums[2 * half] + byteSums[2 * half + 1]} << left;
        if (!DecodeHalfWide(s, header & 15, prev2, prev1, halves[half], reach, last + 8 * half)) {
            alignas(16) int16_t narrow[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(narrow), halves[half]);
            const int32_t wide[8] = {narrow[0], narrow[1], narrow[2], narrow[3],
                                     narrow[4], narrow[5], narrow[6], narrow[7]};
            DecodeHalf(&s.gTable[(header & 15) * 16], prev2, prev1, wide, last + 8 * half);
        }
    }
}
#endif

void ReadSamples(uintptr_t addr, int16_t* out, int count) {
    std::memcpy(out, reinterpret_cast<const void*>(addr), static_cast<size_t>(count) * sizeof(int16_t));
}

void WriteSamples(uintptr_t addr, const int16_t* in, int count) {
    std::memcpy(reinterpret_cast<void*>(addr), in, static_cast<size_t>(count) * sizeof(int16_t));
}

// A decoded frame's sixteen samples, big-endian, at `out`.
void StoreFrame(uint8_t* dmem, uint32_t out, const int16_t* samples) {
    if ((out & 1) == 0 && Contiguous(out, 32)) {
        uint16_t* words = Words(out);
        for (uint32_t k = 0; k < 16; k++) {
            words[k] = ToBe(samples[k]);
        }
    } else {
        for (uint32_t k = 0; k < 16; k++) {
            StoreSample(dmem, out + 2 * k, samples[k]);
        }
    }
}

// The `count` bytes of a load from `from`, with those its entry may not read as zeros.
const uint8_t* Staged(const AddrEntry& entry, uintptr_t from, uint32_t count, uint8_t* staged) {
    std::memset(staged, 0, count);
    const uintptr_t last = from + count;
    const uintptr_t begin = std::clamp(entry.begin, from, last);
    const uintptr_t end = std::clamp(entry.end, begin, last);
    if (begin < end) {
        std::memcpy(staged + (begin - from), reinterpret_cast<const void*>(begin), end - begin);
    }
    return staged;
}

} // namespace

void LoadBuffer(const Acmd& cmd, const AddrEntry* entry) {
    if (!Usable(entry)) {
        Warn("LOADBUFF without address", cmd);
        return;
    }
    const uint32_t count = (((cmd.w0 >> 12) & 0xFFF) + 7) & ~7u;
    if (count == 0) {
        return;
    }
    uint8_t* dmem = Dmem();
    const uint32_t at = ((cmd.w0 & 0xFFC) + kBase) & 0xFFF;
    const uintptr_t from = entry->addr & ~uintptr_t{7};
    const auto* src = reinterpret_cast<const uint8_t*>(from);
    alignas(8) uint8_t staged[kDmemSize];
    if (from < entry->begin || entry->end < from || entry->end - from < count) {
        src = Staged(*entry, from, count, staged);
    }
    if (entry->kind == ACMD_KIND_BYTES) {
        if (at + count <= kDmemSize) {
            std::memcpy(dmem + at, src, count);
        } else {
            for (uint32_t i = 0; i < count; i++) {
                dmem[(at + i) & 0xFFF] = src[i];
            }
        }
        return;
    }
    for (uint32_t i = 0; i < count / 2; i++) {
        int16_t sample;
        std::memcpy(&sample, src + 2 * i, sizeof sample);
        StoreSample(dmem, at + 2 * i, sample);
    }
}

void SaveBuffer(const Acmd& cmd, const AddrEntry* entry) {
    if (!Usable(entry)) {
        Warn("SAVEBUFF without address", cmd);
        return;
    }
    const uint32_t count = (((cmd.w0 >> 12) & 0xFFF) + 7) & ~7u;
    if (count == 0) {
        return;
    }
    const uint8_t* dmem = Dmem();
    const uint32_t at = ((cmd.w0 & 0xFFC) + kBase) & 0xFFF;
    auto* dst = reinterpret_cast<uint8_t*>(entry->addr & ~uintptr_t{7});
    if (entry->kind == ACMD_KIND_BYTES) {
        for (uint32_t i = 0; i < count; i++) {
            dst[i] = dmem[(at + i) & 0xFFF];
        }
        return;
    }
    for (uint32_t i = 0; i < count / 2; i++) {
        const int16_t sample = LoadSample(dmem, at + 2 * i);
        std::memcpy(dst + 2 * i, &sample, sizeof sample);
    }
}

void EnvMixer(const Acmd& cmd, const AddrEntry* entry) {
    AcmdState& s = State();
    const bool init = ((cmd.w0 >> 16) & A_INIT) != 0;
    const bool stateful = Usable(entry);
    Ramp left{};
    Ramp right{};
    int32_t dry = 0;
    int32_t wet = 0;
    if (init || !stateful) {
        left = {int64_t{s.gVol} << 16, s.gRate[0] / 8, int64_t{s.gTarget[0]} << 16};
        right = {int64_t{static_cast<int16_t>(cmd.w0 & 0xFFFF)} << 16, s.gRate[1] / 8, int64_t{s.gTarget[1]} << 16};
        dry = s.gDry;
        wet = s.gWet;
    } else {
        EnvState env;
        std::memcpy(&env, reinterpret_cast<const void*>(entry->addr), sizeof env);
        left = {env.value0, env.step0, int64_t{env.target0} << 16};
        right = {env.value1, env.step1, int64_t{env.target1} << 16};
        dry = env.dry;
        wet = env.wet;
    }
    // The ramps first (each step depends on the one before), then the mix, which the compiler can widen.
    int32_t lv[kSubFrame];
    int32_t rv[kSubFrame];
    left.Run(lv, kSubFrame);
    right.Run(rv, kSubFrame);
    // The five buffers lie at fixed addresses inside DMEM, apart from each other.
    const uint16_t* __restrict in = Words(kMain);
    uint16_t* __restrict dryLeft = Words(kDryLeft);
    uint16_t* __restrict dryRight = Words(kDryRight);
    uint16_t* __restrict wetLeft = Words(kWetLeft);
    uint16_t* __restrict wetRight = Words(kWetRight);
    MixEnvelope(in, dryLeft, dryRight, wetLeft, wetRight, lv, rv, dry, wet);
    if (stateful) {
        EnvState env;
        env.wet = static_cast<int16_t>(wet);
        env.dry = static_cast<int16_t>(dry);
        env.target0 = static_cast<int16_t>(left.target >> 16);
        env.target1 = static_cast<int16_t>(right.target >> 16);
        env.step0 = static_cast<int32_t>(left.step);
        env.step1 = static_cast<int32_t>(right.step);
        env.value0 = static_cast<int32_t>(left.value);
        env.value1 = static_cast<int32_t>(right.value);
        std::memcpy(reinterpret_cast<void*>(entry->addr), &env, sizeof env);
    }
}

void Resample(const Acmd& cmd, const AddrEntry* entry) {
    AcmdState& s = State();
    if (!s.gLutLoaded) {
        LoadLut(s);
    }
    uint8_t* dmem = Dmem();
    const uint32_t in = ((cmd.w1 >> 2) & 0xFFF) + kBase;
    const bool init = ((cmd.w1 >> 30) & A_INIT) != 0;
    const bool stateful = Usable(entry);
    uint32_t fraction = 0;
    if (init || !stateful) {
        for (uint32_t k = 0; k < 4; k++) {
            StoreSample(dmem, in - 8 + 2 * k, 0);
        }
    } else {
        int16_t state[5];
        ReadSamples(entry->addr, state, 5);
        for (uint32_t k = 0; k < 4; k++) {
            StoreSample(dmem, in - 8 + 2 * k, state[k]);
        }
        fraction = static_cast<uint16_t>(state[4]);
    }
    const uint32_t step = ((cmd.w1 >> 14) & 0xFFFF) * 2;
    const uint32_t out = (cmd.w1 & 3) == 0 ? kMain : kMain2;
    uint32_t pos = in - 8;
    // Input samples the outputs reach: the four before `in`, then up to two an output.
    const uint32_t span = 2 * (4 + ((fraction + kSubFrame * step) >> 16) + 4);
    const uint32_t from = (in - 8) & 0xFFF;
    const bool apart = from + span <= out || out + kSubFrameBytes <= from;
    if ((in & 1) == 0 && Contiguous(from, span) && apart) {
        // No wrap and no output landing on input still to be read: the input once in host order, then the taps.
        int32_t x[2 * kSubFrame + 16];
        const uint16_t* words = Words(from);
        for (uint32_t i = 0; i < span / 2; i++) {
            x[i] = FromBe(words[i]);
        }
        uint16_t* dst = Words(out);
        uint32_t at = 0;
        for (uint32_t k = 0; k < kSubFrame; k++) {
            const int16_t* taps = &s.gLut[((fraction >> 10) & 63) * 4];
            const int64_t sum = int64_t{x[at]} * taps[0] + int64_t{x[at + 1]} * taps[1] + int64_t{x[at + 2]} * taps[2] +
                                int64_t{x[at + 3]} * taps[3];
            dst[k] = ToBe(Clamp16(sum >> 15));
            fraction += step;
            at += fraction >> 16;
            fraction &= 0xFFFF;
        }
        pos += 2 * at;
    } else {
        for (uint32_t k = 0; k < kSubFrame; k++) {
            const int16_t* taps = &s.gLut[((fraction >> 10) & 63) * 4];
            int64_t sum = 0;
            for (uint32_t t = 0; t < 4; t++) {
                sum += int64_t{LoadSample(dmem, pos + 2 * t)} * taps[t];
            }
            StoreSample(dmem, out + 2 * k, Clamp16(sum >> 15));
            fraction += step;
            pos += 2 * (fraction >> 16);
            fraction &= 0xFFFF;
        }
    }
    if (stateful) {
        int16_t state[5];
        for (uint32_t k = 0; k < 4; k++) {
            state[k] = LoadSample(dmem, pos + 2 * k);
        }
        state[4] = static_cast<int16_t>(fraction);
        WriteSamples(entry->addr, state, 5);
    }
}

void AdpcmDecode(const Acmd& cmd, const AddrEntry* entry) {
    AcmdState& s = State();
    uint8_t* dmem = Dmem();
    const uint32_t flags = cmd.w1 >> 28;
    int16_t last[16] = {};
    if ((flags & A_INIT) == 0) {
        if ((flags & A_LOOP) != 0) {
            if (s.gLoop != 0) {
                ReadSamples(s.gLoop, last, 16);
            }
        } else if (Usable(entry)) {
            ReadSamples(entry->addr, last, 16);
        }
    }
    uint32_t out = (cmd.w1 & 0xFFF) + kBase;
    for (uint32_t k = 0; k < 16; k++) {
        StoreSample(dmem, out + 2 * k, last[k]);
    }
    out += 32;
    const uint32_t count = (((cmd.w1 >> 16) & 0xFFF) + 31) & ~31u;
    uint32_t in = kBase + ((cmd.w1 >> 12) & 0xF);
    for (uint32_t done = 0; done < count; done += 32) {
        const uint8_t header = dmem[in & 0xFFF];
#if defined(__SSE2__)
        if (Contiguous(in + 1, 8)) {
            DecodeFrameWide(s, header, dmem + ((in + 1) & 0xFFF), last);
            in += 9;
            StoreFrame(dmem, out, last);
            out += 32;
            continue;
        }
#endif
        const int shift = header < 0xC0 ? 12 - (header >> 4) : 0;
        const int16_t* book = &s.gTable[(header & 15) * 16];
        int32_t ins[16];
        for (uint32_t b = 0; b < 8; b++) {
            const uint8_t byte = dmem[(in + 1 + b) & 0xFFF];
            ins[2 * b] = ((static_cast<int8_t>(byte) >> 4) * 4096) >> shift;
            ins[2 * b + 1] = ((static_cast<int8_t>(static_cast<uint8_t>(byte << 4)) >> 4) * 4096) >> shift;
        }
        in += 9;
        for (uint32_t half = 0; half < 2; half++) {
            const int32_t prev2 = half == 0 ? last[14] : last[6];
            const int32_t prev1 = half == 0 ? last[15] : last[7];
            DecodeHalf(book, prev2, prev1, ins + 8 * half, last + 8 * half);
        }
        StoreFrame(dmem, out, last);
        out += 32;
    }
    if (Usable(entry)) {
        WriteSamples(entry->addr, last, 16);
    }
}

} // namespace Port::AudioHle
