/*
 * Runs audio commands on the emulated sample memory, gDmem: loading and saving buffers, ADPCM
 * decoding, resampling and envelope mixing. Buffers travel between host memory and gDmem through
 * LoadBuffer and SaveBuffer, and the other commands work in place on it. The decoder, resampler
 * and mixer carry their state between commands in a host block named by the AddrEntry; without a
 * usable entry they still run, but start afresh and save nothing. Settings such as volumes, the
 * codebook and the loop address come from the shared AcmdState and must be set before the command
 * that uses them.
 */
#include "port/audio_hle/acmd_state.h"
#include "port/os/rom_image.h"

#include <cstdio>
#include <cstring>

namespace Port::AudioHle {

namespace {

// The table's 256 two-byte entries start at byte 176 and end exactly at 688, so the search bound
// also keeps the table reads inside the ROM.
constexpr size_t kUcodeDataSize = 688;
constexpr size_t kLutOffset = 176;
constexpr uint32_t kUcodeMark = 0x0000127C;
constexpr uint32_t kLutMark = 0x0C3966AD;

uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// The resampler's coefficients are those of the audio microcode's data block in the ROM, found by two of its words.
void LoadLut(AcmdState& s) {
    // Set before the search, so that a failed search is neither repeated nor logged again by later
    // Resample calls.
    s.gLutLoaded = true;
    const uint8_t* rom = Port::RomData();
    const size_t size = Port::RomSize();
    if (rom != nullptr) {
        // Only offsets that are multiples of 8 are tried. Adding on the left avoids an unsigned
        // wrap when the ROM is smaller than the block.
        for (size_t o = 0; o + kUcodeDataSize <= size; o += 8) {
            if (Be32(rom + o + 16) != kUcodeMark || Be32(rom + o + kLutOffset) != kLutMark) {
                continue;
            }
            for (int i = 0; i < 256; i++) {
                const uint8_t* p = rom + o + kLutOffset + 2 * i;
                s.gLut[i] = static_cast<int16_t>(p[0] << 8 | p[1]);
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

// One channel of the envelope mixer's volume: value and target are volumes shifted left by 16.
struct Ramp {
    int64_t value;
    int64_t step;
    int64_t target;

    // Steps first, then stops at the target, with the sign of step telling the direction. From
    // volume 100 towards 101 with step 0x8000, the first call returns 100 and the second 101. With
    // step 0, a value below the target jumps to it and one above it stays.
    int32_t Advance() {
        value += step;
        const bool reached = step > 0 ? value >= target : value <= target;
        if (reached) {
            value = target;
            step = 0;
        }
        return static_cast<int32_t>(value) >> 16;
    }
};

// Q15 product rounded to nearest: 0x4000 times 0x4000 gives 0x2000. For 16-bit inputs the cap
// matters only for -32768 times -32768, which would give 32768.
int32_t Gain(int32_t volume, int32_t amount) {
    const int32_t gain = (volume * amount + 0x4000) >> 15;
    return gain > 0x7FFF ? 0x7FFF : gain;
}

// Adds to what the bus already holds, so successive voices accumulate.
void MixInto(uint8_t* dmem, uint32_t at, int32_t gain, int32_t in) {
    StoreSample(dmem, at, Clamp16(LoadSample(dmem, at) + ((gain * in) >> 15)));
}

void ReadSamples(uintptr_t addr, int16_t* out, int count) {
    std::memcpy(out, reinterpret_cast<const void*>(addr), static_cast<size_t>(count) * sizeof(int16_t));
}

void WriteSamples(uintptr_t addr, const int16_t* in, int count) {
    std::memcpy(reinterpret_cast<void*>(addr), in, static_cast<size_t>(count) * sizeof(int16_t));
}

} // namespace

void LoadBuffer(const Acmd& cmd, const AddrEntry* entry) {
    if (!Usable(entry)) {
        Warn("LOADBUFF without address", cmd);
        return;
    }
    // The length is rounded up to 8 bytes, so 20 copies 24, and the host address below is rounded
    // down to 8.
    const uint32_t count = (((cmd.w0 >> 12) & 0xFFF) + 7) & ~7u;
    if (count == 0) {
        return;
    }
    uint8_t* dmem = State().gDmem;
    const uint32_t at = ((cmd.w0 & 0xFFC) + kBase) & 0xFFF;
    const auto* src = reinterpret_cast<const uint8_t*>(entry->addr & ~uintptr_t{7});
    // Byte data keeps its order, which AdpcmDecode needs because it reads gDmem byte by byte.
    // Other kinds are host-order samples and go through StoreSample.
    if (entry->kind == ACMD_KIND_BYTES) {
        if (at + count <= kDmemSize) {
            std::memcpy(dmem + at, src, count);
        } else {
            // A copy that runs past the end continues at the start of gDmem.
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
    const uint8_t* dmem = State().gDmem;
    const uint32_t at = ((cmd.w0 & 0xFFC) + kBase) & 0xFFF;
    auto* dst = reinterpret_cast<uint8_t*>(entry->addr & ~uintptr_t{7});
    if (entry->kind == ACMD_KIND_BYTES) {
        for (uint32_t i = 0; i < count; i++) {
            dst[i] = dmem[(at + i) & 0xFFF];
        }
        return;
    }
    // The reverse of the sample path in LoadBuffer: the host block receives host-order samples.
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
        // Advance runs once per sample, so the rate is the change over 8 samples: 0x10000 gives
        // step 0x2000, one volume unit per 8 samples. Rates from -7 to 7 truncate to step 0.
        left = {int64_t{s.gVol} << 16, s.gRate[0] / 8, int64_t{s.gTarget[0]} << 16};
        right = {int64_t{static_cast<int16_t>(cmd.w0 & 0xFFFF)} << 16, s.gRate[1] / 8, int64_t{s.gTarget[1]} << 16};
        dry = s.gDry;
        wet = s.gWet;
    } else {
        // A resumed voice uses its saved targets, steps and dry/wet amounts; new values in
        // AcmdState reach it only with A_INIT.
        EnvState env;
        std::memcpy(&env, reinterpret_cast<const void*>(entry->addr), sizeof env);
        left = {env.value0, env.step0, int64_t{env.target0} << 16};
        right = {env.value1, env.step1, int64_t{env.target1} << 16};
        dry = env.dry;
        wet = env.wet;
    }
    uint8_t* dmem = s.gDmem;
    for (uint32_t k = 0; k < kSubFrame; k++) {
        const int32_t lv = left.Advance();
        const int32_t rv = right.Advance();
        const int32_t in = LoadSample(dmem, kMain + 2 * k);
        MixInto(dmem, kDryLeft + 2 * k, Gain(lv, dry), in);
        MixInto(dmem, kDryRight + 2 * k, Gain(rv, dry), in);
        MixInto(dmem, kWetLeft + 2 * k, Gain(lv, wet), in);
        MixInto(dmem, kWetRight + 2 * k, Gain(rv, wet), in);
    }
    // Saved after an A_INIT command too, so the next one can resume. Targets are stored without
    // their 16 fraction bits and shifted back on loading.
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
    uint8_t* dmem = s.gDmem;
    const uint32_t in = ((cmd.w1 >> 2) & 0xFFF) + kBase;
    const bool init = ((cmd.w1 >> 30) & A_INIT) != 0;
    const bool stateful = Usable(entry);
    uint32_t fraction = 0;
    if (init || !stateful) {
        // The four samples before the input are the filter's history, so the 8 bytes ahead of the
        // input buffer are overwritten.
        for (uint32_t k = 0; k < 4; k++) {
            StoreSample(dmem, in - 8 + 2 * k, 0);
        }
    } else {
        int16_t state[5];
        ReadSamples(entry->addr, state, 5);
        for (uint32_t k = 0; k < 4; k++) {
            StoreSample(dmem, in - 8 + 2 * k, state[k]);
        }
        // The cast to unsigned undoes the sign of the stored value: 0xC000 was saved as -16384 and
        // must return as 49152.
        fraction = static_cast<uint16_t>(state[4]);
    }
    // A 16.16 step in input samples: a field of 0x8000 gives 0x10000, one input per output. The
    // largest field stays just below two.
    const uint32_t step = ((cmd.w1 >> 14) & 0xFFFF) * 2;
    const uint32_t out = (cmd.w1 & 3) == 0 ? kMain : kMain2;
    uint32_t pos = in - 8;
    for (uint32_t k = 0; k < kSubFrame; k++) {
        // The top 6 bits of the fraction choose one of 64 sets of four taps; 0x8000 picks set 32,
        // entries 128 to 131.
        const int16_t* taps = &s.gLut[((fraction >> 10) & 63) * 4];
        int64_t sum = 0;
        for (uint32_t t = 0; t < 4; t++) {
            sum += int64_t{LoadSample(dmem, pos + 2 * t)} * taps[t];
        }
        StoreSample(dmem, out + 2 * k, Clamp16(sum >> 15));
        fraction += step;
        // The whole part moves the read position by 2 bytes per sample: fraction 0xC000 plus step
        // 0x8000 is 0x14000, so one sample on and 0x4000 left.
        pos += 2 * (fraction >> 16);
        fraction &= 0xFFFF;
    }
    if (stateful) {
        // These are the next samples to be read, not yet passed; the next command puts them ahead
        // of its own input, which must therefore follow on from them.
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
    uint8_t* dmem = s.gDmem;
    const uint32_t flags = cmd.w1 >> 28;
    int16_t last[16] = {};
    // A_INIT wins over A_LOOP and leaves the history silent. A loop without an address also starts
    // from silence rather than from the entry.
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
    // The previous 16 samples go ahead of the new ones, so the output area needs 32 bytes more
    // than count.
    for (uint32_t k = 0; k < 16; k++) {
        StoreSample(dmem, out + 2 * k, last[k]);
    }
    out += 32;
    // Output bytes, rounded up to whole frames: 100 becomes 128, four frames of 16 samples, read
    // from 36 input bytes.
    const uint32_t count = (((cmd.w1 >> 16) & 0xFFF) + 31) & ~31u;
    uint32_t in = kBase + ((cmd.w1 >> 12) & 0xF);
    for (uint32_t done = 0; done < count; done += 32) {
        const uint8_t header = dmem[in & 0xFFF];
        // Header 0x3A gives shift 9 and codebook entry 10; a nibble of 5 then becomes 5 * 4096 >>
        // 9 = 40. High nibbles of 12 and above all give shift 0.
        const int shift = header < 0xC0 ? 12 - (header >> 4) : 0;
        const int16_t* book = &s.gTable[(header & 15) * 16];
        int32_t ins[16];
        for (uint32_t b = 0; b < 8; b++) {
            const uint8_t byte = dmem[(in + 1 + b) & 0xFFF];
            ins[2 * b] = ((static_cast<int8_t>(byte) >> 4) * 4096) >> shift;
            ins[2 * b + 1] = ((static_cast<int8_t>(static_cast<uint8_t>(byte << 4)) >> 4) * 4096) >> shift;
        }
        in += 9;
        int16_t decoded[16];
        int32_t prev2 = last[14];
        int32_t prev1 = last[15];
        for (uint32_t half = 0; half < 2; half++) {
            const int32_t* r = &ins[half * 8];
            for (uint32_t j = 0; j < 8; j++) {
                // Each sample is computed from the two samples before this half and the half's
                // residuals, not from its decoded neighbours. The residual is shifted by 11 to
                // match the codebook's scale.
                int64_t sum = int64_t{book[j]} * prev2 + int64_t{book[8 + j]} * prev1 + (int64_t{r[j]} << 11);
                // Adds the effect of earlier residuals: for j = 2, book[9] * r[0] + book[8] *
                // r[1].
                for (uint32_t k = 0; k < j; k++) {
                    sum += int64_t{book[8 + j - 1 - k]} * r[k];
                }
                decoded[half * 8 + j] = static_cast<int16_t>(Clamp16(sum >> 11));
            }
            // The second half predicts from the last two samples of the first.
            prev2 = decoded[half * 8 + 6];
            prev1 = decoded[half * 8 + 7];
        }
        for (uint32_t k = 0; k < 16; k++) {
            StoreSample(dmem, out + 2 * k, decoded[k]);
            last[k] = decoded[k];
        }
        out += 32;
    }
    if (Usable(entry)) {
        WriteSamples(entry->addr, last, 16);
    }
}

} // namespace Port::AudioHle
