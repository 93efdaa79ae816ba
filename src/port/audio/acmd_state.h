#pragma once

// The interpreter's state, shared by the files of the audio command-list interpreter.

#include "lumo/utils/ByteOrder.h"
#include "port/audio/acmd.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace Port::AudioHle {

struct AddrEntry {
    uintptr_t addr = 0;
    int kind = ACMD_KIND_SAMPLES;
    // What a load may read of host memory; bytes of its transfer outside [begin, end) read as zero.
    uintptr_t begin = 0;
    uintptr_t end = UINTPTR_MAX;
    bool operator==(const AddrEntry&) const = default;
};

// What the reset sets back; the lock and the atomic are not copyable and stay in AcmdState beside it.
struct AcmdRecord {
    // The registry: written by the audio thread, read by the main thread.
    std::unordered_map<const void*, AddrEntry> gAddr; // guarded by AcmdState::gAddrLock

    // The main thread's own: DMEM and the registers kept between tasks. DMEM is held as 16-bit words in memory
    // order (big-endian samples); byte access goes through Dmem().
    alignas(16) uint16_t gDmem[kDmemSize / 2] = {};
    int16_t gTable[256] = {};
    // Each predictor of gTable as an 8 x 10 matrix over (sample two back, sample before, eight residuals), built
    // at its first use after a book load (bit p of predictorsBuilt), with its largest coefficient. The rows are
    // kept in pairs, interleaved for outputs 0-3 and 4-7, so that one multiply-add takes two inputs at once.
    alignas(16) int16_t predictors[16][5][2][8] = {};
    int32_t predictorPeak[16] = {};
    uint16_t predictorsBuilt = 0;
    int16_t gLut[256] = {};
    bool gLutLoaded = false;
    uintptr_t gLoop = 0;
    int16_t gVol = 0;
    int16_t gDry = 0;
    int16_t gWet = 0;
    int16_t gTarget[2] = {};
    int32_t gRate[2] = {};
    uint64_t tasks = 0;
    bool operator==(const AcmdRecord&) const = default;
};

struct AcmdState : AcmdRecord {
    std::mutex gAddrLock;
    std::atomic<int> warnings{0};
};

AcmdState& State();

inline uint8_t* Dmem() {
    return reinterpret_cast<uint8_t*>(State().gDmem);
}

// How a task finds the address registered for its commands: live from the registry, or from a copy.
class AddrLookup {
public:
    virtual ~AddrLookup() = default;
    // The entry registered for command `index` (at `cmd`); false when there is none.
    virtual bool Find(size_t index, const Acmd* cmd, AddrEntry& entry) const = 0;
};

// "[audio] <text>: w0 w1", the first 8 of the run.
void Warn(const char* text, const Acmd& cmd);

// The commands that touch host memory or the registers (acmd_ops.cpp); DMEM-only ones are in acmd.cpp.
void LoadBuffer(const Acmd& cmd, const AddrEntry* entry);
void SaveBuffer(const Acmd& cmd, const AddrEntry* entry);
void EnvMixer(const Acmd& cmd, const AddrEntry* entry);
void Resample(const Acmd& cmd, const AddrEntry* entry);
void AdpcmDecode(const Acmd& cmd, const AddrEntry* entry);

// DMEM access; byte addresses wrap with 0xFFF, sample addresses with 0xFFE. Samples are big-endian.
inline int16_t LoadSample(const uint8_t* dmem, uint32_t at) {
    at &= 0xFFE;
    return static_cast<int16_t>(Lumo::LoadBe16(dmem + at));
}
inline void StoreSample(uint8_t* dmem, uint32_t at, int32_t value) {
    at &= 0xFFE;
    Lumo::StoreBe16(dmem + at, static_cast<uint16_t>(value));
}
inline int32_t Clamp16(int64_t value) {
    return value < -32768 ? -32768 : value > 32767 ? 32767 : static_cast<int32_t>(value);
}

// Fast paths for ranges that do not wrap: samples of DMEM as host-order values.
inline bool Contiguous(uint32_t at, uint32_t bytes) {
    return (at & 0xFFF) + bytes <= kDmemSize;
}
inline uint16_t* Words(uint32_t at) {
    return State().gDmem + ((at & 0xFFE) >> 1);
}
inline int32_t FromBe(uint16_t word) {
    return static_cast<int16_t>(__builtin_bswap16(word));
}
inline uint16_t ToBe(int32_t value) {
    return __builtin_bswap16(static_cast<uint16_t>(value));
}

} // namespace Port::AudioHle
